#pragma once

#include "kit/models/AnswerEnvelope.h"

#include <QByteArray>

// The answer envelope of the web API read with an object payload: `data` is a JSON object.
class RootModelDictionary : public AnswerEnvelope {
public:
    static RootModelDictionary decode(const QByteArray& body);
    // Reads an answer already parsed (one parse for both readings of the same body).
    static RootModelDictionary decode(std::shared_ptr<const platform::JsonDocument> document);
    // The reading of a body that turned out not to be JSON.
    static RootModelDictionary unreadable();
};
