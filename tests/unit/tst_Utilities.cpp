/*
 * Unit tests for the helpers that need no views; most slots make a direct call with fixed inputs
 * and compare the result. The client-address lookup instead runs against a local scripted HTTPS
 * server: the test trusts the shared test CA, points the lookup at that server and queues one
 * scripted answer. It then waits for the callback and checks both the parsed result and the path
 * the lookup asked for. Each slot ending in _data supplies the rows for the slot of the same name.
 */
#include "kit/services/AppVersion.h"
#include "kit/services/Base64Texts.h"
#include "kit/services/ClientAddressLookup.h"
#include "kit/services/FileSizes.h"
#include "kit/services/MD5Encryption.h"
#include "kit/services/Md5Digests.h"
#include "kit/services/TextPatterns.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

// The utilities that need no views: digits and patterns, digests, Base64, file sizes, the version
// and the client-address lookup.
class TestUtilities : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test: Log lines are not echoed to stderr for the rest of this run.
    void initTestCase() { Log::setEchoToStderr(false); }

    void allNum_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // An empty text counts as all digits; the full-width row shows that only ASCII 0 to 9
        // pass.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("digits") << "0123456789" << true;
        QTest::newRow("12a") << "12a" << false;
        QTest::newRow("full-width") << "１２" << false;
    }
    void allNum() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(TextPatterns::isAllNum(text), expected);
    }

    void md5Forms() {
        // MD5_16 is the middle 16 hex characters of the 32-character digest (the ninth to the
        // 24th), and MD5_8 the middle 8 (the 13th to the 20th), all lower case.
        QCOMPARE(Md5Digests::MD5("abc"), std::optional<QString>("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(Md5Digests::MD5_16("abc"), std::optional<QString>("3cd24fb0d6963f7d"));
        QCOMPARE(Md5Digests::MD5_8("abc"), std::optional<QString>("4fb0d696"));
        // An empty text gives no digest here, whereas md5EncryptStr below hashes an empty QString
        // and refuses only nullopt.
        QVERIFY(!Md5Digests::MD5("").has_value());
        QVERIFY(!Md5Digests::MD5_8(QString()).has_value());
        QCOMPARE(Md5Digests::MD5(QString::fromUtf8("ab\0cd", 5)),
                 Md5Digests::MD5("ab")); // a zero byte ends the text
        // Length 16 takes the same middle part as MD5_16; the third argument false gives upper
        // case, true gives lower case.
        QCOMPARE(MD5Encryption::md5EncryptStr(QStringLiteral("abc"), 16, false),
                 std::optional<QString>("3CD24FB0D6963F7D"));
        QCOMPARE(MD5Encryption::md5EncryptStr(QStringLiteral("abc"), 32, true),
                 std::optional<QString>("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(MD5Encryption::md5EncryptStr(QString(), 32, true),
                 std::optional<QString>("d41d8cd98f00b204e9800998ecf8427e"));
        QVERIFY(!MD5Encryption::md5EncryptStr(std::nullopt, 32, true).has_value());
    }

    void base64_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("padded") << "aGVsbG8=" << true << "hello";
        QTest::newRow("empty") << "" << true << "";
        // Only standard padded Base64 is accepted: no missing '=', no whitespace, and no URL-safe
        // '-' or '_'.
        QTest::newRow("missing padding") << "aGVsbG8" << false << "";
        QTest::newRow("line break") << "aGVs\nbG8=" << false << "";
        QTest::newRow("space") << "aGVs bG8=" << false << "";
        QTest::newRow("url alphabet") << "a-_b" << false << "";
        // Input that decodes to bytes outside ASCII is refused, in line with encodeBase64 refusing
        // non-ASCII text.
        QTest::newRow("not ASCII bytes") << "/w==" << false << "";
    }
    void base64() {
        QFETCH(QString, encoded);
        QFETCH(bool, valid);
        QFETCH(QString, decoded);
        const auto result = Base64Texts::decodeBase64(encoded);
        QCOMPARE(result.has_value(), valid);
        if (valid) {
            QCOMPARE(*result, decoded);
            // Valid rows must also encode back to exactly the input, so for these rows the padded
            // form is the one the encoder produces.
            QCOMPARE(Base64Texts::encodeBase64(decoded), std::optional(encoded));
        }
    }
    void base64EncodeRefusesNonAscii() {
        QVERIFY(!Base64Texts::encodeBase64(QStringLiteral("授权码")).has_value());
    }

    void patterns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("url");
        QTest::newRow("email") << "a.b+c@example.com" << true << false;
        // A seven-letter top-level domain is rejected, and so is trailing text after the address,
        // so the check covers the whole text.
        QTest::newRow("email, long tld") << "a@example.company" << false << false;
        QTest::newRow("email with trailing text") << "a@example.com x" << false << false;
        QTest::newRow("https") << "https://example.com/a?b=c" << false << true;
        QTest::newRow("ftp with port") << "ftp://files.example.org:21/x" << false << true;
        QTest::newRow("www") << "www.example.cn" << false << true;
        QTest::newRow("no scheme nor www") << "example.com" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    }
    void patterns() {
        QFETCH(QString, text);
        QFETCH(bool, email);
        QFETCH(bool, url);
        QCOMPARE(TextPatterns::isValidateEmail(text), email);
        QCOMPARE(TextPatterns::isValidateUrlAddress(text), url);
    }

    void fileSizes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.bin");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1572864 bytes is 1.5 × 1048576, so the text form reads 1.50MB, while fileSizeAtPath2
        // gives the whole number 1.
        f.write(QByteArray(1572864, 'x'));
        f.close();
        QCOMPARE(FileSizes::fileSizeAtPath(path), QStringLiteral("1.50MB"));
        QCOMPARE(FileSizes::fileSizeAtPath2(path), qint64(1));
        // A path that does not exist gives zero in both forms rather than an error.
        QCOMPARE(FileSizes::fileSizeAtPath(dir.filePath("none")), QStringLiteral("0.00MB"));
        QCOMPARE(FileSizes::fileSizeAtPath2(dir.filePath("none")), qint64(0));
    }

    void clientIPAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("cip");
        QTest::addColumn<QString>("cname");
        // Once the body starts with the var returnCitySN = prefix, a result is present and holds
        // exactly cip and cname; a broken or missing object only leaves them as empty strings.
        QTest::newRow("usual") << QByteArray(
                                      "var returnCitySN = {\"cip\": \"1.2.3.4\", \"cname\": \"本机\"};")
                               << true << "1.2.3.4"
                               << "本机";
        // Without the prefix, and for an empty body, there is no result at all.
        QTest::newRow("other beginning") << QByteArray("<html>") << false << ""
                                         << "";
        QTest::newRow("prefix only") << QByteArray("var returnCitySN = ") << true << ""
                                     << "";
        QTest::newRow("not an object") << QByteArray("var returnCitySN = [1];") << true << ""
                                       << "";
        QTest::newRow("broken JSON") << QByteArray("var returnCitySN = {\"cip\":;") << true << ""
                                     << "";
        QTest::newRow("missing keys") << QByteArray("var returnCitySN = {};") << true << ""
                                      << "";
        // A numeric cip comes out as its text.
        QTest::newRow("number cip") << QByteArray("var returnCitySN = {\"cip\":5};") << true << "5"
                                    << "";
        // Invalid UTF-8 in a value becomes the Unicode replacement character instead of failing
        // the parse.
        QTest::newRow("bad UTF-8") << QByteArray("var returnCitySN = {\"cname\":\"\xff\"};") << true << ""
                                   << "\xef\xbf\xbd";
        QTest::newRow("empty") << QByteArray() << false << ""
                               << "";
    }
    void clientIPAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, present);
        QFETCH(QString, cip);
        QFETCH(QString, cname);
        const auto result = ClientAddressLookup::parseClientIPAnswer(body);
        QCOMPARE(result.has_value(), present);
        if (present) {
            QCOMPARE(result->value("cip"), cip);
            QCOMPARE(result->value("cname"), cname);
            QCOMPARE(result->size(), 2);
        }
    }

    void clientIPLookupAnswersAsynchronously_data() {
        QTest::addColumn<int>("kind"); // 0 answer, 1 server error, 2 stall past the time-out
        QTest::addColumn<bool>("present");
        QTest::newRow("answer") << 0 << true;
        QTest::newRow("server error") << 1 << false;
        QTest::newRow("stall") << 2 << false;
    }
    void clientIPLookupAnswersAsynchronously() {
        QFETCH(int, kind);
        QFETCH(bool, present);
        // HttpClient is told to also trust the shared test CA, the one that the test certificates
        // chain to.
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        ScriptedServer server;
        QVERIFY(server.isListening());
        if (kind == 0) {
            server.enqueue(
                ScriptedAnswer::make(200, "application/javascript; charset=utf-8",
                                     "var returnCitySN = {\"cip\": \"127.0.0.1\", \"cname\": \"本机\"};"));
        } else if (kind == 1) {
            server.enqueue(ScriptedAnswer::make(500, "text/html", "<html>"));
        } else {
            server.enqueue(ScriptedAnswer::stall());
        }
        QString base = server.baseUrl();
        // The last character of the base URL is dropped before it becomes the lookup host; the
        // lookup then adds its own path, which is checked below.
        base.chop(1);
        ClientAddressLookup::setClientIPHostForTesting(base);
        int calls = 0;
        std::optional<QMap<QString, QString>> result;
        QObject context;
        // The stall row relies on the value passed last, 1, running out well before the 10-second
        // wait below; the callback must then still be called, with no result.
        ClientAddressLookup::queryClientIP(
            &context,
            [&](const auto& r) {
                ++calls;
                result = r;
            },
            1);
        QCOMPARE(calls, 0); // never answers on the caller's turn
        // QTRY keeps the event loop running while it polls, for up to 10000 ms, so the reply or
        // the time-out can arrive.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(result.has_value(), present);
        if (present) {
            QCOMPARE(result->value("cname"), QStringLiteral("本机"));
        }
        // Every row, including the error and the stall, must have sent its request to this path.
        QCOMPARE(server.lastRequest().target, QByteArray("/cityjson?ie=utf-8"));
        // Clearing the override sends later lookups to the normal host again.
        ClientAddressLookup::setClientIPHostForTesting(QString());
    }

    void versionAndBuild() {
        // Pins the version text and the build number as exact values.
        QCOMPARE(AppVersion::appVersion(), QStringLiteral("1.0.0"));
        QCOMPARE(AppVersion::appBuild(), qint64(1));
    }
};

QTEST_MAIN(TestUtilities)
#include "tst_Utilities.moc"
