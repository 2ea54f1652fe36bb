// Hostile texts on every text parameter: each is stored exactly as sent or refused by the
// documented limit, and never touches another row.
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <algorithm>

using tally::service::TallyStore;
using tally::servicetest::HttpsTestClient;
using tally::servicetest::ServiceHarness;

namespace {

// Percent-encodes every byte that is not an ASCII letter or digit, so '+', '&', '=', '%', spaces
// and each byte of multi-byte UTF-8 reach the service as the literal characters sent; for example
// "a+b" becomes "a%2Bb" and "100%" becomes "100%25". Bytes are read as unsigned char, so
// std::isalnum gets a value in its valid range and the shifts below see only 0..255.
std::string encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            // High nibble first, then low nibble: byte 0xF0 gives "F" then "0", so the emoji's
            // first byte is sent as "%F0".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// One text parameter with inclusive length bounds in UTF-16 units; hostileText_data compares the
// decoded text's length against these to decide whether a row must be stored or refused.
struct Parameter {
    const char* name;
    int minUnits;
    int maxUnits;
};

// Every text parameter of the web API with its limit in UTF-16 units.
const std::vector<Parameter>& parameters() {
    // Renames come before inserts: an inserted group keeps its name for good.
    static const std::vector<Parameter> list = {
        {"hint", 0, 50},
        {"remark", 0, 50},
        {"group rename", 1, 10},
        {"group name", 1, 10},
        {"notice content", 1, 100},
        {"notice url", 0, 200},
        {"group notice content", 1, 100},
        {"group notice url", 0, 200},
        {"jump name", 1, 50},
        {"jump url", 1, 200},
        {"group jump name", 1, 50},
        {"group jump url", 1, 200},
        {"title", 1, 50},
        {"generation hint", 0, 50},
    };
    // A function-local static, built on first call, so the returned reference stays valid for the
    // whole run.
    return list;
}

} // namespace

