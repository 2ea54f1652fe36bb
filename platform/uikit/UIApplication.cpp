/*
 * Moves the shared application through its life-cycle states, tells the delegate at each move, and
 * opens outside links. launch records the delegate and installs an application-wide event filter
 * once. It then goes Inactive to Active around the delegate's launch callback. From then on the
 * filter turns hides, shows and minimising of the key window into enterBackground and
 * enterForeground, which ignore repeated moves. Links go to the file-wide opener when one is set,
 * otherwise to the desktop's.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/uikit/StandardDialogTexts.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <memory>

namespace platform {
namespace {
// Shared by every openURL call and set only by setURLOpener; empty means the desktop's opener.
std::function<bool(const QUrl&)> urlOpener;
} // namespace

UIApplication::UIApplication() = default;

UIApplication* UIApplication::sharedApplication() {
    // Created on first call and never deleted.
    static UIApplication* shared = new UIApplication;
    return shared;
}

int UIApplication::main(UIApplicationDelegate* delegate) {
    UIApplication* app = sharedApplication();
    app->launch(delegate);
    return QApplication::exec();
}

void UIApplication::launch(UIApplicationDelegate* delegate) {
    m_delegate = delegate;
    m_state = State::Inactive;
    // Before any screen exists: Qt's own texts on standard dialogs speak the app's language too.
    StandardDialogTexts::install();
    // Without a QApplication nothing is installed and the flag stays false, so a later launch can
    // still install the filter; reset leaves the flag alone, so the filter is not installed twice.
    if (!m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    if (m_delegate) {
        m_delegate->didFinishLaunchingWithOptions(this);
    }
    m_state = State::Active;
    if (m_delegate) {
        m_delegate->applicationDidBecomeActive(this);
    }
}

void UIApplication::enterBackground() {
    // A hide and a minimise can both arrive for one move; only the first reaches the delegate.
    if (m_state == State::Background) {
        return;
    }
    m_state = State::Background;
    if (m_delegate) {
        m_delegate->applicationDidEnterBackground(this);
    }
}

void UIApplication::enterForeground() {
    // Only a return from background counts, so the first Show after launch reports nothing. The
    // delegate hears will-enter while Inactive, then did-become-active.
    if (m_state != State::Background) {
        return;
    }
    m_state = State::Inactive;
    if (m_delegate) {
        m_delegate->applicationWillEnterForeground(this);
    }
    m_state = State::Active;
    if (m_delegate) {
        m_delegate->applicationDidBecomeActive(this);
    }
}

bool UIApplication::openURL(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    // Recorded before opening, so a link that fails to open is still listed; invalid links are
    // not.
    m_opened.append(url);
    if (urlOpener) {
        return urlOpener(url);
    }
    return QDesktopServices::openUrl(url);
}

void UIApplication::openURL(const QUrl& url, std::function<void(bool success)> completionHandler) {
    // Captures the handler by reference; used only before this call returns.
    const auto complete = [&completionHandler](bool success) {
        if (completionHandler) {
            completionHandler(success);
        }
    };
    if (!url.isValid()) {
        complete(false);
        return;
    }
    m_opened.append(url);
    if (urlOpener) {
        complete(urlOpener(url));
        return;
    }
    // The desktop's opener only starts a helper and reports that it started; the helper's exit
    // status says whether a program took the link. A session without a windowing system opens
    // nothing at all (and starts no helper).
    const QString helper = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QString platformName = QGuiApplication::platformName();
    if (helper.isEmpty() || platformName == QLatin1String("offscreen") ||
        platformName == QLatin1String("minimal")) {
        complete(QDesktopServices::openUrl(url));
        return;
    }
    // Parented to the application, so the helper outlives this call.
    auto* process = new QProcess(this);
    // finished and errorOccurred share this flag, so the handler runs and the process is released
    // at most once.
    auto done = std::make_shared<bool>(false);
    // Captures the handler by value, since this runs after the call has returned.
    const auto finish = [process, done, completionHandler](bool success) {
        if (*done) {
            return;
        }
        *done = true;
        process->deleteLater();
        if (completionHandler) {
            completionHandler(success);
        }
    };
    connect(process, &QProcess::finished, this, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        // Only a failed start ends here; a helper that does run reports through finished.
        if (error == QProcess::FailedToStart) {
            finish(false);
        }
    });
    // The helper's output goes to this process's own stdout and stderr.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(helper, {QString::fromUtf8(url.toEncoded())});
}

void UIApplication::setURLOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener = std::move(opener);
}

void UIApplication::reset() {
    m_delegate = nullptr;
    m_state = State::Inactive;
    m_opened.clear();
}

bool UIApplication::isWatchedWindow(QObject* object) const {
    auto* window = qobject_cast<UIWindow*>(object);
    // Only the key window counts, and only while it is top-level.
    return window && window == UIWindow::keyWindow() && window->isWindow();
}

bool UIApplication::eventFilter(QObject* watched, QEvent* event) {
    if (m_delegate && isWatchedWindow(watched)) {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Hide:
            // A hide done by the app, or one while minimised, counts as background; any other
            // spontaneous hide is ignored.
            if (!event->spontaneous() || window->isMinimized()) {
                enterBackground();
            }
            break;
        case QEvent::WindowStateChange:
            if (window->isMinimized()) {
                enterBackground();
            } else if (window->isVisible()) {
                enterForeground();
            }
            break;
        case QEvent::Show:
            if (!window->isMinimized()) {
                enterForeground();
            }
            break;
        default:
            break;
        }
    }
    // The event always passes on; the filter only watches.
    return QObject::eventFilter(watched, event);
}

} // namespace platform
