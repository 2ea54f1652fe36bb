/*
 * Handles a screen controller's lifetime. Its root view is made lazily by view(), which calls
 * loadView and then viewDidLoad. The controller also records links to the navigation, tab and
 * parent controllers that contain it. Presentation forms a chain through m_presented and
 * m_presenting: new screens always stack on the topmost one, and each presented controller is a
 * QObject child of its presenter. Dismissal hides the presented view, unlinks both sides and
 * deletes the presented controller later. Appearance callbacks run in the order will, then the
 * view change, then did.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

UIViewController::UIViewController(QObject* parent) : QObject(parent) {}

// Deleting the view also removes it from whatever widget holds it. The QPointers are already null
// if either object is gone.
UIViewController::~UIViewController() {
    if (m_presented) {
        delete m_presented.data();
    }
    delete m_view.data();
}

UIView* UIViewController::view() {
    if (!m_view) {
        loadView();
        // An override of loadView may leave m_view unset, so a plain screen-sized view stands in.
        if (!m_view) {
            m_view = new UIView(UIScreen::mainScreen().bounds());
        }
        // Code that has only the widget can find the owning controller through this property.
        m_view->setProperty("viewController", QVariant::fromValue<QObject*>(this));
        // This runs once for each view made, because m_view stays set after this.
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::loadView() {
    m_view = new UIView(UIScreen::mainScreen().bounds());
    m_view->setBackgroundColor(UIColor::whiteColor());
}

void UIViewController::setTitle(const QString& title) {
    // Setting the same title again emits nothing.
    if (m_title == title) {
        return;
    }
    m_title = title;
    emit titleChanged(title);
}

UINavigationController* UIViewController::navigationController() const {
    return static_cast<UINavigationController*>(m_navigationController.data());
}

void UIViewController::setNavigationController(UINavigationController* nav) {
    m_navigationController = nav;
}

UITabBarController* UIViewController::tabBarController() const {
    // Walks up through parent controllers and takes the first one that sits in a tab controller.
    for (const UIViewController* p = this; p; p = p->m_parentViewController) {
        if (p->m_tabBarController) {
            return static_cast<UITabBarController*>(p->m_tabBarController.data());
        }
    }
    // Next it asks the navigation container. The this-check stops a controller that is its own
    // navigation controller from recursing forever.
    if (m_navigationController && m_navigationController != this) {
        return m_navigationController->tabBarController();
    }
    return nullptr;
}

void UIViewController::setTabBarController(UITabBarController* tab) {
    m_tabBarController = tab;
}

UINavigationItem* UIViewController::navigationItem() {
    if (!m_navigationItem) {
        m_navigationItem = new UINavigationItem(this);
    }
    return m_navigationItem;
}

UITabBarItem* UIViewController::tabBarItem() {
    if (!m_tabBarItem) {
        m_tabBarItem = new UITabBarItem(this);
    }
    return m_tabBarItem;
}

void UIViewController::setTabBarItem(UITabBarItem* item) {
    if (item == m_tabBarItem) {
        return;
    }
    if (m_tabBarItem) {
        // The old item is released later, so a caller still holding it this turn is not left with
        // a dangling pointer.
        m_tabBarItem->deleteLater();
    }
    m_tabBarItem = item;
    if (item) {
        item->setParent(this);
    }
}

void UIViewController::presentViewController(UIViewController* controller, bool animated,
                                             std::function<void()> completion) {
    if (!controller) {
        return;
    }
    // Present from the topmost presented screen, as the platform does.
    UIViewController* presenter = this;
    while (presenter->m_presented) {
        presenter = presenter->m_presented;
    }
    // The presenter owns the presented controller. Deleting the presenter therefore also deletes
    // it.
    controller->setParent(presenter);
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    UIWindow* window = UIWindow::keyWindow();
    // Calling view() first makes sure viewDidLoad has run before viewWillAppear.
    UIView* v = controller->view();
    controller->viewWillAppear(animated);
    if (window) {
        window->addPresentedView(v);
    } else {
        v->show();
    }
    controller->viewDidAppear(animated);
    if (completion) {
        MainQueue::after(0, controller, std::move(completion));
    }
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // Called on the presenter or on the presented screen itself: both close the presented one.
    UIViewController* presented = m_presented ? m_presented.data() : this;
    UIViewController* presenter = presented->m_presenting;
    // Nothing is presented here. The completion still runs, on the next turn.
    if (!presenter) {
        if (completion) {
            MainQueue::after(0, std::move(completion));
        }
        return;
    }
    presented->viewWillDisappear(animated);
    if (presented->m_view) {
        presented->m_view->hide();
    }
    presented->viewDidDisappear(animated);
    presenter->m_presented = nullptr;
    presented->m_presenting = nullptr;
    // The view is only hidden here. The controller's destructor deletes it later.
    presented->deleteLater();
    if (completion) {
        MainQueue::after(0, std::move(completion));
    }
}

} // namespace platform
