#include "kit/models/DecodeScope.h"

#include "kit/models/ShortBytes.h"

#include <cstdint>
#include <cstring>

using platform::JsonValue;

namespace {

// Powers of two. Enough texts that the few dozen repeating values of a page keep their places while
// unique texts (times, remarks) pass through; enough records for the groups and apps of a page.
constexpr std::size_t kTextSlots = 512;
constexpr std::size_t kRecordSlots = 128;

// A table is made of sets of four places; a value may sit in any place of the set its hash picks.
// A new value takes the places of its set in turn, pushing out the one that came in longest ago, so
// a few repeating values that share a set do not keep pushing each other out, and nothing moves when
// a value is found. Returns the place that holds the value, or the place to fill.
constexpr std::size_t kWays = 4;

template <class Slot, class Matches>
Slot& placeOf(std::vector<Slot>& table, std::vector<std::uint8_t>& turns, std::size_t hash, Matches matches) {
    const std::size_t set = hash & (table.size() / kWays - 1);
    Slot* places = table.data() + set * kWays;
    for (std::size_t way = 0; way < kWays; ++way) {
        if (matches(places[way])) {
            return places[way];
        }
    }
    return places[turns[set]++ % kWays];
}

} // namespace

CompactText DecodeScope::text(std::string_view utf8) {
    if (!m_sharing || CompactText::isInline(utf8)) {
        return CompactText::fromUtf8(utf8);
    }
    if (m_texts.empty()) {
        m_texts.resize(kTextSlots);
        m_textTurns.resize(kTextSlots / kWays);
    }
    const std::size_t hash = ShortBytes::hash(utf8);
    // The hash first: the bytes of another text in the set are not even looked at.
    const auto holds = [utf8, hash](const TextSlot& slot) {
        return slot.hash == hash && !slot.text.isAbsent() && ShortBytes::same(slot.bytes, utf8);
    };
    TextSlot& slot = placeOf(m_texts, m_textTurns, hash, holds);
    if (!holds(slot)) {
        slot.hash = hash;
        slot.bytes.assign(utf8);
        slot.text = CompactText::fromUtf8(utf8);
    }
    return slot.text;
}

DecodeScope::RecordSlot* DecodeScope::recordSlot(const void* type, const JsonValue& object) {
    if (!writeMembers(object)) {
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
        table = &m_records.emplace_back(RecordTable{type, std::vector<RecordSlot>(kRecordSlots),
                                                    std::vector<std::uint8_t>(kRecordSlots / kWays)});
    }
    const std::string_view members = memberView();
    return &placeOf(
        table->entries, table->turns, ShortBytes::hash(members),
        [members](const RecordSlot& slot) { return slot.record && ShortBytes::same(slot.members, members); });
}

bool DecodeScope::writeMembers(const JsonValue& object) {
    std::size_t length = 0;
    bool matchable = true;
    const auto put = [&](const void* bytes, std::size_t size) {
        if (size > m_members.size() - length) {
            matchable = false;
            return;
        }
        std::memcpy(m_members.data() + length, bytes, size);
        length += size;
    };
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
    m_memberLength = length;
    return matchable;
}
