#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The start screen's picture as the chrome effect leaves it, kept in the app's cache folder, so
// that a launch after the first reads it back instead of decoding the JPEG and running the effect
// before its first frame (together most of what the start screen costs). An entry is named after
// the picture file's bytes, the size of the screen it fills and the effect's version: a changed
// picture, screen or effect finds no entry and makes its own. A missing, cut or foreign file is a
// miss.
class StartPictureCache {
public:
    // The kept picture for this source file and screen size, or a null image.
    static QImage load(const QByteArray& source, const QSize& screen);
    // Keeps the picture in place of any other entry; a failure to write only means the next
    // launch decodes again.
    static void store(const QByteArray& source, const QSize& screen, const QImage& picture);

    // Raise when the effect's output changes, so that older entries are no longer found.
    static constexpr int effectVersion = 1;
};
