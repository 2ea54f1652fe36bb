/*
 * Drives a tab controller holding two navigation stacks inside a shown window, and checks how
 * pushing, popping and bar items change the tab bar, the navigation bar's buttons and title, and
 * the frames of screen views. Each test builds its own Frame, so every test starts from the same
 * two-tab layout with the first tab selected. Controllers that should be released are watched
 * through QPointer guards, checked only after deferred deletions are flushed. The last two tests
 * use the shared UIApplication for life-cycle callbacks and link opening, and reset it before
 * leaving.
 */
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/VirtualClock.h"

#include <QPointer>
#include <QtTest>

using namespace platform;

namespace {

// Delivers pending DeferredDelete events for every object, so anything released with deleteLater
// is destroyed before a guard is checked for null.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The controller has no owner when returned; the tests rely on the stack it joins to release it,
// as the guard checks after a pop show.
UIViewController* screen(const QString& title) {
    auto* c = new UIViewController;
    c->setTitle(title);
    return c;
}

// A tab frame of two stacks in a shown window, the way the app builds its own.
struct Frame {
    // The window spans the main screen's bounds, which the frame tests compare view edges against.
    UIWindow window{UIScreen::mainScreen().bounds()};
    // Guarded rather than a raw pointer so a test can see the tab controller go away once the
    // window drops it as root.
    QPointer<UITabBarController> tabs = new UITabBarController;
    QPointer<UINavigationController> first;
    QPointer<UINavigationController> second;
    Frame() {
        // Each stack's root screen carries its tab's title, which becomes the back button's text
        // once a screen is pushed above it.
        first = new UINavigationController(screen(QStringLiteral("管理")));
        first->setTabBarItem(new UITabBarItem(QStringLiteral("管理"), UIImage::imageNamed("nav_one"), 0));
        second = new UINavigationController(screen(QStringLiteral("生成")));
        second->setTabBarItem(new UITabBarItem(QStringLiteral("生成"), UIImage::imageNamed("nav_two"), 0));
        // List order sets the tab indices: first is index 0 and selected at start, second is index
        // 1.
        tabs->setViewControllers({first, second});
        window.setRootViewController(tabs);
        // The window is shown so that isVisible on bars and views reflects real visibility.
        window.makeKeyAndVisible();
    }
};

// Appends one tag per life-cycle callback in call order, so a test can compare the whole sequence
// at once.
class RecordingDelegate : public UIApplicationDelegate {
public:
    QStringList events;
    bool didFinishLaunchingWithOptions(UIApplication*) override {
        events << "launch";
        // Returning true reports a successful launch, after which the test expects "active" to
        // follow.
        return true;
    }
    void applicationDidBecomeActive(UIApplication*) override { events << "active"; }
    void applicationDidEnterBackground(UIApplication*) override { events << "background"; }
    void applicationWillEnterForeground(UIApplication*) override { events << "foreground"; }
};

} // namespace

// Navigation stacks, their bar, the tab frame, and the application's life-cycle moves.
class TestNavigationAndTabs : public QObject {
    Q_OBJECT
private slots:
    // With animation scale zero, the tests check state right after each push, pop or selection
    // without waiting.
    void initTestCase() { AnimationSpeed::setScale(0); }

    void pushedScreenHidesTheTabBarAndPopReleasesIt() {
        Frame f;
        UITabBar* bar = f.tabs->tabBar();
        QVERIFY(bar->isVisible());
        QPointer<UIViewController> pushed = screen(QStringLiteral("详情"));
        // Set before the push, since the tab bar is expected to hide at the moment of pushing.
        pushed->setHidesBottomBarWhenPushed(true);
        f.first->pushViewController(pushed);
        QCOMPARE(f.first->topViewController(), pushed.data());
        QVERIFY(!bar->isVisible());
        QCOMPARE(pushed->navigationController(), f.first.data());
        QCOMPARE(pushed->tabBarController(), f.tabs.data());
        // Without the tab bar the pushed screen reaches the bottom of the window.
        QCOMPARE(pushed->view()->frame().bottom(), UIScreen::mainScreen().bounds().bottom());

        // An animated pop still takes effect at once here, and the tab bar comes back for the root
        // screen.
        QVERIFY(f.first->popViewControllerAnimated(true));
        QVERIFY(bar->isVisible());
        // The popped screen is released through deferred deletion, so the flush must come before
        // the null check.
        flushDeletes();
        QVERIFY(pushed.isNull());
        // The root stays.
        QVERIFY(!f.first->popViewControllerAnimated(true));
        QCOMPARE(f.first->viewControllers().size(), 1);
    }

