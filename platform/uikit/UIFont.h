#pragma once

#include <QFont>
#include <QStringList>

namespace platform {

// Fonts in points; one point is one logical pixel of the phone-sized window.
class UIFont {
public:
    static QFont systemFontOfSize(double size, QFont::Weight weight = QFont::Normal) {
        QFont f;
        f.setFamilies(
            {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif")});
        f.setPixelSize(qMax(1, qRound(size)));
        f.setWeight(weight);
        return f;
    }
    static QFont boldSystemFontOfSize(double size) { return systemFontOfSize(size, QFont::Bold); }
};

} // namespace platform
