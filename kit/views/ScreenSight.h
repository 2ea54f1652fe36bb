#pragma once

#include <functional>

namespace platform {
class UIViewController;
}

// Whether a screen is the one the user sees. The status overlay is the whole app's: a screen that
// loads behind another tab or under a pushed screen must not cover what that one shows.
class ScreenSight {
public:
    // The window is up but the screen is not in it: another tab or a pushed screen is in front. A
    // screen still being built (its first load starts before it is shown) is not out of sight.
    static bool isOutOfSight(platform::UIViewController* screen);
    // A predicate for a request's feedback: true while the screen lives and is not out of sight.
    static std::function<bool()> whileInSight(platform::UIViewController* screen);
};
