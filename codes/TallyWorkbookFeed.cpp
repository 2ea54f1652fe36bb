/*
 * Passes row chunks from a producer to a consumer thread through a mutex-guarded deque. The
 * producer pushes while hasRoom holds and calls finish at the end. pop blocks the consumer until a
 * chunk arrives, finish is called or stop is called. stop discards every queued chunk and wakes
 * all waiters.
 */
#include "codes/TallyWorkbookFeed.h"

bool TallyWorkbookFeed::hasRoom() const {
    std::lock_guard lock(m_mutex);
    // push does not check the capacity itself, so the bound holds only while producers ask here
    // first.
    return !m_stopped && !m_finished && m_chunks.size() < m_capacity;
}

bool TallyWorkbookFeed::push(Chunk chunk) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped || m_finished) {
            return false;
        }
        m_chunks.push_back(std::move(chunk));
    }
    m_ready.notify_one();
    return true;
}

void TallyWorkbookFeed::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_ready.notify_all();
}

void TallyWorkbookFeed::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_chunks.clear();
    }
    m_ready.notify_all();
}

bool TallyWorkbookFeed::isStopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::optional<TallyWorkbookFeed::Chunk> TallyWorkbookFeed::pop() {
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_stopped || m_finished || !m_chunks.empty(); });
    // After finish, pop still drains the queued chunks before it returns nothing. After stop, they
    // were already cleared.
    if (m_stopped || m_chunks.empty()) {
        return std::nullopt;
    }
    Chunk chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    return chunk;
}