    void screenWithoutTheFlagKeepsTheTabBar() {
        Frame f;
        f.first->pushViewController(screen(QStringLiteral("普通")));
        QVERIFY(f.tabs->tabBar()->isVisible());
        // Its view ends above the tab bar.
        QCOMPARE(f.first->topViewController()->view()->frame().bottom(),
                 UIScreen::mainScreen().bounds().bottom() - UITabBar::height);
    }

    void backButtonShowsThePreviousTitleAndPops() {
        Frame f;
        f.first->pushViewController(screen(QStringLiteral("详情")));
        UINavigationBar* bar = f.first->navigationBar();
        QCOMPARE(bar->titleText(), QStringLiteral("详情"));
        QVERIFY(bar->backButton()->isVisible());
        // The bar's title follows the top screen, while the back button names the screen beneath
        // it.
        QCOMPARE(bar->backButton()->currentTitle(), QStringLiteral("管理"));
        // Tapping back pops to the root; the root has nothing below it, so the back button hides.
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(f.first->viewControllers().size(), 1);
        QCOMPARE(bar->titleText(), QStringLiteral("管理"));
        QVERIFY(!bar->backButton()->isVisible());
    }

    void backItemOfTheScreenBelowNamesTheBackButton() {
        Frame f;
        // The back item is set on the screen below, not the pushed one, and its title replaces
        // that screen's own title on the back button.
        f.first->viewControllers().first()->navigationItem()->setBackBarButtonItem(
            new UIBarButtonItem(QStringLiteral("搜索")));
        f.first->pushViewController(screen(QStringLiteral("详情")));
        QCOMPARE(f.first->navigationBar()->backButton()->currentTitle(), QStringLiteral("搜索"));
    }

