#pragma once

#include "kit/services/ServiceRequest.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QPointer>
#include <QUrlQuery>
#include <QtTest>

namespace tally::testsupport {

// A phone-sized window whose root is a navigation stack over a plain opener screen, talking to a
// scripted service in virtual time: the place to push one screen and drive it like a user.
struct ScreenStack {
    platform::VirtualClock clock;
    ScriptedServer server;
    platform::UIWindow window{platform::UIScreen::mainScreen().bounds()};
    QPointer<platform::UIViewController> opener = new platform::UIViewController;
    QPointer<platform::UINavigationController> nav = new platform::UINavigationController(opener);

    ScreenStack() {
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
    }
    ~ScreenStack() {
        ServiceRequest::setBaseUrlForTesting(QString());
        platform::StatusOverlay::dismiss();
    }
    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    template <typename T> QPointer<T> push(T* screen) {
        nav->pushViewController(screen, false);
        return QPointer<T>(screen);
    }
    platform::UIViewController* top() const { return nav->topViewController(); }
    // Lets released screens go.
    static void releaseClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Waits until the service has seen n requests and their answers have been handled.
    bool waitForRequests(int n) {
        if (!QTest::qWaitFor([&] { return server.requestCount() >= n; }, 10'000)) {
            return false;
        }
        settle();
        return server.requestCount() == n;
    }
    void settle() {
        QTest::qWait(150);
        clock.runDue();
    }
    // A form or query value of the i-th request, decoded.
    QString parameter(int i, const QString& key) const {
        const RecordedRequest r = server.requests().at(i);
        QByteArray query = r.body;
        if (const int q = r.target.indexOf('?'); q >= 0) {
            query = r.target.mid(q + 1);
        }
        return QUrlQuery(QString::fromUtf8(query)).queryItemValue(key, QUrl::FullyDecoded);
    }
    void screenshot(const QString& name) {
        const QString dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir)) {
            QCoreApplication::processEvents();
            window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }
};

} // namespace tally::testsupport
