#pragma once

#include "platform/foundation/JsonValue.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
        void (*apply)(Model& model, const platform::JsonValue& value);
    };

    // The conversions, one per field kind; nullopt means "keep the start value".
    static std::optional<qint32> integerValue(const platform::JsonValue& value);
    static std::optional<QString> textValue(const platform::JsonValue& value);
    // The last text read into one field, with its bytes. Codes of one page share many texts (times,
    // units, hints, group and app names); handing out the same shared QString for the same bytes
    // spares most allocations of a large page.
    struct TextCache {
        std::string bytes;
        QString text;
        bool filled = false;
    };
    static std::optional<QString> textValue(const platform::JsonValue& value, TextCache& cache);
    // A text read as a decimal number: an optional "-", digits, and an optional fraction of "."
    // and digits, nothing else (no blanks, no "+", no exponent); the fraction is cut off.
    static std::optional<qint32> integerFromDecimalText(std::string_view text);

    // One record from a JSON object; nullptr for any other kind.
    template <class Model> static std::shared_ptr<Model> objectWithJson(const platform::JsonValue& object) {
        if (!object.isObject()) {
            return nullptr;
        }
        auto model = std::make_shared<Model>();
        fill(*model, object);
        return model;
    }

    // One record per object element of a JSON array, in order; other elements are skipped. A value
    // that is not an array gives no list (nullopt), an empty array an empty list.
    template <class Model>
    static std::optional<QList<std::shared_ptr<Model>>> arrayWithJson(const platform::JsonValue& array) {
        if (!array.isArray()) {
            return std::nullopt;
        }
        QList<std::shared_ptr<Model>> list;
        list.reserve(static_cast<qsizetype>(array.size()));
        array.forEachElement([&](const platform::JsonValue& element) {
            if (auto model = objectWithJson<Model>(element)) {
                list.append(std::move(model));
            }
        });
        return list;
    }

    // Applies every member of a JSON object to model through the model's key map.
    template <class Model> static void fill(Model& model, const platform::JsonValue& object) {
        const std::span<const Key<Model>> keys = Model::keyMap();
        const std::size_t count = keys.size();
        // Answers list their keys in a steady order, so the search starts after the last match and
        // usually hits at once.
        std::size_t cursor = 0;
        object.forEachMember([&](std::string_view name, const platform::JsonValue& value) {
            for (std::size_t step = 0; step < count; ++step) {
                std::size_t k = cursor + step;
                if (k >= count) {
                    k -= count;
                }
                if (sameKey(keys[k].json, name)) {
                    keys[k].apply(model, value);
                    cursor = k + 1 < count ? k + 1 : 0;
                    return;
                }
            }
        });
    }

    // Keys are a few letters long: compared in place, without a call per key.
    static bool sameKey(std::string_view wanted, std::string_view name) {
        if (wanted.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (wanted[i] != name[i]) {
                return false;
            }
        }
        return true;
    }

    // Field readers for key maps: ModelMapper::integer<&TallyModel::m_state>, and so on.
    template <auto Field, class Model> static void integer(Model& model, const platform::JsonValue& value) {
        model.*Field = integerValue(value).value_or(0);
    }
    template <auto Field, class Model> static void text(Model& model, const platform::JsonValue& value) {
        thread_local TextCache cache;
        model.*Field = textValue(value, cache);
    }
    // Codes of one page mostly share a few apps and groups: a nested record equal to the last one
    // read into the same field is shared instead of made again. Nested records are never changed
    // in place once read.
    template <auto Field, class Model> static void record(Model& model, const platform::JsonValue& value) {
        using Nested = typename std::remove_reference_t<decltype(model.*Field)>::element_type;
        if (!value.isObject()) {
            model.*Field = nullptr;
            return;
        }
        thread_local std::shared_ptr<Nested> last;
        Nested nested;
        fill(nested, value);
        if (!last || !(*last == nested)) {
            last = std::make_shared<Nested>(std::move(nested));
        }
        model.*Field = last;
    }
};
