#include "kit/models/AnswerEnvelope.h"

#include "kit/models/ModelMapper.h"

using platform::JsonDocument;
using platform::JsonValue;

void AnswerEnvelope::fill(std::shared_ptr<const JsonDocument> document, JsonValue::Type dataKind) {
    if (!document) {
        return;
    }
    const JsonValue root = document->root();
    if (!root.isObject()) {
        return;
    }
    m_isEnvelope = true;
    // Member by member, so that a repeated key counts by its last occurrence like in a record.
    root.forEachMember([&](std::string_view key, const JsonValue& value) {
        if (key == "code") {
            const auto code = ModelMapper::integerValue(value);
            m_code = code.value_or(0);
            m_hasNumericCode = code.has_value() && (value.isNumber() || value.isString());
        } else if (key == "message") {
            m_message = ModelMapper::textValue(value);
        } else if (key == "data") {
            m_data = value.type() == dataKind ? value : JsonValue();
        }
    });
    m_document = std::move(document);
}
