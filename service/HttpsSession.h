#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <optional>

namespace tally::service {

class TallyService;

// One TLS connection: handshake, then requests one after another (keep-alive), each handed to
// the service and answered. Every step has a time limit, so a silent peer cannot hold it.
class HttpsSession : public std::enable_shared_from_this<HttpsSession> {
public:
    static constexpr std::size_t bodyLimit = 1024 * 1024;

    HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, TallyService& service);
    void start();

private:
    void read();
    void onRead(boost::beast::error_code ec);
    void answer(unsigned status, const std::string& contentType, std::string body, const std::string& cookie,
                bool keepAlive);
    void onWrite(bool close, boost::beast::error_code ec);
    void close();

    boost::beast::ssl_stream<boost::beast::tcp_stream> m_stream;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    boost::beast::http::response<boost::beast::http::string_body> m_response;
    TallyService& m_service;
    std::string m_peer;
};

} // namespace tally::service
