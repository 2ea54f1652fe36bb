#pragma once

#include "platform/uikit/UIColor.h"

#include <QString>

namespace platform {
class UIView;
}

// The grey band above a table's rows that carries one sentence about them (the code list's count
// line, the launch statistics' total). The sentence is whole: it shrinks to fit one line, and
// where one line at the smallest readable size is not enough it takes a second.
namespace SectionNoteHeader {

inline constexpr double height = 30;

// A header of the given width and background; its label carries objectName.
platform::UIView* make(double width, const platform::UIColor& background, const QString& objectName,
                       const QString& text);

} // namespace SectionNoteHeader
