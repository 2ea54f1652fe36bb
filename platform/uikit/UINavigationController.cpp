/*
 * Keeps a stack of screens under one navigation bar and moves screens on and off it. The stack
 * holds guarded pointers, so a screen deleted elsewhere becomes a null entry that the readers
 * skip. Pushing adopts a screen: it is reparented, and its title and navigation item changes are
 * wired to refreshBar. The bar is built in viewDidLoad, and until then push and pop only edit the
 * stack. Each change ends in showTop, layoutTop and refreshBar, and the tab bar controller is told
 * through updateTabBar. Appearance callbacks received by the container go only to the screen on
 * top.
 */
#include "platform/uikit/UINavigationController.h"

#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"

namespace platform {

UINavigationController::UINavigationController(UIViewController* rootViewController, QObject* parent)
    : UIViewController(parent) {
    // A null root leaves the stack empty, so topViewController returns nullptr and showTop does
    // nothing. The view is not loaded here, so the root is first placed when viewDidLoad runs.
    if (rootViewController) {
        adopt(rootViewController);
        m_stack.append(rootViewController);
    }
}

UINavigationController::~UINavigationController() {
    // Screens go before the container's view, whose children their views are.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        // Walks from the top down. Entries already deleted elsewhere are null pointers, and
        // deleting them does nothing.
        delete it->data();
    }
}

QList<UIViewController*> UINavigationController::viewControllers() const {
    QList<UIViewController*> list;
    for (const auto& c : m_stack) {
        // Drops screens that were deleted while still listed, so the list can be shorter than the
        // stack.
        if (c) {
            list.append(c);
        }
    }
    return list;
}

UIViewController* UINavigationController::topViewController() const {
    // The top is the last live entry, not simply the last entry. This still holds when the screens
    // above it were deleted elsewhere.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return nullptr;
}

UINavigationBar* UINavigationController::navigationBar() {
    // Called only for its effect of making the view exist. m_bar is set in viewDidLoad, so it
    // would stay null until the view is loaded.
    view();
    return m_bar;
}

void UINavigationController::adopt(UIViewController* controller) {
    controller->setParent(this);
    controller->setNavigationController(this);
    controller->setParentViewController(this);
    // Both connections are removed again in popViewControllerAnimated, so a popped screen no
    // longer redraws the bar.
    connect(controller, &UIViewController::titleChanged, this, [this] { refreshBar(); });
    connect(controller->navigationItem(), &UINavigationItem::changed, this, [this] { refreshBar(); });
}

void UINavigationController::viewDidLoad() {
    UIView* container = view();
    m_bar = new UINavigationBar(container);
    // Full width, with the status strip plus the 44-point row. layoutTop resizes it later from the
    // container's bounds.
    m_bar->setFrame(QRectF(0, 0, container->frame().width(), UINavigationBar::height));
    m_bar->setBackAction([this] { popViewControllerAnimated(true); });
    m_bar->setVisible(!m_barHidden);
    container->addSubview(m_bar);
    m_bar->setVisible(!m_barHidden);
    // Places whatever screen is on top now, including one pushed before the view existed.
    showTop();
}

void UINavigationController::viewWillAppear(bool animated) {
    if (auto* top = topViewController()) {
        top->viewWillAppear(animated);
    }
}

void UINavigationController::viewDidAppear(bool animated) {
    m_visible = true;
    if (auto* top = topViewController()) {
        top->viewDidAppear(animated);
    }
}

void UINavigationController::viewWillDisappear(bool animated) {
    if (auto* top = topViewController()) {
        top->viewWillDisappear(animated);
    }
}

void UINavigationController::viewDidDisappear(bool animated) {
    m_visible = false;
    if (auto* top = topViewController()) {
        top->viewDidDisappear(animated);
    }
}

void UINavigationController::setBottomInset(double inset) {
    m_bottomInset = inset;
    layoutTop();
}

// Starts at 1, so the root's own flag never hides the tab bar. Any live pushed screen that asks
// for it hides the bar for as long as it stays in the stack.
bool UINavigationController::wantsBottomBarHidden() const {
    for (int i = 1; i < m_stack.size(); ++i) {
        if (m_stack[i] && m_stack[i]->hidesBottomBarWhenPushed()) {
            return true;
        }
    }
    return false;
}

void UINavigationController::pushViewController(UIViewController* controller, bool animated) {
    // A null screen, or one already in the stack, is ignored. A screen can therefore never appear
    // twice.
    if (!controller || m_stack.contains(controller)) {
        return;
    }
    UIViewController* previous = topViewController();
    adopt(controller);
    // The outgoing screen gets its disappear pair only once the container is on screen. Before
    // that nothing has appeared yet.
    if (previous && isViewLoaded()) {
        previous->viewWillDisappear(animated);
        if (previous->isViewLoaded()) {
            previous->view()->hide();
        }
        previous->viewDidDisappear(animated);
    }
    m_stack.append(controller);
    // The new screen is placed and laid out before its appear callbacks, so it already has its
    // final frame when they run.
    if (isViewLoaded()) {
        showTop();
        controller->viewWillAppear(animated);
        controller->viewDidAppear(animated);
    }
    updateTabBar();
}

