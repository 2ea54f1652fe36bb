/*
 * Loads per-language string tables, each kept as one Localizable.strings file in a language
 * folder, and works out the ordered language tags to try. A small hand-written parser (readQuoted
 * and skipSpaceAndComments feeding parseTable) turns a file's text into a hash. stringForKey reads
 * each file at most once and keeps the result in a process-wide store, whose one mutex guards both
 * the cached tables and the test override of the language list.
 */
#include "platform/foundation/LocalizedStrings.h"

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace platform {
namespace {

struct Store {
    QMutex mutex;
    QStringList overrideLanguages;
    // Tables already read, by file path; resources never change while the app runs.
    QHash<QString, QHash<QString, QString>> tables;
};

Store& store() {
    static Store s;
    return s;
}

// Reads a quoted string starting at text[pos] == '"'; returns false on an unterminated string.
bool readQuoted(const QString& text, qsizetype& pos, QString& out) {
    out.clear();
    ++pos; // opening quote
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        // Only \n and \t are translated; any other escaped character is kept alone, so "a\"b"
        // yields a"b. A backslash as the very last character fails this test and is appended
        // literally, after which the loop ends and false is returned.
        if (c == QLatin1Char('\\') && pos + 1 < text.size()) {
            const QChar e = text.at(pos + 1);
            switch (e.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            default:
                out += e; // \" \\ and anything else stand for themselves
                break;
            }
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    return false;
}

void skipSpaceAndComments(const QString& text, qsizetype& pos) {
    while (pos < text.size()) {
        if (text.at(pos).isSpace()) {
            ++pos;
        } else if (text.mid(pos, 2) == QLatin1String("//")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
            pos = end < 0 ? text.size() : end + 1;
        } else if (text.mid(pos, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), pos + 2);
            pos = end < 0 ? text.size() : end + 2;
        } else {
            return;
        }
    }
}

} // namespace

// A non-empty override is returned as it is, and the lock is dropped before QLocale is consulted.
// Otherwise "zh-CN" splits into zh and CN; since CN is not four letters, the script QLocale
// reports for it is inserted, giving "zh-Hans-CN", while "zh-Hant-TW" passes through unchanged.
QStringList LocalizedStrings::preferredLanguages() {
    {
        QMutexLocker lock(&store().mutex);
        if (!store().overrideLanguages.isEmpty()) {
            return store().overrideLanguages;
        }
    }
    // Desktop systems name Chinese by region ("zh-CN", "zh-TW"); the tables are chosen by script,
    // so the script that the locale implies is written into the tag ("zh-Hans-CN").
    QStringList languages;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        const QStringList parts = tag.split(QLatin1Char('-'));
        if (parts.value(0) == QLatin1String("zh") && parts.value(1).size() != 4) {
            const QLocale locale(tag);
            QStringList full{parts.value(0), QLocale::scriptToCode(locale.script())};
            full += parts.mid(1);
            languages += full.join(QLatin1Char('-'));
        } else {
            languages += tag;
        }
    }
    return languages;
}

void LocalizedStrings::setPreferredLanguages(const QStringList& languages) {
    QMutexLocker lock(&store().mutex);
    store().overrideLanguages = languages;
}

// Parts may be separated by any spacing or comments. A key seen twice keeps its later value. A
// line starting with anything but a quote, such as x = "y";, is dropped up to its newline.
QHash<QString, QString> LocalizedStrings::parseTable(const QString& text) {
    QHash<QString, QString> table;
    qsizetype pos = 0;
    while (pos < text.size()) {
        skipSpaceAndComments(text, pos);
        if (pos >= text.size()) {
            break;
        }
        QString key;
        QString value;
        bool ok = text.at(pos) == QLatin1Char('"') && readQuoted(text, pos, key);
        if (ok) {
            skipSpaceAndComments(text, pos);
            ok = pos < text.size() && text.at(pos) == QLatin1Char('=');
            ++pos;
        }
        if (ok) {
            skipSpaceAndComments(text, pos);
            ok = pos < text.size() && text.at(pos) == QLatin1Char('"') && readQuoted(text, pos, value);
        }
        if (ok) {
            skipSpaceAndComments(text, pos);
            ok = pos < text.size() && text.at(pos) == QLatin1Char(';');
        }
        if (ok) {
            table.insert(key, value);
            ++pos;
            continue;
        }
        // A broken entry: drop the rest of its line and carry on with the next one.
        const qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        pos = end < 0 ? text.size() : end + 1;
    }
    return table;
}

// Example: bundlePath /app and language de give /app/de.lproj/Localizable.strings. The lock is
// held across the file read. A file that is missing or cannot be opened is cached as an empty
// table, so it is not tried again and every key reports found = false.
QString LocalizedStrings::stringForKey(const QString& bundlePath, const QString& language, const QString& key,
                                       bool* found) {
    const QString path =
        bundlePath + QLatin1Char('/') + language + QStringLiteral(".lproj/Localizable.strings");
    QMutexLocker lock(&store().mutex);
    auto it = store().tables.find(path);
    if (it == store().tables.end()) {
        QHash<QString, QString> table;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            table = parseTable(QString::fromUtf8(file.readAll()));
        }
        it = store().tables.insert(path, table);
    }
    const auto entry = it->constFind(key);
    if (found) {
        *found = entry != it->constEnd();
    }
    return entry != it->constEnd() ? *entry : QString();
}

} // namespace platform
