/*
 * Decides visibility from the view's widget state alone.
 */
#include "kit/views/ScreenSight.h"

#include "platform/uikit/UIViewController.h"

#include <QPointer>

using platform::UIViewController;

bool ScreenSight::isOutOfSight(UIViewController* screen) {
    if (!screen || !screen->isViewLoaded()) {
        return false;
    }
    const QWidget* view = screen->view();
    const QWidget* window = view->window();
    // A view that is its own window is never out of sight, and neither is one whose window is
    // hidden.
    return window && window != view && window->isVisible() && !view->isVisible();
}

std::function<bool()> ScreenSight::whileInSight(UIViewController* screen) {
    QPointer<UIViewController> guarded(screen);
    // The guard turns null once the screen is destroyed, so the predicate then returns false.
    return [guarded] { return guarded && !isOutOfSight(guarded); };
}
