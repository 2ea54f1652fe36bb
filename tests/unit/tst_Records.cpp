/*
 * Checks how ModelMapper fills record types from parsed JSON. Each test builds a JSON text and
 * parses it with JsonDocument. It then asks ModelMapper for one record through objectWithJson or
 * for a list through arrayWithJson, and reads the fields back through the record's getters.
 * Integer and text fields each get a table of input kinds paired with the value the mapper must
 * produce, so a change to either conversion shows up row by row. Lists are checked for element
 * order, for sharing of repeated texts and nested records, and for records that outlive their
 * document and list. TallyModel setters must read back exactly, also on copies.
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
#include "kit/models/TallyModel.h"
#include "platform/foundation/JsonDocument.h"

#include <QtTest>
#include <optional>

using platform::JsonDocument;

// Lets QTest table columns and QFETCH carry std::optional<QString>, so a row can expect an absent
// text as distinct from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Decodes one record from a JSON text; the document may go away afterwards.
template <class Model> std::shared_ptr<Model> decodeOne(const QByteArray& json) {
    const JsonDocument document = JsonDocument::parse(json);
    // Yields a null pointer when the root is not an object, as notAnObjectGivesNoRecord expects
    // for an array, a number and unparsable text.
    return ModelMapper::objectWithJson<Model>(document.root());
}

// Wraps a UTF-8 literal as an engaged optional; text("") is present and empty, unlike
// std::optional<QString>(), which is absent.
std::optional<QString> text(const char* t) {
    return QString::fromUtf8(t);
}

} // namespace

// Filling records from JSON: conversions per field kind, key maps, nested records and lists.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    // Rows pair a raw JSON value for the state field with the int it must become. Numbers are
    // truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. They are kept only inside the
    // qint32 range, so 2147483648 and 1e300 give 0. Booleans give 1 and 0; null, arrays and
    // objects give 0. Texts are read only as an optional minus, digits and an optional fraction:
    // "12.5" gives 12. Blanks, a plus sign, exponents, hex, a bare trailing dot and non-ASCII
    // digits give 0.
    void integerFieldConversion_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("state");
        QTest::newRow("number") << QByteArray("1") << 1;
        QTest::newRow("negative") << QByteArray("-7") << -7;
        QTest::newRow("highest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("lowest") << QByteArray("-2147483648") << std::numeric_limits<qint32>::min();
        QTest::newRow("above range stays 0") << QByteArray("3000000000") << 0;
        QTest::newRow("below range stays 0") << QByteArray("-3000000000") << 0;
        QTest::newRow("just above range") << QByteArray("2147483648") << 0;
        QTest::newRow("above int64 stays 0") << QByteArray("18446744073709551615") << 0;
        QTest::newRow("fraction cut") << QByteArray("2.9") << 2;
        QTest::newRow("negative fraction cut") << QByteArray("-2.9") << -2;
        // 2147483647.5 truncates to 2147483647, which is still inside the range, while
        // 2147483648.0 is already past it and gives 0.
        QTest::newRow("fraction near top") << QByteArray("2147483647.5") << 2147483647;
        QTest::newRow("fraction past top") << QByteArray("2147483648.0") << 0;
        QTest::newRow("huge exponent stays 0") << QByteArray("1e300") << 0;
        QTest::newRow("tiny exponent") << QByteArray("1e-300") << 0;
        QTest::newRow("true") << QByteArray("true") << 1;
        QTest::newRow("false") << QByteArray("false") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("array") << QByteArray("[1]") << 0;
        QTest::newRow("object") << QByteArray(R"({"a":1})") << 0;
        QTest::newRow("text") << QByteArray(R"("1")") << 1;
        QTest::newRow("text negative") << QByteArray(R"("-12")") << -12;
        QTest::newRow("text leading zeros") << QByteArray(R"("007")") << 7;
        QTest::newRow("text fraction cut") << QByteArray(R"("12.5")") << 12;
        // -0.5 truncates to 0, not -1, by the same toward-zero rule that numbers follow.
        QTest::newRow("text negative fraction") << QByteArray(R"("-0.5")") << 0;
        QTest::newRow("text not a number") << QByteArray(R"("x")") << 0;
        QTest::newRow("text empty") << QByteArray(R"("")") << 0;
        QTest::newRow("text minus alone") << QByteArray(R"("-")") << 0;
        QTest::newRow("text leading blank") << QByteArray(R"(" 12")") << 0;
        QTest::newRow("text trailing blank") << QByteArray(R"("12 ")") << 0;
        QTest::newRow("text plus sign") << QByteArray(R"("+3")") << 0;
        QTest::newRow("text exponent") << QByteArray(R"("1e3")") << 0;
        QTest::newRow("text hexadecimal") << QByteArray(R"("0x10")") << 0;
        QTest::newRow("text dot only") << QByteArray(R"("12.")") << 0;
        QTest::newRow("text out of range") << QByteArray(R"("3000000000")") << 0;
        QTest::newRow("text lowest") << QByteArray(R"("-2147483648")") << std::numeric_limits<qint32>::min();
        // Thirty digits overflow even a 64-bit integer; the row expects 0 rather than any wrapped
        // value.
        QTest::newRow("text very long") << QByteArray(R"("123456789012345678901234567890")") << 0;
        QTest::newRow("text full-width digits") << QByteArray(R"("１２")") << 0;
    }
    void integerFieldConversion() {
        QFETCH(QByteArray, value);
        QFETCH(int, state);
        // State follows a tally field, so each row also proves that a bad state value leaves the
        // neighbouring text field intact.
        const auto code = decodeOne<TallyModel>(R"({"tally":"T","state":)" + value + "}");
        QVERIFY(code);
        QCOMPARE(code->state(), state);
        QCOMPARE(code->tally(), text("T"));
    }

    // Text fields take strings unchanged. Numbers keep their JSON spelling, even one above the
    // int64 range, and 1.5 stays 1.5. Booleans become "1" and "0". Null, arrays and objects leave
    // the field absent.
    void textFieldConversion_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<QString>>("tally");
        QTest::newRow("text") << QByteArray(R"("AB12")") << text("AB12");
        // An empty string must stay a present, empty text and never turn absent.
        QTest::newRow("empty differs from absent") << QByteArray(R"("")") << text("");
        QTest::newRow("unchanged, no trimming") << QByteArray(R"(" 中 文\n")") << text(" 中 文\n");
        QTest::newRow("number") << QByteArray("123456") << text("123456");
        QTest::newRow("negative number") << QByteArray("-5") << text("-5");
        QTest::newRow("above int64") << QByteArray("18446744073709551615") << text("18446744073709551615");
        QTest::newRow("fraction") << QByteArray("1.5") << text("1.5");
        QTest::newRow("true") << QByteArray("true") << text("1");
        QTest::newRow("false") << QByteArray("false") << text("0");
        QTest::newRow("null") << QByteArray("null") << std::optional<QString>();
        QTest::newRow("array") << QByteArray(R"(["x"])") << std::optional<QString>();
        QTest::newRow("object") << QByteArray(R"({"x":1})") << std::optional<QString>();
    }
    void textFieldConversion() {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<QString>, tally);
        // The id key comes before tally, so every row also checks that the integer field beside it
        // still reads 1, whatever the tally value is.
        const auto code = decodeOne<TallyModel>(R"({"id":1,"tally":)" + value + "}");
        QVERIFY(code);
        QCOMPARE(code->tally(), tally);
        QCOMPARE(code->ID(), 1);
    }

    // Only the lowercase key id fills ID(), for both GroupModel and TallyModel, because the key
    // match is case sensitive. An out-of-range id falls back to 0, as other integer fields do.
    void identifierIsReadFromLowerCaseId_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("id");
        QTest::newRow("id") << QByteArray(R"({"id":5})") << 5;
        QTest::newRow("ID is no key") << QByteArray(R"({"ID":5})") << 0;
        QTest::newRow("id out of range") << QByteArray(R"({"id":3000000000})") << 0;
    }
    void identifierIsReadFromLowerCaseId() {
        QFETCH(QByteArray, json);
        QFETCH(int, id);
        // Each row decodes the same JSON once per record type, since each decodeOne call parses
        // afresh.
        QCOMPARE(decodeOne<GroupModel>(json)->ID(), id);
        QCOMPARE(decodeOne<TallyModel>(json)->ID(), id);
    }

    // A nested record is built only from an object value. An empty object still gives a record
    // with ID 0, while a missing key, null, a text or an array leaves it null.
    void nestedRecords_data() {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("groupId");
        QTest::newRow("object") << QByteArray(R"(,"group":{"id":9,"name":"VIP"})") << true << 9;
        QTest::newRow("empty object") << QByteArray(R"(,"group":{})") << true << 0;
        // An empty QByteArray appends nothing, so this row's JSON has no group key at all.
        QTest::newRow("no key") << QByteArray() << false << 0;
        QTest::newRow("null") << QByteArray(R"(,"group":null)") << false << 0;
        QTest::newRow("text") << QByteArray(R"(,"group":"VIP")") << false << 0;
        QTest::newRow("array") << QByteArray(R"(,"group":[{"id":9}])") << false << 0;
    }
    void nestedRecords() {
        QFETCH(QByteArray, group);
        QFETCH(bool, present);
        QFETCH(int, groupId);
        // groupid is a plain integer field and reads 9 in every row, whatever the nested group
        // holds.
        const auto code = decodeOne<TallyModel>(R"({"groupid":9)" + group + "}");
        QCOMPARE(code->groupid(), 9);
        QCOMPARE(bool(code->group()), present);
        if (present) {
            QCOMPARE(code->group()->ID(), groupId);
        }
        // appInfo never appears in the JSON, so that nested record must stay null.
        QVERIFY(!code->appInfo());
    }

    void repeatedKeyCountsByItsLastOccurrence() {
        // Both keys appear twice and the second value wins. So state null resets the field to 0
        // rather than keeping 1, and hint reads b.
        const auto code = decodeOne<TallyModel>(R"({"state":1,"hint":"a","state":null,"hint":"b"})");
        QCOMPARE(code->state(), 0);
        QCOMPARE(code->hint(), text("b"));
    }

    // arrayWithJson yields an empty optional unless the root is an array. Inside an array, only
    // object elements become records, in their order, and non-objects are skipped without a
    // placeholder.
    void listsKeepObjectElementsInOrder_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isList");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("middle is a number")
            << QByteArray(R"([{"id":1},2,{"id":3}])") << true << QList<int>{1, 3};
        QTest::newRow("only non-objects") << QByteArray(R"([null,"x",[],true])") << true << QList<int>{};
        QTest::newRow("empty array") << QByteArray("[]") << true << QList<int>{};
        // An empty object still counts as an element and gives a record with ID 0.
        QTest::newRow("empty objects count") << QByteArray("[{},{}]") << true << QList<int>{0, 0};
        QTest::newRow("object is no list") << QByteArray(R"({"id":1})") << false << QList<int>{};
        QTest::newRow("null is no list") << QByteArray("null") << false << QList<int>{};
    }
    void listsKeepObjectElementsInOrder() {
        QFETCH(QByteArray, json);
        QFETCH(bool, isList);
        QFETCH(QList<int>, ids);
        const JsonDocument document = JsonDocument::parse(json);
        const auto list = ModelMapper::arrayWithJson<GroupModel>(document.root());
        QCOMPARE(list.has_value(), isList);
        QList<int> got;
        // value_or gives an empty list for the non-list rows, so the loop runs zero times and got
        // matches the empty expected list.
        for (const auto& group : list.value_or(QList<std::shared_ptr<GroupModel>>())) {
            got << group->ID();
        }
        QCOMPARE(got, ids);
    }

    // Texts keep every character: those written as UTF-8 and as escapes, beyond the first plane, and
    // a byte order mark, read alone (the code itself) and shared within a list (the unit, the group's
    // name), as QString::fromUtf8 reads the same bytes.
    void textsKeepEveryCharacter_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray(R"("AB12")") << QByteArray("AB12");
        QTest::newRow("chinese") << QByteArray(R"("备注 中文")") << QByteArray("备注 中文");
        QTest::newRow("two-byte") << QByteArray(R"("ÄÖü ß")") << QByteArray("ÄÖü ß");
        QTest::newRow("beyond the first plane") << QByteArray(R"("a😀b𠀀")") << QByteArray("a😀b𠀀");
        // The escapes include a surrogate pair, which must join into one character beyond the
        // first plane.
        QTest::newRow("escapes") << QByteArray(R"("\u4e2d\u6587\ud83d\ude00\n")") << QByteArray("中文😀\n");
        // The byte order mark stays in the text, even at its start, and the expected value keeps
        // the same bytes.
        QTest::newRow("byte order mark first")
            << QByteArray("\"\xEF\xBB\xBFx中\"") << QByteArray("\xEF\xBB\xBFx中");
        QTest::newRow("byte order mark inside")
            << QByteArray("\"x\xEF\xBB\xBF中\"") << QByteArray("x\xEF\xBB\xBF中");
    }
    void textsKeepEveryCharacter() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, utf8);
        // The expected value is built with fromUtf8 from the raw bytes, so the decoder must agree
        // character for character with Qt's own UTF-8 reading.
        const std::optional<QString> expected = QString::fromUtf8(utf8);
        const QByteArray code =
            R"({"tally":)" + json + R"(,"unit":)" + json + R"(,"group":{"name":)" + json + "}}";
        QCOMPARE(decodeOne<TallyModel>(code)->tally(), expected);
        // Two identical records in one list give every text a repeat, so the list path is checked
        // on top of the single-record path.
        const JsonDocument document = JsonDocument::parse("[" + code + "," + code + "]");
        const auto list = ModelMapper::arrayWithJson<TallyModel>(document.root());
        QVERIFY(list && list->size() == 2);
        for (const auto& c : *list) {
            QCOMPARE(c->tally(), expected);
            QCOMPARE(c->unit(), expected);
            QCOMPARE(c->group()->name(), expected);
        }
    }

    // A code keeps its times as digits and its other short texts in 8 bytes; what a screen sets must
    // read back exactly, absent apart from empty, a time apart from a text of nearly its shape, and
    // a copy of the code must keep its own value when the original changes.
    void codeTextsReadBackAsSet_data() {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << text("");
        // A null QString set as present must come back as a present, empty text, never as a null
        // string or as absent.
        QTest::newRow("null text reads as empty") << std::optional<QString>(QString());
        QTest::newRow("time") << text("2024-03-02 08:00:01");
        QTest::newRow("time of no calendar") << text("9999-99-99 99:99:99");
        QTest::newRow("time with a letter") << text("2024-03-02 08:00:0x");
        QTest::newRow("time with a T") << text("2024-03-02T08:00:01");
        QTest::newRow("time with full-width digits") << text("２０２４-03-02 08:00:01");
        QTest::newRow("time and a blank") << text("2024-03-02 08:00:01 ");
        QTest::newRow("chinese") << text("分组 😀");
        // An embedded zero character must not cut the text short.
        QTest::newRow("embedded zero") << std::optional<QString>(QStringLiteral("a") + QChar(0) + "b");
    }
    void codeTextsReadBackAsSet() {
        QFETCH(std::optional<QString>, value);
        // The expected value maps a null QString to an empty one and leaves absent and ordinary
        // values as they are.
        const std::optional<QString> expected =
            value ? std::optional<QString>(value->isNull() ? "" : *value) : value;
        TallyModel code;
        code.setCreatetime(value);
        code.setBegintime(value);
        code.setHint(value);
        code.setDelresult(value);
        // The copy is taken before hint changes. Afterwards the copy must still read its old
        // value, so a change on one record never shows in the other.
        const TallyModel copy = code;
        code.setHint(text("changed"));
        // The cast gives the initializer list a single element type, so code and copy go through
        // the same checks.
        for (const TallyModel* c : {static_cast<const TallyModel*>(&code), &copy}) {
            QCOMPARE(c->createtime(), expected);
            QCOMPARE(c->begintime(), expected);
            QCOMPARE(c->delresult(), expected);
            // A present createtime must never be a null QString.
            QVERIFY(!c->createtime() || !c->createtime()->isNull());
        }
        QCOMPARE(copy.hint(), expected);
        QCOMPARE(code.hint(), text("changed"));
    }

    // The codes of a list share the texts and nested records that repeat among them; each code must
    // still read exactly what its own object holds, whatever the mix of repeats and new values (more
    // of them than the sharing keeps at once), and an absent text stays apart from an empty one.
    void listRecordsReadTheirOwnValues() {
        // With 3000 records, every third one brings a new unit, 1000 in all, so new values keep
        // arriving throughout the list.
        const int count = 3000;
        QByteArray json = "[";
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Units: every third code a new value, the others one of five; groups: one of 400, or
            // one whose name is absent, empty or null.
            const QByteArray unit = i % 3 == 0 ? "u" + n : "unit" + QByteArray::number(i % 5);
            QByteArray group;
            // i % 7 picks the group. Case 0 has no name key, case 1 an empty name, case 2 a null
            // name, and the rest an id and name taken from i % 400. This puts records with id 1
            // and different name states side by side, where they must not be mixed up.
            switch (i % 7) {
            case 0:
                group = R"({"id":1})";
                break;
            case 1:
                group = R"({"id":1,"name":""})";
                break;
            case 2:
                group = R"({"id":1,"name":null})";
                break;
            default:
                group = "{\"id\":" + QByteArray::number(i % 400) + ",\"name\":\"组" +
                        QByteArray::number(i % 400) + "\"}";
            }
            json += (i ? "," : "") + QByteArray("{\"id\":") + n + ",\"unit\":\"" + unit +
                    "\",\"group\":" + group + ",\"appInfo\":{\"name\":\"应用" + QByteArray::number(i % 3) +
                    "\",\"appid\":\"a\"}}";
        }
        json += "]";
        const JsonDocument document = JsonDocument::parse(json);
        const auto list = ModelMapper::arrayWithJson<TallyModel>(document.root());
        QVERIFY(list && list->size() == count);
        for (int i = 0; i < count; ++i) {
            const TallyModel& c = *list->at(i);
            QCOMPARE(c.ID(), i);
            const QString unit =
                i % 3 == 0 ? QStringLiteral("u%1").arg(i) : QStringLiteral("unit%1").arg(i % 5);
            QCOMPARE(c.unit(), std::optional<QString>(unit));
            QVERIFY(c.group());
            // Cases 0 and 2 both expect an absent name, since a missing key and null read the
            // same. Case 1 must stay present and empty.
            switch (i % 7) {
            case 0:
            case 2:
                QCOMPARE(c.group()->ID(), 1);
                QCOMPARE(c.group()->name(), std::optional<QString>());
                break;
            case 1:
                QCOMPARE(c.group()->ID(), 1);
                QCOMPARE(c.group()->name(), text(""));
                break;
            default:
                QCOMPARE(c.group()->ID(), i % 400);
                QCOMPARE(c.group()->name(), std::optional<QString>(QStringLiteral("组%1").arg(i % 400)));
            }
            // appInfo names rotate over three values and are checked for every record.
            QCOMPARE(c.appInfo()->name(), std::optional<QString>(QStringLiteral("应用%1").arg(i % 3)));
        }
    }

    // Within one list, a text or a nested record that repeats is handed out as the one made for its
    // first occurrence: a page of codes keeps one copy of each of its few dozen group names, units
    // and groups, however they rotate, instead of one per code.
    void listRecordsShareWhatRepeats() {
        // 400 records with units rotating every 40 and groups every 17, so each value repeats many
        // times in the list.
        const int count = 400;
        QByteArray json = "[";
        for (int i = 0; i < count; ++i) {
            const QByteArray g = QByteArray::number(i % 17);
            json += (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"unit\":\"单位" +
                    QByteArray::number(i % 40) + "\",\"groupName\":\"分组" + g + "\",\"group\":{\"id\":" + g +
                    ",\"name\":\"分组" + g + "\"}}";
        }
        json += "]";
        const JsonDocument document = JsonDocument::parse(json);
        const auto list = ModelMapper::arrayWithJson<TallyModel>(document.root());
        QVERIFY(list && list->size() == count);
        // From index 40 on, the record 40 back has the same unit, and the record 17 back has the
        // same group name and group. Comparing constData pointers and the group pointer checks
        // that they are the very same object, not merely equal text.
        for (int i = 40; i < count; ++i) {
            const TallyModel& code = *list->at(i);
            const TallyModel& earlierUnit = *list->at(i - 40);
            const TallyModel& earlierGroup = *list->at(i - 17);
            QCOMPARE(code.unit()->constData(), earlierUnit.unit()->constData());
            QCOMPARE(code.groupName()->constData(), earlierGroup.groupName()->constData());
            QCOMPARE(code.group().get(), earlierGroup.group().get());
        }
    }

    // Records of a list live on after the list and the JSON are gone, one by one.
    void listRecordsOutliveTheirList() {
        // The pointers are declared outside the block, so they outlive the JSON text, the document
        // and the list made inside it.
        std::shared_ptr<TallyModel> first, middle, last;
        {
            QByteArray json = "[";
            for (int i = 0; i < 500; ++i) {
                json += (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"tally\":\"T" +
                        QByteArray::number(i) + "\",\"group\":{\"id\":3,\"name\":\"G\"}}";
            }
            json += "]";
            const JsonDocument document = JsonDocument::parse(json);
            auto list = ModelMapper::arrayWithJson<TallyModel>(document.root());
            QVERIFY(list && list->size() == 500);
            first = list->first();
            middle = list->at(250);
            last = list->last();
        }
        // These reads happen after the block, so each record must keep its texts and nested group
        // without the document or the list.
        QCOMPARE(first->tally(), text("T0"));
        QCOMPARE(middle->tally(), text("T250"));
        QCOMPARE(last->tally(), text("T499"));
        QCOMPARE(last->group()->name(), text("G"));
        // Releasing the other two records must leave the last one readable, so no record depends
        // on another's lifetime.
        first.reset();
        middle.reset();
        QCOMPARE(last->ID(), 499);
    }

    // A record with more members than are taken in one call (keys the record does not know ahead of
    // its own) still reads every field, the last of a repeated key counting.
    void recordWithManyMembersReadsEveryField() {
        // The record opens with tally set to first, then 60 unknown keys, then tally again with
        // its final value, so tally must read T.
        QByteArray json = "{\"tally\":\"first\"";
        for (int i = 0; i < 60; ++i) {
            json += ",\"extra" + QByteArray::number(i) + "\":" + QByteArray::number(i);
        }
        json += ",\"tally\":\"T\",\"state\":1,\"group\":{\"id\":2,\"name\":\"G\"}}";
        const auto one = decodeOne<TallyModel>(json);
        QCOMPARE(one->tally(), text("T"));
        QCOMPARE(one->state(), 1);
        QCOMPARE(one->group()->name(), text("G"));
        // Two copies of the same object in a list check that the list path gives the same result
        // for the second element.
        const JsonDocument document = JsonDocument::parse("[" + json + "," + json + "]");
        const auto list = ModelMapper::arrayWithJson<TallyModel>(document.root());
        QVERIFY(list && list->size() == 2);
        QCOMPARE(list->at(1)->tally(), text("T"));
        QCOMPARE(list->at(1)->state(), 1);
    }

    void notAnObjectGivesNoRecord() {
        // Only an object root gives a record. An array, a number and unparsable text give null,
        // while {} gives a record with every field at its default: ID 0, with texts and nested
        // records absent.
        QVERIFY(!decodeOne<TallyModel>("[]"));
        QVERIFY(!decodeOne<TallyModel>("1"));
        QVERIFY(!decodeOne<TallyModel>("not json"));
        const auto empty = decodeOne<TallyModel>("{}");
        QVERIFY(empty);
        QCOMPARE(empty->ID(), 0);
        QVERIFY(!empty->tally() && !empty->group() && !empty->delresult());
    }

    // Each record reads every field under its own key (a typo in a key map shows here).
    void codeReadsEveryField() {
        // Every field gets a distinct value, so a key mapped to the wrong field shows as a
        // mismatch; days is negative to check that the sign passes through.
        const auto c = decodeOne<TallyModel>(
            R"({"id":11,"createtime":"2024-01-02 03:04:05","tally":"ABCD","endtime":"2025-01-01","begintime":"2024-02-01",)"
            R"("duration":30,"unit":"day","unitdis":"天卡","groupid":4,"remark":"r","hint":"h","state":1,"open":1,)"
            R"("launch":99,"expire":1,"days":-3,"account":8,"appInfo":{"name":"App","appid":"com.example.app"},)"
            R"("appInfoName":"N","appInfoAppID":"I","group":{"id":4,"name":"G"},"groupName":"GN","delresult":"已删除"})");
        QCOMPARE(c->ID(), 11);
        QCOMPARE(c->createtime(), text("2024-01-02 03:04:05"));
        QCOMPARE(c->tally(), text("ABCD"));
        QCOMPARE(c->endtime(), text("2025-01-01"));
        QCOMPARE(c->begintime(), text("2024-02-01"));
        QCOMPARE(c->duration(), 30);
        QCOMPARE(c->unit(), text("day"));
        QCOMPARE(c->unitdis(), text("天卡"));
        QCOMPARE(c->groupid(), 4);
        QCOMPARE(c->remark(), text("r"));
        QCOMPARE(c->hint(), text("h"));
        QCOMPARE(c->state(), 1);
        QCOMPARE(c->open(), 1);
        QCOMPARE(c->launch(), 99);
        QCOMPARE(c->expire(), 1);
        QCOMPARE(c->days(), -3);
        QCOMPARE(c->account(), 8);
        QCOMPARE(c->appInfo()->name(), text("App"));
        QCOMPARE(c->appInfo()->appid(), text("com.example.app"));
        QCOMPARE(c->appInfoName(), text("N"));
        QCOMPARE(c->appInfoAppID(), text("I"));
        QCOMPARE(c->group()->ID(), 4);
        QCOMPARE(c->group()->name(), text("G"));
        QCOMPARE(c->groupName(), text("GN"));
        QCOMPARE(c->delresult(), text("已删除"));
    }

    void settingsRecordsReadEveryField() {
        const auto notice =
            decodeOne<NoticeModel>(R"({"uid":2,"content":"c","url":"u","state":1,"compel":1})");
        QCOMPARE(notice->uid(), 2);
        QCOMPARE(notice->content(), text("c"));
        QCOMPARE(notice->url(), text("u"));
        QCOMPARE(notice->state(), 1);
        QCOMPARE(notice->compel(), 1);
        const auto groupNotice =
            decodeOne<NoticeGroupModel>(R"({"groupid":3,"content":"c","url":"","state":0,"compel":1})");
        QCOMPARE(groupNotice->groupid(), 3);
        QCOMPARE(groupNotice->content(), text("c"));
        // An empty url stays present and empty.
        QCOMPARE(groupNotice->url(), text(""));
        QCOMPARE(groupNotice->state(), 0);
        QCOMPARE(groupNotice->compel(), 1);
        const auto jump = decodeOne<JumpModel>(R"({"uid":5,"name":"n","url":"u","state":1})");
        QCOMPARE(jump->uid(), 5);
        QCOMPARE(jump->name(), text("n"));
        QCOMPARE(jump->url(), text("u"));
        QCOMPARE(jump->state(), 1);
        // state is a string here and reads as the integer 1, by the same text rule as in
        // integerFieldConversion.
        const auto groupJump = decodeOne<JumpGroupModel>(R"({"groupid":6,"name":"n","url":"u","state":"1"})");
        QCOMPARE(groupJump->groupid(), 6);
        QCOMPARE(groupJump->name(), text("n"));
        QCOMPARE(groupJump->url(), text("u"));
        QCOMPARE(groupJump->state(), 1);
        const auto launch = decodeOne<LaunchModel>(R"({"createtime":"2024-05-01","count":42})");
        QCOMPARE(launch->createtime(), text("2024-05-01"));
        QCOMPARE(launch->count(), 42);
    }

    void commonSettingsIgnoreExtraKeys() {
        // CommonModel has no uid or other field; these extra members, one holding a nested array,
        // must not disturb the three known fields.
        const auto common =
            decodeOne<CommonModel>(R"({"endtip":1,"title":"提示","secode":"x","uid":3,"other":{"a":[1]}})");
        QCOMPARE(common->endtip(), 1);
        QCOMPARE(common->title(), text("提示"));
        QCOMPARE(common->secode(), text("x"));
    }
};

// Runs the tests under a QCoreApplication without a GUI; the moc include supplies the slot
// metadata QTest uses to find them.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_Records.moc"
