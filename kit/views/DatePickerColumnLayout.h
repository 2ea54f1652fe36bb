#pragma once

#include <vector>

// How wide the date picker's columns are: each gets the room its widest value and its unit need,
// so a unit never runs into the digits beside it, in any language; room left over is shared out.
class DatePickerColumnLayout {
public:
    // Space kept on either side of a column's text, and between a value and its unit on the band.
    static constexpr double textMargin = 4;
    static constexpr double unitGap = 4;

    // A column whose row text (value, with the unit when it is part of the row) is centred.
    static double needForRowText(double textWidth);
    // A column whose value is centred in the row and whose unit sits on the band at the column's
    // right edge: the value keeps clear of the unit on the right and, being centred, as much room
    // on the left.
    static double needForUnitOnBand(double valueWidth, double unitWidth);
    // Widths that fill `available`: each column its need plus an equal part of what is left; when
    // the needs alone do not fit, every column shrinks in proportion. Empty when nothing needs room
    // (the wheel then shares its width equally).
    static std::vector<double> widths(const std::vector<double>& needs, double available);
};
