#pragma once

#include "app/StartPictureCache.h"

#include <QImage>
#include <QSize>
#include <future>

// The start screen's picture, read back from the start picture cache or made from "root.jpg"
// (decoded straight at the size it is shown, then the chrome effect), on a worker thread. The
// launch begins it first thing, so that it is made while the window is built and shown; the start
// screen takes it and waits for it only at its first paint.
class StartPicture {
public:
    struct Picture {
        QImage image;
        // Made now rather than read back: the cache is to keep it.
        bool made = false;
    };

    // The cache's key for a screen of `size` points at `scale` device pixels per point.
    static StartPictureCache::Key key(const QSize& size, qreal scale);
    // Begins the picture for that screen.
    static void prepare(const QSize& size, qreal scale);
    // The picture for that screen: the one begun for it, else one begun now.
    static std::shared_future<Picture> take(const QSize& size, qreal scale);
};
