#pragma once

#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QString>

namespace platform {

class UIButton;

// The platform's alert: a title, a message and buttons, in a box in the middle of the window or
// as a sheet at its bottom, over a dimmed screen. A press closes it and then runs that button's
// handler, once; further presses while it closes do nothing.
//
// On the keyboard Escape presses the cancel button (or the only button of a notice), and Enter
// the safe main button: the one default-style button, or the cancel button where there is no
// other. A destructive button is never pressed by Enter alone: it takes a click, or Enter while
// it has the focus (Tab takes it there). The focus starts on the button Enter would press.
class UIAlertController : public UIViewController {
    Q_OBJECT
public:
    enum class Style { ActionSheet = 0, Alert = 1 };

    UIAlertController(const QString& title, const QString& message, Style style, QObject* parent = nullptr);
    static UIAlertController* alertControllerWithTitle(const QString& title, const QString& message,
                                                       Style style);

    void addAction(const UIAlertAction& action);
    const QList<UIAlertAction>& actions() const { return m_actions; }
    QString message() const { return m_message; }
    Style preferredStyle() const { return m_style; }

    // The button shown for an action title (tests press it as a user would).
    UIButton* buttonWithTitle(const QString& title);

protected:
    void loadView() override;

private:
    void rebuild();
    void buildAlert();
    void buildSheet();
    UIButton* makeButton(int index, const QRectF& frame);
    void press(int index);
    // The actions Escape and Enter press, or -1.
    int cancelIndex() const;
    int safeIndex() const;
    void bindKeys();

    QString m_message;
    Style m_style;
    QList<UIAlertAction> m_actions;
    QList<UIButton*> m_buttons;
    UIView* m_panel = nullptr;
    bool m_pressed = false;
};

} // namespace platform
