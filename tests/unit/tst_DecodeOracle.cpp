/*
 * Checks the app's decoding of answer bodies against an independent reading from the test-support
 * oracle, field by field. The data functions in the anonymous namespace build the rows. addLists
 * supplies fixed lists of records and six seeded random lists, and addEnvelopes supplies whole
 * bodies. Each slot fetches a row, wraps a list with asPage or asList where it needs to, and
 * decodes it through RecordListReading, RootModelDictionary, RootModelArray or ModelMapper. The
 * slot then compares the result with the oracle's reading. oracle::difference returns empty text
 * when the two agree, and otherwise a text that QVERIFY2 prints.
 */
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
#include <QtTest>

namespace oracle = tally::testsupport::oracle;

namespace {

// The bodies of the table (defined at the end of the file: JSON in raw strings would stop the
// meta-object compiler from finding the test class). Each row is a list of elements; the tests
// send it as a page (data.list) and as a list (data).
void addLists();
// Puts the list under data.list, next to total and pageNum, so the reader must pick "list" out of
// a dictionary that holds other keys.
QByteArray asPage(const QByteArray& list);
// Puts the list directly as data, with code 0, so the array reading sees the elements themselves.
QByteArray asList(const QByteArray& list);
// Whole answers whose envelope is the point.
void addEnvelopes();

} // namespace

// The decoder against a plain reading on QJsonDocument that shares none of its code: every field of
// every record, nested records included, absent, empty and null told apart, on answers as the
// service writes them and on answers that mix every kind of value into every field.
class TestDecodeOracle : public QObject {
    Q_OBJECT

    template <class Envelope>
    static void compareEnvelopes(const Envelope& ours, const oracle::Envelope& expected) {
        // Checks the envelope flag and the code first. The message is compared only when the
        // oracle read the body as an envelope.
        QCOMPARE(ours.isEnvelope(), expected.isEnvelope);
        QCOMPARE(ours.code(), expected.code);
        if (expected.isEnvelope) {
            QCOMPARE(ours.message(), expected.message);
        }
        // hasData must be true exactly when the oracle's data is defined. The kind passed to
        // oracle::envelope at each call site decides which data counts.
        QCOMPARE(ours.hasData(), !expected.data.isUndefined());
    }

