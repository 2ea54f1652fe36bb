/*
 * Holds the tab screens and shows one of them above the tab bar inside its own view.
 * setViewControllers takes ownership, deletes dropped screens through the event loop and resets
 * the selection to the first screen. setSelectedIndex hides the old screen, and showSelected
 * inserts the new one's view below the bar and lays both out. Appearance calls are passed to the
 * selected screen, and m_visible, true between viewDidAppear and viewDidDisappear, decides whether
 * a tab switch sends appear and disappear calls to the screens it swaps. A navigation stack fills
 * the whole view and gets the bar's height as a bottom inset; other screens stop above the bar.
 */
#include "platform/uikit/UITabBarController.h"

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarItem.h"

namespace platform {

UITabBarController::UITabBarController(QObject* parent) : UIViewController(parent) {}

UITabBarController::~UITabBarController() {
    // Deletes the screens still alive; guarded pointers turn screens deleted elsewhere into null,
    // and deleting null does nothing.
    for (const auto& c : m_controllers) {
        delete c.data();
    }
}

void UITabBarController::setViewControllers(const QList<UIViewController*>& controllers) {
    for (const auto& old : m_controllers) {
        // Screens that stay in the new list are kept; dropped ones are deleted later through the
        // event loop.
        if (old && !controllers.contains(old.data())) {
            old->deleteLater();
        }
    }
    m_controllers.clear();
    for (UIViewController* c : controllers) {
        // Null entries are skipped, so m_controllers holds only real screens.
        if (!c) {
            continue;
        }
        c->setParent(this);
        c->setTabBarController(this);
        c->setParentViewController(this);
        m_controllers.append(c);
    }
    // Every replacement returns the selection to the first tab.
    m_selected = 0;
    // Before the view loads there is no bar; viewDidLoad builds the items and shows the screen
    // then.
    if (m_tabBar) {
        QList<UITabBarItem*> items;
        for (const auto& c : m_controllers) {
            items.append(c->tabBarItem());
        }
        m_tabBar->setItems(items);
        m_tabBar->setSelectedIndex(0);
        showSelected();
    }
}

QList<UIViewController*> UITabBarController::viewControllers() const {
    QList<UIViewController*> list;
    for (const auto& c : m_controllers) {
        if (c) {
            list.append(c);
        }
    }
    return list;
}

UIViewController* UITabBarController::selectedViewController() const {
    // nullptr when there are no screens or the selected one has been deleted.
    return m_selected >= 0 && m_selected < m_controllers.size() ? m_controllers[m_selected].data() : nullptr;
}

UITabBar* UITabBarController::tabBar() {
    // view() is called for its loading, which creates the bar in viewDidLoad before it is
    // returned.
    view();
    return m_tabBar;
}

void UITabBarController::viewDidLoad() {
    UIView* container = view();
    container->setBackgroundColor(UIColor::whiteColor());
    m_tabBar = new UITabBar(container);
    // A tap comes back through setSelectedIndex, which also moves the bar's highlight.
    m_tabBar->setSelectionHandler([this](int index) { setSelectedIndex(index); });
    container->addSubview(m_tabBar);
    QList<UITabBarItem*> items;
    for (const auto& c : m_controllers) {
        if (c) {
            items.append(c->tabBarItem());
        }
    }
    m_tabBar->setItems(items);
    m_tabBar->setSelectedIndex(m_selected);
    showSelected();
}

void UITabBarController::setSelectedIndex(int index) {
    // A repeated or out-of-range index does nothing, so no appear or disappear calls are sent.
    if (index < 0 || index >= m_controllers.size() || index == m_selected) {
        return;
    }
    UIViewController* old = selectedViewController();
    // Disappear calls go out only while the controller is on screen, and they bracket the hide.
    if (old && m_visible) {
        old->viewWillDisappear(false);
    }
    // A view that was never loaded is left alone, so switching away does not load it.
    if (old && old->isViewLoaded()) {
        old->view()->hide();
    }
    if (old && m_visible) {
        old->viewDidDisappear(false);
    }
    m_selected = index;
    if (m_tabBar) {
        m_tabBar->setSelectedIndex(index);
    }
    // Before the view loads only the index changes; viewDidLoad shows that screen later.
    if (isViewLoaded()) {
        showSelected();
    }
}

bool UITabBarController::isTabBarHidden() const {
    // Only a navigation stack can hide the bar, when wantsBottomBarHidden returns true for it.
    auto* nav = qobject_cast<UINavigationController*>(selectedViewController());
    return nav && nav->wantsBottomBarHidden();
}

void UITabBarController::showSelected() {
    UIViewController* c = selectedViewController();
    if (!c) {
        return;
    }
    UIView* container = view();
    UIView* v = c->view();
    // Inserted only once, below the bar, so the bar stays drawn on top.
    if (v->parentWidget() != container) {
        container->insertSubviewBelow(v, m_tabBar);
    }
    v->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    // Appear calls go out only while this controller is visible; otherwise the next viewWillAppear
    // and viewDidAppear pass them on.
    if (m_visible) {
        c->viewWillAppear(false);
    }
    v->show();
    layoutChildren();
    if (m_visible) {
        c->viewDidAppear(false);
    }
}

void UITabBarController::layoutChildren() {
    if (!isViewLoaded() || !m_tabBar) {
        return;
    }
    const QRectF b = view()->bounds();
    const bool hidden = isTabBarHidden();
    // The bar is pinned to the bottom: in a 375x667 view it spans y 618 to 667, even while hidden.
    m_tabBar->setFrame(QRectF(0, b.height() - UITabBar::height, b.width(), UITabBar::height));
    m_tabBar->setVisible(!hidden);
    m_tabBar->raise();
    if (UIViewController* c = selectedViewController(); c && c->isViewLoaded()) {
        if (auto* nav = qobject_cast<UINavigationController*>(c)) {
            // The stack spans the whole frame and keeps its screens clear of the bar itself.
            c->view()->setFrame(b);
            nav->setBottomInset(UITabBar::height);
        } else {
            // Other screens stop above the bar: 667 - 49 = 618 high, or the full 667 while the bar
            // is hidden.
            c->view()->setFrame(QRectF(0, 0, b.width(), b.height() - (hidden ? 0 : UITabBar::height)));
        }
    }
}

void UITabBarController::childStackChanged(UIViewController* child) {
    // Changes in a background tab are ignored; it is laid out when it is shown.
    if (child == selectedViewController()) {
        layoutChildren();
    }
}

void UITabBarController::viewWillAppear(bool animated) {
    if (auto* c = selectedViewController()) {
        c->viewWillAppear(animated);
    }
}

void UITabBarController::viewDidAppear(bool animated) {
    // Set before passing the call on, so tab switches from now on send appear calls.
    m_visible = true;
    if (auto* c = selectedViewController()) {
        c->viewDidAppear(animated);
    }
}

void UITabBarController::viewWillDisappear(bool animated) {
    if (auto* c = selectedViewController()) {
        c->viewWillDisappear(animated);
    }
}

void UITabBarController::viewDidDisappear(bool animated) {
    // Cleared first, so tab switches while off screen send no appear or disappear calls.
    m_visible = false;
    if (auto* c = selectedViewController()) {
        c->viewDidDisappear(animated);
    }
}

} // namespace platform
