/*
 * Tests the security-code lock screen: a SecodeViewController with a four-box DigitCodeInputView
 * that posts the code to a scripted service, counts refusals, blocks entry after too many or when
 * the service answers 429, and posts the main-panel notification one second after success.
 * LockFixture shows the screen in a window, points ServiceRequest at the server and counts
 * main-panel and lock-panel notifications; its enter() types digits, then waits for exactly one
 * new request and for verification to end. Most tests create a VirtualClock before the fixture, so
 * delays and block timers move only through clock.advance. initTestCase sets process-wide state
 * (log sink, UserDefaults path, trusted CA), and init resets per-test state.
 */
#include "app/AppDelegate.h"
#include "app/SecodeLockout.h"
#include "app/SecodeViewController.h"
#include "kit/models/AnswerEnvelope.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/SessionGuard.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/SystemSound.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Lets ScriptedAnswer be a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// A lock screen in a shown window, talking to a scripted service, counting the posts of
// "Load_Main_Panel".
struct LockFixture {
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    QPointer<SecodeViewController> screen = new SecodeViewController;
    // This is the object passed to addObserver for both registrations; the lambdas capture the
    // fixture and only bump its two counters.
    QObject observer;
    int mainPanelPosts = 0;
    int lockPanelPosts = 0;

    LockFixture() {
        // Every request the screen sends during the test goes to this fixture's server.
        ServiceRequest::setBaseUrlForTesting(server.localhostBaseUrl());
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        // Main-panel posts mark a successful unlock; lock-panel posts must stay at 0 in the tests
        // that check them, because verifying never builds another lock.
        NotificationCenter::defaultCenter().addObserver(&observer, AppNotifications::loadMainPanel(),
                                                        [this](const Notification&) { ++mainPanelPosts; });
        NotificationCenter::defaultCenter().addObserver(&observer, AppNotifications::loadSecodePanel(),
                                                        [this](const Notification&) { ++lockPanelPosts; });
    }
    ~LockFixture() { ServiceRequest::setBaseUrlForTesting(QString()); }

    DigitCodeInputView* input() const { return screen->verView(); }
    // Types a code and waits until its answer has been handled.
    void enter(const QString& code) {
        // The caller's code must complete the four boxes, otherwise no request is sent and the
        // QTRY_COMPARE below times out.
        const int before = server.requestCount();
        input()->insertText(code);
        // This demands exactly one new request, so a duplicate send fails here.
        QTRY_COMPARE(server.requestCount(), before + 1);
        // Waiting until verification ends makes the answer's effects (overlay, counters, fresh
        // input) visible before the caller asserts.
        QTRY_VERIFY(!screen->isVerifying());
    }
};

QByteArray refusal(const char* message = "安全码错误") {
    // The message is spliced in unescaped, so callers must not pass quotes or backslashes.
    return QByteArray("{\"code\":1,\"message\":\"") + message + "\"}";
}

} // namespace

