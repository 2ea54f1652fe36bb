/*
 * Shows a bottom sheet made of two views that the key window holds side by side: this full-screen
 * cover and a separate panel. build numbers the rows with the cancel row as 0 and the titles as 1
 * to n. It places the titles in a clipped rows view and the cancel row at the panel's foot, tags
 * each button with its index and attaches both views to the window. A state moves one way from
 * Built to Shown to Closing to Gone, and each entry point checks it so that repeated taps, keys or
 * window changes act once. A row tap runs the click block and then closes. Dragging and wheel
 * scrolling are filtered in only when the rows overflow.
 */
#include "kit/views/ActionSheetView.h"

#include "platform/foundation/UIScreen.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

using namespace platform;

namespace {
const QColor sheetColor(236, 239, 240);
const QColor lineColor(226, 226, 226);
const QColor pressedColor(242, 242, 242);
constexpr double showDuration = 0.3;
constexpr double closeDuration = 0.2;
constexpr double coverAlpha = 0.3;
// Vertical movement, in the event's global coordinates, that turns a press on the rows into a drag
// instead of a tap.
constexpr double dragSlop = 8;
} // namespace

ActionSheetView::ActionSheetView(const QString& cancleTitle, const QStringList& otherTitlesArr)
    : UIView(UIScreen::mainScreen().bounds()) {
    Q_UNUSED(cancleTitle); // the cancel row always reads "取消"
    build(otherTitlesArr);
}

ActionSheetView* ActionSheetView::initWithCancleTitle(const QString& cancleTitle,
                                                      std::initializer_list<QString> otherTitles) {
    QStringList titles;
    for (const QString& title : otherTitles) {
        // A null title ends the list and drops everything after it. An empty but non-null title
        // still becomes a row.
        if (title.isNull()) {
            break;
        }
        titles.append(title);
    }
    return new ActionSheetView(cancleTitle, titles);
}

ActionSheetView* ActionSheetView::initWithCancleTitle(const QString& cancleTitle,
                                                      const QStringList& otherTitlesArr) {
    return new ActionSheetView(cancleTitle, otherTitlesArr);
}

ActionSheetView::~ActionSheetView() {
    // The panel was never made a child of this view, so it is released here. The QPointer makes
    // this do nothing once the panel is already gone.
    if (m_sheetView) {
        m_sheetView->deleteLater();
    }
}

QImage ActionSheetView::imageWithColor(const UIColor& color) {
    // A one-pixel image of the colour, set as a button's background for one state (white normal,
    // grey pressed).
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color.color());
    return image;
}

