#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace tally::service {

class HttpsSession;

// Keeps the number of open connections within a cap, so that a flood of connections cannot
// use up the process's file descriptors. When a new connection finds the table full, the one
// that has waited longest on its peer (a handshake, a request still being sent, an idle
// keep-alive) is closed to make room; a connection whose request is being served is never cut.
// Safe from several threads.
class ConnectionRegistry {
public:
    explicit ConnectionRegistry(std::size_t capacity);

    std::size_t capacity() const { return m_capacity; }
    // Takes a new connection in (waiting on its peer), making room as above. false when every
    // connection is busy: the caller drops the new one.
    bool admit(const std::shared_ptr<HttpsSession>& session);
    // A connection starts or stops waiting on its peer.
    void setWaiting(const HttpsSession* session, bool waiting);
    // Closes the connection that has waited longest on its peer, if any (also used to free a
    // descriptor when accepting failed for lack of them). true when one was closed.
    bool evictLongestWaiting();
    // Called by a connection as it ends.
    void remove(const HttpsSession* session);
    std::size_t size() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::weak_ptr<HttpsSession> session;
        std::optional<Clock::time_point> waitingSince; // empty while its request is served
    };
    // Takes the longest-waiting connection out of the table. The caller holds m_mutex, and
    // closes and lets go of the connection only after releasing it: a connection that ends
    // calls remove(), which takes m_mutex.
    std::shared_ptr<HttpsSession> takeLongestWaiting();

    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::unordered_map<const HttpsSession*, Entry> m_entries;
};

} // namespace tally::service
