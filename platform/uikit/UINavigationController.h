#pragma once

#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>

namespace platform {

class UINavigationBar;

// A stack of screens under one navigation bar. The stack owns its screens; a popped screen is
// released (deleteLater). Pushed screens that ask for it hide the tab bar while they are in the
// stack.
class UINavigationController : public UIViewController {
    Q_OBJECT
public:
    explicit UINavigationController(UIViewController* rootViewController = nullptr,
                                    QObject* parent = nullptr);
    ~UINavigationController() override;

    QList<UIViewController*> viewControllers() const;
    UIViewController* topViewController() const;
    UINavigationBar* navigationBar();

    void pushViewController(UIViewController* controller, bool animated = true);
    // Pops the top screen (never the root); returns whether one was popped.
    bool popViewControllerAnimated(bool animated = true);
    void popToRootViewControllerAnimated(bool animated = true);

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Whether the tab bar should be hidden for the current stack.
    bool wantsBottomBarHidden() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The height of the tab bar below this stack, set by its tab bar controller.
    void setBottomInset(double inset);

private:
    void adopt(UIViewController* controller);
    void showTop();
    void layoutTop();
    void refreshBar();
    void updateTabBar();

    QList<QPointer<UIViewController>> m_stack;
    QPointer<UINavigationBar> m_bar;
    bool m_barHidden = false;
    bool m_visible = false;
    double m_bottomInset = 0;
};

} // namespace platform
