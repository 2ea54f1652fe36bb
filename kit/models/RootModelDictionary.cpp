#include "kit/models/RootModelDictionary.h"

#include "kit/models/ModelMapper.h"

using platform::JsonDocument;
using platform::JsonValue;

RootModelDictionary RootModelDictionary::decode(const QByteArray& body) {
    return decode(JsonDocument::parseShared(body));
}

RootModelDictionary RootModelDictionary::decode(std::shared_ptr<const JsonDocument> document) {
    RootModelDictionary envelope;
    if (!document) {
        return envelope;
    }
    const JsonValue root = document->root();
    if (!root.isObject()) {
        return envelope;
    }
    envelope.m_isEnvelope = true;
    // Member by member, so that a repeated key counts by its last occurrence like in a record.
    root.forEachMember([&](std::string_view key, const JsonValue& value) {
        if (key == "code") {
            const auto code = ModelMapper::integerValue(value);
            envelope.m_code = code.value_or(0);
            envelope.m_hasNumericCode = code.has_value() && (value.isNumber() || value.isString());
        } else if (key == "message") {
            envelope.m_message = ModelMapper::textValue(value);
        } else if (key == "data") {
            envelope.m_data = value.isObject() ? value : JsonValue();
        }
    });
    envelope.m_document = std::move(document);
    return envelope;
}
