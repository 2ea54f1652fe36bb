#include "kit/views/CHDatePickerView.h"

#include "kit/views/DatePickerBundle.h"
#include "kit/views/DatePickerColumnLayout.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIWindow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <cmath>
#include <tuple>

using platform::UIAppearance;
using platform::UIButton;
using platform::UIColor;
using platform::UIFont;
using platform::UILabel;
using platform::UIPickerView;
using platform::UIView;
using platform::UIWindow;

namespace {
const QString kClassName = QStringLiteral("CHDatePickerView");
const QString kTextColor = QStringLiteral("textColor");
const QString kSingleRowTextColor = QStringLiteral("singleRowTextColor");
const QString kOrientationNotification =
    QStringLiteral("UIApplicationDidChangeStatusBarOrientationNotification");

constexpr double kBarHeight = 44;
constexpr double kWheelHeight = 220;
constexpr double kRowHeight = 40;
constexpr double kButtonInset = 13;
constexpr double kSlideSeconds = 0.25;

const UIColor kShadeShown = UIColor::colorWithWhite(0.25, 0.5);

std::vector<int> range(int from, int to) {
    std::vector<int> values;
    values.reserve(size_t(to - from + 1));
    for (int v = from; v <= to; ++v) {
        values.push_back(v);
    }
    return values;
}

auto fields(int y, int mo, int d, int h, int mi, int s) {
    return std::make_tuple(y, mo, d, h, mi, s);
}
auto fields(const DateComponents& c) {
    return fields(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

} // namespace

void CHDatePickerView::Appearance::setTextColor(const UIColor& color) {
    UIAppearance::setValue(kClassName, kTextColor, color.color());
}

void CHDatePickerView::Appearance::setSingleRowTextColor(const UIColor& color) {
    UIAppearance::setValue(kClassName, kSingleRowTextColor, color.color());
}

CHDatePickerView::Appearance CHDatePickerView::appearance() {
    return {};
}

CHDatePickerView::CHDatePickerView(const QRectF& frame) : UIView(frame, nullptr) {
    setupConfig();
    setupUI();
}

CHDatePickerView::~CHDatePickerView() {
    if (m_animation) {
        m_animation->stop();
    }
}

// --- creation -----------------------------------------------------------------------------------

void CHDatePickerView::setupConfig() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kOrientationNotification,
        [this](const platform::Notification&) { applicationDidChangeStatusBarOrientationNotification(); });
    setDateTextShowType(2);
    setDateStyle(3);
    m_allowTapToDissmiss = true;
    m_years = range(1, 10000);
    m_months = range(1, 12);
    m_days = range(1, 31);
    m_hours = range(0, 23);
    m_minutes = range(0, 59);
    m_seconds = range(0, 59);
    m_hoursShorts = range(0, 11);
    m_AMPMs = range(0, 1);
}

void CHDatePickerView::setupUI() {
    UIWindow* window = UIWindow::keyWindow();
    if (window) {
        window->addSubview(this);
        setFrame(window->bounds());
        // A new root (the lock screen) must not find an old sheet still usable above it.
        connect(window, &UIWindow::rootViewControllerChanged, this, &CHDatePickerView::closeWithoutReport);
    }
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    hide();
    // App-wide defaults reach the picker as it joins the window; the caller may still replace them.
    if (const auto color = UIAppearance::value(kClassName, kTextColor)) {
        m_textColor = UIColor(color->value<QColor>());
    }
    if (const auto color = UIAppearance::value(kClassName, kSingleRowTextColor)) {
        m_singleRowTextColor = UIColor(color->value<QColor>());
    }

    m_viewShade = new UIView(bounds());
    m_viewShade->setBackgroundColor(UIColor::clearColor());
    m_viewShade->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_viewShade->installEventFilter(this);
    addSubview(m_viewShade);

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

    m_pickerView = new CHPickerView(QRectF(0, kBarHeight, width(), kWheelHeight));
    m_pickerView->setDataSource(this);
    m_pickerView->setDelegate(this);
    m_viewBottom->addSubview(m_pickerView);

    m_viewTextBackground = new UIView();
    m_viewTextBackground->setUserInteractionEnabled(false); // the band must not stop the wheel's drags
    m_pickerView->addSubview(m_viewTextBackground);

    m_buttonConfirm->addTarget(this, [this] { buttonConfirmClick(); });
    m_buttonCancel->addTarget(this, [this] { buttonCancelClick(); });

    layoutPanel(false);
}

