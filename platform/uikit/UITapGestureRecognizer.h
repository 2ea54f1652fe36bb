#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class QWidget;

namespace platform {

// Calls its action when the view it is attached to is tapped: pressed and released without
// moving further than a finger's slop. Touches that a subview takes (a button) do not count.
// It belongs to the view and goes with it.
class UITapGestureRecognizer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(UITapGestureRecognizer*)>;

    UITapGestureRecognizer(QWidget* view, Action action);
    UITapGestureRecognizer(QWidget* view, const std::function<void()>& action);

    QWidget* view() const { return m_view; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    static constexpr double slop = 10.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    Action m_action;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_pressed = false;
    bool m_enabled = true;
};

} // namespace platform
