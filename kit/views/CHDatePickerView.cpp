/*
 * Builds a full-window overlay holding a clear shade and a bottom panel, then drives its whole
 * life from creation to removal. The constructor runs setupConfig before setupUI, so the
 * reloadData calls made while configuring find no wheel and only fix date() to now. The wheel is
 * first filled when show() calls reloadData. show() and dismiss() share one animation through
 * animate(), and layoutPanel() places the panel either parked just below the bottom edge or
 * raised. Once m_closing is set, nothing can reopen the picker or report from it again.
 */
#include "kit/views/CHDatePickerView.h"

// The date picker's sheet: creating it on the key window, laying out its panel, its properties,
// sliding it in and out, and what the bar's buttons and the shade do. The wheel's columns live in
// CHDatePickerViewColumns.cpp, the rule that reads a date from the wheels in
// CHDatePickerViewSelection.cpp.

#include "kit/views/DatePickerBundle.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <cmath>

using platform::UIAppearance;
using platform::UIButton;
using platform::UIColor;
using platform::UIFont;
using platform::UILabel;
using platform::UIView;
using platform::UIWindow;

namespace {
// Key under which UIAppearance stores the app-wide defaults that setupUI reads back.
const QString kClassName = QStringLiteral("CHDatePickerView");
const QString kTextColor = QStringLiteral("textColor");
const QString kSingleRowTextColor = QStringLiteral("singleRowTextColor");
const QString kOrientationNotification =
    QStringLiteral("UIApplicationDidChangeStatusBarOrientationNotification");

// The panel is kBarHeight plus kWheelHeight, 264 points tall, and slides by that amount.
constexpr double kBarHeight = 44;
constexpr double kWheelHeight = 220;
constexpr double kButtonInset = 13;
constexpr double kSlideSeconds = 0.25;

// The shade's target colour when shown: 25% white at half opacity. dismiss() fades only its alpha
// back to zero.
const UIColor kShadeShown = UIColor::colorWithWhite(0.25, 0.5);

// Both ends are inclusive, so range(1, 12) gives the 12 values 1 through 12. If to is below from,
// the result is empty.
std::vector<int> range(int from, int to) {
    std::vector<int> values;
    values.reserve(size_t(to - from + 1));
    for (int v = from; v <= to; ++v) {
        values.push_back(v);
    }
    return values;
}

} // namespace

// Only pickers created after this call see the colour, because setupUI reads it once as each
// picker joins the window.
void CHDatePickerView::Appearance::setTextColor(const UIColor& color) {
    UIAppearance::setValue(kClassName, kTextColor, color.color());
}

void CHDatePickerView::Appearance::setSingleRowTextColor(const UIColor& color) {
    UIAppearance::setValue(kClassName, kSingleRowTextColor, color.color());
}

CHDatePickerView::Appearance CHDatePickerView::appearance() {
    return {};
}

// setupConfig must run first, since setupUI reads the colours and value lists it prepares.
CHDatePickerView::CHDatePickerView(const QRectF& frame) : UIView(frame, nullptr) {
    setupConfig();
    setupUI();
}

// Stops a running slide before teardown, so no step or done lambda runs against a picker whose
// children are being destroyed.
CHDatePickerView::~CHDatePickerView() {
    if (m_animation) {
        m_animation->stop();
    }
}

// --- creation -----------------------------------------------------------------------------------

void CHDatePickerView::setupConfig() {
    // The observer calls back into this picker whenever the orientation notification is posted.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kOrientationNotification,
        [this](const platform::Notification&) { applicationDidChangeStatusBarOrientationNotification(); });
    // Both setters call reloadData, which finds m_pickerView still null and only makes date()
    // settle on now. Style 3 gives the columns Year, Month, Day.
    setDateTextShowType(2);
    setDateStyle(3);
    m_allowTapToDissmiss = true;
    // Row index is value minus 1 for the lists that start at 1, so year 2024 sits on row 2023.
    m_years = range(1, 10000);
    m_months = range(1, 12);
    m_days = range(1, 31);
    m_hours = range(0, 23);
    m_minutes = range(0, 59);
    m_seconds = range(0, 59);
    // The 12-hour wheel runs 0 to 11, and HalfOfDay uses row 0 for AM and row 1 for PM.
    m_hoursShorts = range(0, 11);
    m_AMPMs = range(0, 1);
}

