/*
 * Checks ControlCharacters::refusalText on single texts and on a ParameterSet: which characters it
 * refuses, and how its message names the first one by its place and U+ code.
 */
#include "kit/services/ControlCharacters.h"
#include "platform/foundation/ParameterSet.h"

#include <QtTest>

// Which characters the request layer refuses before sending, and how it names the first one.
class TestControlCharacters : public QObject {
    Q_OBJECT

private slots:
    void firstRefusedCharacterIsNamed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("plain") << QStringLiteral("公告 text") << QString();
        QTest::newRow("tab, line feed, carriage return") << QStringLiteral("a\tb\r\nc") << QString();
        QTest::newRow("no-break space, line separator") << QStringLiteral("a\u00a0b\u2028c") << QString();
        QTest::newRow("NUL first") << QString(QChar(0)) + QStringLiteral("ab")
                                   << QStringLiteral("第 1 个字符 U+0000");
        QTest::newRow("unit separator") << QStringLiteral("ab\u001f") << QStringLiteral("第 3 个字符 U+001F");
        QTest::newRow("DEL") << QStringLiteral("x\u007f") << QStringLiteral("第 2 个字符 U+007F");
        // The C1 range is refused as well as C0 and DEL.
        QTest::newRow("C1 next line") << QStringLiteral("\u0085") << QStringLiteral("第 1 个字符 U+0085");
        // U+00A0 lies just past the C1 range and is accepted, so the name goes to U+009F at place
        // 2.
        QTest::newRow("first past C1")
            << QStringLiteral("\u00a0\u009f") << QStringLiteral("第 2 个字符 U+009F");
        // An emoji is one character (two UTF-16 units): the place is counted as the user sees it.
        QTest::newRow("after an emoji")
            << QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(1) << QStringLiteral("第 2 个字符 U+0001");
        // Several refused characters still give a single name, that of the earliest.
        QTest::newRow("only the first is named")
            << QStringLiteral("a\u0002\u0003") << QStringLiteral("第 2 个字符 U+0002");
    }
    void firstRefusedCharacterIsNamed() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        const std::optional<QString> refusal = ControlCharacters::refusalText(text);
        // A row with an empty expected name demands no refusal at all. Otherwise, the message must
        // start with the fixed prefix and contain the name.
        QCOMPARE(refusal.has_value(), !named.isEmpty());
        if (refusal) {
            QVERIFY2(refusal->contains(named), qPrintable(*refusal));
            QVERIFY(refusal->startsWith(QStringLiteral("内容含有无效字符")));
        }
    }

    // Integer and boolean parameters give no refusal. Among the texts, only the one holding ESC is
    // named, at place 2 because "a" comes first.
    void everyTextParameterIsLookedAt() {
        platform::ParameterSet parameters;
        parameters.setInteger(QStringLiteral("id"), 0).setBool(QStringLiteral("open"), false);
        QVERIFY(!ControlCharacters::refusalText(parameters));
        parameters.setText(QStringLiteral("content"), QStringLiteral("fine"));
        parameters.setText(QStringLiteral("url"), QStringLiteral("a") + QChar(0x1b));
        const std::optional<QString> refusal = ControlCharacters::refusalText(parameters);
        QVERIFY(refusal);
        QVERIFY(refusal->contains(QStringLiteral("第 2 个字符 U+001B")));
    }
};

QTEST_GUILESS_MAIN(TestControlCharacters)
#include "tst_ControlCharacters.moc"
