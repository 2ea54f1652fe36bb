#pragma once

#include "kit/models/DecodeScope.h"
#include "kit/models/RecordBlocks.h"
#include "kit/models/RecordText.h"
#include "kit/models/ShortBytes.h"
#include "platform/foundation/JsonValue.h"

#include <QList>
#include <QString>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

// Fills record objects from JSON by key. Each record type lists its fields once, in a key map
// (`keyMap()`): the JSON key of each field and how the field is read. The conversions are the same
// for every record and for the answer envelopes:
//  - a missing key or JSON null leaves the field at its start value (0, or absent);
//  - an integer field takes a number that fits a signed 32-bit value (a fraction is cut toward
//    zero), a boolean as 1/0, or a text that reads as a plain decimal number; anything else, and any
//    number out of range, leaves the start value (never a wrapped value);
//  - a text field takes a text unchanged, a number or boolean as its decimal text;
//  - a nested record takes a JSON object, decoded by the same rules.
// When a key repeats, its last occurrence counts, as in a dictionary built from the object.
class ModelMapper {
public:
    template <class Model> struct Key {
        std::string_view json;
        void (*apply)(Model& model, const platform::JsonValue& value, DecodeScope& scope);
    };

    // The conversions, one per field kind; nullopt means "keep the start value".
    static std::optional<qint32> integerValue(const platform::JsonValue& value);
    static std::optional<QString> textValue(const platform::JsonValue& value);
    // A text read as a decimal number: an optional "-", digits, and an optional fraction of "."
    // and digits, nothing else (no blanks, no "+", no exponent); the fraction is cut off.
    static std::optional<qint32> integerFromDecimalText(std::string_view text);

    // One record from a JSON object; nullptr for any other kind.
    template <class Model> static std::shared_ptr<Model> objectWithJson(const platform::JsonValue& object) {
        if (!object.isObject()) {
            return nullptr;
        }
        DecodeScope scope(DecodeScope::Sharing::Off);
        auto model = std::make_shared<Model>();
        fill(*model, object, scope);
        return model;
    }

    // The records of one list, element by element: made in blocks (RecordBlocks), sharing the texts
    // and nested records that repeat among them (DecodeScope).
    template <class Model> class ListBuilder {
    public:
        explicit ListBuilder(qsizetype expected = 0) { m_list.reserve(expected); }
        // One record when the element is a JSON object; other elements are skipped.
        void add(const platform::JsonValue& element) {
            if (!element.isObject()) {
                return;
            }
            std::shared_ptr<Model> model = m_blocks.make();
            fill(*model, element, m_scope);
            m_list.append(std::move(model));
        }
        QList<std::shared_ptr<Model>> take() && { return std::move(m_list); }

    private:
        DecodeScope m_scope;
        RecordBlocks<Model> m_blocks;
        QList<std::shared_ptr<Model>> m_list;
    };

    // One record per object element of a JSON array, in order; other elements are skipped. A value
    // that is not an array gives no list (nullopt), an empty array an empty list.
    template <class Model>
    static std::optional<QList<std::shared_ptr<Model>>> arrayWithJson(const platform::JsonValue& array) {
        if (!array.isArray()) {
            return std::nullopt;
        }
        ListBuilder<Model> builder(static_cast<qsizetype>(array.size()));
        array.forEachElement([&builder](const platform::JsonValue& element) { builder.add(element); });
        return std::move(builder).take();
    }

    // Applies every member of a JSON object to model through the model's key map.
    template <class Model>
    static void fill(Model& model, const platform::JsonValue& object, DecodeScope& scope) {
        const std::span<const Key<Model>> keys = Model::keyMap();
        const std::size_t count = keys.size();
        // Answers list their keys in a steady order, so the search starts after the last match and
        // usually hits at once.
        std::size_t cursor = 0;
        auto apply = [&](std::string_view name, const platform::JsonValue& value) {
            for (std::size_t step = 0; step < count; ++step) {
                std::size_t k = cursor + step;
                if (k >= count) {
                    k -= count;
                }
                if (sameKey(keys[k].json, name)) {
                    keys[k].apply(model, value, scope);
                    cursor = k + 1 < count ? k + 1 : 0;
                    return;
                }
            }
        };
        // The members of a record are taken in one call and gone through here, without a call per
        // member; an object with more members than records have goes the long way.
        using Member = platform::JsonMember;
        constexpr std::size_t room = 48;
        alignas(Member) unsigned char storage[sizeof(Member) * room];
        const std::size_t members = object.members(reinterpret_cast<Member*>(storage), room);
        if (members > room) {
            object.forEachMember(apply);
            return;
        }
        const Member* member = std::launder(reinterpret_cast<const Member*>(storage));
        for (std::size_t i = 0; i < members; ++i) {
            apply(member[i].key, member[i].value);
        }
    }

    // Keys are a few letters long: compared by whole words, without a call per key.
    static bool sameKey(std::string_view wanted, std::string_view name) {
        return ShortBytes::same(wanted, name);
    }

    // Field readers for key maps: ModelMapper::integer<&TallyModel::m_state>, and so on. Texts are
    // kept as RecordText says.
    template <auto Field, class Model>
    static void integer(Model& model, const platform::JsonValue& value, DecodeScope&) {
        model.*Field = integerValue(value).value_or(0);
    }
    // A text that is the record's own (the code itself, a remark): made for this record alone.
    template <auto Field, class Model>
    static void text(Model& model, const platform::JsonValue& value, DecodeScope&) {
        model.*Field = value.isString() ? RecordText::fromUtf8(value.stringView())
                                        : RecordText::stored(textValue(value));
    }
    // A text that records of one list repeat (a unit, a group or app name, a hint, a time): shared
    // with the records of the same decode that carry the same bytes.
    template <auto Field, class Model>
    static void sharedText(Model& model, const platform::JsonValue& value, DecodeScope& scope) {
        model.*Field =
            value.isString() ? scope.text(value.stringView()) : RecordText::stored(textValue(value));
    }
    // A nested record, shared with the equal ones of the same decode (codes of a page mostly share
    // a few apps and groups).
    template <auto Field, class Model>
    static void record(Model& model, const platform::JsonValue& value, DecodeScope& scope) {
        using Nested = typename std::remove_reference_t<decltype(model.*Field)>::element_type;
        if (!value.isObject()) {
            model.*Field = nullptr;
            return;
        }
        model.*Field =
            scope.template record<Nested>(value, [&](Nested& nested) { fill(nested, value, scope); });
    }
};
