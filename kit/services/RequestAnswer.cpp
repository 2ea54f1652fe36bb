#include "kit/services/RequestAnswer.h"

RequestAnswer::RequestAnswer(QByteArray body) : m_body(std::move(body)) {}

const std::shared_ptr<const platform::JsonDocument>& RequestAnswer::document() const {
    if (!m_document) {
        m_document = platform::JsonDocument::parseShared(m_body);
    }
    return m_document;
}

RootModelDictionary RequestAnswer::dictionary() const {
    RootModelDictionary envelope = RootModelDictionary::decode(document());
    m_code = envelope.code();
    return envelope;
}

RootModelArray RequestAnswer::array() const {
    RootModelArray envelope = RootModelArray::decode(document());
    m_code = envelope.code();
    return envelope;
}

std::optional<qint32> RequestAnswer::code() const {
    if (!m_code) {
        return dictionary().code();
    }
    return *m_code;
}
