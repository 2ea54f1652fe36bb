#pragma once

#include "platform/uikit/UIView.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <functional>

namespace platform {

class UITabBarItem;

// The bar of a tab bar controller: one slot per item (image above title), the selected one in the
// tint colour, the others grey.
class UITabBar : public UIView {
    Q_OBJECT
public:
    static constexpr double height = 49;

    explicit UITabBar(QWidget* parent = nullptr);

    void setItems(const QList<UITabBarItem*>& items);
    QList<UITabBarItem*> items() const;
    void setSelectedIndex(int index);

    void setTintColor(const UIColor& color);
    UIColor tintColor() const { return m_tint; }
    void setBackgroundImage(const QImage& image);
    QImage backgroundImage() const { return m_background; }

    // The rectangle of the item at index, in the bar (tests tap there).
    QRectF itemRect(int index) const;
    // Called with the index of a tapped item.
    void setSelectionHandler(std::function<void(int)> handler) { m_onSelect = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Left and Right choose the neighbouring tab, as a tap on it does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QPointer<UITabBarItem>> m_items;
    int m_selected = 0;
    UIColor m_tint = UIColor::systemBlueColor();
    UIColor m_unselectedTint = UIColor(QColor(146, 146, 150));
    QImage m_background;
    std::function<void(int)> m_onSelect;
};

} // namespace platform