void CHDatePickerView::setupUI() {
    // With no key window the picker is built but never attached, and its frame stays the one
    // passed to the constructor.
    UIWindow* window = UIWindow::keyWindow();
    if (window) {
        window->addSubview(this);
        setFrame(window->bounds());
        // A new root (the lock screen) must not find an old sheet still usable above it.
        connect(window, &UIWindow::rootViewControllerChanged, this, &CHDatePickerView::closeWithoutReport);
    }
    // Stays hidden until show(). The autoresizing mask keeps it covering the window when the
    // window resizes.
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    hide();
    // Escape cancels, Enter confirms the date the wheels show, as the bar's two buttons do.
    platform::KeyboardFocus::makeLayer(
        this, [this] { buttonCancelClick(); }, [this] { buttonConfirmClick(); });
    // App-wide defaults reach the picker as it joins the window; the caller may still replace them.
    if (const auto color = UIAppearance::value(kClassName, kTextColor)) {
        m_textColor = UIColor(color->value<QColor>());
    }
    if (const auto color = UIAppearance::value(kClassName, kSingleRowTextColor)) {
        m_singleRowTextColor = UIColor(color->value<QColor>());
    }

    // The shade covers the whole picker and stays clear until show() fades it in. Its presses
    // reach eventFilter, which turns them into taps.
    m_viewShade = new UIView(bounds());
    m_viewShade->setBackgroundColor(UIColor::clearColor());
    m_viewShade->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_viewShade->installEventFilter(this);
    addSubview(m_viewShade);

    // The panel gets its frame only in layoutPanel; children are added here with empty frames.
    m_viewBottom = new UIView();
    m_viewBottom->setBackgroundColor(UIColor::whiteColor());
    addSubview(m_viewBottom);

    m_viewButtonBackground = new UIView();
    m_viewButtonBackground->setBackgroundColor(UIColor::colorWithWhite(0.9, 1));
    m_viewBottom->addSubview(m_viewButtonBackground);

    m_buttonConfirm = new UIButton();
    m_buttonConfirm->setTitle(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("Confirm")));
    m_buttonConfirm->setTitleFont(UIFont::systemFontOfSize(18));
    m_buttonConfirm->setTitleColor(UIColor::redColor());
    m_viewButtonBackground->addSubview(m_buttonConfirm);

    m_buttonCancel = new UIButton();
    m_buttonCancel->setTitle(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("Cancel")));
    m_buttonCancel->setTitleFont(UIFont::systemFontOfSize(18));
    m_buttonCancel->setTitleColor(UIColor::darkGrayColor());
    m_viewButtonBackground->addSubview(m_buttonCancel);

    m_labelTitle = new UILabel();
    m_labelTitle->setTextAlignment(Qt::AlignHCenter);
    m_labelTitle->setFont(UIFont::boldSystemFontOfSize(17));
    m_labelTitle->setTextColor(QColor(51, 51, 51));
    m_viewButtonBackground->addSubview(m_labelTitle);

    m_viewButtonBackgroundBottomLine = new UIView();
    m_viewButtonBackgroundBottomLine->setBackgroundColor(QColor(0, 0, 0, 30));
    m_viewButtonBackground->addSubview(m_viewButtonBackgroundBottomLine);

    // The wheel sits under the bar, inside the panel. The picker itself is its data source and
    // delegate.
    m_pickerView = new CHPickerView(QRectF(0, kBarHeight, width(), kWheelHeight));
    m_pickerView->setDataSource(this);
    m_pickerView->setDelegate(this);
    m_viewBottom->addSubview(m_pickerView);
    // The wheels take the arrows as soon as the picker shows.
    platform::KeyboardFocus::setPreferredFocus(this, m_pickerView);

    m_viewTextBackground = new UIView();
    m_viewTextBackground->setUserInteractionEnabled(false); // the band must not stop the wheel's drags
    m_pickerView->addSubview(m_viewTextBackground);

    m_buttonConfirm->addTarget(this, [this] { buttonConfirmClick(); });
    m_buttonCancel->addTarget(this, [this] { buttonCancelClick(); });

    // Parks the panel just below the bottom edge so show() has a starting point to slide from.
    layoutPanel(false);
}

