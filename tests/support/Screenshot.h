#pragma once

#include <QDir>
#include <QImage>
#include <QString>

namespace tally::testsupport {

// Saves an image as <TALLY_SCREENSHOT_DIR>/<name>.png when that variable is set, so that a person
// can look at what a test saw. Returns false only when a save was asked for and failed.
inline bool saveScreenshot(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return true;
    }
    QDir().mkpath(dir);
    return image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace tally::testsupport
