#include "kit/models/RootModelArray.h"

#include "kit/models/ModelMapper.h"

using platform::JsonDocument;
using platform::JsonValue;

RootModelArray RootModelArray::decode(const QByteArray& body) {
    return decode(JsonDocument::parseShared(body));
}

RootModelArray RootModelArray::decode(std::shared_ptr<const JsonDocument> document) {
    RootModelArray envelope;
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
            envelope.m_code = ModelMapper::integerValue(value).value_or(0);
        } else if (key == "message") {
            envelope.m_message = ModelMapper::textValue(value);
        } else if (key == "data") {
            envelope.m_data = value.isArray() ? value : JsonValue();
        }
    });
    envelope.m_document = std::move(document);
    return envelope;
}