    // Maps the same data twice: the decoder works from its platform::JsonValue, and the oracle
    // works from a QJsonValue of that data.
    template <class Model>
    static void compareRecord(const QJsonValue& data, const platform::JsonValue& ours) {
        const std::shared_ptr<Model> mine = ModelMapper::objectWithJson<Model>(ours);
        const std::shared_ptr<Model> theirs = oracle::record<Model>(data);
        // Both sides must agree on whether a record comes out at all. If only one side gives a
        // record, this comparison fails before the dereference below.
        QCOMPARE(bool(mine), bool(theirs));
        if (mine) {
            const QString difference = oracle::difference(*mine, *theirs);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

private slots:
    void pageAgreesWithOracle_data() { addLists(); }
    // Reads each list as a paged dictionary answer and holds the envelope and the records to the
    // oracle.
    void pageAgreesWithOracle() {
        QFETCH(QByteArray, list);
        const QByteArray body = asPage(list);
        // Stops the row before decoding if oracle::holdsExactly rejects the page object that
        // QJsonDocument read from the body.
        QVERIFY(oracle::holdsExactly(QJsonDocument::fromJson(body).object()));
        // Reads data as an object and takes its "list" member as the array of TallyModel records.
        const auto ours = RecordListReading::dictionary<TallyModel>(body, "list");
        const oracle::Page expected = oracle::page(body);
        compareEnvelopes(ours.envelope, expected.envelope);
        // The oracle's page gives its records as codes, and these are compared element by element
        // with the decoded records.
        const QString difference = oracle::difference(ours.records, expected.codes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void listAgreesWithOracle_data() { addLists(); }
    void listAgreesWithOracle() {
        QFETCH(QByteArray, list);
        const QByteArray body = asList(list);
        const auto ours = RecordListReading::array<TallyModel>(body);
        // The oracle is asked for Array data here, because asList makes the list itself the data.
        const oracle::Envelope expected = oracle::envelope(body, QJsonValue::Array);
        compareEnvelopes(ours.envelope, expected);
        // oracle::list turns the oracle's data into expected TallyModel records, including the
        // elements it skips.
        const QString difference = oracle::difference(ours.records, oracle::list<TallyModel>(expected.data));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Every element of the lists read as each record type on its own, as the settings screens read
    // their one record from data.
    void everyRecordTypeAgreesWithOracle_data() { addLists(); }
    // Sends each element on its own as data and reads it as each of the nine record types.
    void everyRecordTypeAgreesWithOracle() {
        QFETCH(QByteArray, list);
        const QJsonArray elements = QJsonDocument::fromJson(list).array();
        for (qsizetype i = 0; i < elements.size(); ++i) {
            // Writes the element as compact JSON text by wrapping it, because QJsonDocument writes
            // only objects and arrays. For an element 7 the wrapper gives {"x":7}. mid(5) then
            // drops the five bytes {"x": and chopped(1) drops the closing brace, which leaves 7.
            const QByteArray body = R"({"code":0,"data":)" +
                                    QJsonDocument(QJsonObject{{"x", elements[i]}})
                                        .toJson(QJsonDocument::Compact)
                                        .mid(5)
                                        .chopped(1) +
                                    "}";
            // Decodes the body once and reuses its data for every record type. Elements that are
            // not objects must fail to map on both sides alike.
            const RootModelDictionary ours = RootModelDictionary::decode(body);
            const QJsonValue data = oracle::envelope(body, QJsonValue::Object).data;
            compareRecord<TallyModel>(data, ours.data());
            compareRecord<GroupModel>(data, ours.data());
            compareRecord<AppInfoModel>(data, ours.data());
            compareRecord<CommonModel>(data, ours.data());
            compareRecord<NoticeModel>(data, ours.data());
            compareRecord<NoticeGroupModel>(data, ours.data());
            compareRecord<JumpModel>(data, ours.data());
            compareRecord<JumpGroupModel>(data, ours.data());
            compareRecord<LaunchModel>(data, ours.data());
        }
    }

    void envelopeAgreesWithOracle_data() { addEnvelopes(); }
    // Reads each body both ways, and the oracle gets the matching data kind for each reading, so
    // only the data checks differ between the two.
    void envelopeAgreesWithOracle() {
        QFETCH(QByteArray, body);
        compareEnvelopes(RootModelDictionary::decode(body), oracle::envelope(body, QJsonValue::Object));
        compareEnvelopes(RootModelArray::decode(body), oracle::envelope(body, QJsonValue::Array));
    }

    // A list shares what its records repeat; a record read alone shares nothing. Both must read
    // every record alike, also where objects or texts differ only in a byte or in a kind.
    void sharingChangesNothing_data() { addLists(); }
    // Reads the list once as a whole and once element by element. Both readings must give the same
    // records.
    void sharingChangesNothing() {
        QFETCH(QByteArray, list);
        const RootModelArray envelope = RootModelArray::decode(asList(list));
        const auto shared = ModelMapper::arrayWithJson<TallyModel>(envelope.data());
        // The whole array must decode even when some elements are not objects.
        QVERIFY(shared.has_value());
        QList<std::shared_ptr<TallyModel>> alone;
        envelope.data().forEachElement([&](const platform::JsonValue& element) {
            // Elements that do not map give a null pointer and are left out, so the comparison
            // expects the array reading to skip the same elements.
            if (auto record = ModelMapper::objectWithJson<TallyModel>(element)) {
                alone.append(std::move(record));
            }
        });
        const QString difference = oracle::difference(shared, std::optional(alone));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

namespace {

// Values of every kind, as customers and odd services write them.
const char* const kValues[] = {"null",
                               R"("")",
                               R"("abc")",
                               R"("备注 一")",
                               R"("with \"quote\", \\ and \n")",
                               R"("\ud83c\udf81 礼品")",
                               R"("\u00e9\u0000x")",
                               "0",
                               "7",
                               "-12",
                               "2147483647",
                               "2147483648",
                               "-2147483648",
                               "-2147483649",
                               "9007199254740993",
                               "3.99",
                               "-3.99",
                               "1e3",
                               "1e17",
                               "1.5e-3",
                               "-2.5e2",
                               "true",
                               "false",
                               R"("12")",
                               R"("-7.25")",
                               R"("1e3")",
                               R"(" 5")",
                               R"("+5")",
                               R"("5.")",
                               R"("x")",
                               "[]",
                               "[1,2]",
                               "{}",
                               R"({"id":3,"name":"A"})",
                               R"("2025-03-01 10:20:30")",
                               R"("2025-03-01 10:20:31")"};

// Nested objects that look alike: the same members in another order, another kind or one byte apart.
const char* const kNested[] = {R"({"id":3,"name":"默认分组"})",
                               R"({"id":"3","name":"默认分组"})",
                               R"({"name":"默认分组","id":3})",
                               R"({"id":3,"name":"默认分组","extra":[1]})",
                               R"({"id":3})",
                               R"({"id":3,"name":null})",
                               R"({"id":3,"name":""})",
                               R"({"id":4,"name":"默认分组"})",
                               R"({"id":3.7,"name":"默认分组 "})",
                               R"({"name":"示例应用","appid":"com.example.app"})",
                               R"({"name":"示例应用","appid":"com.example.app","name":"改名"})",
                               R"({"name":1,"appid":true})",
                               "{}",
                               "null",
                               R"("group")",
                               "[]"};

// The keys the mixed records draw from, including a capitalised ID and a key named unknown next to
// the lowercase names.
const char* const kKeys[] = {"id",          "createtime",   "tally",   "endtime",   "begintime", "duration",
                             "unit",        "unitdis",      "groupid", "remark",    "hint",      "state",
                             "open",        "launch",       "expire",  "days",      "account",   "appInfo",
                             "appInfoName", "appInfoAppID", "group",   "groupName", "delresult", "name",
                             "appid",       "endtip",       "title",   "secode",    "uid",       "content",
                             "url",         "compel",       "count",   "ID",        "unknown"};

// Records of every mix: each key absent, once or twice, with any value; nested records drawn from a
// small set so that a list repeats them; now and then an element that is no object.
QByteArray mixedList(int count, unsigned seed) {
    // A fixed seed makes each row the same list on every run with the same standard library.
    std::mt19937 random(seed);
    // Returns a copy of a random entry of the pool it is given, as a QByteArray.
    const auto pick = [&random](const auto& pool) { return QByteArray(pool[random() % std::size(pool)]); };
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            list += ',';
        }
        // About one element in twenty is a bare value from kValues rather than an object.
        if (random() % 20 == 0) {
            list += pick(kValues);
            continue;
        }
        QByteArrayList members;
        for (const char* key : kKeys) {
            // Gives 0 copies one time in six. Otherwise it gives 2 copies one time in twelve,
            // which is a duplicate key, and 1 copy the rest of the time. The second draw happens
            // only when the first does not give 0, so the odds are 1/6, 5/72 and 55/72.
            const int copies = random() % 6 == 0 ? 0 : random() % 12 == 0 ? 2 : 1;
            // The keys group and appInfo take a nested object three times in four and an arbitrary
            // value otherwise. Because kNested is small, records in a list repeat the same nested
            // objects.
            const bool nested =
                (std::string_view(key) == "group" || std::string_view(key) == "appInfo") && random() % 4 != 0;
            for (int c = 0; c < copies; ++c) {
                // Each copy draws its own value, so a duplicate key usually carries two different
                // values.
                members << '"' + QByteArray(key) + "\":" + (nested ? pick(kNested) : pick(kValues));
            }
        }
        // Shuffles the members so that key order varies and duplicates need not sit side by side.
        std::shuffle(members.begin(), members.end(), random);
        list += '{' + members.join(',') + '}';
    }
    return list + ']';
}

// A code as the service writes it (its writer orders the keys by name).
QByteArray serviceCode(int id, const QByteArray& begin, const QByteArray& end, const QByteArray& remark) {
    // Splices begin, end and remark between quotes as they are, so callers must pass text that is
    // already JSON-escaped. days is id % 300, so id 1 gives 1.
    return R"({"account":1,"appInfo":{"appid":"com.example.app","name":"我的应用"},"appInfoAppID":"com.example.app",)"
           R"("appInfoName":"我的应用","begintime":")" +
           begin + R"(","createtime":"2024-03-01 10:20:30","days":)" + QByteArray::number(id % 300) +
           R"(,"duration":30,"endtime":")" + end +
           R"(","expire":0,"group":{"id":2,"name":"VIP 用户"},)"
           R"("groupName":"VIP 用户","groupid":2,"hint":"欢迎使用","id":)" +
           QByteArray::number(id) + R"(,"launch":3,"open":1,"remark":")" + remark +
           R"(","state":1,"tally":"D7K2M9QX4RT8WZ3N","unit":"day","unitdis":"30天"})";
}

