#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <string>
#include <thread>

namespace tally::service {

class TallyService;

// Serves the service over HTTPS on one thread of its own; the service is only ever touched
// from that thread. The service must outlive the server.
class HttpsServer {
public:
    explicit HttpsServer(TallyService& service);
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
    // Stops accepting, drops open connections and joins the thread. Safe to call twice.
    void stop();

private:
    void accept();

    TallyService& m_service;
    // Declared before the io_context so that sessions, which die with it, go first.
    boost::asio::ssl::context m_tls;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    unsigned short m_port = 0;
    std::string m_host;
};

} // namespace tally::service