// --- layout -------------------------------------------------------------------------------------

void CHDatePickerView::layoutPanel(bool shown) {
    const double w = width();
    const double h = height();
    const double panel = kBarHeight + kWheelHeight;
    m_viewBottom->setFrame(QRectF(0, shown ? h - panel : h, w, panel));
    m_viewButtonBackground->setFrame(QRectF(0, 0, w, kBarHeight));
    auto buttonWidth = [](UIButton* b) {
        return std::ceil(QFontMetricsF(b->titleFont()).horizontalAdvance(b->currentTitle())) + 8;
    };
    const double confirmWidth = buttonWidth(m_buttonConfirm);
    const double cancelWidth = buttonWidth(m_buttonCancel);
    m_buttonConfirm->setFrame(QRectF(w - kButtonInset - confirmWidth, 0, confirmWidth, kBarHeight));
    m_buttonCancel->setFrame(QRectF(kButtonInset, 0, cancelWidth, kBarHeight));
    const double side = kButtonInset + std::max(confirmWidth, cancelWidth) + 8;
    m_labelTitle->setFrame(QRectF(side, 0, std::max(0.0, w - 2 * side), kBarHeight));
    m_viewButtonBackgroundBottomLine->setFrame(QRectF(0, kBarHeight - 0.5, w, 0.5));
    m_pickerView->setFrame(QRectF(0, kBarHeight, w, kWheelHeight));
    m_viewTextBackground->setFrame(QRectF(0, (kWheelHeight - kRowHeight) / 2, w, kRowHeight));
}

void CHDatePickerView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    if (m_viewBottom) {
        layoutPanel(isVisible() && !m_closing);
    }
}

// --- properties ---------------------------------------------------------------------------------

QList<int> CHDatePickerView::componentsForStyle(uint style) {
    uint index = 0;
    for (int first = 0; first <= 5; ++first) {
        for (int length = 6 - first; length >= 1; --length, ++index) {
            if (index == style) {
                QList<int> codes;
                for (int c = first; c < first + length; ++c) {
                    codes.append(c);
                }
                return codes;
            }
        }
    }
    return {};
}

void CHDatePickerView::setDateComponents(const QList<int>& components) {
    m_dateComponents = components;
    reloadData();
}

void CHDatePickerView::setDateStyle(uint style) {
    m_dateStyle = style;
    if (style <= 20) {
        setDateComponents(componentsForStyle(style));
    }
}

void CHDatePickerView::setDateTextShowType(uint type) {
    m_dateTextShowType = type;
    reloadData();
}

