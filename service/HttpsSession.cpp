#include "service/HttpsSession.h"

#include "service/ConnectionRegistry.h"
#include "service/TallyService.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <chrono>

namespace tally::service {

namespace beast = boost::beast;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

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
    boost::asio::post(m_stream.get_executor(), [self = shared_from_this()] {
        // Closing the socket ends whatever waits on it; the handlers then let the session go.
        beast::get_lowest_layer(self->m_stream).close();
    });
}

void HttpsSession::read() {
    m_parser.emplace();
    m_parser->body_limit(bodyLimit);
    m_parser->header_limit(headLimit);
    m_registry.setWaiting(this, true);
    beast::get_lowest_layer(m_stream).expires_after(60s);
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void HttpsSession::onRead(beast::error_code ec) {
    m_registry.setWaiting(this, false);
    if (ec == http::error::body_limit) {
        refuse(413, "请求内容过大");
        return;
    }
    if (ec) {
        if (const unsigned status = statusForBrokenHead(ec)) {
            refuse(status, status == 414 ? "请求地址过长" : status == 431 ? "请求头过大" : "请求格式不正确");
            return;
        }
        close();
        return;
    }
    const auto& request = m_parser->get();
    if (request.target().size() > targetLimit) {
        refuse(414, "请求地址过长");
        return;
    }
    // A transfer coding other than chunked leaves the body's length unknown: whatever follows
    // could be read as a body or as the next request.
    if (request.count(http::field::transfer_encoding) != 0 && !request.chunked()) {
        refuse(400, "请求格式不正确");
        return;
    }
    ServiceRequest serviceRequest;
    serviceRequest.method = std::string(request.method_string());
    serviceRequest.target = std::string(request.target());
    serviceRequest.contentType = std::string(request[http::field::content_type]);
    serviceRequest.cookie = std::string(request[http::field::cookie]);
    serviceRequest.body = request.body();
    serviceRequest.peerAddress = m_peer;
    const bool keepAlive = request.keep_alive();
    switch (m_service.laneOf(serviceRequest)) {
    case TallyService::Lane::Immediate:
        answer(m_service.handle(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::SecurityCode:
        answerInLane(m_lanes.securityCodes, false, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::LongAnswer:
        answerInLane(m_lanes.longAnswers, true, std::move(serviceRequest), keepAlive);
        return;
    case TallyService::Lane::Write:
        answerInLane(m_lanes.writes, false, std::move(serviceRequest), keepAlive);
        return;
    }
}

void HttpsSession::answerInLane(RequestLane& lane, bool keepsPlaceUntilSent, ServiceRequest request,
                                bool keepAlive) {
    auto job = [self = shared_from_this(), request = std::move(request), keepsPlaceUntilSent,
                keepAlive](RequestLane::Place place) {
        ServiceAnswer result = self->m_service.handle(request);
        if (!keepsPlaceUntilSent) {
            place.release();
        }
        boost::asio::post(self->m_stream.get_executor(),
                          [self, result = std::move(result), keepAlive, place = std::move(place)]() mutable {
                              self->m_lanePlace = std::move(place);
                              self->answer(std::move(result), keepAlive);
                          });
    };
    if (!lane.submit(std::move(job))) {
        refuse(503, "服务器繁忙，请稍后再试");
    }
}

unsigned HttpsSession::statusForBrokenHead(beast::error_code ec) const {
    if (ec.category() != http::make_error_code(http::error::end_of_stream).category() ||
        ec == http::error::end_of_stream || ec == http::error::partial_message) {
        return 0; // the peer went away or the time ran out: nobody to answer
    }
    if (ec != http::error::header_limit) {
        return 400; // a malformed head, or an ambiguous body length
    }
    // Too large: the request line alone (414), or the headers after it (431). The parser has
    // taken the target once the request line was complete.
    const std::size_t target = m_parser->get().target().size();
    return target == 0 || target > targetLimit ? 414 : 431;
}

void HttpsSession::refuse(unsigned status, const char* message) {
    ServiceAnswer refusal;
    refusal.status = static_cast<int>(status);
    refusal.body.push_back(R"({"code":)" + std::to_string(status) + R"(,"message":")" + message + "\"}");
    m_drainBeforeClose = true;
    answer(std::move(refusal), false);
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
    m_response.keep_alive(keepAlive);
    m_response.body() = std::move(result.body);
    m_response.prepare_payload();
    // An answer must be taken within 30 s; a long one at a mebibyte a second at least.
    const std::uint64_t bytes = PiecesBody::size(m_response.body());
    beast::get_lowest_layer(m_stream).expires_after(30s + std::chrono::seconds(bytes >> 20));
    http::async_write(m_stream, m_response,
                      [self = shared_from_this(), close = !keepAlive](beast::error_code ec, std::size_t) {
                          self->onWrite(close, ec);
                      });
}

void HttpsSession::onWrite(bool closeAfter, beast::error_code ec) {
    m_response = {}; // a long answer is not kept while the connection idles
    m_lanePlace.release();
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
