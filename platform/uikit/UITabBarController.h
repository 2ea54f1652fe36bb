#pragma once

#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>

namespace platform {

class UITabBar;
class UINavigationController;

// Screens side by side, one shown at a time, chosen by a tab bar at the bottom. The controller owns
// its screens.
class UITabBarController : public UIViewController {
    Q_OBJECT
public:
    explicit UITabBarController(QObject* parent = nullptr);
    ~UITabBarController() override;

    void setViewControllers(const QList<UIViewController*>& controllers);
    QList<UIViewController*> viewControllers() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    UIViewController* selectedViewController() const;
    UITabBar* tabBar();

    bool isTabBarHidden() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // A navigation stack inside tells that its screens changed (the tab bar may hide or show).
    void childStackChanged(UIViewController* child);

private:
    void layoutChildren();
    void showSelected();

    QList<QPointer<UIViewController>> m_controllers;
    QPointer<UITabBar> m_tabBar;
    int m_selected = 0;
    bool m_visible = false;
};

} // namespace platform
