#include "kit/services/ServiceRequest.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/Log.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QPointer>
#include <QtTest>

using platform::HttpClient;
using platform::HttpError;
using platform::Log;
using platform::ParameterSet;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

// The request steps of the screens: URL joining, what is logged, and handing answers on.
class TestServiceRequest : public QObject {
    Q_OBJECT
private:
    QStringList m_log;

private slots:
    void initTestCase() {
        QVERIFY(!TestPki::shared().caCertFile.isEmpty());
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        Log::setEchoToStderr(false);
        Log::setSink([this](const QString& line) { m_log << line; });
    }
    void cleanupTestCase() {
        Log::setSink({});
        Log::setEchoToStderr(true);
        ServiceRequest::setBaseUrlForTesting(QString());
        HttpClient::setAdditionalTrustedCaFileForTesting(QString());
    }
    void init() { m_log.clear(); }

    void joinsBaseAndPathAsPlainText_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("double slash kept") << "https://127.0.0.1:8443/"
                                           << "/auth/queryJumpApi"
                                           << "https://127.0.0.1:8443//auth/queryJumpApi";
        QTest::newRow("no slash added") << "https://localhost"
                                        << "auth/x"
                                        << "https://localhostauth/x";
        QTest::newRow("nothing normalised") << "https://h/a/../"
                                            << "/auth/x?y"
                                            << "https://h/a/..//auth/x?y";
    }
    void joinsBaseAndPathAsPlainText() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, url);
        ServiceRequest::setBaseUrlForTesting(base);
        QCOMPARE(ServiceRequest::urlForPath(path), url);
        ServiceRequest::setBaseUrlForTesting(QString());
        QCOMPARE(ServiceRequest::baseUrl(), platform::BuildSettings::baseUrl());
    }

    void responseLogNeverCarriesTheSecurityCode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain answer as sent") << QByteArray(R"({"code":0, "message":"成功"})") << false
                                              << R"(response:{"code":0, "message":"成功"})";
        QTest::newRow("secode masked at top") << QByteArray(R"({"code":0,"secode":"4321"})") << false
                                              << R"(response:{"code":0,"secode":"***"})";
        QTest::newRow("secode masked deep")
            << QByteArray(R"({"data":{"list":[{"secode":4321,"title":"t"}]}})") << false
            << R"(response:{"data":{"list":[{"secode":"***","title":"t"}]}})";
        QTest::newRow("escaped key masked")
            << QByteArray(R"({"sec\u006fde":"4321"})") << false << R"(response:{"secode":"***"})";
        QTest::newRow("other escapes as sent")
            << QByteArray(R"({"m":"\u4e2d"})") << false << R"(response:{"m":"\u4e2d"})";
        QTest::newRow("word in a value only") << QByteArray(R"({"message":"secode wrong"})") << false
                                              << R"(response:{"message":"secode wrong"})";
        QTest::newRow("not json, names the key")
            << QByteArray("secode=4321") << false
            << "response:<11 bytes withheld: the answer is not JSON and names the security code>";
        QTest::newRow("not json") << QByteArray("<html>busy</html>") << false << "response:<html>busy</html>";
        QTest::newRow("empty") << QByteArray() << false << "response:";
        QTest::newRow("parsed answer compact")
            << QByteArray(R"({ "code" : 0, "data" : [ ] })") << true << R"(response:{"code":0,"data":[]})";
        QTest::newRow("parsed answer masked")
            << QByteArray(R"([{"secode":"1"}])") << true << R"(response:[{"secode":"***"}])";
        QTest::newRow("parsed empty answer") << QByteArray(" ") << true << "response:(null)";
    }
    void responseLogNeverCarriesTheSecurityCode() {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(QString, line);
        QCOMPARE(ServiceRequest::responseLogLine(body, parsed), line);
    }

    void successIsLoggedMaskedAndHandedOn() {
        ScriptedServer server;
        QVERIFY(server.isListening());
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"ok","data":{"secode":"9876"}})"));
        int calls = 0;
        QByteArray received;
        ServiceRequest::post(
            "/auth/verifySecodeApi", ParameterSet().setText("secode", "9876"),
            [&](const QByteArray& body) {
                ++calls;
                received = body;
            },
            [&](const HttpError&) { ++calls; });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        QCOMPARE(received, QByteArray(R"({"code":0,"message":"ok","data":{"secode":"9876"}})"));
        QCOMPARE(server.lastRequest().target, QByteArray("//auth/verifySecodeApi"));
        QCOMPARE(server.lastRequest().body, QByteArray("secode=9876"));
        QCOMPARE(m_log, QStringList({R"(response:{"code":0,"message":"ok","data":{"secode":"***"}})"}));
        QVERIFY(!m_log.join('\n').contains("9876"));
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void failureIsLoggedAndHandedOnEvenWhenTheSenderIsGone() {
        ScriptedServer server;
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.enqueue(ScriptedAnswer::make(200, "text/html", "<html>secode 1234</html>"));
        auto screen = std::make_unique<QObject>();
        QPointer<QObject> weakScreen = screen.get();
        int successCalls = 0;
        int failureCalls = 0;
        bool screenWasGone = false;
        HttpError received;
        ServiceRequest::get(
            "/auth/queryJumpApi", {}, [&](const QByteArray&) { ++successCalls; },
            [&, weakScreen](const HttpError& error) {
                ++failureCalls;
                screenWasGone = weakScreen.isNull();
                received = error;
            });
        screen.reset();
        QTRY_COMPARE_WITH_TIMEOUT(failureCalls, 1, 20000);
        QVERIFY(screenWasGone);
        QCOMPARE(successCalls, 0);
        QCOMPARE(received.localizedDescription,
                 QStringLiteral("Request failed: unacceptable content-type: text/html"));
        QCOMPARE(m_log, QStringList({QStringLiteral("Error: ") + received.fullDescription()}));
        QVERIFY(!m_log.join('\n').contains("1234"));
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void batchDeleteSendsJsonAndLogsTheParsedAnswer() {
        ScriptedServer server;
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.enqueue(
            ScriptedAnswer::json("{ \"code\" : 0 , \"data\" : [ {\"tally\":\"A\",\"delresult\":\"ok\"} ] }"));
        int calls = 0;
        ServiceRequest::send(
            "POST", "/auth/batchDeleteTallyApi", ParameterSet().setText("tallys", "A\nB"),
            ServiceRequest::jsonBodyOptions(), [&](const QByteArray&) { ++calls; },
            [&](const HttpError&) { ++calls; });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        QCOMPARE(server.lastRequest().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(server.lastRequest().body, QByteArray(R"({"tallys":"A\nB"})"));
        QCOMPARE(m_log, QStringList({R"(response:{"code":0,"data":[{"tally":"A","delresult":"ok"}]})"}));
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void livenessWaitsFiveSeconds() {
        QCOMPARE(ServiceRequest::livenessOptions().timeoutSeconds, 5.0);
        QVERIFY(!ServiceRequest::livenessOptions().jsonBody);
        QCOMPARE(platform::HttpRequestOptions().timeoutSeconds, 60.0);
    }
};

QTEST_GUILESS_MAIN(TestServiceRequest)
#include "tst_ServiceRequest.moc"
