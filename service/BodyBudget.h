#pragma once

#include <cstddef>
#include <memory>

namespace tally::service {

// The memory that request bodies in flight may take together, so that many slow or hostile
// clients sending large bodies at once cannot push the process past its memory ceiling. A
// connection reserves a body's size once its head has arrived, before it reads the body, and
// gives it back once the request has been answered or the connection has ended. Safe from
// several threads; a reservation may outlive its budget.
class BodyBudget {
    struct State;

public:
    // Held while a body is read, handled and answered; given back exactly once, when released,
    // overwritten or destroyed, whichever comes first.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept = default;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() { release(); }

        explicit operator bool() const { return m_state != nullptr; }
        void release();

    private:
        friend class BodyBudget;
        Reservation(std::shared_ptr<State> state, std::size_t bytes)
            : m_state(std::move(state)), m_bytes(bytes) {}

        std::shared_ptr<State> m_state;
        std::size_t m_bytes = 0;
    };

    explicit BodyBudget(std::size_t bytes);
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // `bytes` taken from the budget; an empty Reservation when the budget cannot take them now.
    Reservation reserve(std::size_t bytes);
    std::size_t capacity() const;
    // What is reserved now.
    std::size_t reserved() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tally::service
