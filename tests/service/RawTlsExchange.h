#pragma once

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace tally::servicetest {

// Sends bytes over TLS exactly as given, things no HTTP client would send (a broken request
// line, a body length given twice), and reads whatever comes back until the service closes the
// connection. `closed` tells whether it did (within a 20 s guard against a hang). With a
// `pieceSize`, the bytes go out in writes of that size, each its own TLS record, as a client may
// cut them anywhere; writing stops early once the service has stopped reading.
struct RawTlsExchange {
    std::string received;
    bool closed = false;

    // `from`: the loopback address to connect from (every 127.x.y.z is this machine).
    RawTlsExchange(unsigned short port, const std::string& caFile, const std::string& bytes,
                   std::size_t pieceSize = 0, const char* from = "127.0.0.1") {
        namespace asio = boost::asio;
        asio::io_context io;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.load_verify_file(caFile);
        asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
        stream.set_verify_mode(asio::ssl::verify_peer);
        boost::system::error_code ec;
        stream.lowest_layer().open(asio::ip::tcp::v4(), ec);
        stream.lowest_layer().bind({asio::ip::make_address(from), 0}, ec);
        stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) {
            return;
        }
        timeval guard{20, 0};
        ::setsockopt(stream.lowest_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        stream.handshake(asio::ssl::stream_base::client, ec);
        if (ec) {
            return;
        }
        const std::size_t piece = pieceSize == 0 ? bytes.size() : pieceSize;
        for (std::size_t at = 0; at < bytes.size() && !ec; at += piece) {
            asio::write(stream, asio::buffer(bytes.data() + at, std::min(piece, bytes.size() - at)), ec);
        }
        char chunk[4096];
        for (;;) {
            const std::size_t n = stream.read_some(asio::buffer(chunk), ec);
            received.append(chunk, n);
            if (ec) {
                // A clean TLS close, a bare TCP close (stream truncated) or a reset all end it;
                // only the guard's time-out means the service kept the connection open.
                closed = ec != asio::error::would_block && ec != asio::error::try_again &&
                         ec != asio::error::timed_out;
                return;
            }
        }
    }

    // "HTTP/1.1 431 ..." -> 431; 0 without an answer.
    int status() const {
        if (received.rfind("HTTP/1.1 ", 0) != 0 || received.size() < 12) {
            return 0;
        }
        return std::stoi(received.substr(9, 3));
    }
    std::string body() const {
        const std::size_t end = received.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : received.substr(end + 4);
    }
};

} // namespace tally::servicetest
