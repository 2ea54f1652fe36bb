#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <vector>

namespace platform {

// An on/off switch of the platform's size. A tap flips it and runs its actions (value changed);
// setting it from the program runs none, as on the phone.
class UISwitch : public UIView {
    Q_OBJECT
public:
    static constexpr double width = 51;
    static constexpr double height = 31;

    // Only the frame's origin counts: a switch is always width x height (a zero frame is fine).
    explicit UISwitch(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    // The thumb moves at once; animated is accepted for the screens that pass it.
    void setOn(bool on, bool animated = false);
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Adds an action run after each flip by the user, in the order added; bound to context, it no
    // longer runs once the context is destroyed.
    void addTarget(const QObject* context, std::function<void()> action);
    // Flips the switch as a user's tap does, actions included (tests, keyboard).
    void toggleAsUser();

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_on = false;
    bool m_enabled = true;
    bool m_pressed = false;
    UIColor m_onTint = QColor(76, 217, 100);
    std::vector<std::function<void()>> m_actions;
};

} // namespace platform
