/*
 * A clickable view whose title, title colour, image and background each keep a value per state,
 * drawn for the state the button is in now. A left press highlights it. Releasing inside while
 * still highlighted sends the actions, as do Space, Return and Enter while it has the focus.
 * Actions added through addTarget are bound to a context and run in the order added; disabled or
 * non-interactive buttons send none.
 */
#include "platform/uikit/UIButton.h"

#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

UIButton::UIButton(const QRectF& frame, QWidget* parent)
    : UIView(frame, parent), m_font(UIFont::systemFontOfSize(15)) {
    // With no colour set for a state, titles fall back to white.
    m_titleColors.insert(Normal, UIColor::whiteColor());
    // Reached by Tab, not by a click.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void UIButton::setTitle(const QString& title, State state) {
    m_titles.insert(state, title);
    // The accessible name follows the normal title only.
    if (state == Normal) {
        setAccessibleName(title);
    }
    update();
}

// Disabled outranks highlighted, which outranks selected.
int UIButton::currentState() const {
    if (!m_enabled) {
        return Disabled;
    }
    if (m_highlighted) {
        return Highlighted;
    }
    return m_selected ? Selected : Normal;
}

// Tries the current state, then Selected for a selected button being pressed, then Normal. A table
// without Normal gives a default-constructed value, e.g. an empty title. E.g. selected and
// pressed, with only Selected and Normal set, draws the Selected value.
template <typename T> T UIButton::lookup(const QHash<int, T>& table) const {
    const int state = currentState();
    if (auto it = table.find(state); it != table.end()) {
        return it.value();
    }
    if (state == Highlighted && m_selected) {
        if (auto it = table.find(Selected); it != table.end()) {
            return it.value();
        }
    }
    return table.value(Normal);
}

QString UIButton::currentTitle() const {
    return lookup(m_titles);
}
UIColor UIButton::currentTitleColor() const {
    return lookup(m_titleColors);
}
QImage UIButton::currentImage() const {
    return lookup(m_images);
}

void UIButton::setTitleColor(const UIColor& color, State state) {
    m_titleColors.insert(state, color);
    update();
}

void UIButton::setImage(const QImage& image, State state) {
    m_images.insert(state, image);
    update();
}

void UIButton::setBackgroundImage(const QImage& image, State state) {
    m_backgrounds.insert(state, image);
    update();
}

void UIButton::setTitleFont(const QFont& font) {
    m_font = font;
    update();
}

void UIButton::setContentHorizontalAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void UIButton::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        // Dropping the highlight means a release after disabling sends nothing, and the button is
        // not drawn pressed.
        m_highlighted = false;
    }
    update();
}

void UIButton::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void UIButton::addTarget(const QObject* context, std::function<void()> action) {
    // Nothing is stored when boundTo gives an empty function.
    if (auto bound = boundTo(context, std::move(action))) {
        m_actions.push_back(std::move(bound));
    }
}

void UIButton::sendActionsForTouchUpInside() {
    if (!m_enabled || !isUserInteractionEnabled()) {
        return;
    }
    // An action may release the button (a screen that closes): run a copy.
    const auto actions = m_actions;
    for (const auto& action : actions) {
        action();
    }
}

void UIButton::mousePressEvent(QMouseEvent* event) {
    // Accepted either way, so the press does not reach the parent view.
    if (event->button() == Qt::LeftButton && m_enabled) {
        m_highlighted = true;
        update();
    }
    event->accept();
}

void UIButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the button clears the highlight and sends nothing, so dragging off cancels
    // a press.
    const bool wasHighlighted = m_highlighted;
    m_highlighted = false;
    update();
    event->accept();
    if (wasHighlighted && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        sendActionsForTouchUpInside();
    }
}

void UIButton::keyPressEvent(QKeyEvent* event) {
    // Keys send at once, without a highlight.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        sendActionsForTouchUpInside();
        return;
    }
    UIView::keyPressEvent(event);
}

void UIButton::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QImage background = lookup(m_backgrounds);
    if (!background.isNull()) {
        p.drawImage(QRectF(rect()), background, QRectF(background.rect()));
    }
    const QRectF content = QRectF(rect()).marginsRemoved(m_insets);
    const QImage image = currentImage();
    const QString title = currentTitle();
    const QFontMetricsF fm(m_font);
    // Logical size from the device pixel ratio, then scaled down to the content height with its
    // aspect kept; e.g. a 60×40 image in content 30 high is drawn 45×30.
    QSizeF imageSize = image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
    if (imageSize.height() > content.height() && imageSize.height() > 0) {
        imageSize *= content.height() / imageSize.height();
    }
    const double spacing = (!image.isNull() && !title.isEmpty()) ? 4 : 0;
    // The title gets only the width left after the image and spacing, and is elided with an
    // ellipsis beyond that.
    const double titleWidth = title.isEmpty() ? 0
                                              : std::min(fm.horizontalAdvance(title),
                                                         content.width() - imageSize.width() - spacing);
    const double total = imageSize.width() + spacing + titleWidth;
    double x = content.left();
    // With neither centre nor right alignment, content starts at the left edge.
    if (m_alignment & Qt::AlignHCenter) {
        x = content.left() + (content.width() - total) / 2;
    } else if (m_alignment & Qt::AlignRight) {
        x = content.right() - total;
    }
    // A disabled button without looks of its own fades, so it does not seem to invite a tap.
    const bool faded = !m_enabled && !m_images.contains(Disabled);
    if (!image.isNull()) {
        p.setOpacity(faded ? 0.35 : 1.0);
        p.drawImage(QRectF(x, content.top() + (content.height() - imageSize.height()) / 2, imageSize.width(),
                           imageSize.height()),
                    image, QRectF(image.rect()));
        p.setOpacity(1.0);
        x += imageSize.width() + spacing;
    }
    if (!title.isEmpty()) {
        p.setFont(m_font);
        QColor color = currentTitleColor().color();
        // Pressed titles drop to 40% of their alpha and disabled ones to 35%, unless a colour is
        // set for that state.
        if (m_highlighted && !m_titleColors.contains(Highlighted)) {
            color.setAlphaF(color.alphaF() * 0.4f);
        } else if (!m_enabled && !m_titleColors.contains(Disabled)) {
            color.setAlphaF(color.alphaF() * 0.35f);
        }
        p.setPen(color);
        p.drawText(QRectF(x, content.top(), titleWidth + 1, content.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(title, Qt::ElideRight, titleWidth + 1));
    }
}

} // namespace platform
