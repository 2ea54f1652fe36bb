#pragma once

#include "platform/uikit/UILabel.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>

// Reading what a grabbed window shows: where a view ends up on the grab, which part of it its
// ancestors leave in sight, the colours painted in a region and the text a label draws. The checks
// compare regions and colours, never single pixels at exact places, so that they hold whatever
// pixel a font puts a stroke on.
namespace tally::testsupport {

// The view's rectangle in the window's coordinates (the grab's pixels: the window grabs at
// scale 1).
inline QRect rectOnWindow(const QWidget* view, const QWidget* window) {
    return QRect(view->mapTo(window, QPoint(0, 0)), view->size());
}

// The part of the view that its ancestors (and the window) leave in sight; empty when the view or
// one of them is hidden.
inline QRect visibleRectOnWindow(const QWidget* view, const QWidget* window) {
    if (!view->isVisibleTo(window)) {
        return QRect();
    }
    QRect visible = rectOnWindow(view, window);
    for (const QWidget* up = view->parentWidget(); up && visible.isValid(); up = up->parentWidget()) {
        visible &= up == window ? window->rect() : rectOnWindow(up, window);
        if (up == window) {
            break;
        }
    }
    return visible;
}

// The whole view is in sight: shown, and cut by no ancestor nor by the window's edges. Frames on
// half points round to whole pixels either way, so a view and its parent may differ by one pixel.
inline bool isWhollyShown(const QWidget* view, const QWidget* window) {
    const QRect full = rectOnWindow(view, window);
    const QRect visible = visibleRectOnWindow(view, window);
    return !full.isEmpty() && visible.isValid() && visible.adjusted(-1, -1, 1, 1).contains(full);
}

// How many pixels of the region (clipped to the image) pass the test.
inline int countPixels(const QImage& image, const QRect& region,
                       const std::function<bool(const QColor&)>& test) {
    const QRect area = region & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The colour most pixels of the region have: the background a view paints there.
inline QColor dominantColour(const QImage& image, const QRect& region) {
    const QRect area = region & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    }
    return QColor::fromRgba(best);
}

// Colours as text strokes leave them, blended into the background at their edges: the hue stays
// while the saturation falls, so a stroke is told by its hue among clearly coloured pixels.
inline bool isReddish(const QColor& c) {
    const int hue = c.hsvHue();
    return c.hsvSaturation() > 80 && c.value() > 120 && (hue <= 15 || hue >= 345);
}
inline bool isGreenish(const QColor& c) {
    return c.hsvSaturation() > 80 && c.hsvHue() >= 90 && c.hsvHue() <= 150;
}
inline bool isBluish(const QColor& c) {
    return c.hsvSaturation() > 80 && c.hsvHue() >= 190 && c.hsvHue() <= 250;
}
inline bool isDark(const QColor& c) {
    return c.lightness() < 90;
}
inline bool isLight(const QColor& c) {
    return c.lightness() > 200;
}
// Grey ink: dark enough to be a stroke, without colour.
inline bool isGreyInk(const QColor& c) {
    return c.hsvSaturation() < 30 && c.lightness() < 215;
}

// How many lines of ink the region holds: bands of rows with ink, separated by rows without.
inline int inkLines(const QImage& image, const QRect& region,
                    const std::function<bool(const QColor&)>& isInk) {
    const QRect area = region & image.rect();
    int lines = 0;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool ink = countPixels(image, QRect(area.left(), y, area.width(), 1), isInk) > 0;
        lines += ink && !inLine ? 1 : 0;
        inLine = ink;
    }
    return lines;
}

// The text a label draws, its lines put back together (a wrapped paragraph reads as it was given;
// a cut line ends in "…").
inline QString shownText(platform::UILabel* label) {
    return label->drawnLines().join(QString());
}

// The label draws all of its text: shrunk or wrapped as it must, but nothing cut.
inline bool showsWholeText(platform::UILabel* label) {
    QString text = label->text();
    text.remove(QLatin1Char('\n'));
    return !text.isEmpty() && shownText(label) == text;
}

} // namespace tally::testsupport
