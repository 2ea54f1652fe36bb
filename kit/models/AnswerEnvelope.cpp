#include "kit/models/AnswerEnvelope.h"

#include "platform/foundation/JsonDocument.h"

#include "kit/models/ModelMapper.h"

#include <cmath>

using platform::JsonDocument;
using platform::JsonValue;

namespace {

// The code of an answer: a whole number within 32 bits, else none.
std::optional<qint32> resultCode(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::Int64:
    case JsonValue::Type::String: {
        if (value.isString()) {
            // A decimal text may carry a fraction only when it is all zeros ("3.0").
            const std::string_view text = value.stringView();
            const std::size_t point = text.find('.');
            if (point != std::string_view::npos &&
                text.find_first_not_of('0', point + 1) != std::string_view::npos) {
                return std::nullopt;
            }
        }
        return ModelMapper::integerValue(value);
    }
    case JsonValue::Type::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) != d) { // also refuses NaN
            return std::nullopt;
        }
        return ModelMapper::integerValue(value);
    }
    default:
        // Booleans, null, containers and numbers above the int64 range are no code.
        return std::nullopt;
    }
}

} // namespace

QString AnswerEnvelope::unreadableAnswerText() {
    return QStringLiteral("服务器的回答无法识别，请稍后再试");
}

void AnswerEnvelope::fillUnreadable() {
    *this = AnswerEnvelope();
    m_code = std::nullopt;
    m_message = unreadableAnswerText();
}

void AnswerEnvelope::fill(std::shared_ptr<const JsonDocument> document, JsonValue::Type dataKind) {
    if (!document || document->isBlank()) {
        m_code = 0;
        return;
    }
    const JsonValue root = document->root();
    if (!root.isObject()) {
        fillUnreadable();
        return;
    }
    m_isEnvelope = true;
    m_code = std::nullopt;
    // Member by member, so that a repeated key counts by its last occurrence like in a record.
    root.forEachMember([&](std::string_view key, const JsonValue& value) {
        if (key == "code") {
            m_code = resultCode(value);
        } else if (key == "message") {
            m_message = ModelMapper::textValue(value);
        } else if (key == "data") {
            m_data = value.type() == dataKind ? value : JsonValue();
        }
    });
    m_document = std::move(document);
}
