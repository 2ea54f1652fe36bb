/*
 * Checks the bytes HttpClient puts on the wire and the two header builders behind them. Each row
 * of the data-driven cases sends one request through HttpTestCall to a fresh ScriptedServer, then
 * compares the recorded method, target, body and headers with literal expectations. initTestCase
 * must run before any request so the client trusts the test certificate authority. The User-Agent
 * and Accept-Language cases call HttpHeaders directly with fixed inputs, so their results do not
 * depend on the machine running the test.
 */
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpHeaders.h"
#include "platform/foundation/ParameterSet.h"
#include "tests/support/HttpTestCall.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QRegularExpression>
#include <QtTest>

using namespace platform;
using namespace tally::testsupport;

// Registers ParameterSet with the meta-type system so it can serve as a QTest column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(platform::ParameterSet)

// What the client puts on the wire: request line, query text, bodies and headers, as the scripted
// server received them.
class TestHttpWire : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before every row; an empty CA path stops the run here instead of letting each
    // request fail its TLS handshake.
    void initTestCase() {
        QVERIFY(!TestPki::shared().caCertFile.isEmpty());
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    void requestGoesOutAsWritten_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<ParameterSet>("parameters");
        QTest::addColumn<bool>("jsonBody");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType"); // null: no Content-Type header

        const QByteArray form = "application/x-www-form-urlencoded";
        // Default-constructed, so it matches the null that header() gives for an absent
        // Content-Type.
        const QByteArray none;
        // Inserted out of order on purpose: the query must come out sorted.
        const ParameterSet stateAndGroup = ParameterSet().setInteger("state", 1).setInteger("groupid", 7);

        // server.baseUrl() already ends in a slash, as the "auth/x" call further down relies on,
        // so a path starting with "/" arrives as "//…" and the client must pass it through
        // unchanged.
        QTest::newRow("GET keeps the double slash, no ? without parameters")
            << QByteArray("GET") << "/auth/queryJumpApi" << ParameterSet() << false
            << QByteArray("//auth/queryJumpApi") << QByteArray() << none;
        QTest::newRow("GET sorts the keys")
            << QByteArray("GET") << "/auth/tallyListByStateApi" << stateAndGroup << false
            << QByteArray("//auth/tallyListByStateApi?groupid=7&state=1") << QByteArray() << none;
        // Space becomes %20, & becomes %26 and = becomes %3D, while / and ? stay literal inside
        // the value.
        QTest::newRow("GET escapes reserved characters but keeps / and ?")
            << QByteArray("GET") << "/auth/searchTallyApi" << ParameterSet().setText("key", "a b&c=d/e?f")
            << false << QByteArray("//auth/searchTallyApi?key=a%20b%26c%3Dd/e?f") << QByteArray() << none;
        // 中 is sent as its three UTF-8 bytes, ':' becomes %3A, and the unreserved ~-._ pass
        // unescaped.
        QTest::newRow("GET escapes UTF-8 bytes in upper case")
            << QByteArray("GET") << "/auth/searchTallyApi"
            << ParameterSet().setText("key", QStringLiteral("中:~-._")) << false
            << QByteArray("//auth/searchTallyApi?key=%E4%B8%AD%3A~-._") << QByteArray() << none;
        // Keys come out sorted, so "mark" precedes "open" even though it was added second.
        QTest::newRow("GET sends booleans as 1 and 0")
            << QByteArray("GET") << "/auth/x" << ParameterSet().setBool("open", false).setBool("mark", true)
            << false << QByteArray("//auth/x?mark=1&open=0") << QByteArray() << none;
        // An empty text still yields "b=", and sorting puts "a" first.
        QTest::newRow("GET keeps an empty text and a negative integer")
            << QByteArray("GET") << "/auth/x" << ParameterSet().setText("b", "").setInteger("a", -3) << false
            << QByteArray("//auth/x?a=-3&b=") << QByteArray() << none;
        QTest::newRow("DELETE puts parameters in the query")
            << QByteArray("DELETE") << "/auth/deleteTallyByGroupIDApi"
            << ParameterSet().setInteger("groupid", 3) << false
            << QByteArray("//auth/deleteTallyByGroupIDApi?groupid=3") << QByteArray() << none;
        QTest::newRow("DELETE without parameters has no ?")
            << QByteArray("DELETE") << "/auth/deleteTallyByExpireApi" << ParameterSet() << false
            << QByteArray("//auth/deleteTallyByExpireApi") << QByteArray() << none;
        QTest::newRow("PUT sends a sorted form body")
            << QByteArray("PUT") << "/auth/updateStateByGroupIDAndUIDApi" << stateAndGroup << false
            << QByteArray("//auth/updateStateByGroupIDAndUIDApi") << QByteArray("groupid=7&state=1") << form;
        // '+' must become %2B; an unescaped '+' in a form body decodes as a space.
        QTest::newRow("POST form body escapes like the query")
            << QByteArray("POST") << "/auth/insertGroupApi"
            << ParameterSet().setText("name", QStringLiteral("中 a+b")) << false
            << QByteArray("//auth/insertGroupApi") << QByteArray("name=%E4%B8%AD%20a%2Bb") << form;
        // The body is empty, yet Content-Type is still sent and Content-Length is checked as 0.
        QTest::newRow("POST without parameters sends an empty form")
            << QByteArray("POST") << "/auth/x" << ParameterSet() << false << QByteArray("//auth/x")
            << QByteArray() << form;
        QTest::newRow("PUT without parameters sends an empty form")
            << QByteArray("PUT") << "/auth/x" << ParameterSet() << false << QByteArray("//auth/x")
            << QByteArray() << form;
        // Newline and quote are escaped as \n and \", while 中 stays raw UTF-8 inside the JSON
        // string.
        QTest::newRow("POST batch delete sends one JSON object")
            << QByteArray("POST") << "/auth/batchDeleteTallyApi"
            << ParameterSet().setText("tallys", QStringLiteral("A1\nB2 \"中\"")) << true
            << QByteArray("//auth/batchDeleteTallyApi") << QByteArray("{\"tallys\":\"A1\\nB2 \\\"中\\\"\"}")
            << QByteArray("application/json");
        // 9'000'000'000 does not fit in 32 bits, so it shows whether integers keep 64-bit range;
        // keys sort to n, off, on.
        QTest::newRow("JSON body writes integers as numbers and booleans as 1/0")
            << QByteArray("POST") << "/auth/x"
            << ParameterSet().setBool("on", true).setBool("off", false).setInteger("n", 9'000'000'000LL)
            << true << QByteArray("//auth/x") << QByteArray("{\"n\":9000000000,\"off\":0,\"on\":1}")
            << QByteArray("application/json");
    }

    void requestGoesOutAsWritten() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(ParameterSet, parameters);
        QFETCH(bool, jsonBody);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);

        ScriptedServer server;
        QVERIFY(server.isListening());
        HttpRequestOptions options;
        options.jsonBody = jsonBody;
        const HttpOutcome outcome = HttpTestCall::run(method, server.baseUrl() + path, parameters, options);
        QCOMPARE(outcome.successCalls, 1);
        // Exactly one recorded request, so no retry or extra round trip happened.
        QCOMPARE(server.requestCount(), 1);

        const RecordedRequest request = server.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("Content-Type"), contentType);
        // Only POST and PUT carry a body; GET and DELETE put their parameters in the query and
        // must send no Content-Length at all.
        const bool hasBody = method == "POST" || method == "PUT";
        QCOMPARE(request.hasHeader("Content-Length"), hasBody);
        if (hasBody) {
            // The length must equal the body's byte count, for example 17 for "groupid=7&state=1".
            QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
        }
    }

    // Only the headers the conventions name, plus what HTTP itself needs; nothing of curl's own.
    void onlyTheAgreedHeadersGoOut_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("jsonBody");
        QTest::addColumn<int>("textSize");
        QTest::newRow("GET") << QByteArray("GET") << false << 1;
        QTest::newRow("DELETE") << QByteArray("DELETE") << false << 1;
        QTest::newRow("POST") << QByteArray("POST") << false << 1;
        QTest::newRow("PUT") << QByteArray("PUT") << false << 1;
        // A long pasted list must not make curl wait for a "100 Continue".
        QTest::newRow("large JSON POST") << QByteArray("POST") << true << 3 * 1024 * 1024;
    }

    void onlyTheAgreedHeadersGoOut() {
        QFETCH(QByteArray, method);
        QFETCH(bool, jsonBody);
        QFETCH(int, textSize);
        ScriptedServer server;
        HttpRequestOptions options;
        options.jsonBody = jsonBody;
        const QString text(textSize, QLatin1Char('A'));
        // No leading slash here, so the target is "/auth/x", built from baseUrl's own trailing
        // slash.
        const HttpOutcome outcome = HttpTestCall::run(method, server.baseUrl() + "auth/x",
                                                      ParameterSet().setText("tallys", text), options);
        QCOMPARE(outcome.successCalls, 1);
        const RecordedRequest request = server.lastRequest();
        // Names are compared in lower case; any other header, such as an Expect sent for the 3 MB
        // body or a default Accept, fails the row and prints its name. Cookie is allowed but not
        // required.
        const QSet<QByteArray> allowed = {"host",         "user-agent",     "accept-language",
                                          "content-type", "content-length", "cookie"};
        for (const QByteArray& name : request.headerNames()) {
            QVERIFY2(allowed.contains(name), name.constData());
        }
        QCOMPARE(request.header("User-Agent"), HttpClient::userAgentHeader());
        QCOMPARE(request.header("Accept-Language"), HttpClient::acceptLanguageHeader());
        // The Host value must include the server's port, because the server listens on a
        // non-default one.
        QCOMPARE(request.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    }

    void userAgentNamesTheAppInAscii() {
        const QByteArray agent = HttpClient::userAgentHeader();
        // Requires the form name/version (model; system; Scale/2.00), with no parentheses or
        // semicolons inside model or system.
        static const QRegularExpression shape(
            QStringLiteral(R"(^TallyDeployPhone/1\.0\.0 \([^();]+; [^();]+; Scale/2\.00\)$)"));
        QVERIFY2(shape.match(QString::fromLatin1(agent)).hasMatch(), agent.constData());
        // Each byte must be printable ASCII, 0x20 through 0x7E, so nothing can break the header
        // line.
        for (const char c : agent) {
            QVERIFY(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
        }
    }

    void userAgentTransliteratesToAscii_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QByteArray>("expected");
        // The last argument, the scale 2.0, is printed with two decimals as "Scale/2.00".
        QTest::newRow("plain") << "ThinkBox 7"
                               << "debian 12" << QByteArray("App/1.0.0 (ThinkBox 7; debian 12; Scale/2.00)");
        QTest::newRow("accents lose their marks")
            << QStringLiteral("Précision Ünit") << "debian 12"
            << QByteArray("App/1.0.0 (Precision Unit; debian 12; Scale/2.00)");
        // Traced: "电脑 (v2); x\r\n" drops the Chinese, the parentheses, the semicolon and CR LF;
        // the remaining spaces collapse and are trimmed, leaving "v2 x". "系统 12" likewise becomes
        // "12".
        QTest::newRow("other scripts and breaking characters go")
            << QStringLiteral("电脑 (v2); x\r\n") << QStringLiteral("系统 12")
            << QByteArray("App/1.0.0 (v2 x; 12; Scale/2.00)");
    }

    void userAgentTransliteratesToAscii() {
        QFETCH(QString, model);
        QFETCH(QString, system);
        QFETCH(QByteArray, expected);
        QCOMPARE(HttpHeaders::userAgent("App", "1.0.0", model, system, 2.0), expected);
    }

    void acceptLanguageListsAtMostSixWithFallingWeights_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("none") << QStringList() << QByteArray();
        QTest::newRow("one") << QStringList{"zh-Hans-CN"} << QByteArray("zh-Hans-CN;q=1");
        // Weights fall by 0.1 from q=1, so six tags reach q=0.5 and the seventh, "es", is left
        // out.
        QTest::newRow("seven, the last dropped")
            << QStringList{"zh-Hans-CN", "en-US", "fr", "de", "ja", "ko", "es"}
            << QByteArray("zh-Hans-CN;q=1, en-US;q=0.9, fr;q=0.8, de;q=0.7, ja;q=0.6, ko;q=0.5");
        // "C" has no language of its own and is sent as "en".
        QTest::newRow("the POSIX locale reads as English") << QStringList{"C"} << QByteArray("en;q=1");
        // The empty tag and the tag containing a comma are skipped before weights are given, so
        // "en", the first usable tag, gets q=1.
        QTest::newRow("unusable tags skipped") << QStringList{"", "a,b", "en"} << QByteArray("en;q=1");
    }

    void acceptLanguageListsAtMostSixWithFallingWeights() {
        QFETCH(QStringList, languages);
        QFETCH(QByteArray, expected);
        QCOMPARE(HttpHeaders::acceptLanguage(languages), expected);
    }
};

// Supplies main() without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHttpWire)
#include "tst_HttpWire.moc"
