// Arbitrary bytes through both envelope readings and every record type: records from `data`,
// lists from `data` and from `data.list`, and the masked log text of the body. Every record, every
// field of it, is held against a plain reading on QJsonDocument that shares no code with the
// decoder, and the records of a list (which share what repeats) against the same records read alone.

#include "kit/models/AppInfoModel.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/JumpGroupModel.h"
#include "kit/models/JumpModel.h"
#include "kit/models/LaunchModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/NoticeGroupModel.h"
#include "kit/models/NoticeModel.h"
#include "kit/models/RecordListReading.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "tests/support/oracle/QJsonRecords.h"

#include <QJsonDocument>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

template <class Model> void decodeAll(const platform::JsonValue& object, const platform::JsonValue& array) {
    const auto one = ModelMapper::objectWithJson<Model>(object);
    const auto fromArray = ModelMapper::arrayWithJson<Model>(array);
    const auto fromList = ModelMapper::arrayWithJson<Model>(object["list"]);
    if (one && !object.isObject()) {
        __builtin_trap();
    }
    if (fromArray && fromArray->size() > static_cast<qsizetype>(array.size())) {
        __builtin_trap();
    }
    (void)fromList;
}

namespace oracle = tally::testsupport::oracle;

template <class Model>
bool sameRecords(const std::optional<QList<std::shared_ptr<Model>>>& a,
                 const std::optional<QList<std::shared_ptr<Model>>>& b) {
    return oracle::difference(a, b).isEmpty();
}

template <class Model> bool sameAsOracle(const platform::JsonValue& ours, const QJsonValue& data) {
    const std::shared_ptr<Model> mine = ModelMapper::objectWithJson<Model>(ours);
    const std::shared_ptr<Model> theirs = oracle::record<Model>(data);
    return bool(mine) == bool(theirs) && (!mine || oracle::difference(*mine, *theirs).isEmpty());
}

// Where both readers take the body for JSON and every number in it is held exactly by both (see
// oracle::holdsExactly), the decoder must read what the oracle reads: envelope, every record of
// both lists, every record type from data, and a list's records as they read alone.
void compareWithOracle(const QByteArray& body, const RootModelDictionary& dictionary,
                       const RootModelArray& array) {
    const oracle::Envelope object = oracle::envelope(body, QJsonValue::Object);
    if (object.isEnvelope != dictionary.isEnvelope() ||
        !oracle::holdsExactly(QJsonDocument::fromJson(body).object())) {
        return;
    }
    if (dictionary.code() != object.code || (object.isEnvelope && dictionary.message() != object.message) ||
        dictionary.hasData() == object.data.isUndefined()) {
        __builtin_trap();
    }
    const oracle::Page page = oracle::page(body);
    if (!sameRecords(RecordListReading::dictionary<TallyModel>(body, "list").records, page.codes)) {
        __builtin_trap();
    }
    const oracle::Envelope list = oracle::envelope(body, QJsonValue::Array);
    if (array.hasData() == list.data.isUndefined() ||
        !sameRecords(RecordListReading::array<TallyModel>(body).records,
                     oracle::list<TallyModel>(list.data))) {
        __builtin_trap();
    }
    const platform::JsonValue data = dictionary.data();
    if (!sameAsOracle<TallyModel>(data, object.data) || !sameAsOracle<GroupModel>(data, object.data) ||
        !sameAsOracle<AppInfoModel>(data, object.data) || !sameAsOracle<CommonModel>(data, object.data) ||
        !sameAsOracle<NoticeModel>(data, object.data) || !sameAsOracle<NoticeGroupModel>(data, object.data) ||
        !sameAsOracle<JumpModel>(data, object.data) || !sameAsOracle<JumpGroupModel>(data, object.data) ||
        !sameAsOracle<LaunchModel>(data, object.data)) {
        __builtin_trap();
    }
    QList<std::shared_ptr<TallyModel>> alone;
    array.data().forEachElement([&](const platform::JsonValue& element) {
        if (auto record = ModelMapper::objectWithJson<TallyModel>(element)) {
            alone.append(std::move(record));
        }
    });
    if (array.hasData() &&
        !sameRecords(ModelMapper::arrayWithJson<TallyModel>(array.data()), std::optional(alone))) {
        __builtin_trap();
    }
}

bool sameEnvelope(const AnswerEnvelope& a, const AnswerEnvelope& b) {
    return a.isEnvelope() == b.isEnvelope() && a.code() == b.code() && a.message() == b.message();
}

// The record readings, which cut the list out and parse it in pieces, must come to what the tree of
// the whole body gives; the first byte picks the piece size, so that small bodies are cut often.
void compareRecordReadings(const QByteArray& body, const RootModelDictionary& dictionary,
                           const RootModelArray& array) {
    const std::size_t pieceBytes = body.isEmpty() ? 1 : 1 + static_cast<unsigned char>(body[0]) % 48;
    const auto page = RecordListReading::dictionary<TallyModel>(body, "list", pieceBytes);
    if (!sameEnvelope(page.envelope, dictionary) ||
        !sameRecords(page.records, ModelMapper::arrayWithJson<TallyModel>(dictionary.data()["list"]))) {
        __builtin_trap();
    }
    // The code of an answer nobody read comes from its outline, with the list under data or data.list.
    const auto outline = platform::JsonListReader::outline(
        std::string_view(body.constData(), std::size_t(body.size())), AnswerEnvelope::listPath);
    if ((outline.outcome == platform::JsonListReader::Outcome::Read &&
         RootModelDictionary::decode(outline.outline).code() != dictionary.code()) ||
        (outline.outcome == platform::JsonListReader::Outcome::NotJson && dictionary.code().has_value())) {
        __builtin_trap();
    }
    const auto list = RecordListReading::array<TallyModel>(body, pieceBytes);
    if (!sameEnvelope(list.envelope, array) ||
        !sameRecords(list.records, ModelMapper::arrayWithJson<TallyModel>(array.data()))) {
        __builtin_trap();
    }
}

template <class... Models>
void decodeEvery(const platform::JsonValue& object, const platform::JsonValue& array) {
    (decodeAll<Models>(object, array), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto document = platform::JsonDocument::parseShared(body);
    const RootModelDictionary dictionary = RootModelDictionary::decode(document);
    const RootModelArray array = RootModelArray::decode(document);
    if (dictionary.isEnvelope() != array.isEnvelope() || dictionary.code() != array.code()) {
        __builtin_trap();
    }
    // No envelope: a blank body reads as a bare success, anything else as a refusal that says so.
    if (!dictionary.isEnvelope() && (dictionary.hasData() || dictionary.isSuccess() != document->isBlank() ||
                                     dictionary.message().has_value() == document->isBlank())) {
        __builtin_trap();
    }
    compareRecordReadings(body, dictionary, array);
    compareWithOracle(body, dictionary, array);
    decodeEvery<TallyModel, AppInfoModel, GroupModel, NoticeModel, NoticeGroupModel, JumpModel,
                JumpGroupModel, CommonModel, LaunchModel>(dictionary.data(), array.data());
    // The log text must never carry a security code, whatever the body holds.
    const QByteArray logged = document->root().toCompactJson({"secode"});
    if (document->root().containsKeyAnywhere("secode") && !logged.contains("\"secode\":\"***\"")) {
        __builtin_trap();
    }
    return 0;
}
