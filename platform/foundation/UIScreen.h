#pragma once

#include <QRectF>
#include <QSizeF>

namespace platform {

// The main screen: the phone-sized window's size in points (375 x 667 unless told otherwise). It
// needs no Widgets, so the preference store (which asks pictures of its size) can read it too.
class UIScreen {
public:
    static UIScreen& mainScreen();
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_size); }
    double scale() const { return m_scale; }
    void setSize(const QSizeF& size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }

private:
    QSizeF m_size{375, 667};
    double m_scale = 2.0;
};

inline UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

} // namespace platform
