#include "tests/support/ScriptedServer.h"

#include "tests/support/TestPki.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <mutex>
#include <thread>

namespace tally::testsupport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto& entry : headers) {
        // Lower-cased so tests can compare names without caring how the client spelled them; a
        // repeated header gives one entry per occurrence.
        names << entry.first.toLower();
    }
    return names;
}

ScriptedAnswer ScriptedAnswer::json(const QByteArray& body, int status) {
    return make(status, "application/json", body);
}

ScriptedAnswer ScriptedAnswer::make(int status, const QByteArray& contentType, const QByteArray& body) {
    ScriptedAnswer answer;
    answer.status = status;
    answer.contentType = contentType;
    answer.body = body;
    return answer;
}

ScriptedAnswer ScriptedAnswer::stall() {
    ScriptedAnswer answer;
    answer.kind = Kind::Stall;
    return answer;
}

ScriptedAnswer ScriptedAnswer::drop() {
    ScriptedAnswer answer;
    answer.kind = Kind::Drop;
    return answer;
}

// Copies every scripted field and changes only kind, so extra headers, trickling or a stall point
// survive being held.
ScriptedAnswer ScriptedAnswer::held() const {
    ScriptedAnswer answer = *this;
    answer.kind = Kind::Held;
    return answer;
}

// Unlike the other modifiers, this changes the answer in place and returns a reference, so it
// chains on a temporary such as json(...).withHeader(...).
ScriptedAnswer& ScriptedAnswer::withHeader(const QByteArray& name, const QByteArray& value) {
    extraHeaders.append({name, value});
    return *this;
}

// This and the next two modifiers return changed copies and leave the original alone, so one base
// answer can seed several variants.
ScriptedAnswer ScriptedAnswer::droppedWhenReused() const {
    ScriptedAnswer answer = *this;
    answer.dropOnReusedConnection = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::trickled(int bytes, int intervalMs) const {
    ScriptedAnswer answer = *this;
    answer.pieceBytes = bytes;
    answer.pieceIntervalMs = intervalMs;
    return answer;
}

ScriptedAnswer ScriptedAnswer::stalledAfter(qint64 bytes) const {
    ScriptedAnswer answer = *this;
    answer.stallAfterBytes = bytes;
    return answer;
}

namespace {

// Sizes are passed explicitly because a QByteArray may contain zero bytes, which a
// terminator-based conversion would cut at.
std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray toBytes(beast::string_view view) {
    return QByteArray(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

class ScriptedServer::Impl {
public:
    class Session;

    // Each step runs only if the ones before succeeded. On any failure the constructor returns
    // with m_port 0, no accept loop and no thread, which isListening() reports as false.
    Impl(const QString& certFile, const QString& keyFile)
        : m_ssl(ssl::context::tls_server), m_acceptor(m_io) {
        boost::system::error_code ec;
        m_ssl.use_certificate_chain_file(certFile.toStdString(), ec);
        if (!ec) {
            m_ssl.use_private_key_file(keyFile.toStdString(), ssl::context::pem, ec);
        }
        if (!ec) {
            m_acceptor.open(tcp::v4(), ec);
        }
        if (!ec) {
            // Port 0 lets the OS choose a free port; the chosen one is read back from
            // local_endpoint below.
            m_acceptor.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), ec);
        }
        if (!ec) {
            m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
        }
        if (ec) {
            return;
        }
        m_port = m_acceptor.local_endpoint().port();
        // The first async_accept is queued before the thread starts, so io_context::run has work
        // and does not return at once.
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }

    // Sessions and the acceptor use m_io and m_ssl, so the thread is joined here, before those
    // members are destroyed.
    ~Impl() { stop(); }

    void stop() {
        // Repeated calls join at most once, because after the first join the thread is no longer
        // joinable.
        std::lock_guard<std::mutex> stopLock(m_stopMutex);
        if (m_thread.joinable()) {
            m_io.stop();
            m_thread.join();
        }
        // Sessions parked by a stall die here, after the thread that used them.
        m_stalled.clear();
        // Held answers are dropped unsent.
        m_held.clear();
    }

    void releaseHeld();

    void accept();

    // A queued answer is used once. The default is copied, so it serves every request after the
    // queue runs dry.
    ScriptedAnswer next() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue.empty()) {
            ScriptedAnswer answer = m_queue.front();
            m_queue.pop_front();
            return answer;
        }
        return m_default;
    }

    void record(RecordedRequest request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }

    ssl::context m_ssl;
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    // Stays 0 when any constructor step failed.
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_stopMutex;
    std::vector<std::shared_ptr<Session>> m_stalled;                         // io thread only, then stop()
    std::vector<std::pair<std::shared_ptr<Session>, ScriptedAnswer>> m_held; // io thread only

    // Guards the queue, the default answer and the records, the only state the test thread reads
    // or writes directly.
    mutable std::mutex m_mutex;
    std::deque<ScriptedAnswer> m_queue;
    ScriptedAnswer m_default;
    std::vector<RecordedRequest> m_requests;
};

class ScriptedServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(Impl* server, tcp::socket socket)
        : m_server(server), m_stream(std::move(socket), server->m_ssl), m_timer(server->m_io) {}

    void run() {
        // The captured shared_from_this copy keeps the session alive through the handshake. On
        // error nothing more is queued, so the last reference goes away.
        m_stream.async_handshake(ssl::stream_base::server,
                                 [self = shared_from_this()](boost::system::error_code ec) {
                                     if (!ec) {
                                         self->read();
                                     }
                                 });
    }

private:
    void read() {
        // A fresh parser is used per request because a Beast parser handles one message. m_buffer
        // persists, so bytes read past one request stay for the next on a kept-alive connection.
        m_parser.emplace();
        // A request beyond 64 KiB of headers or 64 MiB of body makes async_read fail, and onRead
        // closes the connection.
        m_parser->header_limit(64 * 1024);
        m_parser->body_limit(64 * 1024 * 1024);
        http::async_read(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(boost::system::error_code ec) {
        // Covers the client closing between requests as well as parse errors and oversized
        // requests.
        if (ec) {
            close();
            return;
        }
        const http::request<http::string_body>& request = m_parser->get();
        RecordedRequest recorded;
        recorded.method = toBytes(request.method_string());
        recorded.target = toBytes(request.target());
        for (const auto& field : request) {
            recorded.headers.append({toBytes(field.name_string()), toBytes(field.value())});
        }
        recorded.body = QByteArray::fromStdString(request.body());
        // keep_alive follows the HTTP version's default and the request's Connection header.
        const bool keepAlive = request.keep_alive();
        // The answer is chosen before the request is published, so a test that waits for the
        // request and then scripts the next answer cannot race this one.
        const ScriptedAnswer answer = m_server->next();
        m_server->record(std::move(recorded));
        // With m_served counted before the increment, the first request on a connection sees
        // reused false and the second sees true.
        const bool reused = m_served > 0;
        ++m_served;
        // The request has already been recorded and its scripted answer consumed, so the test sees
        // it arrive even though no reply goes out.
        if (answer.dropOnReusedConnection && reused) {
            close();
            return;
        }

        switch (answer.kind) {
        case ScriptedAnswer::Kind::Stall:
            // Parking a shared pointer keeps the connection open with no read or write pending on
            // it, until stop() clears the list.
            m_server->m_stalled.push_back(shared_from_this());
            return;
        case ScriptedAnswer::Kind::Held:
            // The answer is kept with its session; releaseHeld later passes it to respond.
            m_server->m_held.emplace_back(shared_from_this(), answer);
            return;
        case ScriptedAnswer::Kind::Drop:
            close();
            return;
        case ScriptedAnswer::Kind::Answer:
            break;
        }
        respond(answer, keepAlive);
    }

public:
    void respond(const ScriptedAnswer& answer, bool keepAlive) {
        // Trickling or a stall point switches to the hand-written path, which never reads another
        // request on this connection.
        if (answer.pieceBytes > 0 || answer.stallAfterBytes >= 0) {
            respondInPieces(answer);
            return;
        }
        // Reset so the headers of an earlier answer on the same kept-alive connection do not carry
        // over.
        m_response = {};
        m_response.version(11);
        m_response.result(static_cast<unsigned>(answer.status));
        if (!answer.contentType.isEmpty()) {
            m_response.set(http::field::content_type, toStd(answer.contentType));
        }
        for (const auto& [name, value] : answer.extraHeaders) {
            // insert rather than set, so a header repeated in extraHeaders goes out once per
            // entry.
            m_response.insert(toStd(name), toStd(value));
        }
        m_response.body() = toStd(answer.body);
        m_response.keep_alive(keepAlive);
        m_response.prepare_payload();
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](boost::system::error_code writeError, std::size_t) {
                              // need_eof is true when the response announces the connection will
                              // close, so the session closes instead of reading again.
                              if (writeError || self->m_response.need_eof()) {
                                  self->close();
                              } else {
                                  self->read();
                              }
                          });
    }

