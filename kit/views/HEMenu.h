#pragma once

#include "kit/views/MenuView.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace platform {
class UIViewController;
}

// Shows the pop-up menu, one at a time: showing a menu first hides the one shown. A chosen row
// reports its index to the caller's block, then the menu hides; a touch outside the rows hides
// it without a call. The block is bound to the screen the menu shows on (vc): it runs only
// while that screen is there, so what the screen owns may use it unguarded.
class HEMenu {
public:
    static HEMenu& shareManager();

    void showPopMenuSelecteWithFrameWidth(double width, double height, const QPointF& point,
                                          const QStringList& item, const QStringList& imgSource,
                                          platform::UIViewController* vc,
                                          std::function<void(int index)> action);
    void hideMenu();

    // The menu on screen, or nullptr.
    MenuView* menuView() const { return m_menuView; }

private:
    HEMenu() = default;
    QPointer<MenuView> m_menuView;
};
