/*
 * Runs a TallyService over a database in a temporary folder (or at a given path) and serves it
 * through an HttpsServer on 127.0.0.1. The constructor opens the service first and starts the
 * server only if that succeeded; started() and error() report how far it got. The service reads
 * the time from m_now, which only advance() moves, and sends its log lines into m_log under
 * m_logMutex. Clients made here trust the shared test CA. store() lazily opens a second connection
 * to the same file for writing fixtures.
 */
#pragma once

#include "service/HttpsServer.h"
#include "service/SqliteDatabase.h"
#include "service/TallyService.h"
#include "service/TallyStore.h"
#include "tests/service/HttpsTestClient.h"
#include "tests/support/TestPki.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tally::servicetest {

// The real service on a free loopback port, in this process, over a temporary database. Its
// clock is ours: tests move time by setting it, never by waiting.
class ServiceHarness {
public:
    // The service is opened with this as its initial code, and verifiedClient posts it to open a
    // session.
    static constexpr const char* secode = "7391";
    // The value m_now starts from, so each new harness begins at the same instant.
    static constexpr std::int64_t startTime = 1'800'000'000;

    struct Options {
        bool seedDemo = false;
        int pageSize = 20;
        std::string databasePath; // empty = a new one in a temporary folder
        std::size_t maxConnections = 256;
        // Unlike most fields below, this one is always copied into the limits, so 0 reaches the
        // server as 0.
        unsigned longAnswers = 2;
        // 0 = the server's defaults.
        unsigned longAnswersHeld = 0;
        std::size_t laneQueue = 0;
        std::chrono::milliseconds laneWait{0};
        std::chrono::milliseconds stallGrace{0};
        std::size_t connectionsPerPeer = 0;
        std::size_t requestBodies = 0;
        // Copied even when 0, so this field never falls back to the server's default.
        std::size_t requestBodiesPerPeer = 0;
        std::chrono::milliseconds bodyGrace{0};
        // 0 = the service's own wait for a database held by another process.
        std::chrono::milliseconds busyWait{0};
        // The server's certificate chain and key; empty = the shared test PKI's.
        std::string certFile = {};
        std::string keyFile = {};
    };

    ServiceHarness() : ServiceHarness(Options{}) {}
    // m_server is built in the initializer list from m_service, which is declared before it and so
    // already constructed, though not yet opened.
    explicit ServiceHarness(const Options& options) : m_server(m_service, limitsOf(options)) {
        m_path =
            options.databasePath.empty() ? m_dir.filePath("tally.db").toStdString() : options.databasePath;
        service::TallyService::Settings settings;
        settings.databasePath = m_path;
        settings.pageSize = options.pageSize;
        settings.kdfIterations = 1000; // the real default is slow on purpose; tests need speed
        settings.initialSecode = std::string(secode);
        settings.seedDemo = options.seedDemo;
        if (options.busyWait.count() > 0) {
            settings.busyWait = options.busyWait;
        }
        // The service's notion of now is whatever m_now holds, so advance() is the only way time
        // passes for it.
        settings.clock = [this] { return m_now.load(); };
        // The lock pairs with log(), which copies the lines under the same mutex.
        settings.logSink = [this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
        std::string error;
        // If opening fails, the server is never started and error() holds the reason.
        m_started = m_service.open(settings, error);
        if (m_started) {
            const auto& pki = testsupport::TestPki::shared();
            const std::string cert =
                options.certFile.empty() ? pki.serverCertFile.toStdString() : options.certFile;
            const std::string key =
                options.keyFile.empty() ? pki.serverKeyFile.toStdString() : options.keyFile;
            // Port 0 lets the system pick a free port, which port() and base() then report.
            m_started = m_server.start("127.0.0.1", 0, cert, key, error);
        }
        m_error = error;
    }
    // Stops the server before any member is destroyed; the members then go in reverse order, the
    // fixture store first and the temporary folder last.
    ~ServiceHarness() { m_server.stop(); }

    bool started() const { return m_started; }
    const std::string& error() const { return m_error; }
    const std::string& databasePath() const { return m_path; }
    unsigned short port() const { return m_server.port(); }
    const service::RequestLanes& lanes() const { return m_server.lanes(); }
    // No trailing slash, so a target such as "//auth/x" keeps its double slash in the URL.
    std::string base() const { return "https://localhost:" + std::to_string(m_server.port()); }

    std::unique_ptr<HttpsTestClient> newClient() const {
        return std::make_unique<HttpsTestClient>(base(),
                                                 testsupport::TestPki::shared().caCertFile.toStdString());
    }
    // A client that has passed the security code.
    std::unique_ptr<HttpsTestClient> verifiedClient() const {
        auto client = newClient();
        // The answer is not checked; if the code were refused, the client would come back without
        // a session.
        client->send("POST", "//auth/verifySecodeApi", std::string("secode=") + secode);
        return client;
    }

    std::int64_t now() const { return m_now.load(); }
    // A single atomic add, so the service's clock reads the old or the new time, never a mix.
    void advance(std::int64_t seconds) { m_now += seconds; }

    std::vector<std::string> log() {
        std::lock_guard lock(m_logMutex);
        // Returns a copy, so callers can loop over it while the service keeps logging.
        return m_log;
    }

    // A second connection to the same file, for fixtures written straight into the store.
    service::TallyStore& store() {
        // Opened on first use only, so tests that never write fixtures never hold a second
        // connection.
        if (!m_fixtureStore) {
            std::string error;
            m_fixtureDb.open(m_path, error);
            m_fixtureStore = std::make_unique<service::TallyStore>(m_fixtureDb);
            // Runs createSchema on this connection before handing the store out.
            m_fixtureStore->createSchema();
        }
        return *m_fixtureStore;
    }

private:
    // Static because it runs in the initializer list, before the body opens the service. A zero or
    // empty option leaves the server's default in place.
    static service::HttpsServer::Limits limitsOf(const Options& options) {
        service::HttpsServer::Limits limits;
        limits.maxConnections = options.maxConnections;
        limits.longAnswers = options.longAnswers;
        if (options.longAnswersHeld > 0) {
            limits.longAnswersHeld = options.longAnswersHeld;
        }
        if (options.laneQueue > 0) {
            limits.laneQueue = options.laneQueue;
        }
        if (options.laneWait.count() > 0) {
            limits.laneWait = options.laneWait;
        }
        if (options.connectionsPerPeer > 0) {
            limits.connectionsPerPeer = options.connectionsPerPeer;
        }
        if (options.requestBodies > 0) {
            limits.requestBodies = options.requestBodies;
        }
        // Copied as is, zero included.
        limits.requestBodiesPerPeer = options.requestBodiesPerPeer;
        if (options.bodyGrace.count() > 0) {
            limits.bodyGrace = options.bodyGrace;
        }
        if (options.stallGrace.count() > 0) {
            limits.stallGrace = options.stallGrace;
        }
        return limits;
    }

    QTemporaryDir m_dir;
    std::string m_path;
    std::atomic<std::int64_t> m_now{startTime};
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    service::TallyService m_service;
    service::HttpsServer m_server;
    service::SqliteDatabase m_fixtureDb;
    std::unique_ptr<service::TallyStore> m_fixtureStore;
    bool m_started = false;
    std::string m_error;
};

} // namespace tally::servicetest