// --- layout -------------------------------------------------------------------------------------

void CHDatePickerView::layoutPanel(bool shown) {
    const double w = width();
    const double h = height();
    // The panel's full height, bar plus wheel, which is 264.
    const double panel = kBarHeight + kWheelHeight;
    // Shown, the panel's top is at h − 264; parked, it is at h, just off screen. With h = 800 that
    // is y 536 or y 800.
    m_viewBottom->setFrame(QRectF(0, shown ? h - panel : h, w, panel));
    m_viewButtonBackground->setFrame(QRectF(0, 0, w, kBarHeight));
    // A button's width is its title's advance, rounded up, plus 8 points of padding.
    auto buttonWidth = [](UIButton* b) {
        return std::ceil(QFontMetricsF(b->titleFont()).horizontalAdvance(b->currentTitle())) + 8;
    };
    const double confirmWidth = buttonWidth(m_buttonConfirm);
    const double cancelWidth = buttonWidth(m_buttonCancel);
    m_buttonConfirm->setFrame(QRectF(w - kButtonInset - confirmWidth, 0, confirmWidth, kBarHeight));
    m_buttonCancel->setFrame(QRectF(kButtonInset, 0, cancelWidth, kBarHeight));
    // The title is inset from both sides by the wider button's width, so it stays centred. With w
    // 375 and both buttons 40 wide, side is 61 and the title is 253 wide.
    const double side = kButtonInset + std::max(confirmWidth, cancelWidth) + 8;
    m_labelTitle->setFrame(QRectF(side, 0, std::max(0.0, w - 2 * side), kBarHeight));
    m_viewButtonBackgroundBottomLine->setFrame(QRectF(0, kBarHeight - 0.5, w, 0.5));
    m_pickerView->setFrame(QRectF(0, kBarHeight, w, kWheelHeight));
    // Centres the band on the selected row: (220 − 40) / 2 puts it at y 90.
    m_viewTextBackground->setFrame(QRectF(0, (kWheelHeight - wheelRowHeight) / 2, w, wheelRowHeight));
}

void CHDatePickerView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    // layoutSubviews can run from the base constructor before setupUI has built the panel; the
    // null check skips it then.
    if (m_viewBottom) {
        layoutPanel(isVisible() && !m_closing);
    }
}

// --- properties ---------------------------------------------------------------------------------

void CHDatePickerView::setDateComponents(const QList<int>& components) {
    // Any list is accepted, including codes outside 0–7, which then get zero rows.
    m_dateComponents = components;
    reloadData();
}

void CHDatePickerView::setDateStyle(uint style) {
    m_dateStyle = style;
    // A style above 20 is stored, but the columns stay as they were.
    if (style <= 20) {
        setDateComponents(componentsForStyle(style));
    }
}

void CHDatePickerView::setDateTextShowType(uint type) {
    m_dateTextShowType = type;
    reloadData();
}

CHDatePickerViewDelegate* CHDatePickerView::delegate() const {
    // A QObject delegate is tracked through QPointer, so once it is destroyed this returns null
    // instead of a dangling pointer. Other delegates are returned as given.
    if (m_delegateIsObject && !m_delegateObject) {
        return nullptr;
    }
    return m_delegate;
}

