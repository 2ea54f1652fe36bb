#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// The end-time sheet of the record screen and of the selection's run: the same wheels and look,
// the choice logged, and the time handed over in the fixed form the service reads (Gregorian,
// Latin digits, whatever calendar the user has).
class EndTimePicker {
public:
    // Shows the sheet: no earlier than minimum, the wheels at start (else now). chosen gets the
    // end time, and runs only while context lives.
    static void show(QObject* context, const std::optional<QDateTime>& minimum,
                     const std::optional<QDateTime>& start,
                     std::function<void(const QString& endtime)> chosen);
};
