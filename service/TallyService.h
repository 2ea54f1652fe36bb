#pragma once

#include "service/OperationReply.h"
#include "service/RequestParams.h"
#include "service/SecodeVault.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"
#include "service/SessionRegistry.h"
#include "service/SqliteDatabase.h"
#include "service/StoreReaderPool.h"
#include "service/TallyStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tally::service {

namespace operations {
struct Route;
}

// The whole web API without the network: a request in, an answer out. handle() may run on
// several threads at once: operations that only read run on a connection of their own from a
// pool of readers, and operations that change anything take turns on the one writer. The
// operations themselves live by area in the *Operations files, listed in OperationTable.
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
        // How long a change waits for the database while another process holds it.
        std::chrono::milliseconds busyWait = std::chrono::seconds(5);
        Clock clock;     // empty = the system clock
        LogSink logSink; // empty = standard error
    };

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
    // What the body of a request may take before it is read, judged from its head alone: a body
    // is read only for a request that may be answered. A client without a session reserves
    // nothing that the owner needs; the security code, which has no session yet, has a small
    // allowance of its own.
    enum class BodyAdmission { SharedBudget, LoginAllowance, Refused };
    BodyAdmission bodyAdmission(const ServiceRequest& head);
    // Names the request's session without revealing its token; empty without a valid session.
    std::string sessionKey(const ServiceRequest& request);
    // A failure after an answer began (a long list that could not be read on): logged, as the
    // client sees only a connection cut short. Never carries request data.
    void reportFailure(const std::string& what) const { log(what); }

private:
    std::int64_t now() const;
    void log(const std::string& line) const;
    bool hasSession(const ServiceRequest& request);
    operations::Reply dispatch(const operations::Route& route, const RequestParams& params);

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
