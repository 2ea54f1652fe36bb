#pragma once

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/VirtualClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

// What a test of sheets, alerts and menus shows them on: a shown window whose root is an empty
// screen, the main queue on a virtual clock, animations instant. Made in init() and dropped in
// cleanup(), so that every case starts on a fresh window and clock; dropping it closes the window,
// runs the deletions it left and gives the main queue back before the clock goes.
class ShownWindow {
public:
    ShownWindow() {
        platform::AnimationSpeed::setScale(0);
        platform::MainQueue::install(&clock);
        window = std::make_unique<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
        screen = new platform::UIViewController;
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    ~ShownWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MainQueue::install(nullptr);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    platform::VirtualClock clock;
    std::unique_ptr<platform::UIWindow> window;
    // The window's root screen, owned by the window.
    platform::UIViewController* screen = nullptr;
};
