/*
 * Builds the Qt application, then runs the app through UIApplication::main with an AppDelegate,
 * returning its result as the exit status.
 */
#include "app/AppDelegate.h"
#include "platform/uikit/UIApplication.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Set before anything asks QStandardPaths for a folder: the name is part of the cache folder
    // where start pictures are kept.
    QApplication::setApplicationName(QStringLiteral("TallyDeployPhone"));
    AppDelegate delegate;
    return platform::UIApplication::main(&delegate);
}
