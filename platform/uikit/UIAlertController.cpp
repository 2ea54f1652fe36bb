/*
 * Builds the alert's views from its actions and sends every press back to one place. loadView
 * makes the dimmed cover and calls rebuild, which drops any earlier panel, lays out either a
 * centred box (buildAlert) or a bottom sheet (buildSheet), then binds Escape and Enter through
 * KeyboardFocus. addAction reruns rebuild only once the view exists. Each button carries its
 * action's index in m_actions as its tag, and clicks and keys alike end in press(index). press
 * lets only the first press through, closes the controller, then runs that action's handler;
 * cancelIndex and safeIndex choose the index each key reaches.
 */
#include "platform/uikit/UIAlertController.h"

#include "platform/foundation/UIScreen.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace platform {
namespace {
// Sizes in view units: the box's fixed width, the row height of alert and sheet buttons, and the
// gap between the sheet and the window's edges.
constexpr double alertWidth = 270;
constexpr double buttonHeight = 44;
constexpr double sheetButtonHeight = 57;
constexpr double margin = 8;
const QColor panelColor(248, 248, 248);
const QColor lineColor(0, 0, 0, 38);
const QColor highlightColor(230, 230, 230);

// A 1×1 image of one colour; UIButton stretches its background image over its whole rect, so this
// fills the button while it is pressed.
QImage filled(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A half-unit separator line; interaction is off, so it takes no clicks.
UIView* hairline(UIView* parent, const QRectF& frame) {
    auto* line = new UIView(frame);
    line->setBackgroundColor(lineColor);
    line->setUserInteractionEnabled(false);
    parent->addSubview(line);
    return line;
}

// Title and message, both plain text, stacked; returns the height used from `top`.
double addTexts(UIView* panel, const QString& title, const QString& message, double width, double top) {
    double y = top;
    if (!title.isEmpty()) {
        auto* label = new UILabel(QRectF(16, y, width - 32, 0));
        label->setFont(UIFont::boldSystemFontOfSize(17));
        label->setNumberOfLines(0);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setText(title);
        // Measured after the text is set: a height of 0 asks sizeThatFits for the height the
        // wrapped text needs in the width, which is 32 less than the panel's for 16 on each side.
        label->setFrame(QRectF(16, y, width - 32, label->sizeThatFits(QSizeF(width - 32, 0)).height()));
        panel->addSubview(label);
        y += label->frame().height() + 4;
    }
    if (!message.isEmpty()) {
        auto* label = new UILabel(QRectF(16, y, width - 32, 0));
        // A message without a title gets the larger size.
        label->setFont(UIFont::systemFontOfSize(title.isEmpty() ? 15 : 13));
        label->setNumberOfLines(0);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setText(message);
        label->setFrame(QRectF(16, y, width - 32, label->sizeThatFits(QSizeF(width - 32, 0)).height()));
        panel->addSubview(label);
        y += label->frame().height();
    }
    // Zero when both texts are empty, which callers use to drop the padding around them; e.g. a
    // title 22 high and a message 36 high give 22 + 4 + 36 = 62.
    return y - top;
}
} // namespace

UIAlertController::UIAlertController(const QString& title, const QString& message, Style style,
                                     QObject* parent)
    : UIViewController(parent), m_message(message), m_style(style) {
    // The title lives in the view controller's title, which buildAlert and buildSheet read back
    // through title().
    setTitle(title);
}

UIAlertController* UIAlertController::alertControllerWithTitle(const QString& title, const QString& message,
                                                               Style style) {
    return new UIAlertController(title, message, style);
}

// Before the view loads the action is only stored, and loadView builds every button at once;
// afterwards the whole panel is rebuilt so tags and key bindings match the new list.
void UIAlertController::addAction(const UIAlertAction& action) {
    m_actions.append(action);
    if (isViewLoaded()) {
        rebuild();
    }
}

UIButton* UIAlertController::buttonWithTitle(const QString& title) {
    // Calling view() makes the view, and so the buttons, exist, so a button can be found before
    // the alert is shown. The first button with that title wins; none gives null.
    view();
    for (UIButton* button : std::as_const(m_buttons)) {
        if (button->currentTitle() == title) {
            return button;
        }
    }
    return nullptr;
}

void UIAlertController::loadView() {
    UIViewController::loadView();
    UIView* cover = view();
    // Dims whatever lies behind the alert.
    cover->setBackgroundColor(QColor(0, 0, 0, 102));
    cover->setObjectName(QStringLiteral("UIAlertController"));
    rebuild();
}

void UIAlertController::rebuild() {
    // The old panel is hidden at once but deleted later, outside any event that may still be
    // reaching it.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // The old buttons go with the old panel; keeping them would leave buttonWithTitle and bindKeys
    // holding deleted buttons.
    m_buttons.clear();
    if (m_style == Style::Alert) {
        buildAlert();
    } else {
        buildSheet();
    }
    // After the build, because the focus is chosen among the new buttons.
    bindKeys();
}

// The first Cancel-style action; failing that, a lone Default action; else -1. E.g. [OK] gives 0,
// [Delete] gives -1, [Delete, Cancel] gives 1.
int UIAlertController::cancelIndex() const {
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].style() == UIAlertAction::Style::Cancel) {
            return i;
        }
    }
    // A notice with one button: Escape acknowledges it.
    if (m_actions.size() == 1 && m_actions[0].style() == UIAlertAction::Style::Default) {
        return 0;
    }
    return -1;
}

