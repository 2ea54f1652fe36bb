/*
 * Feeds the wheel and keeps it in step with the picker's dates. It maps column codes to value
 * lists and row texts, answers CHPickerView's data source and delegate calls, and sizes the
 * columns by passing each code's needed width to DatePickerColumnLayout. When dateTextShowType is
 * 0 it draws unit labels on the band. Dates and rows convert both ways:
 * refreshPickerViewWithDateComponents turns the wheels to components, and refreshSelectDate reads
 * the rows back through resolveSelection into m_selectDate, turning the wheels again when the
 * month length or a bound moved the result. Every wheel change and every reloadData ends in
 * refreshSelectDate.
 */
#include "kit/views/CHDatePickerView.h"

// The date picker's wheel: the columns a style shows, the values and texts of their rows, how wide
// each column is drawn, the unit band across the selected row, and turning the wheels to a date
// and reading the selected date back from them.

#include "kit/views/DatePickerBundle.h"
#include "kit/views/DatePickerColumnLayout.h"

#include <QFontMetricsF>

using platform::UILabel;
using platform::UIPickerView;
using platform::UIView;

// --- columns and their values -------------------------------------------------------------------

QList<int> CHDatePickerView::componentsForStyle(uint style) {
    // Styles number every run of consecutive codes from Year to Second, longest first for each
    // starting code: 6+5+4+3+2+1 gives 21 styles, 0 to 20.
    uint index = 0;
    for (int first = 0; first <= 5; ++first) {
        // Style 3 is first 0, length 3, giving Year, Month, Day; style 6 is Month to Second; style
        // 20 is Second alone. No style includes HourOfHalfDay or HalfOfDay.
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

const std::vector<int>& CHDatePickerView::valuesForComponent(int code) const {
    // Unknown codes get this empty list, so their columns have no rows.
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
    // One wheel column for each entry of m_dateComponents, in that order.
    return int(m_dateComponents.size());
}

int CHDatePickerView::numberOfRowsInComponent(UIPickerView*, int component) {
    // An out-of-range column gets code −1 and therefore 0 rows.
    return int(valuesForComponent(m_dateComponents.value(component, -1)).size());
}

double CHDatePickerView::rowHeightForComponent(UIPickerView*, int) {
    return wheelRowHeight;
}

QString CHDatePickerView::unitText(int code) const {
    // Indexed by code 0 to 6. HourOfHalfDay reuses the hour unit, and HalfOfDay has none.
    static const char* const keys[] = {"YearStr",   "MonthStr",  "DayStr", "HourStr",
                                       "MinuteStr", "SecondStr", "HourStr"};
    // HalfOfDay, −1 and unknown codes get an empty unit.
    if (code < 0 || code > HourOfHalfDay) {
        return {};
    }
    return DatePickerBundle::ch_localizedStringForKey(QString::fromLatin1(keys[code]));
}

QString CHDatePickerView::valueText(int code, int row) const {
    // Row 0 is AM; every other row reads PM.
    if (code == HalfOfDay) {
        return DatePickerBundle::ch_localizedStringForKey(row == 0 ? QStringLiteral("AM")
                                                                   : QStringLiteral("PM"));
    }
    const std::vector<int>& values = valuesForComponent(code);
    // Rows outside the list give an empty text.
    if (row < 0 || size_t(row) >= values.size()) {
        return {};
    }
    return QString::number(values[size_t(row)]);
}

double CHDatePickerView::widthForComponent(UIPickerView* pickerView, int component) {
    std::vector<double> needs;
    needs.reserve(size_t(m_dateComponents.size()));
    // Needs are recomputed for every column on each call, because the layout divides the width
    // among all of them together.
    for (const int code : m_dateComponents) {
        needs.push_back(columnNeed(code));
    }
    // The widths come from the columns' needs and the wheel's available width; their rule lives in
    // DatePickerColumnLayout.
    const std::vector<double> widths = DatePickerColumnLayout::widths(needs, pickerView->widthForColumns());
    // Columns beyond the layout's result are given no width.
    return component >= 0 && size_t(component) < widths.size() ? widths[size_t(component)] : 0;
}

double CHDatePickerView::columnNeed(int code) {
    // Measured with textFont(), which creates the default font on first use.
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
        // The widest digit times the digit count of the last value. The years end at 10000, so 5
        // digits: 40 points if the widest digit is 8.
        widestValue = widestDigit * double(QString::number(values.back()).size());
    }
    if (m_dateTextShowType == 0) {
        // The band's labels are right-aligned: only the unit's visible text takes room.
        const QString unit = code == HalfOfDay ? QString() : unitText(code).trimmed();
        const double unitWidth =
            unit.isEmpty() ? 0 : QFontMetricsF(singleRowTextFont()).horizontalAdvance(unit);
        return DatePickerColumnLayout::needForUnitOnBand(widestValue, unitWidth);
    }
    // Type 2 adds the unit to the row text; other non-zero types show the number alone.
    const QString unit = m_dateTextShowType == 2 && code != HalfOfDay ? unitText(code) : QString();
    return DatePickerColumnLayout::needForRowText(widestValue + rowMetrics.horizontalAdvance(unit));
}

UIView* CHDatePickerView::viewForRow(UIPickerView*, int row, int component, UIView*) {
    const int code = m_dateComponents.value(component, -1);
    // A fresh label for every row; the reusing view is ignored.
    auto* label = new UILabel();
    label->setFont(textFont());
    label->setTextColor(textColor());
    label->setTextAlignment(Qt::AlignHCenter);
    // With type 2, row 4 of Month reads "5" followed by the month unit.
    const QString unit = m_dateTextShowType == 2 && code != HalfOfDay ? unitText(code) : QString();
    label->setText(valueText(code, row) + unit);
    return label;
}

void CHDatePickerView::didSelectRow(UIPickerView*, int, int) {
    refreshSelectDate();
}

// --- turning the wheels and reading them ---------------------------------------------------------

void CHDatePickerView::refreshPickerViewWithDateComponents(const DateComponents& c, bool animated) {
    if (!m_pickerView) {
        return;
    }
    // Each column is turned by its code, so the same components suit any order of columns.
    for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
        const int column = int(i);
        switch (m_dateComponents[i]) {
        case Year:
            // The 1-based lists sit one row lower than their value: month 5 selects row 4.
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
            // Hour 15 selects row 3, hour 12 row 0, hour 0 row 0; the HalfOfDay column tells them
            // apart.
            m_pickerView->selectRow(c.hour >= 12 ? c.hour - 12 : c.hour, column, animated);
            break;
        case HalfOfDay:
            // Hours 12 to 23 select the PM row.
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
        // Without a wheel every column reads −1, the "none" that resolveSelection accepts.
        rows.append(m_pickerView ? m_pickerView->selectedRowInComponent(int(i)) : -1);
    }
    const DatePickerSelection s = resolveSelection(m_dateComponents, rows, m_minimumDate, m_maximumDate);
    // When the month is shorter than the selected day, every Day column turns to the clamped day:
    // 31 with February becomes 28 or 29.
    if (s.clampedDay > 0 && m_pickerView) {
        for (qsizetype i = 0; i < m_dateComponents.size(); ++i) {
            if (m_dateComponents[i] == Day) {
                m_pickerView->selectRow(s.clampedDay - 1, int(i), true);
            }
        }
    }
    // When a bound replaced the selection, the wheels turn to that bound so they show what will be
    // reported.
    if (s.bound != DatePickerSelection::Bound::None) {
        refreshPickerViewWithDateComponents(s.boundComponents, true);
    }
    // A missing month or day becomes 1, so a selection without those columns still makes a valid
    // date.
    m_selectDate = DatePickerDates::ch_setYear(s.year, s.month == 0 ? 1 : s.month, s.day == 0 ? 1 : s.day,
                                               s.hour, s.minute, s.second);
}

void CHDatePickerView::refreshViewTextBackground() {
    if (!m_viewTextBackground) {
        return;
    }
    // Deletes the band's previous labels on every call, so the band never carries duplicates.
    for (UIView* old : m_viewTextBackground->findChildren<UIView*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    // Unit labels are drawn only when dateTextShowType is 0; other types leave the band empty.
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
        // The row's position in band coordinates. The label's right edge lands on the row's right
        // edge: a row at x 100, 80 wide, puts a 20-wide label at x 160.
        const double x = row->frame().x() - m_viewTextBackground->frame().x();
        const double right = bandWidth - (x + row->frame().width());
        auto* label = new UILabel();
        label->setTextAlignment(Qt::AlignRight);
        // HalfOfDay passes −1, so its label is empty.
        label->setText(unitText(m_dateComponents[i] == HalfOfDay ? -1 : m_dateComponents[i]));
        label->setTextColor(singleRowTextColor());
        label->setFont(singleRowTextFont());
        label->sizeToFit();
        const QSizeF size = label->frame().size();
        // Centred vertically in the 40-point band.
        label->setFrame(QRectF(bandWidth - right - size.width(), (wheelRowHeight - size.height()) / 2,
                               size.width(), size.height()));
        m_viewTextBackground->addSubview(label);
    }
}

void CHDatePickerView::reloadData() {
    if (!m_pickerView) {
        date(); // the only lasting effect before the views exist: the date becomes now
        return;
    }
    // Order matters: the rows must exist before the wheels are turned, the selection is read after
    // turning, and the band is built from the selected rows.
    m_pickerView->reloadAllComponents();
    // Turns without animation, so the wheels jump straight to date().
    refreshPickerViewWithDateComponents(DatePickerDates::ch_getComponents(date()), false);
    refreshSelectDate();
    refreshViewTextBackground();
}

void CHDatePickerView::setDate(const QDateTime& date, bool animated) {
    // The date is kept even when the check below rejects it, so date() returns it and the next
    // reloadData, as in show(), turns the wheels to it.
    m_date = date;
    const qint64 seconds = date.toSecsSinceEpoch();
    // A date on or beyond either bound is rejected, equality included: a date equal to the minimum
    // does not turn the wheels.
    if ((m_minimumDate && seconds <= m_minimumDate->toSecsSinceEpoch()) ||
        (m_maximumDate && seconds >= m_maximumDate->toSecsSinceEpoch())) {
        return;
    }
    refreshPickerViewWithDateComponents(DatePickerDates::ch_getComponents(date), animated);
    refreshSelectDate();
}
