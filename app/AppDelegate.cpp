/*
 * Builds the app's one window at launch, styles every navigation bar, and swaps the window's root
 * controller when either of two notifications is posted: the lock screen or a four-tab frame. The
 * start screen is the first root, and loadSecodePanel and loadMainPanel replace it later. The time
 * the app enters the background is kept, so a return after more than backgroundLockSeconds posts
 * the lock-screen notification again. The destructor drops the observers before the window goes.
 */
#include "app/AppDelegate.h"

#include "kit/services/AppNotifications.h"

#include "app/RootViewController.h"
#include "app/SecodeViewController.h"
#include "app/StartPicture.h"
#include "codes/GenerateCodeViewController.h"
#include "codes/TallyListViewController.h"
#include "config/SetupViewController.h"
#include "config/UserViewController.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/AfterFirstPaint.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"

#include <QGuiApplication>
#include <functional>

using namespace platform;

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // Removes both observers added at launch, so a later post cannot reach the lambdas that
    // capture this.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Closing the window must not report a move to the background to a delegate on its way out.
    UIApplication* application = UIApplication::sharedApplication();
    if (application->delegate() == this) {
        application->reset();
    }
    // The window goes last, after the application has let go of this delegate.
    m_window.reset();
}

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication* application) {
    Q_UNUSED(application);
    // First: the start screen's picture is made while the window is built and shown.
    StartPicture::prepare(UIScreen::mainScreen().bounds().size().toSize(), qApp->devicePixelRatio());
    m_window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
    m_window->setBackgroundColor(UIColor::whiteColor());

    // Every navigation bar made from now on: the "nav_bg" pattern, a white bold
    // title, white buttons.
    UINavigationBar::Appearance& bar = UINavigationBar::appearance();
    bar.barTintColor = UIColor::colorWithPatternImage(UIImage::imageNamed(QStringLiteral("nav_bg")));
    bar.titleFont = UIFont::boldSystemFontOfSize(20);
    bar.titleColor = UIColor::whiteColor();
    bar.tintColor = UIColor::whiteColor();

    // Overlay messages such as the start screen's network warnings stay up at least two seconds.
    StatusOverlay::setMinimumDismissTimeInterval(2.0);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Registered before the start screen exists. That screen posts loadSecodePanel once the
    // service answers, and the lock screen posts loadMainPanel after a correct code.
    center.addObserver(this, AppNotifications::loadMainPanel(),
                       [this](const Notification& n) { loadMainPanel(n); });
    center.addObserver(this, AppNotifications::loadSecodePanel(),
                       [this](const Notification& n) { loadSecodePanel(n); });

    auto* start = new RootViewController;
    m_window->setRootViewController(start);
    m_window->makeKeyAndVisible();
    // The background picture's refresh starts the network thread (the HTTP library and what it
    // loads): after the start screen's first frame, which needs none of it.
    AfterFirstPaint::run(start->view(), this,
                         [] { UserHandler::shareIntance().updateBackgroundImageTask(); });
    return true;
}

void AppDelegate::loadSecodePanel(const Notification&) {
    // Each post builds a new lock screen that replaces whatever root is in front, the tab frame
    // included.
    m_window->setRootViewController(new SecodeViewController);
    m_window->makeKeyAndVisible();
}

void AppDelegate::loadMainPanel(const Notification&) {
    struct Tab {
        QString title;
        QString image;
        std::function<UIViewController*()> make;
    };
    // Tabs appear in this order. Each make builds its controller only when the loop reaches it.
    const Tab tabs[] = {
        {QStringLiteral("管理"), QStringLiteral("nav_one"), [] { return new TallyListViewController; }},
        {QStringLiteral("生成"), QStringLiteral("nav_two"), [] { return new GenerateCodeViewController; }},
        {QStringLiteral("配置"), QStringLiteral("nav_four"), [] { return new SetupViewController; }},
        {QStringLiteral("产品"), QStringLiteral("nav_three"), [] { return new UserViewController; }},
    };
    auto* frame = new UITabBarController;
    QList<UIViewController*> stacks;
    // Each tab gets its own navigation controller, so it keeps its own stack and takes the bar
    // looks set at launch.
    for (const Tab& tab : tabs) {
        auto* nav = new UINavigationController(tab.make());
        nav->setTabBarItem(new UITabBarItem(tab.title, UIImage::imageNamed(tab.image), 0));
        stacks.append(nav);
    }
    frame->setViewControllers(stacks);
    // Red marks the selected tab's icon and title.
    frame->tabBar()->setTintColor(UIColor::systemRedColor());
    frame->tabBar()->setBackgroundImage(UIImage::imageNamed(QStringLiteral("tab_bg")));
    m_window->setRootViewController(frame);
    m_window->makeKeyAndVisible();
}

void AppDelegate::applicationDidBecomeActive(UIApplication*) {
    Log::write(QStringLiteral("applicationDidBecomeActive"));
}

void AppDelegate::applicationDidEnterBackground(UIApplication*) {
    Log::write(QStringLiteral("applicationDidEnterBackground"));
    // Kept in seconds, like backgroundLockSeconds. Zero means no background stay is recorded.
    m_enterBackgroundTime = Clock::now();
}

void AppDelegate::applicationWillEnterForeground(UIApplication*) {
    Log::write(QStringLiteral("applicationWillEnterForeground"));
    // For example, entering the background at 1000 and returning at 1700 gives 700 > 600, so the
    // lock screen is posted. A return at 1500 gives 500 and nothing happens.
    if (m_enterBackgroundTime > 0 && Clock::now() - m_enterBackgroundTime > backgroundLockSeconds) {
        NotificationCenter::defaultCenter().post(AppNotifications::loadSecodePanel());
    }
    // Cleared on every return, so the next foreground only locks after a new background stay.
    m_enterBackgroundTime = 0;
}