void addLists() {
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("empty list") << QByteArray("[]");
    // The second code has empty times and remark. The third has a remark that, once in the body,
    // is a gift emoji followed by a JSON-escaped "x" in quotes.
    QTest::newRow("codes as the service writes them")
        << "[" + serviceCode(1, "2024-03-02 08:00:01", "2024-04-01 08:00:01", "老客户") + "," +
               serviceCode(2, "", "", "") + "," +
               serviceCode(3, "2024-03-02 08:00:09", "2024-04-01 08:00:09", "🎁 \\\"x\\\"") + "]";
    // Contrasts an absent text or record, an empty one, a null one, and one of the wrong kind, for
    // example an array for remark or text for appInfo.
    QTest::newRow("absent, empty and null texts and records")
        << QByteArray(R"([{"id":1},{"id":2,"remark":"","group":{}},{"id":3,"remark":null,"group":null},)"
                      R"({"id":4,"remark":[],"group":[],"appInfo":"x"}])");
    // Text and number fields given whole numbers written as fractions, with exponents, or as -0.0.
    QTest::newRow("whole numbers written as fractions or with exponents") << QByteArray(
        R"([{"remark":100000.0,"tally":1500.0,"hint":2.5e5,"unit":1e17,"state":1e3,"days":-0.0}])");
    // Times are kept as their digits; texts of nearly their shape, and times written otherwise, must
    // read back as written.
    QTest::newRow("times and texts shaped almost like them") << QByteArray(
        R"([{"createtime":"2024-13-99 99:99:99","begintime":"0000-00-00 00:00:00","endtime":"9999-12-31 23:59:59"},)"
        R"({"createtime":"2024-01-01T10:00:00","begintime":"2024-01-01 10:00:0x","endtime":"2024-01-01 10:00:00 "},)"
        R"({"createtime":"2024-01-01 10:00","begintime":"２０２４-01-01 10:00:00","endtime":"2024\u002d01-01 10:00:00"},)"
        R"({"createtime":20240101100000,"begintime":"2024-01-01\u002010:00:00","unit":"2024-01-01 10:00:00"}])");
    // Numbers, text, null and arrays sit between two real records, and only the two objects should
    // yield records.
    QTest::newRow("elements that are no object are skipped")
        << QByteArray(R"([1,{"id":5},"x",null,[],{"id":6}])");
    // Six seeds of 120 elements each make the bulk of the mixed rows.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        QTest::addRow("mixed values, seed %u", seed) << mixedList(120, seed);
    }
}

