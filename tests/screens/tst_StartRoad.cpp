/*
 * Drives the app from launch to the tab frame against a scripted HTTPS service, a fake
 * reachability backend and a virtual clock, and checks the real routing-table backend on its own.
 * Each test builds an App, which installs the fakes, points the service and picture host at test
 * addresses, launches the delegate and, by default, waits until the start screen's network monitor
 * runs. Time passes only through clock.advance, so retry delays and background limits are reached
 * exactly, while QTRY and qWait let queued network and UI events run. The App destructor undoes
 * the global settings so the next test starts fresh, and initTestCase sets animation, logging,
 * trust and preference storage once.
 */
#include "app/AppDelegate.h"
#include "app/RootViewController.h"
#include "app/SecodeViewController.h"
#include "codes/GenerateCodeViewController.h"
#include "codes/TallyListViewController.h"
#include "config/SetupViewController.h"
#include "config/UserViewController.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemReachabilityBackend.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/ChromeEffect.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/FakeReachabilityBackend.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Needed so ScriptedAnswer can be a column in QTest::addColumn and be read back with QFETCH in the
// data-driven tests.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// The app launched against a scripted service, with a fake network and virtual time. Background
// pictures go to a closed port so they never reach the scripted service.
struct App {
    // Declared before delegate, so the clock and scripted server are built before the app launches
    // and destroyed only after the delegate is gone.
    VirtualClock clock;
    ScriptedServer server;
    // Set in the constructor from FakeReachabilityBackend::install; tests call setStatus on it to
    // act as network changes.
    FakeReachabilityBackend* network;
    AppDelegate delegate;
    // True only when the constructor was asked to wait for the first frame and the monitor started
    // within 10 seconds; stays false when no wait was asked.
    bool watching = false;