// Every test function works on a harness seeded with group "G", group "Sentinel", the code TARGET
// and the code SENTINEL; the hostileText rows share one harness, and every other test function or
// row gets a fresh one.
class tst_ServiceTexts : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init, except between hostileText rows; the client is always reset before the
    // harness in cleanup.
    std::unique_ptr<ServiceHarness> m_harness;
    std::unique_ptr<HttpsTestClient> m_client;
    // Id of TARGET, the code that hint, remark and endtime changes are aimed at.
    std::int64_t m_code = 0;
    // Id of SENTINEL, whose hint and remark must read back unchanged after every hostileText row.
    std::int64_t m_sentinelCode = 0;
    // Id of group "G", used as groupid for group notices, group jumps and new codes, and renamed
    // by the "group rename" rows.
    std::int64_t m_group = 0;
    // True while the current harness was built for hostileText, so init and cleanup keep it from
    // one row to the next.
    bool m_sharedRows = false;

    // Sends the text through the parameter's operation; returns the answer code and, on
    // success, the stored text as read back.
    std::pair<int, std::string> storeAndReadBack(const QString& parameter, const std::string& text) {
        // Encoded once; each branch splices the same encoded text into the form field under test.
        const std::string v = encode(text);
        const std::string id = std::to_string(m_code);
        const std::string gid = std::to_string(m_group);
        HttpsTestClient& c = *m_client;
        // Reads one string field of the data object of a GET answer; used only after a change was
        // accepted.
        auto readField = [&](const std::string& target, const char* field) {
            return c.get(target).data()[field].get<std::string>();
        };
        // The parameter name picks both the operation (updateHintApi or updateRemarkApi) and the
        // form and read-back field name.
        if (parameter == "hint" || parameter == "remark") {
            const std::string key = parameter.toStdString();
            const auto a =
                c.send("PUT", "//auth/update" + std::string(parameter == "hint" ? "Hint" : "Remark") + "Api",
                       "id=" + id + "&" + key + "=" + v);
            // On refusal the read-back is empty; hostileText never compares it then.
            return {a.code(), a.code() == 0 ? readField("//auth/queryTallyApi?id=" + id, key.c_str()) : ""};
        }
        // Groups are found by scanning the group list for a name equal to the raw text, so stored
        // stays empty when no group holds exactly what was sent.
        if (parameter == "group name" || parameter == "group rename") {
            const auto a = parameter == "group name"
                               ? c.send("POST", "//auth/insertGroupApi", "name=" + v)
                               : c.send("PUT", "//auth/updateGroupNameApi", "id=" + gid + "&name=" + v);
            std::string stored;
            for (const auto& g : c.get("//auth/groupListApi").data()) {
                if (g["name"] == text) {
                    stored = text;
                }
            }
            // Setting group G back to "G" frees the text as a name, so the "group name" insert of
            // the same text, which comes later in the table, is not refused as a clash.
            if (parameter == "group rename") {
                c.send("PUT", "//auth/updateGroupNameApi", "id=" + gid + "&name=G"); // frees the name again
            }
            return {a.code(), stored};
        }
        // Content and url travel in one request: when the url is under test the content is "x",
        // meeting its 1-unit minimum, and when the content is under test the url is empty, which
        // its 0-unit minimum allows.
        if (parameter.contains("notice")) {
            const bool group = parameter.startsWith("group");
            const bool url = parameter.endsWith("url");
            const std::string body = (group ? "groupid=" + gid + "&" : "") +
                                     "compel=0&state=1&content=" + (url ? "x" : v) + "&url=" + (url ? v : "");
            const auto a =
                c.send("PUT", group ? "//auth/updateNoticeGroupApi" : "//auth/updateNoticeApi", body);
            const std::string read =
                group ? "//auth/queryNoticeGroupByGroupIDApi?groupid=" + gid : "//auth/queryNoticeApi";
            return {a.code(), a.code() == 0 ? readField(read, url ? "url" : "content") : ""};
        }
        // Both name and url need at least one unit, so whichever field is not under test is sent
        // as "x".
        if (parameter.contains("jump")) {
            const bool group = parameter.startsWith("group");
            const bool url = parameter.endsWith("url");
            const std::string body = (group ? "groupid=" + gid + "&" : "") +
                                     "state=1&name=" + (url ? "x" : v) + "&url=" + (url ? v : "x");
            const auto a = c.send("PUT", group ? "//auth/updateJumpGroupApi" : "//auth/updateJumpApi", body);
            const std::string read =
                group ? "//auth/queryJumpGroupByGroupIDApi?groupid=" + gid : "//auth/queryJumpApi";
            return {a.code(), a.code() == 0 ? readField(read, url ? "url" : "name") : ""};
        }
        // The title is read back from the common settings.
        if (parameter == "title") {
            const auto a = c.send("PUT", "//auth/updateCommonTitleApi", "title=" + v);
            return {a.code(), a.code() == 0 ? readField("//auth/queryCommonApi", "title") : ""};
        }
        // generation hint
        const auto a = c.send("POST", "//auth/insertTallyApi",
                              "count=1&duration=1&groupid=" + gid + "&mark=0&unit=day&hint=" + v);
        // The hint is read from the first created code in the insert answer; this is the only
        // operation here that adds a code, which hostileText counts.
        return {a.code(), a.code() == 0 ? a.data()[0]["hint"].get<std::string>() : ""};
    }

