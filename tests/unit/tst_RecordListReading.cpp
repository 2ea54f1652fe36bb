#include "kit/models/ModelMapper.h"
#include "kit/models/RecordListReading.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/services/RequestAnswer.h"

#include <QtTest>

namespace {

// Bodies for the table. (Defined at the end of the file: their JSON in raw strings would stop the
// meta-object compiler from finding the test class.)
QByteArray code(int i, const QByteArray& remark = "\u5907\u6ce8");
QByteArray codes(
    int count, const QByteArray& separator = ",",
    const std::function<QByteArray(int)>& make = [](int i) { return code(i); });
QByteArray page(const QByteArray& list, const QByteArray& before = "\"total\":9,");
// The table of bodies shared by both readings.
void addBodies();

} // namespace

// The record readings cut the list out of the answer and read it a piece at a time. Whatever the
// body, they must come to what the plain readings (one tree of the whole body, then the records of
// the list) come to: the same code and message, the same data beside the list, the same records in
// the same order, and a refusal for every body that is not JSON.
class TestRecordListReading : public QObject {
    Q_OBJECT

    // One record as a line of the fields that tell records apart, nested ones included.
    static QString describe(const TallyModel& m) {
        const auto text = [](const std::optional<QString>& t) {
            return t ? QStringLiteral("[%1]").arg(*t) : QStringLiteral("-");
        };
        QString line = QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(m.ID())
                           .arg(text(m.tally()), text(m.remark()), text(m.groupName()))
                           .arg(m.state())
                           .arg(m.launch());
        if (m.group()) {
            line += QStringLiteral(" g%1%2").arg(m.group()->ID()).arg(text(m.group()->name()));
        }
        if (m.appInfo()) {
            line += QStringLiteral(" a%1%2").arg(text(m.appInfo()->name()), text(m.appInfo()->appid()));
        }
        return line;
    }

    static QStringList describe(const std::optional<QList<std::shared_ptr<TallyModel>>>& records) {
        if (!records) {
            return {QStringLiteral("(no list)")};
        }
        QStringList lines;
        for (const auto& record : *records) {
            lines << describe(*record);
        }
        return lines;
    }

    // The envelope and what its data holds beside the list (the list is in the records).
    static QString describe(const AnswerEnvelope& envelope) {
        QString line = QStringLiteral("envelope %1 code %2 message %3 data %4")
                           .arg(envelope.isEnvelope())
                           .arg(envelope.code() ? QString::number(*envelope.code()) : QStringLiteral("none"))
                           .arg(envelope.message().value_or(QStringLiteral("-")))
                           .arg(int(envelope.data().type()));
        envelope.data().forEachMember([&](std::string_view key, const platform::JsonValue& value) {
            if (key != "list") {
                line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                                     QString::fromUtf8(value.toCompactJson()));
            }
        });
        return line;
    }

