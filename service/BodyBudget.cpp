#include "service/BodyBudget.h"

#include <mutex>

namespace tally::service {

struct BodyBudget::State {
    explicit State(std::size_t bytes) : capacity(bytes) {}

    const std::size_t capacity;
    mutable std::mutex mutex;
    std::size_t reserved = 0;
};

BodyBudget::Reservation& BodyBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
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
}

BodyBudget::BodyBudget(std::size_t bytes) : m_state(std::make_shared<State>(bytes)) {}

BodyBudget::Reservation BodyBudget::reserve(std::size_t bytes) {
    std::lock_guard lock(m_state->mutex);
    if (bytes > m_state->capacity - m_state->reserved) {
        return {};
    }
    m_state->reserved += bytes;
    return {m_state, bytes};
}

std::size_t BodyBudget::capacity() const {
    return m_state->capacity;
}

std::size_t BodyBudget::reserved() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->reserved;
}

} // namespace tally::service
