/*
 * Runs HttpClient against local ScriptedServer instances that send scripted status lines, headers
 * and bodies over TLS signed by a test CA. HttpTestCall::run sends one request, waits, and returns
 * an HttpOutcome with the handler call counts, the body or error, and whether the handlers ran on
 * the main thread. The slots cover which answers the client accepts or refuses and with what
 * error, the service message kept on a refusal, raw answers with a size cap, the mapping from curl
 * codes to user text, requests refused before sending, the cookie store shared across requests,
 * and many concurrent requests. initTestCase must trust the test CA before any request.
 * cleanupTestCase deliberately leaves one request in flight when the process exits.
 */
#include "platform/foundation/HttpAnswer.h"
#include "platform/foundation/HttpClient.h"
#include "tests/support/HttpTestCall.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtTest>
#include <curl/curl.h>
#include <memory>

using namespace platform;
using namespace tally::testsupport;

// Lets ScriptedAnswer serve as a QTest column type.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

namespace {
// Lives until the application object goes, so the request left on it is still in flight when the
// client shuts down with the application: the process must still end promptly and leak nothing.
std::unique_ptr<ScriptedServer> serverPastExit;
} // namespace

// Which answers reach the success handler, which fail and with what text; transport failures;
// the shared cookie store; and the promise that one handler runs exactly once on the main thread.
class TestHttpAcceptance : public QObject {
    Q_OBJECT
private slots:
    // The test CA file must exist and be trusted before the first request. Otherwise no scripted
    // server's certificate would verify and every row would fail as a certificate error.
    void initTestCase() {
        QVERIFY(!TestPki::shared().caCertFile.isEmpty());
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        // Registered before the client's first request, so it runs after the client has shut down.
        qAddPostRoutine([] { serverPastExit.reset(); });
    }

    // Starts a request to a stalling server with no handlers. It waits until the server has
    // received the request, so the request is still open when the application shuts down.
    void cleanupTestCase() {
        serverPastExit = std::make_unique<ScriptedServer>();
        serverPastExit->setDefaultAnswer(ScriptedAnswer::stall());
        // Null success and failure handlers: nothing waits on this answer.
        HttpClient::request("GET", serverPastExit->baseUrl() + "auth/x", {}, {}, nullptr, nullptr);
        // QTRY_COMPARE runs the event loop until the server has counted the request.
        QTRY_COMPARE(serverPastExit->requestCount(), 1);
    }

    void answerIsAcceptedOrRefused_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("parseJson");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("code");            // when refused
        QTest::addColumn<QString>("description"); // when refused; empty: not compared

