/*
 * Builds a new unparented confirm button with the given frame, title and font; the caller adds it
 * to a view.
 */
#include "kit/views/FormButton.h"

#include "platform/uikit/UIColor.h"

using namespace platform;

UIButton* FormButton::make(const QRectF& frame, const QString& title, const QFont& font) {
    auto* button = new UIButton(frame);
    button->setTitle(title);
    button->setTitleColor(UIColor::whiteColor());
    button->setTitleFont(font);
    button->setBackgroundColor(UIColor::systemBlueColor());
    button->setCornerRadius(5);
    button->setAutoresizingMask(UIView::FlexibleWidth);
    return button;
}