QByteArray asPage(const QByteArray& list) {
    return R"({"code":0,"message":"加载成功","data":{"list":)" + list + R"(,"total":9,"pageNum":1}})";
}

QByteArray asList(const QByteArray& list) {
    return R"({"code":0,"message":"ok","data":)" + list + "}";
}

// Whole bodies for the envelope test. Only agreement with the oracle is checked, not a fixed
// expected result.
void addEnvelopes() {
    QTest::addColumn<QByteArray>("body");
    // Codes of every kind: whole and fractional numbers, numbers as text, text with a leading
    // space, booleans, null, values beyond 32 bits, and objects or arrays.
    const QList<QByteArray> codes = {"0",           "3",     R"("3")", R"("3.0")", R"("3.5")",
                                     "3.0",         "3.5",   "true",   "null",     "3000000000",
                                     "-2147483648", R"("")", "{}",     "[]",       R"(" 3")"};
    for (const QByteArray& code : codes) {
        QTest::addRow("code %s", code.constData()) << R"({"code":)" + code + R"(,"message":"m"})";
    }
    QTest::newRow("no code") << QByteArray(R"({"message":"m"})");
    QTest::newRow("message a number") << QByteArray(R"({"code":1,"message":12})");
    QTest::newRow("message null") << QByteArray(R"({"code":1,"message":null})");
    // With the key code written twice, the decoder and the oracle must both take the last value,
    // which is 5.
    QTest::newRow("repeated code, the last counts") << QByteArray(R"({"code":0,"code":5})");
    QTest::newRow("data an object") << QByteArray(R"({"code":0,"data":{"a":1}})");
    QTest::newRow("data an array") << QByteArray(R"({"code":0,"data":[1]})");
    QTest::newRow("data a text") << QByteArray(R"({"code":0,"data":"x"})");
    // The last rows are bodies that are no envelope at all: empty, blank, an array, bare text,
    // HTML and a truncated object.
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("blanks") << QByteArray(" \r\n\t");
    QTest::newRow("array body") << QByteArray("[1]");
    QTest::newRow("text body") << QByteArray(R"("x")");
    QTest::newRow("HTML") << QByteArray("<html></html>");
    QTest::newRow("cut short") << QByteArray(R"({"code":0,"data":{"list":[{"id":1})");
}

} // namespace

// Runs the slots without an application object; none of the slots here start an event loop.
QTEST_APPLESS_MAIN(TestDecodeOracle)
#include "tst_DecodeOracle.moc"
