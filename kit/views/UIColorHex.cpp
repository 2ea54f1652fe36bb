#include "kit/views/UIColorHex.h"

namespace {
int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - '0';
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) {
        return c.unicode() - 'A' + 10;
    }
    return -1;
}

// A pair read as a number from its start: reading stops at the first character that is not a
// hexadecimal digit, so "G0" counts 0 and "4G" counts 4.
int readPair(const QString& pair) {
    int value = 0;
    for (QChar c : pair) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

platform::UIColor UIColorHex::colorWithHexString(const QString& color, double alpha) {
    QString text = color.trimmed().toUpper();
    if (text.size() < 6) {
        return platform::UIColor::clearColor();
    }
    if (text.startsWith(QLatin1String("0X"))) {
        text = text.mid(2);
    }
    if (text.startsWith(QLatin1Char('#'))) {
        text = text.mid(1);
    }
    if (text.size() != 6) {
        return platform::UIColor::clearColor();
    }
    const double r = readPair(text.mid(0, 2)) / 255.0;
    const double g = readPair(text.mid(2, 2)) / 255.0;
    const double b = readPair(text.mid(4, 2)) / 255.0;
    return platform::UIColor::colorWithRed(r, g, b, qBound(0.0, alpha, 1.0));
}
