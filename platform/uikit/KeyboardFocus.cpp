#include "platform/uikit/KeyboardFocus.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"

#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <algorithm>

namespace platform {
namespace {

const QString actionsName = QStringLiteral("tallyKeyActions");
const QColor markColor(0, 12, 50);

// What a view asked of the keyboard; a child of the view, so it goes with it.
class KeyActions : public QObject {
public:
    explicit KeyActions(QWidget* owner) : QObject(owner) { setObjectName(actionsName); }

    bool layer = false;
    std::function<void()> cancel;
    std::function<void()> confirm;
    QPointer<QWidget> preferred;
    QPointer<UIButton> defaultButton;
};

KeyActions* actionsOf(const QWidget* widget) {
    for (QObject* child : widget->children()) {
        if (child->objectName() == actionsName) {
            return dynamic_cast<KeyActions*>(child);
        }
    }
    return nullptr;
}

KeyActions* ensureActions(QWidget* widget) {
    KeyActions* actions = actionsOf(widget);
    return actions ? actions : new KeyActions(widget);
}

// Where a widget is painted among the window's views: the places of it and its ancestors among
// their siblings, from the window down. A later path is painted above an earlier one.
QList<qsizetype> stackingPath(const QWidget* widget, const QWidget* top) {
    QList<qsizetype> path;
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent) {
            break;
        }
        path.prepend(parent->children().indexOf(const_cast<QWidget*>(w)));
    }
    return path;
}