void CHDatePickerView::setDelegate(CHDatePickerViewDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

QFont CHDatePickerView::textFont() {
    // Falls back to a 14-point system font and keeps it, so later reads return the same font.
    if (!m_textFont) {
        m_textFont = UIFont::systemFontOfSize(14);
    }
    return *m_textFont;
}

UIColor CHDatePickerView::textColor() {
    if (!m_textColor) {
        m_textColor = UIColor::blackColor(); // the platform's dark text colour
    }
    return *m_textColor;
}

QFont CHDatePickerView::singleRowTextFont() {
    if (!m_singleRowTextFont) {
        // Copies the row font at its first read only. A setTextFont after that no longer reaches
        // the band.
        m_singleRowTextFont = textFont();
    }
    return *m_singleRowTextFont;
}

UIColor CHDatePickerView::singleRowTextColor() {
    if (!m_singleRowTextColor) {
        m_singleRowTextColor = textColor();
    }
    return *m_singleRowTextColor;
}

QDateTime CHDatePickerView::date() {
    if (!m_date) {
        // Now, truncated to whole seconds: Clock::now() is floored before being scaled to
        // milliseconds, in local time.
        const auto ms = qint64(std::floor(platform::Clock::now())) * 1000;
        m_date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    }
    return *m_date;
}

bool CHDatePickerView::isPickerViewSeparatorHidden() const {
    return m_pickerView->isPickerViewSeparatorHidden();
}

void CHDatePickerView::setPickerViewSeparatorHidden(bool hidden) {
    m_pickerView->setPickerViewSeparatorHidden(hidden);
}

std::optional<UIColor> CHDatePickerView::pickerViewSeparatorColor() const {
    return m_pickerView->pickerViewSeparatorColor();
}

void CHDatePickerView::setPickerViewSeparatorColor(const std::optional<UIColor>& color) {
    m_pickerView->setPickerViewSeparatorColor(color);
}

// --- showing and closing ------------------------------------------------------------------------

void CHDatePickerView::animate(double seconds, std::function<void(double)> step, std::function<void()> done) {
    // Only one slide runs at a time. A dismiss during show() drops show's animation along with its
    // callbacks.
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
        m_animation = nullptr;
    }
    // AnimationSpeed::scale() can shorten or zero every slide.
    const double duration = seconds * platform::AnimationSpeed::scale();
    // With no duration, the final frame is applied at once, and done is handed to MainQueue::after
    // instead of being called directly.
    if (duration <= 0) {
        step(1.0);
        platform::MainQueue::after(0, this, std::move(done));
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // A duration under 1 ms is raised to 1 ms.
    m_animation->setDuration(qMax(1, int(duration * 1000)));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step is bound to this picker, so the connections end when the picker is destroyed.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, std::move(done));
    m_animation->start();
}

void CHDatePickerView::show() {
    // A sheet that is closing or closed cannot be shown again; callers make a new picker instead.
    if (m_closing) {
        return;
    }
    setVisible(true);
    raise();
    // Keeps the window's overlays above the picker after raise().
    if (auto* window = qobject_cast<UIWindow*>(parentWidget())) {
        window->raiseOverlays();
    }
    // The slide always starts from the parked y, not from the panel's current frame.
    const double parkedY = height();
    const double shownY = height() - (kBarHeight + kWheelHeight);
    const QColor from = m_viewShade->backgroundColor().color();
    animate(
        kSlideSeconds,
        [this, parkedY, shownY, from](double t) {
            const QRectF f = m_viewBottom->frame();
            m_viewBottom->setFrame(QRectF(f.x(), parkedY + (shownY - parkedY) * t, f.width(), f.height()));
            const QColor to = kShadeShown.color();
            // Blends each RGBA channel from the shade's current colour toward kShadeShown by t,
            // which has already been eased by OutCubic.
            m_viewShade->setBackgroundColor(
                QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                 float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                 float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                 float(from.alphaF() + (to.alphaF() - from.alphaF()) * t)));
        },
        [] {});
    // Turns the wheels to date() and rebuilds the band after the slide has started.
    reloadData();
}

