/*
 * Looks up the picker's captions in a resource bundle. The language folder comes from the first
 * preferred language and falls back to "en" when that folder is missing. A key without text comes
 * back unchanged.
 */
#include "kit/views/DatePickerBundle.h"

#include "platform/foundation/LocalizedStrings.h"

#include <QDir>

using platform::LocalizedStrings;

QString DatePickerBundle::getLocalizableBundle() {
    return QStringLiteral(":/CHDatePickerLocalizable.bundle");
}

QString DatePickerBundle::currentLanguage() {
    const QStringList languages = LocalizedStrings::preferredLanguages();
    // An empty preference list gives an empty string, which matches neither prefix and so ends in
    // "en".
    const QString first = languages.isEmpty() ? QString() : languages.first();
    // A prefix test, so regional forms such as "zh-Hans-CN" also map to "zh-Hans".
    if (first.startsWith(QLatin1String("zh-Hans"))) {
        return QStringLiteral("zh-Hans");
    }
    if (first.startsWith(QLatin1String("zh-Hant"))) {
        return QStringLiteral("zh-Hant");
    }
    return QStringLiteral("en");
}

QString DatePickerBundle::ch_localizedStringForKey(const QString& key) {
    const QString bundle = getLocalizableBundle();
    QString language = currentLanguage();
    // A language folder that went missing should not leave the sheet without captions.
    if (!QDir(bundle + QLatin1Char('/') + language + QStringLiteral(".lproj")).exists()) {
        language = QStringLiteral("en");
    }
    bool found = false;
    const QString text = LocalizedStrings::stringForKey(bundle, language, key, &found);
    return found ? text : key;
}
