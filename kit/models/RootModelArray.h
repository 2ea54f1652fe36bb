#pragma once

#include "kit/models/AnswerEnvelope.h"

#include <QByteArray>

// The answer envelope of the web API read with a list payload: `data` is a JSON array.
class RootModelArray : public AnswerEnvelope {
public:
    static RootModelArray decode(const QByteArray& body);
    // Reads an answer already parsed (one parse for both readings of the same body).
    static RootModelArray decode(std::shared_ptr<const platform::JsonDocument> document);
    // The reading of a body that turned out not to be JSON.
    static RootModelArray unreadable();
};
