/*
 * Builds object-payload envelopes from raw bytes, parsed once into a shared document, or from a
 * document already parsed, with data read as an object. unreadable() gives the envelope that
 * stands for a body that is not JSON.
 */
#include "kit/models/RootModelDictionary.h"

#include "platform/foundation/JsonDocument.h"

using platform::JsonDocument;
using platform::JsonValue;

RootModelDictionary RootModelDictionary::decode(const QByteArray& body) {
    return decode(JsonDocument::parseShared(body));
}

RootModelDictionary RootModelDictionary::decode(std::shared_ptr<const JsonDocument> document) {
    RootModelDictionary envelope;
    envelope.fill(std::move(document), JsonValue::Type::Object);
    return envelope;
}

RootModelDictionary RootModelDictionary::unreadable() {
    RootModelDictionary envelope;
    envelope.fillUnreadable();
    return envelope;
}
