/*
 * Collects named integer, boolean and text parameters in a map sorted by key and renders them as
 * either a percent-encoded query string or a compact JSON object. Both renderings walk the map in
 * the same key order. Each setter returns the set itself, so calls can be chained.
 */
#include "platform/foundation/ParameterSet.h"

#include <nlohmann/json.hpp>

namespace platform {

ParameterSet& ParameterSet::setInteger(const QString& key, qint64 value) {
    m_values.insert_or_assign(key, Value(value));
    return *this;
}

ParameterSet& ParameterSet::setBool(const QString& key, bool value) {
    m_values.insert_or_assign(key, Value(value));
    return *this;
}

ParameterSet& ParameterSet::setText(const QString& key, const QString& value) {
    m_values.insert_or_assign(key, Value(value));
    return *this;
}

QList<QString> ParameterSet::texts() const {
    QList<QString> texts;
    for (const auto& [key, value] : m_values) {
        if (const auto* text = std::get_if<QString>(&value)) {
            texts.append(*text);
        }
    }
    return texts;
}

QString ParameterSet::valueText(const Value& value) {
    if (const auto* i = std::get_if<qint64>(&value)) {
        return QString::number(*i);
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        // Booleans render as "1" and "0", integers in decimal.
        return *b ? QStringLiteral("1") : QStringLiteral("0");
    }
    return std::get<QString>(value);
}

// Works on UTF-8 bytes with upper-case hex: "a b" gives a%20b, "é" (bytes C3 A9) gives %C3%A9,
// while / and ? pass through unchanged.
QByteArray ParameterSet::percentEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '.' || u == '_' || u == '~' || u == '/' || u == '?';
        if (keep) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 0x0F]);
        }
    }
    return out;
}

// Example: text "x y" under a and true under b give a=x%20y&b=1; an empty set gives an empty
// array.
QByteArray ParameterSet::queryText() const {
    QByteArray out;
    for (const auto& [key, value] : m_values) {
        if (!out.isEmpty()) {
            out.append('&');
        }
        out.append(percentEncode(key));
        out.append('=');
        out.append(percentEncode(valueText(value)));
    }
    return out;
}

// Example: 5 under n and true under ok give {"n":5,"ok":1}. Keys and texts reach the JSON as
// UTF-8.
QByteArray ParameterSet::jsonText() const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : m_values) {
        const std::string name = key.toStdString();
        if (const auto* i = std::get_if<qint64>(&value)) {
            object[name] = static_cast<std::int64_t>(*i);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            object[name] = *b ? 1 : 0;
        } else {
            object[name] = std::get<QString>(value).toStdString();
        }
    }
    // A text pasted by the user may hold a lone surrogate; it was already replaced while converting
    // to UTF-8, and "replace" keeps any other stray byte from throwing here.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace platform
