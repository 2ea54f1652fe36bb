/*
 * Keeps appearance defaults in one static two-level table, class name to property to value, made
 * on first use by store(). setValue with an invalid QVariant removes an entry instead of storing
 * it.
 */
#include "platform/uikit/UIAppearance.h"

namespace platform {

QHash<QString, QHash<QString, QVariant>>& UIAppearance::store() {
    static QHash<QString, QHash<QString, QVariant>> defaults;
    return defaults;
}

void UIAppearance::setValue(const QString& className, const QString& property, const QVariant& value) {
    if (value.isValid()) {
        // Removing the last property of a class keeps the class's empty inner table.
        store()[className].insert(property, value);
    } else if (auto it = store().find(className); it != store().end()) {
        it->remove(property);
    }
}

// nullopt means not set; constFind looks up without adding an empty class entry.
std::optional<QVariant> UIAppearance::value(const QString& className, const QString& property) {
    const auto cls = store().constFind(className);
    if (cls == store().constEnd()) {
        return std::nullopt;
    }
    const auto it = cls->constFind(property);
    if (it == cls->constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void UIAppearance::resetAll() {
    store().clear();
}

} // namespace platform
