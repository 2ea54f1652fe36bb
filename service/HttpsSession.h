#pragma once

#include "service/PiecesBody.h"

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

// One TLS connection: handshake, then requests one after another (keep-alive), each handed to
// the service and answered. Every step has a time limit, so a silent peer cannot hold it. All
// its steps run on the strand of its socket; connections run in parallel on the server's
// threads. It tells the registry whenever it starts or stops waiting on its peer.
class HttpsSession : public std::enable_shared_from_this<HttpsSession> {
public:
    static constexpr std::size_t bodyLimit = 1024 * 1024;

    HttpsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, TallyService& service,
                 ConnectionRegistry& registry);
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
    void answer(unsigned status, const std::string& contentType, std::vector<std::string> body,
                const std::string& cookie, bool keepAlive);
    void onWrite(bool close, boost::beast::error_code ec);
    void close();

    boost::beast::ssl_stream<boost::beast::tcp_stream> m_stream;
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    boost::beast::http::response<PiecesBody> m_response;
    TallyService& m_service;
    ConnectionRegistry& m_registry;
    std::string m_peer;
};

} // namespace tally::service
