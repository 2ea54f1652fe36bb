/*
 * Decodes the code list's page answer into plain Code records in three ways, to set beside the
 * app's own decoder. The two simdjson paths share one DOM parser for the whole program, find
 * data.list through listOf, and walk each code's members, comparing keys in turn. A Texts policy
 * decides how each text becomes a value: converted afresh, or looked up in an intern table that
 * lasts for one decode. The QJsonDocument path parses the same bytes into Qt's tree and pulls each
 * named field directly. Every path returns an empty vector when the answer does not parse or has
 * no list.
 */
#include "NaturalPeers.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <simdjson.h>
#include <string_view>

namespace NaturalPeers {
namespace {

// The parser is built once and reused by every decode, so its buffers are sized on the first
// answer and kept. Each parse overwrites the tree the previous one left, so nothing from that tree
// may be held across decodes.
simdjson::dom::parser& parser() {
    static simdjson::dom::parser warm;
    return warm;
}

// The list's array of codes, read where the answer lies; false on a broken answer.
bool listOf(const QByteArray& bytes, simdjson::dom::array& list) {
    simdjson::dom::element root;
    // The false tells simdjson not to copy the bytes into a padded buffer of its own, so the
    // answer must already carry simdjson's padding behind it. This fails on invalid JSON, on a
    // missing "data" or "list", or when "list" is not an array.
    return parser().parse(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), false)
                   .get(root) == simdjson::SUCCESS &&
           root["data"]["list"].get_array().get(list) == simdjson::SUCCESS;
}

int integer(simdjson::dom::element value) {
    int64_t number = 0;
    // Anything but an integer reads as 0, such as a string "5", a double or null. The int64 is
    // narrowed to int by the cast.
    return value.get_int64().get(number) == simdjson::SUCCESS ? int(number) : 0;
}

std::string_view view(simdjson::dom::element value) {
    std::string_view text;
    // A non-string gives an empty view, which the callers then copy as an empty text.
    return value.get_string().get(text) == simdjson::SUCCESS ? text : std::string_view();
}

// The texts as QString: null for a missing or null text, interned where they repeat.
class QStringTexts {
public:
    // Converts the text every time it is met; no table is consulted.
    QString own(simdjson::dom::element value) const {
        if (!value.is_string()) {
            return {};
        }
        const std::string_view text = view(value);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    QString shared(simdjson::dom::element value) {
        if (!value.is_string()) {
            return {};
        }
        const std::string_view text = view(value);
        // The probe key points into the parser's buffer without copying, so a hit costs no
        // allocation.
        const QByteArray key = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
        const auto found = m_interned.constFind(key);
        if (found != m_interned.cend()) {
            return *found;
        }
        const QString made = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // The stored key is a deep copy, because the probe's bytes belong to the parser and are
        // overwritten by the next parse. For example, 1,000 codes with the same unit give one
        // conversion and 999 hits, and all of them return QStrings that share one buffer.
        m_interned.insert(QByteArray(text.data(), qsizetype(text.size())), made);
        return made;
    }

private:
    // Lives only as long as one simdjsonDecode call, so texts are interned within one answer and
    // never across answers.
    QHash<QByteArray, QString> m_interned;
};

// Converts every text, so "shared" and "own" cost the same. A missing or non-string text becomes
// an empty string and cannot be told apart from "".
class StdStringTexts {
public:
    std::string own(simdjson::dom::element value) const { return std::string(view(value)); }
    std::string shared(simdjson::dom::element value) const { return own(value); }
};

// Members other than "id" and "name" are ignored. A missing member keeps its default, and a
// repeated key leaves the last value.
template <class Text, class Texts> Group<Text> groupOf(simdjson::dom::object object, Texts& texts) {
    Group<Text> group;
    for (const auto field : object) {
        if (field.key == "id") {
            group.id = integer(field.value);
        } else if (field.key == "name") {
            group.name = texts.shared(field.value);
        }
    }
    return group;
}

template <class Text, class Texts> App<Text> appOf(simdjson::dom::object object, Texts& texts) {
    App<Text> app;
    for (const auto field : object) {
        if (field.key == "name") {
            app.name = texts.shared(field.value);
        } else if (field.key == "appid") {
            app.appid = texts.shared(field.value);
        }
    }
    return app;
}

// List items that are not objects are skipped, so the result can hold fewer codes than the list
// has items. The reserve is sized by the item count.
template <class Text, class Texts> std::vector<Code<Text>> simdjsonDecode(const QByteArray& bytes) {
    simdjson::dom::array list;
    if (!listOf(bytes, list)) {
        return {};
    }
    // A fresh Texts per call starts the intern table empty for each answer.
    Texts texts;
    std::vector<Code<Text>> codes;
    codes.reserve(list.size());
    for (const auto item : list) {
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS) {
            continue;
        }
        Code<Text>& code = codes.emplace_back();
        for (const auto field : object) {
            const std::string_view key = field.key;
            const simdjson::dom::element value = field.value;
            if (key == "id") {
                code.id = integer(value);
            } else if (key == "createtime") {
                code.createtime = texts.shared(value);
            } else if (key == "tally") {
                // These four texts (tally, endtime, begintime and remark) go through own; every
                // other text goes through shared.
                code.tally = texts.own(value);
            } else if (key == "endtime") {
                code.endtime = texts.own(value);
            } else if (key == "begintime") {
                code.begintime = texts.own(value);
            } else if (key == "duration") {
                code.duration = integer(value);
            } else if (key == "unit") {
                code.unit = texts.shared(value);
            } else if (key == "unitdis") {
                code.unitdis = texts.shared(value);
            } else if (key == "groupid") {
                code.groupid = integer(value);
            } else if (key == "remark") {
                code.remark = texts.own(value);
            } else if (key == "hint") {
                code.hint = texts.shared(value);
            } else if (key == "state") {
                code.state = integer(value);
            } else if (key == "open") {
                code.open = integer(value);
            } else if (key == "launch") {
                code.launch = integer(value);
            } else if (key == "expire") {
                code.expire = integer(value);
            } else if (key == "days") {
                code.days = integer(value);
            } else if (key == "account") {
                code.account = integer(value);
            } else if (key == "appInfo") {
                // The is_object check guards the conversion, which would fail on any other type. A
                // null or absent appInfo leaves the optional empty.
                if (value.is_object()) {
                    code.appInfo = appOf<Text>(simdjson::dom::object(value), texts);
                }
            } else if (key == "appInfoName") {
                code.appInfoName = texts.shared(value);
            } else if (key == "appInfoAppID") {
                code.appInfoAppID = texts.shared(value);
            } else if (key == "group") {
                if (value.is_object()) {
                    code.group = groupOf<Text>(simdjson::dom::object(value), texts);
                }
            } else if (key == "groupName") {
                code.groupName = texts.shared(value);
            } else if (key == "delresult") {
                code.delresult = texts.shared(value);
            }
        }
    }
    return codes;
}

// A text as QJsonValue gives it: null for a missing or null member.
QString text(const QJsonObject& object, QLatin1String key) {
    // A number, bool or nested value gives a null QString rather than its text: 5 becomes null,
    // not "5".
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

std::vector<Code<QString>> simdjsonInterned(const QByteArray& bytes) {
    return simdjsonDecode<QString, QStringTexts>(bytes);
}

std::vector<Code<std::string>> simdjsonStdString(const QByteArray& bytes) {
    return simdjsonDecode<std::string, StdStringTexts>(bytes);
}

std::vector<Code<QString>> qjsonPlain(const QByteArray& bytes) {
    // A parse failure gives an empty document, and every lookup below then falls back to empty, so
    // a broken answer yields an empty vector.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonArray list =
        document.object().value(QLatin1String("data")).toObject().value(QLatin1String("list")).toArray();
    std::vector<Code<QString>> codes;
    codes.reserve(size_t(list.size()));
    for (const QJsonValue& item : list) {
        // Unlike simdjsonDecode, this path does not skip a non-object item. toObject gives an
        // empty object, and the code is kept with every field at its default.
        const QJsonObject object = item.toObject();
        Code<QString>& code = codes.emplace_back();
        // toInt gives 0 for a missing or non-numeric member, as integer does on the simdjson side.
        code.id = object.value(QLatin1String("id")).toInt();
        code.createtime = text(object, QLatin1String("createtime"));
        code.tally = text(object, QLatin1String("tally"));
        code.endtime = text(object, QLatin1String("endtime"));
        code.begintime = text(object, QLatin1String("begintime"));
        code.duration = object.value(QLatin1String("duration")).toInt();
        code.unit = text(object, QLatin1String("unit"));
        code.unitdis = text(object, QLatin1String("unitdis"));
        code.groupid = object.value(QLatin1String("groupid")).toInt();
        code.remark = text(object, QLatin1String("remark"));
        code.hint = text(object, QLatin1String("hint"));
        code.state = object.value(QLatin1String("state")).toInt();
        code.open = object.value(QLatin1String("open")).toInt();
        code.launch = object.value(QLatin1String("launch")).toInt();
        code.expire = object.value(QLatin1String("expire")).toInt();
        code.days = object.value(QLatin1String("days")).toInt();
        code.account = object.value(QLatin1String("account")).toInt();
        const QJsonValue app = object.value(QLatin1String("appInfo"));
        if (app.isObject()) {
            const QJsonObject fields = app.toObject();
            code.appInfo =
                App<QString>{text(fields, QLatin1String("name")), text(fields, QLatin1String("appid"))};
        }
        code.appInfoName = text(object, QLatin1String("appInfoName"));
        code.appInfoAppID = text(object, QLatin1String("appInfoAppID"));
        const QJsonValue group = object.value(QLatin1String("group"));
        if (group.isObject()) {
            const QJsonObject fields = group.toObject();
            code.group = Group<QString>{fields.value(QLatin1String("id")).toInt(),
                                        text(fields, QLatin1String("name"))};
        }
        code.groupName = text(object, QLatin1String("groupName"));
        code.delresult = text(object, QLatin1String("delresult"));
    }
    return codes;
}

} // namespace NaturalPeers