    void barButtonsRunTheirActionsAndFollowTheItem() {
        Frame f;
        int left = 0, right = 0;
        UINavigationItem* item = f.first->topViewController()->navigationItem();
        item->setLeftBarButtonItem(
            new UIBarButtonItem(UIBarButtonItem::SystemItem::Search, f.first, [&] { ++left; }));
        auto* add = new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, f.first, [&] { ++right; });
        item->setRightBarButtonItem(add);
        UINavigationBar* bar = f.first->navigationBar();
        QVERIFY(bar->leftButton()->isVisible());
        // A system item supplies an image rather than text.
        QVERIFY(!bar->leftButton()->currentImage().isNull());
        QTest::mouseClick(bar->leftButton(), Qt::LeftButton);
        QTest::mouseClick(bar->rightButton(), Qt::LeftButton);
        // A disabled item ignores taps, so the second click leaves the right counter at 1.
        add->setEnabled(false);
        QTest::mouseClick(bar->rightButton(), Qt::LeftButton);
        QCOMPARE(left, 1);
        QCOMPARE(right, 1);
        // A title change on the shown item reaches the bar at once.
        item->setTitle(QStringLiteral("新标题"));
        QCOMPARE(bar->titleText(), QStringLiteral("新标题"));
        // Clearing the right item hides its button.
        item->setRightBarButtonItem(nullptr);
        QVERIFY(!bar->rightButton()->isVisible());
    }

    void severalRightItemsFromTheEdgeInwards() {
        Frame f;
        QStringList taps;
        UINavigationItem* item = f.first->topViewController()->navigationItem();
        item->setTitle(QStringLiteral("批量删除"));
        auto* paste = new UIBarButtonItem(QStringLiteral("粘贴"), UIBarButtonItem::Style::Done, f.first,
                                          [&] { taps << QStringLiteral("paste"); });
        // Guarded so the test can see this item released after the list is replaced.
        QPointer<UIBarButtonItem> clear =
            new UIBarButtonItem(QStringLiteral("清空"), UIBarButtonItem::Style::Done, f.first,
                                [&] { taps << QStringLiteral("clear"); });
        // The first item in the list is also the single rightBarButtonItem and sits at the outer
        // edge.
        item->setRightBarButtonItems({paste, clear});
        QCOMPARE(item->rightBarButtonItem(), paste);
        UINavigationBar* bar = f.first->navigationBar();
        const QList<UIButton*> buttons = bar->rightButtons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0], bar->rightButton());
        QCOMPARE(buttons[0]->currentTitle(), QStringLiteral("粘贴"));
        QCOMPARE(buttons[1]->currentTitle(), QStringLiteral("清空"));
        // The second button lies wholly to the left of the first, and the first stays within the
        // bar's width.
        QVERIFY(buttons[1]->frame().right() <= buttons[0]->frame().left()); // side by side, first outermost
        QVERIFY(buttons[0]->frame().right() <= bar->frame().width());
        for (UIButton* button : buttons) {
            QCOMPARE(button->titleFont().weight(), QFont::Bold); // done style
            // The title label is found by its object name; no button may overlap it.
            QVERIFY(!button->frame().intersects(
                bar->findChild<UILabel*>(QStringLiteral("navigationBarTitle"))->frame()));
        }
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        // Taps are recorded in click order, which is the reverse of the list order.
        QCOMPARE(taps, (QStringList{QStringLiteral("clear"), QStringLiteral("paste")}));

        // Replacing the list with one plain item drops both earlier buttons.
        item->setRightBarButtonItem(new UIBarButtonItem(QStringLiteral("导出")));
        QCOMPARE(bar->rightButtons().size(), 1);
        QCOMPARE(bar->rightButton()->titleFont().weight(), QFont::Normal); // plain style
        // Flushes deferred deletions, as flushDeletes does, so the replaced item can be checked
        // for release.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(clear.isNull()); // items no longer shown are released
    }

    void barFollowsTheAppWideAppearance() {
        // The appearance is app-wide, so a copy is kept and written back at the end for the other
        // tests.
        const UINavigationBar::Appearance saved = UINavigationBar::appearance();
        UINavigationBar::appearance().barTintColor =
            UIColor::colorWithPatternImage(UIImage::imageNamed("nav_bg"));
        UINavigationBar::appearance().titleFont = UIFont::boldSystemFontOfSize(20);
        UINavigationBar::appearance().titleColor = UIColor::whiteColor();
        UINavigationBar::appearance().tintColor = UIColor::whiteColor();
        // The Frame is built only after the appearance is set, and its new bar is expected to
        // carry every setting.
        Frame f;
        UINavigationBar* bar = f.first->navigationBar();
        auto* title = bar->findChild<UILabel*>(QStringLiteral("navigationBarTitle"));
        QVERIFY(title);
        QCOMPARE(title->font().pixelSize(), 20);
        QCOMPARE(title->font().weight(), QFont::Bold);
        QCOMPARE(title->textColor().color(), QColor(Qt::white));
        QCOMPARE(bar->backButton()->currentTitleColor().color(), QColor(Qt::white));
        // The bar is painted with the pattern: its pixels come from "nav_bg", not a flat colour.
        const QImage shot = bar->grab().toImage();
        const QImage pattern = UIImage::imageNamed("nav_bg");
        QVERIFY(!pattern.isNull());
        // One sample point is compared between the bar's grab and the pattern image.
        QCOMPARE(shot.pixelColor(2, 2).rgb(), pattern.pixelColor(2, 2).rgb());
        UINavigationBar::appearance() = saved;
    }

    void hiddenBarGivesTheScreenTheWholeHeight() {
        Frame f;
        // With the bar hidden, the top screen's view starts at the window's top, y = 0.
        f.first->setNavigationBarHidden(true);
        QVERIFY(!f.first->navigationBar()->isVisible());
        QCOMPARE(f.first->topViewController()->view()->frame().top(), 0.0);
    }

    void tabBarSelectsByTapAndTintsTheSelection() {
        Frame f;
        UITabBar* bar = f.tabs->tabBar();
        bar->setTintColor(UIColor::systemRedColor());
        QCOMPARE(bar->items().size(), 2);
        QCOMPARE(bar->items().at(0)->title(), QStringLiteral("管理"));
        QCOMPARE(f.tabs->selectedIndex(), 0);
        QVERIFY(f.first->view()->isVisible());
        // Clicking the centre of slot 1 selects the second tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(1).center().toPoint());
        QCOMPARE(f.tabs->selectedIndex(), 1);
        QCOMPARE(f.tabs->selectedViewController(), f.second.data());
        // Only the selected stack's view is visible.
        QVERIFY(!f.first->view()->isVisible());
        QVERIFY(f.second->view()->isVisible());
        // The selected item is drawn in the tint colour: red pixels in its slot, none in the other.
        const QImage shot = bar->grab().toImage();
        // Scans every whole pixel of the rect; bounds are truncated to int and the right and
        // bottom edges are excluded. A pixel counts as red when red > 200 and green and blue are
        // both < 120, so (230, 40, 40) counts and (200, 40, 40) does not.
        auto hasRed = [&](const QRectF& r) {
            for (int y = int(r.top()); y < int(r.bottom()); ++y) {
                for (int x = int(r.left()); x < int(r.right()); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 120 && c.blue() < 120) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(hasRed(bar->itemRect(1)));
        QVERIFY(!hasRed(bar->itemRect(0)));
    }

    void releasingTheFrameReleasesEveryStackAndScreen() {
        // Heap-allocated so the root can be replaced while the window is still alive.
        auto* f = new Frame;
        QPointer<UIViewController> pushed = screen(QStringLiteral("详情"));
        f->second->pushViewController(pushed);
        QPointer<UINavigationController> first = f->first;
        // Replacing the root releases the tab controller, both stacks, and the screen pushed in
        // the second tab.
        f->window.setRootViewController(new UIViewController);
        flushDeletes();
        QVERIFY(first.isNull());
        QVERIFY(pushed.isNull());
        // Deleting the Frame then destroys the window itself.
        delete f;
    }

    void windowHiddenAndShownIsBackgroundAndForeground() {
        RecordingDelegate delegate;
        UIApplication* app = UIApplication::sharedApplication();
        UIWindow window(UIScreen::mainScreen().bounds());
        window.makeKeyAndVisible();
        // Launching with the window already visible gives "launch" then "active".
        app->launch(&delegate);
        QCOMPARE(delegate.events, QStringList({"launch", "active"}));
        // Hiding the window moves the application to Background.
        window.hide();
        QCOMPARE(app->applicationState(), UIApplication::State::Background);
        window.show();
        // Showing it again adds "foreground" and "active" after "background".
        QCOMPARE(delegate.events, QStringList({"launch", "active", "background", "foreground", "active"}));
        QCOMPARE(app->applicationState(), UIApplication::State::Active);
        // The shared application outlives this test, so it is reset before leaving.
        app->reset();
    }

    void outsideLinksGoThroughTheOneOpener() {
        QList<QUrl> seen;
        // The opener records every URL that reaches it and reports success.
        UIApplication::setURLOpener([&](const QUrl& url) {
            seen << url;
            return true;
        });
        UIApplication* app = UIApplication::sharedApplication();
        QVERIFY(app->openURL(QUrl(QStringLiteral("https://localhost/site"))));
        // An empty URL is refused without reaching the opener, so seen holds one URL.
        QVERIFY(!app->openURL(QUrl()));
        QCOMPARE(seen.size(), 1);
        // Only the accepted URL is listed as opened.
        QCOMPARE(app->openedURLs(), QList<QUrl>({QUrl(QStringLiteral("https://localhost/site"))}));
        // An empty function removes the opener for the tests that follow.
        UIApplication::setURLOpener({});
        app->reset();
    }
};

QTEST_MAIN(TestNavigationAndTabs)
#include "tst_NavigationAndTabs.moc"
