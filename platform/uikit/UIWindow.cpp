/*
 * Runs the phone-sized top-level window. It stacks three layers of children: the root controller's
 * view at the bottom, presented views above it, and overlays on top. Overlays are widgets tagged
 * with a dynamic property, and each addition re-raises them so they stay above everything else.
 * The first window created, or the last one made key, is returned by keyWindow() to presenters
 * elsewhere. The window owns its root controller: it deletes the controller in its destructor, and
 * replacing the root releases the old one.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
namespace {
// Process-wide key window. The QPointer clears itself when that window is destroyed.
QPointer<UIWindow> keyWindowInstance;
// Dynamic property that marks overlay widgets for isOverlay, raiseOverlays and layoutSubviews.
const char* const overlayProperty = "tallyOverlay";
} // namespace

UIWindow::UIWindow(const QRectF& frame) : UIView(frame, nullptr) {
    setBackgroundColor(UIColor::whiteColor());
    setAttribute(Qt::WA_NoSystemBackground, false);
    setFixedSize(frame.size().toSize());
    // The frame is the phone screen's bounds, not a place on the desktop: the window manager
    // places the window (with its title bar on the screen), as it does any new window.
    setAttribute(Qt::WA_Moved, false);
    setWindowTitle(QStringLiteral("TallyDeployPhone"));
    // The first window becomes key. makeKeyAndVisible can take that role over later.
    if (!keyWindowInstance) {
        keyWindowInstance = this;
    }
    m_keyboardFocus = new KeyboardFocus(this);
}

UIWindow::~UIWindow() {
    // The keys' router goes first: the screens' views leave below without moving any focus.
    delete m_keyboardFocus.data();
    delete m_root.data();
}

KeyboardFocus* UIWindow::keyboardFocus() const {
    return m_keyboardFocus;
}

bool UIWindow::isOverlay(const QWidget* view) {
    return view && view->property(overlayProperty).toBool();
}

UIWindow* UIWindow::keyWindow() {
    return keyWindowInstance;
}

void UIWindow::setRootViewController(UIViewController* root) {
    if (root == m_root) {
        return;
    }
    UIViewController* old = m_root;
    m_root = root;
    if (old) {
        old->viewWillDisappear(false);
        if (old->isViewLoaded()) {
            old->view()->hide();
        }
        old->viewDidDisappear(false);
        // The old controller is released later, so its own callbacks that are still on the stack
        // finish first.
        old->deleteLater();
    }
    if (root) {
        // The window, not a QObject parent, owns the root from now on. Its destructor deletes
        // m_root.
        root->setParent(nullptr);
        UIView* v = root->view();
        root->viewWillAppear(false);
        v->setParent(this);
        v->setFrame(bounds());
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        v->show();
        // The root goes below any presented views, and overlays are raised back on top.
        v->lower();
        raiseOverlays();
        root->viewDidAppear(false);
    }
    emit rootViewControllerChanged();
}

void UIWindow::makeKeyAndVisible() {
    keyWindowInstance = this;
    show();
    raise();
}

void UIWindow::addPresentedView(QWidget* view) {
    view->setParent(this);
    if (auto* v = qobject_cast<UIView*>(view)) {
        // A UIView gets setFrame so that its own frame stays in step with the widget's geometry.
        v->setFrame(bounds());
    } else {
        view->setGeometry(rect());
    }
    view->show();
    view->raise();
    raiseOverlays();
}

void UIWindow::addOverlay(QWidget* overlay) {
    overlay->setProperty(overlayProperty, true);
    overlay->setParent(this);
    overlay->show();
    overlay->raise();
}

void UIWindow::raiseOverlays() {
    for (QObject* o : children()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->property(overlayProperty).toBool()) {
            w->raise();
        }
    }
}

void UIWindow::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    for (QObject* o : children()) {
        // Overlays are kept at the window's full size after each resize.
        if (auto* w = qobject_cast<QWidget*>(o); w && w->property(overlayProperty).toBool()) {
            w->setGeometry(rect());
        }
    }
}

} // namespace platform
