#pragma once

#include <QString>

// The date picker's texts: the strings bundle "CHDatePickerLocalizable" in the app's resources,
// one language folder each for "zh-Hans", "zh-Hant" and "en".
class DatePickerBundle {
public:
    // The bundle's path in the resources.
    static QString getLocalizableBundle();
    // The language folder for the user's first preferred language: "zh-Hans", "zh-Hant" or "en".
    static QString currentLanguage();
    // The key's text in that language (the English text when the language's folder is missing);
    // the key itself when the table lacks it.
    static QString ch_localizedStringForKey(const QString& key);
};
