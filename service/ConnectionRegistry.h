#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tally::service {

class HttpsSession;

// Keeps the number of open connections within a cap, so that a flood of connections cannot
// use up the process's file descriptors. When a new connection finds the table full, the one
// that has waited longest on its peer is closed to make room: a handshake, a request still
// being sent, an idle keep-alive, a request waiting in a lane, or an answer its peer is not
// taking (waiting since its last progress). Only a connection whose request is being worked on
// right now is never cut, and lanes bound how many those are.
//
// It also keeps the limits of one peer address and of one session: at most
// `connectionsPerPeer` and `connectionsPerSession` connections (the peer's or the session's
// longest-waiting one makes room for another), and at most `longAnswersPerSession` long answers
// queued, built or being sent at once. Safe from several threads.
class ConnectionRegistry {
public:
    struct Limits {
        std::size_t capacity = 256;
        std::size_t connectionsPerPeer = 192;
        std::size_t connectionsPerSession = 32;
        std::size_t longAnswersPerSession = 2;
    };
    explicit ConnectionRegistry(Limits limits);

    std::size_t capacity() const { return m_limits.capacity; }
    const Limits& limits() const { return m_limits; }
    // Takes a new connection from `peer` (an address) in, waiting on its peer, making room as
    // above. false when every connection that could make room is busy: the caller drops the
    // new one.
    bool admit(const std::shared_ptr<HttpsSession>& session, const std::string& peer);
    // A connection starts or stops waiting on its peer.
    void setWaiting(const HttpsSession* session, bool waiting);
    // Closes the connection that has waited longest on its peer, if any (also used to free a
    // descriptor when accepting failed for lack of them). true when one was closed.
    bool evictLongestWaiting();
    // The session (a key naming it; empty for none) of the request a connection has just read.
    // Closes the session's longest-waiting other connection when it has too many.
    void setSession(const HttpsSession* session, const std::string& sessionKey);
    // Counts a long answer for the connection's session; false when the session already has
    // its most. Given back by endLongAnswer() or when the connection ends.
    bool beginLongAnswer(const HttpsSession* session);
    void endLongAnswer(const HttpsSession* session);
    // Called by a connection as it ends.
    void remove(const HttpsSession* session);
    std::size_t size() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::weak_ptr<HttpsSession> session;
        std::optional<Clock::time_point> waitingSince; // empty while its request is worked on
        std::string peer;
        std::string sessionKey;
        bool longAnswer = false;
    };
    // Takes the longest-waiting connection out of the table. The caller holds m_mutex, and
    // closes and lets go of the connection only after releasing it: a connection that ends
    // calls remove(), which takes m_mutex.
    // `only`: among the connections that pass this test.
    std::shared_ptr<HttpsSession> takeLongestWaiting(const std::function<bool(const Entry&)>& only = {});

    Limits m_limits;
    mutable std::mutex m_mutex;
    std::unordered_map<const HttpsSession*, Entry> m_entries;
};

} // namespace tally::service