CHDatePickerViewDelegate* CHDatePickerView::delegate() const {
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

const std::vector<int>& CHDatePickerView::valuesForComponent(int code) const {
    static const std::vector<int> none;
    switch (code) {
    case Year:
        return m_years;
    case Month:
        return m_months;
    case Day:
        return m_days;
    case Hour:
        return m_hours;
    case Minute:
        return m_minutes;
    case Second:
        return m_seconds;
    case HourOfHalfDay:
        return m_hoursShorts;
    case HalfOfDay:
        return m_AMPMs;
    default:
        return none;
    }
}

// --- wheel --------------------------------------------------------------------------------------

int CHDatePickerView::numberOfComponentsInPickerView(UIPickerView*) {
    return int(m_dateComponents.size());
}

int CHDatePickerView::numberOfRowsInComponent(UIPickerView*, int component) {
    return int(valuesForComponent(m_dateComponents.value(component, -1)).size());
}

double CHDatePickerView::rowHeightForComponent(UIPickerView*, int) {
    return kRowHeight;
}

QString CHDatePickerView::unitText(int code) const {
    static const char* const keys[] = {"YearStr",   "MonthStr",  "DayStr", "HourStr",
                                       "MinuteStr", "SecondStr", "HourStr"};
    if (code < 0 || code > HourOfHalfDay) {
        return {};
    }
    return DatePickerBundle::ch_localizedStringForKey(QString::fromLatin1(keys[code]));
}

QString CHDatePickerView::valueText(int code, int row) const {
    if (code == HalfOfDay) {
        return DatePickerBundle::ch_localizedStringForKey(row == 0 ? QStringLiteral("AM")
                                                                   : QStringLiteral("PM"));
    }
    const std::vector<int>& values = valuesForComponent(code);
    if (row < 0 || size_t(row) >= values.size()) {
        return {};
    }
    return QString::number(values[size_t(row)]);
}

double CHDatePickerView::widthForComponent(UIPickerView* pickerView, int component) {
    std::vector<double> needs;
    needs.reserve(size_t(m_dateComponents.size()));
    for (const int code : m_dateComponents) {
        needs.push_back(columnNeed(code));
    }
    const std::vector<double> widths = DatePickerColumnLayout::widths(needs, pickerView->widthForColumns());
    return component >= 0 && size_t(component) < widths.size() ? widths[size_t(component)] : 0;
}

double CHDatePickerView::columnNeed(int code) {
    const QFontMetricsF rowMetrics(textFont());
    double widestValue = 0;
    if (code == HalfOfDay) {
        widestValue = std::max(rowMetrics.horizontalAdvance(valueText(code, 0)),
                               rowMetrics.horizontalAdvance(valueText(code, 1)));
    } else if (const std::vector<int>& values = valuesForComponent(code); !values.empty()) {
        // The lists rise, so the last value has the most digits; any digit may fill each place.
        double widestDigit = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            widestDigit = std::max(widestDigit, rowMetrics.horizontalAdvance(QLatin1Char(digit)));
        }
        widestValue = widestDigit * double(QString::number(values.back()).size());
    }
    if (m_dateTextShowType == 0) {
        // The band's labels are right-aligned: only the unit's visible text takes room.
        const QString unit = code == HalfOfDay ? QString() : unitText(code).trimmed();
        const double unitWidth =
            unit.isEmpty() ? 0 : QFontMetricsF(singleRowTextFont()).horizontalAdvance(unit);
        return DatePickerColumnLayout::needForUnitOnBand(widestValue, unitWidth);
    }
    const QString unit = m_dateTextShowType == 2 && code != HalfOfDay ? unitText(code) : QString();
    return DatePickerColumnLayout::needForRowText(widestValue + rowMetrics.horizontalAdvance(unit));
}

UIView* CHDatePickerView::viewForRow(UIPickerView*, int row, int component, UIView*) {
    const int code = m_dateComponents.value(component, -1);
    auto* label = new UILabel();
    label->setFont(textFont());
    label->setTextColor(textColor());
    label->setTextAlignment(Qt::AlignHCenter);
    const QString unit = m_dateTextShowType == 2 && code != HalfOfDay ? unitText(code) : QString();
    label->setText(valueText(code, row) + unit);
    return label;
}

void CHDatePickerView::didSelectRow(UIPickerView*, int, int) {
    refreshSelectDate();
}

// --- selection ----------------------------------------------------------------------------------

DatePickerSelection CHDatePickerView::resolveSelection(const QList<int>& codes, const QList<int>& rows,
                                                       const std::optional<QDateTime>& minimumDate,
                                                       const std::optional<QDateTime>& maximumDate) {
    DatePickerSelection s;
    int halfHour = 0;
    int half = 0;
    bool twelveHour = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const int r = rows.value(i, -1);
        auto value = [r](int plus) { return r < 0 ? 0 : r + plus; };
        switch (codes[i]) {
        case Year:
            s.year = value(1);
            break;
        case Month:
            s.month = value(1);
            break;
        case Day:
            s.day = value(1);
            break;
        case Hour:
            s.hour = value(0);
            break;
        case Minute:
            s.minute = value(0);
            break;
        case Second:
            s.second = value(0);
            break;
        case HourOfHalfDay:
            halfHour = value(0);
            twelveHour = true;
            break;
        case HalfOfDay:
            half = value(0);
            twelveHour = true;
            break;
        default:
            break;
        }
    }
    if (twelveHour) {
        s.hour = 12 * half + halfHour;
    }
    const int days = DatePickerDates::ch_getDays(DatePickerDates::ch_setYear(s.year, s.month));
    if (days > 0 && s.day > days) {
        s.clampedDay = days;
        s.day = days;
    }
    auto pullTo = [&s](const DateComponents& bound, DatePickerSelection::Bound which) {
        s.year = bound.year;
        s.month = bound.month;
        s.day = bound.day;
        s.hour = bound.hour;
        s.minute = bound.minute;
        s.second = bound.second;
        s.bound = which;
        s.boundComponents = bound;
    };
    if (maximumDate && maximumDate->isValid()) {
        const DateComponents max = DatePickerDates::ch_getComponents(*maximumDate);
        if (fields(s.year, s.month, s.day, s.hour, s.minute, s.second) > fields(max)) {
            pullTo(max, DatePickerSelection::Bound::Maximum);
        }
    }
    if (minimumDate && minimumDate->isValid()) {
        const DateComponents min = DatePickerDates::ch_getComponents(*minimumDate);
        if (fields(s.year, s.month, s.day, s.hour, s.minute, s.second) < fields(min)) {
            pullTo(min, DatePickerSelection::Bound::Minimum);
        }
    }
    return s;
}

