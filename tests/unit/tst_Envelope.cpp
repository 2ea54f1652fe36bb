/*
 * Table test of the two envelope readings, RootModelDictionary and RootModelArray, for one answer
 * body. Each row gives a body with the expected envelope flag, code, message, and whether data is
 * an object or an array. readsBothWays decodes the body both ways, and the two readings must agree
 * on everything except the data kind. Two more tests check the sharing: one parsed JsonDocument
 * feeds both readings, and a copied envelope keeps its data readable after the body bytes and the
 * first envelope are gone.
 */
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/JsonDocument.h"

#include <QtTest>
#include <optional>

using platform::JsonDocument;

// Needed so that std::optional values can be QTest column types fetched by QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

// The two readings of an answer body: code, message, data, and bodies that are no envelope.
class TestEnvelope : public QObject {
    Q_OBJECT
private slots:
    void readsBothWays_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("envelope");
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("objectData");
        QTest::addColumn<bool>("arrayData");
        const std::optional<QString> none;
        const std::optional<int> noCode;
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        // The message both readings report for a body that is present but no envelope. It is taken
        // from AnswerEnvelope so the rows follow that text.
        const std::optional<QString> unreadable = AnswerEnvelope::unreadableAnswerText();

        QTest::newRow("object data") << QByteArray(R"({"code":0,"message":"成功","data":{"total":3}})")
                                     << true << std::optional(0) << text("成功") << true << false;
        QTest::newRow("array data") << QByteArray(R"({"code":1,"message":"失败","data":[1,{}]})") << true
                                    << std::optional(1) << text("失败") << false << true;
        // A code written as the text "3" still counts as 3. A number as the message turns into
        // text, so 12 reads as "12" and true reads as "1" in the next row.
        QTest::newRow("code as text, message as number") << QByteArray(R"({"code":"3","message":12})") << true
                                                         << std::optional(3) << text("12") << false << false;
        QTest::newRow("message true") << QByteArray(R"({"code":0,"message":true})") << true
                                      << std::optional(0) << text("1") << false << false;
        QTest::newRow("empty message stays empty") << QByteArray(R"({"code":0,"message":""})") << true
                                                   << std::optional(0) << text("") << false << false;
        // A message of object kind reads as no message, not as empty text.
        QTest::newRow("message of wrong kind") << QByteArray(R"({"code":0,"message":{"a":1}})") << true
                                               << std::optional(0) << none << false << false;
        QTest::newRow("data as text")
            << QByteArray(R"({"code":0,"data":"x"})") << true << std::optional(0) << none << false << false;
        // Keys are matched with case: "Code" is ignored and the lowercase code gives 2.
        QTest::newRow("extra keys ignored") << QByteArray(R"({"code":2,"Code":5,"extra":[],"data":{}})")
                                            << true << std::optional(2) << none << true << false;
        QTest::newRow("repeated code, last counts")
            << QByteArray(R"({"code":1,"code":2})") << true << std::optional(2) << none << false << false;
        QTest::newRow("code lowest") << QByteArray(R"({"code":-2147483648})") << true
                                     << std::optional(std::numeric_limits<qint32>::min()) << none << false
                                     << false;
        QTest::newRow("code highest")
            << QByteArray(R"({"code":2147483647})") << true
            << std::optional(std::numeric_limits<qint32>::max()) << none << false << false;
        // A fraction with no fractional part counts as a code, both as a number (401.0) and as
        // text ("0.00").
        QTest::newRow("whole fraction")
            << QByteArray(R"({"code":401.0})") << true << std::optional(401) << none << false << false;
        QTest::newRow("whole fraction as text")
            << QByteArray(R"({"code":"0.00"})") << true << std::optional(0) << none << false << false;

        // A code that is not a whole number within 32 bits is no code, never 0.
        QTest::newRow("code out of range") << QByteArray(R"({"code":3000000000,"message":"m"})") << true
                                           << noCode << text("m") << false << false;
        // 2147483648 is one past the largest qint32, so it reads as no code.
        QTest::newRow("code just above range")
            << QByteArray(R"({"code":2147483648})") << true << noCode << none << false << false;
        // 2^64 - 1 does not fit even in 64 bits and reads as no code.
        QTest::newRow("code above int64")
            << QByteArray(R"({"code":18446744073709551615})") << true << noCode << none << false << false;
        QTest::newRow("code huge") << QByteArray(R"({"code":1e300})") << true << noCode << none << false
                                   << false;
        QTest::newRow("code fraction")
            << QByteArray(R"({"code":0.9,"data":{}})") << true << noCode << none << true << false;
        QTest::newRow("code negative fraction")
            << QByteArray(R"({"code":-0.5})") << true << noCode << none << false << false;
        QTest::newRow("code fraction as text")
            << QByteArray(R"({"code":"0.9"})") << true << noCode << none << false << false;
        QTest::newRow("code out of range as text")
            << QByteArray(R"({"code":"3000000000"})") << true << noCode << none << false << false;
        QTest::newRow("code not a number")
            << QByteArray(R"({"code":"x1"})") << true << noCode << none << false << false;
        QTest::newRow("code true") << QByteArray(R"({"code":true})") << true << noCode << none << false
                                   << false;
        QTest::newRow("code false") << QByteArray(R"({"code":false})") << true << noCode << none << false
                                    << false;
        QTest::newRow("code object") << QByteArray(R"({"code":{"value":0}})") << true << noCode << none
                                     << false << false;
        QTest::newRow("code array") << QByteArray(R"({"code":[0]})") << true << noCode << none << false
                                    << false;
        QTest::newRow("nulls") << QByteArray(R"({"code":null,"message":null,"data":null})") << true << noCode
                               << none << false << false;
        QTest::newRow("no code") << QByteArray(R"({"message":"m","data":{}})") << true << noCode << text("m")
                                 << true << false;
        // A later null replaces the earlier valid code, because the last occurrence counts even
        // when it carries no code.
        QTest::newRow("valid code then null")
            << QByteArray(R"({"code":0,"code":null})") << true << noCode << none << false << false;

