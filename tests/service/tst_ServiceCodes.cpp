// The code operations on a small fixture: each filter returns exactly its set, each criterion
// delete removes exactly its set, paging, generation and the batch delete of pasted codes.
#include "tests/service/ServiceHarness.h"

#include <QtTest>
#include <set>
#include <sqlite3.h>

using tally::service::TallyStore;
using tally::servicetest::ServiceHarness;

namespace {

using Names = std::set<std::string>;

// Collects the "tally" field of each element into a sorted set, so comparisons ignore the order
// the service lists codes in, and a code listed twice counts once.
Names namesOf(const nlohmann::json& list) {
    Names names;
    for (const auto& code : list) {
        names.insert(code["tally"].get<std::string>());
    }
    return names;
}

// Joins the names with commas in the set's sorted order, so that QCOMPARE on two such strings
// prints both name lists when a set differs.
QString show(const Names& names) {
    QStringList out;
    for (const auto& n : names) {
        out << QString::fromStdString(n);
    }
    return out.join(',');
}

} // namespace

// Each test function, and each row of a data-driven one, gets a freshly started harness holding
// the twelve-code fixture through init(), so no test sees another's inserts or deletes.
class tst_ServiceCodes : public QObject {
    Q_OBJECT

private:
    // Owned here and rebuilt by init() and reset by cleanup(); store() and the clients all go
    // through it.
    std::unique_ptr<ServiceHarness> m_harness;
    // Row ids returned by insertGroup in addFixture; the criterion queries and expected groupid
    // values are built from them.
    std::int64_t m_groupA = 0;
    std::int64_t m_groupB = 0;
    std::int64_t m_groupEmpty = 0;

    // Twelve codes over two groups: state (u = unused, U = used), switch (on/off) and end time
    // (none, future, past) in every useful mix.
    void addFixture() {
        // The three groups are inserted before any code because every fixture row needs a real
        // group id; "Empty" never gets a code, so its filter and delete must match nothing.
        TallyStore& store = m_harness->store();
        m_groupA = *store.insertGroup("A");
        m_groupB = *store.insertGroup("B");
        m_groupEmpty = *store.insertGroup("Empty");
        // All times are relative to the harness clock: "future" ends a day after now and "past" a
        // second before, so expiry only changes when the test advances that clock.
        const std::int64_t now = m_harness->now();
        const std::optional<std::int64_t> none;
        const std::optional<std::int64_t> future = now + 86400;
        const std::optional<std::int64_t> past = now - 1;
        struct Row {
            const char* name;
            std::int64_t group;
            std::int64_t state;
            std::int64_t open;
            std::optional<std::int64_t> end;
        };
        // Counts that the expected sets rely on: six codes per group, four with open 0 and eight
        // with open 1, six unused and six used, and four past end times, one of them (B-u-on-past)
        // on an unused code.
        const Row rows[] = {
            {"A-u-on", m_groupA, 0, 1, none},           {"A-U-on-future", m_groupA, 1, 1, future},
            {"A-U-on-past", m_groupA, 1, 1, past},      {"A-u-off", m_groupA, 0, 0, none},
            {"B-U-off-future", m_groupB, 1, 0, future}, {"B-U-off-past", m_groupB, 1, 0, past},
            {"B-u-on-past", m_groupB, 0, 1, past},      {"B-u-on-future", m_groupB, 0, 1, future},
            {"A-U-on-future2", m_groupA, 1, 1, future}, {"B-u-off", m_groupB, 0, 0, none},
            {"A-U-on-past2", m_groupA, 1, 1, past},     {"B-u-on", m_groupB, 0, 1, none},
        };
        for (const Row& row : rows) {
            TallyStore::NewCode code;
            code.tally = row.name;
            code.createtime = now - 100;
            code.groupId = row.group;
            code.state = row.state;
            code.open = row.open;
            code.endtime = row.end;
            // Only used codes get a start time; unused ones keep begintime unset, like codes that
            // were never started.
            if (row.state == 1) {
                code.begintime = now - 50;
            }
            store.insertCode(code);
        }
    }

    // Walks the paged list from page 1 and stops at the first empty page; at most nine pages are
    // read, which at the twenty codes per page that paging() expects covers 180 codes, more than
    // the 112 that the largest generation row leaves.
    Names allNames() {
        auto client = m_harness->verifiedClient();
        Names names;
        for (int page = 1; page < 10; ++page) {
            const auto answer = client->get("//auth/tallyListByPageApi?pageNum=" + std::to_string(page));
            // An empty list marks the end of the codes, so a page past the last one ends the loop
            // instead of failing the test.
            if (answer.data()["list"].empty()) {
                break;
            }
            const Names more = namesOf(answer.data()["list"]);
            names.insert(more.begin(), more.end());
        }
        return names;
    }

    // One row per filter; the same names key criterionQuery, expectedSet, listPath and deletePath,
    // so a new criterion must be added to all of them.
    static QStringList criteria() {
        return {"group A", "group B", "group Empty", "expired", "open 0", "open 1", "state 0", "state 1"};
    }

