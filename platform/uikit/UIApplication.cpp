#include "platform/uikit/UIApplication.h"

#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QWidget>

namespace platform {
namespace {
std::function<bool(const QUrl&)> urlOpener;
} // namespace

UIApplication::UIApplication() = default;

UIApplication* UIApplication::sharedApplication() {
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
    if (m_state == State::Background) {
        return;
    }
    m_state = State::Background;
    if (m_delegate) {
        m_delegate->applicationDidEnterBackground(this);
    }
}

void UIApplication::enterForeground() {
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
    m_opened.append(url);
    if (urlOpener) {
        return urlOpener(url);
    }
    return QDesktopServices::openUrl(url);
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
    return window && window == UIWindow::keyWindow() && window->isWindow();
}

bool UIApplication::eventFilter(QObject* watched, QEvent* event) {
    if (m_delegate && isWatchedWindow(watched)) {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Hide:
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
    return QObject::eventFilter(watched, event);
}

} // namespace platform
