#pragma once

namespace platform {

class UIApplication;

// What the application tells its delegate about its life: the launch and the moves between
// foreground and background.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(UIApplication* application) = 0;
    virtual void applicationDidBecomeActive(UIApplication* application) { (void)application; }
    virtual void applicationDidEnterBackground(UIApplication* application) { (void)application; }
    virtual void applicationWillEnterForeground(UIApplication* application) { (void)application; }
};

} // namespace platform
