#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

namespace tally::testsupport {

// One request as it arrived at the scripted server.
struct RecordedRequest {
    QByteArray method;                            // "GET", "POST", ...
    QByteArray target;                            // the raw request target: "//auth/x?key=e?f"
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;

    // The value of the first header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Lower-case names of every header, in arrival order.
    QList<QByteArray> headerNames() const;
};

// What the scripted server does with one request.
struct ScriptedAnswer {
    enum class Kind {
        Answer, // status, content type, body and extra headers
        Stall,  // reads the request and never answers (until the server stops)
        Drop,   // reads the request and closes the connection without a word
        Held,   // answers as scripted, but only once the test calls releaseHeld()
    };
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // A request that arrives on a kept-alive connection which already served one is read and the
    // connection closed without a word: a server closing an idle connection just as a request
    // arrives. On a fresh connection the answer is given as scripted.
    bool dropOnReusedConnection = false;
    // Above 0: the body goes out in pieces of this many bytes, pieceIntervalMs apart (a slow line).
    int pieceBytes = 0;
    int pieceIntervalMs = 0;
    // 0 or above: the headers (with the full Content-Length) and this many body bytes go out, then
    // nothing more until the server stops.
    qint64 stallAfterBytes = -1;

    static ScriptedAnswer json(const QByteArray& body, int status = 200);
    static ScriptedAnswer make(int status, const QByteArray& contentType, const QByteArray& body);
    static ScriptedAnswer stall();
    static ScriptedAnswer drop();
    // This answer, kept back until releaseHeld(): an answer that arrives late, on the test's cue.
    ScriptedAnswer held() const;
    ScriptedAnswer& withHeader(const QByteArray& name, const QByteArray& value);
    ScriptedAnswer droppedWhenReused() const;
    ScriptedAnswer trickled(int bytes, int intervalMs) const;
    ScriptedAnswer stalledAfter(qint64 bytes) const;
};

// An HTTPS server on a free 127.0.0.1 port, on its own thread, that records every request exactly
// as it arrived and answers what the test scripted: queued answers first, one per request, then
// the default answer. Thread-safe; stops (dropping stalled connections) when destroyed.
class ScriptedServer {
public:
    // Serves with the given certificate chain and key; by default the shared test PKI's.
    ScriptedServer();
    ScriptedServer(const QString& certFile, const QString& keyFile);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    bool isListening() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>/" (ends in "/", like the app's base URL).
    QString baseUrl() const;
    // Same with the host name "localhost".
    QString localhostBaseUrl() const;

    void setDefaultAnswer(const ScriptedAnswer& answer);
    void enqueue(const ScriptedAnswer& answer);

    std::vector<RecordedRequest> requests() const;
    int requestCount() const;
    // The last request, or an empty one.
    RecordedRequest lastRequest() const;
    void clearRequests();

    // Sends every answer held back so far, in the order their requests came.
    void releaseHeld();
    // Closes every connection and stops the thread.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tally::testsupport
