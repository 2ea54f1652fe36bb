#include "service/HttpsSession.h"

#include "service/ConnectionRegistry.h"
#include "service/TallyService.h"
#include "service/TextRules.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/string.hpp>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <poll.h>

namespace tally::service {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

namespace {

// Only `chunked`, alone, in one field: any other coding leaves the body's length unknown, and
// whatever follows could be read as a body or as the next request.
bool transferCodingIsSound(const http::request_parser<http::string_body>::value_type& request) {
    const auto codings = request.equal_range(http::field::transfer_encoding);
    if (codings.first == codings.second) {
        return true;
    }
    const beast::string_view value = codings.first->value();
    const std::string_view coding = TextRules::trimBlanks(std::string_view(value.data(), value.size()));
    return std::next(codings.first) == codings.second &&
           beast::iequals(beast::string_view(coding.data(), coding.size()), "chunked");
}

} // namespace

HttpsSession::HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                           TallyService& service, ConnectionRegistry& registry, RequestLanes& lanes)
    : m_stream(std::move(socket), tls), m_service(service), m_registry(registry), m_lanes(lanes) {
    boost::system::error_code ec;
    const auto remote = beast::get_lowest_layer(m_stream).socket().remote_endpoint(ec);
    m_peer = ec ? std::string("127.0.0.1") : remote.address().to_string();
}

HttpsSession::~HttpsSession() {
    m_registry.remove(this);
}

void HttpsSession::start() {
    boost::asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
        beast::get_lowest_layer(self->m_stream).expires_after(15s);
        self->m_stream.async_handshake(boost::asio::ssl::stream_base::server, [self](beast::error_code ec) {
            if (ec) {
                return; // not TLS, or a client that does not trust us
            }
            self->read();
        });
    });
}