private slots:
    void objectReadingAgreesWithTree_data() { addBodies(); }
    void objectReadingAgreesWithTree() {
        QFETCH(QByteArray, body);
        QFETCH(int, expectedRecords);
        const RootModelDictionary plain = RootModelDictionary::decode(body);
        const auto plainRecords = ModelMapper::arrayWithJson<TallyModel>(plain.data()["list"]);
        // Large pieces, the pieces the app uses, and pieces so small that every few codes are one.
        for (const std::size_t pieceBytes :
             {std::size_t(1) << 20, platform::JsonListReader::defaultPieceBytes, std::size_t(100),
              std::size_t(1)}) {
            const auto read = RecordListReading::dictionary<TallyModel>(body, "list", pieceBytes);
            QCOMPARE(describe(read.envelope), describe(plain));
            QCOMPARE(describe(read.records), describe(plainRecords));
        }
        // The table says what the tree gives, so that agreement alone cannot hide a wrong tree.
        if (expectedRecords == -1) {
            QVERIFY(!plain.code().has_value());
            QCOMPARE(plain.message(), AnswerEnvelope::unreadableAnswerText());
            QVERIFY(!plainRecords);
        } else if (expectedRecords == -2) {
            QVERIFY(!plainRecords);
        } else {
            QVERIFY(plainRecords);
            QCOMPARE(plainRecords->size(), expectedRecords);
        }
    }

    void listReadingAgreesWithTree_data() { addBodies(); }
    void listReadingAgreesWithTree() {
        QFETCH(QByteArray, body);
        // The same bodies with the list moved up to be `data` itself.
        body.replace(R"("total":9,)", "");
        if (body.contains(R"("data":{"list":)") && body.endsWith("]}}")) {
            body.replace(R"("data":{"list":)", R"("data":)");
            body.chop(1);
        }
        const RootModelArray plain = RootModelArray::decode(body);
        const auto plainRecords = ModelMapper::arrayWithJson<TallyModel>(plain.data());
        for (const std::size_t pieceBytes : {platform::JsonListReader::defaultPieceBytes, std::size_t(64)}) {
            const auto read = RecordListReading::array<TallyModel>(body, pieceBytes);
            QCOMPARE(describe(read.envelope), describe(plain));
            QCOMPARE(describe(read.records), describe(plainRecords));
        }
    }

    // The request steps ask for the code of every answer, also of one its handler never read: it
    // is read beside the list, whichever of the two places the list takes.
    void codeOfAnUnreadAnswer_data() { addBodies(); }
    void codeOfAnUnreadAnswer() {
        QFETCH(QByteArray, body);
        QByteArray listShaped = body;
        listShaped.replace(R"("data":{"list":)", R"("data":)");
        for (const QByteArray& b : {body, listShaped}) {
            QCOMPARE(RequestAnswer(b).code(), RootModelDictionary::decode(b).code());
            const RequestAnswer read(b);
            const auto page = read.dictionaryWithRecords<TallyModel>("list");
            QCOMPARE(read.code(), page.envelope.code());
        }
    }

    // What lies beside the list stays readable from the envelope, and the list itself is left
    // out of it: the records hold it.
    void dataBesideTheListStays() {
        const QByteArray body = page(codes(3000), R"("total":3000,"pageNum":2,)");
        const auto read = RecordListReading::dictionary<TallyModel>(body, "list");
        QCOMPARE(ModelMapper::integerValue(read.envelope.data()["total"]), std::optional<qint32>(3000));
        QCOMPARE(ModelMapper::integerValue(read.envelope.data()["pageNum"]), std::optional<qint32>(2));
        QCOMPARE(read.envelope.data()["list"].size(), std::size_t(0));
        QVERIFY(read.records);
        QCOMPARE(read.records->size(), 3000);
        QCOMPARE(read.records->last()->tally(), std::optional<QString>(QStringLiteral("TL2999")));
    }

    // Codes of one page share their app and group records; a different one is a record of its own.
    void nestedRecordsAreSharedOnlyWhenEqual() {
        const auto read = RecordListReading::dictionary<TallyModel>(page(codes(14)), "list");
        QVERIFY(read.records);
        const auto& r = *read.records;
        QCOMPARE(r[0]->appInfo(), r[13]->appInfo());
        QCOMPARE(r[0]->group()->ID(), 0);
        QCOMPARE(r[7]->group()->ID(), 0);
        QVERIFY(r[1]->group() != r[0]->group());
        QCOMPARE(r[1]->group()->name(), std::optional<QString>(QStringLiteral("分组1")));
        QCOMPARE(r[8]->group()->name(), std::optional<QString>(QStringLiteral("分组1")));
    }
};

namespace {

QByteArray code(int i, const QByteArray& remark) {
    const QByteArray n = QByteArray::number(i);
    const QByteArray g = QByteArray::number(i % 7);
    return R"({"id":)" + n + R"(,"tally":"TL)" + n + R"(","remark":")" + remark + R"(","state":)" +
           QByteArray::number(i % 2) + R"(,"launch":)" + QByteArray::number(i * 3) +
           R"(,"appInfo":{"name":"应用","appid":"com.example"},"group":{"id":)" + g + R"(,"name":"分组)" + g +
           R"("},"groupName":"分组)" + g + R"("})";
}

QByteArray codes(int count, const QByteArray& separator, const std::function<QByteArray(int)>& make) {
    QByteArrayList all;
    for (int i = 0; i < count; ++i) {
        all << make(i);
    }
    return all.join(separator);
}

QByteArray page(const QByteArray& list, const QByteArray& before) {
    return R"({"code":0,"message":"查询成功","data":{)" + before + R"("list":[)" + list + "]}}";
}

