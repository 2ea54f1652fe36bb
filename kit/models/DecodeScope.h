#pragma once

#include "kit/models/CompactText.h"
#include "platform/foundation/JsonValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// What the records of one decode share. The codes of a page repeat a few texts (units, group and app
// names, hints) and a few nested records (their group, their app). A repeat is handed out as the text
// or the record this decode already made for it, instead of a new allocation and a new UTF-8
// conversion: most of a large page's decoding time and a good part of its memory. Nothing outlives
// the decode but the records themselves, so one answer never holds on to another's texts.
//
// The tables are cleared when full, so a page whose texts never repeat (remarks written into a
// shared field, say) costs a bounded table, never one that grows with the page.
class DecodeScope {
public:
    // Without sharing, every text and record is made afresh: a single record gains nothing from the
    // tables.
    enum class Sharing { On, Off };
    explicit DecodeScope(Sharing sharing = Sharing::On) : m_sharing(sharing == Sharing::On) {}
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

    // A present JSON text: the one made before for the same bytes in this decode. Empty texts and
    // times are kept within the CompactText and never looked up.
    CompactText text(std::string_view utf8);

    // The nested record read from `object`: the one made before in this decode from an object with
    // the same members, or a new one that `fill` fills. Records are never changed once read, so
    // handing one out twice is safe. Objects are matched by their members' keys and values, byte
    // for byte, before anything is filled, so a repeat costs no decoding at all; an object holding
    // arrays or objects is never matched (its record is always filled afresh).
    template <class Nested, class Fill>
    std::shared_ptr<Nested> record(const platform::JsonValue& object, Fill&& fill) {
        const bool matchable = m_sharing && writeMembers(typeTag<Nested>(), object);
        if (matchable) {
            if (const auto found = m_records.find(m_members); found != m_records.end()) {
                return std::static_pointer_cast<Nested>(found->second);
            }
        }
        auto made = std::make_shared<Nested>();
        // A matched object holds no objects, so this fill reads no nested record and leaves
        // m_members as it is.
        fill(*made);
        if (matchable) {
            keep(m_records, std::string(m_members), std::shared_ptr<void>(made));
        }
        return made;
    }

private:
    // Keys are looked up by their bytes, without a std::string made for each lookup.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    template <class Value> using Table = std::unordered_map<std::string, Value, BytesHash, std::equal_to<>>;

    template <class Nested> static const void* typeTag() {
        static const char tag = 0;
        return &tag;
    }
    // Writes the record type, then the members' keys, kinds and values into m_members, each with its
    // length, so that two objects give the same bytes exactly when they hold the same members in the
    // same order. False for an object that holds an array or an object.
    bool writeMembers(const void* recordType, const platform::JsonValue& object);
    template <class Value> static void keep(Table<Value>& table, std::string key, Value value) {
        if (table.size() >= kLargestTable) {
            table.clear();
        }
        table.emplace(std::move(key), std::move(value));
    }
    // Enough for the few dozen repeating values of a page and the groups and apps of a page, with
    // room for the unique texts that pass through before a table is cleared.
    static constexpr std::size_t kLargestTable = 1024;

    bool m_sharing;
    Table<CompactText> m_texts;
    Table<std::shared_ptr<void>> m_records;
    std::string m_members;
};
