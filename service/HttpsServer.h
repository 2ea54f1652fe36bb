#pragma once

#include "service/ConnectionRegistry.h"
#include "service/HttpsSession.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tally::service {

class TallyService;

// Serves the service over HTTPS on a few threads of its own, each connection on a strand, so
// that one slow request holds up only its own connection. Long work (security codes, long
// answers, writes) runs in lanes of its own beside them. TLS 1.2 and 1.3 only; TLS 1.2 with
// forward secrecy and authenticated encryption only. The service must outlive the server.
class HttpsServer {
public:
    struct Limits {
        // Open connections at most; also kept below half the process's descriptor limit.
        std::size_t maxConnections = 256;
        // Threads that serve connections; 0 = one per processor, at least 4.
        unsigned threads = 0;
        // Long answers built at once; the rest wait in line for a place.
        unsigned longAnswers = 2;
        // Long answers held in memory at once, being built or sent (see LongAnswerSlots).
        unsigned longAnswersHeld = 3;
        // Requests waiting in each lane at most: as many as connections may be open by default,
        // so that a burst is refused (503) only when the cap is raised above it.
        std::size_t laneQueue = 256;
        // How long a request may wait in a lane for its turn before it is refused (503).
        std::chrono::milliseconds laneWait = std::chrono::seconds(60);
        // How long a peer may take nothing of its long answer before another answer may take
        // its slot.
        std::chrono::milliseconds stallGrace = std::chrono::seconds(2);
        // Shares of the connections and long answers that one address or one session may hold
        // (see ConnectionRegistry).
        std::size_t connectionsPerPeer = 192;
        std::size_t connectionsPerSession = 32;
        std::size_t longAnswersPerSession = 2;
        // Request bodies in flight, all connections together (see BodyBudget): a body that
        // does not fit is refused (503).
        std::size_t requestBodies = requestBodyBudget;
        // The part of it that the bodies from one address may hold; 0 = a third of it.
        std::size_t requestBodiesPerPeer = 0;
        // How long a body may take beyond a 64 KiB a second pace of its length before the
        // connection is cut: a body trickled in cannot hold its part of the budget for long.
        std::chrono::milliseconds bodyGrace = std::chrono::seconds(10);
    };
    // The memory that request bodies being read, handled or answered may take together: room for
    // 24 bodies of the largest size at once, while the stated memory ceiling still holds.
    static constexpr std::size_t requestBodyBudget = 24 * 1024 * 1024;
    // Security codes checked at once (each a slow hash).
    static constexpr unsigned securityCodeChecks = 2;
    // Searches, deep pages and pictures built at once, each kind in its own lane.
    static constexpr unsigned searches = 2;
    static constexpr unsigned deepPages = 2;
    static constexpr unsigned pictures = 2;

    explicit HttpsServer(TallyService& service);
    HttpsServer(TallyService& service, Limits limits);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Loads the certificate chain and key, binds host:port (port 0 = any free port) and starts
    // serving. false with a readable error otherwise.
    bool start(const std::string& host, unsigned short port, const std::string& certFile,
               const std::string& keyFile, std::string& error);
    // The address actually bound, for example "127.0.0.1:8443".
    std::string address() const;
    unsigned short port() const { return m_port; }
    std::size_t connectionCap() const { return m_connections.capacity(); }
    // Where requests are working and waiting, for watching the server from outside.
    const RequestLanes& lanes() const { return m_lanes; }
    // Stops accepting, drops open connections and joins the threads. Safe to call twice.
    void stop();

private:
    void accept();
    void onAcceptError();

    TallyService& m_service;
    Limits m_limits;
    // Declared before the io_context so that sessions, which die with it, go first.
    boost::asio::ssl::context m_tls;
    ConnectionRegistry m_connections;
    boost::asio::io_context m_io;
    // After the io_context, so that they go first: a job waiting in a lane holds a connection.
    RequestLanes m_lanes;
    boost::asio::strand<boost::asio::io_context::executor_type> m_acceptStrand;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retryTimer;
    std::chrono::milliseconds m_retryDelay{0};
    std::vector<std::thread> m_threads;
    unsigned short m_port = 0;
    std::string m_host;
};

} // namespace tally::service
