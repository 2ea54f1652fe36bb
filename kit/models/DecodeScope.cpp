#include "kit/models/DecodeScope.h"

#include <cstdint>

using platform::JsonValue;

namespace {

// Nested records are a few short members (an id and a name); a larger object is not matched, so a
// key never holds much of an answer.
constexpr std::size_t kLargestMembers = 512;

} // namespace

CompactText DecodeScope::text(std::string_view utf8) {
    if (!m_sharing || CompactText::isInline(utf8)) {
        return CompactText::fromUtf8(utf8);
    }
    if (const auto found = m_texts.find(utf8); found != m_texts.end()) {
        return found->second;
    }
    CompactText made = CompactText::fromUtf8(utf8);
    keep(m_texts, std::string(utf8), made);
    return made;
}

bool DecodeScope::writeMembers(const void* recordType, const JsonValue& object) {
    m_members.clear();
    bool matchable = true;
    const auto put = [&](const void* bytes, std::size_t size) {
        m_members.append(static_cast<const char*>(bytes), size);
    };
    put(&recordType, sizeof recordType);
    const auto putSized = [&](std::string_view bytes) {
        const auto size = static_cast<std::uint32_t>(bytes.size());
        put(&size, sizeof size);
        put(bytes.data(), bytes.size());
    };
    object.forEachMember([&](std::string_view key, const JsonValue& value) {
        putSized(key);
        const JsonValue::Type type = value.type();
        const char kind = static_cast<char>(type);
        put(&kind, 1);
        switch (type) {
        case JsonValue::Type::String:
            putSized(value.stringView());
            break;
        case JsonValue::Type::Int64: {
            const qint64 number = value.toInt64();
            put(&number, sizeof number);
            break;
        }
        case JsonValue::Type::UInt64: {
            const quint64 number = value.toUInt64();
            put(&number, sizeof number);
            break;
        }
        case JsonValue::Type::Double: {
            const double number = value.toDouble();
            put(&number, sizeof number);
            break;
        }
        case JsonValue::Type::Bool: {
            const char truth = value.toBool() ? 1 : 0;
            put(&truth, 1);
            break;
        }
        case JsonValue::Type::Null:
        case JsonValue::Type::Missing:
            break;
        case JsonValue::Type::Array:
        case JsonValue::Type::Object:
            matchable = false;
            break;
        }
    });
    return matchable && m_members.size() <= kLargestMembers;
}