bool UINavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped. With one screen or none the call returns false and changes
    // nothing.
    if (m_stack.size() < 2) {
        return false;
    }
    QPointer<UIViewController> popped = m_stack.takeLast();
    if (popped) {
        // Disconnecting first means the popped screen's own title or item changes can no longer
        // refresh the bar while it goes away.
        disconnect(popped, nullptr, this, nullptr);
        disconnect(popped->navigationItem(), nullptr, this, nullptr);
        popped->viewWillDisappear(animated);
        if (popped->isViewLoaded()) {
            popped->view()->hide();
        }
        popped->viewDidDisappear(animated);
        popped->setNavigationController(nullptr);
        // Deletion is deferred, so the callbacks above and any caller still on the stack finish
        // before the object goes.
        popped->deleteLater();
    }
    // Trims entries above the new top that were deleted elsewhere, so the last entry is live
    // again.
    while (!m_stack.isEmpty() && !m_stack.last()) {
        m_stack.removeLast();
    }
    if (auto* top = topViewController(); top && isViewLoaded()) {
        showTop();
        top->viewWillAppear(animated);
        top->viewDidAppear(animated);
    }
    updateTabBar();
    return true;
}

void UINavigationController::popToRootViewControllerAnimated(bool animated) {
    // Each successful pop shrinks the stack by at least one, so the loop ends once only the root
    // is left.
    while (m_stack.size() > 1) {
        popViewControllerAnimated(animated);
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    Q_UNUSED(animated);
    m_barHidden = hidden;
    if (m_bar) {
        // The change takes effect at once. layoutTop below then moves the top screen up to y = 0
        // or down under the bar.
        m_bar->setVisible(!hidden);
    }
    layoutTop();
}

void UINavigationController::showTop() {
    UIViewController* top = topViewController();
    if (!top) {
        return;
    }
    UIView* container = view();
    UIView* v = top->view();
    if (v->parentWidget() != container) {
        // Inserted below the bar so the bar keeps drawing over the screen. A view that is already
        // a child keeps its place.
        container->insertSubviewBelow(v, m_bar);
    }
    v->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    v->show();
    layoutTop();
    refreshBar();
}

void UINavigationController::layoutTop() {
    if (!isViewLoaded()) {
        return;
    }
    UIViewController* top = topViewController();
    if (!top || !top->isViewLoaded()) {
        return;
    }
    const QRectF b = view()->bounds();
    const double topInset = m_barHidden ? 0 : UINavigationBar::height;
    const double bottom = wantsBottomBarHidden() ? 0 : m_bottomInset;
    // Example: bounds 320×568, bar shown (64) and a tab bar inset of 49 give a frame of (0, 64,
    // 320, 455). A pushed screen that hides the bottom bar gets 504. The height never goes below
    // 0.
    top->view()->setFrame(QRectF(0, topInset, b.width(), std::max(0.0, b.height() - topInset - bottom)));
    if (m_bar) {
        m_bar->setFrame(QRectF(0, 0, b.width(), UINavigationBar::height));
        // Raising the bar keeps it above a screen view that was inserted or reordered since.
        m_bar->raise();
    }
}

void UINavigationController::refreshBar() {
    if (!m_bar) {
        return;
    }
    UIViewController* top = topViewController();
    if (!top) {
        m_bar->showItem(nullptr, QString(), QString());
        return;
    }
    // With one screen the title stays null. With a screen below, it is at least an empty non-null
    // string, even when that screen is gone.
    QString backTitle; // null = no back button
    if (m_stack.size() > 1) {
        UIViewController* below = m_stack.at(m_stack.size() - 2);
        backTitle = QStringLiteral("");
        if (below) {
            UINavigationItem* item = below->navigationItem();
            if (item->backBarButtonItem()) {
                // Priority: the lower screen's back item title, then its navigation item title,
                // then its own title. Example: no back item and an empty item title, with a screen
                // title "Inbox", gives "Inbox".
                backTitle = item->backBarButtonItem()->title();
            } else {
                backTitle = item->title().isEmpty() ? below->title() : item->title();
            }
            if (backTitle.isNull()) {
                backTitle = QStringLiteral("");
            }
        }
    }
    m_bar->showItem(top->navigationItem(), top->title(), backTitle);
}

void UINavigationController::updateTabBar() {
    if (UITabBarController* tabs = tabBarController()) {
        // The tab bar controller is told so it can show or hide its bar for the new stack. The
        // relayout then applies the inset it may have set.
        tabs->childStackChanged(this);
    }
    layoutTop();
}

} // namespace platform
