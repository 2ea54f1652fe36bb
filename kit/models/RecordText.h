#pragma once

#include <QString>
#include <optional>
#include <string_view>

// How records keep their texts. A record's text is absent or a text (the empty text included), as
// std::optional<QString> says, and that is what the getters and setters speak. Inside the record it
// is kept as a plain QString whose null state stands for "absent", 8 bytes less per field than the
// optional: a page of 100,000 codes with 15 texts each keeps 12 MB less.
namespace RecordText {

// The stored form: null for an absent text; a present text is never null, the empty one included.
inline QString stored(std::optional<QString> text) {
    if (!text) {
        return QString();
    }
    if (text->isNull()) {
        return QStringLiteral("");
    }
    return std::move(*text);
}

// The stored form of a text given as UTF-8 (an empty text is present, not null).
QString fromUtf8(std::string_view utf8);

inline std::optional<QString> loaded(const QString& stored) {
    if (stored.isNull()) {
        return std::nullopt;
    }
    return stored;
}

// Equal as the getters see them: both absent, or both present with the same characters.
inline bool same(const QString& a, const QString& b) {
    return a.isNull() == b.isNull() && a == b;
}

} // namespace RecordText