private:
    // Writes the head and the body by hand, piece by piece, so the body can come slowly or stop.
    void respondInPieces(const ScriptedAnswer& answer) {
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
        if (!answer.contentType.isEmpty()) {
            head += "Content-Type: " + toStd(answer.contentType) + "\r\n";
        }
        for (const auto& [name, value] : answer.extraHeaders) {
            head += toStd(name) + ": " + toStd(value) + "\r\n";
        }
        // Content-Length is always the full body size, even for a trickled body. Connection: close
        // matches the fact that no further request is read here.
        head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        // The head lives in a member because async_write needs its buffer to stay valid until the
        // handler runs.
        m_pending = head;
        // Example: with a 10-byte body, a stall point of 4 queues the first 4 bytes. A stall point
        // of 50 is clamped to 10, so the whole body goes out and the connection then stalls.
        const qint64 bodyBytes = answer.stallAfterBytes >= 0
                                     ? std::min<qint64>(answer.stallAfterBytes, answer.body.size())
                                     : answer.body.size();
        m_body = toStd(answer.body.left(bodyBytes));
        m_stallAtEnd = answer.stallAfterBytes >= 0;
        // Without trickling, the whole truncated body is one piece. An empty body makes this 0,
        // which writeNextPiece never uses because it finishes first.
        m_pieceBytes = answer.pieceBytes > 0 ? static_cast<std::size_t>(answer.pieceBytes) : m_body.size();
        m_pieceInterval = std::chrono::milliseconds(answer.pieceIntervalMs);
        asio::async_write(m_stream, asio::buffer(m_pending),
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              if (!ec) {
                                  self->writeNextPiece();
                              } else {
                                  self->close();
                              }
                          });
    }

    void writeNextPiece() {
        // After the last piece, a stalling answer parks the session like Kind::Stall; otherwise
        // the connection closes.
        if (m_sent >= m_body.size()) {
            if (m_stallAtEnd) {
                m_server->m_stalled.push_back(shared_from_this());
            } else {
                close();
            }
            return;
        }
        // Example: 10 bytes in pieces of 4 go out as 4, 4 and 2. The interval also elapses after
        // the last piece, before the close or stall.
        const std::size_t n = std::min(m_pieceBytes, m_body.size() - m_sent);
        asio::async_write(m_stream, asio::buffer(m_body.data() + m_sent, n),
                          [self = shared_from_this(), n](boost::system::error_code ec, std::size_t) {
                              if (ec) {
                                  self->close();
                                  return;
                              }
                              // m_sent advances only after the write completes, so the next piece
                              // starts where this one ended.
                              self->m_sent += n;
                              self->m_timer.expires_after(self->m_pieceInterval);
                              self->m_timer.async_wait(
                                  [self](boost::system::error_code) { self->writeNextPiece(); });
                          });
    }

    // Closes the TCP connection without a TLS goodbye: to the client it looks like a dropped line.
    void close() {
        boost::system::error_code ignored;
        // Errors are ignored because the peer may already have closed the socket; either way the
        // socket ends up closed.
        beast::get_lowest_layer(m_stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_stream).socket().close(ignored);
    }

    Impl* m_server;
    beast::ssl_stream<beast::tcp_stream> m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<http::string_body> m_response;
    asio::steady_timer m_timer;
    int m_served = 0; // requests read on this connection
    // Write state for the hand-written path. It lives in the session because the pending async
    // writes point into these buffers.
    std::string m_pending;
    std::string m_body;
    std::size_t m_sent = 0;
    std::size_t m_pieceBytes = 0;
    std::chrono::milliseconds m_pieceInterval{0};
    bool m_stallAtEnd = false;
};

void ScriptedServer::Impl::releaseHeld() {
    // m_held belongs to the io thread, so the test thread only posts the work; the answers go out
    // after this call returns, not during it.
    asio::post(m_io, [this] {
        // Taken out and cleared, so each held answer is sent once and requests held later go into
        // the emptied list.
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& [session, answer] : held) {
            session->respond(answer, true);
        }
    });
}

void ScriptedServer::Impl::accept() {
    // An accept error ends the loop for good: no further connections are taken.
    m_acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec) {
            return;
        }
        // Nothing here keeps the session; its own pending handlers hold it alive.
        std::make_shared<Session>(this, std::move(socket))->run();
        accept();
    });
}

ScriptedServer::ScriptedServer()
    : ScriptedServer(TestPki::shared().serverCertFile, TestPki::shared().serverKeyFile) {}

ScriptedServer::ScriptedServer(const QString& certFile, const QString& keyFile)
    : d(std::make_unique<Impl>(certFile, keyFile)) {}

ScriptedServer::~ScriptedServer() = default;

// A port of 0 means the constructor stopped at a failed step.
bool ScriptedServer::isListening() const {
    return d->m_port != 0;
}

quint16 ScriptedServer::port() const {
    return d->m_port;
}

QString ScriptedServer::baseUrl() const {
    // After a failed start, the URL carries port 0.
    return QStringLiteral("https://127.0.0.1:%1/").arg(d->m_port);
}

QString ScriptedServer::localhostBaseUrl() const {
    return QStringLiteral("https://localhost:%1/").arg(d->m_port);
}

void ScriptedServer::setDefaultAnswer(const ScriptedAnswer& answer) {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_default = answer;
}

// Queued answers are consumed one per request in arrival order, across all connections.
void ScriptedServer::enqueue(const ScriptedAnswer& answer) {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_queue.push_back(answer);
}

// Returns a copy made under the lock, so the test can read it while the io thread keeps recording.
std::vector<RecordedRequest> ScriptedServer::requests() const {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    return d->m_requests;
}

int ScriptedServer::requestCount() const {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    return static_cast<int>(d->m_requests.size());
}

RecordedRequest ScriptedServer::lastRequest() const {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    // With no records, this yields a default-constructed request whose fields are all empty.
    return d->m_requests.empty() ? RecordedRequest{} : d->m_requests.back();
}

// Only the records go; queued answers and the default stay.
void ScriptedServer::clearRequests() {
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_requests.clear();
}

void ScriptedServer::releaseHeld() {
    d->releaseHeld();
}

void ScriptedServer::stop() {
    d->stop();
}

} // namespace tally::testsupport