    explicit App(int networkStatus, const ScriptedAnswer& answer = ScriptedAnswer::json("{}"),
                 bool waitForFirstFrame = true) {
        // Installed before launch so the monitor, once it starts, reads this status rather than
        // the machine's.
        network = FakeReachabilityBackend::install(networkStatus);
        server.setDefaultAnswer(answer);
        // Every service request goes to the scripted server; the destructor clears this with an
        // empty string.
        ServiceRequest::setBaseUrlForTesting(server.localhostBaseUrl());
        // Port 1 on this machine is closed, so picture downloads fail and never show up in the
        // server's request list or liveness count.
        UserHandler::setImageHostForTesting(QStringLiteral("https://127.0.0.1:1"));
        UIApplication::sharedApplication()->launch(&delegate);
        // The start screen watches the network from the turn after its first frame on.
        watching =
            waitForFirstFrame &&
            QTest::qWaitFor([] { return ReachabilityMonitor::sharedManager().isMonitoring(); }, 10'000);
    }
    // Resets the application, detaches the fake backend from the shared monitor and hides any
    // overlay, since all of these outlive one App and would leak into the next test.
    ~App() {
        UIApplication::sharedApplication()->reset();
        ReachabilityMonitor::sharedManager().setBackend(nullptr);
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    // The window's current root controller; tests read it after each step because the start
    // screen, lock screen and tab frame replace one another as root.
    UIViewController* root() const { return delegate.window()->rootViewController(); }
    // Returns null when the root is of another type, which the tests use both to wait for a screen
    // and to prove one is gone.
    template <typename T> T* rootAs() const { return qobject_cast<T*>(root()); }
    // Counts only requests aimed at the liveness path, so picture or other requests never change
    // the count; the target is compared with its leading double slash as written.
    int livenessChecks() const {
        int n = 0;
        for (const auto& r : server.requests()) {
            n += r.target == "//auth/heartbeatServerStateApi" ? 1 : 0;
        }
        return n;
    }
    // Leaves the app in the background while virtual time moves by the given seconds, then brings
    // it back and runs deferred deletions, so a root replaced on return is really destroyed before
    // tests check a QPointer to it.
    void backgroundFor(double seconds) {
        UIApplication::sharedApplication()->enterBackground();
        clock.advance(seconds);
        UIApplication::sharedApplication()->enterForeground();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Makes the parent folders first; a failed open ends this helper early through QVERIFY and fails
// the calling test.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// From the launch to the tab frame: network, liveness check, lock screen, tab frame, and the lock
// after a long stay in the background.
class TestStartRoad : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Animations at scale 0 finish at once, the log stays off stderr, the test CA lets HTTPS to
    // the scripted server verify, and preferences go to a temporary file instead of the user's
    // own.
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UserDefaults::setStoragePath(m_dir.filePath(QStringLiteral("prefs.ini")));
    }

    void launchShowsTheStartScreenWithTheChromePicture() {
        App app(ReachabilityMonitor::NotReachable);
        QVERIFY(app.watching);
        auto* start = app.rootAs<RootViewController>();
        QVERIFY(start);
        QVERIFY(app.delegate.window()->isVisible());
        auto* imageView = start->view()->findChild<UIImageView*>(QStringLiteral("rootBackgroundImageView"));
        QVERIFY(imageView);
        QCOMPARE(imageView->contentMode(), UIImageView::ContentMode::ScaleAspectFill);
        // "root.jpg" through the chrome effect, at least as large as the screen it fills.
        const QImage raw = UIImage::imageNamed(QStringLiteral("root.jpg"));
        QVERIFY(!raw.isNull());
        const QImage shown = imageView->image();
        QVERIFY(shown.width() >= start->view()->frame().width() &&
                shown.height() >= start->view()->frame().height());
        // The raw picture is stretched to the shown size so both are sampled at the same point:
        // for a 750 by 1334 picture that is pixel 375, 266.
        const QImage plain = raw.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QColor before = plain.pixelColor(plain.width() / 2, plain.height() / 5);
        const QColor after = shown.pixelColor(shown.width() / 2, shown.height() / 5);
        QVERIFY2(after.hsvSaturation() > before.hsvSaturation(), "the effect makes the colours livelier");
        // The app-wide bar look is set before any bar is made.
        QVERIFY(UINavigationBar::appearance().barTintColor.isPattern());
        QCOMPARE(UINavigationBar::appearance().titleFont.pixelSize(), 20);
    }

    // Nothing of the network before the start screen's first frame: the monitor starts, and with
    // it the liveness check, on the event loop's turn after that frame.
    void theNetworkWaitsForTheFirstFrame() {
        // Passing false makes the constructor return straight after launch, before the first
        // frame, so the monitor can be seen still off.
        App app(ReachabilityMonitor::ReachableViaWiFi, ScriptedAnswer::json("{}"), false);
        QVERIFY(!ReachabilityMonitor::sharedManager().isMonitoring());
        QVERIFY(QTest::qWaitFor([] { return ReachabilityMonitor::sharedManager().isMonitoring(); }, 10'000));
        // The monitor runs, but until firstReportDelay passes on the virtual clock it reports
        // nothing, so no request has been made.
        QCOMPARE(app.server.requestCount(), 0);
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        QTRY_COMPARE(app.livenessChecks(), 1);
    }

    void noNetworkShowsOnlyTheInfoThenWifiStartsTheCheck() {
        App app(ReachabilityMonitor::NotReachable);
        // One virtual second lets the monitor's first report of no network arrive.
        app.clock.advance(1);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("当前网络连接不可用"));
        // A short real wait gives any stray request time to arrive, so a count of zero means none
        // was sent.
        QTest::qWait(50);
        QCOMPARE(app.livenessChecks(), 0);
        QVERIFY(app.rootAs<RootViewController>());
        // Switching to WiFi alone starts the check; with the default empty JSON answer it succeeds
        // and the lock screen follows.
        app.network->setStatus(ReachabilityMonitor::ReachableViaWiFi);
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        QCOMPARE(app.livenessChecks(), 1);
    }

    // Six quick attempts spaced three seconds apart on the virtual clock: at 2.9 seconds after a
    // failure no new check has gone out, at 3.0 the next one does.
    void serviceDownSixAttemptsThenTheError() {
        App app(ReachabilityMonitor::ReachableViaWiFi,
                ScriptedAnswer::make(503, "text/html", "<h1>down</h1>"));
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QTRY_COMPARE(app.livenessChecks(), attempt);
            // The failure has been handled once the screen has counted it.
            QTRY_COMPARE(app.rootAs<RootViewController>()->heartbeatCount(), qint64(attempt));
            if (attempt < 6) {
                QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在连接服务器..."));
                QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Waiting);
                app.clock.advance(2.9);
                QCOMPARE(app.livenessChecks(), attempt);
                app.clock.advance(0.1);
            }
        }
        QTRY_COMPARE(StatusOverlay::currentText(), QStringLiteral("服务器连接异常，请稍后再试"));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        // The quick retries are spent: a slow one follows, and a button offers one at once.
        auto* retry = app.root()->view()->findChild<UIButton*>(QStringLiteral("rootRetryButton"));
        QVERIFY(retry);
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->currentTitle(), QStringLiteral("重新连接"));
        // Just short of the slow retry nothing is sent even after a real wait; the extra 0.1
        // seconds sends the seventh check.
        app.clock.advance(RootViewController::slowRetryDelay - 0.1);
        QTest::qWait(50);
        QCOMPARE(app.livenessChecks(), 6);
        app.clock.advance(0.1);
        QTRY_COMPARE(app.livenessChecks(), 7);
        QTRY_COMPARE(app.rootAs<RootViewController>()->heartbeatCount(), 7);
        QTRY_COMPARE(StatusOverlay::currentText(), QStringLiteral("服务器连接异常，请稍后再试"));
        // A switch to mobile data makes one more attempt, which fails with the error at once; the
        // slow retry planned before it is replaced by the one after it, not added to it.
        app.clock.advance(10);
        app.network->setStatus(ReachabilityMonitor::ReachableViaWWAN);
        QTRY_COMPARE(app.livenessChecks(), 8);
        QTRY_COMPARE(app.rootAs<RootViewController>()->heartbeatCount(), 8);
        QTRY_COMPARE(StatusOverlay::currentText(), QStringLiteral("服务器连接异常，请稍后再试"));
        app.clock.advance(RootViewController::slowRetryDelay - 0.1);
        QTest::qWait(50);
        QCOMPARE(app.livenessChecks(), 8);
        QVERIFY(app.rootAs<RootViewController>());
    }

