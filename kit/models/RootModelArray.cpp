/*
 * Builds list-payload envelopes from raw bytes, parsed once into a shared document, or from a
 * document already parsed, with data read as an array. unreadable() gives the envelope for a
 * non-JSON body.
 */
#include "kit/models/RootModelArray.h"

#include "platform/foundation/JsonDocument.h"

using platform::JsonDocument;
using platform::JsonValue;

RootModelArray RootModelArray::decode(const QByteArray& body) {
    return decode(JsonDocument::parseShared(body));
}

RootModelArray RootModelArray::decode(std::shared_ptr<const JsonDocument> document) {
    RootModelArray envelope;
    envelope.fill(std::move(document), JsonValue::Type::Array);
    return envelope;
}

RootModelArray RootModelArray::unreadable() {
    RootModelArray envelope;
    envelope.fillUnreadable();
    return envelope;
}
