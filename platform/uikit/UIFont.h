#pragma once

#include <QFont>
#include <QStringList>

namespace platform {

// Fonts in points; one point is one logical pixel of the phone-sized window.
class UIFont {
public:
    static QFont systemFontOfSize(double size, QFont::Weight weight = QFont::Normal) {
        QFont f;
        // Chinese first; the colour emoji font only for what the text fonts have no glyph for
        // (emoji in notices and jump captions), ahead of the generic family's monochrome ones.
        f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"),
                       QStringLiteral("Noto Color Emoji"), QStringLiteral("sans-serif")});
        f.setPixelSize(qMax(1, qRound(size)));
        f.setWeight(weight);
        return f;
    }
    static QFont boldSystemFontOfSize(double size) { return systemFontOfSize(size, QFont::Bold); }
};

} // namespace platform
