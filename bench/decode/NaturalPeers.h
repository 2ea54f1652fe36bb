#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// The decoders a skilled engineer would write for the code list's page answer, to hold ours
// against: the same 23 fields of every code, the nested group and app by value, every text owned.
// Written plainly: one parse, a loop over the list, the keys compared in turn.
namespace NaturalPeers {

template <class Text> struct Group {
    int id = 0;
    Text name;
};

template <class Text> struct App {
    Text name;
    Text appid;
};

template <class Text> struct Code {
    int id = 0;
    int duration = 0;
    int groupid = 0;
    int state = 0;
    int open = 0;
    int launch = 0;
    int expire = 0;
    int days = 0;
    int account = 0;
    Text createtime;
    Text tally;
    Text endtime;
    Text begintime;
    Text unit;
    Text unitdis;
    Text remark;
    Text hint;
    Text appInfoName;
    Text appInfoAppID;
    Text groupName;
    Text delresult;
    std::optional<App<Text>> appInfo;
    std::optional<Group<Text>> group;
};

// simdjson's DOM (a parser kept warm for the program, as a service client keeps one), the texts as
// QString, every text that repeats among codes (all but the code, its remark and its begin and
// end) interned through one QHash<QByteArray, QString> for the decode. Empty on a broken answer.
std::vector<Code<QString>> simdjsonInterned(const QByteArray& bytes);
// The same with std::string texts, each its own.
std::vector<Code<std::string>> simdjsonStdString(const QByteArray& bytes);
// QJsonDocument, obj.value(...).toInt() / toString() into the same fields.
std::vector<Code<QString>> qjsonPlain(const QByteArray& bytes);

} // namespace NaturalPeers
