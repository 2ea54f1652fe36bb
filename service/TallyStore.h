#pragma once

#include "service/SqliteDatabase.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tally::service {

class CodeListStream;
class PageBoundaries;

// Everything the service keeps for its one customer: codes, groups, the common settings,
// notices, jump buttons and launch statistics. Callers check their input first; the store only
// binds it. Each change is one transaction. A store works through one connection and is used by
// one thread at a time: the service has one over its writer and one over each reader.
class TallyStore {
public:
    // `boundaries`, shared by the readers, lets a deep page start from a known id; without it
    // a page counts its offset from the top.
    explicit TallyStore(SqliteDatabase& db, PageBoundaries* boundaries = nullptr);

    // Creates what is missing; safe on every start. Loads the identity too.
    void createSchema();
    // Reads the app's name, id and account that every code record carries.
    void loadIdentity();

    // --- codes. Lists are newest first (highest id first), a stable order for paging.
    std::int64_t codeCount();
    // Codes offset+1 .. offset+limit of the list. Read from the nearest known page boundary
    // when the store has them, so a deep page costs what a shallow one does.
    nlohmann::json codePage(std::int64_t offset, std::int64_t limit, std::int64_t now);
    // Raised by every change that adds or removes codes, in its transaction: which state of
    // the list a snapshot sees.
    std::int64_t codesVersion();
    // The filter lists have no upper bound (a million codes are hundreds of megabytes of
    // text), so they come as the JSON text of the array, read from the store piece by piece
    // while it is sent: never the whole text, nor a tree of JSON values, in memory.
    std::shared_ptr<CodeListStream> codesByGroup(std::int64_t groupId, std::int64_t now);
    std::shared_ptr<CodeListStream> codesExpired(std::int64_t now);
    std::shared_ptr<CodeListStream> codesByState(std::int64_t state, std::int64_t now);
    std::shared_ptr<CodeListStream> codesByOpen(std::int64_t open, std::int64_t now);
    // One code of a query over the code columns (see the lists above) as JSON text.
    std::string codeText(const SqliteStatement& row, std::int64_t now) const;
    // Case-insensitive (ASCII) substring over code, hint, remark and group name; the key's LIKE
    // wildcards are escaped so "%" finds a percent sign, not everything.
    nlohmann::json searchCodes(const std::string& key, std::int64_t limit, std::int64_t now);
    std::optional<nlohmann::json> code(std::int64_t id, std::int64_t now);

    int deleteCode(std::int64_t id);
    int deleteByGroup(std::int64_t groupId);
    int deleteExpired(std::int64_t now);
    int deleteByState(std::int64_t state);
    int deleteByOpen(std::int64_t open);

    // State 0 makes a code as new: unused, no begin and no end time (validity starts again at
    // the next first use). State 1 marks it used and starts its validity now unless it has
    // already started. false when the code does not exist.
    bool setState(std::int64_t id, std::int64_t state, std::int64_t now);
    int resetStateByGroup(std::int64_t groupId);
    bool setOpen(std::int64_t id, std::int64_t open);
    bool setEndtime(std::int64_t id, std::int64_t endtime);
    bool setGroup(std::int64_t id, std::int64_t groupId);
    bool setHint(std::int64_t id, const std::string& hint);
    bool setRemark(std::int64_t id, const std::string& remark);

    // Makes count new codes in one transaction: all of them or none. nullopt when the random
    // source failed (nothing is stored then).
    std::optional<nlohmann::json> generate(const std::string& unit, std::int64_t duration, std::int64_t count,
                                           std::int64_t groupId, bool mark, const std::string& hint,
                                           std::int64_t now);
    // One result per line, in order. One transaction.
    enum class BatchResult { Deleted, NotFound, Repeated };
    std::vector<BatchResult> batchDelete(const std::vector<std::string>& lines);

    // --- groups, oldest first.
    nlohmann::json groups();
    bool groupExists(std::int64_t groupId);
    std::int64_t codesInGroup(std::int64_t groupId);
    // nullopt when a group of that name exists already.
    std::optional<std::int64_t> insertGroup(const std::string& name);
    enum class RenameResult { Renamed, NoSuchGroup, NameTaken };
    RenameResult renameGroup(std::int64_t groupId, const std::string& name);
    // Also removes the group's notice and jump button; callers refuse groups that hold codes.
    bool deleteGroup(std::int64_t groupId);

    // --- settings. The answer of the common settings never carries the security code.
    nlohmann::json common();
    void setEndtip(std::int64_t endtip);
    void setTitle(const std::string& title);

    struct Notice {
        std::string content;
        std::string url;
        std::int64_t state = 0;
        std::int64_t compel = 0;
    };
    struct Jump {
        std::string name;
        std::string url;
        std::int64_t state = 0;
    };
    // groupId 0 is the global one.
    std::optional<nlohmann::json> notice(std::int64_t groupId);
    void setNotice(std::int64_t groupId, const Notice& notice);
    std::optional<nlohmann::json> jump(std::int64_t groupId);
    void setJump(std::int64_t groupId, const Jump& jump);

    // Days with launches, newest first, at most one year of them.
    nlohmann::json launches();
    void addLaunches(const std::string& day, std::int64_t count);

    // Demo data and tests: a code with every field given.
    struct NewCode {
        std::string tally;
        std::int64_t createtime = 0;
        std::optional<std::int64_t> begintime;
        std::optional<std::int64_t> endtime;
        std::int64_t duration = 1;
        std::string unit = "day";
        std::int64_t groupId = 0;
        std::int64_t state = 0;
        std::int64_t open = 1;
        std::int64_t launch = 0;
        std::string remark;
        std::string hint;
    };
    std::int64_t insertCode(const NewCode& code);

    SqliteDatabase& database() { return m_db; }

private:
    nlohmann::json codeList(SqliteStatement& statement, std::int64_t now);
    std::shared_ptr<CodeListStream> codeListStream(std::string_view condition, std::int64_t value,
                                                   std::int64_t now);
    nlohmann::json codeFromRow(const SqliteStatement& statement, std::int64_t now) const;
    int runChange(SqliteStatement& statement);
    // Like runChange, for a change that may add or remove codes: raises the version when it did.
    int runCodesChange(SqliteStatement& statement);
    // Inside the change's transaction.
    void codesChanged();
    // Deletes the codes matching a fixed condition with one bound value (?1).
    int deleteWhere(const char* condition, std::int64_t value);

    SqliteDatabase& m_db;
    PageBoundaries* m_boundaries;
    std::string m_appName;
    std::string m_appId;
    std::int64_t m_account = 1;
};

} // namespace tally::service
