#include "service/HttpsServer.h"

#include "service/HttpsSession.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <fstream>
#include <openssl/ssl.h>
#include <sys/resource.h>

namespace tally::service {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Half the descriptors the process may open, so that the database, the log and a burst of
// connections waiting to be accepted always find one.
std::size_t connectionCapWithinDescriptors(std::size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 2), 1, wanted);
}

unsigned serverThreads(unsigned wanted) {
    if (wanted > 0) {
        return wanted;
    }
    return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}

} // namespace

HttpsServer::HttpsServer(TallyService& service) : HttpsServer(service, Limits{}) {}

HttpsServer::HttpsServer(TallyService& service, Limits limits)
    : m_service(service), m_limits(limits), m_tls(asio::ssl::context::tls_server),
      m_connections({connectionCapWithinDescriptors(limits.maxConnections), limits.connectionsPerPeer,
                     limits.connectionsPerSession, limits.longAnswersPerSession}),
      m_lanes{{securityCodeChecks, limits.laneQueue, limits.laneWait},
              {limits.longAnswers, limits.laneQueue, limits.laneWait},
              {1, limits.laneQueue, limits.laneWait},
              {searches, limits.laneQueue, limits.laneWait},
              {deepPages, limits.laneQueue, limits.laneWait},
              {pictures, limits.laneQueue, limits.laneWait},
              {limits.longAnswersHeld, limits.laneQueue, limits.laneWait},
              {limits.longAnswersHeld, limits.stallGrace},
              BodyBudget(limits.requestBodies, limits.requestBodiesPerPeer),
              limits.bodyGrace},
      m_acceptStrand(asio::make_strand(m_io)), m_acceptor(m_acceptStrand), m_retryTimer(m_acceptStrand) {}

HttpsServer::~HttpsServer() {
    stop();
}

bool HttpsServer::start(const std::string& host, unsigned short port, const std::string& certFile,
                        const std::string& keyFile, std::string& error) {
    for (const std::string& file : {certFile, keyFile}) {
        if (!std::ifstream(file).good()) {
            error = "cannot read " + file;
            return false;
        }
    }
    boost::system::error_code ec;
    m_tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use,
                      ec);
    // TLS 1.3 keeps its own suites, all of them sound. For TLS 1.2 only ephemeral elliptic-curve
    // key exchange (forward secrecy) with AES-GCM or ChaCha20-Poly1305, for RSA and EC keys alike.
    SSL_CTX* native = m_tls.native_handle();
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                        "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                        "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305") != 1) {
        error = "cannot set the TLS protocols and ciphers";
        return false;
    }
    m_tls.use_certificate_chain_file(certFile, ec);
    if (ec) {
        error = "cannot load certificate " + certFile + ": " + ec.message();
        return false;
    }
    m_tls.use_private_key_file(keyFile, asio::ssl::context::pem, ec);
    if (ec) {
        error = "cannot load private key " + keyFile + ": " + ec.message();
        return false;
    }
    if (SSL_CTX_check_private_key(m_tls.native_handle()) != 1) {
        error = "the private key " + keyFile + " does not belong to the certificate " + certFile;
        return false;
    }

    tcp::resolver resolver(m_io);
    const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty()) {
        error = "cannot resolve " + host + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        m_acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        m_acceptor.close(ec);
        return false;
    }
    const tcp::endpoint bound = m_acceptor.local_endpoint(ec);
    m_port = bound.port();
    m_host = bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    asio::post(m_acceptStrand, [this] { accept(); });
    const unsigned threads = serverThreads(m_limits.threads);
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { m_io.run(); });
    }
    return true;
}

std::string HttpsServer::address() const {
    return m_host + ":" + std::to_string(m_port);
}

// Runs on the accepting strand. Each connection gets a strand of its own.
void HttpsServer::accept() {
    m_acceptor.async_accept(
        asio::make_strand(m_io), [this](boost::system::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) {
                return;
            }
            if (ec) {
                onAcceptError();
                return;
            }
            m_retryDelay = std::chrono::milliseconds(0);
            // Answers go out as the header and the body's pieces, each written on its own: with
            // Nagle's algorithm the last piece waits for the client's delayed ACK (40 ms on Linux).
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto session =
                std::make_shared<HttpsSession>(std::move(socket), m_tls, m_service, m_connections, m_lanes);
            if (m_connections.admit(session, session->peer())) {
                session->start();
            } // else every connection is busy with a request: this one is closed as it goes
            accept();
        });
}

// Accepting fails when the process is out of descriptors or memory; trying again at once would
// only spin. Free a descriptor by closing the connection that has waited longest on its peer,
// then wait a little longer after each failure in a row (up to a second) before trying again.
void HttpsServer::onAcceptError() {
    m_connections.evictLongestWaiting();
    m_retryDelay =
        std::clamp(m_retryDelay * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    m_retryTimer.expires_after(m_retryDelay);
    m_retryTimer.async_wait([this](boost::system::error_code ec) {
        if (!ec && m_acceptor.is_open()) {
            accept();
        }
    });
}

void HttpsServer::stop() {
    if (m_threads.empty()) {
        return;
    }
    asio::post(m_acceptStrand, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_retryTimer.cancel();
        m_io.stop();
    });
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
    m_lanes.longAnswerMemory.stop(); // a job waiting for a slot gives up, so its lane can stop
    for (RequestLane* lane :
         {&m_lanes.securityCodes, &m_lanes.longAnswers, &m_lanes.writes, &m_lanes.searches,
          &m_lanes.deepPages, &m_lanes.pictures, &m_lanes.answerPieces}) {
        lane->stop();
    }
}

} // namespace tally::service
