// Answers written as JSON text directly must read exactly as the JSON library writes them.
#include "service/JsonText.h"

#include <QtTest>
#include <nlohmann/json.hpp>

class tst_ServiceJsonText : public QObject {
    Q_OBJECT

private slots:
    void writesAsTheLibraryDoes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("plain code") << QByteArray("ABCD2345EFGH6789");
        QTest::newRow("quote and backslash") << QByteArray(R"(a"b\c")");
        QTest::newRow("named escapes") << QByteArray("\b\f\n\r\t");
        // The three bytes are given with their length so the leading NUL is kept; built from the
        // literal alone, the string would stop at it and come out empty.
        QTest::newRow("other controls") << QByteArray::fromStdString(std::string("\x00\x01\x1f", 3));
        // The literal is split because a hex escape takes every hex digit after it, and 'b' is
        // one, so "\x7fb" would not mean DEL followed by b.
        QTest::newRow("delete stays") << QByteArray("a\x7f"
                                                    "b");
        QTest::newRow("chinese and full-width space") << QByteArray("授权码\u3000码");
        QTest::newRow("escape at both ends") << QByteArray("\"mid\\");
    }
    void writesAsTheLibraryDoes() {
        QFETCH(QByteArray, text);
        std::string written;
        // The string starts empty, so afterwards it holds only what this call appended.
        tally::service::appendJsonString(written, text.toStdString());
        // The expected text is the library's own dump of the same string, quotes included, so each
        // row must agree byte for byte.
        QCOMPARE(written, nlohmann::json(text.toStdString()).dump());
    }
};

QTEST_GUILESS_MAIN(tst_ServiceJsonText)
#include "tst_ServiceJsonText.moc"
