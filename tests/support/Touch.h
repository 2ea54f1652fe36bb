#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace tally::testsupport {

// A finger at a fixed place on the screen (given in `frame`'s coordinates); the event goes to
// `target`, the widget that took the press, wherever it has moved since.
inline void touch(QWidget* target, QEvent::Type type, const QPointF& pos, QWidget* frame = nullptr) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF global = (frame ? frame : target)->mapToGlobal(pos);
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A finger drag from one point of a view to another, in a few steps, pressed on `target`.
inline void drag(QWidget* view, const QPointF& from, const QPointF& to, QWidget* target = nullptr) {
    QWidget* pressed = target ? target : view;
    touch(pressed, QEvent::MouseButtonPress, from, view);
    for (int i = 1; i <= 4; ++i) {
        touch(pressed, QEvent::MouseMove, from + (to - from) * i / 4.0, view);
    }
    touch(pressed, QEvent::MouseButtonRelease, to, view);
}

// One notch of a mouse wheel; positive turns scroll toward the top. `timestamp` (milliseconds)
// tells turns of one gesture from separate gestures.
inline void wheel(QWidget* view, int notches, unsigned long timestamp = 0) {
    const QPointF pos = QRectF(view->rect()).center();
    QWheelEvent event(pos, view->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(view, &event);
}

} // namespace tally::testsupport