bool above(const QList<qsizetype>& a, const QList<qsizetype>& b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

bool within(const QWidget* widget, const QWidget* area) {
    return widget && area && (widget == area || area->isAncestorOf(widget));
}

bool isReturn(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool movesAbout(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

// The view whose frame the mark follows: a field's own view rather than the editor inside it.
QWidget* markTarget(QWidget* focused) {
    QWidget* target = focused;
    if (!qobject_cast<UIView*>(target) && qobject_cast<UIView*>(target->parentWidget())) {
        target = target->parentWidget();
    }
    return target;
}

} // namespace

KeyboardFocus::KeyboardFocus(UIWindow* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus() {
    delete m_mark.data();
}

void KeyboardFocus::makeLayer(QWidget* view, std::function<void()> cancel, std::function<void()> confirm) {
    KeyActions* actions = ensureActions(view);
    actions->layer = true;
    actions->cancel = std::move(cancel);
    actions->confirm = std::move(confirm);
    if (view->isVisible()) {
        settle(view);
    }
}

void KeyboardFocus::setPreferredFocus(QWidget* layer, QWidget* control) {
    ensureActions(layer)->preferred = control;
    if (layer->isVisible()) {
        settle(layer);
    }
}

void KeyboardFocus::setDefaultButton(QWidget* scope, UIButton* button) {
    ensureActions(scope)->defaultButton = button;
}

KeyboardFocus* KeyboardFocus::of(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!qobject_cast<const UIWindow*>(window)) {
        return nullptr;
    }
    return window->findChild<KeyboardFocus*>(QString(), Qt::FindDirectChildrenOnly);
}

bool KeyboardFocus::takesKeys(const QWidget* widget) {
    const KeyboardFocus* focus = of(widget);
    return focus ? focus->takes(widget) : widget && widget->isVisible() && widget->isEnabled();
}

QWidget* KeyboardFocus::frontOf(const QWidget* widget) {
    const KeyboardFocus* focus = of(widget);
    return focus ? focus->front() : nullptr;
}

void KeyboardFocus::settle(const QWidget* widget) {
    if (KeyboardFocus* focus = of(widget)) {
        focus->settleNow();
    }
}

QWidget* KeyboardFocus::markedWidget() const {
    return m_mark && m_mark->isVisible() ? m_mark->widget() : nullptr;
}

QWidget* KeyboardFocus::front() const {
    if (!m_window) {
        return nullptr;
    }
    QWidget* best = nullptr;
    QList<qsizetype> bestPath;
    const auto consider = [&](QWidget* view) {
        if (!view->isVisible()) {
            return;
        }
        const QList<qsizetype> path = stackingPath(view, m_window);
        if (!best || above(path, bestPath)) {
            best = view;
            bestPath = path;
        }
    };
    // The window's own views (the root screen, presented screens) and every layer inside them;
    // overlays that only show a passing message take no keys.
    for (QObject* child : m_window->children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (view && !view->isWindow() && !UIWindow::isOverlay(view) && view != m_mark &&
            !view->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            consider(view);
        }
    }
    for (QObject* found : m_window->findChildren<QObject*>(actionsName)) {
        auto* actions = dynamic_cast<KeyActions*>(found);
        if (actions && actions->layer) {
            consider(static_cast<QWidget*>(actions->parent()));
        }
    }
    return best;
}

bool KeyboardFocus::takes(const QWidget* widget) const {
    if (!m_window || !m_window->isVisible() || widget == m_window) {
        // A window never shown routes nothing (tests build screens without showing them).
        return true;
    }
    if (!widget || !widget->isVisible() || !widget->isEnabled()) {
        return false;
    }
    for (const QWidget* w = widget; w && w != m_window; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const UIView*>(w); view && !view->isUserInteractionEnabled()) {
            return false;
        }
        if (const auto* button = qobject_cast<const UIButton*>(w); button && !button->isEnabled()) {
            return false;
        }
        if (const auto* control = qobject_cast<const UISwitch*>(w); control && !control->isEnabled()) {
            return false;
        }
    }
    return within(widget, front());
}

void KeyboardFocus::settleNow() {
    if (m_settling || !m_window || !m_window->isVisible()) {
        return;
    }
    QWidget* focused = m_window->focusWidget();
    if (focused && focused != m_window && takes(focused)) {
        updateMark();
        return;
    }
    focusFront();
}

void KeyboardFocus::focusFront() {
    QWidget* target = front();
    if (!target) {
        return;
    }
    m_settling = true;
    KeyActions* actions = actionsOf(target);
    if (actions && actions->preferred && takes(actions->preferred)) {
        target = actions->preferred;
    }
    // The front view itself when it names no control: it holds the keys without arming one,
    // and Tab goes on from it to its first control.
    target->setFocus(Qt::OtherFocusReason);
    m_settling = false;
    updateMark();
}

bool KeyboardFocus::moveFocus(bool forward) {
    QWidget* area = front();
    if (!area) {
        return false;
    }
    // The controls of the front in reading order: top to bottom, then left to right.
    QList<QWidget*> controls;
    for (QWidget* w = m_window->nextInFocusChain(); w && w != m_window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && within(w, area) && takes(w)) {
            controls.append(w);
        }
    }
    if (controls.isEmpty()) {
        return false;
    }
    std::stable_sort(controls.begin(), controls.end(), [this](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(m_window, QPoint(0, 0));
        const QPoint pb = b->mapTo(m_window, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    const qsizetype at = controls.indexOf(m_window->focusWidget());
    qsizetype next = 0;
    if (at < 0) {
        next = forward ? 0 : controls.size() - 1;
    } else {
        next = (at + (forward ? 1 : controls.size() - 1)) % controls.size();
    }
    controls[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    updateMark();
    return true;
}

bool KeyboardFocus::runAction(int key, QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (KeyActions* actions = actionsOf(w)) {
            if (key == Qt::Key_Escape && actions->layer) {
                if (const auto cancel = actions->cancel) {
                    cancel();
                }
                return true;
            }
            if (isReturn(key) && actions->defaultButton && takes(actions->defaultButton)) {
                QPointer<UIButton>(actions->defaultButton)->sendActionsForTouchUpInside();
                return true;
            }
            if (isReturn(key) && actions->layer) {
                // A layer's Enter is its own: nothing below it runs.
                if (const auto confirm = actions->confirm) {
                    confirm();
                }
                return true;
            }
        }
        if (w == m_window) {
            break;
        }
    }
    return key == Qt::Key_Escape && goBack();
}

bool KeyboardFocus::goBack() {
    QWidget* area = front();
    if (!area) {
        return false;
    }
    // The frontmost navigation bar that shows a back button, pressed as a tap would.
    UIButton* back = nullptr;
    QList<qsizetype> backPath;
    for (UINavigationBar* bar : area->findChildren<UINavigationBar*>()) {
        UIButton* button = bar->backButton();
        if (!bar->isVisible() || !button || !button->isVisible() || !button->isEnabled()) {
            continue;
        }
        const QList<qsizetype> path = stackingPath(bar, m_window);
        if (!back || above(path, backPath)) {
            back = button;
            backPath = path;
        }
    }
    if (!back) {
        return false;
    }
    back->sendActionsForTouchUpInside();
    return true;
}

void KeyboardFocus::updateMark() {
    if (!m_window) {
        return;
    }
    QWidget* focused = m_window->focusWidget();
    const bool marked = m_navigating && focused && focused != m_window &&
                        (focused->focusPolicy() & Qt::TabFocus) && m_window->isVisible() && takes(focused);
    if (!marked) {
        if (m_mark) {
            m_mark->setWidget(nullptr);
            m_mark->hide();
        }
        return;
    }
    if (!m_mark) {
        m_mark = new QFocusFrame(m_window);
        m_mark->setObjectName(QStringLiteral("focusMark"));
        // Qt's own focus frame in a deep blue: the bars' tint is white, which vanishes on the
        // white rows and light tables where the mark matters most; this blue reads on those and
        // on the blue bars alike.
        QPalette palette = m_mark->palette();
        palette.setColor(QPalette::WindowText, markColor);
        palette.setColor(QPalette::Highlight, markColor);
        m_mark->setPalette(palette);
    }
    QWidget* target = markTarget(focused);
    if (m_mark->widget() != target) {
        m_mark->setWidget(target);
    }
    m_mark->show();
    m_mark->raise();
}

bool KeyboardFocus::keyPress(QWidget* receiver, QKeyEvent* event) {
    const bool handedOn = event == m_press && m_pressReceiver && receiver->isAncestorOf(m_pressReceiver);
    const int key = event->key();
    if (!handedOn) {
        m_press = event;
        m_pressReceiver = receiver;
        if (movesAbout(key) && !m_navigating) {
            m_navigating = true;
            updateMark();
        }
        if (!takes(receiver)) {
            // Hidden, covered or disabled: the key is dropped, and the focus goes where keys go.
            settleNow();
            return true;
        }
        if (receiver == m_window && !m_window->focusWidget()) {
            focusFront();
        }
        const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && mods == Qt::NoModifier) {
            moveFocus(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (receiver == m_window && (key == Qt::Key_Escape || isReturn(key)) &&
        event->modifiers() == Qt::NoModifier) {
        QWidget* from = m_pressReceiver && m_pressReceiver != m_window && takes(m_pressReceiver)
                            ? m_pressReceiver.data()
                            : front();
        return runAction(key, from);
    }
    return false;
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FocusIn:
    case QEvent::EnabledChange:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_window || widget->window() != m_window || widget == m_mark) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(widget, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        m_press = nullptr;
        return !takes(widget);
    case QEvent::MouseButtonPress:
        if (m_navigating) {
            m_navigating = false;
            updateMark();
        }
        break;
    case QEvent::Show: {
        // A layer or a presented screen came to the front: the focus goes into it.
        const KeyActions* actions = actionsOf(widget);
        if ((widget->parentWidget() == m_window || (actions && actions->layer)) && front() == widget &&
            !within(m_window->focusWidget(), widget)) {
            focusFront();
        }
        break;
    }
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // What held the focus went away (a tab, a pushed screen, a sheet, an alert): the focus goes
        // to what is now in front, before Qt hands it to the next control in its chain, which may
        // lie under a cover or be another hidden one.
        if (within(m_window->focusWidget(), widget)) {
            settleNow();
        }
        break;
    case QEvent::FocusIn:
        if (!m_settling) {
            updateMark();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace platform
