#pragma once

#include "platform/uikit/UIColor.h"

#include <QString>

class TallyModel;

// One labelled row of a code's record screen: what it says and whether a tap can change it.
// The changeable rows are underlined, which is what the note under the table tells the user.
struct TallyDetailRow {
    enum Row {
        Tally,
        CreateTime,
        BeginTime,
        EndTime,
        Duration,
        Group,
        DaysLeft,
        Launches,
        State,
        Open,
        AppName,
        BundleId,
        Hint,
        Remark,
        Count
    };

    QString title;
    QString value;
    platform::UIColor valueColor;
    bool underlined = false;

    // The row's content for the record; an index outside the rows gives an empty row.
    static TallyDetailRow forRow(const TallyModel& model, int row);
    // A time text of the service without its seconds ("yyyy-MM-dd HH:mm").
    static QString withoutSeconds(const QString& time);
};
