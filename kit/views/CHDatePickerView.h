#pragma once

#include "kit/views/CHPickerView.h"
#include "kit/views/DatePickerDates.h"
#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class CHDatePickerView;
class QVariantAnimation;

class CHDatePickerViewDelegate {
public:
    virtual ~CHDatePickerViewDelegate() = default;
    virtual void datePickerViewDidSelectDate(const QDateTime& date, const DateComponents& components) {
        Q_UNUSED(date);
        Q_UNUSED(components);
    }
};

// What the wheels' rows stand for, and where the selection rule pulled them.
struct DatePickerSelection {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Above 0: the day columns must turn to this day (the month is shorter).
    int clampedDay = 0;
    enum class Bound { None, Maximum, Minimum };
    // A bound that replaced the selection; the wheels must turn to boundComponents.
    Bound bound = Bound::None;
    DateComponents boundComponents;
};

// A bottom sheet for picking a date and a time on wheels: a dimming shade over the window and a
// white panel with a bar (cancel, title, confirm) above a wheel of up to eight kinds of columns.
// It attaches itself to the key window when created, hidden; show() slides the panel up; confirm,
// cancel or a tap on the shade slide it down and release it, so every use makes a new picker.
// When the window gets a new root (the lock screen), an open picker closes without reporting.
class CHDatePickerView : public platform::UIView,
                         public platform::UIPickerViewDataSource,
                         public platform::UIPickerViewDelegate {
    Q_OBJECT
public:
    // Column codes.
    enum Component {
        Year = 0,
        Month = 1,
        Day = 2,
        Hour = 3,
        Minute = 4,
        Second = 5,
        HourOfHalfDay = 6,
        HalfOfDay = 7,
    };
    using DidSelectDateBlock = std::function<void(const QDateTime& date, const DateComponents& components)>;

    // App-wide defaults for pickers created afterwards.
    struct Appearance {
        void setTextColor(const platform::UIColor& color);
        void setSingleRowTextColor(const platform::UIColor& color);
    };
    static Appearance appearance();

    explicit CHDatePickerView(const QRectF& frame = QRectF());
    ~CHDatePickerView() override;

    void show();
    void dismiss();
    void reloadData();
    void setDate(const QDateTime& date, bool animated);

    // The selection rule: the wheels' selected rows (-1: none) under the columns' codes, pulled
    // into the month's length and then into the bounds (maximum first, then minimum).
    static DatePickerSelection resolveSelection(const QList<int>& codes, const QList<int>& rows,
                                                const std::optional<QDateTime>& minimumDate,
                                                const std::optional<QDateTime>& maximumDate);
    // The styles' column runs; empty above 20.
    static QList<int> componentsForStyle(uint style);

    QList<int> dateComponents() const { return m_dateComponents; }
    void setDateComponents(const QList<int>& components);
    uint dateStyle() const { return m_dateStyle; }
    void setDateStyle(uint style);
    uint dateTextShowType() const { return m_dateTextShowType; }
    void setDateTextShowType(uint type);
    // Held weakly when the delegate is a QObject.
    CHDatePickerViewDelegate* delegate() const;
    void setDelegate(CHDatePickerViewDelegate* delegate);
    DidSelectDateBlock didSelectDateBlock() const { return m_didSelectDateBlock; }
    // The block runs on "确定" while context lives.
    void setDidSelectDateBlock(const QObject* context, DidSelectDateBlock block) {
        m_didSelectDateBlock = platform::boundTo(context, std::move(block));
    }

    platform::UIView* viewButtonBackground() const { return m_viewButtonBackground; }
    void setViewButtonBackground(platform::UIView* view) { m_viewButtonBackground = view; }
    platform::UIView* viewButtonBackgroundBottomLine() const { return m_viewButtonBackgroundBottomLine; }
    void setViewButtonBackgroundBottomLine(platform::UIView* view) {
        m_viewButtonBackgroundBottomLine = view;
    }
    platform::UIButton* buttonConfirm() const { return m_buttonConfirm; }
    void setButtonConfirm(platform::UIButton* button) { m_buttonConfirm = button; }
    platform::UIButton* buttonCancel() const { return m_buttonCancel; }
    void setButtonCancel(platform::UIButton* button) { m_buttonCancel = button; }
    platform::UILabel* labelTitle() const { return m_labelTitle; }
    void setLabelTitle(platform::UILabel* label) { m_labelTitle = label; }

    QFont textFont();
    void setTextFont(const QFont& font) { m_textFont = font; }
    platform::UIColor textColor();
    void setTextColor(const platform::UIColor& color) { m_textColor = color; }
    QFont singleRowTextFont();
    void setSingleRowTextFont(const QFont& font) { m_singleRowTextFont = font; }
    platform::UIColor singleRowTextColor();
    void setSingleRowTextColor(const platform::UIColor& color) { m_singleRowTextColor = color; }
    QDateTime date();
    void setDate(const QDateTime& date) { setDate(date, true); }
    std::optional<QDateTime> minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const std::optional<QDateTime>& date) { m_minimumDate = date; }
    std::optional<QDateTime> maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const std::optional<QDateTime>& date) { m_maximumDate = date; }
    bool isPickerViewSeparatorHidden() const;
    void setPickerViewSeparatorHidden(bool hidden);
    std::optional<platform::UIColor> pickerViewSeparatorColor() const;
    void setPickerViewSeparatorColor(const std::optional<platform::UIColor>& color);
    bool allowTapToDissmiss() const { return m_allowTapToDissmiss; }
    void setAllowTapToDissmiss(bool allow) { m_allowTapToDissmiss = allow; }

    // Internal parts, readable for tests and screenshots.
    platform::UIView* viewShade() const { return m_viewShade; }
    platform::UIView* viewBottom() const { return m_viewBottom; }
    CHPickerView* pickerView() const { return m_pickerView; }
    platform::UIView* viewTextBackground() const { return m_viewTextBackground; }
    QDateTime selectDate() const { return m_selectDate; }
    const std::vector<int>& valuesForComponent(int code) const;
    bool isClosing() const { return m_closing; }

    // The wheel's data source and delegate.
    int numberOfComponentsInPickerView(platform::UIPickerView* pickerView) override;
    int numberOfRowsInComponent(platform::UIPickerView* pickerView, int component) override;
    double rowHeightForComponent(platform::UIPickerView* pickerView, int component) override;
    double widthForComponent(platform::UIPickerView* pickerView, int component) override;
    platform::UIView* viewForRow(platform::UIPickerView* pickerView, int row, int component,
                                 platform::UIView* reusingView) override;
    void didSelectRow(platform::UIPickerView* pickerView, int row, int component) override;

    // Handlers.
    void buttonConfirmClick();
    void buttonCancelClick();
    void viewShadeTap();
    void applicationDidChangeStatusBarOrientationNotification();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    // The height of a wheel row, and of the unit band across the selected one.
    static constexpr double wheelRowHeight = 40;

    void setupConfig();
    void setupUI();
    void refreshPickerViewWithDateComponents(const DateComponents& components, bool animated);
    void refreshSelectDate();
    void refreshViewTextBackground();
    void layoutPanel(bool shown);
    void animate(double seconds, std::function<void(double)> step, std::function<void()> done);
    void closeWithoutReport();
    QString unitText(int code) const;
    QString valueText(int code, int row) const;
    // The room a column of this code needs for its widest value and its unit, as drawn now.
    double columnNeed(int code);

    QList<int> m_dateComponents;
    uint m_dateStyle = 3;
    uint m_dateTextShowType = 2;
    CHDatePickerViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    DidSelectDateBlock m_didSelectDateBlock;

    platform::UIView* m_viewShade = nullptr;
    platform::UIView* m_viewBottom = nullptr;
    platform::UIView* m_viewButtonBackground = nullptr;
    platform::UIView* m_viewButtonBackgroundBottomLine = nullptr;
    platform::UIButton* m_buttonConfirm = nullptr;
    platform::UIButton* m_buttonCancel = nullptr;
    platform::UILabel* m_labelTitle = nullptr;
    CHPickerView* m_pickerView = nullptr;
    platform::UIView* m_viewTextBackground = nullptr;

    std::optional<QFont> m_textFont;
    std::optional<platform::UIColor> m_textColor;
    std::optional<QFont> m_singleRowTextFont;
    std::optional<platform::UIColor> m_singleRowTextColor;
    std::optional<QDateTime> m_date;
    std::optional<QDateTime> m_minimumDate;
    std::optional<QDateTime> m_maximumDate;
    bool m_allowTapToDissmiss = true;
    QDateTime m_selectDate;

    std::vector<int> m_years, m_months, m_days, m_hours, m_minutes, m_seconds, m_hoursShorts, m_AMPMs;

    QVariantAnimation* m_animation = nullptr;
    bool m_closing = false;
    bool m_shadePressed = false;
};