// The lock screen: four digits verified by the service, the refusal count and the block.
class TestLockScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The sink set in initTestCase collects every log line here, so tests can check what was
    // logged; init clears it.
    QStringList m_log;

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        // The sink captures this, and cleanupTestCase clears it so no log call reaches the object
        // after the tests end.
        Log::setSink([this](const QString& line) { m_log << line; });
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        // Preferences go to a file inside the temporary directory, so stored background pictures
        // never touch real settings.
        UserDefaults::setStoragePath(m_dir.filePath(QStringLiteral("prefs.ini")));
    }
    void cleanupTestCase() { Log::setSink({}); }
    void init() {
        m_log.clear();
        // The recorded sound calls and any stored background are global, so they are wiped before
        // every test.
        SystemSound::clearRecordedCalls();
        UserDefaults::standard().removeObject(QString::fromLatin1(UserHandler::secodeImageKey));
    }

    // The fourth digit completes the code and triggers the send; the three-digit step checks that
    // a partial code sends nothing and plays nothing.
    void threeDigitsSendNothingTheFourthSendsAfterSoundAndVibration() {
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(refusal()));
        f.input()->insertText(QStringLiteral("123"));
        // A 50 ms real wait gives a request time to arrive if one had been sent.
        QTest::qWait(50);
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(SystemSound::recordedCalls().isEmpty());
        f.enter(QStringLiteral("4"));
        const QStringList sounds = SystemSound::recordedCalls();
        // Expected order: register the bundled sound, play an alert with the non-zero id it got,
        // then system sound 4095.
        QCOMPARE(sounds.size(), 3);
        QCOMPARE(sounds.at(0), QStringLiteral("register :/sounds/sound.caf"));
        QVERIFY(sounds.at(1).startsWith(QStringLiteral("alert ")) &&
                sounds.at(1) != QStringLiteral("alert 0"));
        QCOMPARE(sounds.at(2), QStringLiteral("system 4095"));
        const auto request = f.server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("//auth/verifySecodeApi"));
        // The code travels as a form body, secode=<digits>.
        QCOMPARE(request.body, QByteArray("secode=1234"));
    }

    // Each typed digit shows as a dot in its box; the boxes still to fill stay light, so the user
    // can count what was typed.
    void boxesShowHowManyDigitsWereTyped_data() {
        QTest::addColumn<int>("typed");
        for (int n = 0; n <= 3; ++n) {
            QTest::newRow(qPrintable(QStringLiteral("%1 digits").arg(n))) << n;
        }
    }
    void boxesShowHowManyDigitsWereTyped() {
        QFETCH(int, typed);
        VirtualClock clock;
        LockFixture f;
        // left(typed) types "" up to "123", never a full code, so no request is made.
        f.input()->insertText(QStringLiteral("1234").left(typed));
        QCoreApplication::processEvents();
        const QImage shot = f.window.grab().toImage();
        QVERIFY(tally::testsupport::saveScreenshot(shot, QStringLiteral("lock-screen-%1-digits").arg(typed)));
        const QRectF frame = f.input()->frame();
        // Four square boxes with 14 px gaps: the side is the smaller of the height and (width −
        // 42)/4, and the row is centred; for a 295×60 frame, (295 − 42)/4 = 63.25, so the side is
        // 60 and the left margin is (295 − 240 − 42)/2 = 6.5.
        const double side = std::min(frame.height(), (frame.width() - 14 * 3) / 4);
        const double left = frame.left() + (frame.width() - side * 4 - 14 * 3) / 2;
        auto lightness = [&](double x, double y) {
            return shot.pixelColor(QPointF(x, y).toPoint()).lightness();
        };
        for (int i = 0; i < 4; ++i) {
            const double cx = left + i * (side + 14) + side / 2;
            const double cy = frame.top() + frame.height() / 2;
            // Halfway between the dot and the box's edge the box is always light.
            QVERIFY2(lightness(cx, cy + side / 3) > 200, qPrintable(QStringLiteral("box %1").arg(i)));
            // The centre is dark (lightness < 100) exactly for the boxes already typed.
            QCOMPARE(lightness(cx, cy) < 100, i < typed);
        }
    }

    void numberPadTakesDigitsOnly() {
        DigitCodeInputView input(QRectF(0, 0, 295, 60));
        input.setMaxLength(4);
        input.setKeyboardType(DigitCodeInputView::KeyboardType::NumberPad);
        input.build();
        QStringList completed;
        input.setCompletion(&input, [&](const QString& text) { completed << text; });
        // Only ASCII digits are kept: letters, the dash, the space and the full-width three are
        // dropped, leaving "12".
        input.insertText(QStringLiteral("a1-2 ３"));
        QCOMPARE(input.text(), QStringLiteral("12"));
        // Deleting leaves "1"; the five new digits fill only three boxes, giving "1987" with the
        // rest discarded, and the completion fires once with the full text.
        input.deleteBackward();
        input.insertText(QStringLiteral("98765"));
        QCOMPARE(completed, QStringList({QStringLiteral("1987")}));
        QCOMPARE(input.boxCount(), 4);
    }

    // Only a code equal to 0, as a number or as the text "0", unlocks. Missing, null, non-numeric,
    // false and 0.9 all refuse. 4294967296 is 2^32, which would read as 0 if cut to 32 bits.
    // Unreadable bodies show unreadableAnswerText, and an empty 204 shows nothing.
    void answers_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code 0") << ScriptedAnswer::json(R"({"code":0,"message":"验证成功"})") << true
                                << QStringLiteral("验证成功");
        QTest::newRow("code as text 0")
            << ScriptedAnswer::json(R"({"code":"0","message":"ok"})") << true << QStringLiteral("ok");
        QTest::newRow("code 1") << ScriptedAnswer::json(refusal()) << false << QStringLiteral("安全码错误");
        QTest::newRow("object without code")
            << ScriptedAnswer::json(R"({"message":"没有结果码"})") << false << QStringLiteral("没有结果码");
        QTest::newRow("null code") << ScriptedAnswer::json(R"({"code":null,"message":"空"})") << false
                                   << QStringLiteral("空");
        QTest::newRow("code not numeric")
            << ScriptedAnswer::json(R"({"code":"zero","message":"x"})") << false << QStringLiteral("x");
        QTest::newRow("code false") << ScriptedAnswer::json(R"({"code":false})") << false << QString();
        QTest::newRow("code fraction")
            << ScriptedAnswer::json(R"({"code":0.9,"message":"x"})") << false << QStringLiteral("x");
        QTest::newRow("code above 32 bits")
            << ScriptedAnswer::json(R"({"code":4294967296,"message":"y"})") << false << QStringLiteral("y");
        // The verification is no operation of a session: its refusal never builds another lock.
        QTest::newRow("lost session") << ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})")
                                      << false << QStringLiteral("请先验证安全码");
        QTest::newRow("array body") << ScriptedAnswer::json(R"([{"code":0}])") << false
                                    << AnswerEnvelope::unreadableAnswerText();
        QTest::newRow("html as json") << ScriptedAnswer::json("<html>验证成功</html>") << false
                                      << AnswerEnvelope::unreadableAnswerText();
        QTest::newRow("empty 204") << ScriptedAnswer::make(204, "", "") << false << QString();
    }
    void answers() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, unlocks);
        QFETCH(QString, shown);
        VirtualClock clock;
        // As after a return from the background: the last session is still taken as open when
        // the lock shows.
        SessionGuard::sessionOpened();
        LockFixture f;
        QVERIFY(!SessionGuard::isSessionOpen());
        f.server.setDefaultAnswer(answer);
        // This keeps the first input view: a refusal swaps in a fresh one, while success keeps the
        // same one.
        QPointer<DigitCodeInputView> first = f.input();
        f.enter(QStringLiteral("2580"));
        QCOMPARE(StatusOverlay::currentText(), shown);
        if (unlocks) {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
            QCOMPARE(f.input(), first.data());
            // The main panel is posted exactly one second after success: nothing at 0.99 s, one
            // post at 1.0 s.
            clock.advance(0.99);
            QCOMPARE(f.mainPanelPosts, 0);
            clock.advance(0.01);
            QCOMPARE(f.mainPanelPosts, 1);
            QVERIFY(SessionGuard::isSessionOpen());
        } else {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
            // A fresh, empty row of boxes that takes typing.
            QVERIFY(f.input() != first.data());
            QVERIFY(f.input()->text().isEmpty());
            QVERIFY(f.input()->isUserInteractionEnabled());
            // verTimes counts refusals; one entry gives 1.
            QCOMPARE(f.screen->verTimes(), 1);
            // Even five seconds later a refusal posts nothing and leaves the session closed.
            clock.advance(5);
            QCOMPARE(f.mainPanelPosts, 0);
            QVERIFY(!SessionGuard::isSessionOpen());
        }
        QCOMPARE(f.lockPanelPosts, 0);
    }

    void eleventhRefusalBlocksForFiveMinutes() {
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(refusal()));
        // Ten refusals raise the count to 10 and keep entry open; the eleventh switches to an Info
        // overlay and blocks.
        for (int i = 1; i <= 10; ++i) {
            f.enter(QStringLiteral("1111"));
            QCOMPARE(f.screen->verTimes(), i);
            QVERIFY(f.input()->isUserInteractionEnabled());
        }
        f.enter(QStringLiteral("1111"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("5 分钟后再试"));
        // Blocked: neither typing nor key presses reach the boxes.
        f.input()->insertText(QStringLiteral("2222"));
        // Both the direct insert and real key events must be ignored while blocked.
        QTest::keyClicks(f.input(), QStringLiteral("2222"));
        QVERIFY(f.input()->text().isEmpty());
        // At 299 s the block still holds; one more second ends it and resets the count to 0.
        clock.advance(299);
        f.input()->insertText(QStringLiteral("3"));
        QVERIFY(f.input()->text().isEmpty());
        clock.advance(1);
        QCOMPARE(f.screen->verTimes(), 0);
        QTest::keyClicks(f.input(), QStringLiteral("12"));
        QCOMPARE(f.input()->text(), QStringLiteral("12"));
        f.input()->clear();
        // Eleven requests in total: nothing typed during the block was sent.
        QCOMPARE(f.server.requestCount(), 11);
        // The count starts again: ten more refusals leave the entry open.
        for (int i = 0; i < 10; ++i) {
            f.enter(QStringLiteral("1111"));
        }
        QVERIFY(f.input()->isUserInteractionEnabled());
    }

    // A lock-out the service states (code 429) blocks the boxes at once, for the time its message
    // gives, with a line under them that says until when; the local count of eleven is for a
    // service that says nothing. A 429 whose message gives no time blocks for the five minutes.
    void serviceLockOutBlocksForTheTimeItStates_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("seconds");
        QTest::newRow("5 minutes") << QStringLiteral("安全码错误次数过多，请 5 分钟后再试") << 300;
        QTest::newRow("15 minutes") << QStringLiteral("安全码错误次数过多，请 15 分钟后再试") << 900;
        // 3 × 3600 + 59 × 60 = 10800 + 3540 = 14340 seconds.
        QTest::newRow("hours and minutes")
            << QStringLiteral("安全码错误次数过多，请 3 小时 59 分钟后再试") << 14340;
        QTest::newRow("whole hours") << QStringLiteral("安全码错误次数过多，请 24 小时后再试") << 86400;
        QTest::newRow("no time stated") << QStringLiteral("安全码错误次数过多") << 300;
        // A wait beyond a week falls back to the 300-second default, as a missing time does.
        QTest::newRow("time beyond a week") << QStringLiteral("请 999999 小时后再试") << 300;
    }
    void serviceLockOutBlocksForTheTimeItStates() {
        QFETCH(QString, message);
        QFETCH(int, seconds);
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(refusal()));
        // First comes a plain refusal, so the block that follows comes from the 429 alone, not
        // from the local count.
        f.enter(QStringLiteral("1111"));
        QVERIFY(f.input()->isUserInteractionEnabled());
        QVERIFY(f.screen->lockLbl()->isHidden());
        f.server.setDefaultAnswer(ScriptedAnswer::json(
            QJsonDocument(QJsonObject{{"code", 429}, {"message", message}}).toJson(QJsonDocument::Compact)));
        f.enter(QStringLiteral("1111"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), message);
        QVERIFY(f.screen->isBlocked());
        QVERIFY(!f.input()->isUserInteractionEnabled());
        QVERIFY(!f.screen->lockLbl()->isHidden());
        // The line's text must equal untilText for an end of now + seconds.
        QCOMPARE(f.screen->lockLbl()->text(), SecodeLockout::untilText(clock.now() + seconds, clock.now()));
        QVERIFY(tally::testsupport::saveScreenshot(f.window.grab().toImage(),
                                                   QStringLiteral("lock-screen-blocked")));
        f.input()->insertText(QStringLiteral("2222"));
        QVERIFY(f.input()->text().isEmpty());
        // Still two requests: nothing typed while blocked reached the server.
        QCOMPARE(f.server.requestCount(), 2);
        clock.advance(seconds - 1);
        QVERIFY(f.screen->isBlocked());
        clock.advance(1);
        QVERIFY(!f.screen->isBlocked());
        QVERIFY(f.screen->lockLbl()->isHidden());
        // The block's end also resets the earlier refusal count to 0.
        QCOMPARE(f.screen->verTimes(), 0);
        f.input()->insertText(QStringLiteral("1"));
        QCOMPARE(f.input()->text(), QStringLiteral("1"));
    }

    // What the line says: the time of day, and the day as well when it is not today.
    void lockLineSaysUntilWhen() {
        const QDateTime now(QDate(2026, 12, 17), QTime(9, 30));
        // untilText and statedWait take seconds since the epoch as a double.
        const double at = now.toMSecsSinceEpoch() / 1000.0;
        // A wait within the same day shows only the time; one a day later also shows the day.
        QCOMPARE(SecodeLockout::untilText(at + 300, at), QStringLiteral("已锁定，请于 09:35 后再试"));
        QCOMPARE(SecodeLockout::untilText(at + 24 * 3600, at),
                 QStringLiteral("已锁定，请于 12月18日 09:30 后再试"));
        // A stated time is read only for a 429: with code 1 or no code, statedWait gives nothing
        // even if the message names minutes.
        QCOMPARE(SecodeLockout::statedWait(1, QStringLiteral("请 5 分钟后再试")), std::nullopt);
        QCOMPARE(SecodeLockout::statedWait(std::nullopt, QStringLiteral("请 5 分钟后再试")), std::nullopt);
    }

    void failedRequestKeepsTheDigitsAndCountsNothing() {
        VirtualClock clock;
        LockFixture f;
        // A 500 comes first, then a refusal for the resent code.
        f.server.enqueue(ScriptedAnswer::make(500, "application/json", "{}"));
        f.server.enqueue(ScriptedAnswer::json(refusal()));
        f.enter(QStringLiteral("1234"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        // A server error shows an Error overlay containing the status, keeps the typed digits and
        // leaves the refusal count alone.
        QVERIFY(StatusOverlay::currentText().contains(QStringLiteral("(500)")));
        QCOMPARE(f.input()->text(), QStringLiteral("1234"));
        QCOMPARE(f.screen->verTimes(), 0);
        // Changing a digit sends again.
        f.input()->deleteBackward();
        f.enter(QStringLiteral("5"));
        QCOMPARE(f.server.lastRequest().body, QByteArray("secode=1235"));
        QCOMPARE(f.screen->verTimes(), 1);
    }

    // With the service gone the user reads why in Chinese; curl's own account goes to the log only.
    void unreachableServiceIsToldInChinese() {
        VirtualClock clock;
        LockFixture f;
        QString nobodyListens;
        {
            // The server exists only inside this scope; its URL is kept after it is gone, so
            // nothing answers there.
            const ScriptedServer gone;
            nobodyListens = gone.localhostBaseUrl();
        }
        ServiceRequest::setBaseUrlForTesting(nobodyListens);
        f.input()->insertText(QStringLiteral("1234"));
        QTRY_VERIFY(!f.screen->isVerifying());
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("无法连接服务器"));
        QCOMPARE(f.input()->text(), QStringLiteral("1234"));
        // Exactly one Error line is logged, and it carries curl's code 7 (could not connect),
        // while the overlay shows only the Chinese text.
        const QStringList errors = m_log.filter(QStringLiteral("Error: "));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("curl 7: ")), qPrintable(errors.first()));
    }

    void oneEntrySendsOneRequestAndBuildsOneFrame() {
        VirtualClock clock;
        LockFixture f;
        // The stalled answer never comes, so the screen stays in verifying with the input
        // disabled.
        f.server.setDefaultAnswer(ScriptedAnswer::stall());
        f.input()->insertText(QStringLiteral("1234"));
        QTRY_COMPARE(f.server.requestCount(), 1);
        QVERIFY(f.screen->isVerifying());
        QVERIFY(!f.input()->isUserInteractionEnabled());
        // While the answer is out, the boxes take nothing.
        f.input()->deleteBackward();
        f.input()->insertText(QStringLiteral("9"));
        QTest::keyClick(f.input(), Qt::Key_Backspace);
        QCOMPARE(f.input()->text(), QStringLiteral("1234"));
        QTest::qWait(100);
        QCOMPARE(f.server.requestCount(), 1);
    }

    void successLeavesTheInputDisabled() {
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"验证成功"})"));
        f.enter(QStringLiteral("1234"));
        // After success the input stays disabled, so later edits send nothing.
        QVERIFY(!f.input()->isUserInteractionEnabled());
        f.input()->deleteBackward();
        f.input()->insertText(QStringLiteral("5"));
        QTest::qWait(100);
        QCOMPARE(f.server.requestCount(), 1);
        clock.advance(1);
        QCOMPARE(f.mainPanelPosts, 1);
    }

    void verifiedCodeOpensTheFrameEvenIfTheScreenIsGone() {
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0})"));
        f.enter(QStringLiteral("1234"));
        // Swapping the root controller and flushing deferred deletes destroys the original screen,
        // yet the delayed main-panel post must still fire at one second.
        f.window.setRootViewController(new SecodeViewController);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.screen.isNull());
        clock.advance(1);
        QCOMPARE(f.mainPanelPosts, 1);
    }

    void typedCodeIsNeverLogged() {
        VirtualClock clock;
        LockFixture f;
        // The code 4821 appears in the typed input, echoed back in the JSON and inside the HTML of
        // the 500.
        f.server.enqueue(ScriptedAnswer::json(R"({"code":1,"message":"安全码错误","secode":"4821"})"));
        f.server.enqueue(ScriptedAnswer::make(500, "text/html", "<p>4821</p>"));
        f.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"验证成功"})"));
        f.enter(QStringLiteral("4821"));
        // The refusal gives a fresh, empty input, so this types the code again; the 500 then keeps
        // "4821", and deleting and retyping 1 sends it a third time.
        f.enter(QStringLiteral("4821"));
        f.input()->deleteBackward();
        f.enter(QStringLiteral("1"));
        // A non-empty log proves the sink was recording, so the check below is not passing
        // vacuously.
        QVERIFY(!m_log.isEmpty());
        for (const QString& line : m_log) {
            QVERIFY2(!line.contains(QStringLiteral("4821")), qPrintable(line));
        }
    }

    void background_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<bool>("picture");
        // A 20×30 JPEG whose decoded size shows the stored picture, not the built-in one, was
        // used.
        QImage red(20, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QTest::newRow("nothing stored") << QByteArray() << true << true;
        QTest::newRow("stored picture") << UIImage::jpegRepresentation(red, 1.0) << false << true;
        // Stored bytes that fail to decode leave no image at all, rather than falling back to the
        // built-in one.
        QTest::newRow("stored bytes that are no picture") << QByteArray("garbage") << false << false;
    }
    void background() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, builtIn);
        QFETCH(bool, picture);
        if (!stored.isEmpty()) {
            UserDefaults::standard().setData(QString::fromLatin1(UserHandler::secodeImageKey), stored);
        }
        SecodeViewController screen;
        // The background is found by object name.
        auto* imageView = screen.view()->findChild<UIImageView*>(QStringLiteral("secodeBackgroundImageView"));
        QVERIFY(imageView);
        QCOMPARE(imageView->contentMode(), UIImageView::ContentMode::ScaleAspectFill);
        QCOMPARE(imageView->frame(), screen.view()->bounds());
        QCOMPARE(!imageView->image().isNull(), picture);
        if (builtIn) {
            QCOMPARE(imageView->image(), UIImage::imageNamed(QStringLiteral("secode.jpg")));
        } else if (picture) {
            QCOMPARE(imageView->image().size(), QSize(20, 30));
        }
    }

    void inputSitsWhereTheScreenSays() {
        SecodeViewController screen;
        screen.view();
        const QRectF s = UIScreen::mainScreen().bounds();
        // The boxes sit 40 points in from each side, at 30% of the screen height, 60 points tall.
        QCOMPARE(screen.verView()->frame(), QRectF(40, 0.3 * s.height(), s.width() - 80, 60));
        QCOMPARE(screen.verView()->maxLength(), 4);
        QCOMPARE(screen.verView()->keyboardType(), DigitCodeInputView::KeyboardType::NumberPad);
    }

    // After a click anywhere on the lock screen, digits typed still land in the boxes: the screen
    // has no other input, and a user who clicked the background would otherwise type into nothing.
    void typedDigitsReachTheBoxesWhateverWasClicked_data() {
        QTest::addColumn<QPoint>("click");
        QTest::newRow("background below the boxes") << QPoint(30, 600);
        QTest::newRow("background above the boxes") << QPoint(200, 60);
    }
    void typedDigitsReachTheBoxesWhateverWasClicked() {
        QFETCH(QPoint, click);
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(refusal()));
        f.window.activateWindow();
        f.input()->becomeFirstResponder();
        QTRY_VERIFY(f.input()->isFirstResponder());
        // The click goes where a real one would: to the widget under the pointer.
        QWidget* clicked = f.window.childAt(click);
        QVERIFY(clicked);
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->mapFrom(&f.window, click));
        QVERIFY(!f.input()->isFirstResponder());
        // Keys go to the focused widget, or to the window when nothing has focus, as real key
        // events would.
        const auto typeInto = [&]() -> QWidget* {
            QWidget* focus = QApplication::focusWidget();
            return focus ? focus : &f.window;
        };
        QTest::keyClicks(typeInto(), QStringLiteral("12"));
        QCOMPARE(f.input()->text(), QStringLiteral("12"));
        // Typing must route the digits to the boxes and give focus back to them.
        QVERIFY(f.input()->isFirstResponder());
        QVERIFY(tally::testsupport::saveScreenshot(
            f.window.grab().toImage(), QStringLiteral("lock-screen-typed-after-background-click")));
        // Erasing follows the same road; other keys are not the boxes' business.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->mapFrom(&f.window, click));
        QTest::keyClick(typeInto(), Qt::Key_Backspace);
        // Backspace removes the "2"; the letter is ignored, leaving "1".
        QTest::keyClicks(typeInto(), QStringLiteral("x"));
        QCOMPARE(f.input()->text(), QStringLiteral("1"));
        // The fourth digit sends the code as usual.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->mapFrom(&f.window, click));
        // "1" plus "234" completes 1234, which is sent once.
        QTest::keyClicks(typeInto(), QStringLiteral("234"));
        QTRY_COMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.server.lastRequest().body, QByteArray("secode=1234"));
        QTRY_VERIFY(!f.screen->isVerifying());
    }

    // While an entry is blocked, typed digits are swallowed, not counted or sent.
    void blockedEntryTakesNoTypedDigits() {
        VirtualClock clock;
        LockFixture f;
        f.server.setDefaultAnswer(ScriptedAnswer::json(refusal()));
        // refusalsBeforeBlock entries are enough to block here, while the earlier test blocks on
        // the eleventh, so both hold only while the constant is 11.
        for (int i = 0; i < SecodeViewController::refusalsBeforeBlock; ++i) {
            f.enter(QStringLiteral("1111"));
        }
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("5 分钟后再试"));
        // Keys sent to the window while blocked must not reach the boxes or the server.
        QTest::keyClicks(&f.window, QStringLiteral("1234"));
        QCOMPARE(f.input()->text(), QString());
        QCOMPARE(f.server.requestCount(), SecodeViewController::refusalsBeforeBlock);
    }

    void touchOutsideTheBoxesClosesTheKeyboard() {
        VirtualClock clock;
        LockFixture f;
        f.input()->becomeFirstResponder();
        f.window.activateWindow();
        QTRY_VERIFY(f.input()->isFirstResponder());
        // A click on the screen's own view, away from the boxes, must resign the input's focus.
        QTest::mouseClick(f.screen->view(), Qt::LeftButton, {}, QPoint(10, 600));
        QVERIFY(!f.input()->isFirstResponder());
    }
};

// QTEST_MAIN supplies main(); the moc include builds the meta-object for the Q_OBJECT class in
// this .cpp.
QTEST_MAIN(TestLockScreen)
#include "tst_LockScreen.moc"
