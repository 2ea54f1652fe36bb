#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TallyModel;

// A second reading of answers and records, written the plain way on QJsonDocument and sharing no
// code with the app's decoder, so that a test or the fuzz target can hold the decoder against
// something that does not have its faults. It follows the stated rules field by field:
//  - a missing key or JSON null keeps the start value (0, or absent);
//  - an integer field takes a number whose whole part fits 32 bits (a fraction cut toward zero), a
//    boolean as 1 or 0, or a text of an optional "-", digits and an optional "." with digits;
//    anything else keeps 0;
//  - a text field takes a text unchanged, a number or boolean as its decimal text (a whole number
//    without fraction or exponent, however it was written);
//  - a nested record takes a JSON object, read by the same rules; anything else leaves it absent.
// The records it makes are ordinary records (through their setters), so the benches also use it as
// the plain peer of the decoder.
namespace tally::testsupport::oracle {

// The conversions.
std::optional<qint32> integerOf(const QJsonValue& value);
std::optional<QString> textOf(const QJsonValue& value);
// Whether every number in the value is held as it was written. An integer written beyond the 64-bit
// range arrives as a rounded double, whose decimal text is not the one written: a text field holding
// one cannot be judged by this reading.
bool holdsExactly(const QJsonValue& value);

// One record of the type from a JSON object (nullptr for any other kind), and a list from a JSON
// array (nullopt when not an array; elements that are no object skipped).
template <class Model> std::shared_ptr<Model> record(const QJsonValue& value);
template <class Model> std::optional<QList<std::shared_ptr<Model>>> list(const QJsonValue& value);

// Every field of a record as its getters show it, one "key=value" a field, nested records written
// out the same way: absent, empty and null texts and records each read differently.
template <class Model> QStringList fields(const Model& model);

// The first field in which the two differ ("remark: \"a\" / <absent>"), or an empty text.
template <class Model> QString difference(const Model& ours, const Model& oracle);
template <class Model>
QString difference(const std::optional<QList<std::shared_ptr<Model>>>& ours,
                   const std::optional<QList<std::shared_ptr<Model>>>& oracle);

// The envelope as the rules read it: a JSON object is an envelope; its code counts only as a whole
// number within 32 bits (a number, or a decimal text whose fraction is all zeros); an empty or
// blank body is a bare success; anything else is no envelope and no code.
struct Envelope {
    bool isEnvelope = false;
    std::optional<qint32> code;
    std::optional<QString> message; // for an envelope; a refusal's own text is not the oracle's
    QJsonValue data = QJsonValue(QJsonValue::Undefined); // of the reading's kind, else undefined
};
Envelope envelope(const QByteArray& body, QJsonValue::Type dataKind);

// A page answer read whole: the envelope (object reading) and the codes under data.list.
struct Page {
    Envelope envelope;
    std::optional<QList<std::shared_ptr<TallyModel>>> codes;
};
Page page(const QByteArray& body);

} // namespace tally::testsupport::oracle