void HttpsSession::evict() {
    m_evicted = true;
    boost::asio::post(m_stream.get_executor(), [self = shared_from_this()] {
        // Ends whatever waits on the socket; the handlers then let the session go. The socket
        // is shut, not closed: a job in a lane may still look at it, and its descriptor must
        // not be handed to a newcomer until the session is gone.
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(self->m_stream).socket();
        socket.cancel(ignored);
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
}

bool HttpsSession::gone() {
    if (m_evicted) {
        return true;
    }
    // The peer has shut its side (it left; a client of ours never half-closes while it waits
    // for an answer) or the connection has failed.
    pollfd watch{};
    watch.fd = beast::get_lowest_layer(m_stream).socket().native_handle();
    watch.events = POLLRDHUP;
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void HttpsSession::read() {
    m_parser.emplace();
    m_parser->body_limit(bodyLimit);
    m_parser->header_limit(headLimit);
    m_parser->eager(false);
    m_headScanner = {};
    // What a pipelined request left in the buffer belongs to the next head and counts toward it.
    m_headBytes = m_buffer.size();
    m_headScanned = 0;
    m_registry.setWaiting(this, true);
    beast::get_lowest_layer(m_stream).expires_after(60s);
    if (m_buffer.size() > 0) {
        onHeadPart({});
        return;
    }
    readHead();
}

void HttpsSession::readHead() {
    // Never more than the head limit is taken in for one head: the buffer cannot outgrow it,
    // however the peer shapes or cuts its fields.
    const std::size_t room = std::min(headLimit - m_headBytes, m_buffer.max_size() - m_buffer.size());
    m_stream.async_read_some(m_buffer.prepare(room),
                             [self = shared_from_this()](beast::error_code ec, std::size_t received) {
                                 self->m_buffer.commit(received);
                                 self->m_headBytes += received;
                                 self->onHeadPart(ec);
                             });
}

void HttpsSession::onHeadPart(beast::error_code ec) {
    if (ec) {
        onRead(ec);
        return;
    }
    const auto arrived = m_buffer.data();
    const char* const bytes = static_cast<const char*>(arrived.data());
    const std::size_t end =
        m_headScanner.scan(std::string_view(bytes + m_headScanned, arrived.size() - m_headScanned));
    m_headScanned = end == RequestHeadScanner::npos ? arrived.size() : m_headScanned + end;
    // The request line and at most `fieldLimit` field lines: counted before the parser keeps any.
    if (m_headScanner.lineEnds() > fieldLimit + 1) {
        refuse(431, "请求头过大");
        return;
    }
    // The parser is handed only what belongs to the head; it keeps the fields it has parsed.
    beast::error_code parseError;
    const std::size_t parsed = m_parser->put(boost::asio::buffer(bytes, m_headScanned), parseError);
    m_buffer.consume(parsed);
    m_headScanned -= parsed;
    if (m_parser->is_header_done()) {
        onHead();
        return;
    }
    if (parseError == http::error::body_limit) {
        refuse(413, "请求内容过大"); // a declared length over the limit, known from the head
        return;
    }
    const bool parserFull = parseError == http::error::header_limit;
    if ((parseError && parseError != http::error::need_more && !parserFull) || m_headScanner.complete()) {
        refuse(400, "请求格式不正确");
        return;
    }
    if (m_headBytes >= headLimit || parserFull) {
        // The request line alone too long, or a long target before the fields.
        const bool longRequestLine =
            m_headScanner.lineEnds() == 0 || m_parser->get().target().size() > targetLimit;
        refuse(longRequestLine ? 414 : 431, longRequestLine ? "请求地址过长" : "请求头过大");
        return;
    }
    readHead();
}

void HttpsSession::onHead() {
    const auto& request = m_parser->get();
    if (request.target().size() > targetLimit) {
        refuse(414, "请求地址过长");
        return;
    }
    if (!transferCodingIsSound(request)) {
        refuse(400, "请求格式不正确");
        return;
    }
    if (m_parser->is_done()) {
        onRead({});
        return;
    }
    // A body follows. Its memory is reserved only for a request that may be answered: the
    // session is known from the head, so a client without one takes nothing from the owner.
    const auto length = m_parser->content_length();
    switch (m_service.bodyAdmission(headOf(request))) {
    case TallyService::BodyAdmission::Refused:
        answerWithoutBody();
        return;
    case TallyService::BodyAdmission::LoginAllowance:
        // A security code is a few bytes: its body takes nothing from the shared budget.
        if (length && *length > loginBodyLimit) {
            refuse(413, "请求内容过大");
            return;
        }
        m_parser->body_limit(loginBodyLimit);
        break;
    case TallyService::BodyAdmission::SharedBudget:
        // A chunked body may grow up to the limit; a longer declared length is refused by the
        // parser before this point.
        m_bodyReservation = m_lanes.bodyMemory.reserve(
            length ? static_cast<std::size_t>(std::min<std::uint64_t>(*length, bodyLimit)) : bodyLimit,
            m_peer);
        if (!m_bodyReservation) {
            refuseBusy(); // bodies in flight fill the budget or this address's share of it
            return;
        }
        break;
    }
    // The minimum rate of a body: a client that trickles it cannot hold its reservation long.
    const std::uint64_t expected = length ? *length : bodyLimit;
    beast::get_lowest_layer(m_stream).expires_after(m_lanes.bodyGrace +
                                                    std::chrono::seconds(expected / bodyMinimumRate));
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void HttpsSession::answerWithoutBody() {
    m_registry.setWaiting(this, false);
    ServiceRequest request = headOf(m_parser->get());
    m_parser.reset();
    // The body is never read, so the connection cannot carry another request after the answer.
    m_drainBeforeClose = true;
    if (m_service.laneOf(request) != TallyService::Lane::Immediate) {
        refuse(400, "请求格式不正确"); // no use for a body without a session
        return;
    }
    answer(m_service.handle(request), false);
}

ServiceRequest
HttpsSession::headOf(const http::request_parser<http::string_body>::value_type& request) const {
    ServiceRequest head;
    head.method = std::string(request.method_string());
    head.target = std::string(request.target());
    head.contentType = std::string(request[http::field::content_type]);
    head.cookie = std::string(request[http::field::cookie]);
    head.peerAddress = m_peer;
    return head;
}

void HttpsSession::onRead(beast::error_code ec) {
    m_registry.setWaiting(this, false);
    if (ec == http::error::body_limit) {
        refuse(413, "请求内容过大");
        return;
    }
    if (ec) {
        if (isMalformed(ec)) {
            refuse(400, "请求格式不正确");
            return;
        }
        m_parser.reset(); // the request will not be answered: its part of a body is let go
        m_bodyReservation.release();
        close();
        return;
    }
    auto& request = m_parser->get();
    ServiceRequest serviceRequest = headOf(request);
    serviceRequest.body = std::move(request.body());
    const bool keepAlive = request.keep_alive();
    m_parser.reset(); // the request is copied; its head and body are not kept twice
    m_registry.setSession(this, m_service.sessionKey(serviceRequest));
    switch (m_service.laneOf(serviceRequest)) {
    case TallyService::Lane::Immediate:
        answer(m_service.handle(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::SecurityCode:
        answerInLane(m_lanes.securityCodes, false, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::LongAnswer:
        if (!m_registry.beginLongAnswer(this)) {
            refuseBusy(); // the session has its most long answers under way
            return;
        }
        m_longAnswer = true;
        answerInLane(m_lanes.longAnswers, true, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::Write:
        answerInLane(m_lanes.writes, false, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::Search:
        answerInLane(m_lanes.searches, false, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::DeepPage:
        answerInLane(m_lanes.deepPages, false, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::Picture:
        answerInLane(m_lanes.pictures, false, std::move(serviceRequest), keepAlive);
        return;
    }
}

void HttpsSession::answerInLane(RequestLane& lane, bool longAnswer, ServiceRequest request, bool keepAlive) {
    const auto deadline = LongAnswerSlots::Clock::now() + lane.maxWait();
    auto job = [self = shared_from_this(), request = std::move(request), longAnswer, keepAlive,
                deadline](RequestLane::Place place, bool late) mutable {
        if (self->gone()) {
            return; // nobody to answer: the place goes to the next job at once
        }
        const auto strand = self->m_stream.get_executor();
        if (late) {
            boost::asio::post(strand, [self] { self->refuseBusy(); });
            return;
        }
        self->m_registry.setWaiting(self.get(), false); // worked on now: not to be cut
        LongAnswerSlots::Slot slot;
        if (longAnswer) {
            slot = self->m_lanes.longAnswerMemory.acquire(
                [weak = std::weak_ptr<HttpsSession>(self)] {
                    if (const auto holder = weak.lock()) {
                        holder->evict();
                    }
                },
                deadline);
            if (!slot) {
                boost::asio::post(strand, [self] { self->refuseBusy(); });
                return;
            }
        }
        ServiceAnswer result = self->m_service.handle(request);
        // The lane's place is for building; sending is bounded by the slot and the transfer rate.
        place.release();
        slot.progressed();
        boost::asio::post(strand,
                          [self, result = std::move(result), keepAlive, slot = std::move(slot)]() mutable {
                              self->m_answerSlot = std::move(slot);
                              self->answer(std::move(result), keepAlive);
                          });
    };
    // Waiting in line holds nothing that others need: the connection may be cut meanwhile.
    m_registry.setWaiting(this, true);
    if (!lane.submit(std::move(job))) {
        m_registry.setWaiting(this, false);
        refuseBusy();
    }
}

bool HttpsSession::isMalformed(beast::error_code ec) {
    // Anything else: the peer went away or its time ran out, and nobody is left to answer.
    return ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

void HttpsSession::refuse(unsigned status, const char* message, int retryAfter) {
    ServiceAnswer refusal;
    refusal.status = static_cast<int>(status);
    refusal.retryAfterSeconds = retryAfter;
    refusal.body.push_back(R"({"code":)" + std::to_string(status) + R"(,"message":")" + message + "\"}");
    m_drainBeforeClose = true;
    answer(std::move(refusal), false);
}

void HttpsSession::refuseBusy() {
    refuse(503, "服务器繁忙，请稍后再试", retryAfterSeconds);
}

void HttpsSession::answer(ServiceAnswer result, bool keepAlive) {
    m_response = {};
    m_response.result(static_cast<unsigned>(result.status));
    m_response.version(11);
    m_response.set(http::field::server, "tally-service");
    m_response.set(http::field::content_type, result.contentType);
    m_response.set(http::field::cache_control, "no-store");
    m_response.set("X-Content-Type-Options", "nosniff");
    if (!result.setCookie.empty()) {
        m_response.set(http::field::set_cookie, result.setCookie);
    }
    if (result.retryAfterSeconds > 0) {
        m_response.set(http::field::retry_after, std::to_string(result.retryAfterSeconds));
    }
    m_response.keep_alive(keepAlive);
    PiecesBody::value_type& body = m_response.body();
    body.pieces.assign(std::make_move_iterator(result.body.begin()),
                       std::make_move_iterator(result.body.end()));
    body.stream = std::move(result.stream);
    m_answerBytes = body.size();
    if (body.complete()) {
        m_response.content_length(m_answerBytes);
    } else {
        m_response.chunked(true); // a long list's length is known only once it has been read
    }
    m_answerStart = std::chrono::steady_clock::now();
    m_serializer.emplace(m_response);
    // Sending waits on the peer: a peer that does not take its answer may be cut for a newcomer.
    m_registry.setWaiting(this, true);
    writeSome(!keepAlive);
}

void HttpsSession::writeSome(bool closeAfter) {
    // The minimum transfer rate: an answer must be taken within 30 s, a long one at a mebibyte
    // a second at least, counted over what has been made of it so far.
    beast::get_lowest_layer(m_stream).expires_at(m_answerStart + 30s +
                                                 std::chrono::seconds(m_answerBytes >> 20));
    http::async_write_some(m_stream, *m_serializer,
                           [self = shared_from_this(), closeAfter](beast::error_code ec, std::size_t sent) {
                               if (ec == http::error::need_buffer) {
                                   self->readPiece(closeAfter);
                                   return;
                               }
                               if (ec || self->m_serializer->is_done()) {
                                   self->onWrite(closeAfter, ec);
                                   return;
                               }
                               if (sent > 0) {
                                   // Waiting on the peer anew from now, not from the answer's start.
                                   self->m_registry.setWaiting(self.get(), true);
                                   self->m_answerSlot.progressed();
                               }
                               self->writeSome(closeAfter);
                           });
}

void HttpsSession::readPiece(bool closeAfter) {
    m_registry.setWaiting(this, false); // worked on now, not waiting on the peer
    auto job = [self = shared_from_this(), stream = m_response.body().stream,
                closeAfter](RequestLane::Place place, bool) {
        std::optional<std::string> piece;
        if (!self->gone()) {
            try {
                piece = stream->next();
            } catch (const std::exception& e) {
                self->m_service.reportFailure(std::string("a long answer was cut short: ") + e.what());
            }
        }
        place.release();
        boost::asio::post(self->m_stream.get_executor(),
                          [self, piece = std::move(piece), closeAfter]() mutable {
                              self->onPiece(std::move(piece), closeAfter);
                          });
    };
    if (!m_lanes.answerPieces.submit(std::move(job))) {
        onPiece(std::nullopt, closeAfter); // the server is stopping
    }
}

void HttpsSession::onPiece(std::optional<std::string> piece, bool closeAfter) {
    if (!piece) {
        // The answer ends cut short (no last chunk), so the client cannot take it for whole.
        onWrite(true, boost::asio::error::operation_aborted);
        return;
    }
    m_answerBytes += piece->size();
    m_response.body().pieces.push_back(std::move(*piece));
    m_registry.setWaiting(this, true);
    writeSome(closeAfter);
}

void HttpsSession::onWrite(bool closeAfter, beast::error_code ec) {
    // A long answer is not kept while the connection idles.
    m_serializer.reset();
    m_response = {};
    m_answerSlot.release();
    m_bodyReservation.release();
    if (m_longAnswer) {
        m_longAnswer = false;
        m_registry.endLongAnswer(this);
    }
    if (ec || closeAfter) {
        close();
        return;
    }
    read();
}

void HttpsSession::close() {
    m_registry.setWaiting(this, true); // saying goodbye may be cut short for a newcomer
    if (m_drainBeforeClose) {
        // The peer may still be sending what we refused. Closing with its bytes unread would
        // reset the connection and could destroy our answer before the peer reads it: stop
        // sending, then take in and drop what still comes for a short while.
        beast::error_code ignored;
        auto& socket = beast::get_lowest_layer(m_stream).socket();
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        beast::get_lowest_layer(m_stream).expires_after(2s);
        drain(0);
        return;
    }
    beast::get_lowest_layer(m_stream).expires_after(5s);
    m_stream.async_shutdown([self = shared_from_this()](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->m_stream)
            .socket()
            .shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
}

void HttpsSession::drain(std::size_t drained) {
    constexpr std::size_t drainLimit = 4 * bodyLimit;
    m_drainBuffer.resize(16 * 1024);
    beast::get_lowest_layer(m_stream).async_read_some(
        boost::asio::buffer(m_drainBuffer),
        [self = shared_from_this(), drained](beast::error_code ec, std::size_t n) {
            if (!ec && drained + n < drainLimit) {
                self->drain(drained + n);
            }
        });
}

} // namespace tally::service