// The only Default-style action. Two Default actions give -1 at once, even with a cancel. With no
// Default action, it falls back to cancelIndex only when nothing is destructive. E.g. [OK, Delete,
// Cancel] gives 0, [Cancel] gives 0, [Delete, Cancel] gives -1.
int UIAlertController::safeIndex() const {
    int safe = -1;
    bool destructive = false;
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].style() == UIAlertAction::Style::Default) {
            if (safe >= 0) {
                return -1; // two ways on: the user picks one
            }
            safe = i;
        }
        destructive = destructive || m_actions[i].style() == UIAlertAction::Style::Destructive;
    }
    if (safe < 0 && !destructive) {
        safe = cancelIndex();
    }
    return safe;
}

void UIAlertController::bindKeys() {
    UIView* cover = view();
    // Turns an index into a key callback; -1 gives an empty function, so that key presses nothing.
    const auto pressing = [this](int index) -> std::function<void()> {
        if (index < 0) {
            return {};
        }
        // Guarded by QPointer: a key that arrives after the controller is destroyed does nothing.
        return [self = QPointer<UIAlertController>(this), index] {
            if (self) {
                self->press(index);
            }
        };
    };
    KeyboardFocus::makeLayer(cover, pressing(cancelIndex()), pressing(safeIndex()));
    // The focus starts where Enter acts, never on a destructive button.
    const int first = safeIndex() >= 0 ? safeIndex() : cancelIndex();
    UIButton* focused = nullptr;
    for (UIButton* button : std::as_const(m_buttons)) {
        // Tags hold action indexes, set in makeButton.
        if (first >= 0 && button->tag() == first) {
            focused = button;
        }
    }
    KeyboardFocus::setPreferredFocus(cover, focused);
}

UIButton* UIAlertController::makeButton(int index, const QRectF& frame) {
    const UIAlertAction& action = m_actions[index];
    auto* button = new UIButton(frame);
    button->setTitle(action.title());
    const bool cancel = action.style() == UIAlertAction::Style::Cancel;
    // Sheet buttons use 20, alert buttons 17; only the cancel button is bold.
    button->setTitleFont(cancel ? UIFont::boldSystemFontOfSize(m_style == Style::Alert ? 17 : 20)
                                : UIFont::systemFontOfSize(m_style == Style::Alert ? 17 : 20));
    button->setTitleColor(action.style() == UIAlertAction::Style::Destructive ? UIColor::systemRedColor()
                                                                              : UIColor::systemBlueColor());
    button->setBackgroundImage(filled(highlightColor), UIButton::Highlighted);
    // The controller is the context, so a click after it is gone runs nothing.
    button->addTarget(this, [this, index] { press(index); });
    // bindKeys finds the focus button by this tag.
    button->setTag(index);
    m_buttons.append(button);
    return button;
}

