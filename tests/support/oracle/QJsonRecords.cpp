/*
 * Reads JSON answers into the app's record types by a second, independent route, so tests can set
 * each decoded record beside the one built here. Each model type has a fixed layout of fields,
 * each pairing a JSON key with a reader that calls the model's setter and a shower that formats
 * its getter. record builds a model by running the readers, fields renders it by running the
 * showers in the same order, and difference compares two renderings index by index. envelope and
 * page read the outer answer, with stricter rules for the result code. The templates are
 * instantiated at the end for each model type that has a layout.
 */
#include "tests/support/oracle/QJsonRecords.h"

#include "kit/models/AppInfoModel.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/JumpGroupModel.h"
#include "kit/models/JumpModel.h"
#include "kit/models/LaunchModel.h"
#include "kit/models/NoticeGroupModel.h"
#include "kit/models/NoticeModel.h"
#include "kit/models/TallyModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <functional>

namespace tally::testsupport::oracle {
namespace {

// These are the signed 32-bit bounds as doubles; every integer conversion here accepts a value
// only when its whole part lies between them.
constexpr double kLowest = -2147483648.0;
constexpr double kHighest = 2147483647.0;
// A whole double of this size or more may have been written as an integer beyond 64 bits, whose
// digits QJsonDocument does not keep.
constexpr double kBeyondIntegers = 9223372036854775808.0;

// True when the number is held as a 64-bit integer rather than a double; callers then read it
// through toInteger, so large values keep every digit.
bool storedAsInteger(const QJsonValue& value) {
    return value.toVariant().metaType().id() == QMetaType::LongLong;
}

// Returns the value as qint32 only within the bounds. Callers pass an already whole number, so the
// cast drops nothing. Example: 2147483648.0 is refused, and -2147483648.0 is kept.
std::optional<qint32> inRange(double whole) {
    if (whole < kLowest || whole > kHighest) {
        return std::nullopt;
    }
    return qint32(whole);
}

// "-12", "7.50": the whole part of a decimal text, or nothing when the text is not of that form or
// its whole part does not fit. `fractionAllZeros` asks in addition that the fraction be zeros.
std::optional<qint32> decimalText(const QString& text, bool fractionAllZeros) {
    // Group 1 is the sign, group 2 the whole digits and group 3 the fraction digits. Exponents, a
    // plus sign, blanks, "7." and ".5" do not match.
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // With fractionAllZeros, "7.00" passes and "7.50" is refused; without it the fraction is
    // ignored, so "7.50" gives 7.
    if (fractionAllZeros && match.captured(3).contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        return std::nullopt;
    }
    QString digits = match.captured(2);
    // Leading zeros are dropped first so the length test counts significant digits:
    // "0000000000012" becomes "12" and passes. One zero is always kept, so "000" becomes "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
    }
    if (digits.size() > 10) {
        return std::nullopt;
    }
    // "-0" gives -0.0, which inRange turns into 0.
    const double whole = digits.toDouble() * (match.captured(1).isEmpty() ? 1 : -1);
    return inRange(whole);
}

QString shownInteger(qint32 value) {
    return QString::number(value);
}

// Present texts are quoted, so an empty text shows as "" and stays distinct from <absent>.
QString shownText(const std::optional<QString>& text) {
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("<absent>");
}

// One field of a record: its key, how the oracle reads it into the record, how its getter shows it.
template <class Model> struct Field {
    QString key;
    // Applies the JSON member to the record through its setter; record calls it only for members
    // that are present and not null.
    std::function<void(Model&, const QJsonValue&)> read;
    // Renders the getter's value as text for fields and difference.
    std::function<QString(const Model&)> show;
};

// An integer field always calls its setter: a value that integerOf cannot convert sets 0.
template <class Model>
Field<Model> integer(const char* key, void (Model::*set)(qint32), qint32 (Model::*get)() const) {
    return {QString::fromLatin1(key),
            [set](Model& model, const QJsonValue& value) { (model.*set)(integerOf(value).value_or(0)); },
            [get](const Model& model) { return shownInteger((model.*get)()); }};
}

// A text field passes textOf's result straight through, so an array or object member sets an
// absent text.
template <class Model>
Field<Model> text(const char* key, void (Model::*set)(std::optional<QString>),
                  std::optional<QString> (Model::*get)() const) {
    return {QString::fromLatin1(key),
            [set](Model& model, const QJsonValue& value) { (model.*set)(textOf(value)); },
            [get](const Model& model) { return shownText((model.*get)()); }};
}

// A nested field reads the member as a record of the nested type, which is nullptr for anything
// but an object. It shows a present record as its own fields between braces, e.g. {id=1,
// name="a"}.
template <class Nested, class Model>
Field<Model> nested(const char* key, void (Model::*set)(std::shared_ptr<Nested>),
                    const std::shared_ptr<Nested>& (Model::*get)() const) {
    return {QString::fromLatin1(key),
            [set](Model& model, const QJsonValue& value) { (model.*set)(record<Nested>(value)); },
            [get](const Model& model) {
                const std::shared_ptr<Nested>& inner = (model.*get)();
                return inner ? QLatin1Char('{') + fields(*inner).join(QStringLiteral(", ")) + QLatin1Char('}')
                             : QStringLiteral("<absent>");
            }};
}

// Only the specializations below are defined; using record, fields or difference with any other
// model leaves layout unresolved at link time.
template <class Model> const QList<Field<Model>>& layout();

// This order is the order that fields lists and that difference walks, so the first difference
// reported follows it. Keys not listed here are never read.
template <> const QList<Field<TallyModel>>& layout() {
    using M = TallyModel;
    static const QList<Field<M>> all = {
        integer("id", &M::setID, &M::ID),
        text("createtime", &M::setCreatetime, &M::createtime),
        text("tally", &M::setTally, &M::tally),
        text("endtime", &M::setEndtime, &M::endtime),
        text("begintime", &M::setBegintime, &M::begintime),
        integer("duration", &M::setDuration, &M::duration),
        text("unit", &M::setUnit, &M::unit),
        text("unitdis", &M::setUnitdis, &M::unitdis),
        integer("groupid", &M::setGroupid, &M::groupid),
        text("remark", &M::setRemark, &M::remark),
        text("hint", &M::setHint, &M::hint),
        integer("state", &M::setState, &M::state),
        integer("open", &M::setOpen, &M::open),
        integer("launch", &M::setLaunch, &M::launch),
        integer("expire", &M::setExpire, &M::expire),
        integer("days", &M::setDays, &M::days),
        integer("account", &M::setAccount, &M::account),
        nested<AppInfoModel>("appInfo", &M::setAppInfo, &M::appInfo),
        text("appInfoName", &M::setAppInfoName, &M::appInfoName),
        text("appInfoAppID", &M::setAppInfoAppID, &M::appInfoAppID),
        nested<GroupModel>("group", &M::setGroup, &M::group),
        text("groupName", &M::setGroupName, &M::groupName),
        text("delresult", &M::setDelresult, &M::delresult),
    };
    return all;
}

template <> const QList<Field<GroupModel>>& layout() {
    using M = GroupModel;
    static const QList<Field<M>> all = {integer("id", &M::setID, &M::ID),
                                        text("name", &M::setName, &M::name)};
    return all;
}

template <> const QList<Field<AppInfoModel>>& layout() {
    using M = AppInfoModel;
    static const QList<Field<M>> all = {text("name", &M::setName, &M::name),
                                        text("appid", &M::setAppid, &M::appid)};
    return all;
}

template <> const QList<Field<CommonModel>>& layout() {
    using M = CommonModel;
    static const QList<Field<M>> all = {integer("endtip", &M::setEndtip, &M::endtip),
                                        text("title", &M::setTitle, &M::title),
                                        text("secode", &M::setSecode, &M::secode)};
    return all;
}

template <> const QList<Field<NoticeModel>>& layout() {
    using M = NoticeModel;
    static const QList<Field<M>> all = {
        integer("uid", &M::setUid, &M::uid), text("content", &M::setContent, &M::content),
        text("url", &M::setUrl, &M::url), integer("state", &M::setState, &M::state),
        integer("compel", &M::setCompel, &M::compel)};
    return all;
}

template <> const QList<Field<NoticeGroupModel>>& layout() {
    using M = NoticeGroupModel;
    static const QList<Field<M>> all = {
        integer("groupid", &M::setGroupid, &M::groupid), text("content", &M::setContent, &M::content),
        text("url", &M::setUrl, &M::url), integer("state", &M::setState, &M::state),
        integer("compel", &M::setCompel, &M::compel)};
    return all;
}

template <> const QList<Field<JumpModel>>& layout() {
    using M = JumpModel;
    static const QList<Field<M>> all = {integer("uid", &M::setUid, &M::uid),
                                        text("name", &M::setName, &M::name), text("url", &M::setUrl, &M::url),
                                        integer("state", &M::setState, &M::state)};
    return all;
}

template <> const QList<Field<JumpGroupModel>>& layout() {
    using M = JumpGroupModel;
    static const QList<Field<M>> all = {integer("groupid", &M::setGroupid, &M::groupid),
                                        text("name", &M::setName, &M::name), text("url", &M::setUrl, &M::url),
                                        integer("state", &M::setState, &M::state)};
    return all;
}

template <> const QList<Field<LaunchModel>>& layout() {
    using M = LaunchModel;
    static const QList<Field<M>> all = {text("createtime", &M::setCreatetime, &M::createtime),
                                        integer("count", &M::setCount, &M::count)};
    return all;
}

// An empty body counts as blank too, since the loop then finds no other character.
bool isBlank(const QByteArray& body) {
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

// Stricter than integerOf: booleans, fractional numbers and texts with a nonzero fraction give no
// code. Example: 7.5 gives none here but 7 in an integer field, and the text "7.0" gives 7.
std::optional<qint32> resultCode(const QJsonValue& value) {
    if (value.isString()) {
        return decimalText(value.toString(), true);
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // Integers held as 64-bit are range-checked directly, so 4294967296 is refused instead of
    // wrapping.
    if (storedAsInteger(value)) {
        const qint64 whole = value.toInteger();
        return whole < qint64(kLowest) || whole > qint64(kHighest) ? std::nullopt
                                                                   : std::optional<qint32>(qint32(whole));
    }
    const double d = value.toDouble();
    // A whole double such as 7.0 counts; 7.5 does not.
    return std::trunc(d) == d ? inRange(d) : std::nullopt;
}

} // namespace

// Example: true gives 1, "12.9" gives 12 and -3.7 gives -3, since the cast cuts toward zero. Null,
// arrays and objects give nothing.
std::optional<qint32> integerOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::String:
        return decimalText(value.toString(), false);
    case QJsonValue::Double: {
        if (storedAsInteger(value)) {
            const qint64 whole = value.toInteger();
            return whole < qint64(kLowest) || whole > qint64(kHighest) ? std::nullopt
                                                                       : std::optional<qint32>(qint32(whole));
        }
        const double d = value.toDouble();
        // The open bounds let through any double whose whole part fits: -2147483648.9 lies above
        // kLowest - 1 and is cut to -2147483648, while 2147483648.0 is refused.
        return d > kLowest - 1 && d < kHighest + 1 ? std::optional<qint32>(qint32(d)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Arrays, objects, null and undefined give nothing; a text comes back unchanged.
std::optional<QString> textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        if (storedAsInteger(value)) {
            // Integers are written from the 64-bit value, so a number such as 12345678901234567
            // keeps all its digits.
            return QString::number(value.toInteger());
        }
        // Other numbers take the shortest text that reads back to the same double, e.g. 0.1 gives
        // "0.1".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

// Non-numbers always pass, and a fractional double passes. A whole double passes only when its
// magnitude is below kBeyondIntegers. Containers pass only when every element or member does, so
// an empty array or object passes.
bool holdsExactly(const QJsonValue& value) {
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return holdsExactly(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return holdsExactly(v); });
    }
    if (!value.isDouble()) {
        return true;
    }
    const double d = value.toDouble();
    return std::trunc(d) != d || std::fabs(d) < kBeyondIntegers;
}

// Fields absent from the object or null keep the model's start values, and members whose keys are
// not in the layout are ignored. Every object, even an empty one, gives a fresh non-null record.
template <class Model> std::shared_ptr<Model> record(const QJsonValue& value) {
    if (!value.isObject()) {
        return nullptr;
    }
    const QJsonObject object = value.toObject();
    auto model = std::make_shared<Model>();
    for (const Field<Model>& field : layout<Model>()) {
        const QJsonValue member = object.value(field.key);
        if (!member.isUndefined() && !member.isNull()) {
            field.read(*model, member);
        }
    }
    return model;
}

// Non-object elements are dropped rather than kept as null, so record i may come from a later
// array index: [1, {"id":2}] gives one record. No entry is ever nullptr.
template <class Model> std::optional<QList<std::shared_ptr<Model>>> list(const QJsonValue& value) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    QList<std::shared_ptr<Model>> records;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject()) {
            records.append(record<Model>(element));
        }
    }
    return records;
}

