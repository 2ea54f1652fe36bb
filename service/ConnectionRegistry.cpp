#include "service/ConnectionRegistry.h"

#include "service/HttpsSession.h"

#include <algorithm>

namespace tally::service {

ConnectionRegistry::ConnectionRegistry(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)) {}

bool ConnectionRegistry::admit(const std::shared_ptr<HttpsSession>& session) {
    std::shared_ptr<HttpsSession> victim;
    {
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= m_capacity) {
            victim = takeLongestWaiting();
            if (!victim) {
                return false;
            }
        }
        m_entries[session.get()] = Entry{session, Clock::now()};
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

std::shared_ptr<HttpsSession> ConnectionRegistry::takeLongestWaiting() {
    while (true) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.waitingSince &&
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
