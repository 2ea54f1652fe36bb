#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class JsonValue;
}

// Reads records from the JSON of a parsed answer. Each record type lists its fields once (its key
// map, in its source); the conversions are the same for every record and for the answer envelopes:
//  - a missing key or JSON null leaves the field at its start value (0, or absent);
//  - an integer field takes a number that fits a signed 32-bit value (a fraction is cut toward
//    zero), a boolean as 1/0, or a text that reads as a plain decimal number; anything else, and any
//    number out of range, leaves the start value (never a wrapped value);
//  - a text field takes a text unchanged, a number or boolean as its decimal text;
//  - a nested record takes a JSON object, decoded by the same rules.
// When a key repeats, its last occurrence counts, as in a dictionary built from the object.
//
// The record readings are defined for every record type of kit/models (in the decoder's source), so
// this header carries none of the decoder's inside.
class ModelMapper {
public:
    // The conversions, one per field kind; nullopt means "keep the start value".
    static std::optional<qint32> integerValue(const platform::JsonValue& value);
    static std::optional<QString> textValue(const platform::JsonValue& value);
    // A text read as a decimal number: an optional "-", digits, and an optional fraction of "."
    // and digits, nothing else (no blanks, no "+", no exponent); the fraction is cut off.
    static std::optional<qint32> integerFromDecimalText(std::string_view text);

    // One record from a JSON object; nullptr for any other kind.
    template <class Model> static std::shared_ptr<Model> objectWithJson(const platform::JsonValue& object);

    // One record per object element of a JSON array, in order; other elements are skipped. A value
    // that is not an array gives no list (nullopt), an empty array an empty list. The records of one
    // list share the texts and nested records that repeat among them.
    template <class Model>
    static std::optional<QList<std::shared_ptr<Model>>> arrayWithJson(const platform::JsonValue& array);
};
