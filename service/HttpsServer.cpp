#include "service/HttpsServer.h"

#include "service/HttpsSession.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <fstream>
#include <openssl/ssl.h>

namespace tally::service {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

HttpsServer::HttpsServer(TallyService& service)
    : m_service(service), m_tls(asio::ssl::context::tls_server), m_acceptor(m_io) {}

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
    accept();
    m_thread = std::thread([this] { m_io.run(); });
    return true;
}

std::string HttpsServer::address() const {
    return m_host + ":" + std::to_string(m_port);
}

void HttpsServer::accept() {
    m_acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) {
            return;
        }
        if (!ec) {
            std::make_shared<HttpsSession>(std::move(socket), m_tls, m_service)->start();
        }
        accept();
    });
}

void HttpsServer::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    asio::post(m_io, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_io.stop();
    });
    m_thread.join();
}

} // namespace tally::service
