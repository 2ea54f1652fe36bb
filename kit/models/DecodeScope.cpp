#include "kit/models/DecodeScope.h"

#include "kit/models/RecordText.h"
#include "kit/models/ShortBytes.h"

#include <bit>
#include <cstdint>

using platform::JsonValue;

namespace {

// Powers of two. Enough texts that the few dozen repeating values of a page keep their places while
// unique texts (times, remarks) pass through; enough records for the groups and apps of a page.
constexpr std::size_t kTextSlots = 512;
constexpr std::size_t kRecordSlots = 128;

} // namespace

QString DecodeScope::text(std::string_view utf8) {
    if (utf8.empty() || !m_sharing) {
        return RecordText::fromUtf8(utf8);
    }
    if (m_texts.empty()) {
        m_texts.resize(kTextSlots);
    }
    TextSlot& slot = m_texts[ShortBytes::hash(utf8) & (kTextSlots - 1)];
    if (slot.text.isNull() || !ShortBytes::same(slot.bytes, utf8)) {
        slot.bytes.assign(utf8);
        slot.text = RecordText::fromUtf8(utf8);
    }
    return slot.text;
}

DecodeScope::RecordSlot* DecodeScope::recordSlot(const void* type, const JsonValue& object) {
    m_members.clear();
    if (!memberBytes(object, m_members)) {
        return nullptr;
    }
    RecordTable* table = nullptr;
    for (RecordTable& candidate : m_records) {
        if (candidate.type == type) {
            table = &candidate;
            break;
        }
    }
    if (!table) {
        table = &m_records.emplace_back(RecordTable{type, std::vector<RecordSlot>(kRecordSlots)});
    }
    return &table->entries[ShortBytes::hash(m_members) & (kRecordSlots - 1)];
}

namespace {

template <class T> void appendRaw(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendSized(std::string& out, std::string_view bytes) {
    appendRaw(out, static_cast<std::uint64_t>(bytes.size()));
    out.append(bytes);
}

} // namespace

bool DecodeScope::memberBytes(const JsonValue& object, std::string& out) {
    bool flat = true;
    object.forEachMember([&](std::string_view key, const JsonValue& value) {
        appendSized(out, key);
        const JsonValue::Type type = value.type();
        out.push_back(static_cast<char>(type));
        switch (type) {
        case JsonValue::Type::String:
            appendSized(out, value.stringView());
            break;
        case JsonValue::Type::Int64:
            appendRaw(out, value.toInt64());
            break;
        case JsonValue::Type::UInt64:
            appendRaw(out, value.toUInt64());
            break;
        case JsonValue::Type::Double:
            appendRaw(out, std::bit_cast<std::uint64_t>(value.toDouble()));
            break;
        case JsonValue::Type::Bool:
            out.push_back(value.toBool() ? '1' : '0');
            break;
        case JsonValue::Type::Null:
        case JsonValue::Type::Missing:
            break;
        case JsonValue::Type::Array:
        case JsonValue::Type::Object:
            flat = false;
            break;
        }
    });
    return flat;
}
