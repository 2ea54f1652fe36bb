#pragma once

#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"

#include <QByteArray>
#include <memory>

// The answer of one request as a screen's handler receives it: the raw body and its one parse.
// Both readings of the envelope come from that parse, so a handler that needs both (the code
// through the object reading, the list through the array reading) pays for one parse, and so do
// the request steps that look at the code after the handler.
class RequestAnswer {
public:
    explicit RequestAnswer(QByteArray body);

    const QByteArray& body() const { return m_body; }
    // Handlers that only log or ignore the body may keep taking it as bytes.
    operator const QByteArray&() const { return m_body; }

    RootModelDictionary dictionary() const { return RootModelDictionary::decode(m_document); }
    RootModelArray array() const { return RootModelArray::decode(m_document); }

private:
    QByteArray m_body;
    std::shared_ptr<const platform::JsonDocument> m_document;
};
