/*
 * Keeps one local date and time in whole minutes and mirrors it onto an owned UIPickerView, which
 * this object feeds as both data source and delegate. The mode decides which fields become wheel
 * columns, and each data-source answer is looked up by column through fields(). Every change,
 * whether from a setter or a turned wheel, goes through clamped() and then showDate(), which moves
 * each wheel to the stored value. Only wheel turns run the added actions.
 */
#include "platform/uikit/UIDatePicker.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIFont.h"

#include <cmath>

namespace platform {
namespace {
// Year rows run from year 1 at row 0 to year 9999, 9999 rows in all.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Converts to local time and drops seconds and milliseconds, so 10:30:45.5 becomes 10:30:00 local.
QDateTime wholeMinutes(const QDateTime& d) {
    const QDateTime local = d.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}
} // namespace

UIDatePicker::UIDatePicker(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    m_picker = new UIPickerView(bounds());
    m_picker->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_picker->setTitleFont(UIFont::systemFontOfSize(20));
    m_picker->setDataSource(this);
    m_picker->setDelegate(this);
    addSubview(m_picker);
    // The current time, truncated to the minute. Components are reloaded before showDate so that
    // there are rows to select.
    m_date = wholeMinutes(QDateTime::fromMSecsSinceEpoch(qint64(Clock::now() * 1000.0), Qt::LocalTime));
    m_picker->reloadAllComponents();
    showDate(false);
}

std::vector<UIDatePicker::Field> UIDatePicker::fields() const {
    switch (m_mode) {
    case Mode::Time:
        return {Hour, Minute};
    case Mode::Date:
        return {Year, Month, Day};
    case Mode::DateAndTime:
        break;
    }
    // DateAndTime, and any other value, falls through to all five columns.
    return {Year, Month, Day, Hour, Minute};
}

void UIDatePicker::setDatePickerMode(Mode mode) {
    m_mode = mode;
    m_picker->reloadAllComponents();
    showDate(false);
}

QDateTime UIDatePicker::clamped(const QDateTime& date) const {
    // An invalid date leaves the stored date in place, which is still checked against the bounds
    // below.
    QDateTime d = date.isValid() ? wholeMinutes(date) : m_date;
    if (m_maximumDate && m_maximumDate->isValid() && d > *m_maximumDate) {
        d = wholeMinutes(*m_maximumDate);
    }
    // Checked after the maximum, so when the minimum lies past the maximum the minimum wins.
    // Truncating can fall below the minimum: a minimum of 10:30:20 truncates to 10:30:00 and then
    // steps to 10:31.
    if (m_minimumDate && m_minimumDate->isValid() && d < *m_minimumDate) {
        d = wholeMinutes(*m_minimumDate);
        if (d < *m_minimumDate) {
            d = d.addSecs(60); // the first whole minute at or after the minimum
        }
    }
    return d;
}

void UIDatePicker::setDate(const QDateTime& date, bool animated) {
    m_date = clamped(date);
    showDate(animated);
}

void UIDatePicker::setMinimumDate(const std::optional<QDateTime>& date) {
    m_minimumDate = date;
    // Re-clamps the stored date against the new bound without animating the wheels.
    setDate(m_date, false);
}

void UIDatePicker::setMaximumDate(const std::optional<QDateTime>& date) {
    m_maximumDate = date;
    setDate(m_date, false);
}

void UIDatePicker::showDate(bool animated) {
    const QDate d = m_date.date();
    const QTime t = m_date.time();
    const std::vector<Field> columns = fields();
    for (size_t i = 0; i < columns.size(); ++i) {
        int row = 0;
        switch (columns[i]) {
        case Year:
            // Rows are offsets from each field's first value: year 2024 is row 2023, March is row
            // 2 and the 5th is row 4.
            row = d.year() - kFirstYear;
            break;
        case Month:
            row = d.month() - 1;
            break;
        case Day:
            row = d.day() - 1;
            break;
        case Hour:
            row = t.hour();
            break;
        case Minute:
            row = t.minute();
            break;
        }
        m_picker->selectRow(row, int(i), animated);
    }
}

int UIDatePicker::numberOfComponentsInPickerView(UIPickerView*) {
    return int(fields().size());
}

int UIDatePicker::numberOfRowsInComponent(UIPickerView*, int component) {
    const std::vector<Field> columns = fields();
    if (component < 0 || size_t(component) >= columns.size()) {
        return 0;
    }
    switch (columns[size_t(component)]) {
    case Year:
        return kLastYear - kFirstYear + 1;
    case Month:
        return 12;
    case Day:
        // Always 31 days. A day that the chosen month lacks is turned back in didSelectRow.
        return 31;
    case Hour:
        return 24;
    case Minute:
        return 60;
    }
    return 0;
}

double UIDatePicker::rowHeightForComponent(UIPickerView*, int) {
    return 36;
}

double UIDatePicker::widthForComponent(UIPickerView*, int component) {
    const std::vector<Field> columns = fields();
    if (component < 0 || size_t(component) >= columns.size()) {
        return 0;
    }
    return columns[size_t(component)] == Year ? 84 : 52;
}

QString UIDatePicker::titleForRow(UIPickerView*, int row, int component) {
    const std::vector<Field> columns = fields();
    if (component < 0 || size_t(component) >= columns.size()) {
        return {};
    }
    switch (columns[size_t(component)]) {
    case Year:
        return QString::number(row + kFirstYear);
    case Month:
    case Day:
        return QString::number(row + 1);
    case Hour:
    case Minute:
        // Zero-padded to two digits, so 7 reads as 07.
        return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
    }
    return {};
}

void UIDatePicker::didSelectRow(UIPickerView*, int, int) {
    const std::vector<Field> columns = fields();
    int year = m_date.date().year();
    int month = m_date.date().month();
    int day = m_date.date().day();
    int hour = m_date.time().hour();
    int minute = m_date.time().minute();
    // Reads every visible wheel, not only the one that moved; fields not shown in this mode keep
    // the stored values.
    for (size_t i = 0; i < columns.size(); ++i) {
        const int row = m_picker->selectedRowInComponent(int(i));
        switch (columns[i]) {
        case Year:
            year = row + kFirstYear;
            break;
        case Month:
            month = row + 1;
            break;
        case Day:
            day = row + 1;
            break;
        case Hour:
            hour = row;
            break;
        case Minute:
            minute = row;
            break;
        }
    }
    // A day past the month's end turns back to its last day.
    day = qMin(day, QDate(year, month, 1).daysInMonth());
    // For example, 31 February 2023 becomes the 28th, and showDate then turns the day wheel back
    // to row 27.
    const QDateTime chosen(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    m_date = clamped(chosen);
    showDate(true);
    // A copy, so an action that adds targets does not change the list being run.
    const auto actions = m_actions;
    for (const auto& action : actions) {
        action();
    }
}

} // namespace platform
