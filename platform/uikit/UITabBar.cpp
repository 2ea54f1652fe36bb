/*
 * Paints and drives a tab bar whose items share its width equally, each drawn as a single-colour
 * icon above a small title, with the selected index in m_tint and the rest in a grey tint. Taps
 * and the Left/Right keys never change the selection themselves: they pass an index to the
 * selection handler, and the owner calls setSelectedIndex back, as the tab bar controller does.
 * Items are held through guarded pointers and repaint the bar when they emit changed, so an item
 * deleted elsewhere leaves an empty slot.
 */
#include "platform/uikit/UITabBar.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITabBarItem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {
namespace {

constexpr double iconSize = 25;

// Template rendering: the image's shape in one colour.
QImage tinted(const QImage& image, const QColor& colour) {
    // Premultiplied ARGB lets SourceIn work: the fill colour replaces every pixel's colour while
    // each pixel keeps its own alpha, so only the image's shape remains.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

} // namespace

// Starts 375 wide and height tall; the controller sets the real frame at layout.
UITabBar::UITabBar(QWidget* parent) : UIView(QRectF(0, 0, 375, height), parent) {
    setObjectName(QStringLiteral("tabBar"));
    setFocusPolicy(Qt::TabFocus);
    // Clears the no-system-background attribute so Qt fills the background before paintEvent runs.
    setAttribute(Qt::WA_NoSystemBackground, false);
    setBackgroundColor(UIColor::colorWithWhite(0.98));
}

void UITabBar::setItems(const QList<UITabBarItem*>& items) {
    // Old items are disconnected first, so a change to a removed item no longer repaints this bar.
    for (const auto& item : m_items) {
        if (item) {
            disconnect(item, nullptr, this, nullptr);
        }
    }
    m_items.clear();
    for (UITabBarItem* item : items) {
        m_items.append(item);
        // Null entries keep their slot, so the width is still divided among them, but they are
        // skipped when painting.
        if (item) {
            connect(item, &UITabBarItem::changed, this, qOverload<>(&QWidget::update));
        }
    }
    // Keeps the selection within the new items: selected 4 with 3 items becomes 2, and with no
    // items it becomes 0.
    m_selected = std::clamp(m_selected, 0, std::max(0, int(m_items.size()) - 1));
    update();
}

// Items deleted since setItems come back as null entries, which keeps indices aligned with slots.
QList<UITabBarItem*> UITabBar::items() const {
    QList<UITabBarItem*> list;
    for (const auto& item : m_items) {
        list.append(item);
    }
    return list;
}

void UITabBar::setSelectedIndex(int index) {
    // Out-of-range indices are ignored, and no handler is called from here.
    if (index < 0 || index >= m_items.size()) {
        return;
    }
    m_selected = index;
    update();
}

void UITabBar::setTintColor(const UIColor& color) {
    m_tint = color;
    update();
}

void UITabBar::setBackgroundImage(const QImage& image) {
    m_background = image;
    update();
}

QRectF UITabBar::itemRect(int index) const {
    const int count = int(m_items.size());
    if (count == 0 || index < 0 || index >= count) {
        return QRectF();
    }
    // Slot width is the frame width over every entry, nulls included: 375 wide with 3 items gives
    // slots 125 wide at x 0, 125 and 250.
    const double w = frame().width() / count;
    return QRectF(index * w, 0, w, height);
}

void UITabBar::paintEvent(QPaintEvent* event) {
    if (m_background.isNull()) {
        // The view's own background is painted only without an image, because the image covers the
        // whole bar.
        UIView::paintEvent(event);
    }
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    if (!m_background.isNull()) {
        // Scale to fill, as the bar's background image is laid out.
        p.drawImage(QRectF(rect()), m_background);
    } else {
        // Without an image, a faint hairline marks the bar's top edge.
        p.setPen(QColor(0, 0, 0, 40));
        p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
    const QFont font = UIFont::systemFontOfSize(10, QFont::Medium);
    p.setFont(font);
    for (int i = 0; i < m_items.size(); ++i) {
        UITabBarItem* item = m_items[i];
        if (!item) {
            continue;
        }
        const QRectF slot = itemRect(i);
        const QColor colour = i == m_selected ? m_tint.color() : m_unselectedTint.color();
        if (!item->image().isNull()) {
            // A 25-point icon centred in its slot, 6 from the top; the title then fills a band 14
            // high starting at y 33.
            const QRectF iconRect(slot.center().x() - iconSize / 2, 6, iconSize, iconSize);
            p.drawImage(iconRect, tinted(item->image(), colour));
        }
        p.setPen(colour);
        p.drawText(QRectF(slot.left(), 33, slot.width(), 14), Qt::AlignHCenter | Qt::AlignVCenter,
                   item->title());
    }
}

void UITabBar::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < m_items.size(); ++i) {
        // Only the release counts as a tap; the first slot containing the point is reported, and a
        // tap outside every slot does nothing.
        if (itemRect(i).contains(event->position())) {
            if (m_onSelect) {
                m_onSelect(i);
            }
            return;
        }
    }
}

void UITabBar::keyPressEvent(QKeyEvent* event) {
    // Right gives +1, Left gives -1, and any other key gives 0.
    const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
    // Other keys and modified arrows go to the base class.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        UIView::keyPressEvent(event);
        return;
    }
    event->accept();
    const int next = m_selected + step;
    // Stops at either end without wrapping; the handler does the actual selecting.
    if (next >= 0 && next < m_items.size() && m_onSelect) {
        m_onSelect(next);
    }
}

} // namespace platform
