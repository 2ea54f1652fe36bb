#pragma once

#include "service/RequestParams.h"
#include "service/SecodeVault.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"
#include "service/SessionRegistry.h"
#include "service/SqliteDatabase.h"
#include "service/TallyStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tally::service {

// The whole web API without the network: a request in, an answer out. The HTTPS server calls
// handle() from its one thread; tests may call it directly.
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

    // What a handler returns: the envelope's code, message and data (null = no data).
    struct Reply {
        int code = 0;
        std::string message;
        nlohmann::json data;
        std::string setCookie;
    };
    using Handler = Reply (TallyService::*)(const RequestParams&, const ServiceRequest&);

private:
    struct Route {
        std::string_view name; // the path after "/auth/"
        std::string_view method;
        bool needsSession;
        Handler handler;
    };
    static const Route* findRoute(std::string_view name);

    std::int64_t now() const;
    void log(const std::string& line) const;
    bool hasSession(const ServiceRequest& request);
    static ServiceAnswer envelope(int status, const Reply& reply);
    std::optional<ServiceAnswer> outsideService(const std::string& path, const std::string& query,
                                                const ServiceRequest& request);

    // The operations, one per path.
    Reply heartbeat(const RequestParams&, const ServiceRequest&);
    Reply verifySecode(const RequestParams&, const ServiceRequest&);
    Reply tallyListByPage(const RequestParams&, const ServiceRequest&);
    Reply tallyListByGroupID(const RequestParams&, const ServiceRequest&);
    Reply tallyListByExpire(const RequestParams&, const ServiceRequest&);
    Reply tallyListByState(const RequestParams&, const ServiceRequest&);
    Reply tallyListByOpen(const RequestParams&, const ServiceRequest&);
    Reply deleteTallyByGroupID(const RequestParams&, const ServiceRequest&);
    Reply deleteTallyByExpire(const RequestParams&, const ServiceRequest&);
    Reply deleteTallyByOpen(const RequestParams&, const ServiceRequest&);
    Reply deleteTallyByState(const RequestParams&, const ServiceRequest&);
    Reply updateStateByGroupIDAndUID(const RequestParams&, const ServiceRequest&);
    Reply deleteTally(const RequestParams&, const ServiceRequest&);
    Reply updateOpen(const RequestParams&, const ServiceRequest&);
    Reply updateEndtime(const RequestParams&, const ServiceRequest&);
    Reply updateState(const RequestParams&, const ServiceRequest&);
    Reply updateGroupIDByID(const RequestParams&, const ServiceRequest&);
    Reply updateHint(const RequestParams&, const ServiceRequest&);
    Reply updateRemark(const RequestParams&, const ServiceRequest&);
    Reply queryTally(const RequestParams&, const ServiceRequest&);
    Reply searchTally(const RequestParams&, const ServiceRequest&);
    Reply groupList(const RequestParams&, const ServiceRequest&);
    Reply insertGroup(const RequestParams&, const ServiceRequest&);
    Reply updateGroupName(const RequestParams&, const ServiceRequest&);
    Reply deleteGroup(const RequestParams&, const ServiceRequest&);
    Reply insertTally(const RequestParams&, const ServiceRequest&);
    Reply batchDeleteTally(const RequestParams&, const ServiceRequest&);
    Reply queryCommon(const RequestParams&, const ServiceRequest&);
    Reply updateCommonEndtip(const RequestParams&, const ServiceRequest&);
    Reply updateCommonTitle(const RequestParams&, const ServiceRequest&);
    Reply queryNotice(const RequestParams&, const ServiceRequest&);
    Reply updateNotice(const RequestParams&, const ServiceRequest&);
    Reply queryNoticeGroupByGroupID(const RequestParams&, const ServiceRequest&);
    Reply updateNoticeGroup(const RequestParams&, const ServiceRequest&);
    Reply queryJump(const RequestParams&, const ServiceRequest&);
    Reply updateJump(const RequestParams&, const ServiceRequest&);
    Reply queryJumpGroupByGroupID(const RequestParams&, const ServiceRequest&);
    Reply updateJumpGroup(const RequestParams&, const ServiceRequest&);
    Reply launchList(const RequestParams&, const ServiceRequest&);

    // Shared steps of several operations.
    Reply saveNotice(std::int64_t groupId, const RequestParams& params);
    Reply saveJump(std::int64_t groupId, const RequestParams& params);
    Reply codeUpdate(const RequestParams& params, const char* key, std::int64_t min, std::int64_t max,
                     const std::function<bool(std::int64_t id, std::int64_t value)>& apply,
                     const char* success);

    Settings m_settings;
    SqliteDatabase m_db;
    std::unique_ptr<TallyStore> m_store;
    std::unique_ptr<SecodeVault> m_vault;
    SessionRegistry m_sessions;
};

} // namespace tally::service
