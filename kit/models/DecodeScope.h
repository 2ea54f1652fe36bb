#pragma once

#include "kit/models/CompactText.h"
#include "kit/models/ShortBytes.h"
#include "platform/foundation/JsonValue.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the records of one decode share. The codes of a page repeat a few texts (units, group and app
// names, hints, the times of one generation) and a few nested records (their group, their app). A
// repeat is handed out as the QString or the record this decode already made for it, instead of a
// new allocation and a new UTF-8 conversion: most of a large page's decoding time and a good part of
// its memory. Nothing outlives the decode but the records themselves, so one answer never holds on
// to another's texts.
//
// Lookups go through small tables of fixed size, in sets of a few places picked by a hash of the
// bytes: a repeat is found at once wherever it lies in the page, and a text that never repeats only
// takes over a place, so the cost stays flat whatever mix of texts a page carries and the tables
// never grow with the page.
class DecodeScope {
public:
    // Without sharing, every text and record is made afresh: a single record gains nothing from the
    // tables.
    enum class Sharing { On, Off };
    explicit DecodeScope(Sharing sharing = Sharing::On) : m_sharing(sharing == Sharing::On) {}
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

    // A present JSON text: the one made before for the same bytes in this decode, if it is still in
    // its place. Empty texts and times are kept within the CompactText and never looked up.
    CompactText text(std::string_view utf8);

    // The nested record read from `object`: the one made before in this decode from an object with
    // the same members, or a new one that `fill` fills. Records are never changed once read, so
    // handing one out twice is safe. Objects are matched by their members' keys and values, byte
    // for byte, before anything is filled, so a repeat costs no decoding at all; an object holding
    // arrays or objects is never matched (its record is always filled afresh).
    template <class Nested, class Fill>
    std::shared_ptr<Nested> record(const platform::JsonValue& object, Fill&& fill) {
        RecordSlot* slot = m_sharing ? recordSlot(typeTag<Nested>(), object) : nullptr;
        if (slot && slot->record && ShortBytes::same(slot->members, memberView())) {
            return std::static_pointer_cast<Nested>(slot->record);
        }
        auto made = std::make_shared<Nested>();
        // A matched object holds no objects, so this fill reads no nested record and leaves the slot
        // and m_members as they are.
        fill(*made);
        if (slot) {
            slot->record = made;
            slot->members.assign(memberView());
        }
        return made;
    }

private:
    struct TextSlot {
        std::size_t hash = 0;
        std::string bytes;
        CompactText text; // absent while the slot is unused
    };
    struct RecordSlot {
        std::string members; // the object's members written out, as writeMembers() writes them
        std::shared_ptr<void> record;
    };
    struct RecordTable {
        const void* type;
        std::vector<RecordSlot> entries;
        std::vector<std::uint8_t> turns; // per set of places, which one a new record takes next
    };

    template <class Nested> static const void* typeTag() {
        static const char tag = 0;
        return &tag;
    }
    // The slot of the object among the records of one type, with the object's members written into
    // m_members; nullptr when the object cannot be matched that way.
    RecordSlot* recordSlot(const void* type, const platform::JsonValue& object);
    // Writes the members' keys, kinds and values into m_members, each with its length, so that two
    // objects give the same bytes exactly when they hold the same members in the same order. False
    // for an object that holds an array or an object, or whose members do not fit.
    bool writeMembers(const platform::JsonValue& object);
    std::string_view memberView() const { return {m_members.data(), m_memberLength}; }

    bool m_sharing;
    std::vector<TextSlot> m_texts;
    std::vector<std::uint8_t> m_textTurns;
    std::vector<RecordTable> m_records;
    // Nested records are a few short members (an id and a name): room for those, written without a
    // call per byte.
    std::array<char, 512> m_members;
    std::size_t m_memberLength = 0;
};
