/*
 * Builds a navigation bar from a centred title label, a back button, a left button and a row of
 * right buttons that grows on demand, each button made hidden and tinted by makeButton. showItem
 * copies a navigation item's title and bar button items onto these widgets, adding right buttons
 * when the item has more than exist, then calls layoutBar to place them; layoutSubviews repeats
 * that layout when the bar is resized. A tap reaches the item stored for that button's slot
 * (m_leftItem, or m_rightItems by index) or m_backAction. paintEvent only fills the background
 * with the bar tint, as a plain colour or a pattern.
 */
#include "platform/uikit/UINavigationBar.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {
namespace {

constexpr double sideMargin = 8;
constexpr double buttonWidth = 64;
// Touch margin added on each side of a right button's content; layoutBar makes neighbouring right
// buttons' touch areas meet.
constexpr double itemPadding = 8;

// The width of what a bar button draws: its image and its title.
double contentWidth(const UIButton* button) {
    const QImage image = button->currentImage();
    const double imageWidth = image.isNull() ? 0 : image.width() / image.devicePixelRatio();
    const QString title = button->currentTitle();
    const double titleWidth =
        title.isEmpty() ? 0 : QFontMetricsF(button->titleFont()).horizontalAdvance(title);
    // The 4-point gap is added only when both parts exist: a 20-point image and a 30-point title
    // give 54, an image alone gives 20.
    return imageWidth + titleWidth + (imageWidth > 0 && titleWidth > 0 ? 4 : 0);
}

// The system symbols, drawn in the bar's tint so they match the titles.
QImage systemImage(UIBarButtonItem::SystemItem item, const QColor& tint) {
    // 44 by 44 pixels at a ratio of 2 is a 22-point square, which holds the strokes drawn between
    // 3 and 19. Only Add and Search draw anything; any other system item gives a transparent
    // image.
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2); // the painter then draws in points
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (item == UIBarButtonItem::SystemItem::Add) {
        p.drawLine(QPointF(11, 3), QPointF(11, 19));
        p.drawLine(QPointF(3, 11), QPointF(19, 11));
    } else if (item == UIBarButtonItem::SystemItem::Search) {
        p.drawEllipse(QRectF(3, 3, 11.5, 11.5));
        p.drawLine(QPointF(13, 13), QPointF(19, 19));
    }
    return image;
}

QImage backChevron(const QColor& tint) {
    // 24 by 44 pixels at a ratio of 2 is 12 by 22 points; the chevron spans 2.5 to 9 across and
    // 3.5 to 18.5 down.
    QImage image(24, 44, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2); // the painter then draws in points
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tint, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9, 3.5), QPointF(2.5, 11), QPointF(9, 18.5)}));
    return image;
}

} // namespace

UINavigationBar::Appearance& UINavigationBar::appearance() {
    // Created on the first call and returned by reference, so callers can change the defaults that
    // later bars start from.
    static Appearance shared{UIColor::colorWithWhite(0.97), UIFont::boldSystemFontOfSize(17),
                             UIColor::blackColor(), UIColor::systemBlueColor()};
    return shared;
}

UINavigationBar::UINavigationBar(QWidget* parent)
    : UIView(QRectF(0, 0, 375, height), parent), m_appearance(appearance()) {
    setObjectName(QStringLiteral("navigationBar"));
    setAutoresizingMask(FlexibleWidth);
    m_title = new UILabel(QRectF(), this);
    m_title->setObjectName(QStringLiteral("navigationBarTitle"));
    m_title->setFont(m_appearance.titleFont);
    m_title->setTextColor(m_appearance.titleColor);
    m_title->setTextAlignment(Qt::AlignHCenter);
    m_back = makeButton(QStringLiteral("navigationBarBackButton"));
    m_back->setImage(backChevron(m_appearance.tintColor.color()));
    m_back->setContentHorizontalAlignment(Qt::AlignLeft);
    m_back->addTarget(this, [this] {
        if (m_backAction) {
            // Calls a copy, so the action may replace or clear m_backAction while it runs.
            auto action = m_backAction;
            action();
        }
    });
    m_left = makeButton(QStringLiteral("navigationBarLeftButton"));
    m_left->setContentHorizontalAlignment(Qt::AlignLeft);
    m_left->addTarget(this, [this] {
        if (m_leftItem) {
            m_leftItem->trigger();
        }
    });
    addRightButton();
    layoutBar();
}

UIButton* UINavigationBar::makeButton(const QString& name) {
    auto* b = new UIButton(QRectF(), this);
    b->setObjectName(name);
    b->setTitleColor(m_appearance.tintColor);
    b->setTitleFont(UIFont::systemFontOfSize(16));
    b->hide();
    return b;
}

void UINavigationBar::addRightButton() {
    const int index = int(m_rights.size());
    // The first keeps the name it always had; later ones are numbered from 1.
    UIButton* button = makeButton(index == 0 ? QStringLiteral("navigationBarRightButton")
                                             : QStringLiteral("navigationBarRightButton%1").arg(index));
    // The index is fixed when the button is made; it is checked against m_rightItems because
    // buttons outlive a shorter item list, and the stored item may be null.
    button->addTarget(this, [this, index] {
        if (index < m_rightItems.size() && m_rightItems[index]) {
            m_rightItems[index]->trigger();
        }
    });
    m_rights.append(button);
}