void CHDatePickerView::refreshPickerViewWithDateComponents(const DateComponents& c, bool animated) {
    if (!m_pickerView) {
        return;
    }
    for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
        const int column = int(i);
        switch (m_dateComponents[i]) {
        case Year:
            m_pickerView->selectRow(c.year - 1, column, animated);
            break;
        case Month:
            m_pickerView->selectRow(c.month - 1, column, animated);
            break;
        case Day:
            m_pickerView->selectRow(c.day - 1, column, animated);
            break;
        case Hour:
            m_pickerView->selectRow(c.hour, column, animated);
            break;
        case Minute:
            m_pickerView->selectRow(c.minute, column, animated);
            break;
        case Second:
            m_pickerView->selectRow(c.second, column, animated);
            break;
        case HourOfHalfDay:
            m_pickerView->selectRow(c.hour >= 12 ? c.hour - 12 : c.hour, column, animated);
            break;
        case HalfOfDay:
            m_pickerView->selectRow(c.hour >= 12 ? 1 : 0, column, animated);
            break;
        default:
            break;
        }
    }
}

void CHDatePickerView::refreshSelectDate() {
    QList<int> rows;
    for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
        rows.append(m_pickerView ? m_pickerView->selectedRowInComponent(int(i)) : -1);
    }
    const DatePickerSelection s = resolveSelection(m_dateComponents, rows, m_minimumDate, m_maximumDate);
    if (s.clampedDay > 0 && m_pickerView) {
        for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
            if (m_dateComponents[i] == Day) {
                m_pickerView->selectRow(s.clampedDay - 1, int(i), true);
            }
        }
    }
    if (s.bound != DatePickerSelection::Bound::None) {
        refreshPickerViewWithDateComponents(s.boundComponents, true);
    }
    m_selectDate = DatePickerDates::ch_setYear(s.year, s.month == 0 ? 1 : s.month, s.day == 0 ? 1 : s.day,
                                               s.hour, s.minute, s.second);
}

void CHDatePickerView::refreshViewTextBackground() {
    if (!m_viewTextBackground) {
        return;
    }
    for (UIView* old : m_viewTextBackground->findChildren<UIView*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    if (m_dateTextShowType != 0) {
        return;
    }
    const double bandWidth = m_viewTextBackground->width();
    for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
        const int column = int(i);
        UIView* row = m_pickerView->viewForRow(m_pickerView->selectedRowInComponent(column), column);
        if (!row) {
            continue;
        }
        const double x = row->frame().x() - m_viewTextBackground->frame().x();
        const double right = bandWidth - (x + row->frame().width());
        auto* label = new UILabel();
        label->setTextAlignment(Qt::AlignRight);
        label->setText(unitText(m_dateComponents[i] == HalfOfDay ? -1 : m_dateComponents[i]));
        label->setTextColor(singleRowTextColor());
        label->setFont(singleRowTextFont());
        label->sizeToFit();
        const QSizeF size = label->frame().size();
        label->setFrame(QRectF(bandWidth - right - size.width(), (kRowHeight - size.height()) / 2,
                               size.width(), size.height()));
        m_viewTextBackground->addSubview(label);
    }
}

