#pragma once

#include "service/RequestParams.h"
#include "service/SecodeVault.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"
#include "service/SessionRegistry.h"
#include "service/SqliteDatabase.h"
#include "service/StoreReaderPool.h"
#include "service/TallyStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tally::service {

// The whole web API without the network: a request in, an answer out. handle() may run on
// several threads at once: operations that only read run on a connection of their own from a
// pool of readers, and operations that change anything take turns on the one writer.
class TallyService {
public:
    using Clock = std::function<std::int64_t()>; // seconds since 1970
    using LogSink = std::function<void(const std::string&)>;

    struct Settings {
        std::string databasePath;
        int pageSize = 20;
        int kdfIterations = SecodeVault::defaultIterations;
        // Sets the security code when the database has none yet; ignored afterwards.
        std::optional<std::string> initialSecode;
        bool seedDemo = false;
        Clock clock;     // empty = the system clock
        LogSink logSink; // empty = standard error
    };

    static constexpr const char* sessionCookieName = "tally_session";
    static constexpr std::int64_t searchLimit = 200;
    static constexpr std::size_t batchLineLimit = 10000;

    TallyService();
    ~TallyService();
    TallyService(const TallyService&) = delete;
    TallyService& operator=(const TallyService&) = delete;

    // Opens the database, creates what is missing, sets the first security code, seeds demo
    // data. false with a readable error otherwise (the caller exits with status 2).
    bool open(const Settings& settings, std::string& error);

    ServiceAnswer handle(const ServiceRequest& request);

    // Where a request is answered: small reads at once, the rest in a lane of its own (see
    // RequestLane), so that slow work and work that grows with the data never take the threads
    // that small reads need. A request that will only be refused (unknown path, wrong method,
    // no session, a malformed page number) is answered at once.
    enum class Lane { Immediate, SecurityCode, LongAnswer, Write, Search, DeepPage, Picture };
    Lane laneOf(const ServiceRequest& request);
    // A page starting this many codes or more into the list is a deep one: skipping them costs.
    static constexpr std::int64_t deepPageOffset = 1000;
    // Names the request's session without revealing its token; empty without a valid session.
    std::string sessionKey(const ServiceRequest& request);

    // What a handler returns: the envelope's code, message and data (null = no data). A long
    // list comes as dataPieces instead, the data already written as JSON text.
    struct Reply {
        int code = 0;
        std::string message;
        nlohmann::json data;
        std::string setCookie;
        TallyStore::JsonPieces dataPieces;
    };
    // The store is the writer's for operations that change anything, a reader's otherwise.
    using Handler = Reply (TallyService::*)(const RequestParams&, TallyStore&);

private:
    struct Route {
        std::string_view name; // the path after "/auth/"
        std::string_view method;
        bool needsSession;
        Handler handler;
    };
    static const Route* findRoute(std::string_view name);
    // The operation a request target names, or nullptr for a path outside "/auth/".
    struct Target {
        std::string path;
        std::string query;
        const Route* route = nullptr;
    };
    static Target readTarget(const std::string& target);
    // The width and height of a picture path "/W/H/", or nullopt for any other path.
    static std::optional<std::pair<int, int>> pictureSize(const std::string& path);

    std::int64_t now() const;
    void log(const std::string& line) const;
    bool hasSession(const ServiceRequest& request);
    static ServiceAnswer envelope(int status, Reply reply);
    Reply dispatch(const Route& route, const RequestParams& params);
    std::optional<ServiceAnswer> outsideService(const std::string& path, const std::string& query,
                                                const ServiceRequest& request);

    // The operations, one per path.
    Reply heartbeat(const RequestParams&, TallyStore&);
    Reply verifySecode(const RequestParams&, TallyStore&);
    Reply tallyListByPage(const RequestParams&, TallyStore&);
    Reply tallyListByGroupID(const RequestParams&, TallyStore&);
    Reply tallyListByExpire(const RequestParams&, TallyStore&);
    Reply tallyListByState(const RequestParams&, TallyStore&);
    Reply tallyListByOpen(const RequestParams&, TallyStore&);
    Reply deleteTallyByGroupID(const RequestParams&, TallyStore&);
    Reply deleteTallyByExpire(const RequestParams&, TallyStore&);
    Reply deleteTallyByOpen(const RequestParams&, TallyStore&);
    Reply deleteTallyByState(const RequestParams&, TallyStore&);
    Reply updateStateByGroupIDAndUID(const RequestParams&, TallyStore&);
    Reply deleteTally(const RequestParams&, TallyStore&);
    Reply updateOpen(const RequestParams&, TallyStore&);
    Reply updateEndtime(const RequestParams&, TallyStore&);
    Reply updateState(const RequestParams&, TallyStore&);
    Reply updateGroupIDByID(const RequestParams&, TallyStore&);
    Reply updateHint(const RequestParams&, TallyStore&);
    Reply updateRemark(const RequestParams&, TallyStore&);
    Reply queryTally(const RequestParams&, TallyStore&);
    Reply searchTally(const RequestParams&, TallyStore&);
    Reply groupList(const RequestParams&, TallyStore&);
    Reply insertGroup(const RequestParams&, TallyStore&);
    Reply updateGroupName(const RequestParams&, TallyStore&);
    Reply deleteGroup(const RequestParams&, TallyStore&);
    Reply insertTally(const RequestParams&, TallyStore&);
    Reply batchDeleteTally(const RequestParams&, TallyStore&);
    Reply queryCommon(const RequestParams&, TallyStore&);
    Reply updateCommonEndtip(const RequestParams&, TallyStore&);
    Reply updateCommonTitle(const RequestParams&, TallyStore&);
    Reply queryNotice(const RequestParams&, TallyStore&);
    Reply updateNotice(const RequestParams&, TallyStore&);
    Reply queryNoticeGroupByGroupID(const RequestParams&, TallyStore&);
    Reply updateNoticeGroup(const RequestParams&, TallyStore&);
    Reply queryJump(const RequestParams&, TallyStore&);
    Reply updateJump(const RequestParams&, TallyStore&);
    Reply queryJumpGroupByGroupID(const RequestParams&, TallyStore&);
    Reply updateJumpGroup(const RequestParams&, TallyStore&);
    Reply launchList(const RequestParams&, TallyStore&);

    // Shared steps of several operations.
    Reply saveNotice(TallyStore& store, std::int64_t groupId, const RequestParams& params);
    Reply saveJump(TallyStore& store, std::int64_t groupId, const RequestParams& params);
    Reply codeUpdate(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                     const std::function<bool(std::int64_t id, std::int64_t value)>& apply,
                     const char* success);

    Settings m_settings;
    // The one writer: its connection, its store and the vault share it, one thread at a time.
    std::mutex m_writerMutex;
    SqliteDatabase m_db;
    std::unique_ptr<TallyStore> m_store;
    std::unique_ptr<SecodeVault> m_vault;
    std::unique_ptr<StoreReaderPool> m_readers;
    SessionRegistry m_sessions;
    mutable std::mutex m_logMutex;
};

} // namespace tally::service
