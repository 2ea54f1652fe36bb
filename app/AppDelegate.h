#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplicationDelegate.h"

#include <QObject>
#include <QString>
#include <memory>

namespace platform {
class UIWindow;
}

// The application delegate: makes the window and the app-wide looks, starts the background
// refresh, and switches the window's root between the start screen, the lock screen and the tab
// frame. Returning after more than ten minutes in the background locks the app again.
class AppDelegate : public QObject, public platform::UIApplicationDelegate {
    Q_OBJECT
public:
    // Longest stay in the background that does not lock the app again.
    static constexpr double backgroundLockSeconds = 600.0;

    AppDelegate();
    ~AppDelegate() override;

    bool didFinishLaunchingWithOptions(platform::UIApplication* application) override;
    void applicationDidBecomeActive(platform::UIApplication* application) override;
    void applicationDidEnterBackground(platform::UIApplication* application) override;
    void applicationWillEnterForeground(platform::UIApplication* application) override;

    void loadMainPanel(const platform::Notification& notification);
    void loadSecodePanel(const platform::Notification& notification);

    platform::UIWindow* window() const { return m_window.get(); }
    double enterBackgroundTime() const { return m_enterBackgroundTime; }

private:
    std::unique_ptr<platform::UIWindow> m_window;
    double m_enterBackgroundTime = 0;
};
