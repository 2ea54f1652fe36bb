#include "service/RequestLane.h"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace tally::service {

struct RequestLane::State : std::enable_shared_from_this<State> {
    State(unsigned placeCount, std::size_t limit)
        : places(placeCount), queueLimit(limit), threads(placeCount) {}

    // Called with `mutex` held, for a job that has just taken a place.
    void run(Job job) {
        boost::asio::post(threads, [job = std::move(job), place = Place(shared_from_this())]() mutable {
            job(std::move(place));
        });
    }

    const unsigned places;
    const std::size_t queueLimit;
    std::mutex mutex;
    std::deque<Job> waiting;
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
    const std::shared_ptr<State> state = std::move(m_state);
    if (!state) {
        return;
    }
    std::lock_guard lock(state->mutex);
    --state->running;
    if (!state->stopped && !state->waiting.empty()) {
        ++state->running;
        Job next = std::move(state->waiting.front());
        state->waiting.pop_front();
        state->run(std::move(next));
    }
}

RequestLane::RequestLane(unsigned places, std::size_t queueLimit)
    : m_state(std::make_shared<State>(std::max(places, 1u), queueLimit)) {}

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
        m_state->run(std::move(job));
        return true;
    }
    if (m_state->waiting.size() >= m_state->queueLimit) {
        return false;
    }
    m_state->waiting.push_back(std::move(job));
    return true;
}

void RequestLane::stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        dropped.swap(m_state->waiting);
    }
    dropped.clear(); // outside the lock: a job may own the last hold on a connection
    m_state->threads.join();
}

unsigned RequestLane::places() const {
    return m_state->places;
}

std::size_t RequestLane::queueLimit() const {
    return m_state->queueLimit;
}

} // namespace tally::service
