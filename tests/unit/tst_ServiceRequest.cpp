/*
 * Tests ServiceRequest against a local ScriptedServer. They cover how the base URL and path are
 * joined and what the response log line shows. They also cover how answers and failures reach the
 * callbacks, and when a lost session posts the notification that brings back the lock screen.
 * initTestCase adds the test CA to the client's trust and routes Log lines into m_log, which init
 * clears before each test. Each test therefore compares exactly the lines its own requests
 * produced. Tests that point ServiceRequest at the server reset the base URL at their end, so the
 * build setting applies again.
 */
#include "kit/services/AppNotifications.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"

#include <QPointer>
#include <QtTest>

using platform::HttpClient;
using platform::HttpError;
using platform::Log;
using platform::NotificationCenter;
using platform::ParameterSet;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

// The request steps of the screens: URL joining, what is logged, and handing answers on.
class TestServiceRequest : public QObject {
    Q_OBJECT
private:
    // Every log line written while a test runs, collected by the sink set in initTestCase.
    QStringList m_log;

private slots:
    void initTestCase() {
        QVERIFY(!TestPki::shared().caCertFile.isEmpty());
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        Log::setEchoToStderr(false);
        // With stderr echo off and the sink capturing lines, tests can compare the exact log
        // output.
        Log::setSink([this](const QString& line) { m_log << line; });
    }
    void cleanupTestCase() {
        // Restores the log sink and echo, the base URL and the trusted CA file to their defaults.
        Log::setSink({});
        Log::setEchoToStderr(true);
        ServiceRequest::setBaseUrlForTesting(QString());
        HttpClient::setAdditionalTrustedCaFileForTesting(QString());
    }
    void init() { m_log.clear(); }

