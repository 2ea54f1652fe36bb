#pragma once

#include <QString>

namespace platform {
class UITableViewCell;
}

// A title-and-value row (the value-1 cell style) whose value is never cut: it shrinks to fit one
// line down to the smallest readable size, and beyond that wraps onto as many lines as it needs,
// the row growing with it.
namespace WrappingValueRow {

inline constexpr double standardHeight = 44;

// Sets the cell's value label to shrink and wrap so.
void configure(platform::UITableViewCell* cell);
// The height of a row of a table of the given width that shows this value: the standard height,
// or what the wrapped value needs with the standard row's margins.
double height(const QString& value, double tableWidth);

} // namespace WrappingValueRow
