/*
 * Builds a fresh date picker sheet for an end time with fixed colors, fonts, title and wheel
 * components, and shows it. Each chosen date is logged twice, by components and as fixed-form
 * text, and that text goes to the caller's block, which is bound to the context object. The sheet
 * itself owns the selection block, so the logging keeps working after the context is gone.
 */
#include "codes/EndTimePicker.h"

#include "kit/services/DateTexts.h"
#include "kit/views/CHDatePickerView.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

using namespace platform;

void EndTimePicker::show(QObject* context, const std::optional<QDateTime>& minimum,
                         const std::optional<QDateTime>& start,
                         std::function<void(const QString& endtime)> chosen) {
    auto* picker = new CHDatePickerView;
    picker->setObjectName(QStringLiteral("endtimePicker"));
    picker->setDateTextShowType(0);
    picker->setPickerViewSeparatorColor(UIColor::lightGrayColor());
    picker->setTextColor(UIColor::blackColor());
    picker->labelTitle()->setText(QStringLiteral("请选择日期"));
    picker->setMinimumDate(minimum);
    // Without a start the wheels are left at the picker's own date; minimum is passed on as given,
    // set or not.
    if (start) {
        picker->setDate(*start);
    }
    picker->setTextFont(UIFont::boldSystemFontOfSize(18));
    picker->setSingleRowTextFont(UIFont::systemFontOfSize(15));
    picker->setDateComponents({0, 1, 2, 3, 4});
    // The choice is logged even once the screen has gone; only the screen's own block is bound to it.
    picker->setDidSelectDateBlock(picker, [chosen = boundTo(context, std::move(chosen))](
                                              const QDateTime& date, const DateComponents& c) {
        Log::write(QStringLiteral("current DateStr:%1年%2月%3日%4时%5分%6秒")
                       .arg(c.year)
                       .arg(c.month)
                       .arg(c.day)
                       .arg(c.hour)
                       .arg(c.minute)
                       .arg(c.second));
        // The handed-over text comes from the date itself, not from the logged components.
        const QString endtime = DateTexts::fixedDateTimeString(date);
        Log::write(QStringLiteral("current Date:%1").arg(endtime));
        // The bound block is called only when it is set.
        if (chosen) {
            chosen(endtime);
        }
    });
    picker->show();
}
