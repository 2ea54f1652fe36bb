#pragma once

#include "platform/uikit/UIColor.h"

#include <QString>

class TallyModel;

// What a code cell shows for one code: texts and colours of its three labels. Shared by the code
// list and the search results, which draw their cells the same way.
struct TallyCellContent {
    QString tallyText;
    // The "[duration] [group]" part of tallyText, drawn small and dark grey.
    int bracketStart = -1;
    int bracketLength = 0;
    platform::UIColor tallyColor;
    QString endtimeText;
    platform::UIColor endtimeColor;
    QString stateText;
    platform::UIColor stateColor;

    static TallyCellContent forModel(const TallyModel& model);
};
