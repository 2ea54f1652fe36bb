// The app's side of the start-up bench: what app/main.cpp does, with the libraries the app links,
// until the start screen's first paint. It keeps its preferences and its cache where the app does,
// in the home the bench gives it.
#include "app/AppDelegate.h"
#include "app/StartPictureCache.h"
#include "bench/startup/FirstFrameReport.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Reports once the watched view has been painted for the first time.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Once this paint has reached the window.
            QTimer::singleShot(0, [] {
                const bool reported = firstframe::report();
                // What the first launch keeps for the next one, and the work the app leaves for
                // after its first frame, are queued behind this paint: let them go first, then
                // wait for the store's writing.
                QTimer::singleShot(0, [reported] {
                    StartPictureCache::waitForStores();
                    _exit(reported ? 0 : 1);
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TallyDeployPhone"));
    AppDelegate delegate;
    platform::UIApplication::sharedApplication()->launch(&delegate);
    FirstPaint watcher;
    delegate.window()->rootViewController()->view()->installEventFilter(&watcher);
    return QApplication::exec();
}
