#include "service/LongAnswerSlots.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tally::service {

struct LongAnswerSlots::State {
    struct Holder {
        Evict evict;
        Clock::time_point lastProgress;
        bool sending = false; // an answer still being built is never a stalled one
        bool evicted = false;
    };

    State(unsigned count, std::chrono::milliseconds grace) : slots(count), stallGrace(grace) {}

    const unsigned slots;
    const std::chrono::milliseconds stallGrace;
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::uint64_t, Holder> holders;
    std::uint64_t nextId = 0;
    bool stopped = false;
};

LongAnswerSlots::Slot& LongAnswerSlots::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
    }
    return *this;
}

void LongAnswerSlots::Slot::progressed() {
    if (!m_state) {
        return;
    }
    bool startedSending = false;
    {
        std::lock_guard lock(m_state->mutex);
        const auto it = m_state->holders.find(m_id);
        if (it != m_state->holders.end()) {
            it->second.lastProgress = Clock::now();
            startedSending = !it->second.sending;
            it->second.sending = true;
        }
    }
    if (startedSending) {
        m_state->released.notify_all(); // a waiter may now measure this holder's stall
    }
}

void LongAnswerSlots::Slot::release() {
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state) {
        return;
    }
    Evict evict; // destroyed outside the lock: it may hold the last reference to something
    {
        std::lock_guard lock(state->mutex);
        const auto it = state->holders.find(m_id);
        if (it != state->holders.end()) {
            evict = std::move(it->second.evict);
            state->holders.erase(it);
        }
    }
    state->released.notify_all();
}

LongAnswerSlots::LongAnswerSlots(unsigned slots, std::chrono::milliseconds stallGrace)
    : m_state(std::make_shared<State>(std::max(slots, 1u), stallGrace)) {}

LongAnswerSlots::Slot LongAnswerSlots::acquire(Evict evict, Clock::time_point deadline) {
    std::unique_lock lock(m_state->mutex);
    while (true) {
        if (m_state->stopped) {
            return {};
        }
        const Clock::time_point now = Clock::now();
        if (m_state->holders.size() < m_state->slots) {
            const std::uint64_t id = ++m_state->nextId;
            m_state->holders.emplace(id, State::Holder{std::move(evict), now, false, false});
            return Slot(m_state, id);
        }
        if (now >= deadline) {
            return {};
        }
        // The sending holder that has made no progress for longest, not yet told to go.
        State::Holder* stalled = nullptr;
        for (auto& [id, holder] : m_state->holders) {
            if (holder.sending && !holder.evicted &&
                (!stalled || holder.lastProgress < stalled->lastProgress)) {
                stalled = &holder;
            }
        }
        if (stalled && now - stalled->lastProgress >= m_state->stallGrace) {
            stalled->evicted = true;
            const Evict evictHolder = stalled->evict; // a copy: the holder may go while we are unlocked
            lock.unlock();
            if (evictHolder) {
                evictHolder();
            }
            lock.lock();
            continue; // its slot comes free once its connection has let go of the answer
        }
        // Wake when a slot is given back or an answer starts going out (both notify), when the
        // quietest holder would count as stalled, or at the deadline.
        Clock::time_point wake = deadline;
        if (stalled) {
            wake = std::min(wake, stalled->lastProgress + m_state->stallGrace);
        }
        m_state->released.wait_until(lock, wake);
    }
}

void LongAnswerSlots::stop() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
    }
    m_state->released.notify_all();
}

unsigned LongAnswerSlots::capacity() const {
    return m_state->slots;
}

std::chrono::milliseconds LongAnswerSlots::stallGrace() const {
    return m_state->stallGrace;
}

} // namespace tally::service