QList<UIButton*> UINavigationBar::rightButtons() const {
    QList<UIButton*> shown;
    for (UIButton* button : m_rights) {
        if (!button->isHidden()) {
            shown.append(button);
        }
    }
    return shown;
}

void UINavigationBar::configure(UIButton* button, UIBarButtonItem* item) {
    // A null item hides the button; otherwise its title, font (bold for Done), image and enabled
    // state are copied before it is shown.
    if (!item) {
        button->hide();
        return;
    }
    button->setTitle(item->title());
    button->setTitleFont(item->style() == UIBarButtonItem::Style::Done ? UIFont::boldSystemFontOfSize(16)
                                                                       : UIFont::systemFontOfSize(16));
    if (item->systemItem() != UIBarButtonItem::SystemItem::None) {
        button->setImage(systemImage(item->systemItem(), m_appearance.tintColor.color()));
        // Every system item other than Add is named "search".
        button->setAccessibleName(item->systemItem() == UIBarButtonItem::SystemItem::Add
                                      ? QStringLiteral("add")
                                      : QStringLiteral("search"));
    } else {
        button->setImage(item->image());
    }
    button->setEnabled(item->isEnabled());
    button->show();
}

void UINavigationBar::showItem(UINavigationItem* item, const QString& fallbackTitle,
                               const QString& backTitle) {
    // A missing item or an empty item title falls back to fallbackTitle.
    const QString title = item && !item->title().isEmpty() ? item->title() : fallbackTitle;
    m_title->setText(title);
    m_leftItem = item ? item->leftBarButtonItem() : nullptr;
    m_rightItems.clear();
    for (UIBarButtonItem* right : item ? item->rightBarButtonItems() : QList<UIBarButtonItem*>{}) {
        m_rightItems.append(right);
    }
    // Right buttons are only ever added; the surplus is hidden by configure receiving null.
    while (m_rights.size() < m_rightItems.size()) {
        addRightButton();
    }
    configure(m_left, m_leftItem);
    for (int i = 0; i < m_rights.size(); ++i) {
        configure(m_rights[i], i < m_rightItems.size() ? m_rightItems[i].data() : nullptr);
    }
    // A null backTitle means no back button, while an empty but non-null one still shows the
    // chevron; a left item or hidesBackButton also hides it.
    const bool showBack = !backTitle.isNull() && !m_leftItem && !(item && item->hidesBackButton());
    m_back->setTitle(backTitle);
    m_back->setVisible(showBack);
    layoutBar();
}

QString UINavigationBar::titleText() const {
    return m_title->text();
}

void UINavigationBar::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    layoutBar();
}

void UINavigationBar::layoutBar() {
    const double w = frame().width();
    const double y = statusBarHeight;
    // 30 points for the chevron and padding plus the title's width, capped at 110.
    const double backWidth =
        std::min(110.0, 30 + QFontMetricsF(m_back->titleFont()).horizontalAdvance(m_back->currentTitle()));
    m_back->setFrame(QRectF(sideMargin, y, backWidth, contentHeight));
    m_left->setFrame(QRectF(sideMargin + 4, y, buttonWidth, contentHeight));
    // Right items from the edge inwards, each as wide as its content plus a touch margin on both
    // sides; neighbouring touch areas meet.
    double right = w - sideMargin - 4;
    double rightmostUsed = 0;
    // Buttons go from the right edge inwards in m_rights order. With w = 375, right starts at 363;
    // a 20-point content gives a frame at 335 that is 36 wide, rightmostUsed becomes 40 and right
    // becomes 327.
    for (UIButton* button : m_rights) {
        if (button->isHidden()) {
            continue;
        }
        const double content = contentWidth(button);
        button->setFrame(QRectF(right - content - itemPadding, y, content + 2 * itemPadding, contentHeight));
        rightmostUsed = w - (right - content - itemPadding);
        right -= content + 2 * itemPadding;
    }
    // The same inset is used on both sides so the title stays centred. With the back button hidden
    // the left side needs 64 + 12 = 76 and the example right side needs 44, so the inset is 76 and
    // the title is 223 wide; a bar narrower than twice the inset gives a zero width.
    const double inset = std::max(
        std::max(buttonWidth, m_back->isVisible() ? backWidth : 0.0) + sideMargin + 4, rightmostUsed + 4);
    m_title->setFrame(QRectF(inset, y, std::max(0.0, w - 2 * inset), contentHeight));
}

void UINavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const UIColor& tint = m_appearance.barTintColor;
    if (tint.isPattern()) {
        // The pattern starts at the bar's top-left corner, as a pattern colour does on the phone.
        p.fillRect(rect(), QBrush(tint.patternImage()));
    } else {
        p.fillRect(rect(), tint.color());
    }
}

} // namespace platform