    // Turns a criterion into its query string: "group A" becomes groupid=<id of A>, "open 0"
    // becomes open=0 and "state 1" becomes state=1.
    std::string criterionQuery(const QString& criterion) {
        if (criterion == "group A") {
            return "groupid=" + std::to_string(m_groupA);
        }
        if (criterion == "group B") {
            return "groupid=" + std::to_string(m_groupB);
        }
        if (criterion == "group Empty") {
            return "groupid=" + std::to_string(m_groupEmpty);
        }
        // The expired filter takes no parameter; the empty query makes withQuery return the bare
        // path.
        if (criterion == "expired") {
            return "";
        }
        // Any criterion not handled above is split at the space into key and value, so it must
        // have the "key value" shape.
        return criterion.section(' ', 0, 0).toStdString() + "=" + criterion.section(' ', 1, 1).toStdString();
    }

    // The names each criterion must select from the fixture, written out by hand; these sets must
    // follow the rows in addFixture.
    static Names expectedSet(const QString& criterion) {
        static const std::map<QString, Names> sets = {
            {"group A",
             {"A-u-on", "A-U-on-future", "A-U-on-past", "A-u-off", "A-U-on-future2", "A-U-on-past2"}},
            {"group B",
             {"B-U-off-future", "B-U-off-past", "B-u-on-past", "B-u-on-future", "B-u-off", "B-u-on"}},
            {"group Empty", {}},
            {"expired", {"A-U-on-past", "B-U-off-past", "B-u-on-past", "A-U-on-past2"}},
            {"open 0", {"A-u-off", "B-U-off-future", "B-U-off-past", "B-u-off"}},
            {"open 1",
             {"A-u-on", "A-U-on-future", "A-U-on-past", "B-u-on-past", "B-u-on-future", "A-U-on-future2",
              "A-U-on-past2", "B-u-on"}},
            {"state 0", {"A-u-on", "A-u-off", "B-u-on-past", "B-u-on-future", "B-u-off", "B-u-on"}},
            {"state 1",
             {"A-U-on-future", "A-U-on-past", "B-U-off-future", "B-U-off-past", "A-U-on-future2",
              "A-U-on-past2"}},
        };
        // at() throws for a criterion missing from the map, so a new criterion without an expected
        // set stops the test instead of comparing against an empty set.
        return sets.at(criterion);
    }

    // Chooses the list endpoint by the criterion's first word; every criterion that is not a
    // group, expired or open criterion falls through to the state endpoint.
    static std::string listPath(const QString& criterion) {
        if (criterion.startsWith("group")) {
            return "//auth/tallyListByGroupIDApi";
        }
        if (criterion == "expired") {
            return "//auth/tallyListByExpireApi";
        }
        return criterion.startsWith("open") ? "//auth/tallyListByOpenApi" : "//auth/tallyListByStateApi";
    }

    // Mirrors listPath for the delete endpoints, so the list and delete tests for a criterion
    // cover the same selection.
    static std::string deletePath(const QString& criterion) {
        if (criterion.startsWith("group")) {
            return "//auth/deleteTallyByGroupIDApi";
        }
        if (criterion == "expired") {
            return "//auth/deleteTallyByExpireApi";
        }
        return criterion.startsWith("open") ? "//auth/deleteTallyByOpenApi" : "//auth/deleteTallyByStateApi";
    }

    // Adds "?" only when there is a query, so for "expired" the request goes to the path alone.
    static std::string withQuery(const std::string& path, const std::string& query) {
        return query.empty() ? path : path + "?" + query;
    }

private slots:
    // Runs before every test function and every data row; QVERIFY2 stops the test with the
    // harness's error text if the service did not start, before the fixture is written.
    void init() {
        m_harness = std::make_unique<ServiceHarness>();
        QVERIFY2(m_harness->started(), m_harness->error().c_str());
        addFixture();
    }
    // Destroying the harness after each row keeps one row's deletes and inserts out of the next
    // row.
    void cleanup() { m_harness.reset(); }

    // One data row per criterion; the delete test reuses this table so both tests cover the same
    // eight criteria.
    void filterReturnsExactlyItsSet_data() {
        QTest::addColumn<QString>("criterion");
        for (const QString& c : criteria()) {
            QTest::newRow(qPrintable(c)) << c;
        }
    }
    // The answer must be a plain array (not a paged object), and its names must equal the expected
    // set exactly: one extra or one missing code fails.
    void filterReturnsExactlyItsSet() {
        QFETCH(QString, criterion);
        const auto answer =
            m_harness->verifiedClient()->get(withQuery(listPath(criterion), criterionQuery(criterion)));
        QCOMPARE(answer.code(), 0);
        QVERIFY(answer.data().is_array());
        QCOMPARE(show(namesOf(answer.data())), show(expectedSet(criterion)));
    }

    // Shares the criterion rows with the filter test.
    void criterionDeleteRemovesExactlyItsSet_data() { filterReturnsExactlyItsSet_data(); }
    // Each row starts from the full fixture, so the delete under test is the only change; for
    // example "open 0" removes four codes and leaves eight.
    void criterionDeleteRemovesExactlyItsSet() {
        QFETCH(QString, criterion);
        const Names before = allNames();
        // Checks the paged walk sees all twelve codes first, so a short result afterwards can only
        // come from the delete.
        QCOMPARE(before.size(), std::size_t(12));
        const auto answer = m_harness->verifiedClient()->send(
            "DELETE", withQuery(deletePath(criterion), criterionQuery(criterion)));
        QCOMPARE(answer.code(), 0);
        Names expected;
        const Names removed = expectedSet(criterion);
        // std::set_difference needs both ranges sorted, which std::set already is; the result is
        // what the delete should leave.
        std::set_difference(before.begin(), before.end(), removed.begin(), removed.end(),
                            std::inserter(expected, expected.end()));
        QCOMPARE(show(allNames()), show(expected));
    }

