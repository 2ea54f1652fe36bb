#pragma once

#include "platform/uikit/UIView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace platform {

class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;

// A screen: owns its root view, made on first use by loadView and set up once by viewDidLoad.
// Containers (window, navigation and tab controllers) call the appearance methods.
class UIViewController : public QObject {
    Q_OBJECT
public:
    explicit UIViewController(QObject* parent = nullptr);
    ~UIViewController() override;

    UIView* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }

    // The containers this screen sits in, set by them.
    UINavigationController* navigationController() const;
    void setNavigationController(UINavigationController* nav);
    UITabBarController* tabBarController() const;
    void setTabBarController(UITabBarController* tab);
    void setParentViewController(UIViewController* parent) { m_parentViewController = parent; }

    // What the navigation bar and the tab bar show for this screen (made on first use).
    UINavigationItem* navigationItem();
    UITabBarItem* tabBarItem();
    // Replaces the tab bar item; the controller takes it over.
    void setTabBarItem(UITabBarItem* item);

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Shows another controller above this one (alerts, sheets, pickers), covering the window.
    // The presented controller is owned by the presenter until it is dismissed.
    void presentViewController(UIViewController* controller, bool animated = true,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated = true, std::function<void()> completion = {});
    UIViewController* presentedViewController() const { return m_presented; }

signals:
    void titleChanged(const QString& title);

private:
    QPointer<UIView> m_view;
    QString m_title;
    // Held as their base class so this header needs no container headers.
    QPointer<UIViewController> m_navigationController;
    QPointer<UIViewController> m_tabBarController;
    QPointer<UIViewController> m_parentViewController;
    QPointer<UIViewController> m_presented;
    QPointer<UIViewController> m_presenting;
    QPointer<UINavigationItem> m_navigationItem;
    QPointer<UITabBarItem> m_tabBarItem;
    bool m_hidesBottomBarWhenPushed = false;
};

} // namespace platform
