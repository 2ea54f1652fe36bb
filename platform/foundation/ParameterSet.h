#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <variant>

namespace platform {

// An unordered set of request parameters; each value is an integer, a boolean (sent 1/0) or a text.
// Setting a key again replaces its value.
class ParameterSet {
public:
    ParameterSet& setInteger(const QString& key, qint64 value);
    ParameterSet& setBool(const QString& key, bool value);
    ParameterSet& setText(const QString& key, const QString& value);
    bool isEmpty() const { return m_values.empty(); }
    // The text values, in key order (integers and booleans left out).
    QList<QString> texts() const;
    int count() const { return static_cast<int>(m_values.size()); }

    // key=value pairs, keys sorted by UTF-16 code unit, each side percent-encoded over UTF-8
    // (unreserved: ASCII letters, digits, - . _ ~ / ?), joined by &.
    QByteArray queryText() const;
    // One compact JSON object: integers as numbers, booleans as the numbers 1/0, texts as strings.
    QByteArray jsonText() const;

private:
    // One side of a pair of queryText: its UTF-8 bytes, the unreserved ones kept as they are.
    static QByteArray percentEncode(const QString& text);
    using Value = std::variant<qint64, bool, QString>;
    static QString valueText(const Value& value);
    // QString's operator< compares UTF-16 code units, which is the order the service expects.
    std::map<QString, Value> m_values;
};

} // namespace platform
