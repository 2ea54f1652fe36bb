#pragma once

#include "app/AppDelegate.h"
#include "app/SecodeViewController.h"
#include "codes/TallyListViewController.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ReachabilityMonitor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/FakeReachabilityBackend.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace tally::testsupport {

// The whole app launched against a real tally-service, with a network that is up and virtual
// time: the road a user takes, step by step.
struct AppJourney {
    platform::VirtualClock clock;
    AppDelegate delegate;

    // Once per test program: no animations, a quiet log, our test CA trusted, preferences in a
    // folder of the test's own.
    static void prepare(const QString& preferencesFile) {
        platform::AnimationSpeed::setScale(0);
        platform::Log::setEchoToStderr(false);
        platform::HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        platform::UserDefaults::setStoragePath(preferencesFile);
    }
    // The same from a program's initTestCase, preferences in a temporary folder kept for the
    // program's run; the whole program is skipped when the build names no service binary.
    static void prepareOrSkip() {
        if (qEnvironmentVariableIsEmpty("TALLY_SERVICE_BIN")) {
            QSKIP("TALLY_SERVICE_BIN is not set");
        }
        static QTemporaryDir preferences;
        prepare(preferences.filePath(QStringLiteral("prefs.ini")));
    }

    explicit AppJourney(const ServiceProcess& service) {
        platform::FakeReachabilityBackend::install(platform::ReachabilityMonitor::ReachableViaWiFi);
        ServiceRequest::setBaseUrlForTesting(service.host() + QLatin1Char('/'));
        UserHandler::setImageHostForTesting(service.host());
        platform::UIApplication::sharedApplication()->launch(&delegate);
        // The start screen watches the network from the turn after its first frame on: virtual
        // time moved before then would pass the monitor's first report by.
        waitUntil([] { return platform::ReachabilityMonitor::sharedManager().isMonitoring(); });
    }
    ~AppJourney() {
        platform::UIApplication::sharedApplication()->reset();
        platform::ReachabilityMonitor::sharedManager().setBackend(nullptr);
        ServiceRequest::setBaseUrlForTesting(QString());
        UserHandler::setImageHostForTesting(QString());
        platform::StatusOverlay::dismiss();
    }
    AppJourney(const AppJourney&) = delete;
    AppJourney& operator=(const AppJourney&) = delete;

    platform::UIViewController* root() const { return delegate.window()->rootViewController(); }
    template <typename T> T* rootAs() const { return qobject_cast<T*>(root()); }

    // Real time passes for answers on loopback; virtual time does not move.
    static bool waitUntil(const std::function<bool()>& condition, int ms = 20'000) {
        return QTest::qWaitFor(condition, ms);
    }

    SecodeViewController* waitForLock() {
        clock.advance(platform::ReachabilityMonitor::firstReportDelay);
        waitUntil([this] { return rootAs<SecodeViewController>() != nullptr; });
        return rootAs<SecodeViewController>();
    }
    // Types a code on the lock screen and waits for the service's answer.
    bool type(const QString& code) {
        auto* lock = rootAs<SecodeViewController>();
        if (!lock) {
            return false;
        }
        lock->verView()->insertText(code);
        return waitUntil([lock] { return !lock->isVerifying(); });
    }
    // From launch to the tab frame with the right code.
    platform::UITabBarController* unlock() {
        if (!waitForLock() || !type(QString::fromLatin1(ServiceProcess::securityCode))) {
            return nullptr;
        }
        clock.advance(1.0);
        return rootAs<platform::UITabBarController>();
    }
    // From launch to the code list with its first page of `rows` codes in (a page of the demo
    // codes by default); nullptr when the road stops before.
    TallyListViewController* openCodeList(int rows = 20) {
        if (!unlock()) {
            return nullptr;
        }
        auto* list = topOfTab<TallyListViewController>(0);
        if (!list || !waitUntil([list, rows] { return list->itemsArr().size() == rows; })) {
            return nullptr;
        }
        return list;
    }
    // The screen on top of the given tab's navigation stack.
    template <typename T> T* topOfTab(int tab) const {
        auto* frame = rootAs<platform::UITabBarController>();
        if (!frame || tab >= frame->viewControllers().size()) {
            return nullptr;
        }
        auto* stack = qobject_cast<platform::UINavigationController*>(frame->viewControllers().at(tab));
        return stack ? qobject_cast<T*>(stack->topViewController()) : nullptr;
    }
    // Saves the window as <TALLY_SCREENSHOT_DIR>/<name>.png when that variable is set.
    void screenshot(const QString& name) {
        QCoreApplication::processEvents();
        saveScreenshot(delegate.window()->grab().toImage(), name);
    }
};

} // namespace tally::testsupport
