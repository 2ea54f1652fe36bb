#pragma once

#include "service/BodyBudget.h"
#include "service/LongAnswerSlots.h"
#include "service/PiecesBody.h"
#include "service/RequestHeadScanner.h"
#include "service/RequestLane.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/flat_static_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <memory>
#include <optional>

namespace tally::service {

class ConnectionRegistry;
class TallyService;

// The lanes of work that is slow or grows with the data, shared by every connection of a
// server, the slots of long answers held in memory, and the memory of request bodies in flight.
struct RequestLanes {
    RequestLane securityCodes;
    RequestLane longAnswers;
    RequestLane writes;
    RequestLane searches;
    RequestLane deepPages;
    RequestLane pictures;
    // The next piece of a long answer being sent, read from the store: short work, one piece
    // per answer at a time, so as many places as long answers may be held.
    RequestLane answerPieces;
    LongAnswerSlots longAnswerMemory;
    BodyBudget bodyMemory;
    // What a body may take beyond the minimum rate of HttpsSession::bodyMinimumRate.
    std::chrono::milliseconds bodyGrace;
};

// One TLS connection: handshake, then requests one after another (keep-alive), each handed to
// the service and answered. Small reads are answered on the server's threads; other work goes
// to its lane and its answer comes back to the connection. Every step has a time limit, so a
// silent peer cannot hold it. All its steps run on the strand of its socket; connections run in
// parallel on the server's threads. It tells the registry whenever it starts or stops waiting on
// its peer or in a lane. A request head that cannot be read is answered with its status and the
// connection closed, so a client can tell a refusal from a network fault. A body is read only for
// a request that may be answered (one with a session, or a security code's few bytes), once the
// shared budget of bodies in flight has room for it; it counts against the budget until its
// request has been answered, and must arrive at a minimum rate.
class HttpsSession : public std::enable_shared_from_this<HttpsSession> {
public:
    static constexpr std::size_t bodyLimit = 1024 * 1024;
    // The request line and every header together, however the peer cuts its writes.
    static constexpr std::size_t headLimit = 16 * 1024;
    // A security code's form body ("secode=1234"), read without a session.
    static constexpr std::size_t loginBodyLimit = 256;
    // The slowest a body may arrive, in bytes a second of its length, after a grace (see
    // RequestLanes::bodyGrace).
    static constexpr std::uint64_t bodyMinimumRate = 64 * 1024;
    static constexpr std::size_t fieldLimit = 100;
    static constexpr std::size_t targetLimit = 8 * 1024;
    // What a refusal for lack of room asks the client to wait before trying again.
    static constexpr int retryAfterSeconds = 5;

    HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, TallyService& service,
                 ConnectionRegistry& registry, RequestLanes& lanes);
    ~HttpsSession();
    HttpsSession(const HttpsSession&) = delete;
    HttpsSession& operator=(const HttpsSession&) = delete;

    void start();
    // The peer's address, as the registry counts connections by it.
    const std::string& peer() const { return m_peer; }
    // Ends the connection at once, without a TLS goodbye: the registry needs its place, or a
    // long answer's slot is wanted. Safe from any thread.
    void evict();

private:
    void read();
    void readHead();
    void onHeadPart(boost::beast::error_code ec);
    // The head has arrived: refuses what cannot be served, else reads the body.
    void onHead();
    // A request whose body will not be read (no session): answered from its head, then closed.
    void answerWithoutBody();
    ServiceRequest headOf(
        const boost::beast::http::request_parser<boost::beast::http::string_body>::value_type& request) const;
    void onRead(boost::beast::error_code ec);
    // Hands a request to its lane; the answer comes back on this connection's strand.
    void answerInLane(RequestLane& lane, bool longAnswer, ServiceRequest request, bool keepAlive);
    // Whether the peer has left or the connection was evicted: a job for it is skipped.
    bool gone();
    // A refusal in the envelope, the connection closed after it.
    void refuse(unsigned status, const char* message, int retryAfter = 0);
    void refuseBusy();
    // Whether a read failed on what the peer sent (answered 400), not on the peer going away.
    static bool isMalformed(boost::beast::error_code ec);
    void answer(ServiceAnswer result, bool keepAlive);
    void writeSome(bool closeAfter);
    // The piece of a long answer written last is out: the next is read in its lane.
    void readPiece(bool closeAfter);
    // nullopt when the list could not be read on or the peer has gone.
    void onPiece(std::optional<std::string> piece, bool closeAfter);
    void onWrite(bool close, boost::beast::error_code ec);
    void close();
    // Reads and drops what the peer still sends after a refusal, up to a limit.
    void drain(std::size_t drained);

    boost::beast::ssl_stream<boost::beast::tcp_stream> m_stream;
    // Holds one head at most: what arrives of a head beyond the limit is never read.
    boost::beast::flat_static_buffer<headLimit> m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    RequestHeadScanner m_headScanner;
    // Bytes taken in for the head being read, and how far into the buffer they have been looked at.
    std::size_t m_headBytes = 0;
    std::size_t m_headScanned = 0;
    boost::beast::http::response<PiecesBody> m_response;
    std::optional<boost::beast::http::response_serializer<PiecesBody>> m_serializer;
    // The minimum transfer rate: from the answer's start, 30 s and 1 s per MiB of it so far.
    std::chrono::steady_clock::time_point m_answerStart;
    std::uint64_t m_answerBytes = 0;
    TallyService& m_service;
    ConnectionRegistry& m_registry;
    RequestLanes& m_lanes;
    // The request body's share of the budget, kept until the request has been answered.
    BodyBudget::Reservation m_bodyReservation;
    // The memory of a long answer, kept until the answer has been sent.
    LongAnswerSlots::Slot m_answerSlot;
    bool m_longAnswer = false;
    bool m_drainBeforeClose = false;
    std::atomic<bool> m_evicted{false};
    std::vector<char> m_drainBuffer;
    std::string m_peer;
};

} // namespace tally::service
