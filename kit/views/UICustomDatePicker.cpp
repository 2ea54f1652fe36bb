/*
 * Builds a date overlay in code and places it over a host view. The overlay is tagged kTag, so
 * each host holds at most one. Cancel, Escape, confirm and Enter all end in dismissBtnAction or
 * confirmBtnAction. Each of these runs its block at most once and then takes the overlay off the
 * host; a call after removal does nothing.
 */
#include "kit/views/UICustomDatePicker.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <cmath>

using platform::UIButton;
using platform::UIColor;
using platform::UIDatePicker;
using platform::UIFont;
using platform::UILabel;
using platform::UIView;

namespace {
// These sizes are on the 375 × 667 canvas and are scaled to the host by the autoresizing masks.
constexpr double kPanelHeight = 260;
constexpr double kBarHeight = 44;
constexpr double kCanvasWidth = 375;
constexpr double kCanvasHeight = 667;
} // namespace

UICustomDatePicker::UICustomDatePicker(const QRectF& frame) : UIView(frame) {}

UICustomDatePicker* UICustomDatePicker::loadFromInterfaceFile() {
    // Laid out on a phone-sized canvas; the autoresizing masks carry it to the host's size.
    auto* overlay = new UICustomDatePicker(QRectF(0, 0, kCanvasWidth, kCanvasHeight));
    overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));

    // The panel sits at y 667 - 260 = 407. Its flexible top margin keeps it at the bottom as the
    // host's height changes.
    auto* bottom = new UIView(QRectF(0, kCanvasHeight - kPanelHeight, kCanvasWidth, kPanelHeight));
    bottom->setBackgroundColor(UIColor::whiteColor());
    bottom->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleTopMargin);
    overlay->addSubview(bottom);

    auto* bar = new UIView(QRectF(0, 0, kCanvasWidth, kBarHeight));
    bar->setBackgroundColor(UIColor::colorWithWhite(0.96, 1));
    bar->setAutoresizingMask(UIView::FlexibleWidth);
    bottom->addSubview(bar);

    // A half-point line along the bar's bottom edge.
    auto* line = new UIView(QRectF(0, kBarHeight - 0.5, kCanvasWidth, 0.5));
    line->setBackgroundColor(QColor(0, 0, 0, 30));
    line->setAutoresizingMask(UIView::FlexibleWidth);
    bar->addSubview(line);

    auto* cancel = new UIButton(QRectF(8, 0, 64, kBarHeight));
    cancel->setTitle(QStringLiteral("取消"));
    cancel->setTitleFont(UIFont::systemFontOfSize(17));
    cancel->setTitleColor(UIColor::darkGrayColor());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    bar->addSubview(cancel);

    // The button sits 8 points from the right edge at x 303, and its flexible left margin keeps it
    // there as the width grows.
    auto* confirm = new UIButton(QRectF(kCanvasWidth - 72, 0, 64, kBarHeight));
    confirm->setTitle(QStringLiteral("确定"));
    confirm->setTitleFont(UIFont::systemFontOfSize(17));
    confirm->setTitleColor(UIColor::systemRedColor());
    confirm->setAutoresizingMask(UIView::FlexibleLeftMargin);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    bar->addSubview(confirm);

    // The picker fills the rest of the panel: 260 - 44 = 216 points.
    auto* picker = new UIDatePicker(QRectF(0, kBarHeight, kCanvasWidth, kPanelHeight - kBarHeight));
    picker->setDatePickerMode(UIDatePicker::Mode::DateAndTime);
    picker->setAutoresizingMask(UIView::FlexibleWidth);
    bottom->addSubview(picker);

    overlay->m_bottomView = bottom;
    overlay->m_datePicker = picker;
    // The overlay is the context of both targets and owns the buttons through the view tree.
    cancel->addTarget(overlay, [overlay] { overlay->dismissBtnAction(); });
    confirm->addTarget(overlay, [overlay] { overlay->confirmBtnAction(); });
    // Escape cancels and Enter confirms, as the two buttons do.
    platform::KeyboardFocus::makeLayer(
        overlay, [overlay] { overlay->dismissBtnAction(); }, [overlay] { overlay->confirmBtnAction(); });
    return overlay;
}

void UICustomDatePicker::showCustomDatePickerAtView(UIView* host, const std::optional<QDateTime>& curDate,
                                                    const std::optional<QDateTime>& minDate,
                                                    DateBlock choosedDateBlock, CancelBlock cancelBlock) {
    if (!host) {
        return;
    }
    // The tag lookup can return the host itself, and that must not be removed. The replaced
    // overlay is removed without calling its blocks.
    if (UIView* old = host->viewWithTag(kTag); old && old != host) {
        old->removeFromSuperview();
    }
    UICustomDatePicker* overlay = loadFromInterfaceFile();
    overlay->setTag(kTag);
    // Passing nullopt leaves the picker with no lower bound.
    overlay->m_datePicker->setMinimumDate(minDate);
    // Clock::now() gives seconds; here they become whole milliseconds in local time, so 1.5
    // becomes 1500.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(platform::Clock::now() * 1000.0)), Qt::LocalTime);
    // An invalid current date falls back to the present, just as a missing one does.
    overlay->m_datePicker->setDate(curDate && curDate->isValid() ? *curDate : now);
    overlay->m_datePicker->setPreferredDatePickerStyle(UIDatePicker::Style::Wheels);
    // Pinned to all four edges of the host.
    overlay->setFrame(host->bounds());
    overlay->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    host->addSubview(overlay);
    // An empty block leaves its member empty, so that button just closes the overlay.
    if (choosedDateBlock) {
        overlay->m_dateBlock = std::move(choosedDateBlock);
    }
    if (cancelBlock) {
        overlay->m_cancelBlock = std::move(cancelBlock);
    }
}

void UICustomDatePicker::confirmBtnAction() {
    // With no parent the overlay has already closed, so a second tap or key press reports nothing.
    if (!parentWidget()) {
        return; // already removed: a late second tap reports nothing
    }
    if (m_dateBlock && m_datePicker) {
        // The copy keeps the call intact if the block replaces m_dateBlock.
        const DateBlock block = m_dateBlock;
        block(m_datePicker->date());
    }
    // The overlay leaves the host only after the block has run.
    removeFromSuperview();
}

void UICustomDatePicker::dismissBtnAction() {
    if (!parentWidget()) {
        return;
    }
    if (m_cancelBlock) {
        // The block is copied for the same reason as in confirmBtnAction.
        const CancelBlock block = m_cancelBlock;
        block();
    }
    removeFromSuperview();
}
