#pragma once

#include <QString>

namespace platform {
class UILabel;
}

// Text styles that screens put on a label after setting its text.
namespace LabelStyling {

// Sets the label's line spacing and sizes it to fit; nothing for a label without text.
void changeLineSpaceForLabel(platform::UILabel* label, float space);
// Shows text underlined in the label's current text colour; nothing for an empty text.
void addUnderlineWithGapToLabel(platform::UILabel* label, const QString& text);

} // namespace LabelStyling
