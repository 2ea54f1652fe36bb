#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"

#include <QtTest>
#include <optional>

using platform::JsonDocument;

Q_DECLARE_METATYPE(std::optional<QString>)

// The two readings of an answer body: code, message, data, and bodies that are no envelope.
class TestEnvelope : public QObject {
    Q_OBJECT
private slots:
    void readsBothWays_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("envelope");
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<bool>("objectData");
        QTest::addColumn<bool>("arrayData");
        const std::optional<QString> none;
        const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };

        QTest::newRow("object data") << QByteArray(R"({"code":0,"message":"成功","data":{"total":3}})")
                                     << true << 0 << text("成功") << true << false;
        QTest::newRow("array data") << QByteArray(R"({"code":1,"message":"失败","data":[1,{}]})") << true << 1
                                    << text("失败") << false << true;
        QTest::newRow("code as text, message as number")
            << QByteArray(R"({"code":"3","message":12})") << true << 3 << text("12") << false << false;
        QTest::newRow("message true")
            << QByteArray(R"({"message":true})") << true << 0 << text("1") << false << false;
        QTest::newRow("empty message stays empty")
            << QByteArray(R"({"code":0,"message":""})") << true << 0 << text("") << false << false;
        QTest::newRow("message of wrong kind")
            << QByteArray(R"({"message":{"a":1}})") << true << 0 << none << false << false;
        QTest::newRow("nulls") << QByteArray(R"({"code":null,"message":null,"data":null})") << true << 0
                               << none << false << false;
        QTest::newRow("data as text") << QByteArray(R"({"data":"x"})") << true << 0 << none << false << false;
        QTest::newRow("extra keys ignored") << QByteArray(R"({"code":2,"Code":5,"extra":[],"data":{}})")
                                            << true << 2 << none << true << false;
        QTest::newRow("repeated code, last counts")
            << QByteArray(R"({"code":1,"code":2})") << true << 2 << none << false << false;
        QTest::newRow("code true") << QByteArray(R"({"code":true})") << true << 1 << none << false << false;
        QTest::newRow("code fraction cut")
            << QByteArray(R"({"code":-2.9})") << true << -2 << none << false << false;
        QTest::newRow("code lowest") << QByteArray(R"({"code":-2147483648})") << true
                                     << std::numeric_limits<qint32>::min() << none << false << false;
        QTest::newRow("code out of range")
            << QByteArray(R"({"code":3000000000,"message":"m"})") << true << 0 << text("m") << false << false;
        QTest::newRow("code huge") << QByteArray(R"({"code":1e300})") << true << 0 << none << false << false;
        QTest::newRow("code not a number")
            << QByteArray(R"({"code":"x1"})") << true << 0 << none << false << false;
        QTest::newRow("empty body") << QByteArray() << false << 0 << none << false << false;
        QTest::newRow("blank body") << QByteArray(" ") << false << 0 << none << false << false;
        QTest::newRow("array body") << QByteArray(R"([{"code":5}])") << false << 0 << none << false << false;
        QTest::newRow("text body") << QByteArray(R"("code")") << false << 0 << none << false << false;
        QTest::newRow("number body") << QByteArray("7") << false << 0 << none << false << false;
        QTest::newRow("plain text body")
            << QByteArray("Service Unavailable") << false << 0 << none << false << false;
        QTest::newRow("cut short") << QByteArray(R"({"code":5,"message":"x")") << false << 0 << none << false
                                   << false;
    }
    void readsBothWays() {
        QFETCH(QByteArray, body);
        QFETCH(bool, envelope);
        QFETCH(int, code);
        QFETCH(std::optional<QString>, message);
        QFETCH(bool, objectData);
        QFETCH(bool, arrayData);

        const RootModelDictionary dictionary = RootModelDictionary::decode(body);
        QCOMPARE(dictionary.isEnvelope(), envelope);
        QCOMPARE(dictionary.code(), code);
        QCOMPARE(dictionary.message(), message);
        QCOMPARE(dictionary.hasData(), objectData);
        QCOMPARE(dictionary.data().isObject(), objectData);

        const RootModelArray array = RootModelArray::decode(body);
        QCOMPARE(array.isEnvelope(), envelope);
        QCOMPARE(array.code(), code);
        QCOMPARE(array.message(), message);
        QCOMPARE(array.hasData(), arrayData);
        QCOMPARE(array.data().isArray(), arrayData);
    }

    void oneParseServesBothReadings() {
        const auto document = JsonDocument::parseShared(R"({"code":0,"data":[{"id":4}]})");
        const RootModelDictionary dictionary = RootModelDictionary::decode(document);
        const RootModelArray array = RootModelArray::decode(document);
        QCOMPARE(dictionary.code(), 0);
        QVERIFY(!dictionary.hasData());
        QCOMPARE(array.data().size(), std::size_t(1));
        QVERIFY(!RootModelArray::decode(std::shared_ptr<const JsonDocument>()).isEnvelope());
    }

    void dataStaysReadableAfterTheBodyAndTheFirstEnvelopeAreGone() {
        std::optional<RootModelDictionary> kept;
        {
            QByteArray body(R"({"code":0,"data":{"list":[{"id":7,"tally":"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}]}})");
            const RootModelDictionary first = RootModelDictionary::decode(body);
            kept = first;
            body.fill(' ');
        }
        const auto list = ModelMapper::arrayWithJson<TallyModel>(kept->data()["list"]);
        QVERIFY(list.has_value());
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first()->ID(), 7);
        QCOMPARE(list->first()->tally(),
                 std::optional<QString>(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
    }
};

QTEST_GUILESS_MAIN(TestEnvelope)
#include "tst_Envelope.moc"
