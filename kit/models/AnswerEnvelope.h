#pragma once

#include "platform/foundation/JsonValue.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class JsonDocument;
}

// What both readings of an answer share: `code` (0 = success), `message` and `data` of the kind the
// reading expects. `data` of another kind is absent. The envelope keeps the parsed answer alive, so
// data() and what is read from it stay valid while the envelope (or a copy of it) lives.
//
// An answer is a success only when it carries the code 0, so every doubt reads as a refusal:
//  - a JSON object is an envelope; its "code" counts only as a whole number (a JSON number or a
//    decimal text) that fits 32 bits. A code that is missing, null, a boolean, an object, a
//    fraction (0.9) or out of range (3000000000) is no code: code() is empty, which is a refusal.
//    (Records read such values as 0; the code of an answer must never do so.)
//  - an empty body, or one of blanks only, is no envelope and reads as code 0 with no message and
//    no data: a peer may answer a change with nothing.
//  - any other body (cut short, not UTF-8, nested too deep, an HTML page, a JSON array or scalar)
//    is no envelope and a refusal: code() is empty and message() is unreadableAnswerText().
class AnswerEnvelope {
public:
    bool isEnvelope() const { return m_isEnvelope; }
    // The result code, or nothing when the answer carries no readable one (a refusal). Compare it
    // with a number directly: an empty code equals none (`code() == 0` is false).
    std::optional<qint32> code() const { return m_code; }
    bool isSuccess() const { return m_code == 0; }
    const std::optional<QString>& message() const { return m_message; }
    bool hasData() const { return !m_data.isMissing(); }
    // The value under "data" when it has the reading's kind, or a missing value.
    platform::JsonValue data() const { return m_data; }

    // The message of an answer that could not be read as an envelope.
    static QString unreadableAnswerText();

    // Where an answer carries its list: under "data" (the list reading) or under "data"."list" (a
    // page). For a JsonListReader look at an answer whose shape is not known, taking the first array
    // on the way.
    static constexpr std::array<std::string_view, 2> listPath = {"data", "list"};

protected:
    void fill(std::shared_ptr<const platform::JsonDocument> document, platform::JsonValue::Type dataKind);
    // No envelope: the body was found not to be JSON after all (a refusal, as above).
    void fillUnreadable();

private:
    std::shared_ptr<const platform::JsonDocument> m_document;
    bool m_isEnvelope = false;
    std::optional<qint32> m_code = 0;
    platform::JsonValue m_data;
    std::optional<QString> m_message;
};
