#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

// The start screen's picture as the chrome effect leaves it, kept in the app's cache folder, so
// that a launch after the first reads it back instead of decoding the JPEG and running the effect
// before its first frame (together most of what the start screen costs).
//
// An entry is found by what makes the picture: the picture file, the app's version, the effect's
// parameters, the size of the screen it fills and the screen's scale; a change to any of them finds
// no entry and makes its own. A few entries are kept (a window moved between two screens finds
// both), the oldest going first. The first launch writes its entry after its first frame, on a
// worker thread and without waiting for the disk: an entry cut short by a crash or changed by
// another program is read as a miss, never shown and never a crash.
class StartPictureCache {
public:
    struct Key {
        QByteArray source; // the picture file's bytes
        QSize size;        // of the screen, in points
        qreal scale = 1;   // device pixels per point
        // The screen's size in device pixels.
        QSize pixels() const { return (QSizeF(size) * scale).toSize(); }
    };

    // The kept picture for this key, or a null image.
    static QImage load(const Key& key);
    // Keeps the picture now, in place of the oldest entries beyond keptEntries; a failure to write
    // only means the next launch makes the picture again.
    static void store(const Key& key, const QImage& picture);
    // Keeps the picture `picture` hands over once `shown` has been painted for the first time, on a
    // worker thread; nothing when it hands over a null image.
    static void storeAfterFirstPaint(QWidget* shown, const Key& key, std::function<QImage()> picture);
    // Waits (a few seconds at most) until the stores asked for have been written or given up.
    static void waitForStores();

    static constexpr int keptEntries = 3;
};
