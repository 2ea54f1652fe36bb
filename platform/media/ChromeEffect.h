#pragma once

#include <QImage>

namespace platform {

// The chrome photo effect: livelier colours and a firmer contrast, like an old slide film.
class ChromeEffect {
public:
    // A new image; a null image gives a null image.
    static QImage apply(const QImage& image);
};

} // namespace platform