// Gives one "key=value" per layout field, in layout order, with the value being the show
// function's text.
template <class Model> QStringList fields(const Model& model) {
    QStringList shown;
    for (const Field<Model>& field : layout<Model>()) {
        shown.append(field.key + QLatin1Char('=') + field.show(model));
    }
    return shown;
}

// Both lists come from the same layout, so they have equal length and index i names the same key
// in each. Example: "ours id=1 / oracle id=2".
template <class Model> QString difference(const Model& ours, const Model& oracle) {
    const QStringList a = fields(ours);
    const QStringList b = fields(oracle);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return QStringLiteral("ours %1 / oracle %2").arg(a[i], b[i]);
        }
    }
    return {};
}

template <class Model>
QString difference(const std::optional<QList<std::shared_ptr<Model>>>& ours,
                   const std::optional<QList<std::shared_ptr<Model>>>& oracle) {
    // Presence is compared first: when only one side has a list, the text says which.
    if (ours.has_value() != oracle.has_value()) {
        return QStringLiteral("ours %1 a list, the oracle %2")
            .arg(ours ? QStringLiteral("gives") : QStringLiteral("gives no"),
                 oracle ? QStringLiteral("does") : QStringLiteral("does not"));
    }
    // Both absent counts as agreement.
    if (!ours) {
        return {};
    }
    if (ours->size() != oracle->size()) {
        return QStringLiteral("ours has %1 records, the oracle %2").arg(ours->size()).arg(oracle->size());
    }
    for (qsizetype i = 0; i < ours->size(); ++i) {
        // Entries are dereferenced without a null test, which relies on the entries being
        // non-null, as list produces them.
        const QString found = difference(*ours->at(i), *oracle->at(i));
        if (!found.isEmpty()) {
            return QStringLiteral("record %1: %2").arg(i).arg(found);
        }
    }
    return {};
}