void UIAlertController::buildAlert() {
    UIView* cover = view();
    m_panel = new UIView(QRectF(0, 0, alertWidth, 0));
    m_panel->setBackgroundColor(panelColor);
    m_panel->setCornerRadius(13);
    m_panel->setClipsToBounds(true);
    // 20 of padding above the texts, and 20 more below them only when there is text.
    double y = 20;
    const double textHeight = addTexts(m_panel, title(), m_message, alertWidth, y);
    y += textHeight + (textHeight > 0 ? 20 : 0);

    // Two buttons sit side by side, the cancel button on the left; more are stacked, cancel last.
    QList<int> order;
    // Non-cancel actions in the order they were added. Cancel actions follow, or lead when exactly
    // two actions exist. E.g. [OK, Cancel] gives [1, 0], cancel on the left; [Delete, Keep,
    // Cancel] gives [0, 1, 2].
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].style() != UIAlertAction::Style::Cancel) {
            order.append(i);
        }
    }
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].style() == UIAlertAction::Style::Cancel) {
            m_actions.size() == 2 ? order.prepend(i) : order.append(i);
        }
    }
    // Two halves side by side; the right button starts 0.5 further on, leaving room for the
    // vertical line at the middle.
    if (order.size() == 2) {
        hairline(m_panel, QRectF(0, y, alertWidth, 0.5));
        m_panel->addSubview(makeButton(order[0], QRectF(0, y + 0.5, alertWidth / 2, buttonHeight)));
        m_panel->addSubview(
            makeButton(order[1], QRectF(alertWidth / 2 + 0.5, y + 0.5, alertWidth / 2 - 0.5, buttonHeight)));
        hairline(m_panel, QRectF(alertWidth / 2, y, 0.5, buttonHeight + 0.5));
        y += buttonHeight + 0.5;
    } else {
        // Each row has a line above it, so a row is 44.5 high.
        for (int index : order) {
            hairline(m_panel, QRectF(0, y, alertWidth, 0.5));
            m_panel->addSubview(makeButton(index, QRectF(0, y + 0.5, alertWidth, buttonHeight)));
            y += buttonHeight + 0.5;
        }
    }
    const QRectF bounds = cover->bounds();
    // Capped at the cover's height less 40, leaving at least 20 above and below; the panel clips,
    // so rows past the cap are cut off. E.g. a cover 300 high and y = 400 give height 260 at top
    // 20.
    const double height = std::min(y, bounds.height() - 40);
    m_panel->setFrame(
        QRectF((bounds.width() - alertWidth) / 2, (bounds.height() - height) / 2, alertWidth, height));
    // Free margins on every side keep the box centred when the cover is resized.
    m_panel->setAutoresizingMask(UIView::FlexibleLeftMargin | UIView::FlexibleRightMargin |
                                 UIView::FlexibleTopMargin | UIView::FlexibleBottomMargin);
    cover->addSubview(m_panel);
}

void UIAlertController::buildSheet() {
    UIView* cover = view();
    const QRectF bounds = cover->bounds();
    // Full width less 8 on each side.
    const double width = bounds.width() - 2 * margin;
    m_panel = new UIView(QRectF(margin, 0, width, 0));
    // A free top margin keeps the sheet at the bottom while the cover resizes; the width follows
    // the cover.
    m_panel->setAutoresizingMask(UIView::FlexibleTopMargin | UIView::FlexibleWidth);

    auto* group = new UIView(QRectF(0, 0, width, 0));
    group->setBackgroundColor(panelColor);
    group->setCornerRadius(13);
    group->setClipsToBounds(true);
    double y = 0;
    // Texts start 14 down, and 14 more follows them; with no text the first button starts at 0.
    const double textHeight = addTexts(group, title(), m_message, width, 14);
    if (textHeight > 0) {
        y = 14 + textHeight + 14;
    }
    // Cancel actions stay out of the grouped rows; if there are several, the last one found gets
    // the separate block.
    int cancelIndex = -1;
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].style() == UIAlertAction::Style::Cancel) {
            cancelIndex = i;
            continue;
        }
        // Lines only between rows, never above a first button that has no text over it.
        if (y > 0) {
            hairline(group, QRectF(0, y, width, 0.5));
            y += 0.5;
        }
        group->addSubview(makeButton(i, QRectF(0, y, width, sheetButtonHeight)));
        y += sheetButtonHeight;
    }
    group->setFrame(QRectF(0, 0, width, y));
    m_panel->addSubview(group);
    double total = y;
    if (cancelIndex >= 0) {
        // The cancel button sits in its own rounded block, one margin below the group.
        auto* cancel = new UIView(QRectF(0, y + margin, width, sheetButtonHeight));
        cancel->setBackgroundColor(UIColor::whiteColor());
        cancel->setCornerRadius(13);
        cancel->setClipsToBounds(true);
        cancel->addSubview(makeButton(cancelIndex, QRectF(0, 0, width, sheetButtonHeight)));
        m_panel->addSubview(cancel);
        total = y + margin + sheetButtonHeight;
    }
    // Pinned one margin above the cover's bottom. E.g. three buttons and no text give y = 57 +
    // 57.5 + 57.5 = 172; with cancel, total = 172 + 8 + 57 = 237, so a cover 600 high puts the top
    // at 355.
    m_panel->setFrame(QRectF(margin, bounds.height() - total - margin, width, total));
    cover->addSubview(m_panel);
}

void UIAlertController::press(int index) {
    // m_pressed is never cleared, so the controller answers one press only; indexes outside the
    // list are ignored.
    if (m_pressed || index < 0 || index >= m_actions.size()) {
        return;
    }
    m_pressed = true;
    // A local copy, so the handler below does not reach into m_actions once dismissal has begun.
    const UIAlertAction action = m_actions[index];
    // Closed first, as the platform does; the handler may present the next screen.
    dismissViewControllerAnimated(true);
    if (action.handler()) {
        action.handler()(action);
    }
}

} // namespace platform
