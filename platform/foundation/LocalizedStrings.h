#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

// String tables in the phone's ".strings" form ("key" = "value";), one per language folder
// ("<bundle>/<language>.lproj/Localizable.strings"). The language is picked by the caller from
// the user's preferred languages, which tests can replace.
class LocalizedStrings {
public:
    // The user's preferred languages, most wanted first, as language tags ("zh-Hans-CN", "en-US").
    static QStringList preferredLanguages();
    // Replaces the preferred languages (tests); an empty list restores the system's.
    static void setPreferredLanguages(const QStringList& languages);

    // The text of key in the table of the given language folder under bundlePath; an empty text
    // and found = false when the table or the key is missing.
    static QString stringForKey(const QString& bundlePath, const QString& language, const QString& key,
                                bool* found = nullptr);

    // Reads one table's text. Unknown or malformed lines are skipped, never fatal.
    static QHash<QString, QString> parseTable(const QString& text);
};

} // namespace platform
