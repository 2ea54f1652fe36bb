/*
 * Turns left-button presses and releases on one widget into tap callbacks through an event filter
 * that the constructor installs on that widget. A press records where it happened and is
 * swallowed. A move beyond the slop distance cancels the pending tap. A release within slop of the
 * press calls the action with this recognizer. Events for other objects, or arriving while
 * disabled, pass on untouched.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

namespace platform {

UITapGestureRecognizer::UITapGestureRecognizer(QWidget* view, Action action)
    : QObject(view), m_view(view), m_action(std::move(action)) {
    if (view) {
        view->installEventFilter(this);
    }
}

UITapGestureRecognizer::UITapGestureRecognizer(QWidget* view, const std::function<void()>& action)
    : UITapGestureRecognizer(view,
                             action ? Action([action](UITapGestureRecognizer*) { action(); }) : Action()) {}

bool UITapGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view || !m_enabled) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPos = e->position();
            event->accept();
            return true;
        }
        // Other buttons are not consumed and still reach the view.
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Distance is compared with slop (10): a move from (0,0) to (6,8) is exactly 10 and keeps
        // the tap, while (6,9) cancels it.
        if (m_pressed && QLineF(e->position(), m_pressPos).length() > slop) {
            m_pressed = false;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            // A release far from the press was already caught by a move; this check also covers a
            // release with no move events between.
            if (QLineF(e->position(), m_pressPos).length() <= slop) {
                m_lastPos = e->position();
                event->accept();
                // The action may release the view and with it this recogniser: copy it first.
                const Action action = m_action;
                if (action) {
                    action(this);
                }
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform
