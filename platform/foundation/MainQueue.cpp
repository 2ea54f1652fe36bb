/*
 * Routes delayed and cross-thread work to the main event loop through a replaceable Scheduler,
 * which defaults to one built on Qt single-shot timers and the wall clock. Clock::now asks
 * whichever scheduler is installed, so delays and time agree when a test installs its own.
 */
#include "platform/foundation/MainQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace platform {
namespace {

class RealScheduler final : public Scheduler {
public:
    void after(double seconds, QObject* context, std::function<void()> block) override {
        // Zero or negative delays become 0 ms, and others round to the nearest millisecond, so 0.1
        // s gives 100 ms and 0.0004 s gives 0.
        const int ms = seconds <= 0 ? 0 : static_cast<int>(std::llround(seconds * 1000.0));
        QObject* target = context ? context : QCoreApplication::instance();
        // With no context and no application object there is nothing to own the timer, so the
        // block is dropped.
        if (!target) {
            return;
        }
        QTimer::singleShot(ms, target, std::move(block));
    }
    double now() const override { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }
};

RealScheduler& realScheduler() {
    static RealScheduler real;
    return real;
}

std::atomic<Scheduler*> installed{nullptr};
std::atomic<double> animationScale{1.0};

} // namespace

Scheduler& MainQueue::scheduler() {
    Scheduler* s = installed.load();
    return s ? *s : realScheduler();
}

// The pointer is not owned; it has to stay valid while installed.
void MainQueue::install(Scheduler* scheduler) { installed.store(scheduler); }

void MainQueue::after(double seconds, QObject* context, std::function<void()> block) {
    scheduler().after(seconds, context, std::move(block));
}

void MainQueue::after(double seconds, std::function<void()> block) {
    scheduler().after(seconds, nullptr, std::move(block));
}

// The block is queued on the application object and runs on its thread on a later turn of the
// loop; without an application it is dropped.
void MainQueue::async(std::function<void()> block) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

double Clock::now() { return MainQueue::scheduler().now(); }

double AnimationSpeed::scale() { return animationScale.load(); }
void AnimationSpeed::setScale(double scale) { animationScale.store(scale < 0 ? 0 : scale); }

} // namespace platform