    // The URL is base plus path as plain text. No slash is added or removed and dot segments stay,
    // so a base ending in a slash and a path starting with one give a double slash.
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
        // An empty test base URL falls back to the one from BuildSettings.
        ServiceRequest::setBaseUrlForTesting(QString());
        QCOMPARE(ServiceRequest::baseUrl(), platform::BuildSettings::baseUrl());
    }

    // The response log replaces every value under the key secode, at any depth, with ***, also
    // when the key is written with escapes. Other escapes, and the key's word inside a value, stay
    // as sent. An unparsed JSON answer keeps its own spacing, a parsed one is written compact, and
    // a parsed blank body logs (null).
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
        // A body that is not JSON but names the key is withheld entirely; the line gives only its
        // length, 11 bytes for secode=4321.
        QTest::newRow("not json, names the key")
            << QByteArray("secode=4321") << false
            << "response:<11 bytes withheld: the answer is not JSON and names the security code>";
        // Non-JSON without the key is logged as it arrived.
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
        // The answer carries the security code in data; the handler must still get the raw body
        // while the log shows it masked.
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
        // The double slash comes from joining the server's base URL, which ends in a slash, with a
        // path that starts with one.
        QCOMPARE(server.lastRequest().target, QByteArray("//auth/verifySecodeApi"));
        QCOMPARE(server.lastRequest().body, QByteArray("secode=9876"));
        QCOMPARE(m_log, QStringList({R"(response:{"code":0,"message":"ok","data":{"secode":"***"}})"}));
        // The code must appear nowhere in the log, neither from the request nor from the answer.
        QVERIFY(!m_log.join('\n').contains("9876"));
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void failureIsLoggedAndHandedOnEvenWhenTheSenderIsGone() {
        ScriptedServer server;
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        // A 200 answer with a text/html content type counts as a failure, and its body, which
        // names secode, must not reach the log.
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
        // The sender is destroyed before the answer arrives, yet the failure handler must be
        // called exactly once.
        screen.reset();
        QTRY_COMPARE_WITH_TIMEOUT(failureCalls, 1, 20000);
        QVERIFY(screenWasGone);
        QCOMPARE(successCalls, 0);
        QCOMPARE(received.localizedDescription,
                 QStringLiteral("Request failed: unacceptable content-type: text/html"));
        // A failure logs a single line, Error: followed by the error's full description, and no
        // response line.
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
        // jsonBodyOptions sends the parameters as a JSON object with Content-Type
        // application/json, and the newline in the value is escaped in the body.
        ServiceRequest::send(
            "POST", "/auth/batchDeleteTallyApi", ParameterSet().setText("tallys", "A\nB"),
            ServiceRequest::jsonBodyOptions(), [&](const QByteArray&) { ++calls; },
            [&](const HttpError&) { ++calls; });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        QCOMPARE(server.lastRequest().header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(server.lastRequest().body, QByteArray(R"({"tallys":"A\nB"})"));
        // This answer is logged compact, like a parsed answer, unlike the plain answer in
        // successIsLoggedMaskedAndHandedOn.
        QCOMPARE(m_log, QStringList({R"(response:{"code":0,"data":[{"tally":"A","delresult":"ok"}]})"}));
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    // Whether one answer, handled in the session it was sent in or after a later unlock, leads
    // back to the lock screen.
    void lostSessionLeadsBackToTheLock_data() {
        // A lock is expected only for code 401, as a number or as text, when the session was open
        // at send time and no unlock came before the answer; 401.5 counts as no readable code.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("openAtSend");
        QTest::addColumn<bool>("unlockedBeforeAnswer");
        QTest::addColumn<int>("locks");
        const QByteArray lost = R"({"code":401,"message":"请先验证安全码"})";
        QTest::newRow("lost session") << lost << true << false << 1;
        QTest::newRow("401 as text") << QByteArray(R"({"code":"401"})") << true << false << 1;
        QTest::newRow("other refusal") << QByteArray(R"({"code":1,"message":"x"})") << true << false << 0;
        QTest::newRow("success") << QByteArray(R"({"code":0})") << true << false << 0;
        QTest::newRow("no readable code") << QByteArray(R"({"code":401.5})") << true << false << 0;
        QTest::newRow("lock screen in front") << lost << false << false << 0;
        QTest::newRow("sent before the latest unlock") << lost << true << true << 0;
    }
    void lostSessionLeadsBackToTheLock() {
        QFETCH(QByteArray, body);
        QFETCH(bool, openAtSend);
        QFETCH(bool, unlockedBeforeAnswer);
        QFETCH(int, locks);
        ScriptedServer server;
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.setDefaultAnswer(ScriptedAnswer::json(body));
        QObject observer;
        QStringList events;
        NotificationCenter::defaultCenter().addObserver(
            &observer, AppNotifications::loadSecodePanel(),
            [&](const platform::Notification&) { events << "lock"; });
        // The session is opened first; closing it again for some rows models the lock screen being
        // in front when the request goes out.
        SessionGuard::sessionOpened();
        if (!openAtSend) {
            SessionGuard::sessionClosed();
        }
        bool success = true;
        // This get takes a single handler receiving a RequestAnswer, with no separate failure
        // handler.
        ServiceRequest::get("/auth/groupListApi", {}, [&](const RequestAnswer& answer) {
            events << "handler";
            success = answer.array().isSuccess();
        });
        // Opening the session again after sending starts a new session, so a late 401 belongs to
        // the earlier one and must not lock.
        if (unlockedBeforeAnswer) {
            SessionGuard::sessionOpened();
        }
        QTRY_VERIFY_WITH_TIMEOUT(events.contains("handler"), 20000);
        QCOMPARE(events.count("lock"), locks);
        if (locks > 0) {
            // The screen's handler shows its refusal first; the lock screen comes after.
            QCOMPARE(events, QStringList({"handler", "lock"}));
            QVERIFY(!success);
            // After a lock, the session counts as closed.
            QVERIFY(!SessionGuard::isSessionOpen());
        }
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void lostSessionLeadsBackOncePerSession() {
        ScriptedServer server;
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})"));
        QObject observer;
        int locks = 0;
        NotificationCenter::defaultCenter().addObserver(&observer, AppNotifications::loadSecodePanel(),
                                                        [&](const platform::Notification&) { ++locks; });
        int answers = 0;
        // Sends count page requests with pageNum from 1 to count, each answered 401 by the default
        // answer.
        const auto sendSome = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ServiceRequest::get("/auth/tallyListByPageApi", ParameterSet().setInteger("pageNum", i + 1),
                                    [&](const RequestAnswer&) { ++answers; });
            }
        };
        SessionGuard::sessionOpened();
        sendSome(3); // a screen with several loads out when the service restarts
        QTRY_COMPARE_WITH_TIMEOUT(answers, 3, 20000);
        // Three 401 answers in one session give a single lock notification.
        QCOMPARE(locks, 1);
        sendSome(1); // a request of the lock screen's time
        QTRY_COMPARE_WITH_TIMEOUT(answers, 4, 20000);
        QCOMPARE(locks, 1);
        SessionGuard::sessionOpened(); // unlocked again; later the session is lost once more
        sendSome(2);
        QTRY_COMPARE_WITH_TIMEOUT(answers, 6, 20000);
        // The new session may lock once more, so the count rises to 2.
        QCOMPARE(locks, 2);
        ServiceRequest::setBaseUrlForTesting(QString());
    }

    void livenessWaitsFiveSeconds() {
        // Liveness requests give up after 5 seconds and send form parameters, while default
        // request options wait 60 seconds.
        QCOMPARE(ServiceRequest::livenessOptions().timeoutSeconds, 5.0);
        QVERIFY(!ServiceRequest::livenessOptions().jsonBody);
        QCOMPARE(platform::HttpRequestOptions().timeoutSeconds, 60.0);
    }
};

// Runs the tests under a QCoreApplication without a GUI; the moc include supplies the slot
// metadata QTest uses to find them.
QTEST_GUILESS_MAIN(TestServiceRequest)
#include "tst_ServiceRequest.moc"
