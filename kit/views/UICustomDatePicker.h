#pragma once

#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIView.h"

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

// A simple date overlay: it covers a host view and holds the platform's date picker in a panel
// with a cancel and a confirm button. At most one per host: showing another replaces it, and the
// replaced one's blocks are never called.
class UICustomDatePicker : public platform::UIView {
    Q_OBJECT
public:
    static constexpr int kTag = 1887;
    using DateBlock = std::function<void(const QDateTime& date)>;
    using CancelBlock = std::function<void()>;

    // Without a current date the picker starts at the present moment; without a minimum it has
    // no lower bound.
    static void showCustomDatePickerAtView(platform::UIView* host, const std::optional<QDateTime>& curDate,
                                           const std::optional<QDateTime>& minDate,
                                           DateBlock choosedDateBlock, CancelBlock cancelBlock);

    // Builds the overlay as its interface file describes it (the phone loads it from a file; here
    // the layout is code): dim cover, bottom panel, the two buttons and a date-and-time picker.
    static UICustomDatePicker* loadFromInterfaceFile();

    platform::UIDatePicker* datePicker() const { return m_datePicker; }
    platform::UIView* bottomView() const { return m_bottomView; }
    DateBlock dateBlock() const { return m_dateBlock; }
    void setDateBlock(DateBlock block) { m_dateBlock = std::move(block); }
    CancelBlock cancelBlock() const { return m_cancelBlock; }
    void setCancelBlock(CancelBlock block) { m_cancelBlock = std::move(block); }

    void confirmBtnAction();
    void dismissBtnAction();

private:
    explicit UICustomDatePicker(const QRectF& frame);

    QPointer<platform::UIDatePicker> m_datePicker;
    QPointer<platform::UIView> m_bottomView;
    DateBlock m_dateBlock;
    CancelBlock m_cancelBlock;
};
