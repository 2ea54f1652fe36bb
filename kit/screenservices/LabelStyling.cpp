#include "kit/screenservices/LabelStyling.h"

#include "platform/uikit/UILabel.h"

namespace LabelStyling {

void changeLineSpaceForLabel(platform::UILabel* label, float space) {
    if (!label || label->text().isEmpty()) {
        return;
    }
    label->setLineSpacing(double(space));
    label->sizeToFit();
}

void addUnderlineWithGapToLabel(platform::UILabel* label, const QString& text) {
    if (!label || text.isEmpty()) {
        return;
    }
    label->setText(text);
    label->setUnderline(true);
    // The underline keeps the colour the text has now, whatever colour the text gets later.
    label->setUnderlineColor(label->textColor());
}

} // namespace LabelStyling
