/*
 * Works out column widths from each column's text and unit widths. Room left over is split equally
 * between the columns; a shortfall is shared in proportion.
 */
#include "kit/views/DatePickerColumnLayout.h"

#include <numeric>

double DatePickerColumnLayout::needForRowText(double textWidth) {
    return textWidth + 2 * textMargin;
}

double DatePickerColumnLayout::needForUnitOnBand(double valueWidth, double unitWidth) {
    // A unit width of zero or less means there is no unit on the band.
    if (unitWidth <= 0) {
        return needForRowText(valueWidth);
    }
    // Value 20 with unit 12 needs 20 + 2 × (12 + 4) = 52.
    return valueWidth + 2 * (unitWidth + unitGap);
}

std::vector<double> DatePickerColumnLayout::widths(const std::vector<double>& needs, double available) {
    const double total = std::accumulate(needs.begin(), needs.end(), 0.0);
    if (needs.empty() || total <= 0 || available <= 0) {
        return {};
    }
    std::vector<double> out(needs.size());
    if (total <= available) {
        // Needs 30 and 50 in 100 leave 20, so each gets 10 more: 40 and 60.
        const double extra = (available - total) / double(needs.size());
        for (size_t i = 0; i < needs.size(); ++i) {
            out[i] = needs[i] + extra;
        }
    } else {
        for (size_t i = 0; i < needs.size(); ++i) {
            // Needs 60 and 90 in 100 scale by 100/150, giving 40 and 60.
            out[i] = needs[i] * available / total;
        }
    }
    return out;
}
