#include "kit/views/WrappingValueRow.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

using namespace platform;

namespace WrappingValueRow {

void configure(UITableViewCell* cell) {
    UILabel* value = cell->detailTextLabel();
    value->setAdjustsFontSizeToFitWidth(true);
    value->setNumberOfLines(0);
}

double height(const QString& value, double tableWidth) {
    if (value.isEmpty()) {
        return standardHeight;
    }
    // Measured on a cell of the same style, so the font and the value's width are the ones drawn.
    UITableViewCell cell(UITableViewCell::Style::Value1);
    cell.setFrame(QRectF(0, 0, tableWidth, standardHeight));
    configure(&cell);
    UILabel* label = cell.detailTextLabel();
    label->setText(value);
    const double needed =
        label->sizeThatFits(QSizeF(UITableViewCell::value1DetailWidth(tableWidth), 0)).height();
    // The lines beyond the first add to the standard row, which keeps its margins around them.
    const double oneLine = std::ceil(QFontMetricsF(label->font()).height());
    return std::max(standardHeight, std::ceil(standardHeight - oneLine + needed));
}

} // namespace WrappingValueRow
