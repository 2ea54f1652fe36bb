#pragma once

#include "service/PiecesBody.h"
#include "service/RequestLane.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <optional>

namespace tally::service {

class ConnectionRegistry;
class TallyService;

// The lanes of long work, shared by every connection of a server.
struct RequestLanes {
    RequestLane securityCodes;
    RequestLane longAnswers;
    RequestLane writes;
};

// One TLS connection: handshake, then requests one after another (keep-alive), each handed to
// the service and answered. Small reads are answered on the server's threads; long work goes to
// its lane and its answer comes back to the connection. Every step has a time limit, so a silent
// peer cannot hold it. All its steps run on the strand of its socket; connections run in
// parallel on the server's threads. It tells the registry whenever it starts or stops waiting on
// its peer. A request head that cannot be read is answered with its status and the connection
// closed, so a client can tell a refusal from a network fault.
class HttpsSession : public std::enable_shared_from_this<HttpsSession> {
public:
    static constexpr std::size_t bodyLimit = 1024 * 1024;
    static constexpr std::size_t headLimit = 16 * 1024; // request line and headers
    static constexpr std::size_t targetLimit = 8 * 1024;

    HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, TallyService& service,
                 ConnectionRegistry& registry, RequestLanes& lanes);
    ~HttpsSession();
    HttpsSession(const HttpsSession&) = delete;
    HttpsSession& operator=(const HttpsSession&) = delete;

    void start();
    // Closes the connection at once, without a TLS goodbye: the registry needs its place.
    // Safe from any thread.
    void evict();

private:
    void read();
    void onRead(boost::beast::error_code ec);
    // Hands a request to its lane; the answer comes back on this connection's strand.
    void answerInLane(RequestLane& lane, bool keepsPlaceUntilSent, ServiceRequest request, bool keepAlive);
    // A refusal in the envelope, the connection closed after it.
    void refuse(unsigned status, const char* message);
    // The status for a request head the parser refused; 0 when the peer went away instead.
    unsigned statusForBrokenHead(boost::beast::error_code ec) const;
    void answer(ServiceAnswer result, bool keepAlive);
    void onWrite(bool close, boost::beast::error_code ec);
    void close();
    // Reads and drops what the peer still sends after a refusal, up to a limit.
    void drain(std::size_t drained);

    boost::beast::ssl_stream<boost::beast::tcp_stream> m_stream;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    boost::beast::http::response<PiecesBody> m_response;
    TallyService& m_service;
    ConnectionRegistry& m_registry;
    RequestLanes& m_lanes;
    // The place of a long answer in its lane, kept until the answer has been sent.
    RequestLane::Place m_lanePlace;
    bool m_drainBeforeClose = false;
    std::vector<char> m_drainBuffer;
    std::string m_peer;
};

} // namespace tally::service
