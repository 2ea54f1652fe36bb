/*
 * Wraps one answer body and reads it in several ways, and each reading stores the result code in
 * m_code. The object and list readings share one JsonDocument, parsed the first time it is needed.
 * envelope() reads only the outline without the data list, and the record readings go through
 * RecordListReading. code() reads the envelope itself only when no reading has been made.
 */
#include "kit/services/RequestAnswer.h"

#include "kit/models/RecordListReading.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/JsonListReader.h"

#include <array>

RequestAnswer::RequestAnswer(QByteArray body) : m_body(std::move(body)) {}

const std::shared_ptr<const platform::JsonDocument>& RequestAnswer::document() const {
    // The document is parsed once; later calls return the same shared pointer, so dictionary()
    // followed by array() costs one parse.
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

RootModelDictionary RequestAnswer::envelope() const {
    using platform::JsonListReader;
    const JsonListReader::Result outline = JsonListReader::outline(
        std::string_view(m_body.constData(), std::size_t(m_body.size())), AnswerEnvelope::listPath);
    // Read decodes the outline, whose list is left out. NotJson yields the unreadable envelope
    // without trying a full parse, which would fail too.
    switch (outline.outcome) {
    case JsonListReader::Outcome::Read: {
        RootModelDictionary envelope = RootModelDictionary::decode(outline.outline);
        m_code = envelope.code();
        return envelope;
    }
    case JsonListReader::Outcome::NotJson: {
        RootModelDictionary envelope = RootModelDictionary::unreadable();
        m_code = envelope.code();
        return envelope;
    }
    // The reader could not split the body, so the envelope falls back to the whole-tree reading,
    // which also sets m_code.
    case JsonListReader::Outcome::Unsplit:
        break;
    }
    return dictionary();
}

template <class Model>
RecordListAnswer<RootModelDictionary, Model>
RequestAnswer::dictionaryWithRecords(std::string_view listKey) const {
    auto answer = RecordListReading::dictionary<Model>(m_body, listKey);
    m_code = answer.envelope.code();
    return answer;
}

template <class Model> RecordListAnswer<RootModelArray, Model> RequestAnswer::arrayWithRecords() const {
    auto answer = RecordListReading::array<Model>(m_body);
    m_code = answer.envelope.code();
    return answer;
}

// The templates are defined in this file, so only these TallyModel instantiations exist; any other
// Model would fail to link.
template RecordListAnswer<RootModelDictionary, TallyModel>
    RequestAnswer::dictionaryWithRecords<TallyModel>(std::string_view) const;
template RecordListAnswer<RootModelArray, TallyModel> RequestAnswer::arrayWithRecords<TallyModel>() const;

std::optional<qint32> RequestAnswer::code() const {
    // An inner nullopt still counts as a reading made: a body without a readable code is not read
    // a second time.
    if (m_code) {
        return *m_code;
    }
    // No handler read the answer (a stale one, say): its code without a tree of its list.
    return envelope().code();
}