        // Nothing at all is the one body without an envelope that reads as success.
        QTest::newRow("empty body") << QByteArray() << false << std::optional(0) << none << false << false;
        // A body of only blanks counts as empty: no envelope, but code 0, so it reads as success.
        QTest::newRow("blank body") << QByteArray(" \r\n") << false << std::optional(0) << none << false
                                    << false;

        // A body that is there but is no envelope is a refusal that says so.
        QTest::newRow("array body") << QByteArray(R"([{"code":0}])") << false << noCode << unreadable << false
                                    << false;
        QTest::newRow("text body") << QByteArray(R"("code")") << false << noCode << unreadable << false
                                   << false;
        QTest::newRow("number body") << QByteArray("0") << false << noCode << unreadable << false << false;
        QTest::newRow("plain text body")
            << QByteArray("Service Unavailable") << false << noCode << unreadable << false << false;
        QTest::newRow("html page") << QByteArray("<!DOCTYPE html><html><body>维护中</body></html>") << false
                                   << noCode << unreadable << false << false;
        QTest::newRow("cut short") << QByteArray(R"({"code":0,"data":{"list":[{"id":1})") << false << noCode
                                   << unreadable << false << false;
        // One invalid UTF-8 byte in the message makes the whole body unreadable, not just its
        // message.
        QTest::newRow("bad utf-8") << QByteArray("{\"code\":0,\"message\":\"\xff\"}") << false << noCode
                                   << unreadable << false << false;
        // Expects 5000 nested arrays inside data to make the whole body unreadable rather than be
        // read.
        QTest::newRow("nested too deep")
            << QByteArray(R"({"code":0,"data":)") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"
            << false << noCode << unreadable << false << false;
        // Two objects back to back are refused as a whole; the first is not read and the rest
        // dropped.
        QTest::newRow("trailing garbage")
            << QByteArray(R"({"code":0}{"code":1})") << false << noCode << unreadable << false << false;
    }
    void readsBothWays() {
        QFETCH(QByteArray, body);
        QFETCH(bool, envelope);
        QFETCH(std::optional<int>, code);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, objectData);
        QFETCH(bool, arrayData);

        const RootModelDictionary dictionary = RootModelDictionary::decode(body);
        QCOMPARE(dictionary.isEnvelope(), envelope);
        QCOMPARE(dictionary.code(), code);
        // No code never counts as success: an empty std::optional<int> compares unequal to 0.
        QCOMPARE(dictionary.isSuccess(), code == 0);
        QCOMPARE(dictionary.message(), message);
        QCOMPARE(dictionary.hasData(), objectData);
        // Both hasData and the data kind must match, so data of the other kind is reported as
        // absent, not just as a different type.
        QCOMPARE(dictionary.data().isObject(), objectData);

        // The same body through the array reading. The envelope fields must come out identical;
        // only the data checks use the array column.
        const RootModelArray array = RootModelArray::decode(body);
        QCOMPARE(array.isEnvelope(), envelope);
        QCOMPARE(array.code(), code);
        QCOMPARE(array.isSuccess(), code == 0);
        QCOMPARE(array.message(), message);
        QCOMPARE(array.hasData(), arrayData);
        QCOMPARE(array.data().isArray(), arrayData);
    }

    void oneParseServesBothReadings() {
        // Parses once. Both readings take the same shared document instead of each parsing the
        // bytes again.
        const auto document = JsonDocument::parseShared(R"({"code":0,"data":[{"id":4}]})");
        const RootModelDictionary dictionary = RootModelDictionary::decode(document);
        const RootModelArray array = RootModelArray::decode(document);
        QVERIFY(dictionary.isSuccess());
        // The data is an array, so the dictionary reading has no data yet still reports success
        // from code 0.
        QVERIFY(!dictionary.hasData());
        QCOMPARE(array.data().size(), std::size_t(1));
        // A null document pointer reads as no envelope.
        QVERIFY(!RootModelArray::decode(std::shared_ptr<const JsonDocument>()).isEnvelope());
    }

    // body is overwritten with spaces and both body and first leave the scope. The kept copy must
    // then still hold the records, so its data cannot depend on those bytes.
    void dataStaysReadableAfterTheBodyAndTheFirstEnvelopeAreGone() {
        std::optional<RootModelDictionary> kept;
        {
            QByteArray body(R"({"code":0,"data":{"list":[{"id":7,"tally":"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}]}})");
            const RootModelDictionary first = RootModelDictionary::decode(body);
            kept = first;
            body.fill(' ');
        }
        // Maps the list out of the copied envelope's data after the scope has ended.
        const auto list = ModelMapper::arrayWithJson<TallyModel>(kept->data()["list"]);
        QVERIFY(list.has_value());
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first()->ID(), 7);
        QCOMPARE(list->first()->tally(),
                 std::optional<QString>(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
    }
};

// Creates a QCoreApplication without a GUI for the slots.
QTEST_GUILESS_MAIN(TestEnvelope)
#include "tst_Envelope.moc"
