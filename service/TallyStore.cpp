/*
 * TallyStore keeps access codes, their groups and several single-row settings in SQLite through a
 * borrowed SqliteDatabase. createSchema must run first: it builds any missing tables and loads the
 * app name, app id and account into members that codeFromRow stamps onto every code it returns.
 * Reads join each tally row to its group and turn it into JSON, either at once or through a
 * CodeListStream for long lists. codePage can use an optional PageBoundaries cache, keyed by the
 * codes_version counter. Each change runs in a transaction, and each change that adds or removes
 * codes also bumps that counter inside the same transaction.
 */
#include "service/TallyStore.h"

#include "service/CodeListStream.h"
#include "service/CodeMaker.h"
#include "service/PageBoundaries.h"
#include "service/SqliteError.h"
#include "service/TimeText.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace tally::service {
namespace {

// Every statement is idempotent (IF NOT EXISTS, INSERT OR IGNORE), so running it on an existing
// database only adds what is missing and keeps stored meta values. The common, notice and jump
// tables hold at most one row through CHECK(id = 1). Their per-group variants are keyed by group
// id and declared ON DELETE CASCADE.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
INSERT OR IGNORE INTO meta(key, value) VALUES('schema', '1');
INSERT OR IGNORE INTO meta(key, value) VALUES('app_name', '我的应用');
INSERT OR IGNORE INTO meta(key, value) VALUES('app_id', 'com.example.app');
INSERT OR IGNORE INTO meta(key, value) VALUES('account', '1');
INSERT OR IGNORE INTO meta(key, value) VALUES('codes_version', '0');

CREATE TABLE IF NOT EXISTS tally_group(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE);

CREATE TABLE IF NOT EXISTS tally(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tally TEXT NOT NULL UNIQUE,
  createtime INTEGER NOT NULL,
  begintime INTEGER,
  endtime INTEGER,
  duration INTEGER NOT NULL,
  unit TEXT NOT NULL,
  groupid INTEGER NOT NULL REFERENCES tally_group(id) ON DELETE RESTRICT,
  state INTEGER NOT NULL DEFAULT 0 CHECK(state IN (0, 1)),
  open INTEGER NOT NULL DEFAULT 1 CHECK(open IN (0, 1)),
  launch INTEGER NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  hint TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS tally_by_group ON tally(groupid);
-- The ids alone: a deep page skips its offset through this index's few pages, not the table's.
CREATE INDEX IF NOT EXISTS tally_ids ON tally(id);
CREATE INDEX IF NOT EXISTS tally_by_state ON tally(state);
CREATE INDEX IF NOT EXISTS tally_by_open ON tally(open);
CREATE INDEX IF NOT EXISTS tally_by_endtime ON tally(endtime);

CREATE TABLE IF NOT EXISTS common(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  endtip INTEGER NOT NULL DEFAULT 0,
  title TEXT NOT NULL DEFAULT '');
INSERT OR IGNORE INTO common(id, endtip, title) VALUES(1, 0, '');

CREATE TABLE IF NOT EXISTS notice(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  content TEXT NOT NULL, url TEXT NOT NULL, state INTEGER NOT NULL, compel INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS notice_group(
  groupid INTEGER PRIMARY KEY REFERENCES tally_group(id) ON DELETE CASCADE,
  content TEXT NOT NULL, url TEXT NOT NULL, state INTEGER NOT NULL, compel INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS jump(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  name TEXT NOT NULL, url TEXT NOT NULL, state INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS jump_group(
  groupid INTEGER PRIMARY KEY REFERENCES tally_group(id) ON DELETE CASCADE,
  name TEXT NOT NULL, url TEXT NOT NULL, state INTEGER NOT NULL);

CREATE TABLE IF NOT EXISTS launch_day(
  day TEXT PRIMARY KEY,
  count INTEGER NOT NULL);
)sql";

// codeFromRow reads these columns by position, 0 to 13, so reordering or adding one means changing
// both places. The trailing space lets a WHERE clause be appended directly.
constexpr const char* codeColumns =
    "SELECT t.id, t.tally, t.createtime, t.begintime, t.endtime, t.duration, t.unit, t.groupid, g.name, "
    "t.state, t.open, t.launch, t.remark, t.hint FROM tally t JOIN tally_group g ON g.id = t.groupid ";

// A code query: the columns above, then the rest of the statement. Appended to a string made
// for the purpose; gcc's bounds check misreads the temporary of `std::string(a) + b` here.
std::string codeQuery(std::string_view rest) {
    // Reserving the exact combined length means the two appends need a single allocation.
    std::string sql;
    sql.reserve(std::char_traits<char>::length(codeColumns) + rest.size());
    sql.append(codeColumns).append(rest);
    return sql;
}

// Turns a search key into a LIKE pattern that matches it literally anywhere in a value, for use
// with ESCAPE '\'. Each %, _ and backslash gets a backslash in front, and the result is wrapped in
// %. For example, 50%_a becomes %50\%\_a%. An empty key gives %%, which matches every non-null
// value.
std::string likePattern(const std::string& key) {
    std::string pattern = "%";
    for (const char c : key) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    pattern.push_back('%');
    return pattern;
}

} // namespace

// boundaries may be null; codePage then counts every page from the top of the list. db is held by
// reference and must outlive the store.
TallyStore::TallyStore(SqliteDatabase& db, PageBoundaries* boundaries) : m_db(db), m_boundaries(boundaries) {}

// One transaction, so a failing statement does not leave half a schema. loadIdentity runs
// afterwards, once the meta rows are sure to exist.
void TallyStore::createSchema() {
    m_db.transaction([&] { m_db.execute(schema); });
    loadIdentity();
}

// Keys other than the three read here are ignored. The account is parsed with atoll, so a
// non-numeric value becomes 0.
void TallyStore::loadIdentity() {
    auto meta = m_db.prepare("SELECT key, value FROM meta");
    while (meta.step()) {
        const std::string key = meta.text(0);
        if (key == "app_name") {
            m_appName = meta.text(1);
        } else if (key == "app_id") {
            m_appId = meta.text(1);
        } else if (key == "account") {
            m_account = std::atoll(meta.text(1).c_str());
        }
    }
}

// The row must follow the codeColumns layout. A code counts as expired only when its end time is
// strictly before now. A code without an end time is never expired and has 0 days left. The group
// appears three ways (groupid, a group object, groupName) and the app info twice (nested and
// flat), so each shape is present in every code.
nlohmann::json TallyStore::codeFromRow(const SqliteStatement& s, std::int64_t now) const {
    const std::optional<std::int64_t> begin = s.optionalInteger(3);
    const std::optional<std::int64_t> end = s.optionalInteger(4);
    const bool expired = end && *end < now;
    const std::string unit = s.text(6);
    const std::int64_t duration = s.integer(5);
    const std::string groupName = s.text(8);
    nlohmann::json code = {
        {"id", s.integer(0)},
        {"tally", s.text(1)},
        {"createtime", TimeText::format(s.integer(2))},
        {"begintime", begin ? TimeText::format(*begin) : std::string()},
        {"endtime", end ? TimeText::format(*end) : std::string()},
        {"duration", duration},
        {"unit", unit},
        {"unitdis", CodeMaker::unitDisplay(unit, duration)},
        {"groupid", s.integer(7)},
        {"group", {{"id", s.integer(7)}, {"name", groupName}}},
        {"groupName", groupName},
        {"state", s.integer(9)},
        {"open", s.integer(10)},
        {"expire", expired ? 1 : 0},
        {"days", end ? TimeText::daysLeft(now, *end) : 0},
        {"launch", s.integer(11)},
        {"account", m_account},
        {"remark", s.text(12)},
        {"hint", s.text(13)},
        {"appInfo", {{"name", m_appName}, {"appid", m_appId}}},
        {"appInfoName", m_appName},
        {"appInfoAppID", m_appId},
    };
    return code;
}

// Steps the statement to its end. No rows gives an empty JSON array, not null.
nlohmann::json TallyStore::codeList(SqliteStatement& statement, std::int64_t now) {
    nlohmann::json list = nlohmann::json::array();
    while (statement.step()) {
        list.push_back(codeFromRow(statement, now));
    }
    return list;
}

// Compact output without indentation. The replace handler puts replacement characters in place of
// invalid UTF-8 in stored text, instead of throwing partway through a list.
std::string TallyStore::codeText(const SqliteStatement& row, std::int64_t now) const {
    return codeFromRow(row, now).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// condition must be a fixed text whose only parameter is ?1; the stream binds value to it. Lists
// come newest first, by id.
std::shared_ptr<CodeListStream> TallyStore::codeListStream(std::string_view condition, std::int64_t value,
                                                           std::int64_t now) {
    std::string rest = "WHERE ";
    rest.append(condition).append(" ORDER BY t.id DESC");
    return std::make_shared<CodeListStream>(*this, codeQuery(rest), value, now);
}

// changes() is read inside the transaction, right after the run, so it counts this statement
// alone. The codes version is not bumped here: these changes leave the set of ids as it was, and
// page boundaries depend only on that set.
int TallyStore::runChange(SqliteStatement& statement) {
    int changed = 0;
    m_db.transaction([&] {
        statement.run();
        changed = m_db.changes();
    });
    return changed;
}

// The version is bumped only when rows were affected, so a delete that matched nothing keeps
// learned boundaries usable. The bump shares the transaction with the change, so the two commit
// together.
int TallyStore::runCodesChange(SqliteStatement& statement) {
    int changed = 0;
    m_db.transaction([&] {
        statement.run();
        changed = m_db.changes();
        if (changed > 0) {
            codesChanged();
        }
    });
    return changed;
}

// The CAST makes the stored text count up as a number. This must run inside the caller's
// transaction.
void TallyStore::codesChanged() {
    m_db.execute("UPDATE meta SET value = CAST(value AS INTEGER) + 1 WHERE key = 'codes_version'");
}

// Gives 0 when the row is missing.
std::int64_t TallyStore::codesVersion() {
    auto s = m_db.prepare("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'codes_version'");
    return s.step() ? s.integer(0) : 0;
}

// count(*) always yields exactly one row, so the unchecked step is enough.
std::int64_t TallyStore::codeCount() {
    auto s = m_db.prepare("SELECT count(*) FROM tally");
    s.step();
    return s.integer(0);
}

// A boundary k records the id at list position k*stride, counting from 0 at the newest code. For
// example, take offset 2S+50 with stride S and nothing learned yet. wanted is 2, and the scan
// reads positions 0 to 2S, keeping the ids at 0, S and 2S as boundaries 0 to 2. index becomes 2,
// top becomes the id at position 2S, and skip becomes 50.
nlohmann::json TallyStore::codePage(std::int64_t offset, std::int64_t limit, std::int64_t now) {
    // The page's first id: `skip` ids on from the id `top` (the top of the list without
    // boundaries). Ids are counted in the narrow index of ids; only the page's own rows are
    // read in full.
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t skip = offset;
    if (m_boundaries) {
        constexpr std::int64_t stride = PageBoundaries::stride;
        // Boundaries are looked up and learned under the current version, so they describe the
        // present set of ids.
        const std::int64_t version = codesVersion();
        const std::optional<PageBoundaries::Boundary> known = m_boundaries->nearest(version, offset);
        std::int64_t index = known ? known->index : -1;
        std::int64_t id = known ? known->id : top;
        const std::int64_t wanted = offset / stride;
        if (index < wanted) {
            // Read on from the deepest known boundary to the page's, keeping the boundaries
            // passed: the next page this deep starts from them.
            std::int64_t position = index < 0 ? 0 : index * stride + 1;
            auto scan = m_db.prepare(
                "SELECT id FROM tally INDEXED BY tally_ids WHERE id < ?1 ORDER BY id DESC LIMIT ?2");
            // The LIMIT stops the scan at position wanted*stride exactly, the last boundary the
            // page needs.
            scan.bind(1, index < 0 ? top : id).bind(2, wanted * stride - position + 1);
            std::vector<std::int64_t> passed;
            while (scan.step()) {
                if (position % stride == 0) {
                    passed.push_back(scan.integer(0));
                }
                ++position;
            }
            // On a list shorter than the page's boundary, passed holds fewer ids, and index stops
            // at the deepest boundary that exists.
            m_boundaries->learn(version, index + 1, passed);
            if (!passed.empty()) {
                index += static_cast<std::int64_t>(passed.size());
                id = passed.back();
            }
        }
        // With no boundary at all (an empty table), top stays at the maximum and skip stays the
        // full offset, which yields an empty page.
        if (index >= 0) {
            top = id;
            skip = offset - index * stride; // under `stride`, unless the page lies past the end
        }
    }
    // The inner select chooses the page's ids from the narrow index alone, and only those rows are
    // joined and read in full. The <= makes the boundary row itself position 0 of the count.
    auto s = m_db.prepare(codeQuery("WHERE t.id IN (SELECT id FROM tally INDEXED BY tally_ids WHERE id <= ?3 "
                                    "ORDER BY id DESC LIMIT ?1 OFFSET ?2) ORDER BY t.id DESC"));
    s.bind(1, limit).bind(2, skip).bind(3, top);
    return codeList(s, now);
}

std::shared_ptr<CodeListStream> TallyStore::codesByGroup(std::int64_t groupId, std::int64_t now) {
    return codeListStream("t.groupid = ?1", groupId, now);
}

// Uses the same strict < as the expire flag in codeFromRow and as deleteExpired, so all three pick
// the same codes.
std::shared_ptr<CodeListStream> TallyStore::codesExpired(std::int64_t now) {
    return codeListStream("t.endtime IS NOT NULL AND t.endtime < ?1", now, now);
}

std::shared_ptr<CodeListStream> TallyStore::codesByState(std::int64_t state, std::int64_t now) {
    return codeListStream("t.state = ?1", state, now);
}

std::shared_ptr<CodeListStream> TallyStore::codesByOpen(std::int64_t open, std::int64_t now) {
    return codeListStream("t.open = ?1", open, now);
}

// One pattern is tried against the code, hint, remark and group name, and a row matches if any of
// them does. Results come newest first, at most limit of them. SQLite's LIKE ignores case only for
// ASCII letters.
nlohmann::json TallyStore::searchCodes(const std::string& key, std::int64_t limit, std::int64_t now) {
    auto s = m_db.prepare(codeQuery("WHERE t.tally LIKE ?1 ESCAPE '\\' OR t.hint LIKE ?1 ESCAPE '\\' "
                                    "OR t.remark LIKE ?1 ESCAPE '\\' OR g.name LIKE ?1 ESCAPE '\\' "
                                    "ORDER BY t.id DESC LIMIT ?2"));
    s.bind(1, likePattern(key)).bind(2, limit);
    return codeList(s, now);
}

// Gives nullopt when no code has this id.
std::optional<nlohmann::json> TallyStore::code(std::int64_t id, std::int64_t now) {
    auto s = m_db.prepare(codeQuery("WHERE t.id = ?1"));
    s.bind(1, id);
    if (!s.step()) {
        return std::nullopt;
    }
    return codeFromRow(s, now);
}

// Returns the number of rows deleted; the version is bumped only when that number is above 0.
int TallyStore::deleteWhere(const char* condition, std::int64_t value) {
    // The condition is one of the fixed texts below; only the value comes from outside, bound.
    auto s = m_db.prepare(std::string("DELETE FROM tally WHERE ") + condition);
    s.bind(1, value);
    return runCodesChange(s);
}

int TallyStore::deleteCode(std::int64_t id) {
    return deleteWhere("id = ?1", id);
}

int TallyStore::deleteByGroup(std::int64_t groupId) {
    return deleteWhere("groupid = ?1", groupId);
}

int TallyStore::deleteExpired(std::int64_t now) {
    return deleteWhere("endtime IS NOT NULL AND endtime < ?1", now);
}

int TallyStore::deleteByState(std::int64_t state) {
    return deleteWhere("state = ?1", state);
}

int TallyStore::deleteByOpen(std::int64_t open) {
    return deleteWhere("open = ?1", open);
}

// The read and the write share one transaction, so the row cannot change between them. Returns
// false only when the id does not exist. State 0 clears both times. Any other state is stored as
// 1. A begin time that is already set is kept. Without one, the code starts now, and its end
// becomes now plus duration in unit, unless an end was already set. A code with a begin but no end
// keeps no end.
bool TallyStore::setState(std::int64_t id, std::int64_t state, std::int64_t now) {
    bool found = false;
    m_db.transaction([&] {
        auto read = m_db.prepare("SELECT begintime, endtime, duration, unit FROM tally WHERE id = ?1");
        read.bind(1, id);
        if (!read.step()) {
            return;
        }
        found = true;
        if (state == 0) {
            auto reset =
                m_db.prepare("UPDATE tally SET state = 0, begintime = NULL, endtime = NULL WHERE id = ?1");
            reset.bind(1, id).run();
            return;
        }
        std::optional<std::int64_t> begin = read.optionalInteger(0);
        std::optional<std::int64_t> end = read.optionalInteger(1);
        if (!begin) {
            begin = now;
            if (!end) {
                end = TimeText::add(now, read.text(3), static_cast<int>(read.integer(2)));
            }
        }
        auto use = m_db.prepare("UPDATE tally SET state = 1, begintime = ?2, endtime = ?3 WHERE id = ?1");
        use.bind(1, id).bind(2, begin).bind(3, end).run();
    });
    return found;
}

// Returns how many codes of the group were changed; 0 when the group has none.
int TallyStore::resetStateByGroup(std::int64_t groupId) {
    auto s = m_db.prepare("UPDATE tally SET state = 0, begintime = NULL, endtime = NULL WHERE groupid = ?1");
    s.bind(1, groupId);
    return runChange(s);
}

// false when no code has this id. A row whose value already matched still counts as changed.
bool TallyStore::setOpen(std::int64_t id, std::int64_t open) {
    auto s = m_db.prepare("UPDATE tally SET open = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, open);
    return runChange(s) > 0;
}

bool TallyStore::setEndtime(std::int64_t id, std::int64_t endtime) {
    auto s = m_db.prepare("UPDATE tally SET endtime = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, endtime);
    return runChange(s) > 0;
}

bool TallyStore::setGroup(std::int64_t id, std::int64_t groupId) {
    auto s = m_db.prepare("UPDATE tally SET groupid = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, groupId);
    return runChange(s) > 0;
}

bool TallyStore::setHint(std::int64_t id, const std::string& hint) {
    auto s = m_db.prepare("UPDATE tally SET hint = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, std::string_view(hint));
    return runChange(s) > 0;
}

bool TallyStore::setRemark(std::int64_t id, const std::string& remark) {
    auto s = m_db.prepare("UPDATE tally SET remark = ?2 WHERE id = ?1");
    s.bind(1, id).bind(2, std::string_view(remark));
    return runChange(s) > 0;
}

// The whole batch is one transaction. With mark set, each code gets the unit's letter as a prefix.
// ON CONFLICT DO NOTHING turns a clash with an existing code into zero changes, which triggers
// another try. Either failure throws out of the transaction body, and randomFailed records which
// of the two it was. The version is bumped once per batch, even when count is 0.
std::optional<nlohmann::json> TallyStore::generate(const std::string& unit, std::int64_t duration,
                                                   std::int64_t count, std::int64_t groupId, bool mark,
                                                   const std::string& hint, std::int64_t now) {
    std::vector<std::int64_t> ids;
    bool randomFailed = false;
    m_db.transaction([&] {
        auto insert = m_db.prepare("INSERT INTO tally(tally, createtime, duration, unit, groupid, hint) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(tally) DO NOTHING");
        const std::optional<char> prefix =
            mark ? std::optional<char>(CodeMaker::unitLetter(unit)) : std::optional<char>();
        for (std::int64_t i = 0; i < count; ++i) {
            bool stored = false;
            // With 80 random bits a clash practically never happens; a few tries settle it.
            for (int attempt = 0; attempt < 8 && !stored; ++attempt) {
                const std::optional<std::string> text = CodeMaker::make(prefix);
                if (!text) {
                    randomFailed = true;
                    throw SqliteError(0, "random source failed");
                }
                // Resetting lets the prepared insert run again with new bindings.
                insert.reset();
                insert.bind(1, std::string_view(*text))
                    .bind(2, now)
                    .bind(3, duration)
                    .bind(4, std::string_view(unit))
                    .bind(5, groupId)
                    .bind(6, std::string_view(hint));
                insert.run();
                stored = m_db.changes() > 0;
            }
            if (!stored) {
                throw SqliteError(0, "no unique code after several tries");
            }
            // Reached only after a stored insert, so the last insert id is that code's.
            ids.push_back(m_db.lastInsertId());
        }
        codesChanged();
    });
    if (randomFailed) {
        return std::nullopt;
    }
    // Codes are read back by id after the transaction, so the answer shows the stored rows as
    // formatted by codeFromRow.
    nlohmann::json list = nlohmann::json::array();
    for (const std::int64_t id : ids) {
        if (auto one = code(id, now)) {
            list.push_back(std::move(*one));
        }
    }
    return list;
}

// Gives one result per input line, in input order. A line seen earlier in the batch is marked
// Repeated without touching the database, so a code listed twice gives Deleted and then Repeated,
// not NotFound. The version is bumped only if at least one code was deleted.
std::vector<TallyStore::BatchResult> TallyStore::batchDelete(const std::vector<std::string>& lines) {
    std::vector<BatchResult> results;
    results.reserve(lines.size());
    m_db.transaction([&] {
        auto remove = m_db.prepare("DELETE FROM tally WHERE tally = ?1");
        // Views into `lines`, which outlives the set: up to 10,000 codes, no copies.
        std::unordered_set<std::string_view> seen;
        seen.reserve(lines.size());
        for (const std::string& line : lines) {
            if (!seen.insert(line).second) {
                results.push_back(BatchResult::Repeated);
                continue;
            }
            remove.reset();
            remove.bind(1, std::string_view(line));
            remove.run();
            results.push_back(m_db.changes() > 0 ? BatchResult::Deleted : BatchResult::NotFound);
        }
        if (std::find(results.begin(), results.end(), BatchResult::Deleted) != results.end()) {
            codesChanged();
        }
    });
    return results;
}

// Ordered by id, which is the order groups were created in.
nlohmann::json TallyStore::groups() {
    auto s = m_db.prepare("SELECT id, name FROM tally_group ORDER BY id");
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) {
        list.push_back({{"id", s.integer(0)}, {"name", s.text(1)}});
    }
    return list;
}

bool TallyStore::groupExists(std::int64_t groupId) {
    auto s = m_db.prepare("SELECT 1 FROM tally_group WHERE id = ?1");
    s.bind(1, groupId);
    return s.step();
}

std::int64_t TallyStore::codesInGroup(std::int64_t groupId) {
    auto s = m_db.prepare("SELECT count(*) FROM tally WHERE groupid = ?1");
    s.bind(1, groupId);
    s.step();
    return s.integer(0);
}

// Gives nullopt when the name is already used. The transaction ties changes() and the last insert
// id to this one insert.
std::optional<std::int64_t> TallyStore::insertGroup(const std::string& name) {
    std::optional<std::int64_t> id;
    m_db.transaction([&] {
        auto s = m_db.prepare("INSERT INTO tally_group(name) VALUES(?1) ON CONFLICT(name) DO NOTHING");
        s.bind(1, std::string_view(name)).run();
        if (m_db.changes() > 0) {
            id = m_db.lastInsertId();
        }
    });
    return id;
}

// The checks and the update share one transaction. Renaming a group to its own name passes,
// because the taken check leaves out the group's own id.
TallyStore::RenameResult TallyStore::renameGroup(std::int64_t groupId, const std::string& name) {
    RenameResult result = RenameResult::Renamed;
    m_db.transaction([&] {
        if (!groupExists(groupId)) {
            result = RenameResult::NoSuchGroup;
            return;
        }
        auto taken = m_db.prepare("SELECT 1 FROM tally_group WHERE name = ?1 AND id <> ?2");
        taken.bind(1, std::string_view(name)).bind(2, groupId);
        if (taken.step()) {
            result = RenameResult::NameTaken;
            return;
        }
        auto s = m_db.prepare("UPDATE tally_group SET name = ?2 WHERE id = ?1");
        s.bind(1, groupId).bind(2, std::string_view(name)).run();
    });
    return result;
}

// false when no group has this id.
bool TallyStore::deleteGroup(std::int64_t groupId) {
    auto s = m_db.prepare("DELETE FROM tally_group WHERE id = ?1");
    s.bind(1, groupId);
    return runChange(s) > 0;
}

// Falls back to defaults if the single row is missing, although the schema inserts it.
nlohmann::json TallyStore::common() {
    auto s = m_db.prepare("SELECT endtip, title FROM common WHERE id = 1");
    if (!s.step()) {
        return {{"endtip", 0}, {"title", ""}};
    }
    return {{"endtip", s.integer(0)}, {"title", s.text(1)}};
}

void TallyStore::setEndtip(std::int64_t endtip) {
    auto s = m_db.prepare("UPDATE common SET endtip = ?1 WHERE id = 1");
    s.bind(1, endtip);
    runChange(s);
}

void TallyStore::setTitle(const std::string& title) {
    auto s = m_db.prepare("UPDATE common SET title = ?1 WHERE id = 1");
    s.bind(1, std::string_view(title));
    runChange(s);
}

// groupId 0 means the global notice, and any other value means that group's notice. The global one
// carries the account as uid, and a group's carries its groupid. nullopt until one has been set.
std::optional<nlohmann::json> TallyStore::notice(std::int64_t groupId) {
    auto s = groupId == 0
                 ? m_db.prepare("SELECT content, url, state, compel FROM notice WHERE id = 1")
                 : m_db.prepare("SELECT content, url, state, compel FROM notice_group WHERE groupid = ?1");
    if (groupId != 0) {
        s.bind(1, groupId);
    }
    if (!s.step()) {
        return std::nullopt;
    }
    nlohmann::json notice = {
        {"content", s.text(0)}, {"url", s.text(1)}, {"state", s.integer(2)}, {"compel", s.integer(3)}};
    if (groupId == 0) {
        notice["uid"] = m_account;
    } else {
        notice["groupid"] = groupId;
    }
    return notice;
}

// An upsert on the single global row or on the group's row. The global statement has no ?1, so
// binding it is skipped.
void TallyStore::setNotice(std::int64_t groupId, const Notice& notice) {
    auto s = groupId == 0 ? m_db.prepare("INSERT INTO notice(id, content, url, state, compel) "
                                         "VALUES(1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO UPDATE SET "
                                         "content = ?2, url = ?3, state = ?4, compel = ?5")
                          : m_db.prepare("INSERT INTO notice_group(groupid, content, url, state, compel) "
                                         "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(groupid) DO UPDATE SET "
                                         "content = ?2, url = ?3, state = ?4, compel = ?5");
    if (groupId != 0) {
        s.bind(1, groupId);
    }
    s.bind(2, std::string_view(notice.content))
        .bind(3, std::string_view(notice.url))
        .bind(4, notice.state)
        .bind(5, notice.compel);
    runChange(s);
}

// Same split as notice: 0 for the global jump, any other value for a group's. nullopt until one
// has been set.
std::optional<nlohmann::json> TallyStore::jump(std::int64_t groupId) {
    auto s = groupId == 0 ? m_db.prepare("SELECT name, url, state FROM jump WHERE id = 1")
                          : m_db.prepare("SELECT name, url, state FROM jump_group WHERE groupid = ?1");
    if (groupId != 0) {
        s.bind(1, groupId);
    }
    if (!s.step()) {
        return std::nullopt;
    }
    nlohmann::json jump = {{"name", s.text(0)}, {"url", s.text(1)}, {"state", s.integer(2)}};
    if (groupId == 0) {
        jump["uid"] = m_account;
    } else {
        jump["groupid"] = groupId;
    }
    return jump;
}

void TallyStore::setJump(std::int64_t groupId, const Jump& jump) {
    auto s = groupId == 0
                 ? m_db.prepare("INSERT INTO jump(id, name, url, state) VALUES(1, ?2, ?3, ?4) "
                                "ON CONFLICT(id) DO UPDATE SET name = ?2, url = ?3, state = ?4")
                 : m_db.prepare("INSERT INTO jump_group(groupid, name, url, state) VALUES(?1, ?2, ?3, ?4) "
                                "ON CONFLICT(groupid) DO UPDATE SET name = ?2, url = ?3, state = ?4");
    if (groupId != 0) {
        s.bind(1, groupId);
    }
    s.bind(2, std::string_view(jump.name)).bind(3, std::string_view(jump.url)).bind(4, jump.state);
    runChange(s);
}

// At most 366 days that have a count above 0, ordered by the day text, highest first.
nlohmann::json TallyStore::launches() {
    auto s = m_db.prepare("SELECT day, count FROM launch_day WHERE count > 0 ORDER BY day DESC LIMIT 366");
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) {
        list.push_back({{"createtime", s.text(0)}, {"count", s.integer(1)}});
    }
    return list;
}

// Adds count to the day's existing total, or starts the day at count.
void TallyStore::addLaunches(const std::string& day, std::int64_t count) {
    auto s = m_db.prepare("INSERT INTO launch_day(day, count) VALUES(?1, ?2) "
                          "ON CONFLICT(day) DO UPDATE SET count = count + ?2");
    s.bind(1, std::string_view(day)).bind(2, count);
    runChange(s);
}

// Stores a complete code as given, with its times, state and open flag. Unlike generate, there is
// no ON CONFLICT clause, so a code text that already exists is refused by the UNIQUE constraint.
// The statement is bound outside the transaction and run inside it, together with the version
// bump.
std::int64_t TallyStore::insertCode(const NewCode& c) {
    auto s =
        m_db.prepare("INSERT INTO tally(tally, createtime, begintime, endtime, duration, unit, groupid, "
                     "state, open, launch, remark, hint) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                     "?11, ?12)");
    s.bind(1, std::string_view(c.tally))
        .bind(2, c.createtime)
        .bind(3, c.begintime)
        .bind(4, c.endtime)
        .bind(5, c.duration)
        .bind(6, std::string_view(c.unit))
        .bind(7, c.groupId)
        .bind(8, c.state)
        .bind(9, c.open)
        .bind(10, c.launch)
        .bind(11, std::string_view(c.remark))
        .bind(12, std::string_view(c.hint));
    std::int64_t id = 0;
    m_db.transaction([&] {
        s.run();
        id = m_db.lastInsertId();
        codesChanged();
    });
    return id;
}

} // namespace tally::service
