/*
 * Keeps the shared count of reserved body bytes, in total and per address, behind one mutex in a
 * State. Each Reservation also holds that State, so a release still works after the budget is
 * gone. reserve checks both limits before it records the bytes, and release subtracts them and
 * drops an address once its total reaches zero.
 */
#include "service/BodyBudget.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace tally::service {

struct BodyBudget::State {
    State(std::size_t bytes, std::size_t share) : capacity(bytes), perAddress(share) {}

    const std::size_t capacity;
    const std::size_t perAddress;
    mutable std::mutex mutex;
    std::size_t reserved = 0;
    // Only addresses that hold a reservation now: at most one entry per open connection.
    std::unordered_map<std::string, std::size_t> reservedBy;
};

BodyBudget::Reservation& BodyBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
        m_address = std::move(other.m_address);
        m_bytes = other.m_bytes;
    }
    return *this;
}

void BodyBudget::Reservation::release() {
    // Moved out first: a second release, or one of a moved-from reservation, finds nothing.
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state) {
        return;
    }
    std::lock_guard lock(state->mutex);
    state->reserved -= m_bytes;
    const auto held = state->reservedBy.find(m_address);
    held->second -= m_bytes;
    if (held->second == 0) {
        state->reservedBy.erase(held);
    }
}

// A share of 0 becomes a third of the whole, so 90 bytes give 30 per address; a share larger than
// the whole is cut down to the whole.
BodyBudget::BodyBudget(std::size_t bytes, std::size_t perAddress)
    : m_state(std::make_shared<State>(bytes, perAddress == 0 ? bytes / 3 : std::min(perAddress, bytes))) {}

BodyBudget::Reservation BodyBudget::reserve(std::size_t bytes, const std::string& address) {
    std::lock_guard lock(m_state->mutex);
    // The test compares against the room left rather than reserved + bytes, which cannot wrap;
    // reserved never exceeds capacity, so the subtraction stays non-negative.
    if (bytes > m_state->capacity - m_state->reserved) {
        return {};
    }
    const auto held = m_state->reservedBy.find(address);
    const std::size_t heldByAddress = held == m_state->reservedBy.end() ? 0 : held->second;
    // With a share of 30 and an address already holding 25, a request for 10 is refused even when
    // the whole budget has room.
    if (bytes > m_state->perAddress - heldByAddress) {
        return {};
    }
    m_state->reserved += bytes;
    m_state->reservedBy[address] += bytes;
    return {m_state, address, bytes};
}

std::size_t BodyBudget::capacity() const {
    return m_state->capacity;
}

std::size_t BodyBudget::sharePerAddress() const {
    return m_state->perAddress;
}

std::size_t BodyBudget::reserved() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->reserved;
}

} // namespace tally::service
