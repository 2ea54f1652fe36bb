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
                           TallyService& service, ConnectionRegistry& registry)
    : m_stream(std::move(socket), tls), m_service(service), m_registry(registry) {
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
    m_parser->header_limit(16 * 1024);
    m_registry.setWaiting(this, true);
    beast::get_lowest_layer(m_stream).expires_after(60s);
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

void HttpsSession::onRead(beast::error_code ec) {
    m_registry.setWaiting(this, false);
    if (ec == http::error::body_limit) {
        answer(413, "application/json; charset=utf-8", {R"({"code":413,"message":"请求内容过大"})"}, {},
               false);
        return;
    }
    if (ec) {
        close();
        return;
    }
    const auto& request = m_parser->get();
    ServiceRequest serviceRequest;
    serviceRequest.method = std::string(request.method_string());
    serviceRequest.target = std::string(request.target());
    serviceRequest.contentType = std::string(request[http::field::content_type]);
    serviceRequest.cookie = std::string(request[http::field::cookie]);
    serviceRequest.body = request.body();
    serviceRequest.peerAddress = m_peer;
    ServiceAnswer result = m_service.handle(serviceRequest);
    answer(static_cast<unsigned>(result.status), result.contentType, std::move(result.body), result.setCookie,
           request.keep_alive());
}

void HttpsSession::answer(unsigned status, const std::string& contentType, std::vector<std::string> body,
                          const std::string& cookie, bool keepAlive) {
    m_response = {};
    m_response.result(status);
    m_response.version(11);
    m_response.set(http::field::server, "tally-service");
    m_response.set(http::field::content_type, contentType);
    m_response.set(http::field::cache_control, "no-store");
    m_response.set("X-Content-Type-Options", "nosniff");
    if (!cookie.empty()) {
        m_response.set(http::field::set_cookie, cookie);
    }
    m_response.keep_alive(keepAlive);
    m_response.body() = std::move(body);
    m_response.prepare_payload();
    beast::get_lowest_layer(m_stream).expires_after(30s);
    http::async_write(m_stream, m_response,
                      [self = shared_from_this(), close = !keepAlive](beast::error_code ec, std::size_t) {
                          self->onWrite(close, ec);
                      });
}

void HttpsSession::onWrite(bool closeAfter, beast::error_code ec) {
    m_response = {}; // a long answer is not kept while the connection idles
    if (ec || closeAfter) {
        close();
        return;
    }
    read();
}

void HttpsSession::close() {
    m_registry.setWaiting(this, true); // saying goodbye may be cut short for a newcomer
    beast::get_lowest_layer(m_stream).expires_after(5s);
    m_stream.async_shutdown([self = shared_from_this()](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->m_stream)
            .socket()
            .shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    });
}

} // namespace tally::service