    // No service at start, then the service comes: the app reaches the lock screen without a
    // restart, by the slow retry or by the button, and the monitor never reports anything new.
    void serviceComingLateLeadsToTheLockScreen_data() {
        QTest::addColumn<bool>("tapRetry");
        QTest::newRow("slow retry") << false;
        QTest::newRow("retry button") << true;
    }
    void serviceComingLateLeadsToTheLockScreen() {
        QFETCH(bool, tapRetry);
        // Dropped connections make every liveness check fail without an HTTP answer.
        App app(ReachabilityMonitor::ReachableViaWiFi, ScriptedAnswer::drop());
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QTRY_COMPARE(app.rootAs<RootViewController>()->heartbeatCount(), qint64(attempt));
            if (attempt < 6) {
                // Advancing by retryDelay after each counted failure sends exactly the next of the
                // six quick attempts.
                app.clock.advance(RootViewController::retryDelay);
            }
        }
        QTRY_COMPARE(StatusOverlay::currentText(), QStringLiteral("服务器连接异常，请稍后再试"));
        QCOMPARE(app.livenessChecks(), 6);
        // From now on each check is answered with code 0, so the next attempt, by timer or button,
        // succeeds.
        app.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0})"));
        if (tapRetry) {
            auto* retry = app.root()->view()->findChild<UIButton*>(QStringLiteral("rootRetryButton"));
            QVERIFY(retry);
            retry->sendActionsForTouchUpInside();
            // Tapping sets the waiting text at once, before the request's answer arrives.
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在连接服务器..."));
        } else {
            app.clock.advance(RootViewController::slowRetryDelay);
        }
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        QCOMPARE(app.livenessChecks(), 7);
        // Nothing says the app is still connecting over the lock screen.
        QVERIFY(StatusOverlay::currentText() != QStringLiteral("正在连接服务器..."));
    }

    void failedThenAnsweredEndsTheWaitingText() {
        App app(ReachabilityMonitor::ReachableViaWiFi);
        // Only the first request is dropped; later ones get the default empty JSON answer.
        app.server.enqueue(ScriptedAnswer::drop());
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        QTRY_COMPARE(StatusOverlay::currentText(), QStringLiteral("正在连接服务器..."));
        // Three seconds after the failure the retry goes out, succeeds, and the waiting overlay
        // must be hidden, not left over the lock screen.
        app.clock.advance(3);
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
    }

    // Rows cover an empty 204, an envelope, a bare array and a non-zero code: each leads to the
    // lock screen, so the check looks only at the answer arriving, not at its body.
    void anyAcceptedBodyCountsAsAnAnswer_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("empty 204") << ScriptedAnswer::make(204, "", "");
        QTest::newRow("envelope") << ScriptedAnswer::json(R"({"code":0,"message":"ok"})");
        QTest::newRow("array") << ScriptedAnswer::json("[]");
        QTest::newRow("refusal code") << ScriptedAnswer::json(R"({"code":5})");
    }
    void anyAcceptedBodyCountsAsAnAnswer() {
        QFETCH(ScriptedAnswer, answer);
        App app(ReachabilityMonitor::ReachableViaWiFi, answer);
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        QCOMPARE(app.server.lastRequest().method, QByteArray("GET"));
    }

    // The start screen watches the road to the service, not to the world: a service on this
    // machine is reachable without any route.
    void theNetworkIsJudgedTowardTheService() {
        App app(ReachabilityMonitor::NotReachable);
        // The base URL points at localhost, so that is the host the monitor watches, even with no
        // network reported.
        QCOMPARE(ReachabilityMonitor::sharedManager().targetHost(), QStringLiteral("localhost"));
    }

    // The sink collects every log line; the answer's secode field must appear in one line only and
    // its value in none.
    void theLivenessAnswerIsLoggedOnceMasked() {
        QStringList lines;
        Log::setSink([&](const QString& line) { lines << line; });
        App app(ReachabilityMonitor::ReachableViaWiFi, ScriptedAnswer::json(R"({"code":0,"secode":"5555"})"));
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        Log::setSink({});
        QCOMPARE(lines.filter(QStringLiteral("secode")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("5555")).size(), 0);
        QVERIFY(!lines.filter(QStringLiteral("服务器连接状态正常")).isEmpty());
    }

    void tabFrameHasTheFourTabsInOrder() {
        App app(ReachabilityMonitor::NotReachable);
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        auto* frame = app.rootAs<UITabBarController>();
        QVERIFY(frame);
        QCOMPARE(frame->selectedIndex(), 0);
        QCOMPARE(frame->tabBar()->tintColor(), UIColor::systemRedColor());
        QVERIFY(!frame->tabBar()->backgroundImage().isNull());
        const QStringList titles = {"管理", "生成", "配置", "产品"};
        // The third tab takes nav_four and the fourth nav_three, so the image order differs from
        // the name order.
        const QStringList images = {"nav_one", "nav_two", "nav_four", "nav_three"};
        const QList<UIViewController*> stacks = frame->viewControllers();
        QCOMPARE(stacks.size(), 4);
        for (int i = 0; i < 4; ++i) {
            auto* nav = qobject_cast<UINavigationController*>(stacks[i]);
            QVERIFY(nav);
            QCOMPARE(nav->tabBarItem()->title(), titles[i]);
            QCOMPARE(nav->tabBarItem()->image(), UIImage::imageNamed(images[i]));
            QCOMPARE(nav->tabBarItem()->tag(), 0);
            UIViewController* rootScreen = nav->viewControllers().first();
            // Asking for the view loads the screen, which sets its navigation title; before that
            // the title is not checked.
            rootScreen->view();
            QCOMPARE(rootScreen->navigationItem()->title(), titles[i]);
        }
        QVERIFY(qobject_cast<TallyListViewController*>(
            qobject_cast<UINavigationController*>(stacks[0])->topViewController()));
        QVERIFY(qobject_cast<GenerateCodeViewController*>(
            qobject_cast<UINavigationController*>(stacks[1])->topViewController()));
        QVERIFY(qobject_cast<SetupViewController*>(
            qobject_cast<UINavigationController*>(stacks[2])->topViewController()));
        QVERIFY(qobject_cast<UserViewController*>(
            qobject_cast<UINavigationController*>(stacks[3])->topViewController()));

        // Every posting builds a new frame and releases the old one with its stacks.
        frame->setSelectedIndex(2);
        QPointer<UITabBarController> old = frame;
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        // The old frame is released through a deferred deletion, so posted deletions must run
        // before the QPointer can be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QCOMPARE(app.rootAs<UITabBarController>()->selectedIndex(), 0);
    }

    // The limit lies between 600 and 601 seconds: 600 keeps the current root, 601 replaces it with
    // the lock screen, from the tab frame and from the start screen alike.
    void longBackgroundLocksAgain_data() {
        QTest::addColumn<bool>("fromFrame");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("locks");
        QTest::newRow("frame, 600 s") << true << 600.0 << false;
        QTest::newRow("frame, 601 s") << true << 601.0 << true;
        QTest::newRow("start screen, 600 s") << false << 600.0 << false;
        QTest::newRow("start screen, 601 s") << false << 601.0 << true;
    }
    void longBackgroundLocksAgain() {
        QFETCH(bool, fromFrame);
        QFETCH(double, seconds);
        QFETCH(bool, locks);
        App app(ReachabilityMonitor::NotReachable);
        if (fromFrame) {
            NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        }
        QPointer<UIViewController> before = app.root();
        app.backgroundFor(seconds);
        // The stored time goes back to 0 on return, whether or not the app locked.
        QCOMPARE(app.delegate.enterBackgroundTime(), 0.0);
        if (locks) {
            QVERIFY(app.rootAs<SecodeViewController>());
            QVERIFY(before.isNull());
        } else {
            QCOMPARE(app.root(), before.data());
        }
    }

    void windowMinimisedCountsAsBackground() {
        App app(ReachabilityMonitor::NotReachable);
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        // Hiding the window records the background time from the virtual clock, just as
        // enterBackground would.
        app.delegate.window()->hide();
        QCOMPARE(app.delegate.enterBackgroundTime(), app.clock.now());
        // 601 seconds is one past the limit, so showing the window again brings the lock screen.
        app.clock.advance(601);
        app.delegate.window()->show();
        QVERIFY(app.rootAs<SecodeViewController>());
    }

    void networkLossOverTheFrameShowsTheInfoOnly() {
        App app(ReachabilityMonitor::ReachableViaWiFi);
        app.clock.advance(ReachabilityMonitor::firstReportDelay);
        QTRY_VERIFY(app.rootAs<SecodeViewController>());
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        UIViewController* frame = app.root();
        const int checks = app.livenessChecks();
        // Losing the network over the frame shows only the info text; the frame stays root.
        app.network->setStatus(ReachabilityMonitor::NotReachable);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("当前网络连接不可用"));
        QCOMPARE(app.root(), frame);
        app.network->setStatus(ReachabilityMonitor::ReachableViaWiFi);
        // Coming back to WiFi over the frame sends no new check, shown by the unchanged count
        // after a real wait.
        QTest::qWait(50);
        QCOMPARE(app.livenessChecks(), checks);
        QCOMPARE(app.root(), frame);
    }

    void monitorReportsOnceAtStartAndOnEveryChange() {
        VirtualClock clock;
        FakeReachabilityBackend* fake =
            FakeReachabilityBackend::install(ReachabilityMonitor::ReachableViaWiFi);
        ReachabilityMonitor& monitor = ReachabilityMonitor::sharedManager();
        QList<int> first, last;
        // This block is replaced before any report is due, so it must receive nothing: only the
        // block set at report time is called.
        monitor.setReachabilityStatusChangeBlock([&](int s) { first << s; });
        monitor.startMonitoring();
        monitor.setReachabilityStatusChangeBlock([&](int s) { last << s; });
        QVERIFY(last.isEmpty());
        // The first report comes only after firstReportDelay, with the current WiFi status, 2.
        clock.advance(ReachabilityMonitor::firstReportDelay);
        QCOMPARE(last, QList<int>({2}));
        // Thirty quiet seconds bring no repeat, and setting WWAN twice reports once: only changes
        // are reported, giving 2, 1, 0.
        clock.advance(30);
        QCOMPARE(last, QList<int>({2}));
        fake->setStatus(ReachabilityMonitor::ReachableViaWWAN);
        fake->setStatus(ReachabilityMonitor::ReachableViaWWAN);
        fake->setStatus(ReachabilityMonitor::NotReachable);
        QCOMPARE(last, QList<int>({2, 1, 0}));
        QVERIFY(first.isEmpty());
        monitor.setBackend(nullptr);
    }

    // The destination 00000000 marks a default route; flags 0003 set the up and gateway flags,
    // 0001 sets only up, and 0201 adds the reject flag. Expected statuses: 2 for wired or
    // wireless, 1 for a wwan interface, 0 without a usable default route, -1 when the tables
    // cannot be read.
    void systemBackendReadsTheRoutingTables_data() {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("sysFile");
        QTest::addColumn<int>("status");
        const QByteArray header =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        auto line = [](const char* iface, const char* dest, const char* flags) {
            return QByteArray(iface) + "\t" + dest + "\t010200C0\t" + flags +
                   "\t0\t0\t0\t00000000\t0\t0\t0\n";
        };
        QTest::newRow("wired default route") << header + line("eth0", "00000000", "0003") << "eth0"
                                             << "" << 2;
        QTest::newRow("wireless") << header + line("wlan0", "00000000", "0003") << "wlan0"
                                  << "wireless" << 2;
        QTest::newRow("cellular modem") << header + line("wwan0", "00000000", "0003") << "wwan0"
                                        << "" << 1;
        QTest::newRow("no default route") << header + line("eth0", "000200C0", "0001") << "eth0"
                                          << "" << 0;
        QTest::newRow("rejecting route") << header + line("eth0", "00000000", "0201") << "eth0"
                                         << "" << 0;
        QTest::newRow("tables unreadable") << QByteArray() << ""
                                           << "" << -1;
    }
    // Builds a fake proc and sys tree in a temporary folder: the route tables, an up interface of
    // type 1, and an optional subfolder such as wireless marking its kind. A null route writes no
    // tables at all.
    void systemBackendReadsTheRoutingTables() {
        QFETCH(QByteArray, route);
        QFETCH(QString, interface);
        QFETCH(QString, sysFile);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString proc = dir.filePath(QStringLiteral("proc"));
        const QString sys = dir.filePath(QStringLiteral("sys"));
        if (!route.isNull()) {
            writeFile(proc + QStringLiteral("/route"), route);
            writeFile(proc + QStringLiteral("/ipv6_route"), QByteArray());
        }
        if (!interface.isEmpty()) {
            writeFile(sys + QLatin1Char('/') + interface + QStringLiteral("/operstate"), "up\n");
            writeFile(sys + QLatin1Char('/') + interface + QStringLiteral("/type"), "1\n");
            if (!sysFile.isEmpty()) {
                QDir().mkpath(sys + QLatin1Char('/') + interface + QLatin1Char('/') + sysFile);
            }
        }
        // The backend is given the fake tree's paths, so it reads these files instead of the
        // machine's.
        SystemReachabilityBackend backend(proc, sys);
        QCOMPARE(backend.currentStatus(), status);
    }
};

// Creates the application object the UI classes need and runs every private slot above in order.
QTEST_MAIN(TestStartRoad)
#include "tst_StartRoad.moc"
