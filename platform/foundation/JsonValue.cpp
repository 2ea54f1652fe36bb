#include "platform/foundation/JsonValue.h"

#include <cstring>
#include <simdjson.h>

namespace platform {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) <= 16, "the opaque element handle is too small");
static_assert(std::is_trivially_copyable_v<element>, "the element handle must be copyable as bytes");

element unwrap(const unsigned char* raw) {
    element e;
    std::memcpy(static_cast<void*>(&e), raw, sizeof(element));
    return e;
}

void appendEscaped(QByteArray& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (u < 0x20) {
                out.append("\\u00");
                out.append(hex[u >> 4]);
                out.append(hex[u & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

bool isMasked(std::string_view key, std::initializer_list<std::string_view> maskedKeys) {
    for (const auto& masked : maskedKeys) {
        if (key == masked) {
            return true;
        }
    }
    return false;
}

// Depth is bounded by the parser's own depth limit, so recursion here cannot run away.
void writeCompact(QByteArray& out, element e, std::initializer_list<std::string_view> maskedKeys) {
    switch (e.type()) {
    case element_type::OBJECT: {
        out.append('{');
        bool first = true;
        for (const auto field : e.get_object().value_unsafe()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            appendEscaped(out, field.key);
            out.append(':');
            if (isMasked(field.key, maskedKeys)) {
                out.append("\"***\"");
            } else {
                writeCompact(out, field.value, maskedKeys);
            }
        }
        out.append('}');
        break;
    }
    case element_type::ARRAY: {
        out.append('[');
        bool first = true;
        for (const auto item : e.get_array().value_unsafe()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeCompact(out, item, maskedKeys);
        }
        out.append(']');
        break;
    }
    case element_type::STRING:
        appendEscaped(out, e.get_string().value_unsafe());
        break;
    default: {
        // Numbers, booleans and null: the parser's own minimal text.
        const std::string text = simdjson::minify(e);
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        break;
    }
    }
}

bool containsKey(element e, std::string_view key) {
    if (e.type() == element_type::OBJECT) {
        for (const auto field : e.get_object().value_unsafe()) {
            if (field.key == key || containsKey(field.value, key)) {
                return true;
            }
        }
    } else if (e.type() == element_type::ARRAY) {
        for (const auto item : e.get_array().value_unsafe()) {
            if (containsKey(item, key)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

JsonValue JsonValue::wrap(const void* raw) {
    JsonValue v;
    std::memcpy(v.m_element, raw, sizeof(element));
    v.m_present = true;
    return v;
}

JsonValue::Type JsonValue::type() const {
    if (!m_present) {
        return Type::Missing;
    }
    switch (unwrap(m_element).type()) {
    case element_type::ARRAY:
        return Type::Array;
    case element_type::OBJECT:
        return Type::Object;
    case element_type::INT64:
        return Type::Int64;
    case element_type::UINT64:
        return Type::UInt64;
    case element_type::DOUBLE:
        return Type::Double;
    case element_type::STRING:
        return Type::String;
    case element_type::BOOL:
        return Type::Bool;
    case element_type::NULL_VALUE:
        return Type::Null;
    }
    return Type::Missing;
}

bool JsonValue::isNumber() const {
    const Type t = type();
    return t == Type::Int64 || t == Type::UInt64 || t == Type::Double;
}

bool JsonValue::toBool(bool fallback) const {
    if (!m_present) {
        return fallback;
    }
    bool value = false;
    return unwrap(m_element).get_bool().get(value) == simdjson::SUCCESS ? value : fallback;
}

qint64 JsonValue::toInt64(qint64 fallback) const {
    if (type() != Type::Int64) {
        return fallback;
    }
    int64_t value = 0;
    return unwrap(m_element).get_int64().get(value) == simdjson::SUCCESS ? value : fallback;
}

quint64 JsonValue::toUInt64(quint64 fallback) const {
    if (type() != Type::UInt64) {
        return fallback;
    }
    uint64_t value = 0;
    return unwrap(m_element).get_uint64().get(value) == simdjson::SUCCESS ? value : fallback;
}

double JsonValue::toDouble(double fallback) const {
    switch (type()) {
    case Type::Int64:
        return static_cast<double>(toInt64());
    case Type::UInt64:
        return static_cast<double>(toUInt64());
    case Type::Double: {
        double value = 0;
        return unwrap(m_element).get_double().get(value) == simdjson::SUCCESS ? value : fallback;
    }
    default:
        return fallback;
    }
}

std::string_view JsonValue::stringView() const {
    if (!m_present) {
        return {};
    }
    std::string_view value;
    return unwrap(m_element).get_string().get(value) == simdjson::SUCCESS ? value : std::string_view();
}

QString JsonValue::toString() const {
    if (!isString()) {
        return {};
    }
    const std::string_view text = stringView();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

JsonValue JsonValue::value(std::string_view key) const {
    JsonValue found;
    forEachMember([&](std::string_view name, const JsonValue& member) {
        if (name == key) {
            found = member;
        }
    });
    return found;
}

std::size_t JsonValue::size() const {
    std::size_t count = 0;
    switch (type()) {
    case Type::Array:
        for ([[maybe_unused]] const auto item : unwrap(m_element).get_array().value_unsafe()) {
            ++count;
        }
        break;
    case Type::Object:
        for ([[maybe_unused]] const auto field : unwrap(m_element).get_object().value_unsafe()) {
            ++count;
        }
        break;
    default:
        break;
    }
    return count;
}

void JsonValue::visitElements(ElementVisitor visitor, void* context) const {
    if (type() != Type::Array) {
        return;
    }
    for (const element item : unwrap(m_element).get_array().value_unsafe()) {
        visitor(context, wrap(&item));
    }
}

void JsonValue::visitMembers(MemberVisitor visitor, void* context) const {
    if (type() != Type::Object) {
        return;
    }
    for (const auto field : unwrap(m_element).get_object().value_unsafe()) {
        visitor(context, field.key, wrap(&field.value));
    }
}

QByteArray JsonValue::toCompactJson(std::initializer_list<std::string_view> maskedKeys) const {
    QByteArray out;
    if (m_present) {
        writeCompact(out, unwrap(m_element), maskedKeys);
    }
    return out;
}

bool JsonValue::containsKeyAnywhere(std::string_view key) const {
    return m_present && containsKey(unwrap(m_element), key);
}

} // namespace platform
