#pragma once

#include "platform/uikit/UIColor.h"

#include <QString>

// Colours from hexadecimal text: six hexadecimal digits after an optional "0X" and an optional
// "#", in any case, with white space around. Anything else gives the clear colour.
class UIColorHex {
public:
    static platform::UIColor colorWithHexString(const QString& color, double alpha);
    static platform::UIColor colorWithHexString(const QString& color) {
        return colorWithHexString(color, 1.0);
    }
};
