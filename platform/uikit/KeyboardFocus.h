#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QFocusFrame;
class QKeyEvent;
class QWidget;

namespace platform {

class UIButton;
class UIWindow;

// The keyboard of a phone-style window on a desktop. Keys go to what is in front and nowhere else:
// the front is the topmost layer (a presented screen, or a view that covers what is below it until
// it goes: a sheet, a menu, a picker), else the root screen. A key for a control that is hidden,
// covered or disabled is dropped and the focus moves to the front; when what held the focus goes
// away (a tab, a pushed screen, a sheet, an alert), the focus moves to what is now in front. Tab
// and Backtab move between the controls of the front only. Escape runs the cancel action of the
// nearest layer, else goes back in the frontmost navigation stack; Enter that no control took runs
// the nearest return action (the safe main action). Once the user moves about with the keyboard,
// the focused control wears a focus frame that reads on the bars and on white rows.
//
// Each UIWindow makes one for itself; screens and views only register their actions.
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    explicit KeyboardFocus(UIWindow* window);
    ~KeyboardFocus() override;

    // Makes view a layer: while it is shown, keys go to it and its subviews only. Escape runs
    // cancel; Enter that no control takes runs confirm (may be empty: Enter then does nothing).
    // The actions live as long as the view does.
    static void makeLayer(QWidget* view, std::function<void()> cancel, std::function<void()> confirm = {});
    // The control that takes the focus when the layer comes to the front (an alert's safe button).
    static void setPreferredFocus(QWidget* layer, QWidget* control);
    // Enter that no control inside scope takes presses button as a tap would (an editor's save).
    static void setDefaultButton(QWidget* scope, UIButton* button);

    // Whether a key for widget would reach it: shown, enabled, inside the front of its window.
    static bool takesKeys(const QWidget* widget);
    // The front of the window that widget is in (nullptr outside a UIWindow).
    static QWidget* frontOf(const QWidget* widget);
    // Moves the focus of widget's window to its front when the focus is not on a control there.
    static void settle(const QWidget* widget);

    // The control the focus frame is on, or nullptr (tests).
    QWidget* markedWidget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static KeyboardFocus* of(const QWidget* widget);
    QWidget* front() const;
    bool takes(const QWidget* widget) const;
    void settleNow();
    void focusFront();
    bool moveFocus(bool forward);
    bool runAction(int key, QWidget* from);
    bool goBack();
    void updateMark();
    bool keyPress(QWidget* receiver, QKeyEvent* event);

    QPointer<UIWindow> m_window;
    QPointer<QFocusFrame> m_mark;
    // The key press being delivered and the widget it was sent to: Qt hands an event that a
    // widget ignores on to its parents, and those deliveries are not new keys.
    const QEvent* m_press = nullptr;
    QPointer<QWidget> m_pressReceiver;
    bool m_settling = false;
    // The mark shows once the user moves about with the keyboard, and goes at the next click, as
    // desktop focus cues do: a click or typed text alone never draws it.
    bool m_navigating = false;
};

} // namespace platform
