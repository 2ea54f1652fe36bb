#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tally::service {

// The memory that request bodies in flight may take together, so that many slow or hostile
// clients sending large bodies at once cannot push the process past its memory ceiling. A
// connection reserves a body's size once its head has arrived, before it reads the body, and
// gives it back once the request has been answered or the connection has ended. One address
// may hold only a share of the budget, so that the bodies of one machine cannot take all of it
// from another. Safe from several threads; a reservation may outlive its budget.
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
        Reservation(std::shared_ptr<State> state, std::string address, std::size_t bytes)
            : m_state(std::move(state)), m_address(std::move(address)), m_bytes(bytes) {}

        std::shared_ptr<State> m_state;
        std::string m_address;
        std::size_t m_bytes = 0;
    };

    // `perAddress` 0 = a third of the whole.
    explicit BodyBudget(std::size_t bytes, std::size_t perAddress = 0);
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // `bytes` taken from the budget for a body from `address`; an empty Reservation when the
    // budget, or the address's share of it, cannot take them now.
    Reservation reserve(std::size_t bytes, const std::string& address);
    std::size_t capacity() const;
    std::size_t sharePerAddress() const;
    // What is reserved now.
    std::size_t reserved() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tally::service
