/*
 * Runs jobs on a fixed thread pool while capping how many hold a place at once. submit starts a
 * job at once while running is below places, and otherwise queues it with its arrival time, up to
 * queueLimit. The Place travels with the job, and releasing it hands the slot straight to the
 * oldest waiting job. The counters and the queue live in the shared State under one mutex, and
 * each Place keeps that State alive.
 */
#include "service/RequestLane.h"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace tally::service {

struct RequestLane::State : std::enable_shared_from_this<State> {
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Job job;
        Clock::time_point since;
    };

    State(unsigned placeCount, std::size_t limit, std::chrono::milliseconds wait)
        : places(placeCount), queueLimit(limit), maxWait(wait), threads(placeCount) {}

    // Called with `mutex` held, for a job that has just taken a place.
    void run(Job job, bool late) {
        // The Place is built under the lock, so the slot counted in running is tied to the job
        // before it runs. A job that drops its Place early lets the next job start early.
        boost::asio::post(threads, [job = std::move(job), place = Place(shared_from_this()), late]() mutable {
            job(std::move(place), late);
        });
    }

    const unsigned places;
    const std::size_t queueLimit;
    const std::chrono::milliseconds maxWait;
    std::mutex mutex;
    std::deque<Waiting> waiting;
    unsigned running = 0;
    bool stopped = false;
    boost::asio::thread_pool threads;
};

RequestLane::Place& RequestLane::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void RequestLane::Place::release() {
    // The state is moved out first, so a second release, or the destructor after release(), finds
    // nothing and does not lower running twice.
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state) {
        return;
    }
    std::lock_guard lock(state->mutex);
    --state->running;
    if (!state->stopped && !state->waiting.empty()) {
        // The slot passes straight to the waiting job, so running is unchanged and no submit can
        // take it in between. Example: with a maxWait of 500 ms, a job queued at t=0 that starts
        // at t=700 ms runs with late = true.
        ++state->running;
        State::Waiting next = std::move(state->waiting.front());
        state->waiting.pop_front();
        state->run(std::move(next.job), State::Clock::now() - next.since > state->maxWait);
    }
}

RequestLane::RequestLane(unsigned places, std::size_t queueLimit, std::chrono::milliseconds maxWait)
    : m_state(std::make_shared<State>(std::max(places, 1u), queueLimit, maxWait)) {}

RequestLane::~RequestLane() {
    stop();
}

bool RequestLane::submit(Job job) {
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopped) {
        return false;
    }
    if (m_state->running < m_state->places) {
        ++m_state->running;
        m_state->run(std::move(job), false);
        return true;
    }
    // With a queueLimit of 0, any job that finds every place taken is refused.
    if (m_state->waiting.size() >= m_state->queueLimit) {
        return false;
    }
    m_state->waiting.push_back({std::move(job), State::Clock::now()});
    return true;
}

void RequestLane::stop() {
    std::deque<State::Waiting> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        dropped.swap(m_state->waiting);
    }
    dropped.clear(); // outside the lock: a job may own the last hold on a connection
    // This waits for the running jobs. Places released after stop find stopped set and start
    // nothing more.
    m_state->threads.join();
}

unsigned RequestLane::places() const {
    return m_state->places;
}

std::size_t RequestLane::queueLimit() const {
    return m_state->queueLimit;
}

std::chrono::milliseconds RequestLane::maxWait() const {
    return m_state->maxWait;
}

unsigned RequestLane::running() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

std::size_t RequestLane::waiting() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting.size();
}

} // namespace tally::service