    // Each target names a delete endpoint with a missing, empty, out-of-range, non-numeric,
    // repeated, badly escaped or unknown parameter; every one must be refused and change nothing.
    void malformedCriterionIsRefusedAndDeletesNothing_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("state missing") << "//auth/deleteTallyByStateApi";
        QTest::newRow("state empty") << "//auth/deleteTallyByStateApi?state=";
        QTest::newRow("state 2") << "//auth/deleteTallyByStateApi?state=2";
        QTest::newRow("state text") << "//auth/deleteTallyByStateApi?state=x";
        QTest::newRow("state with blank") << "//auth/deleteTallyByStateApi?state=%201";
        QTest::newRow("state twice") << "//auth/deleteTallyByStateApi?state=0&state=1";
        QTest::newRow("open missing") << "//auth/deleteTallyByOpenApi";
        QTest::newRow("open -1") << "//auth/deleteTallyByOpenApi?open=-1";
        QTest::newRow("group missing") << "//auth/deleteTallyByGroupIDApi";
        QTest::newRow("group 0") << "//auth/deleteTallyByGroupIDApi?groupid=0";
        // The id exists in no group, so a delete that ran anyway would report success on an empty
        // match; this row requires a refusal.
        QTest::newRow("group unknown") << "//auth/deleteTallyByGroupIDApi?groupid=999";
        QTest::newRow("group fraction") << "//auth/deleteTallyByGroupIDApi?groupid=1.5";
        QTest::newRow("group injection") << "//auth/deleteTallyByGroupIDApi?groupid=1%20OR%201=1";
        // The value is too large for a 64-bit integer, so it has to be refused instead of being
        // wrapped or cut to some other id.
        QTest::newRow("group huge") << "//auth/deleteTallyByGroupIDApi?groupid=99999999999999999999";
        QTest::newRow("bad escape") << "//auth/deleteTallyByStateApi?state=%G1";
        QTest::newRow("one code, no id") << "//auth/deleteTallyApi";
        QTest::newRow("one code, unknown id") << "//auth/deleteTallyApi?id=4242";
    }
    // A nonzero code alone is not enough: the full count of twelve afterwards proves nothing was
    // removed before the refusal.
    void malformedCriterionIsRefusedAndDeletesNothing() {
        QFETCH(QString, target);
        const auto answer = m_harness->verifiedClient()->send("DELETE", target.toStdString());
        QVERIFY2(answer.code() != 0, answer.body.c_str());
        QCOMPARE(allNames().size(), std::size_t(12));
    }

    // Expiry is judged against the harness clock when the list is asked for, not stored when a
    // code is written.
    void expiryFollowsTheClock() {
        auto client = m_harness->verifiedClient();
        // Four codes start with past end times, B-u-on-past among them even though it is unused.
        QCOMPARE(client->get("//auth/tallyListByExpireApi").data().size(), std::size_t(4));
        m_harness->advance(86400 + 1); // the future end times pass too (and the session ends)
        // A new verified client is needed because the clock jump ended the first session; the four
        // codes that end a day after the start now count too, giving 4 + 4 = 8.
        QCOMPARE(m_harness->verifiedClient()->get("//auth/tallyListByExpireApi").data().size(),
                 std::size_t(8));
    }

    // Picks one used code with a future end time and checks every key the client reads, then the
    // computed fields, then that the single-code endpoint returns the same record.
    void codeRecordCarriesTheFields() {
        auto client = m_harness->verifiedClient();
        const auto list = client->get("//auth/tallyListByGroupIDApi?groupid=" + std::to_string(m_groupA));
        nlohmann::json code;
        for (const auto& c : list.data()) {
            // The code is found by name because its id depends on insert order; if it is missing,
            // code stays null and the is_object check fails.
            if (c["tally"] == "A-U-on-future") {
                code = c;
            }
        }
        QVERIFY(code.is_object());
        for (const char* key :
             {"id",      "tally",  "createtime", "begintime", "endtime",     "duration",    "unit", "unitdis",
              "groupid", "group",  "groupName",  "state",     "open",        "expire",      "days", "launch",
              "account", "remark", "hint",       "appInfo",   "appInfoName", "appInfoAppID"}) {
            QVERIFY2(code.contains(key), key);
        }
        // The end lies 86400 seconds ahead, so the code is not expired and counts one day left.
        QCOMPARE(code["expire"].get<int>(), 0);
        QCOMPARE(code["days"].get<int>(), 1);
        QCOMPARE(code["group"]["name"].get<std::string>(), std::string("A"));
        QCOMPARE(code["unitdis"].get<std::string>(), std::string("1天"));
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromStdString(code["endtime"].get<std::string>()))
                    .hasMatch());
        // The single-code answer must equal the list entry in every field, computed ones included.
        const auto one = client->get("//auth/queryTallyApi?id=" + std::to_string(code["id"].get<int>()));
        QCOMPARE(one.data(), code);
    }

    // Each row gives the number of codes and the expected size of each page in turn, ending with
    // an empty page: 25 codes give 20, 5, then 0.
    void paging_data() {
        QTest::addColumn<int>("codes");
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::newRow("none") << 0 << QList<int>{0};
        QTest::newRow("one full page") << 20 << QList<int>{20, 0};
        QTest::newRow("page and a bit") << 25 << QList<int>{20, 5, 0};
    }
    // Runs on its own local harness with only the codes this row adds, since the twelve fixture
    // codes in m_harness would shift every page size.
    void paging() {
        QFETCH(int, codes);
        QFETCH(QList<int>, pageSizes);
        ServiceHarness harness;
        QVERIFY(harness.started());
        const std::int64_t group = *harness.store().insertGroup("G");
        for (int i = 0; i < codes; ++i) {
            TallyStore::NewCode code;
            code.tally = "P" + std::to_string(i);
            code.createtime = harness.now();
            code.groupId = group;
            harness.store().insertCode(code);
        }
        auto client = harness.verifiedClient();
        Names seen;
        int previousId = INT32_MAX;
        for (int page = 1; page <= pageSizes.size(); ++page) {
            const auto answer = client->get("//auth/tallyListByPageApi?pageNum=" + std::to_string(page));
            QCOMPARE(answer.code(), 0);
            // total must report every code on every page, not just the codes on that page.
            QCOMPARE(answer.data()["total"].get<int>(), codes);
            const nlohmann::json list = answer.data()["list"];
            QCOMPARE(int(list.size()), pageSizes[page - 1]);
            for (const auto& c : list) {
                QVERIFY(c["id"].get<int>() < previousId); // newest first, no repeats across pages
                previousId = c["id"].get<int>();
                seen.insert(c["tally"].get<std::string>());
            }
        }
        QCOMPARE(int(seen.size()), codes);
        // Page numbers start at 1; page 0 and a missing pageNum are both refused.
        QVERIFY(client->get("//auth/tallyListByPageApi?pageNum=0").code() != 0);
        QVERIFY(client->get("//auth/tallyListByPageApi").code() != 0);
    }

    // Each row sets the unit, the count, whether codes are marked and the prefix a marked code of
    // that unit must start with; unmarked rows expect no prefix.
    void generation_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("one day code") << "day" << 1 << 0 << "";
        QTest::newRow("five weeks marked") << "week" << 5 << 1 << "W";
        QTest::newRow("hundred minutes marked") << "minute" << 100 << 1 << "F";
        QTest::newRow("seconds marked") << "second" << 10 << 1 << "S";
        QTest::newRow("years unmarked") << "year" << 20 << 0 << "";
    }
    // Generates codes through the form endpoint into group B, then checks their shape, their
    // starting fields and that they are added to the twelve fixture codes.
    void generation() {
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(int, mark);
        QFETCH(QString, prefix);
        auto client = m_harness->verifiedClient();
        // Form-encoded body with a duration of 3 and an empty hint; only count, mark and unit
        // change between rows.
        const std::string body = "count=" + std::to_string(count) +
                                 "&duration=3&groupid=" + std::to_string(m_groupB) +
                                 "&hint=&mark=" + std::to_string(mark) + "&unit=" + unit.toStdString();
        const auto answer = client->send("POST", "//auth/insertTallyApi", body);
        QCOMPARE(answer.code(), 0);
        QCOMPARE(int(answer.data().size()), count);
        QCOMPARE(QString::fromStdString(answer.message()), QStringLiteral("成功生成 %1 个授权码").arg(count));
        const QRegularExpression shape("^" + prefix + "[23456789ABCDEFGHJKLMNPQRSTUVWXYZ]{16}$");
        Names names;
        for (const auto& code : answer.data()) {
            const QString text = QString::fromStdString(code["tally"].get<std::string>());
            QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
            QCOMPARE(code["state"].get<int>(), 0);
            QCOMPARE(code["open"].get<int>(), 1);
            QCOMPARE(code["begintime"].get<std::string>(), std::string());
            QCOMPARE(code["endtime"].get<std::string>(), std::string());
            QCOMPARE(code["groupid"].get<std::int64_t>(), m_groupB);
            names.insert(text.toStdString());
        }
        // The set drops repeats, so its size equal to count proves all generated codes differ.
        QCOMPARE(int(names.size()), count);
        QCOMPARE(int(allNames().size()), 12 + count);
    }

    // Rows cover an unset group (-1), a group that does not exist, an unknown or missing unit,
    // counts just outside the accepted range (0 and 101, while 100 is accepted above), a zero
    // duration and a mark other than 0 or 1.
    void generationRefusesBadChoices_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("no group chosen") << "count=1&duration=1&groupid=-1&hint=&mark=0&unit=day";
        QTest::newRow("unknown group") << "count=1&duration=1&groupid=999&hint=&mark=0&unit=day";
        QTest::newRow("unknown unit") << "count=1&duration=1&groupid=1&hint=&mark=0&unit=fortnight";
        QTest::newRow("no unit") << "count=1&duration=1&groupid=1&hint=&mark=0";
        QTest::newRow("count 0") << "count=0&duration=1&groupid=1&hint=&mark=0&unit=day";
        QTest::newRow("count 101") << "count=101&duration=1&groupid=1&hint=&mark=0&unit=day";
        QTest::newRow("duration 0") << "count=1&duration=0&groupid=1&hint=&mark=0&unit=day";
        QTest::newRow("mark 2") << "count=1&duration=1&groupid=1&hint=&mark=2&unit=day";
    }
    // Every bad body must be refused and must leave the twelve fixture codes as they were.
    void generationRefusesBadChoices() {
        QFETCH(QString, body);
        const auto answer =
            m_harness->verifiedClient()->send("POST", "//auth/insertTallyApi", body.toStdString());
        QVERIFY2(answer.code() != 0, answer.body.c_str());
        QCOMPARE(allNames().size(), std::size_t(12));
    }

    void generationIsAllOrNothing() {
        // The database refuses the fifth new code; none of the ten may stay.
        sqlite3* db = nullptr;
        // A second connection to the harness's database file adds the trigger, and it is closed
        // before the request so the service is the only one writing.
        QCOMPARE(sqlite3_open(m_harness->databasePath().c_str(), &db), SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(db,
                         "CREATE TRIGGER stop_at_sixteen BEFORE INSERT ON tally "
                         "WHEN (SELECT count(*) FROM tally) >= 16 BEGIN SELECT RAISE(ABORT, 'full'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        // With twelve rows present, inserts number one to four pass and the fifth is aborted by
        // the trigger.
        const auto answer = m_harness->verifiedClient()->send(
            "POST", "//auth/insertTallyApi", "count=10&duration=1&groupid=1&hint=&mark=0&unit=day");
        QVERIFY(answer.code() != 0);
        // Twelve codes afterwards means the four inserts that passed were undone with the failing
        // one.
        QCOMPARE(allNames().size(), std::size_t(12));
    }

    // Each row holds the pasted text, the expected result per non-empty line in order as
    // "code=result", and how many fixture codes remain.
    void batchDelete_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("results"); // "code=result" per line
        QTest::addColumn<int>("left");
        QTest::newRow("one code") << "A-u-on" << QStringList{"A-u-on=删除成功"} << 11;
        QTest::newRow("CR LF lines") << "A-u-on\r\nB-u-on"
                                     << QStringList{"A-u-on=删除成功", "B-u-on=删除成功"} << 10;
        QTest::newRow("CR only") << "A-u-on\rB-u-on" << QStringList{"A-u-on=删除成功", "B-u-on=删除成功"}
                                 << 10;
        QTest::newRow("blanks and empty lines") << "  A-u-on \t\n\n\n\tB-u-on\n"
                                                << QStringList{"A-u-on=删除成功", "B-u-on=删除成功"} << 10;
        // The second line is the same code; it is reported as a repeat and is not counted again,
        // so only one code goes and eleven remain.
        QTest::newRow("repeat") << "A-u-on\nA-u-on" << QStringList{"A-u-on=删除成功", "A-u-on=重复的授权码"}
                                << 11;
        // Pasted from a chat or a web page: the spaces around a code are not ASCII blanks.
        QTest::newRow("no-break spaces") << QStringLiteral("\u00A0A-u-on\u00A0\n\u202FB-u-on\u2009")
                                         << QStringList{"A-u-on=删除成功", "B-u-on=删除成功"} << 10;
        QTest::newRow("full-width spaces") << QStringLiteral("\u3000\u3000A-u-on\u3000 \t\n\u3000\n")
                                           << QStringList{"A-u-on=删除成功"} << 11;
        // Only blanks around a code are trimmed: the no-break space inside is kept, so the name
        // matches nothing and all twelve codes stay.
        QTest::newRow("space inside a code stays")
            << QStringLiteral("A-u\u00A0on") << QStringList{QStringLiteral("A-u\u00A0on=授权码不存在")} << 12;
        QTest::newRow("trimmed repeat") << QStringLiteral("A-u-on\n\u3000A-u-on\u00A0")
                                        << QStringList{"A-u-on=删除成功", "A-u-on=重复的授权码"} << 11;
        QTest::newRow("unknown") << "NOPE" << QStringList{"NOPE=授权码不存在"} << 12;
        QTest::newRow("quote, backslash and tab come back as sent")
            << "A\"B\\C\tD" << QStringList{"A\"B\\C\tD=授权码不存在"} << 12;
        QTest::newRow("case matters") << "a-u-on" << QStringList{"a-u-on=授权码不存在"} << 12;
        // % and _ are matched as plain characters, so neither line selects any code that merely
        // starts with "A-u-o".
        QTest::newRow("wildcard is no wildcard")
            << "A-u-o%\nA-u-o_" << QStringList{"A-u-o%=授权码不存在", "A-u-o_=授权码不存在"} << 12;
        QTest::newRow("mixed") << "B-u-off\nNOPE\nB-u-off\nA-u-off"
                               << QStringList{"B-u-off=删除成功", "NOPE=授权码不存在", "B-u-off=重复的授权码",
                                              "A-u-off=删除成功"}
                               << 10;
    }
    // Sends the pasted text as the "tallys" string of a JSON body and compares each line's code
    // and result, in order, against the row.
    void batchDelete() {
        QFETCH(QString, pasted);
        QFETCH(QStringList, results);
        QFETCH(int, left);
        // nlohmann::json escapes the quote, backslash, tab and line breaks in the text, so the
        // service receives the pasted text unchanged.
        const nlohmann::json body = {{"tallys", pasted.toStdString()}};
        const auto answer = m_harness->verifiedClient()->send("POST", "//auth/batchDeleteTallyApi",
                                                              body.dump(), "application/json");
        QCOMPARE(answer.code(), 0);
        QStringList got;
        // Results are rebuilt as "code=result" strings so that QStringList comparison checks order
        // and count as well as content.
        for (const auto& r : answer.data()) {
            got << QString::fromStdString(r["tally"].get<std::string>() + "=" +
                                          r["delresult"].get<std::string>());
        }
        QCOMPARE(got, results);
        QCOMPARE(int(allNames().size()), left);
    }

    // Bodies with nothing to delete after trimming, bodies that are not a JSON object, a missing
    // "tallys" key or a "tallys" that is not a string are all refused.
    void batchDeleteRefusals_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("only line breaks") << R"({"tallys":"\n\n\n"})"
                                          << "application/json";
        QTest::newRow("only white space")
            << QStringLiteral(R"({"tallys":"\u00A0\n\u3000 \t\n\u2003"})") << "application/json";
        // The content type claims JSON but the body is form text, so it cannot parse; the next row
        // sends the same text as a real form and must be refused as well.
        QTest::newRow("not json") << "tallys=A-u-on"
                                  << "application/json";
        QTest::newRow("form body") << "tallys=A-u-on"
                                   << "application/x-www-form-urlencoded";
        QTest::newRow("no tallys") << R"({"codes":"A-u-on"})"
                                   << "application/json";
        QTest::newRow("tallys not text") << R"({"tallys":["A-u-on"]})"
                                         << "application/json";
        QTest::newRow("array body") << R"(["A-u-on"])"
                                    << "application/json";
    }
    // A nonzero code is checked together with the full count, so a refusal after partial deletion
    // would still fail.
    void batchDeleteRefusals() {
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        const auto answer = m_harness->verifiedClient()->send("POST", "//auth/batchDeleteTallyApi",
                                                              body.toStdString(), contentType.toStdString());
        QVERIFY(answer.code() != 0);
        QCOMPARE(allNames().size(), std::size_t(12));
    }

    // A key given twice is refused by name, as a form key given twice is refused: the body could
    // be read two ways. The same key in two different objects is no repeat.
    void batchDeleteRepeatedKey_data() {
        // Each row gives the body, the exact message expected and how many codes remain; the
        // repeated key is named in the message.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        QTest::newRow("tallys twice") << R"({"tallys":"A-u-on","tallys":"B-u-on"})"
                                      << "参数重复：tallys" << 12;
        QTest::newRow("tallys twice, same value") << R"({"tallys":"A-u-on","tallys":"A-u-on"})"
                                                  << "参数重复：tallys" << 12;
        QTest::newRow("nested key twice") << R"({"tallys":"A-u-on","more":{"k":1,"k":2}})"
                                          << "参数重复：k" << 12;
        QTest::newRow("same key in two objects") << R"({"tallys":"A-u-on","a":{"k":1},"b":[{"k":2}]})"
                                                 << "批量删除完成：成功 1 个，失败 0 个" << 11;
    }
    // Both refusals and the success are checked by message; the success message reports one
    // deleted and none failed.
    void batchDeleteRepeatedKey() {
        QFETCH(QString, body);
        QFETCH(QString, message);
        QFETCH(int, left);
        const auto answer = m_harness->verifiedClient()->send("POST", "//auth/batchDeleteTallyApi",
                                                              body.toStdString(), "application/json");
        QCOMPARE(QString::fromStdString(answer.message()), message);
        // The answer code must be exactly 1 when nothing was deleted and exactly 0 when one code
        // was removed.
        QCOMPARE(answer.code(), left == 12 ? 1 : 0);
        QCOMPARE(int(allNames().size()), left);
    }

    // Nesting is bounded: the parameters lie at depth 1, and a body nested deeper than a few
    // levels is refused before what the reader keeps per level can grow with it.
    void batchDeleteNesting_data() {
        // Each row holds a raw body and the codes left: 11 when A-u-on is deleted, 12 when the
        // body is refused.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("left");
        // Builds {"tallys":"A-u-on","a": followed by the given number of [ and as many ], closed
        // by }; the outer object counts as depth 1, so nested(7) reaches depth 8.
        const auto nested = [](int levels) {
            return QByteArray(R"({"tallys":"A-u-on","a":)") + QByteArray(levels, '[') +
                   QByteArray(levels, ']') + "}";
        };
        QTest::newRow("depth 1") << QByteArray(R"({"tallys":"A-u-on"})") << 11;
        QTest::newRow("depth 8") << nested(7) << 11;
        // One level more than the row above, depth 9, is the first depth refused.
        QTest::newRow("depth 9") << nested(8) << 12;
        QTest::newRow("objects 9 deep")
            << QByteArray(R"({"tallys":"A-u-on","a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{}}}}}}}}})") << 12;
        // Half a million balanced levels must also be refused, not parsed to the end.
        QTest::newRow("500,000 levels, balanced") << nested(500'000) << 12;
        // Just under 1 MiB of opening brackets that never close, so the body is refused for its
        // depth without ever reaching a complete structure.
        QTest::newRow("1 MiB of [") << QByteArray(R"({"tallys":"A-u-on","a":)") +
                                           QByteArray(1024 * 1024 - 64, '[')
                                    << 12;
    }
    // The same code rule as the repeated-key test: 1 for a refused body, 0 when the one code was
    // deleted.
    void batchDeleteNesting() {
        QFETCH(QByteArray, body);
        QFETCH(int, left);
        const auto answer = m_harness->verifiedClient()->send("POST", "//auth/batchDeleteTallyApi",
                                                              body.toStdString(), "application/json");
        QCOMPARE(answer.code(), left == 12 ? 1 : 0);
        QCOMPARE(int(allNames().size()), left);
    }

    // A group still holding codes is refused and keeps all twelve codes; the empty group then
    // goes, leaving 3 − 1 = 2 groups.
    void groupWithCodesIsNotDeleted() {
        auto client = m_harness->verifiedClient();
        const auto refused =
            client->send("DELETE", "//auth/deleteGroupApi?groupid=" + std::to_string(m_groupA));
        QVERIFY(refused.code() != 0);
        QCOMPARE(allNames().size(), std::size_t(12));
        QCOMPARE(
            client->send("DELETE", "//auth/deleteGroupApi?groupid=" + std::to_string(m_groupEmpty)).code(),
            0);
        QCOMPARE(client->get("//auth/groupListApi").data().size(), std::size_t(2));
    }

    // Resetting group A to unused must clear the end time of every code in it, the used ones
    // included.
    void stateResetStartsValidityAgain() {
        auto client = m_harness->verifiedClient();
        const auto answer = client->send("PUT", "//auth/updateStateByGroupIDAndUIDApi",
                                         "groupid=" + std::to_string(m_groupA) + "&state=0");
        QCOMPARE(answer.code(), 0);
        // Every code of group A is checked, including the three that were used with future or past
        // end times.
        const auto group = client->get("//auth/tallyListByGroupIDApi?groupid=" + std::to_string(m_groupA));
        for (const auto& code : group.data()) {
            QCOMPARE(code["state"].get<int>(), 0);
            QCOMPARE(code["endtime"].get<std::string>(), std::string());
        }
        // Group B is untouched.
        QCOMPARE(client->get("//auth/tallyListByStateApi?state=1").data().size(), std::size_t(2));
    }

    // The refusal counts the codes still in the group, whatever their number; only an empty group goes.
    void groupIsDeletedOnlyWhenEmpty_data() {
        QTest::addColumn<int>("codes");
        QTest::newRow("no code") << 0;
        QTest::newRow("one code") << 1;
        QTest::newRow("two codes") << 2;
    }
    // Adds a fourth group with the row's number of codes and tries to delete it.
    void groupIsDeletedOnlyWhenEmpty() {
        QFETCH(int, codes);
        const std::int64_t group = *m_harness->store().insertGroup("Sized");
        for (int i = 0; i < codes; ++i) {
            TallyStore::NewCode code;
            code.tally = "S" + std::to_string(i);
            code.createtime = m_harness->now();
            code.groupId = group;
            m_harness->store().insertCode(code);
        }
        auto client = m_harness->verifiedClient();
        const auto answer = client->send("DELETE", "//auth/deleteGroupApi?groupid=" + std::to_string(group));
        // The refusal is carried in the answer code and message, not in the HTTP status, which is
        // 200 either way.
        QCOMPARE(answer.status, 200L);
        const std::size_t groupsLeft = client->get("//auth/groupListApi").data().size();
        if (codes == 0) {
            QCOMPARE(answer.code(), 0);
            // With no codes the new group goes and the three fixture groups remain; otherwise all
            // four stay.
            QCOMPARE(groupsLeft, std::size_t(3));
        } else {
            QVERIFY(answer.code() != 0);
            QCOMPARE(QString::fromStdString(answer.message()),
                     QStringLiteral("该分组还有 %1 个授权码，请先删除分组内的授权码").arg(codes));
            QCOMPARE(groupsLeft, std::size_t(4));
        }
        QCOMPARE(int(allNames().size()), 12 + codes);
    }

    // Setting one used code back to unused starts its validity again, as the group-wide reset does:
    // no end time, no start, no days left. The other codes keep theirs.
    void oneCodeStateResetClearsItsTimes() {
        // Resets one used code by id and checks that it loses its times, days and expiry while its
        // twin A-U-on-future2 keeps its end time.
        auto client = m_harness->verifiedClient();
        // Looks the code up by name in group A on each call, so the second call sees the updated
        // record; a missing name gives a null json.
        const auto codeNamed = [&client, this](const std::string& name) {
            const auto list = client->get("//auth/tallyListByGroupIDApi?groupid=" + std::to_string(m_groupA));
            for (const auto& c : list.data()) {
                if (c["tally"] == name) {
                    return c;
                }
            }
            return nlohmann::json();
        };
        const nlohmann::json before = codeNamed("A-U-on-future");
        QCOMPARE(before["days"].get<int>(), 1);
        const auto answer = client->send("PUT", "//auth/updateStateApi",
                                         "id=" + std::to_string(before["id"].get<int>()) + "&state=0");
        QCOMPARE(answer.code(), 0);
        const nlohmann::json after = codeNamed("A-U-on-future");
        QCOMPARE(after["state"].get<int>(), 0);
        QCOMPARE(after["begintime"].get<std::string>(), std::string());
        QCOMPARE(after["endtime"].get<std::string>(), std::string());
        QCOMPARE(after["days"].get<int>(), 0);
        QCOMPARE(after["expire"].get<int>(), 0);
        // Compares the twin's end time after the reset with the value taken before, proving the
        // reset touched only the one id.
        QCOMPARE(codeNamed("A-U-on-future2")["endtime"], before["endtime"]);
        // The reset code had a future end time, so the expired list stays at the fixture's four.
        QCOMPARE(client->get("//auth/tallyListByExpireApi").data().size(), std::size_t(4));
    }

    // Days left count every started day: a code with a second or half a day left still has one.
    void daysLeftRoundUp_data() {
        // left is seconds from now to the end time; days is the rounded-up count, e.g. 86401
        // seconds give 2 and 12 hours give 1.
        QTest::addColumn<qint64>("left");
        QTest::addColumn<int>("days");
        QTest::newRow("ended a second ago") << qint64(-1) << 0;
        QTest::newRow("ends now") << qint64(0) << 0;
        QTest::newRow("one second") << qint64(1) << 1;
        QTest::newRow("twelve hours") << qint64(12 * 3600) << 1;
        QTest::newRow("one day") << qint64(86400) << 1;
        QTest::newRow("one day and a second") << qint64(86400 + 1) << 2;
        QTest::newRow("thirty days") << qint64(30 * 86400) << 30;
    }
    // Puts one used code with the row's end time into the empty group, so the group list returns
    // exactly that code.
    void daysLeftRoundUp() {
        QFETCH(qint64, left);
        QFETCH(int, days);
        TallyStore::NewCode code;
        code.tally = "D";
        code.createtime = m_harness->now() - 100;
        code.begintime = m_harness->now() - 50;
        code.endtime = m_harness->now() + left;
        code.groupId = m_groupEmpty;
        code.state = 1;
        m_harness->store().insertCode(code);
        const auto list = m_harness->verifiedClient()->get("//auth/tallyListByGroupIDApi?groupid=" +
                                                           std::to_string(m_groupEmpty));
        QCOMPARE(list.data().size(), std::size_t(1));
        QCOMPARE(list.data()[0]["days"].get<int>(), days);
        // At exactly zero seconds left only the days are checked, so that row asserts no expire
        // flag.
        if (left != 0) {
            QCOMPARE(list.data()[0]["expire"].get<int>(), left > 0 ? 0 : 1);
        }
    }

    // A code ends its duration after it is first used; months and years follow the calendar.
    void startedCodeEndsAfterItsDuration_data() {
        // Each row gives a unit, a duration and the end time expected when the code is started at
        // the harness start time.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("duration");
        // QDateTime adds months and years by the calendar, so a month-based end is not a fixed
        // number of seconds.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(ServiceHarness::startTime);
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("seconds") << "second" << 30 << start.addSecs(30);
        QTest::newRow("minutes") << "minute" << 3 << start.addSecs(3 * 60);
        QTest::newRow("hours") << "hour" << 5 << start.addSecs(5 * 3600);
        QTest::newRow("days") << "day" << 2 << start.addDays(2);
        QTest::newRow("weeks") << "week" << 3 << start.addDays(3 * 7);
        QTest::newRow("months") << "month" << 5 << start.addMonths(5);
        QTest::newRow("years") << "year" << 2 << start.addYears(2);
    }
    // Inserts an unused code with a duration and unit, starts it through the state endpoint, then
    // reads back its start and end.
    void startedCodeEndsAfterItsDuration() {
        QFETCH(QString, unit);
        QFETCH(int, duration);
        QFETCH(QDateTime, end);
        TallyStore::NewCode code;
        code.tally = "T";
        code.createtime = m_harness->now() - 100;
        code.duration = duration;
        code.unit = unit.toStdString();
        code.groupId = m_groupEmpty;
        // begintime and endtime stay unset here; setting the state to 1 is what must fill them in.
        const std::int64_t id = m_harness->store().insertCode(code);
        auto client = m_harness->verifiedClient();
        // The row's end is computed from ServiceHarness::startTime while begintime is compared
        // with now(), so this test expects the clock not to have moved since the harness started.
        QCOMPARE(client->send("PUT", "//auth/updateStateApi", "id=" + std::to_string(id) + "&state=1").code(),
                 0);
        const auto list = client->get("//auth/tallyListByGroupIDApi?groupid=" + std::to_string(m_groupEmpty));
        QCOMPARE(list.data().size(), std::size_t(1));
        const nlohmann::json started = list.data()[0];
        // Both times are compared as local "yyyy-MM-dd HH:mm:ss" text, the same format the record
        // carries.
        QCOMPARE(QString::fromStdString(started["begintime"].get<std::string>()),
                 QDateTime::fromSecsSinceEpoch(m_harness->now()).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(QString::fromStdString(started["endtime"].get<std::string>()),
                 end.toString("yyyy-MM-dd HH:mm:ss"));
    }
};

// Runs the test class without a GUI application object, as none of these tests needs widgets.
QTEST_GUILESS_MAIN(tst_ServiceCodes)
#include "tst_ServiceCodes.moc"
