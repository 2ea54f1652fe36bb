/*
 * Builds the one-field editor form in code. It has a light grey background, a white rounded text
 * field 20 points below the top, and a confirm button 30 points below the field. Both are inset by
 * margin on each side and stretch with the form's width. The form keeps pointers to both for its
 * editor, and Enter in the field triggers the button.
 */
#include "codes/TextEntryForm.h"

#include "kit/views/FormButton.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITextField.h"

using namespace platform;

TextEntryForm::TextEntryForm(const QRectF& frame) : UIView(frame) {}

TextEntryForm* TextEntryForm::loadFromInterfaceFile(const QRectF& frame) {
    auto* form = new TextEntryForm(frame);
    form->setBackgroundColor(UIColor::colorWithWhite(0.95));
    form->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    // For example, a frame 375 wide gives 375 − 2 × 15 = 345 for both the field and the button.
    const double width = frame.width() - 2 * margin;

    auto* field = new UITextField(QRectF(margin, 20, width, fieldHeight));
    field->setObjectName(QStringLiteral("textField"));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setCornerRadius(5);
    field->setFont(UIFont::systemFontOfSize(16));
    field->setClearButtonMode(UITextField::ViewMode::WhileEditing);
    // An empty view, 10 wide and always shown, keeps the text off the field's left edge.
    field->setLeftView(new UIView(QRectF(0, 0, 10, fieldHeight)));
    field->setLeftViewMode(UITextField::ViewMode::Always);
    field->setReturnKeyType(UITextField::ReturnKeyType::Done);
    field->setAutoresizingMask(UIView::FlexibleWidth);
    form->addSubview(field);

    // The button's top is 20 + 44 + 30 = 94.
    auto* sure = FormButton::make(QRectF(margin, 20 + fieldHeight + 30, width, buttonHeight),
                                  QStringLiteral("确定"), UIFont::boldSystemFontOfSize(17));
    sure->setObjectName(QStringLiteral("sureButton"));
    form->addSubview(sure);

    form->m_textField = field;
    form->m_sureButton = sure;
    // Enter in the field confirms, as a tap on the button does.
    KeyboardFocus::setDefaultButton(form, sure);
    return form;
}