        const QString none;
        // A JSON 200 answer passes without being parsed, because parseJson is false in most rows.
        QTest::newRow("JSON 200") << ScriptedAnswer::json(R"({"code":0})") << false << true << 0 << none;
        QTest::newRow("charset parameter is accepted")
            << ScriptedAnswer::make(200, "application/json; charset=utf-8", "{}") << false << true << 0
            << none;
        QTest::newRow("media type compares without case")
            << ScriptedAnswer::make(200, "Application/JSON", "{}") << false << true << 0 << none;
        // An HTML body with status 200 is refused. The description names only the media type, so
        // text/html; charset=utf-8 appears as text/html.
        QTest::newRow("HTML 200 is refused")
            << ScriptedAnswer::make(200, "text/html; charset=utf-8", "<html></html>") << false << false
            << int(HttpErrorUnacceptableContentType)
            << QStringLiteral("Request failed: unacceptable content-type: text/html");
        // A body with no content type is refused, and the missing type is written as (none).
        QTest::newRow("a body without a content type is refused")
            << ScriptedAnswer::make(200, "", "{}") << false << false << int(HttpErrorUnacceptableContentType)
            << QStringLiteral("Request failed: unacceptable content-type: (none)");
        // The status is checked before the media type, so a JSON body with status 500 is refused.
        // The status itself becomes the error code.
        QTest::newRow("500 JSON is refused")
            << ScriptedAnswer::json(R"({"code":1})", 500) << false << false << 500
            << QStringLiteral("Request failed: internal server error (500)");
        QTest::newRow("500 HTML reports the status")
            << ScriptedAnswer::make(500, "text/html", "<h1>oops</h1>") << false << false << 500
            << QStringLiteral("Request failed: internal server error (500)");
        QTest::newRow("404 empty reports the status")
            << ScriptedAnswer::make(404, "", "") << false << false << 404
            << QStringLiteral("Request failed: not found (404)");
        // The client does not follow the Location header, and the 302 status becomes the error
        // code with its own description.
        QTest::newRow("redirects are not followed")
            << ScriptedAnswer::make(302, "text/html", "")
                   .withHeader("Location", "https://127.0.0.1:1/elsewhere")
            << false << false << 302 << QStringLiteral("Request failed: found (302)");
        // An empty body passes whatever its media type or lack of one, as the empty 204 and the
        // empty HTML 200 show.
        QTest::newRow("204 empty passes") << ScriptedAnswer::make(204, "", "") << false << true << 0 << none;
        QTest::newRow("empty HTML 200 passes")
            << ScriptedAnswer::make(200, "text/html", "") << false << true << 0 << none;
        // Without parsing, an array and broken JSON both reach the success handler as raw bytes.
        QTest::newRow("a JSON array passes as raw bytes")
            << ScriptedAnswer::json("[1,2]") << false << true << 0 << none;
        QTest::newRow("broken JSON passes when not parsed")
            << ScriptedAnswer::json("{bad") << false << true << 0 << none;
        QTest::newRow("parsed: a JSON array passes")
            << ScriptedAnswer::json(R"([{"tally":"A"}])") << true << true << 0 << none;
        // With parsing on, an empty body or a single space still passes instead of failing as
        // invalid JSON.
        QTest::newRow("parsed: an empty body passes")
            << ScriptedAnswer::json("") << true << true << 0 << none;
        QTest::newRow("parsed: a body of one space passes")
            << ScriptedAnswer::json(" ") << true << true << 0 << none;
        // Parse failures and invalid UTF-8 are refused with HttpErrorInvalidJson. The description
        // is not fixed and is only checked to be non-empty.
        QTest::newRow("parsed: broken JSON is refused")
            << ScriptedAnswer::json("{\"code\":") << true << false << int(HttpErrorInvalidJson) << none;
        QTest::newRow("parsed: invalid UTF-8 is refused")
            << ScriptedAnswer::json("\"\xff\xfe\"") << true << false << int(HttpErrorInvalidJson) << none;
    }

    void answerIsAcceptedOrRefused() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, parseJson);
        QFETCH(bool, accepted);
        QFETCH(int, code);
        QFETCH(QString, description);

        ScriptedServer server;
        server.setDefaultAnswer(answer);
        HttpRequestOptions options;
        // Both parseJsonAnswer and jsonBody follow the same column.
        options.parseJsonAnswer = parseJson;
        options.jsonBody = parseJson;
        const HttpOutcome outcome = HttpTestCall::run("GET", server.baseUrl() + "auth/x", {}, options);
        // The outcome must be complete, reported on the main thread, and made of exactly one
        // handler call.
        QVERIFY(outcome.finished());
        QVERIFY(outcome.onMainThread);
        QCOMPARE(outcome.successCalls + outcome.failureCalls, 1);
        QCOMPARE(outcome.successCalls == 1, accepted);
        if (accepted) {
            // An accepted body reaches the handler byte for byte as the server sent it.
            QCOMPARE(outcome.body, answer.body);
            return;
        }
        // Every refusal carries the domain HttpClient. The code is either an HttpErrorCode value
        // or the HTTP status.
        QCOMPARE(outcome.error.domain, QStringLiteral("HttpClient"));
        QCOMPARE(outcome.error.code, code);
        if (!description.isEmpty()) {
            QCOMPARE(outcome.error.localizedDescription, description);
        } else {
            QVERIFY(!outcome.error.localizedDescription.isEmpty());
        }
        // The full description must contain the user's text, so the log line shows what the user
        // read.
        QVERIFY(outcome.error.fullDescription().contains(outcome.error.localizedDescription));
    }

    // A service that has no room or no storage now says so in its envelope; that message is kept
    // beside the status's own description, so the user learns to come back later. Other refusals
    // keep only the description.
    void serviceMessageOfARefusal_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("serviceMessage");
        const QByteArray busy = R"({"code":503,"message":"服务器繁忙，请稍后再试"})";
        // Status 503 and 507 with an envelope message keep that message as serviceMessage.
        QTest::newRow("busy") << ScriptedAnswer::json(busy, 503) << QStringLiteral("服务器繁忙，请稍后再试");
        QTest::newRow("full") << ScriptedAnswer::json(R"({"code":507,"message":"存储空间已满"})", 507)
                              << QStringLiteral("存储空间已满");
        // Without a readable text message, the service message stays empty: an HTML page, a
        // numeric message, or broken JSON.
        QTest::newRow("busy without an envelope")
            << ScriptedAnswer::make(503, "text/html", "<h1>busy</h1>") << QString();
        QTest::newRow("busy, message not text")
            << ScriptedAnswer::json(R"({"code":503,"message":5})", 503) << QString();
        QTest::newRow("busy, broken JSON") << ScriptedAnswer::json("{\"message\":\"x", 503) << QString();
        // A message of 8000 bytes is not kept, even with status 503.
        QTest::newRow("busy, too long to be a refusal")
            << ScriptedAnswer::json("{\"message\":\"" + QByteArray(8000, 'x') + "\"}", 503) << QString();
        // With status 500 the envelope's message is not kept; only the status description is.
        QTest::newRow("a server error keeps its description")
            << ScriptedAnswer::json(R"({"code":500,"message":"服务器内部错误"})", 500) << QString();
    }
    void serviceMessageOfARefusal() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, serviceMessage);
        ScriptedServer server;
        server.setDefaultAnswer(answer);
        // Sends a POST with default options. The error code must equal the scripted status in
        // every row.
        const HttpOutcome outcome = HttpTestCall::run("POST", server.baseUrl() + "auth/x", {}, {});
        QVERIFY(outcome.finished());
        QCOMPARE(outcome.failureCalls, 1);
        QCOMPARE(outcome.error.code, answer.status);
        QCOMPARE(outcome.error.serviceMessage, serviceMessage);
        // Whatever the service message, the user's description keeps the standard prefix.
        QVERIFY(outcome.error.localizedDescription.startsWith(QStringLiteral("Request failed: ")));
    }

    // Pictures: any media type passes, the status still counts, and a size cap holds.
    void rawAnswerOptions_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<qint64>("maxAnswerBytes");
        QTest::addColumn<int>("code"); // 0: accepted
        // A body of 4096 bytes, so the cap rows sit exactly on and one below its size.
        const QByteArray picture(4096, '\x7f');
        QTest::newRow("a JPEG passes") << ScriptedAnswer::make(200, "image/jpeg", picture) << qint64(0) << 0;
        // A cap equal to the body size passes while a cap one byte smaller fails. A cap of 0, as
        // in the first row, sets no limit.
        QTest::newRow("within the cap")
            << ScriptedAnswer::make(200, "image/jpeg", picture) << qint64(4096) << 0;
        QTest::newRow("past the cap") << ScriptedAnswer::make(200, "image/jpeg", picture) << qint64(4095)
                                      << int(HttpErrorAnswerTooLarge);
        // acceptAnyContentType lifts only the media type check, so the 404 status still fails the
        // request.
        QTest::newRow("an error page still fails on its status")
            << ScriptedAnswer::make(404, "text/html", "<h1>no</h1>") << qint64(0) << 404;
    }

    void rawAnswerOptions() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(qint64, maxAnswerBytes);
        QFETCH(int, code);
        ScriptedServer server;
        server.setDefaultAnswer(answer);
        HttpRequestOptions options;
        options.acceptAnyContentType = true;
        options.maxAnswerBytes = maxAnswerBytes;
        const HttpOutcome outcome =
            HttpTestCall::run("GET", server.baseUrl() + "375/667/?random=7", {}, options);
        QCOMPARE(outcome.successCalls + outcome.failureCalls, 1);
        if (code == 0) {
            QCOMPARE(outcome.successCalls, 1);
            QCOMPARE(outcome.body, answer.body);
        } else {
            QCOMPARE(outcome.error.code, code);
        }
    }

    // What the user reads for each kind of transport failure is Chinese; curl's own code and text
    // stay in the detail, which only the log shows.
    void transportErrorSpeaksTheAppsLanguage_data() {
        QTest::addColumn<int>("curlCode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        // Each row holds a curl code, the HttpErrorCode it must map to, and the user's text.
        const auto row = [](const char* name, CURLcode curl, HttpErrorCode code, const char* text) {
            QTest::newRow(name) << int(curl) << int(code) << QString::fromUtf8(text);
        };
        row("refused connection", CURLE_COULDNT_CONNECT, HttpErrorCannotConnect, "无法连接服务器");
        row("time-out", CURLE_OPERATION_TIMEDOUT, HttpErrorTimedOut, "连接超时");
        row("unknown host", CURLE_COULDNT_RESOLVE_HOST, HttpErrorCannotFindHost, "找不到服务器");
        row("certificate refused", CURLE_PEER_FAILED_VERIFICATION, HttpErrorServerCertificateInvalid,
            "服务器证书无效");
        row("handshake failed", CURLE_SSL_CONNECT_ERROR, HttpErrorSecureConnectionFailed, "无法建立安全连接");
        // Nothing received, a receive error and a short answer all map to the same lost-connection
        // code and text.
        row("nothing came back", CURLE_GOT_NOTHING, HttpErrorConnectionLost, "网络连接已中断");
        row("receive failed", CURLE_RECV_ERROR, HttpErrorConnectionLost, "网络连接已中断");
        row("answer cut short", CURLE_PARTIAL_FILE, HttpErrorConnectionLost, "网络连接已中断");
        row("bad address", CURLE_URL_MALFORMAT, HttpErrorBadUrl, "服务器地址无效");
        // A curl code with no mapping of its own, here out of memory, falls to HttpErrorUnknown.
        row("anything else", CURLE_OUT_OF_MEMORY, HttpErrorUnknown, "网络请求失败");
    }
    void transportErrorSpeaksTheAppsLanguage() {
        QFETCH(int, curlCode);
        QFETCH(int, code);
        QFETCH(QString, description);
        // curl_easy_strerror gives curl's own text for the code, which must stay out of the user's
        // text.
        const QString curlText = QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
        // Builds the error directly from a curl code, the URL and curl's error buffer text,
        // without any network traffic.
        const HttpError error =
            HttpAnswer::transportError(curlCode, QStringLiteral("https://127.0.0.1:1/auth/x"),
                                       QStringLiteral("Failed to connect to 127.0.0.1 port 1"));
        QCOMPARE(error.code, code);
        QCOMPARE(error.localizedDescription, description);
        QVERIFY2(!error.localizedDescription.contains(curlText), qPrintable(error.localizedDescription));
        QCOMPARE(
            error.detail,
            QStringLiteral("curl %1: %2: Failed to connect to 127.0.0.1 port 1").arg(curlCode).arg(curlText));
        // The log line carries both what the user read and what curl said.
        QVERIFY(error.fullDescription().contains(description));
        QVERIFY(error.fullDescription().contains(error.detail));
    }

    // Real failures against the scripted server: the user's text, and curl's account in the detail.
    void transportFailureTakesTheFailurePath_data() {
        // Each scenario produces a real transport failure, and the row gives the code, user text
        // and curl code expected from it.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("curlCode");
        QTest::newRow("stall past the 5 s liveness time-out")
            << "stall" << int(HttpErrorTimedOut) << QStringLiteral("连接超时")
            << int(CURLE_OPERATION_TIMEDOUT);
        QTest::newRow("connection dropped without an answer")
            << "drop" << int(HttpErrorConnectionLost) << QStringLiteral("网络连接已中断")
            << int(CURLE_GOT_NOTHING);
        QTest::newRow("nobody listening") << "closed" << int(HttpErrorCannotConnect)
                                          << QStringLiteral("无法连接服务器") << int(CURLE_COULDNT_CONNECT);
        QTest::newRow("certificate from an untrusted CA")
            << "untrusted" << int(HttpErrorServerCertificateInvalid) << QStringLiteral("服务器证书无效")
            << int(CURLE_PEER_FAILED_VERIFICATION);
    }

    void transportFailureTakesTheFailurePath() {
        QFETCH(QString, scenario);
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(int, curlCode);

        // The untrusted scenario serves a certificate from a CA that initTestCase did not add, so
        // the TLS handshake is refused.
        std::unique_ptr<ScriptedServer> server;
        if (scenario == "untrusted") {
            server = std::make_unique<ScriptedServer>(TestPki::untrusted().serverCertFile,
                                                      TestPki::untrusted().serverKeyFile);
        } else {
            server = std::make_unique<ScriptedServer>();
        }
        QVERIFY(server->isListening());
        const QString url = server->baseUrl() + "/auth/heartbeatServerStateApi";
        if (scenario == "stall") {
            server->setDefaultAnswer(ScriptedAnswer::stall());
        } else if (scenario == "drop") {
            server->setDefaultAnswer(ScriptedAnswer::drop());
        } else if (scenario == "closed") {
            // Destroys the server after its URL was taken, so nothing listens on that port when
            // the request goes out.
            server.reset();
        }
        HttpRequestOptions options;
        // The 5 s timeout ends the stall row in about five seconds, and run waits up to 30 000 ms
        // for the outcome.
        options.timeoutSeconds = 5;
        const HttpOutcome outcome = HttpTestCall::run("GET", url, {}, options, 30'000);
        QCOMPARE(outcome.failureCalls, 1);
        QCOMPARE(outcome.successCalls, 0);
        QVERIFY(outcome.onMainThread);
        QCOMPARE(outcome.error.code, code);
        QCOMPARE(outcome.error.localizedDescription, description);
        // Curl's code and text, then its error buffer, which says more: the address, the reason.
        const QString curlText =
            QStringLiteral("curl %1: %2: ")
                .arg(curlCode)
                .arg(QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(curlCode))));
        // The detail must start with curl's code and text and have more after them, which is the
        // error buffer's account.
        QVERIFY2(outcome.error.detail.startsWith(curlText) && outcome.error.detail.size() > curlText.size(),
                 qPrintable(outcome.error.detail));
        if (scenario == "untrusted") {
            QCOMPARE(server->requestCount(), 0); // nothing was sent over the refused connection
        }
    }

    // The client refuses what it cannot send, through the failure handler and never from inside
    // request() itself.
    void unusableRequestFailsLater_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown method")
            << QByteArray("PATCH") << "https://127.0.0.1:1/auth/x" << int(HttpErrorUnsupportedMethod);
        QTest::newRow("space in the address")
            << QByteArray("GET") << "https://127.0.0.1:1/auth/a b" << int(HttpErrorBadUrl);
        QTest::newRow("line break in the address")
            << QByteArray("GET") << "https://127.0.0.1:1/auth/x\r\nX-Evil: 1" << int(HttpErrorBadUrl);
        QTest::newRow("file scheme") << QByteArray("GET") << "file:///etc/passwd" << int(HttpErrorBadUrl);
        QTest::newRow("plain http") << QByteArray("GET") << "http://127.0.0.1:1/auth/x"
                                    << int(HttpErrorBadUrl);
    }

    // The request call must return before the failure handler runs, and the handler then runs once
    // from the event loop.
    void unusableRequestFailsLater() {
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(int, code);
        // The handlers capture these locals by reference, and QTRY_COMPARE keeps the test running
        // until the handler has run.
        int calls = 0;
        HttpError error;
        HttpClient::request(
            method, url, {}, {}, [&](const QByteArray&) { ++calls; },
            [&](const HttpError& e) {
                ++calls;
                error = e;
            });
        // Zero calls right after request() returns shows the handler was not invoked from inside
        // it.
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(error.code, code);
    }

    // The cookie set by one answer is sent with later requests that go through other
    // HttpTestCall::run calls.
    void cookieSetByOneAnswerGoesWithTheNextRequest() {
        ScriptedServer server;
        // Only the first answer carries Set-Cookie, with Path, HttpOnly and Secure attributes.
        server.enqueue(ScriptedAnswer::json(R"({"code":0})")
                           .withHeader("Set-Cookie", "TALLYSESSION=c0ffee; Path=/; HttpOnly; Secure"));
        QCOMPARE(HttpTestCall::run("POST", server.baseUrl() + "/auth/verifySecodeApi",
                                   ParameterSet().setText("secode", "1234"))
                     .successCalls,
                 1);
        // The first request goes out before any cookie exists, so it has no Cookie header.
        QVERIFY(!server.lastRequest().hasHeader("Cookie"));
        QCOMPARE(HttpTestCall::run("GET", server.baseUrl() + "/auth/queryJumpApi").successCalls, 1);
        // Later requests send only name=value; the attributes are not echoed back.
        QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("TALLYSESSION=c0ffee"));
        QCOMPARE(HttpTestCall::run("DELETE", server.baseUrl() + "/auth/deleteTallyApi",
                                   ParameterSet().setInteger("id", 1))
                     .successCalls,
                 1);
        // A DELETE with parameters carries the same cookie as the GET.
        QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("TALLYSESSION=c0ffee"));
    }

    // Many requests in flight at once, their sender deleted before any answer: each handler runs
    // once, on the main thread, and nothing runs twice.
    void eachRequestGetsExactlyOneHandlerCallEvenWhenTheSenderIsGone() {
        // Three servers: one answers successfully, one answers 500, and one drops the connection.
        ScriptedServer good;
        ScriptedServer bad;
        bad.setDefaultAnswer(ScriptedAnswer::make(500, "text/html", "x"));
        ScriptedServer dropping;
        dropping.setDefaultAnswer(ScriptedAnswer::drop());

        constexpr int kRequests = 24;
        // Shared with the handlers, so nothing they touch can go away before they run.
        struct Tally {
            // Counters for each request, indexed by the request's position, so a handler that ran
            // twice or never shows up per request.
            std::vector<int> successCalls = std::vector<int>(kRequests, 0);
            std::vector<int> failureCalls = std::vector<int>(kRequests, 0);
            int offMainThread = 0;
            int senderStillThere = 0;
            bool allAnswered() const {
                for (size_t i = 0; i < successCalls.size(); ++i) {
                    if (successCalls[i] + failureCalls[i] == 0) {
                        return false;
                    }
                }
                return true;
            }
        };
        // Each handler holds its own copy of this shared pointer, so Tally outlives the handlers
        // whatever order they run in.
        auto tally = std::make_shared<Tally>();
        auto sender = std::make_unique<QObject>();
        // The QPointer becomes null once sender is deleted, which lets note record whether any
        // handler ran while it still existed.
        QPointer<QObject> weakSender(sender.get());
        // Called by each handler, note counts runs off the application's thread and runs that
        // still found sender alive.
        const auto note = [tally, weakSender] {
            tally->offMainThread +=
                QThread::currentThread() == QCoreApplication::instance()->thread() ? 0 : 1;
            tally->senderStillThere += weakSender ? 1 : 0;
        };
        for (size_t i = 0; i < kRequests; ++i) {
            // i % 3 picks the server: 0 good, 1 bad and 2 dropping, so 8 of the 24 requests should
            // succeed.
            const ScriptedServer& target = i % 3 == 0 ? good : (i % 3 == 1 ? bad : dropping);
            HttpClient::request(
                "GET", target.baseUrl() + "auth/x", ParameterSet().setInteger("n", static_cast<qint64>(i)),
                {},
                [tally, note, i](const QByteArray&) {
                    ++tally->successCalls[i];
                    note();
                },
                [tally, note, i](const HttpError&) {
                    ++tally->failureCalls[i];
                    note();
                });
        }
        // Deletes sender before control returns to the event loop, so any handler that runs later
        // should find it gone.
        sender.reset();
        // Waits up to 20 s until every request has had at least one handler call.
        QTRY_VERIFY_WITH_TIMEOUT(tally->allAnswered(), 20'000);
        // One more round trip: a second call of any handler would have been queued before its answer.
        QCOMPARE(HttpTestCall::run("GET", good.baseUrl() + "auth/last").successCalls, 1);
        for (size_t i = 0; i < kRequests; ++i) {
            QCOMPARE(tally->successCalls[i] + tally->failureCalls[i], 1);
            // Exactly one call per request, and a success only for requests sent to the good
            // server.
            QCOMPARE(tally->successCalls[i], i % 3 == 0 ? 1 : 0);
        }
        QCOMPARE(tally->offMainThread, 0);
        // Every handler ran on the main thread and after sender had been deleted.
        QCOMPARE(tally->senderStillThere, 0);
    }
};

// Creates a QCoreApplication without a GUI, whose event loop delivers the handler calls in these
// tests.
QTEST_GUILESS_MAIN(TestHttpAcceptance)
#include "tst_HttpAcceptance.moc"
