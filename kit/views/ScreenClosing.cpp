#include "kit/views/ScreenClosing.h"

#include "platform/uikit/UINavigationController.h"

// Returns false, popping nothing, for a null screen, a screen outside a navigation stack, or one
// below the top.
bool ScreenClosing::popIfOnTop(platform::UIViewController* screen, bool animated) {
    platform::UINavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav || nav->topViewController() != screen) {
        return false;
    }
    nav->popViewControllerAnimated(animated);
    return true;
}