void CHDatePickerView::dismiss() {
    if (m_closing) {
        return;
    }
    // Set before the slide, so confirm, show and repeated dismissals are ignored while the panel
    // moves.
    m_closing = true;
    // Starts from the panel's current y, so a dismiss in the middle of show() slides down from
    // where the panel is.
    const double fromY = m_viewBottom->frame().y();
    const double parkedY = height();
    const QColor from = m_viewShade->backgroundColor().color();
    animate(
        kSlideSeconds,
        [this, fromY, parkedY, from](double t) {
            const QRectF f = m_viewBottom->frame();
            m_viewBottom->setFrame(QRectF(f.x(), fromY + (parkedY - fromY) * t, f.width(), f.height()));
            // Keeps the shade's RGB and scales only its alpha toward zero.
            QColor c = from;
            c.setAlphaF(float(from.alphaF() * (1 - t)));
            m_viewShade->setBackgroundColor(c);
        },
        [this] {
            // Detaches only after the slide finishes, so the panel is seen leaving.
            hide();
            removeFromSuperview();
        });
}

void CHDatePickerView::closeWithoutReport() {
    // No slide and no report: the picker disappears at once, and m_closing blocks any later
    // confirm.
    if (m_animation) {
        m_animation->stop();
    }
    m_closing = true;
    hide();
    removeFromSuperview();
}

void CHDatePickerView::buttonConfirmClick() {
    // One report per sheet: a second tap while the panel slides away is ignored.
    if (m_closing) {
        return;
    }
    refreshSelectDate();
    // Copied after refreshSelectDate has applied the month length and the bounds, so the block and
    // the delegate get the same value.
    const QDateTime chosen = m_selectDate;
    const DateComponents components = DatePickerDates::ch_getComponents(chosen);
    // Watches for the block destroying this picker, so nothing below touches a freed object.
    QPointer<CHDatePickerView> self(this);
    if (m_didSelectDateBlock) {
        // Runs a copy, so the block can replace m_didSelectDateBlock without destroying the
        // function that is running.
        const DidSelectDateBlock block = m_didSelectDateBlock;
        block(chosen, components);
    }
    // If the block destroyed the picker, the delegate is not told.
    if (!self) {
        return;
    }
    if (CHDatePickerViewDelegate* d = delegate()) {
        d->datePickerViewDidSelectDate(chosen, components);
    }
    // The delegate can also destroy the picker, so self is checked again before dismissing.
    if (self) {
        dismiss();
    }
}

void CHDatePickerView::buttonCancelClick() {
    dismiss();
}

void CHDatePickerView::viewShadeTap() {
    // With m_allowTapToDissmiss false, shade taps do nothing, but the shade still swallows them.
    if (m_allowTapToDissmiss) {
        dismiss();
    }
}

void CHDatePickerView::applicationDidChangeStatusBarOrientationNotification() {
    // Refits to the window's new bounds and keeps the panel raised or parked, as it was before.
    if (auto* window = qobject_cast<UIWindow*>(parentWidget())) {
        setFrame(window->bounds());
    }
    layoutPanel(isVisible() && !m_closing);
    // Column positions change with the width, so the band's unit labels are rebuilt.
    refreshViewTextBackground();
}

bool CHDatePickerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewShade) {
        // The press is swallowed and only remembered; a tap counts at the release.
        if (event->type() == QEvent::MouseButtonPress) {
            m_shadePressed = true;
            return true;
        }
        // A press followed by a release inside the shade is a tap. Releasing outside just clears
        // the press.
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool inside =
                m_viewShade->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            const bool tap = m_shadePressed && inside;
            m_shadePressed = false;
            if (tap) {
                viewShadeTap();
            }
            // Releases are swallowed too, so nothing under the shade receives them.
            return true;
        }
    }
    // Every other object, and the shade's other events, fall through to the base filter.
    return UIView::eventFilter(watched, event);
}