void ActionSheetView::build(const QStringList& titles) {
    const QRectF screen = UIScreen::mainScreen().bounds();
    const double width = screen.width();
    setBackgroundColor(UIColor::blackColor());
    setAlpha(0);
    // Invisible, the cover must not take the touches meant for the screen beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // A tap anywhere on the darkened cover closes the sheet like the cancel row does.
    new UITapGestureRecognizer(this, [this] { coverClick(); });

    m_sheetView = new UIView(QRectF(0, 0, width, 0));
    m_sheetView->setBackgroundColor(sheetColor);

    m_items.append(ActionSheetItem(QStringLiteral("取消"), 0));
    for (int i = 0; i < titles.size(); ++i) {
        m_items.append(ActionSheetItem(titles[i], i + 1));
    }
    // With 3 titles there are 4 items, giving 4*50+16 = 216. On an 812-high screen the limit is
    // max(116, 792) = 792, so the sheet is 216 high and does not scroll. With 20 titles it is
    // 1066, which is cut to 792 and scrolls.
    const double fullHeight = m_items.size() * rowHeight + cancelGap;
    // The floor of 2*50+16 = 116 keeps one title row plus the cancel row even on a very short
    // screen.
    const double maxHeight = std::max(rowHeight * 2 + cancelGap, screen.height() - topClearance);
    const double sheetHeight = std::min(fullHeight, maxHeight);
    m_scrolls = fullHeight > sheetHeight;
    m_sheetView->setFrame(QRectF(0, 0, width, sheetHeight));

    // In the 20-title case the clip is 792-50-16 = 726 high, while the rows view below it is 20*50
    // = 1000 high.
    const double rowsHeight = sheetHeight - rowHeight - cancelGap;
    m_rowsClip = new UIView(QRectF(0, 0, width, rowsHeight));
    m_rowsView = new UIView(QRectF(0, 0, width, (m_items.size() - 1) * rowHeight));
    m_rowsClip->addSubview(m_rowsView);
    m_sheetView->addSubview(m_rowsClip);
    if (m_scrolls) {
        m_rowsClip->installEventFilter(this);
    }

    for (const ActionSheetItem& item : std::as_const(m_items)) {
        auto* button = new UIButton(QRectF());
        const int index = item.index();
        // Title rows stack from the top of the rows view at (index-1)*50. The cancel row sits at
        // the panel's bottom, and the 16-high gap lies between it and the clip.
        if (index >= 1) {
            button->setFrame(QRectF(0, (index - 1) * rowHeight, width, rowHeight));
            // A half-point separator at each row's top. It ignores input so taps reach the button
            // under it.
            auto* line = new UIView(QRectF(0, 0, width, 0.5));
            line->setBackgroundColor(lineColor);
            line->setUserInteractionEnabled(false);
            button->addSubview(line);
            m_rowsView->addSubview(button);
            if (m_scrolls) {
                button->installEventFilter(this);
            }
        } else {
            button->setFrame(QRectF(0, sheetHeight - rowHeight, width, rowHeight));
            m_sheetView->addSubview(button);
        }
        button->setTag(index);
        button->setTitle(item.title());
        button->setTitleColor(UIColor::blackColor());
        button->setTitleFont(UIFont::systemFontOfSize(20, QFont::Light));
        button->setBackgroundImage(imageWithColor(UIColor::whiteColor()), UIButton::Normal);
        button->setBackgroundImage(imageWithColor(pressedColor), UIButton::Highlighted);
        // A click arriving after the button is destroyed passes null, which sheetBtnClick ignores.
        QPointer<UIButton> guard(button);
        button->addTarget(this, [this, guard] { sheetBtnClick(guard); });
        // Appended in item order, so m_buttons[i] is the button for m_items[i]; buttonForIndex
        // relies on that.
        m_buttons.append(button);
    }

    UIWindow* window = UIWindow::keyWindow();
    if (!window) {
        // Nowhere to show it: nothing to do, and nothing may stay behind.
        m_state = State::Gone;
        m_sheetView->deleteLater();
        deleteLater();
        return;
    }
    window->addSubview(this);
    window->addSubview(m_sheetView);
    // The panel waits hidden, and the cover stays at alpha 0 and lets clicks through, until show
    // runs.
    m_sheetView->hide();
    // Escape closes the sheet as a tap on the cover or on "取消" does; Enter chooses nothing.
    for (QWidget* layer : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_sheetView.data())}) {
        // The layer callback can outlive the sheet, so it goes through a QPointer.
        KeyboardFocus::makeLayer(layer, [guard = QPointer<ActionSheetView>(this)] {
            if (guard) {
                guard->coverClick();
            }
        });
    }
    window->raiseOverlays();
    // Whatever was open before the lock must not stay usable above the lock screen.
    connect(window, &UIWindow::rootViewControllerChanged, this, &ActionSheetView::removeNow);
}

UIButton* ActionSheetView::buttonForIndex(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons[index].data() : nullptr;
}

void ActionSheetView::show() {
    // Acts only from Built with the panel alive, so a second call, or a call after closing, does
    // nothing.
    if (m_state != State::Built || !m_sheetView) {
        return;
    }
    m_state = State::Shown;
    const double screenHeight = UIScreen::mainScreen().bounds().height();
    const QRectF f = m_sheetView->frame();
    m_sheetView->show();
    // The panel starts just below the bottom edge and slides to screenHeight - height. For 812 and
    // 216 it moves from y 812 to 596 while the cover darkens to 0.3.
    m_sheetView->setFrame(QRectF(f.x(), screenHeight, f.width(), f.height()));
    // The cover now takes taps, so a tap outside the panel closes the sheet.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    animate(showDuration, this, [this, screenHeight] {
        if (!m_sheetView) {
            return;
        }
        const QRectF g = m_sheetView->frame();
        m_sheetView->setFrame(QRectF(g.x(), screenHeight - g.height(), g.width(), g.height()));
        setAlpha(coverAlpha);
    });
}

