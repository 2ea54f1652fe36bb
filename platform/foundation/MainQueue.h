#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace platform {

// Every delayed step of the app goes through one main-queue dispatcher, so tests can install a
// virtual clock and advance time without waiting.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs block on the main thread after the given seconds. With a context, the block is
    // dropped when the context is destroyed first.
    virtual void after(double seconds, QObject* context, std::function<void()> block) = 0;
    // Seconds since 1 January 1970.
    virtual double now() const = 0;
};

class MainQueue {
public:
    // Runs block on the main thread after the given seconds (0 = on the next turn of the loop).
    // A context that is gone by then drops the block.
    static void after(double seconds, QObject* context, std::function<void()> block);
    // Same, without a context: for steps that must run whatever screen is gone.
    static void after(double seconds, std::function<void()> block);
    // Hands block to the main thread from any thread.
    static void async(std::function<void()> block);

    // Replaces the scheduler (tests); nullptr restores the real one.
    static void install(Scheduler* scheduler);
    static Scheduler& scheduler();
};

// The one clock of the app: "now" in seconds since 1970, real or virtual.
class Clock {
public:
    static double now();
};

// Global scale of animation durations: 0 in tests, so animations finish at once.
class AnimationSpeed {
public:
    static double scale();
    static void setScale(double scale);
};

} // namespace platform
