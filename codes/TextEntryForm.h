#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"

#include <QPointer>

// The form of the small one-field editors (hint, remark, group name): a text field and a
// confirm button under it, on the screen's light background. The phone loads it from each
// editor's interface file; here each editor builds it with loadFromInterfaceFile.
class TextEntryForm : public platform::UIView {
    Q_OBJECT
public:
    static TextEntryForm* loadFromInterfaceFile(const QRectF& frame);

    platform::UITextField* textField() const { return m_textField; }
    platform::UIButton* sureButton() const { return m_sureButton; }

    static constexpr double fieldHeight = 44;
    static constexpr double buttonHeight = 44;
    static constexpr double margin = 15;

private:
    explicit TextEntryForm(const QRectF& frame);

    QPointer<platform::UITextField> m_textField;
    QPointer<platform::UIButton> m_sureButton;
};
