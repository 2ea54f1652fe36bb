/*
 * Builds a fixed-height header view with a background colour and a grey two-line label, and hands
 * the caller the header that owns the label.
 */
#include "kit/views/SectionNoteHeader.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

using namespace platform;

namespace SectionNoteHeader {

UIView* make(double width, const UIColor& background, const QString& objectName, const QString& text) {
    auto* header = new UIView(QRectF(0, 0, width, height));
    header->setBackgroundColor(background);
    // The label is inset 10 points on the left and 5 on the right.
    auto* label = new UILabel(QRectF(10, 0, width - 15, height), header);
    label->setObjectName(objectName);
    label->setTextColor(UIColor::colorWithWhite(0.3));
    label->setFont(UIFont::systemFontOfSize(12));
    // The text shrinks first. It uses a second line only when shrinking is not enough.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setNumberOfLines(2);
    label->setText(text);
    return header;
}

} // namespace SectionNoteHeader
