#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ImageDownloader.h"
#include "tests/support/HttpTestCall.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using namespace tally::testsupport;

Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

namespace {

// Requests that arrived for a path, whatever their query.
int arrivals(const ScriptedServer& server, const QByteArray& path) {
    int n = 0;
    for (const RecordedRequest& request : server.requests()) {
        n += request.target.split('?').first() == path ? 1 : 0;
    }
    return n;
}

} // namespace

// What one request may cost the service and the app: how often it reaches the server, how long it
// may stay silent, and how large its answer may grow.
class TestHttpLimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile); }

    // The server closes a kept-alive connection just as the next request arrives on it. Curl would
    // send that request again on a new connection: harmless for a GET, a second change otherwise
    // (a generation would make its codes twice).
    void aChangeReachesTheServerAtMostOnce_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("arrivals");
        QTest::newRow("GET may be sent again") << QByteArray("GET") << 2;
        QTest::newRow("POST") << QByteArray("POST") << 1;
        QTest::newRow("PUT") << QByteArray("PUT") << 1;
        QTest::newRow("DELETE") << QByteArray("DELETE") << 1;
    }
    void aChangeReachesTheServerAtMostOnce() {
        QFETCH(QByteArray, method);
        QFETCH(int, arrivals);
        ScriptedServer server;
        server.enqueue(ScriptedAnswer::json(R"({"code":0})"));
        server.enqueue(ScriptedAnswer::json(R"({"code":0})").droppedWhenReused());
        server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"again"})"));
        // A first request leaves its connection open for the next one.
        QCOMPARE(HttpTestCall::run("GET", server.baseUrl() + "/auth/queryJumpApi").successCalls, 1);
        const HttpOutcome outcome = HttpTestCall::run(method, server.baseUrl() + "/auth/insertTallyApi",
                                                      ParameterSet().setInteger("count", 100));
        QCOMPARE(outcome.successCalls, 1);
        QCOMPARE(::arrivals(server, "//auth/insertTallyApi"), arrivals);
    }

    // The time-out is the longest silence, not the whole transfer. A one-second window stands in
    // for the 60 s and 5 s of the app.
    void theTimeOutIsTheLongestSilence_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<int>("code"); // 0: the whole answer arrives
        const QByteArray large(64 * 1024, 'x');
        QTest::newRow("slow but moving answer completes")
            << ScriptedAnswer::make(200, "application/json", large).trickled(4096, 150) << 0;
        QTest::newRow("answer that stops half way times out")
            << ScriptedAnswer::make(200, "application/json", large).stalledAfter(large.size() / 2)
            << int(HttpErrorTimedOut);
        QTest::newRow("no answer at all times out") << ScriptedAnswer::stall() << int(HttpErrorTimedOut);
    }
    void theTimeOutIsTheLongestSilence() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, code);
        ScriptedServer server;
        server.setDefaultAnswer(answer);
        HttpRequestOptions options;
        options.timeoutSeconds = 1;
        const HttpOutcome outcome =
            HttpTestCall::run("GET", server.baseUrl() + "/auth/tallyListByExpireApi", {}, options, 60'000);
        QVERIFY(outcome.finished());
        if (code == 0) {
            QCOMPARE(outcome.successCalls, 1);
            QCOMPARE(outcome.body, answer.body);
        } else {
            QCOMPARE(outcome.error.code, code);
        }
    }

    // An answer longer than its cap ends the transfer as soon as that is known: here the server
    // would keep the rest back for ever, so only a client that stops at the cap sees the end.
    void anAnswerPastItsCapStopsTheTransfer_data() {
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<qint64>("maxAnswerBytes"); // 0: the client's own cap
        QTest::newRow("the request's cap") << qint64(1024 * 1024 + 1) << qint64(1024 * 1024);
        QTest::newRow("the client's cap") << HttpClient::maxAnswerBytes + 1 << qint64(0);
    }
    void anAnswerPastItsCapStopsTheTransfer() {
        QFETCH(qint64, bodyBytes);
        QFETCH(qint64, maxAnswerBytes);
        ScriptedServer server;
        server.setDefaultAnswer(ScriptedAnswer::make(200, "application/json", QByteArray(bodyBytes, ' '))
                                    .stalledAfter(64 * 1024));
        HttpRequestOptions options;
        options.maxAnswerBytes = maxAnswerBytes;
        const HttpOutcome outcome =
            HttpTestCall::run("GET", server.baseUrl() + "/auth/tallyListByOpenApi", {}, options);
        QCOMPARE(outcome.failureCalls, 1);
        QCOMPARE(outcome.error.code, int(HttpErrorAnswerTooLarge));
    }

    void theClientsCapIsNearTheLargestRealAnswer() {
        // A filter of 100,000 codes is about 50 MB; far more is no answer of this service.
        QVERIFY(HttpClient::maxAnswerBytes >= 50'000'000);
        QVERIFY(HttpClient::maxAnswerBytes <= 128LL * 1024 * 1024);
    }

    // Lock-screen backgrounds are refused above their cap while they arrive, not once they are in.
    void aPictureTooLargeIsRefusedWhileItArrives() {
        ScriptedServer server;
        server.setDefaultAnswer(
            ScriptedAnswer::make(200, "image/jpeg", QByteArray(ImageDownloader::maxBytes + 1, '\xff'))
                .stalledAfter(64 * 1024));
        ImageDownloader::sharedDownloader().clearMemoryCache();
        bool done = false;
        QImage image;
        QString error;
        ImageDownloader::sharedDownloader().downloadImage(server.baseUrl() + "375/667/?random=7",
                                                          [&](const QImage& i, const QString& e) {
                                                              image = i;
                                                              error = e;
                                                              done = true;
                                                          });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20'000);
        QVERIFY(image.isNull());
        QCOMPARE(error, QStringLiteral("服务器返回的数据过大"));
    }
};

QTEST_GUILESS_MAIN(TestHttpLimits)
#include "tst_HttpLimits.moc"
