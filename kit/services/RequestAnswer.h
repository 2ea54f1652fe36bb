#pragma once

#include "kit/models/RecordListAnswer.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <string_view>

// The answer of one request as a screen's handler receives it: the raw body and its readings.
//
// The plain readings share one parse of the whole body, made when first asked for, so a handler
// that needs both (the code through the object reading, the data through the array reading) pays
// for one parse. An answer that carries a list of records is read with the record readings
// instead: they never parse the whole body into a tree, which for a large page would take about
// three times the answer on top of it and its records.
//
// The request steps ask for the result code after the handler: it comes from whichever reading
// the handler made, so an answer is parsed once however it was read.
class RequestAnswer {
public:
    explicit RequestAnswer(QByteArray body);

    const QByteArray& body() const { return m_body; }
    // Handlers that only log or ignore the body may keep taking it as bytes.
    operator const QByteArray&() const { return m_body; }

    RootModelDictionary dictionary() const;
    RootModelArray array() const;
    // The code and message alone, read without a tree of a list the answer carries (its data is
    // not to be read: a list in it is left out). What shows the outcome of any answer reads this.
    RootModelDictionary envelope() const;

    // The object reading with the records under data[listKey], and the list reading with the
    // records under data. Defined for the records that answers list (TallyModel).
    template <class Model>
    RecordListAnswer<RootModelDictionary, Model> dictionaryWithRecords(std::string_view listKey) const;
    template <class Model> RecordListAnswer<RootModelArray, Model> arrayWithRecords() const;

    // The result code, as every reading gives it (nothing for a refusal without a readable code).
    std::optional<qint32> code() const;

private:
    const std::shared_ptr<const platform::JsonDocument>& document() const;

    QByteArray m_body;
    mutable std::shared_ptr<const platform::JsonDocument> m_document;
    // Set by the first reading; the outer optional says whether one was made.
    mutable std::optional<std::optional<qint32>> m_code;
};
