/*
 * Tracks each open connection in one map guarded by one mutex, with its peer address, session key,
 * waiting time and long-answer mark. admit(), setSession() and evictLongestWaiting() pick a victim
 * with takeLongestWaiting() while holding the lock. They call evict() on it only after releasing
 * the lock. setWaiting(), the long-answer calls and remove() update or drop a single entry. An
 * entry leaves the map through remove(), by being chosen as a victim, or when its session has
 * already ended by the time it is chosen.
 */
#include "service/ConnectionRegistry.h"

#include "service/HttpsSession.h"

#include <algorithm>

namespace tally::service {

ConnectionRegistry::ConnectionRegistry(Limits limits) : m_limits(limits) {
    // The three connection limits are raised to at least 1, so a zero in the configuration still
    // lets one connection in.
    m_limits.capacity = std::max<std::size_t>(m_limits.capacity, 1);
    m_limits.connectionsPerPeer = std::max<std::size_t>(m_limits.connectionsPerPeer, 1);
    m_limits.connectionsPerSession = std::max<std::size_t>(m_limits.connectionsPerSession, 1);
}

bool ConnectionRegistry::admit(const std::shared_ptr<HttpsSession>& session, const std::string& peer) {
    std::shared_ptr<HttpsSession> victim;
    {
        std::lock_guard lock(m_mutex);
        const auto samePeer = [&peer](const Entry& entry) { return entry.peer == peer; };
        const auto peerConnections = static_cast<std::size_t>(std::count_if(
            m_entries.begin(), m_entries.end(), [&](const auto& e) { return samePeer(e.second); }));
        // One address cannot take the whole table: beyond its share it makes room itself.
        if (peerConnections >= m_limits.connectionsPerPeer) {
            // The victim is sought only among this peer's own waiting connections. If all of them
            // are busy, the new one is refused even when the table has room.
            victim = takeLongestWaiting(samePeer);
        } else if (m_entries.size() >= m_limits.capacity) {
            victim = takeLongestWaiting();
        }
        // One victim frees one place in the table and, in the peer case, also one in that peer's
        // count. A found victim is therefore always enough room for the new entry.
        if (!victim &&
            (peerConnections >= m_limits.connectionsPerPeer || m_entries.size() >= m_limits.capacity)) {
            return false;
        }
        // A new entry counts as waiting from now, with no session and no long answer, so it can
        // itself be chosen as a victim right away.
        m_entries[session.get()] = Entry{session, Clock::now(), peer, {}, false};
    }
    if (victim) {
        victim->evict();
    }
    return true;
}

void ConnectionRegistry::setWaiting(const HttpsSession* session, bool waiting) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(session);
    if (it != m_entries.end()) {
        // Clearing the time makes the entry unselectable by takeLongestWaiting() until it waits
        // again.
        it->second.waitingSince = waiting ? std::optional(Clock::now()) : std::nullopt;
    }
}

bool ConnectionRegistry::evictLongestWaiting() {
    std::shared_ptr<HttpsSession> victim;
    {
        std::lock_guard lock(m_mutex);
        victim = takeLongestWaiting();
    }
    if (!victim) {
        return false;
    }
    victim->evict();
    return true;
}

void ConnectionRegistry::setSession(const HttpsSession* session, const std::string& sessionKey) {
    std::shared_ptr<HttpsSession> victim;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(session);
        // An unchanged key returns early, so later requests on the same connection do not recount
        // the session or cut anything.
        if (it == m_entries.end() || it->second.sessionKey == sessionKey) {
            return;
        }
        it->second.sessionKey = sessionKey;
        if (sessionKey.empty()) {
            return;
        }
        const auto sameSession = [&sessionKey](const Entry& entry) { return entry.sessionKey == sessionKey; };
        // The count includes this connection, hence '>': with a limit of 32, the 33rd connection
        // of a session makes room.
        if (static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
                return sameSession(e.second);
            })) > m_limits.connectionsPerSession) {
            victim = takeLongestWaiting(sameSession);
        }
    }
    if (victim) {
        victim->evict();
    }
}

bool ConnectionRegistry::beginLongAnswer(const HttpsSession* session) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(session);
    if (it == m_entries.end()) {
        return false;
    }
    const std::string& key = it->second.sessionKey;
    // Connections with no session all share the empty key, so their long answers are counted
    // together.
    const auto held = std::count_if(m_entries.begin(), m_entries.end(), [&key](const auto& e) {
        return e.second.longAnswer && e.second.sessionKey == key;
    });
    // With a limit of 2, the third long answer of a session is refused until one of the first two
    // ends.
    if (static_cast<std::size_t>(held) >= m_limits.longAnswersPerSession) {
        return false;
    }
    it->second.longAnswer = true;
    return true;
}

void ConnectionRegistry::endLongAnswer(const HttpsSession* session) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(session);
    if (it != m_entries.end()) {
        it->second.longAnswer = false;
    }
}

std::shared_ptr<HttpsSession>
ConnectionRegistry::takeLongestWaiting(const std::function<bool(const Entry&)>& only) {
    while (true) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // Only waiting entries qualify. The strict '<' keeps the earliest time found.
            if (it->second.waitingSince && (!only || only(it->second)) &&
                (oldest == m_entries.end() || *it->second.waitingSince < *oldest->second.waitingSince)) {
                oldest = it;
            }
        }
        if (oldest == m_entries.end()) {
            return nullptr;
        }
        // Out of the table at once, so that it is neither counted nor chosen again while it closes.
        std::shared_ptr<HttpsSession> victim = oldest->second.session.lock();
        m_entries.erase(oldest);
        if (victim) {
            return victim;
        }
        // That one was ending by itself; its place is free already, but look for a live one.
    }
}

void ConnectionRegistry::remove(const HttpsSession* session) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(session);
}

std::size_t ConnectionRegistry::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace tally::service
