/*
 * Turns one field of a TallyModel into a title and value for a row of the record screen, with the
 * field picked by the row index. Missing values fall back to "未开始" or "暂无". The value is light
 * grey unless the code is used or closed, which shows red. An index matching no case leaves the
 * title and value empty.
 */
#include "codes/TallyDetailRow.h"

#include "kit/models/TallyModel.h"

using platform::UIColor;

namespace {

const QString detailNotStartedText = QStringLiteral("未开始");
const QString detailNoneText = QStringLiteral("暂无");

// An absent text and an empty one both show "暂无".
QString detailTextOrNone(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : detailNoneText;
}

} // namespace

// A 19-character time keeps its first 16 characters. Anything shorter is returned unchanged.
QString TallyDetailRow::withoutSeconds(const QString& time) {
    // The service sends 19 characters; a shorter text has no seconds to drop and stays whole.
    return time.size() >= 19 ? time.left(16) : time;
}

TallyDetailRow TallyDetailRow::forRow(const TallyModel& m, int row) {
    TallyDetailRow r;
    r.valueColor = UIColor::lightGrayColor();
    // An empty end time marks the code as not started. This governs the end time and days left
    // rows, while the begin time row checks its own field.
    const bool notStarted = m.endtime().value_or(QString()).isEmpty();
    switch (row) {
    case Tally:
        r.title = QStringLiteral("授权码号");
        r.value = m.tally().value_or(QString());
        break;
    case CreateTime:
        r.title = QStringLiteral("生成时间");
        r.value = withoutSeconds(m.createtime().value_or(QString()));
        break;
    case BeginTime:
        r.title = QStringLiteral("开始时间");
        // The dereference is reached only when begintime holds a non-empty text.
        r.value = m.begintime().value_or(QString()).isEmpty() ? detailNotStartedText
                                                              : withoutSeconds(*m.begintime());
        break;
    case EndTime:
        r.title = QStringLiteral("到期时间");
        r.value = notStarted ? detailNotStartedText : withoutSeconds(*m.endtime());
        r.underlined = true;
        break;
    case Duration:
        r.title = QStringLiteral("时长类型");
        r.value = m.unitdis().value_or(QString());
        break;
    case Group:
        r.title = QStringLiteral("分组名称");
        r.value = m.group() ? m.group()->name().value_or(QString()) : QString();
        r.underlined = true;
        break;
    case DaysLeft:
        r.title = QStringLiteral("剩余天数");
        // The days left are shown only once the code has an end time.
        r.value = notStarted ? detailNotStartedText : QString::number(m.days());
        break;
    case Launches:
        r.title = QStringLiteral("启动次数");
        r.value = QString::number(m.launch());
        break;
    case State:
        r.title = QStringLiteral("状态");
        // Only state 1 reads as used. Any other value shows "未用" in light grey.
        r.value = m.state() == 1 ? QStringLiteral("已用") : QStringLiteral("未用");
        r.valueColor = m.state() == 1 ? UIColor::redColor() : UIColor::lightGrayColor();
        r.underlined = true;
        break;
    case Open:
        r.title = QStringLiteral("开关");
        // Only open 1 reads as on. Any other value shows "关闭" in red.
        r.value = m.open() == 1 ? QStringLiteral("开启") : QStringLiteral("关闭");
        r.valueColor = m.open() == 1 ? UIColor::lightGrayColor() : UIColor::redColor();
        r.underlined = true;
        break;
    case AppName:
        r.title = QStringLiteral("应用名称");
        // Without appInfo the value becomes nullopt, which shows "暂无".
        r.value = detailTextOrNone(m.appInfo() ? m.appInfo()->name() : std::nullopt);
        break;
    case BundleId:
        r.title = QStringLiteral("Bundle ID");
        r.value = detailTextOrNone(m.appInfo() ? m.appInfo()->appid() : std::nullopt);
        break;
    case Hint:
        r.title = QStringLiteral("提示语");
        r.value = detailTextOrNone(m.hint());
        r.underlined = true;
        break;
    case Remark:
        r.title = QStringLiteral("备注");
        r.value = detailTextOrNone(m.remark());
        r.underlined = true;
        break;
    // An unknown row keeps the defaults: empty texts and a light grey value.
    default:
        break;
    }
    return r;
}
