/*
 * Wraps either a plain QColor or an image pattern. A pattern keeps a transparent colour beside its
 * image, so brush(), isClear() and equality all look at the image as well as the colour.
 */
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>

namespace platform {

// A colour, or a pattern made from an image (navigation bars).
class UIColor {
public:
    UIColor() = default;
    // Implicit so that a QColor, and each named factory below, converts straight to a UIColor.
    UIColor(const QColor& color) : m_color(color) {} // NOLINT: implicit on purpose, like the platform

    // Components are fractions from 0 to 1, not 0 to 255.
    static UIColor colorWithRed(double r, double g, double b, double a = 1.0) {
        return QColor::fromRgbF(float(r), float(g), float(b), float(a));
    }
    static UIColor colorWithWhite(double white, double alpha = 1.0) {
        return QColor::fromRgbF(float(white), float(white), float(white), float(alpha));
    }
    static UIColor colorWithPatternImage(const QImage& image) {
        // The colour stays transparent, so color() of a pattern is transparent while brush()
        // paints the image.
        UIColor c{QColor(Qt::transparent)};
        c.m_pattern = image;
        return c;
    }
    static UIColor whiteColor() { return QColor(Qt::white); }
    static UIColor blackColor() { return QColor(Qt::black); }
    static UIColor clearColor() { return QColor(Qt::transparent); }
    static UIColor grayColor() { return QColor(128, 128, 128); }
    static UIColor lightGrayColor() { return QColor(170, 170, 170); }
    static UIColor darkGrayColor() { return QColor(85, 85, 85); }
    static UIColor redColor() { return QColor(255, 0, 0); }
    static UIColor systemRedColor() { return QColor(255, 59, 48); }
    static UIColor systemBlueColor() { return QColor(0, 122, 255); }
    static UIColor groupTableViewBackgroundColor() { return QColor(239, 239, 244); }

    const QColor& color() const { return m_color; }
    bool isPattern() const { return !m_pattern.isNull(); }
    const QImage& patternImage() const { return m_pattern; }
    QBrush brush() const { return isPattern() ? QBrush(m_pattern) : QBrush(m_color); }
    // A pattern never counts as clear, even though its colour has zero alpha; a default UIColor
    // does count as clear.
    bool isClear() const { return !isPattern() && m_color.alpha() == 0; }

    bool operator==(const UIColor& o) const { return m_color == o.m_color && m_pattern == o.m_pattern; }

private:
    QColor m_color = Qt::transparent;
    QImage m_pattern;
};

} // namespace platform