private slots:
    // Runs before every row; for hostileText only the first row builds a harness, while any other
    // test function always gets its own.
    void init() {
        // The rows of the hostile-text table share one service: each row checks that it left
        // the others' rows alone, and starting a service per row would only cost time.
        const bool shared = QByteArray(QTest::currentTestFunction()) == "hostileText";
        // A harness left over from the last hostileText row is replaced as soon as any other test
        // function starts, because shared is then false.
        if (shared && m_harness && m_sharedRows) {
            return;
        }
        m_sharedRows = shared;
        m_harness = std::make_unique<ServiceHarness>();
        QVERIFY(m_harness->started());
        // Seeding goes straight through the store, not the web API, so the starting rows do not
        // depend on the operations under test.
        TallyStore& store = m_harness->store();
        m_group = *store.insertGroup("G");
        // Inserted second into a fresh store; searchEscapesWildcards relies on its id being 2.
        store.insertGroup("Sentinel");
        TallyStore::NewCode code;
        code.createtime = m_harness->now();
        code.groupId = m_group;
        code.tally = "TARGET";
        // TARGET keeps the default hint and remark; the same record is then reused for SENTINEL
        // with its own tally, hint and remark.
        m_code = store.insertCode(code);
        code.tally = "SENTINEL";
        code.hint = "sentinel hint";
        code.remark = "sentinel remark";
        m_sentinelCode = store.insertCode(code);
        // Created after seeding, already past the security code.
        m_client = m_harness->verifiedClient();
    }
    void cleanup() {
        // Keeps the service between hostileText rows; it is torn down by the next init that is not
        // hostileText.
        if (m_sharedRows && QByteArray(QTest::currentTestFunction()) == "hostileText") {
            return;
        }
        m_client.reset();
        m_harness.reset();
    }

    // Crosses all 14 parameters with 21 texts, 294 rows, each named like "hint / emoji".
    void hostileText_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("stored");
        const QList<QPair<const char*, QByteArray>> texts = {
            {"single quote", "it's"},
            {"double quotes", "say \"hi\""},
            {"percent", "100%"},
            {"underscore", "a_b"},
            {"backslash", "back\\slash"},
            {"sql comment", "'; DROP TABLE tally;--"},
            {"plus", "a+b"},
            {"question mark", "a?b=c&d"},
            {"chinese", "中文备注"},
            {"emoji", "\xF0\x9F\x98\x80"},
            {"line break", "one\ntwo"},
            {"html", "<b>bold</b>"},
            {"26 emoji", QByteArray("\xF0\x9F\x98\x80").repeated(26)},
            {"10000 characters", QByteArray(10000, 'x')},
            {"NUL", QByteArray("a\0b", 3)},
            {"invalid UTF-8", "a\xFF"},
            {"escape (C0)", "a\x1B[31mb"},
            {"DEL", "a\x7F"},
            {"first C1 control", "a\xC2\x80"},
            {"last C1 control", "\xC2\x9F"
                                "b"},
            {"no-break space after the C1 range", "a\xC2\xA0"
                                                  "b"},
        };
        // Tab and the two line breaks are the only control characters a text may hold.
        const auto hasControl = [](const QString& text) {
            // Other_Control covers C0 (including NUL and ESC), DEL and the C1 range
            // U+0080..U+009F; U+00A0 is not a control, so the no-break-space row is valid.
            return std::any_of(text.begin(), text.end(), [](QChar c) {
                return c.category() == QChar::Other_Control && c != '\t' && c != '\n' && c != '\r';
            });
        };
        for (const Parameter& p : parameters()) {
            for (const auto& [label, text] : texts) {
                const QString decoded = QString::fromUtf8(text);
                // A text is valid only if decoding and re-encoding give back the same bytes:
                // "a\xFF" decodes with a replacement character, so it differs and is refused.
                const bool valid = !hasControl(decoded) && decoded.toUtf8() == text;
                // Lengths count UTF-16 units: one emoji is two, so "26 emoji" is 52 units, refused
                // for every 50-unit limit but stored as notice content (100) or url (200); "中文备注"
                // is 4 units.
                const bool stored = valid && decoded.size() >= p.minUnits && decoded.size() <= p.maxUnits;
                QTest::addRow("%s / %s", p.name, label) << QString(p.name) << text << stored;
            }
        }
    }
    // Counts codes before the change, so a row that added or removed a code is caught below.
    void hostileText() {
        QFETCH(QString, parameter);
        QFETCH(QByteArray, text);
        QFETCH(bool, stored);
        const int codesBefore =
            m_client->get("//auth/tallyListByPageApi?pageNum=1").data()["total"].get<int>();
        // QByteArray::toStdString keeps the embedded NUL of the "NUL" row, so encode sends all
        // three bytes.
        const auto [code, readBack] = storeAndReadBack(parameter, text.toStdString());
        if (stored) {
            QCOMPARE(code, 0);
            QCOMPARE(QByteArray::fromStdString(readBack), text);
        } else {
            // A refusal only has to be some nonzero code; the message is not checked.
            QVERIFY(code != 0);
        }
        // Nothing else moved.
        const auto sentinel = m_client->get("//auth/queryTallyApi?id=" + std::to_string(m_sentinelCode));
        QCOMPARE(sentinel.data()["hint"].get<std::string>(), std::string("sentinel hint"));
        QCOMPARE(sentinel.data()["remark"].get<std::string>(), std::string("sentinel remark"));
        bool sentinelGroup = false;
        for (const auto& g : m_client->get("//auth/groupListApi").data()) {
            sentinelGroup |= g["name"] == "Sentinel";
        }
        QVERIFY(sentinelGroup);
        // Only an accepted generation hint creates one code; every other row must leave the total
        // as it was.
        const int expectedCodes = codesBefore + (parameter == "generation hint" && stored ? 1 : 0);
        QCOMPARE(m_client->get("//auth/tallyListByPageApi?pageNum=1").data()["total"].get<int>(),
                 expectedCodes);
    }

    // Each key must find only the code whose remark or name holds it literally, so '%', '_' and
    // '\' cannot act as search wildcards or escapes.
    void searchEscapesWildcards_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "%" << QStringList{"PCT"};
        QTest::newRow("underscore") << "_" << QStringList{"UND"};
        QTest::newRow("backslash") << "\\" << QStringList{"BSL"};
        QTest::newRow("quote") << "'" << QStringList{"QUO"};
        QTest::newRow("case-insensitive code") << "target" << QStringList{"TARGET"};
        QTest::newRow("group name") << "sentinel" << QStringList{"SENTINEL"};
        QTest::newRow("chinese remark") << "备注" << QStringList{"CHN"};
    }
    void searchEscapesWildcards() {
        QFETCH(QString, key);
        QFETCH(QStringList, found);
        TallyStore& store = m_harness->store();
        // Id of group "Sentinel", the second group inserted in init.
        const std::int64_t sentinelGroup = 2;
        // Five extra codes in group G, each remark holding one character that search must treat
        // literally.
        const QList<QPair<const char*, const char*>> remarks = {
            {"PCT", "100% sure"}, {"UND", "a_b"}, {"BSL", "c:\\dir"}, {"QUO", "it's"}, {"CHN", "中文备注"}};
        for (const auto& [name, remark] : remarks) {
            TallyStore::NewCode code;
            code.createtime = m_harness->now();
            code.groupId = m_group;
            code.tally = name;
            code.remark = remark;
            store.insertCode(code);
        }
        // SENTINEL moves to the group "Sentinel", so the group name finds it.
        m_client->send("PUT", "//auth/updateGroupIDByIDApi",
                       "groupid=" + std::to_string(sentinelGroup) + "&id=" + std::to_string(m_sentinelCode));
        // Percent-encoded, so "%" and "\" reach the search as plain characters.
        const auto answer = m_client->get("//auth/searchTallyApi?key=" + encode(key.toStdString()));
        QCOMPARE(answer.code(), 0);
        QStringList got;
        for (const auto& c : answer.data()) {
            got << QString::fromStdString(c["tally"].get<std::string>());
        }
        // Both lists are sorted, so the answer's order does not matter.
        got.sort();
        found.sort();
        QCOMPARE(got, found);
    }

    // Empty, missing and 51-character keys, the last one unit over a 50-unit limit, must all be
    // refused.
    void searchKeyIsChecked_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("empty key") << "//auth/searchTallyApi?key=";
        QTest::newRow("no key") << "//auth/searchTallyApi";
        QTest::newRow("51 characters") << "//auth/searchTallyApi?key=" + QString(51, 'a');
    }
    void searchKeyIsChecked() {
        QFETCH(QString, target);
        QVERIFY(m_client->get(target.toStdString()).code() != 0);
    }

    // Only the full "YYYY-MM-DD HH:MM:SS" form with a real date and time passes: 31 February and
    // hour 24 are refused even though they have the right shape.
    void endTimeMustBeATime_data() {
        QTest::addColumn<QString>("endtime");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("good") << "2030-01-31 23:59:59" << true;
        QTest::newRow("no seconds") << "2030-01-31 23:59" << false;
        QTest::newRow("31 February") << "2030-02-31 10:00:00" << false;
        QTest::newRow("hour 24") << "2030-01-31 24:00:00" << false;
        QTest::newRow("sql") << "2030-01-31'; --" << false;
        QTest::newRow("empty") << "" << false;
    }
    void endTimeMustBeATime() {
        QFETCH(QString, endtime);
        QFETCH(bool, accepted);
        const auto answer =
            m_client->send("PUT", "//auth/updateEndtimeApi",
                           "endtime=" + encode(endtime.toStdString()) + "&id=" + std::to_string(m_code));
        QCOMPARE(answer.code() == 0, accepted);
        const auto code = m_client->get("//auth/queryTallyApi?id=" + std::to_string(m_code));
        // Every row starts on a fresh harness where TARGET has no end time, so after a refusal the
        // field must still read back empty.
        QCOMPARE(QString::fromStdString(code.data()["endtime"].get<std::string>()),
                 accepted ? endtime : QString());
    }
};

// Expands to a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_ServiceTexts)
#include "tst_ServiceTexts.moc"
