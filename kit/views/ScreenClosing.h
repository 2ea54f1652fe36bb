#pragma once

namespace platform {
class UIViewController;
}

// How a screen takes itself off its navigation stack after its work is done. The user may have gone
// back meanwhile, or another screen may have been pushed over it: only a screen still on top closes,
// so nothing else is ever popped by mistake.
class ScreenClosing {
public:
    // Pops the screen when it is the top of its navigation stack; returns whether it did.
    static bool popIfOnTop(platform::UIViewController* screen, bool animated = true);
};
