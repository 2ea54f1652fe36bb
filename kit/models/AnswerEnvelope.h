#pragma once

#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/JsonValue.h"

#include <QString>
#include <memory>
#include <optional>

// What both readings of an answer share: `code` (0 = success), `message` and `data` of the kind the
// reading expects. A body that is not a JSON object gives no envelope, which reads as code 0 with no
// message and no data; isEnvelope() tells the two apart for the one caller that must. `data` of
// another kind is absent. The envelope keeps the parsed answer alive, so data() and what is read
// from it stay valid while the envelope (or a copy of it) lives.
class AnswerEnvelope {
public:
    bool isEnvelope() const { return m_isEnvelope; }
    qint32 code() const { return m_code; }
    // Whether "code" is there as a number or a decimal text (not missing, null, a boolean or
    // anything else). The security-code check unlocks only on such a code that reads 0.
    bool hasNumericCode() const { return m_hasNumericCode; }
    const std::optional<QString>& message() const { return m_message; }
    bool hasData() const { return !m_data.isMissing(); }
    // The value under "data" when it has the reading's kind, or a missing value.
    platform::JsonValue data() const { return m_data; }

protected:
    void fill(std::shared_ptr<const platform::JsonDocument> document, platform::JsonValue::Type dataKind);

private:
    std::shared_ptr<const platform::JsonDocument> m_document;
    bool m_isEnvelope = false;
    qint32 m_code = 0;
    bool m_hasNumericCode = false;
    platform::JsonValue m_data;
    std::optional<QString> m_message;
};
