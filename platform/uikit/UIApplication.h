#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

namespace platform {

class UIApplicationDelegate;

// The application object: runs the launch, reports the life-cycle moves to its delegate and opens
// outside links. On the desktop, "background" is the app's window minimised or hidden and
// "foreground" its return.
class UIApplication : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };

    static UIApplication* sharedApplication();

    // Launches with the delegate (not owned; it must outlive the run) and runs the event loop;
    // returns the loop's result. A QApplication must exist.
    static int main(UIApplicationDelegate* delegate);

    // The launch alone, without the loop (tests, benchmarks).
    void launch(UIApplicationDelegate* delegate);
    UIApplicationDelegate* delegate() const { return m_delegate; }
    State applicationState() const { return m_state; }

    // The moves between foreground and background. The window watcher calls them; tests may too.
    void enterBackground();
    void enterForeground();

    // Opens an outside link through the one opener of the app. Returns whether it was handed on.
    bool openURL(const QUrl& url);
    // The same, and tells completionHandler, on the main thread and possibly later, whether a
    // program took the link: on the desktop a link can be handed on and still find no program
    // (no chat program installed, a headless or VNC session without a browser).
    void openURL(const QUrl& url, std::function<void(bool success)> completionHandler);
    // Replaces the opener (tests record the links instead of opening them); an empty function
    // restores the desktop's own.
    static void setURLOpener(std::function<bool(const QUrl&)> opener);
    // Every link asked for so far, in order.
    QList<QUrl> openedURLs() const { return m_opened; }

    // Forgets the delegate and the state (tests that launch more than once).
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UIApplication();
    bool isWatchedWindow(QObject* object) const;

    UIApplicationDelegate* m_delegate = nullptr;
    State m_state = State::Inactive;
    QList<QUrl> m_opened;
    bool m_filterInstalled = false;
};

} // namespace platform
