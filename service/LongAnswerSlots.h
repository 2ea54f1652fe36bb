#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>

namespace tally::service {

// The long answers under way at once, being started or being read and sent piece by piece (each
// holds a piece and a reader of the store on one snapshot), so that the memory ceiling and the
// readers hold however many clients ask and however slowly they read. A slot is taken before an
// answer is started and given back once it has been sent (or its connection has gone).
// When every slot is taken, the holder whose peer has taken nothing of its answer for longest,
// and for at least `stallGrace`, is evicted to make room: a reader that does not read holds
// nothing others need. Safe from several threads.
class LongAnswerSlots {
    struct State;

public:
    using Clock = std::chrono::steady_clock;
    // Closes the holder's connection; called without any lock of ours held.
    using Evict = std::function<void()>;

    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept = default;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { release(); }

        explicit operator bool() const { return m_state != nullptr; }
        // The answer is built and going out, or the peer has taken part of it: from now on the
        // holder counts as stalled once it makes no progress for the grace.
        void progressed();
        void release();

    private:
        friend class LongAnswerSlots;
        Slot(std::shared_ptr<State> state, std::uint64_t id) : m_state(std::move(state)), m_id(id) {}

        std::shared_ptr<State> m_state;
        std::uint64_t m_id = 0;
    };

    LongAnswerSlots(unsigned slots, std::chrono::milliseconds stallGrace);
    LongAnswerSlots(const LongAnswerSlots&) = delete;
    LongAnswerSlots& operator=(const LongAnswerSlots&) = delete;

    // Waits until a slot is free, evicting a stalled holder if need be. An empty Slot when
    // `deadline` passes first or the slots have stopped.
    Slot acquire(Evict evict, Clock::time_point deadline);
    // Wakes every waiter with an empty Slot, now and from now on. Safe to call twice.
    void stop();

    unsigned capacity() const;
    std::chrono::milliseconds stallGrace() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tally::service
