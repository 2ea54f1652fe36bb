#pragma once

#include "platform/uikit/UIPickerView.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The platform's date picker: wheels for year, month and day and/or hour and minute. The chosen
// date never leaves the minimum and maximum: a wheel turned past a bound turns back to it.
class UIDatePicker : public UIView, public UIPickerViewDataSource, public UIPickerViewDelegate {
    Q_OBJECT
public:
    enum class Mode { Time, Date, DateAndTime };
    enum class Style { Automatic, Wheels };

    explicit UIDatePicker(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setDatePickerMode(Mode mode);
    void setPreferredDatePickerStyle(Style style) { m_style = style; } // only wheels exist here

    // Whole minutes in Time and DateAndTime mode, whole days' time kept in Date mode.
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date, bool animated = false);
    std::optional<QDateTime> minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const std::optional<QDateTime>& date);

    // Runs after every change the user makes (value changed).
    void addTarget(std::function<void()> action) { m_actions.push_back(std::move(action)); }

    UIPickerView* pickerView() const { return m_picker; }

    int numberOfComponentsInPickerView(UIPickerView* pickerView) override;
    int numberOfRowsInComponent(UIPickerView* pickerView, int component) override;
    double rowHeightForComponent(UIPickerView* pickerView, int component) override;
    double widthForComponent(UIPickerView* pickerView, int component) override;
    QString titleForRow(UIPickerView* pickerView, int row, int component) override;
    void didSelectRow(UIPickerView* pickerView, int row, int component) override;

private:
    enum Field { Year, Month, Day, Hour, Minute };
    std::vector<Field> fields() const;
    QDateTime clamped(const QDateTime& date) const;
    void showDate(bool animated);

    UIPickerView* m_picker = nullptr;
    Mode m_mode = Mode::DateAndTime;
    Style m_style = Style::Automatic;
    QDateTime m_date;
    std::optional<QDateTime> m_minimumDate;
    std::optional<QDateTime> m_maximumDate;
    std::vector<std::function<void()>> m_actions;
};

} // namespace platform
