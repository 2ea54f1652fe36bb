#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// App-wide appearance defaults per class: a value set here reaches every instance of the class
// created afterwards (each class reads its defaults while it is being built); a value the caller
// sets on an instance later replaces it. Main thread only.
class UIAppearance {
public:
    static void setValue(const QString& className, const QString& property, const QVariant& value);
    static std::optional<QVariant> value(const QString& className, const QString& property);
    // Forgets every default (tests).
    static void resetAll();

private:
    static QHash<QString, QHash<QString, QVariant>>& store();
};

} // namespace platform
