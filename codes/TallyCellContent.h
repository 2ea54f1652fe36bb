#pragma once

#include "platform/uikit/UIColor.h"

#include <QColor>
#include <QString>

class HomeCell;
class TallyModel;

// What a code cell shows for one code: texts and colours of its three labels. Shared by the code
// list and the search results, which draw their cells the same way except for the colour of a
// state that is not "used".
struct TallyCellContent {
    QString tallyText;
    // The "[duration] [group]" part of tallyText, drawn small and dark grey.
    int bracketStart = -1;
    int bracketLength = 0;
    // The group's name within the bracket: the one part that may end in an ellipsis when the row
    // has no room for the whole text even at the smallest readable size.
    int groupStart = -1;
    int groupLength = 0;
    platform::UIColor tallyColor;
    QString endtimeText;
    platform::UIColor endtimeColor;
    QString stateText;
    platform::UIColor stateColor;

    // The code list's colour for a state other than "used".
    static inline const QColor listUnusedColor{34, 139, 34};
    // The search results' colour for it.
    static inline const QColor searchUnusedColor{154, 205, 54};

    static TallyCellContent forModel(const TallyModel& model,
                                     const platform::UIColor& unusedStateColor = listUnusedColor);
    // Writes these texts and colours into the cell's labels.
    void fill(HomeCell* cell) const;
};
