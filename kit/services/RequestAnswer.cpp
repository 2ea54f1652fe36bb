#include "kit/services/RequestAnswer.h"

RequestAnswer::RequestAnswer(QByteArray body)
    : m_body(std::move(body)), m_document(platform::JsonDocument::parseShared(m_body)) {}