void CHDatePickerView::reloadData() {
    if (!m_pickerView) {
        date(); // the only lasting effect before the views exist: the date becomes now
        return;
    }
    m_pickerView->reloadAllComponents();
    refreshPickerViewWithDateComponents(DatePickerDates::ch_getComponents(date()), false);
    refreshSelectDate();
    refreshViewTextBackground();
}

void CHDatePickerView::setDate(const QDateTime& date, bool animated) {
    m_date = date;
    const qint64 seconds = date.toSecsSinceEpoch();
    if ((m_minimumDate && seconds <= m_minimumDate->toSecsSinceEpoch()) ||
        (m_maximumDate && seconds >= m_maximumDate->toSecsSinceEpoch())) {
        return;
    }
    refreshPickerViewWithDateComponents(DatePickerDates::ch_getComponents(date), animated);
    refreshSelectDate();
}

// --- showing and closing ------------------------------------------------------------------------

void CHDatePickerView::animate(double seconds, std::function<void(double)> step, std::function<void()> done) {
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
        m_animation = nullptr;
    }
    const double duration = seconds * platform::AnimationSpeed::scale();
    if (duration <= 0) {
        step(1.0);
        platform::MainQueue::after(0, this, std::move(done));
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(qMax(1, int(duration * 1000)));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, std::move(done));
    m_animation->start();
}

void CHDatePickerView::show() {
    if (m_closing) {
        return;
    }
    setVisible(true);
    raise();
    if (auto* window = qobject_cast<UIWindow*>(parentWidget())) {
        window->raiseOverlays();
    }
    const double parkedY = height();
    const double shownY = height() - (kBarHeight + kWheelHeight);
    const QColor from = m_viewShade->backgroundColor().color();
    animate(
        kSlideSeconds,
        [this, parkedY, shownY, from](double t) {
            const QRectF f = m_viewBottom->frame();
            m_viewBottom->setFrame(QRectF(f.x(), parkedY + (shownY - parkedY) * t, f.width(), f.height()));
            const QColor to = kShadeShown.color();
            m_viewShade->setBackgroundColor(
                QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                 float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                 float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                 float(from.alphaF() + (to.alphaF() - from.alphaF()) * t)));
        },
        [] {});
    reloadData();
}

void CHDatePickerView::dismiss() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    const double fromY = m_viewBottom->frame().y();
    const double parkedY = height();
    const QColor from = m_viewShade->backgroundColor().color();
    animate(
        kSlideSeconds,
        [this, fromY, parkedY, from](double t) {
            const QRectF f = m_viewBottom->frame();
            m_viewBottom->setFrame(QRectF(f.x(), fromY + (parkedY - fromY) * t, f.width(), f.height()));
            QColor c = from;
            c.setAlphaF(float(from.alphaF() * (1 - t)));
            m_viewShade->setBackgroundColor(c);
        },
        [this] {
            hide();
            removeFromSuperview();
        });
}

void CHDatePickerView::closeWithoutReport() {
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
    const QDateTime chosen = m_selectDate;
    const DateComponents components = DatePickerDates::ch_getComponents(chosen);
    QPointer<CHDatePickerView> self(this);
    if (m_didSelectDateBlock) {
        const DidSelectDateBlock block = m_didSelectDateBlock;
        block(chosen, components);
    }
    if (!self) {
        return;
    }
    if (CHDatePickerViewDelegate* d = delegate()) {
        d->datePickerViewDidSelectDate(chosen, components);
    }
    if (self) {
        dismiss();
    }
}

void CHDatePickerView::buttonCancelClick() {
    dismiss();
}

void CHDatePickerView::viewShadeTap() {
    if (m_allowTapToDissmiss) {
        dismiss();
    }
}

void CHDatePickerView::applicationDidChangeStatusBarOrientationNotification() {
    if (auto* window = qobject_cast<UIWindow*>(parentWidget())) {
        setFrame(window->bounds());
    }
    layoutPanel(isVisible() && !m_closing);
    refreshViewTextBackground();
}

bool CHDatePickerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewShade) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_shadePressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool inside =
                m_viewShade->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            const bool tap = m_shadePressed && inside;
            m_shadePressed = false;
            if (tap) {
                viewShadeTap();
            }
            return true;
        }
    }
    return UIView::eventFilter(watched, event);
}
