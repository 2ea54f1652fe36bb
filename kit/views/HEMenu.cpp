/*
 * Holds the single pop-up menu as a QPointer, which reads null once the menu is destroyed. Showing
 * a menu hides the current one, then covers the key window's frame (or the screen's bounds) with a
 * new MenuView in vc's view. A chosen row, a touch outside the rows or Escape each end in
 * hideMenu. After a row is chosen, the menu hides only when it is still the current menu.
 */
#include "kit/views/HEMenu.h"

#include "platform/foundation/ContextBound.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

using namespace platform;

HEMenu& HEMenu::shareManager() {
    static HEMenu manager;
    return manager;
}

void HEMenu::showPopMenuSelecteWithFrameWidth(double width, double height, const QPointF& point,
                                              const QStringList& item, const QStringList& imgSource,
                                              UIViewController* vc, std::function<void(int index)> action) {
    if (m_menuView) {
        hideMenu();
    }
    // The previous menu has already been hidden by this point, even when no menu follows.
    if (!vc) {
        return;
    }
    UIWindow* window = UIWindow::keyWindow();
    const QRectF frame = window ? window->frame() : UIScreen::mainScreen().bounds();
    // The block may open the next menu; only this menu is hidden after it.
    auto shown = std::make_shared<QPointer<MenuView>>();
    auto* menu = new MenuView(frame, width, height, point, item, imgSource,
                              [this, action = boundTo(vc, std::move(action)), shown](int index) {
                                  if (action) {
                                      action(index);
                                  }
                                  // If the action opened a new menu, m_menuView points to that
                                  // one, the comparison fails, and the new menu stays.
                                  if (m_menuView && m_menuView == *shown) {
                                      hideMenu();
                                  }
                              });
    *shown = menu;
    m_menuView = menu;
    menu->setTouchBlock(menu, [this] { hideMenu(); });
    // Escape closes the menu as a touch outside its rows does.
    KeyboardFocus::makeLayer(menu, [this] { hideMenu(); });
    menu->setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
    vc->view()->addSubview(menu);
}

void HEMenu::hideMenu() {
    if (m_menuView) {
        m_menuView->removeFromSuperview();
    }
    m_menuView = nullptr;
}