void ActionSheetView::coverClick() {
    if (m_state == State::Closing || m_state == State::Gone) {
        return;
    }
    m_state = State::Closing;
    // The screen beneath becomes usable at once, during the closing slide.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    const double screenHeight = UIScreen::mainScreen().bounds().height();
    animate(
        closeDuration, this,
        [this, screenHeight] {
            if (!m_sheetView) {
                return;
            }
            const QRectF g = m_sheetView->frame();
            m_sheetView->setFrame(QRectF(g.x(), screenHeight, g.width(), g.height()));
            setAlpha(0);
        },
        [this](bool) { removeNow(); });
}

void ActionSheetView::sheetBtnClick(UIButton* button) {
    if (!button || m_state == State::Closing || m_state == State::Gone) {
        return;
    }
    const int tag = button->tag();
    // Tags were set from item indices, which equal positions in m_items, so a tag picks its item
    // directly.
    if (tag >= 0 && tag < m_items.size()) {
        const ActionSheetItem item = m_items[tag];
        // The cancel row, index 0, never runs the block; it only closes.
        if (item.index() != 0 && m_clickBlock) {
            // The block is read now, and may outlive this sheet's closing.
            const ClickBlock block = m_clickBlock;
            block(item);
        }
    }
    coverClick();
}

void ActionSheetView::removeNow() {
    if (m_state == State::Gone) {
        return;
    }
    // Marked Gone first, so a window change during the slide and the later animation completion
    // both return early.
    m_state = State::Gone;
    if (m_sheetView) {
        UIViewAnimation::removeAllAnimations(m_sheetView);
        m_sheetView->removeFromSuperview();
    }
    UIViewAnimation::removeAllAnimations(this);
    removeFromSuperview();
}

void ActionSheetView::scrollRowsTo(double offset) {
    // The largest offset shows the last row at the clip's bottom. With 1000 and 726 the offset is
    // held in [0, 274], and at 0 when the rows fit.
    const double most = std::max(0.0, m_rowsView->frame().height() - m_rowsClip->frame().height());
    m_rowsOffset = std::clamp(offset, 0.0, most);
    const QRectF f = m_rowsView->frame();
    m_rowsView->setFrame(QRectF(f.x(), -m_rowsOffset, f.width(), f.height()));
}

bool ActionSheetView::eventFilter(QObject* watched, QEvent* event) {
    // The synthetic release sent below passes back through this filter, and returning false lets
    // it reach the button unchanged.
    if (m_cancellingPress || !m_scrolls) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const double dy =
            !e->pixelDelta().isNull() ? e->pixelDelta().y() : e->angleDelta().y() / 120.0 * rowHeight;
        scrollRowsTo(m_rowsOffset - dy);
        e->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_tracking = e->button() == Qt::LeftButton;
        m_dragging = false;
        m_pressY = e->globalPosition().y();
        m_pressOffset = m_rowsOffset;
        // The press is not consumed, so the button still sees it and shows its pressed state.
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_tracking) {
            return false;
        }
        const double dy = e->globalPosition().y() - m_pressY;
        if (!m_dragging && std::abs(dy) > dragSlop) {
            m_dragging = true;
            // A finger that moves scrolls the rows; the row it started on is not chosen.
            if (auto* button = qobject_cast<UIButton*>(watched)) {
                m_cancellingPress = true;
                // A release at a point outside the button ends its press away from it, so the
                // press does not count as a click on that row.
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), e->globalPosition(),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(button, &cancel);
                m_cancellingPress = false;
            }
        }
        if (m_dragging) {
            // The offset follows the finger. A press at offset 100 dragged up 30 (dy -30) gives
            // 130.
            scrollRowsTo(m_pressOffset - dy);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = m_dragging;
        m_tracking = false;
        m_dragging = false;
        // A release that ends a drag is swallowed; a plain tap's release passes on to the button.
        return dragged;
    }
    default:
        return false;
    }
}
