/*
 * Builds what a code cell shows for one TallyModel, then writes it into a HomeCell. forModel works
 * everything out up front: texts, colours, and the positions of the bracket and the group name
 * within the code text. fill only applies those results, adding the small grey span and the cut
 * range only when forModel found them.
 */
#include "codes/TallyCellContent.h"

#include "kit/models/TallyModel.h"
#include "kit/views/HomeCell.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

using platform::UIColor;

TallyCellContent TallyCellContent::forModel(const TallyModel& model, const UIColor& unusedStateColor) {
    TallyCellContent c;
    const bool expired = model.expire() == 1;
    const QString groupName = model.group() ? model.group()->name().value_or(QString()) : QString();
    const QString bracket = QStringLiteral("[%1] [%2]").arg(model.unitdis().value_or(QString()), groupName);
    c.tallyText = model.tally().value_or(QString()) + QStringLiteral("  ") + bracket;
    // Worked example: tally "AB12", duration "30d", group "VIP" gives "AB12  [30d] [VIP]", so
    // bracketStart is 6 and bracketLength is 11.
    c.bracketStart = int(c.tallyText.indexOf(bracket));
    c.bracketLength = c.bracketStart >= 0 ? int(bracket.size()) : 0;
    if (c.bracketStart >= 0) {
        // "[" + duration + "] [" comes before the name.
        c.groupStart = c.bracketStart + int(model.unitdis().value_or(QString()).size()) + 4;
        c.groupLength = int(groupName.size());
    }
    c.tallyColor = expired ? UIColor::redColor() : UIColor::blackColor();

    // Keeps at most the first 16 characters of the end time.
    c.endtimeText = model.endtime().value_or(QString()).left(16);
    c.endtimeColor = expired ? UIColor::redColor() : UIColor::darkGrayColor();

    // A closed code shows "关闭" in red, whatever its state.
    if (model.open() == 0) {
        c.stateText = QStringLiteral("关闭");
        c.stateColor = UIColor::redColor();
    } else {
        c.stateText = model.state() == 0 ? QStringLiteral("未用") : QStringLiteral("已用");
        c.stateColor = model.state() == 1 ? UIColor::redColor() : unusedStateColor;
    }
    return c;
}

void TallyCellContent::fill(HomeCell* cell) const {
    cell->tallyLbl()->setText(tallyText);
    cell->tallyLbl()->setTextColor(tallyColor);
    // A negative bracketStart means the bracket was not found, so no span is drawn.
    if (bracketStart >= 0) {
        cell->tallyLbl()->addTextSpan(
            {bracketStart, bracketLength, platform::UIFont::systemFontOfSize(10), UIColor::darkGrayColor()});
    }
    if (groupStart >= 0) {
        cell->tallyLbl()->setCutFirstRange(groupStart, groupLength);
    }
    cell->endtimeLbl()->setText(endtimeText);
    cell->endtimeLbl()->setTextColor(endtimeColor);
    cell->stateLbl()->setText(stateText);
    cell->stateLbl()->setTextColor(stateColor);
}