void addBodies() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expectedRecords"); // -1: a refusal; -2: no list

    QTest::newRow("small page") << page(codes(3)) << 3;
    QTest::newRow("empty list") << page("") << 0;
    QTest::newRow("blank list") << page(" \n ") << 0;
    QTest::newRow("large page, many pieces") << page(codes(3000)) << 3000;
    QTest::newRow("total after the list")
        << QByteArray(R"({"code":0,"data":{"list":[)" + codes(50) + R"(],"total":50},"message":"m"})") << 50;
    QTest::newRow("object ends inside every remark")
        << page(codes(800, ",", [](int i) { return code(i, "a},{\\\"id\\\":9},{b"); })) << 800;
    QTest::newRow("nested lists of objects") << page(codes(600, ",", [](int i) {
        return R"({"id":)" + QByteArray::number(i) + R"(,"extra":[{"a":1},{"b":[{},{}]}],"tally":"t"})";
    })) << 600;
    QTest::newRow("blanks between codes") << page(codes(900, " ,\n\t")) << 900;
    QTest::newRow("no blanks but spaced objects") << page(codes(900, ", ")) << 900;
    QTest::newRow("elements of other kinds skipped")
        << page(R"(1,"x",null,[{"id":5}],)" + codes(400) + R"(,true,{"id":7},-2.5e3)") << 401;
    QTest::newRow("escapes in keys and texts")
        << page(R"({"i\u0064":4,"tally":"\"\\\u00e9\n","remark":"\ud83d\ude00"},)" + codes(300)) << 301;
    QTest::newRow("repeated key inside a code, last counts")
        << page(R"({"id":1,"id":2,"tally":"a","tally":"b"},)" + codes(300)) << 301;

    // The way to the list is unusual: the whole body is read instead, with the same outcome.
    QTest::newRow("data repeated, last counts") << QByteArray(R"({"code":0,"data":{"list":[)" + codes(300) +
                                                              R"(]},"data":{"list":[)" + codes(2) + "]}}")
                                                << 2;
    QTest::newRow("list repeated, last counts")
        << QByteArray(R"({"code":0,"data":{"list":[)" + codes(300) + R"(],"list":[)" + codes(4) + "]}}") << 4;
    QTest::newRow("list repeated, last is no array")
        << QByteArray(R"({"code":0,"data":{"list":[)" + codes(300) + R"(],"list":{}}})") << -2;
    QTest::newRow("escaped key on the way")
        << QByteArray(R"({"code":0,"d\u0061ta":{"list":[)" + codes(300) + "]}}") << 300;
    QTest::newRow("list is an object") << QByteArray(R"({"code":0,"data":{"list":{"id":1}}})") << -2;
    QTest::newRow("no list") << QByteArray(R"({"code":0,"data":{"total":3}})") << -2;
    QTest::newRow("data is a list") << QByteArray(R"({"code":0,"data":[)" + codes(300) + "]}") << -2;
    QTest::newRow("refused with a list")
        << QByteArray(R"({"code":5,"message":"不行","data":{"list":[)" + codes(300) + "]}}") << 300;
    QTest::newRow("blank body") << QByteArray(" \n") << -2;
    QTest::newRow("empty body") << QByteArray() << -2;

    // Not JSON, wherever the fault lies: a refusal, never some of the records.
    QTest::newRow("broken code in the middle")
        << page(codes(500) + R"(,{"id":1,"state":tru},)" + codes(500)) << -1;
    QTest::newRow("missing comma between codes") << page(codes(500) + code(1) + "," + codes(500)) << -1;
    QTest::newRow("double comma") << page(codes(500) + ",," + codes(500)) << -1;
    QTest::newRow("trailing comma") << page(codes(500) + ",") << -1;
    QTest::newRow("bad UTF-8 in a code")
        << page(codes(500) + ",{\"tally\":\"\xff\xfe\"}," + codes(500)) << -1;
    QTest::newRow("control character in a text") << page(codes(500) +
                                                         ",{\"tally\":\"a\x01"
                                                         "b\"}," +
                                                         codes(500))
                                                 << -1;
    QTest::newRow("cut short in the list") << page(codes(2000)).left(150'000) << -1;
    QTest::newRow("cut short after the list") << page(codes(2000)).chopped(1) << -1;
    QTest::newRow("cut short inside a text") << page(codes(2000)).left(200'003) << -1;
    QTest::newRow("garbage after the answer") << page(codes(300)) + "x" << -1;
    QTest::newRow("broken envelope beside a good list")
        << QByteArray(R"({"code":0,"message":tru,"data":{"list":[)" + codes(300) + "]}}") << -1;
    QTest::newRow("html") << QByteArray("<html><body>502</body></html>") << -1;
    QTest::newRow("nested past the parser's depth")
        << QByteArray(R"({"code":0,"data":{"list":[)" + codes(3) + R"(]},"x":)" + QByteArray(1100, '[') +
                      QByteArray(1100, ']') + "}")
        << -1;
    // A code among many, nested to just within and just past the parser's limit: the piece that
    // holds it must be refused exactly when the whole answer is (the code itself lies 4 deep).
    const auto deepCode = [](int levels) {
        return QByteArray(R"({"id":1,"a":)") + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') +
               "}";
    };
    QTest::newRow("a code nested to the parser's limit")
        << page(codes(1500) + "," + deepCode(1021) + "," + codes(1500)) << 3001;
    QTest::newRow("a code nested one past the parser's limit")
        << page(codes(1500) + "," + deepCode(1022) + "," + codes(1500)) << -1;
}

} // namespace

QTEST_APPLESS_MAIN(TestRecordListReading)
#include "tst_RecordListReading.moc"
