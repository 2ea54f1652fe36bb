/*
 * Tests the JSON facade through QtTest data-driven slots: each _data slot fills a table of rows,
 * and the slot of the same name runs once per row, fetching its columns with QFETCH. Input text
 * goes through JsonDocument::parse. The checks then read the resulting JsonValue tree's kind,
 * typed accessors, lookup, iteration, one-call member copy and compact output. One case checks
 * that a value taken from a document stays readable after the input bytes are overwritten and the
 * document is moved away.
 */
#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/JsonValue.h"

#include <QtTest>
#include <vector>

using platform::JsonDocument;
using platform::JsonValue;

// Registers the enum with Qt's meta-type system so it can be a QTest column and pass through
// QFETCH and QCOMPARE.
Q_DECLARE_METATYPE(JsonValue::Type)

// The JSON facade: kinds, lookup, iteration, lifetime of parsed values and the log text.
class TestJsonFacade : public QObject {
    Q_OBJECT
private slots:
    void tellsKindsApart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JsonValue::Type>("type");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << JsonValue::Type::Object;
        QTest::newRow("array") << QByteArray("[1,2]") << JsonValue::Type::Array;
        QTest::newRow("text") << QByteArray(R"("x")") << JsonValue::Type::String;
        QTest::newRow("integer") << QByteArray("-12") << JsonValue::Type::Int64;
        // The largest unsigned 64-bit value lies above the Int64 range, so the row expects UInt64
        // rather than Double.
        QTest::newRow("above int64") << QByteArray("18446744073709551615") << JsonValue::Type::UInt64;
        QTest::newRow("fraction") << QByteArray("2.5") << JsonValue::Type::Double;
        QTest::newRow("exponent") << QByteArray("1e300") << JsonValue::Type::Double;
        QTest::newRow("true") << QByteArray("true") << JsonValue::Type::Bool;
        QTest::newRow("null") << QByteArray(" null ") << JsonValue::Type::Null;
        // Every row from here on expects Missing, which tellsKindsApart also ties to isValid()
        // being false and to a non-empty errorString().
        QTest::newRow("empty") << QByteArray() << JsonValue::Type::Missing;
        QTest::newRow("blank") << QByteArray(" \n") << JsonValue::Type::Missing;
        QTest::newRow("html") << QByteArray("<html></html>") << JsonValue::Type::Missing;
        QTest::newRow("cut short") << QByteArray(R"({"a":)") << JsonValue::Type::Missing;
        QTest::newRow("bad utf-8") << QByteArray("\"\xff\xfe\"") << JsonValue::Type::Missing;
        // The explicit length 9 keeps the embedded NUL and the trailing x; without it the array
        // would end at the NUL and hold valid JSON.
        QTest::newRow("nul inside") << QByteArray("{\"a\":1}\0x", 9) << JsonValue::Type::Missing;
        QTest::newRow("too deep") << QByteArray(5000, '[') + QByteArray(5000, ']')
                                  << JsonValue::Type::Missing;
    }
    // Only JSON's own blanks (space, tab, CR, LF) make text blank; a form feed, a lone NUL, a
    // cut-short value and a real value are all not blank.
    void blankTextIsToldFromBrokenText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("json blanks") << QByteArray(" \t\r\n") << true;
        QTest::newRow("cut short") << QByteArray("{") << false;
        QTest::newRow("other white space") << QByteArray("\f") << false;
        QTest::newRow("nul") << QByteArray(1, '\0') << false;
        QTest::newRow("value") << QByteArray(" 1 ") << false;
    }
    void blankTextIsToldFromBrokenText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, blank);
        QCOMPARE(JsonDocument::parse(text).isBlank(), blank);
    }

    void tellsKindsApart() {
        QFETCH(QByteArray, text);
        QFETCH(JsonValue::Type, type);
        const JsonDocument document = JsonDocument::parse(text);
        QCOMPARE(document.root().type(), type);
        // isValid must match a non-Missing root exactly, and an error text must be present exactly
        // when parsing failed.
        QCOMPARE(document.isValid(), type != JsonValue::Type::Missing);
        QCOMPARE(document.errorString().isEmpty(), document.isValid());
    }

    void readsEachKindOnlyAsItself() {
        const JsonDocument document =
            JsonDocument::parse(R"({"i":-7,"u":18446744073709551615,"d":2.5,"s":"中文","b":true,"n":null})");
        const JsonValue root = document.root();
        QCOMPARE(root["i"].toInt64(), -7);
        QCOMPARE(root["u"].toUInt64(), std::numeric_limits<quint64>::max());
        QCOMPARE(root["u"].toInt64(99), 99);
        QCOMPARE(root["d"].toDouble(), 2.5);
        QCOMPARE(root["i"].toDouble(), -7.0);
        QCOMPARE(root["d"].toInt64(), 0);
        QCOMPARE(root["s"].toString(), QStringLiteral("中文"));
        // A non-string gives a null QString, not merely an empty one.
        QVERIFY(root["i"].toString().isNull());
        QCOMPARE(root["b"].toBool(), true);
        QCOMPARE(root["s"].toBool(true), true);
        QVERIFY(root["n"].isNull());
        // Lookups on an absent key, on a non-object or on a default JsonValue all give Missing, so
        // chains of [] need no checks in between.
        QVERIFY(root["absent"].isMissing());
        QVERIFY(root["i"]["deeper"].isMissing());
        QVERIFY(JsonValue().value("x").isMissing());
        QCOMPARE(JsonValue().size(), std::size_t(0));
    }

    void repeatedKeyCountsByItsLastOccurrence() {
        const JsonDocument document = JsonDocument::parse(R"({"a":1,"b":2,"a":3})");
        // Lookup returns the last of the repeated values, 3, while size() still counts all three
        // members.
        QCOMPARE(document.root()["a"].toInt64(), 3);
        QCOMPARE(document.root().size(), std::size_t(3));
    }

    void iteratesInOrder() {
        const JsonDocument document = JsonDocument::parse(R"({"z":[3,"x",null],"a":{}})");
        QStringList keys;
        // Members come in document order, z before a, not sorted by key.
        document.root().forEachMember([&](std::string_view key, const JsonValue&) {
            keys << QString::fromUtf8(key.data(), qsizetype(key.size()));
        });
        QCOMPARE(keys, QStringList({"z", "a"}));
        QList<JsonValue::Type> kinds;
        document.root()["z"].forEachElement([&](const JsonValue& element) { kinds << element.type(); });
        QCOMPARE(kinds, QList<JsonValue::Type>(
                            {JsonValue::Type::Int64, JsonValue::Type::String, JsonValue::Type::Null}));
        // Iterating the members of an empty object or of an array visits nothing.
        int visits = 0;
        document.root()["a"].forEachMember([&](std::string_view, const JsonValue&) { ++visits; });
        document.root()["z"].forEachMember([&](std::string_view, const JsonValue&) { ++visits; });
        QCOMPARE(visits, 0);
    }

    // A decoder takes an object's members in one call: all of them in order, repeats included, or,
    // past the room it offers, word that there are more.
    void handsOutMembersInOneCall_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("room to spare")
            << QByteArray(R"({"a":1,"b":"x","a":3})") << 4 << 3 << QStringList{"a", "b", "a"};
        QTest::newRow("room just enough")
            << QByteArray(R"({"a":1,"b":"x","a":3})") << 3 << 3 << QStringList{"a", "b", "a"};
        QTest::newRow("more than room") << QByteArray(R"({"a":1,"b":"x","a":3})") << 2 << 3 << QStringList{};
        QTest::newRow("empty object") << QByteArray("{}") << 4 << 0 << QStringList{};
        QTest::newRow("array") << QByteArray(R"([{"a":1}])") << 4 << 0 << QStringList{};
        QTest::newRow("text") << QByteArray(R"("a")") << 4 << 0 << QStringList{};
    }
    void handsOutMembersInOneCall() {
        QFETCH(QByteArray, json);
        QFETCH(int, room);
        QFETCH(int, count);
        QFETCH(QStringList, keys);
        const JsonDocument document = JsonDocument::parse(json);
        QVERIFY(document.isValid());
        // The buffer always holds four slots, while room tells members() how many of them it may
        // fill.
        std::vector<platform::JsonMember> members(4);
        // members() returns the object's member count: 3 even when room is only 2, and 0 for an
        // empty object or a non-object.
        QCOMPARE(document.root().members(members.data(), std::size_t(room)), std::size_t(count));
        // Rows that list no keys, including the one with too little room, check only the count,
        // not what was written into the buffer.
        if (keys.isEmpty()) {
            return;
        }
        QStringList got;
        for (int i = 0; i < count; ++i) {
            got << QString::fromUtf8(members[std::size_t(i)].key.data(),
                                     qsizetype(members[std::size_t(i)].key.size()));
        }
        QCOMPARE(got, keys);
        // Both values of the repeated key a are kept, 1 and 3, each at its own position.
        QCOMPARE(members[0].value.toInt64(), 1);
        QCOMPARE(members[1].value.toString(), QStringLiteral("x"));
        QCOMPARE(members[2].value.toInt64(), 3);
    }

    void valuesOutliveTheInputBytesAndAMove() {
        JsonDocument moved;
        JsonValue name;
        {
            QByteArray bytes(R"({"name":"a fairly long text that does not fit a small buffer"})");
            JsonDocument document = JsonDocument::parse(bytes);
            name = document.root()["name"];
            // Overwriting the input in place would change the name if the value still read from
            // these bytes.
            bytes.fill('x');
            moved = std::move(document);
        }
        // The value is read after the document was moved out and its scope ended, so it must not
        // depend on that document object.
        QCOMPARE(name.toString(), QStringLiteral("a fairly long text that does not fit a small buffer"));
        QVERIFY(moved.isValid());
    }

    // Compact output drops the blanks between tokens but writes strings and keys with their
    // escapes exactly as they stood in the input; text that does not parse gives an empty
    // QByteArray.
    void compactTextRoundTrips_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("compact");
        QTest::newRow("spaces go") << QByteArray("{ \"a\" : [ 1 , 2.5 , true , null ] }")
                                   << QByteArray(R"({"a":[1,2.5,true,null]})");
        QTest::newRow("escapes kept")
            << QByteArray("[\"q\\\"b\\\\n\\n\\u0001/中\"]") << QByteArray("[\"q\\\"b\\\\n\\n\\u0001/中\"]");
        QTest::newRow("escaped key") << QByteArray("{\"a\\\"b\":{}}") << QByteArray("{\"a\\\"b\":{}}");
        QTest::newRow("scalar") << QByteArray("-3") << QByteArray("-3");
        QTest::newRow("not json") << QByteArray("nope") << QByteArray();
    }
    void compactTextRoundTrips() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, compact);
        const JsonDocument document = JsonDocument::parse(text);
        QCOMPARE(document.root().toCompactJson(), compact);
        if (!compact.isEmpty()) {
            // Parsing the compact text and writing it again must give the same bytes.
            QCOMPARE(JsonDocument::parse(compact).root().toCompactJson(), compact);
        }
    }

    void masksTheValueOfAKeyAtAnyDepth() {
        const JsonDocument document = JsonDocument::parse(
            R"({"code":0,"data":{"secode":"1234","list":[{"secode":{"x":"5678"}},{"sec\u006fde":9}]},"secode":null})");
        // The search looks at keys only: 1234 appears only as a value, so it is not found.
        QVERIFY(document.root().containsKeyAnywhere("secode"));
        QVERIFY(!document.root().containsKeyAnywhere("1234"));
        // Every value whose key is listed becomes the string *** whatever its kind: a string, an
        // object, a null, and the number under a key spelled with an escape, which is written back
        // in plain form.
        const QByteArray masked = document.root().toCompactJson({"secode"});
        QCOMPARE(masked, QByteArray(R"({"code":0,"data":{"secode":"***","list":[{"secode":"***"},)"
                                    R"({"secode":"***"}]},"secode":"***"})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonFacade)
#include "tst_JsonFacade.moc"
