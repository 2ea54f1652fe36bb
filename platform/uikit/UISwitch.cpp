/*
 * Draws and drives an on/off switch. A left-button press on an enabled switch arms it, and a
 * release that is still inside the switch flips it through toggleAsUser; Space flips it from the
 * keyboard. toggleAsUser is the only path that emits valueChanged and runs the added actions,
 * while setOn changes the state and repaints without either. Painting draws the track, then a
 * shadow and a white thumb at the end chosen by m_on. A disabled switch paints at half opacity.
 */
#include "platform/uikit/UISwitch.h"

#include "platform/foundation/ContextBound.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {
namespace {
// Border colour of the off track only; the on track has no border and is filled with m_onTint.
const QColor offTrackBorder(229, 229, 234);
constexpr double thumbInset = 2;
} // namespace

// The frame's size is replaced by the fixed width x height: a 200x100 frame at (10,20) becomes
// 51x31 at (10,20).
UISwitch::UISwitch(const QRectF& frame, QWidget* parent)
    : UIView(QRectF(frame.topLeft(), QSizeF(width, height)), parent) {
    // Tab focus lets keyboard users reach the switch, so Space can flip it; a click does not take
    // focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("switch"));
}

// Repaints only when the state really changes; emits nothing and runs no actions.
void UISwitch::setOn(bool on, bool animated) {
    Q_UNUSED(animated);
    if (m_on != on) {
        m_on = on;
        update();
    }
}

void UISwitch::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Clearing m_pressed drops a press armed before the change, so a later release cannot flip a
    // switch that was disabled meanwhile.
    m_pressed = false;
    update();
}

void UISwitch::addTarget(const QObject* context, std::function<void()> action) {
    // An action that boundTo turns into an empty result is not stored.
    if (auto bound = boundTo(context, std::move(action))) {
        m_actions.push_back(std::move(bound));
    }
}

void UISwitch::toggleAsUser() {
    // Checked here, not in the callers, so keyboard, mouse and tests all respect the disabled
    // state.
    if (!m_enabled || !isUserInteractionEnabled()) {
        return;
    }
    m_on = !m_on;
    update();
    // A handler may release the switch (a table reloading its rows): run copies.
    const auto actions = m_actions;
    // The signal carries the new state and goes out before any action runs.
    emit valueChanged(m_on);
    for (const auto& action : actions) {
        action();
    }
}

void UISwitch::mousePressEvent(QMouseEvent* event) {
    // Any other press, or a press while disabled, disarms the switch.
    m_pressed = event->button() == Qt::LeftButton && m_enabled;
    event->accept();
}

void UISwitch::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    // A flip needs an armed press and a left release inside the bounds, so dragging off the switch
    // before letting go cancels the tap.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggleAsUser();
    }
}

void UISwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        toggleAsUser();
        return;
    }
    UIView::keyPressEvent(event);
}

void UISwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_enabled) {
        p.setOpacity(0.5);
    }
    // Half a pixel in on each side keeps the border stroke within the 51x31 widget.
    const QRectF track(0.5, 0.5, width - 1, height - 1);
    const double radius = track.height() / 2;
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_onTint.color());
    } else {
        p.setPen(QPen(offTrackBorder, 1.5));
        p.setBrush(Qt::white);
    }
    p.drawRoundedRect(track, radius, radius);
    // With height 31 and inset 2 the thumb is 27 across; on, it sits at x = 51 - 2 - 27 = 22, off
    // at x = 2.
    const double side = height - 2 * thumbInset;
    const double x = m_on ? width - thumbInset - side : thumbInset;
    const QRectF thumb(x, thumbInset, side, side);
    // A soft shadow under the thumb, as the platform draws it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(thumb.translated(0, 1.5));
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 24), 0.5));
    p.drawEllipse(thumb);
}

} // namespace platform
