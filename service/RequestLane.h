#pragma once

#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tally::service {

// A lane for one kind of long work (checking a security code, building a long answer, waiting
// for the one writer): its own few threads and a bounded queue, so that such work never sits on
// the threads that answer small reads, and a flood of it waits in line instead of piling up.
//
// At most `places` jobs hold a place at once. A job gets its Place as it starts and keeps the
// place for as long as it holds the Place: a long answer keeps it until the answer has been
// sent, so that no more than `places` long answers are in memory at once. Jobs beyond that wait
// in the queue (a closure, no thread, no answer yet); beyond `queueLimit` waiting jobs, submit()
// refuses. A job that has waited in line longer than `maxWait` still gets its turn, told that it
// is late, so that its caller can refuse it at once instead of doing work nobody waits for.
// Safe from several threads.
class RequestLane {
    struct State;

public:
    // Held by a running job; letting it go (destroying it) starts the next job in line.
    class Place {
    public:
        Place() = default;
        explicit Place(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Place(Place&& other) noexcept = default;
        Place& operator=(Place&& other) noexcept;
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        ~Place() { release(); }
        void release();

    private:
        std::shared_ptr<State> m_state;
    };
    // `late`: the job waited longer than the lane's maxWait for its place.
    using Job = std::function<void(Place place, bool late)>;

    RequestLane(unsigned places, std::size_t queueLimit, std::chrono::milliseconds maxWait);
    ~RequestLane();
    RequestLane(const RequestLane&) = delete;
    RequestLane& operator=(const RequestLane&) = delete;

    // Runs the job on the lane's threads as soon as a place is free. false when the queue is
    // full or the lane has stopped: the job is not kept and the caller answers for it.
    bool submit(Job job);
    // Drops the jobs still waiting and waits for the running ones. Safe to call twice.
    void stop();

    unsigned places() const;
    std::size_t queueLimit() const;
    std::chrono::milliseconds maxWait() const;
    // The jobs holding a place and those waiting in line, as of this moment.
    unsigned running() const;
    std::size_t waiting() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tally::service
