#include "kit/services/ServiceRequest.h"
#include "platform/foundation/Log.h"

#include <QtTest>

using platform::Log;

namespace {

// A page answer of about `bytes` bytes whose codes each carry a security code.
QByteArray largeAnswer(qsizetype bytes, bool withSecret) {
    QByteArray body = R"({"code":0,"data":{"list":[)";
    for (int i = 0; body.size() < bytes; ++i) {
        body += (i > 0 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) +
                (withSecret ? R"(,"secode":"9876")" : "") + R"(,"remark":"备注)" + QByteArray::number(i) +
                R"("})";
    }
    return body + "]}}";
}

} // namespace

// What the log keeps of an answer: a large one cut short after masking, and console lines short
// enough to read.
class TestAnswerLog : public QObject {
    Q_OBJECT
private slots:
    void aLargeAnswerIsLoggedCutShort_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsedAnswer");
        QTest::newRow("plain page") << largeAnswer(1'000'000, false) << false;
        QTest::newRow("page naming the security code") << largeAnswer(1'000'000, true) << false;
        QTest::newRow("parsed answer") << largeAnswer(1'000'000, true) << true;
    }
    void aLargeAnswerIsLoggedCutShort() {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsedAnswer);
        const QString line = ServiceRequest::responseLogLine(body, parsedAnswer);
        QVERIFY(line.startsWith(QStringLiteral("response:{\"code\":0,\"data\":{\"list\":[{\"id\":0,")));
        QVERIFY(line.toUtf8().size() < ServiceRequest::kLoggedBodyBytes + 200);
        QVERIFY2(line.endsWith(QStringLiteral("; the answer has %1)").arg(body.size())),
                 qPrintable(line.right(80)));
        QVERIFY(!line.contains(QStringLiteral("9876")));
        QVERIFY(!line.contains(QChar::ReplacementCharacter)); // cut between characters, never inside one
    }

    void aSmallAnswerIsLoggedWhole() {
        const QByteArray body = R"({"code":0,"message":"修改成功"})";
        QCOMPARE(ServiceRequest::responseLogLine(body),
                 QStringLiteral("response:") + QString::fromUtf8(body));
    }

    void consoleLinesAreCutWithANote_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        const QString full(Log::consoleLineLength, QLatin1Char('a'));
        QTest::newRow("fits") << full << full;
        QTest::newRow("one too many")
            << full + QLatin1Char('b') << full + QStringLiteral(" … [1 more characters not shown]");
        // A character outside the basic plane is never split in two.
        const QString surrogate =
            QString(Log::consoleLineLength - 1, QLatin1Char('a')) + QStringLiteral("😀z");
        QTest::newRow("pair at the cut") << surrogate
                                         << QString(Log::consoleLineLength - 1, QLatin1Char('a')) +
                                                QStringLiteral(" … [3 more characters not shown]");
    }
    void consoleLinesAreCutWithANote() {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(Log::consoleLine(line), shown);
    }

    void theSinkKeepsTheWholeLine() {
        QString seen;
        Log::setEchoToStderr(false);
        Log::setSink([&](const QString& line) { seen = line; });
        const QString line(5000, QLatin1Char('x'));
        Log::write(line);
        Log::setSink({});
        QCOMPARE(seen, line);
    }
};

QTEST_GUILESS_MAIN(TestAnswerLog)
#include "tst_AnswerLog.moc"
