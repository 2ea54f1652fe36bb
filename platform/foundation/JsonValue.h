#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace platform {

struct JsonMember;

// One value inside a parsed JsonDocument: object, array, text, number, boolean or null, or
// "missing" (a lookup that found nothing, or a document that did not parse).
//
// A JsonValue is a small view, cheap to copy; it stays valid as long as the JsonDocument it came
// from is alive. Keep the document (or something that owns it, like an answer envelope) for as long
// as you keep its values. Texts are handed out as UTF-8 views into the document.
class JsonValue {
public:
    enum class Type { Missing, Null, Bool, Int64, UInt64, Double, String, Array, Object };

    JsonValue() = default;

    Type type() const { return m_type; }
    bool isMissing() const { return m_type == Type::Missing; }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Each reads its own kind only and gives the fallback for every other kind: no silent
    // conversion here; the record mapper owns the conversion rules.
    bool toBool(bool fallback = false) const;
    qint64 toInt64(qint64 fallback = 0) const;    // Int64 only
    quint64 toUInt64(quint64 fallback = 0) const; // UInt64 only (integers above the int64 range)
    double toDouble(double fallback = 0) const;   // any number
    std::string_view stringView() const;          // String only, else empty
    QString toString() const;                     // String only, else a null QString

    // Member of an object under key; missing when this is not an object or has no such key. When a
    // key repeats, the last occurrence counts, as in a dictionary built from the object.
    JsonValue value(std::string_view key) const;
    JsonValue operator[](std::string_view key) const { return value(key); }
    // Number of elements of an array or members of an object; 0 for anything else.
    std::size_t size() const;

    // Visits elements of an array (in order) or members of an object (in order, repeats included).
    // Does nothing for other kinds. Fast path for decoders: one call per container, no allocation.
    template <class F> void forEachElement(F&& visit) const {
        visitElements(
            [](void* context, const JsonValue& element) {
                (*static_cast<std::remove_reference_t<F>*>(context))(element);
            },
            &visit);
    }
    template <class F> void forEachMember(F&& visit) const {
        visitMembers(
            [](void* context, std::string_view key, const JsonValue& member) {
                (*static_cast<std::remove_reference_t<F>*>(context))(key, member);
            },
            &visit);
    }

    // The members of an object, in order, constructed into the room at `out` (which need hold no
    // objects yet) when there are at most `room` of them; their count is returned, or room + 1 when
    // there are more (and `out` holds nothing to read). 0 for other kinds. A decoder's fast path:
    // one call per object, where forEachMember makes a call per member.
    std::size_t members(JsonMember* out, std::size_t room) const;

    // Compact JSON text of this value (for logs). The value of every member whose key is one of
    // maskedKeys, at any depth, is written as the text "***" instead, so secrets stay out of logs.
    // With maxBytes at 0 or above, writing stops soon after the text reaches that length (the text
    // may run a little past it): a log of a large answer costs no copy of the whole answer.
    QByteArray toCompactJson(std::initializer_list<std::string_view> maskedKeys = {},
                             qsizetype maxBytes = -1) const;
    // Whether an object member with this key exists at any depth.
    bool containsKeyAnywhere(std::string_view key) const;

private:
    friend class JsonDocument;
    using ElementVisitor = void (*)(void*, const JsonValue&);
    using MemberVisitor = void (*)(void*, std::string_view, const JsonValue&);
    void visitElements(ElementVisitor visitor, void* context) const;
    void visitMembers(MemberVisitor visitor, void* context) const;
    // Bridges to the parser's element type (defined where the parser's header is included).
    static JsonValue wrap(const void* element);

    // The parser's own element handle, kept opaque so that the parser's large header stays out of
    // every file that reads JSON.
    alignas(8) unsigned char m_element[16] = {};
    Type m_type = Type::Missing;
};

// One member of an object, as JsonValue::members() hands them out.
struct JsonMember {
    std::string_view key;
    JsonValue value;
};

} // namespace platform
