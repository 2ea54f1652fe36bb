/*
 * Gives JsonValue its behaviour over the simdjson DOM. Each value keeps the parser's element
 * handle as 16 opaque bytes: wrap copies them in, and unwrap copies them back out before every
 * parser call. The readers test the cached kind and give a fallback instead of converting.
 * Lookups, counts and visitors walk the object or array behind the handle and wrap each child
 * afresh. Compact writing and key search recurse over the same tree, and the writer checks a byte
 * budget before each member and element.
 */
#include "platform/foundation/JsonValue.h"

#include <QtGlobal>
#include <cstring>
#include <new>
#include <simdjson.h>

namespace platform {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The handle moves only by memcpy into JsonValue's 16-byte buffer, so a larger element or one not
// copyable as bytes stops the build.
static_assert(sizeof(element) <= 16, "the opaque element handle is too small");
static_assert(std::is_trivially_copyable_v<element>, "the element handle must be copyable as bytes");

element unwrap(const unsigned char* raw) {
    element e;
    std::memcpy(static_cast<void*>(&e), raw, sizeof(element));
    return e;
}

// Callers check the kind first; these copy the handle out so that no loop runs over a temporary.
simdjson::dom::object asObject(element e) {
    simdjson::dom::object object;
    [[maybe_unused]] const auto error = e.get_object().get(object);
    Q_ASSERT(error == simdjson::SUCCESS);
    return object;
}

simdjson::dom::array asArray(element e) {
    simdjson::dom::array array;
    [[maybe_unused]] const auto error = e.get_array().get(array);
    Q_ASSERT(error == simdjson::SUCCESS);
    return array;
}

std::string_view asString(element e) {
    std::string_view text;
    [[maybe_unused]] const auto error = e.get_string().get(text);
    Q_ASSERT(error == simdjson::SUCCESS);
    return text;
}

void appendEscaped(QByteArray& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char c : text) {
        // u, not c, is tested below, because a char may be signed, and bytes from 0x80 up would
        // then count as below 0x20.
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

// A linear scan; an empty list masks nothing.
bool isMasked(std::string_view key, std::initializer_list<std::string_view> maskedKeys) {
    for (const auto& masked : maskedKeys) {
        if (key == masked) {
            return true;
        }
    }
    return false;
}

// Depth is bounded by the parser's own depth limit, so recursion here cannot run away.
void writeCompact(QByteArray& out, element e, std::initializer_list<std::string_view> maskedKeys,
                  qsizetype maxBytes) {
    // A negative maxBytes means no budget. The test runs before each member or element, never
    // inside one, so a value started under the budget is written whole, except strings, which
    // budgeted cuts. Once it stops, the closing brackets of the enclosing containers are left off.
    const auto full = [&] { return maxBytes >= 0 && out.size() >= maxBytes; };
    // A text past the budget is written only up to it (escapes may run a little further).
    const auto budgeted = [&](std::string_view text) {
        // The subtraction never goes negative: full() was false just before, and at most one comma
        // has been added since. With maxBytes 10 and 7 bytes written, a string keeps its first 3
        // bytes.
        return maxBytes < 0 ? text : text.substr(0, static_cast<std::size_t>(maxBytes - out.size()));
    };
    if (full()) {
        return;
    }
    switch (e.type()) {
    case element_type::OBJECT: {
        out.append('{');
        bool first = true;
        for (const auto field : asObject(e)) {
            if (full()) {
                return;
            }
            if (!first) {
                out.append(',');
            }
            first = false;
            appendEscaped(out, budgeted(field.key));
            out.append(':');
            // Masking tests the full key, not the cut one written above, and replaces the whole
            // value, however deep it goes, with "***".
            if (isMasked(field.key, maskedKeys)) {
                out.append("\"***\"");
            } else {
                writeCompact(out, field.value, maskedKeys, maxBytes);
            }
        }
        out.append('}');
        break;
    }
    case element_type::ARRAY: {
        out.append('[');
        bool first = true;
        for (const auto item : asArray(e)) {
            if (full()) {
                return;
            }
            if (!first) {
                out.append(',');
            }
            first = false;
            writeCompact(out, item, maskedKeys, maxBytes);
        }
        out.append(']');
        break;
    }
    case element_type::STRING:
        appendEscaped(out, budgeted(asString(e)));
        break;
    default: {
        // Numbers, booleans and null: the parser's own minimal text.
        const std::string text = simdjson::minify(e);
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        break;
    }
    }
}

// Depth-first search that stops at the first hit; a field's own key is tested before its value is
// searched, and scalars hold no keys.
bool containsKey(element e, std::string_view key) {
    if (e.type() == element_type::OBJECT) {
        for (const auto field : asObject(e)) {
            if (field.key == key || containsKey(field.value, key)) {
                return true;
            }
        }
    } else if (e.type() == element_type::ARRAY) {
        for (const auto item : asArray(e)) {
            if (containsKey(item, key)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

namespace {

JsonValue::Type typeOf(element_type type) {
    switch (type) {
    case element_type::ARRAY:
        return JsonValue::Type::Array;
    case element_type::OBJECT:
        return JsonValue::Type::Object;
    case element_type::INT64:
        return JsonValue::Type::Int64;
    case element_type::UINT64:
        return JsonValue::Type::UInt64;
    case element_type::DOUBLE:
        return JsonValue::Type::Double;
    case element_type::STRING:
        return JsonValue::Type::String;
    case element_type::BOOL:
        return JsonValue::Type::Bool;
    case element_type::NULL_VALUE:
        return JsonValue::Type::Null;
    }
    return JsonValue::Type::Missing;
}

} // namespace

JsonValue JsonValue::wrap(const void* raw) {
    JsonValue v;
    std::memcpy(v.m_element, raw, sizeof(element));
    // The kind is read once here, so that the many kind tests of a decoder cost nothing.
    v.m_type = typeOf(unwrap(v.m_element).type());
    return v;
}

// Missing is tested first, so an unset handle never reaches the parser; any other non-boolean kind
// fails get_bool and yields the fallback.
bool JsonValue::toBool(bool fallback) const {
    if (isMissing()) {
        return fallback;
    }
    bool value = false;
    return unwrap(m_element).get_bool().get(value) == simdjson::SUCCESS ? value : fallback;
}

// The kind is tested first, so a Double such as 3.0, or a UInt64, gives the fallback and not a
// converted number.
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

// Every numeric kind converts; integers beyond 2^53 in magnitude may round, as any conversion to
// double does.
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

// A non-string fails get_string and yields an empty view, the same as an empty string, so only
// isString tells the two apart.
std::string_view JsonValue::stringView() const {
    if (isMissing()) {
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

// Scans every member without stopping at a match, so when a key repeats the last assignment wins;
// a non-object visits nothing and stays Missing.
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
    case Type::Array: {
        // The tree records the count, but saturates it for very long arrays; count those by hand.
        const simdjson::dom::array array = asArray(unwrap(m_element));
        count = array.size();
        // A count at or above 0xFFFFFF may be the saturated value, so such arrays are walked to
        // count them; an object's members are always walked.
        if (count >= 0xFFFFFF) {
            count = 0;
            for ([[maybe_unused]] const auto item : array) {
                ++count;
            }
        }
        break;
    }
    case Type::Object:
        for ([[maybe_unused]] const auto field : asObject(unwrap(m_element))) {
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
    // wrap copies each element's handle into a fresh JsonValue and reads its kind, so the
    // visitor's value does not depend on the loop variable.
    for (const element item : asArray(unwrap(m_element))) {
        visitor(context, wrap(&item));
    }
}

void JsonValue::visitMembers(MemberVisitor visitor, void* context) const {
    if (type() != Type::Object) {
        return;
    }
    for (const auto field : asObject(unwrap(m_element))) {
        visitor(context, field.key, wrap(&field.value));
    }
}

// Placement new builds each JsonMember in raw storage. On a member beyond room the scan stops at
// once: an object of 5 members with room 4 returns 5.
std::size_t JsonValue::members(JsonMember* out, std::size_t room) const {
    if (type() != Type::Object) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto field : asObject(unwrap(m_element))) {
        if (count == room) {
            return room + 1;
        }
        new (out + count) JsonMember{field.key, wrap(&field.value)};
        ++count;
    }
    return count;
}

QByteArray JsonValue::toCompactJson(std::initializer_list<std::string_view> maskedKeys,
                                    qsizetype maxBytes) const {
    QByteArray out;
    // A Missing value writes nothing and gives empty bytes.
    if (!isMissing()) {
        writeCompact(out, unwrap(m_element), maskedKeys, maxBytes);
    }
    return out;
}

bool JsonValue::containsKeyAnywhere(std::string_view key) const {
    return !isMissing() && containsKey(unwrap(m_element), key);
}

} // namespace platform
