#pragma once

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>

namespace platform {

class KeyboardFocus;

// The app's window: a phone-sized top-level view with one root screen. Setting a new root
// releases the previous one with all its screens. Overlays (the status overlay) stay on top.
class UIWindow : public UIView {
    Q_OBJECT
public:
    explicit UIWindow(const QRectF& frame);
    ~UIWindow() override;

    void setRootViewController(UIViewController* root);
    UIViewController* rootViewController() const { return m_root; }
    void makeKeyAndVisible();

    // The key window, or nullptr before one exists.
    static UIWindow* keyWindow();

    // Views above the root: presented screens, then overlays.
    void addPresentedView(QWidget* view);
    void addOverlay(QWidget* overlay);
    void raiseOverlays();
    // Whether view was added as an overlay (a passing message that takes no keys).
    static bool isOverlay(const QWidget* view);

    // Where the window's keys go (see KeyboardFocus).
    KeyboardFocus* keyboardFocus() const;

signals:
    void rootViewControllerChanged();

protected:
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    QPointer<UIViewController> m_root;
    QPointer<KeyboardFocus> m_keyboardFocus;
};

} // namespace platform
