#include "kit/services/ServiceRequest.h"
#include "platform/foundation/JsonDocument.h"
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

// Codes of a page: `secretAt` carries the security code (escaped as "sec\u006fde" when asked),
// written with `separator` between codes.
QByteArray pageWithSecretAt(int codes, int secretAt, bool escapedKey, const QByteArray& separator = ",") {
    QByteArrayList list;
    for (int i = 0; i < codes; ++i) {
        QByteArray code = R"({"id":)" + QByteArray::number(i) + R"(,"remark":"备注","launch":1e20)";
        if (i == secretAt) {
            code += escapedKey ? R"(,"sec\u006fde":"9876")" : R"(,"secode":"9876")";
        }
        list << code + "}";
    }
    return R"({"code":0,"data":{"list":[)" + list.join(separator) + "]}}";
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

    // The log masks an answer without one tree of its list; what it writes is what the masked tree
    // of the whole answer gives, up to the cut, wherever the key is and whatever the list's shape.
    void aLargeAnswerIsMaskedAsAWhole_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsedAnswer");
        QTest::newRow("key in the first code") << pageWithSecretAt(20'000, 0, false) << false;
        QTest::newRow("key in the last code only") << pageWithSecretAt(20'000, 19'999, false) << false;
        QTest::newRow("escaped key in the last code") << pageWithSecretAt(20'000, 19'999, true) << false;
        QTest::newRow("spaced codes") << pageWithSecretAt(20'000, 3, false, " ,\n ") << false;
        QTest::newRow("key after the list")
            << pageWithSecretAt(20'000, -1, true).chopped(2) + R"(},"secode":"9876"})" << false;
        QTest::newRow("list as data")
            << pageWithSecretAt(20'000, 5, true).replace(R"("data":{"list":)", R"("data":)").chopped(1)
            << false;
        QTest::newRow("one code larger than the log")
            << QByteArray(R"({"data":{"list":[{"secode":"9876","remark":")" + QByteArray(100'000, 'r') +
                          R"("}]}})")
            << false;
        QTest::newRow("parsed answer, no key") << pageWithSecretAt(20'000, -1, false) << true;
    }
    void aLargeAnswerIsMaskedAsAWhole() {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsedAnswer);
        const QByteArray line = ServiceRequest::responseLogLine(body, parsedAnswer).toUtf8();
        const auto tree = platform::JsonDocument::parse(body);
        QVERIFY(tree.isValid());
        const QByteArray masked = tree.root().toCompactJson({"secode"}, ServiceRequest::kLoggedBodyBytes + 1);
        // (Written afresh, 1e20 reads otherwise than as sent: the comparison tells the two apart.)
        QVERIFY(!body.startsWith(masked.left(ServiceRequest::kLoggedBodyBytes)));
        const qsizetype compared = ServiceRequest::kLoggedBodyBytes - 16;
        QCOMPARE(line.mid(9, compared), masked.left(compared));
        QVERIFY(!line.contains("9876"));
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