// A blank body is a bare success: code 0, but isEnvelope stays false. A body that does not parse,
// or parses to an array, leaves every member at its default.
Envelope envelope(const QByteArray& body, QJsonValue::Type dataKind) {
    Envelope read;
    if (isBlank(body)) {
        read.code = 0;
        return read;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return read;
    }
    const QJsonObject root = document.object();
    read.isEnvelope = true;
    // A missing code gives nullopt, since resultCode refuses an undefined value.
    read.code = resultCode(root.value(QStringLiteral("code")));
    read.message = textOf(root.value(QStringLiteral("message")));
    const QJsonValue data = root.value(QStringLiteral("data"));
    // data is kept only when it is of the kind the caller expects, e.g. Object for a page; any
    // other kind leaves it undefined.
    if (data.type() == dataKind) {
        read.data = data;
    }
    return read;
}

Page page(const QByteArray& body) {
    Page read;
    // An undefined data turns into an empty object here, so a missing or mistyped data or list
    // ends with codes as nullopt rather than as an empty list.
    read.envelope = envelope(body, QJsonValue::Object);
    read.codes = list<TallyModel>(read.envelope.data.toObject().value(QStringLiteral("list")));
    return read;
}

// Explicit instantiations for each model with a layout, so other test files can call these
// templates. A new model needs both a layout specialization and a line here.
#define TALLY_ORACLE_FOR(Model)                                                                              \
    template std::shared_ptr<Model> record<Model>(const QJsonValue&);                                        \
    template std::optional<QList<std::shared_ptr<Model>>> list<Model>(const QJsonValue&);                    \
    template QStringList fields<Model>(const Model&);                                                        \
    template QString difference<Model>(const Model&, const Model&);                                          \
    template QString difference<Model>(const std::optional<QList<std::shared_ptr<Model>>>&,                  \
                                       const std::optional<QList<std::shared_ptr<Model>>>&);
TALLY_ORACLE_FOR(TallyModel)
TALLY_ORACLE_FOR(GroupModel)
TALLY_ORACLE_FOR(AppInfoModel)
TALLY_ORACLE_FOR(CommonModel)
TALLY_ORACLE_FOR(NoticeModel)
TALLY_ORACLE_FOR(NoticeGroupModel)
TALLY_ORACLE_FOR(JumpModel)
TALLY_ORACLE_FOR(JumpGroupModel)
TALLY_ORACLE_FOR(LaunchModel)
#undef TALLY_ORACLE_FOR

} // namespace tally::testsupport::oracle
