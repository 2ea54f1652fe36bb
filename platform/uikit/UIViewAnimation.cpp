/*
 * Runs block animations by comparing every UIView's frame and alpha before and after the block.
 * Each view that changed becomes a Track in one static list, and all tracks from one call share a
 * Group that counts how many are still running. tick() is scheduled on the main queue every 1/60 s
 * and moves each track toward its end value by the time elapsed on Clock::now(). When a group's
 * last track ends, its completion runs. A newer animation of a property, or removeAllAnimations,
 * ends older tracks early and marks their group unfinished.
 */
#include "platform/uikit/UIViewAnimation.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIView.h"

#include <QApplication>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace platform {

// One animate call. remaining counts its live tracks, and the completion fires when it reaches
// zero. finished turns false as soon as any of its tracks is cut short.
struct UIViewAnimation::Group {
    double start = 0;
    double duration = 0;
    Completion completion;
    int remaining = 0;
    bool finished = true;
};

namespace {
// Tick period: about 16.7 ms.
constexpr double animationFrameInterval = 1.0 / 60.0;
// Set while a tick is queued, so start() does not queue a second one. tickScheduledAt records when
// that tick was queued.
bool tickScheduled = false;
double tickScheduledAt = 0;

// Quadratic ease-in-out with e(0.5) = 0.5. For example, t = 0.25 gives 0.125 and t = 0.75 gives 1
// - 0.5²/2 = 0.875.
double easeInOut(double t) {
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// Moves each of x, y, width and height linearly from a (t = 0) to b (t = 1).
QRectF mix(const QRectF& a, const QRectF& b, double t) {
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                  a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
}

// Defers the completion to the next main-queue turn, so it never runs inside the caller's own
// stack, such as the middle of start().
void runCompletionLater(const UIViewAnimation::Completion& completion, bool finished) {
    if (completion) {
        MainQueue::after(0, [completion, finished] { completion(finished); });
    }
}
} // namespace

// Function-local static: every animation in the process shares this one track list.
std::vector<UIViewAnimation::Track>& UIViewAnimation::tracks() {
    static std::vector<Track> all;
    return all;
}

void UIViewAnimation::animate(double duration, const std::function<void()>& animations,
                              Completion completion) {
    start(duration, animations, std::move(completion));
}

void UIViewAnimation::animate(double duration, const std::function<void()>& animations,
                              const std::function<void()>& completion) {
    Completion wrapped;
    if (completion) {
        wrapped = [completion](bool) { completion(); };
    }
    start(duration, animations, std::move(wrapped));
}

void UIViewAnimation::animate(double duration, double delay, const std::function<void()>& animations,
                              Completion completion) {
    // The delay is scaled like the duration. At speed scale 0 the animation starts at once instead
    // of waiting.
    const double scaledDelay = delay * AnimationSpeed::scale();
    if (scaledDelay <= 0) {
        start(duration, animations, std::move(completion));
        return;
    }
    MainQueue::after(scaledDelay,
                     [duration, animations, completion] { start(duration, animations, completion); });
}

void UIViewAnimation::start(double duration, const std::function<void()>& animations, Completion completion) {
    const double scaled = duration * AnimationSpeed::scale();
    // With no time to animate, or no application to hold widgets, the block's end values simply
    // stay. The completion still comes later, with true.
    if (scaled <= 0 || !qApp) {
        if (animations) {
            animations();
        }
        runCompletionLater(completion, true);
        return;
    }

    // Which views the block changes is found by comparing before and after: screen code just sets
    // end values, as it would without animation.
    struct Before {
        QPointer<UIView> view;
        QRectF frame;
        double alpha;
    };
    std::vector<Before> before;
    // Snapshots all live UIViews. The QPointer in each entry drops views that the block itself
    // deletes.
    const QWidgetList widgets = QApplication::allWidgets();
    before.reserve(size_t(widgets.size()));
    for (QWidget* w : widgets) {
        if (auto* v = qobject_cast<UIView*>(w)) {
            before.push_back({v, v->frame(), v->alpha()});
        }
    }
    if (animations) {
        animations();
    }

    auto group = std::make_shared<Group>();
    group->start = Clock::now();
    group->duration = scaled;
    group->completion = std::move(completion);

    std::vector<std::shared_ptr<Group>> superseded;
    for (const Before& b : before) {
        UIView* v = b.view.data();
        if (!v) {
            continue;
        }
        const bool frameChanged = v->frame() != b.frame;
        // Both values are shifted by 1 because qFuzzyCompare cannot tell values near 0 apart.
        // Without the shift, an alpha change from 0 would go unnoticed.
        const bool alphaChanged = !qFuzzyCompare(v->alpha() + 1.0, b.alpha + 1.0);
        if (!frameChanged && !alphaChanged) {
            continue;
        }
        // A newer animation of the same view takes over from where the view is now.
        auto& all = tracks();
        for (auto it = all.begin(); it != all.end();) {
            // An earlier track of this view that moves a property changed here is dropped. If it
            // was the last track of its group, that group completes with false.
            if (it->view == v &&
                ((frameChanged && it->animatesFrame) || (alphaChanged && it->animatesAlpha))) {
                it->group->finished = false;
                if (--it->group->remaining == 0) {
                    superseded.push_back(it->group);
                }
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        Track t;
        t.view = v;
        t.group = group;
        if (frameChanged) {
            t.animatesFrame = true;
            t.fromFrame = b.frame;
            t.toFrame = v->frame();
            // The view goes back to its start value, and tick() walks it to the value the block
            // set.
            v->setFrame(b.frame);
        }
        if (alphaChanged) {
            t.animatesAlpha = true;
            t.fromAlpha = b.alpha;
            t.toAlpha = v->alpha();
            v->setAlpha(b.alpha);
        }
        ++group->remaining;
        all.push_back(t);
    }
    for (const auto& g : superseded) {
        runCompletionLater(g->completion, false);
    }
    // The block changed nothing, so the animation counts as finished right away.
    if (group->remaining == 0) {
        runCompletionLater(group->completion, true);
        return;
    }
    // A tick lost with a replaced scheduler (tests swap clocks) must not freeze animations.
    const double now = Clock::now();
    // A new tick is queued when none is pending. One is also queued when the pending tick looks
    // lost: the clock went back, or more than a second passed since it was queued.
    if (!tickScheduled || now < tickScheduledAt || now - tickScheduledAt > 1.0) {
        tickScheduled = true;
        tickScheduledAt = now;
        MainQueue::after(animationFrameInterval, [] { tick(); });
    }
}

void UIViewAnimation::tick() {
    tickScheduled = false;
    const double now = Clock::now();
    std::vector<std::shared_ptr<Group>> done;
    auto& all = tracks();
    for (auto it = all.begin(); it != all.end();) {
        Track& t = *it;
        // Progress is the elapsed share of the duration, clamped to 0..1. For example, 0.15 s into
        // a 0.3 s animation gives 0.5, which eases to 0.5.
        const double progress = std::clamp((now - t.group->start) / t.group->duration, 0.0, 1.0);
        if (UIView* v = t.view.data()) {
            const double e = easeInOut(progress);
            if (t.animatesFrame) {
                // At the end the exact target is set, not an eased mix, so no rounding drift is
                // left behind.
                v->setFrame(progress >= 1 ? t.toFrame : mix(t.fromFrame, t.toFrame, e));
            }
            if (t.animatesAlpha) {
                v->setAlpha(progress >= 1 ? t.toAlpha : t.fromAlpha + (t.toAlpha - t.fromAlpha) * e);
            }
        }
        // A track whose view was destroyed ends here as well and counts down its group.
        if (progress >= 1 || !t.view) {
            if (--t.group->remaining == 0) {
                done.push_back(t.group);
            }
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    if (!all.empty()) {
        tickScheduled = true;
        tickScheduledAt = now;
        MainQueue::after(animationFrameInterval, [] { tick(); });
    }
    // Completions may start new animations; they run after the bookkeeping above.
    for (const auto& g : done) {
        if (g->completion) {
            // This already runs on its own queue turn, so completions are called directly and not
            // deferred.
            g->completion(g->finished);
        }
    }
}

void UIViewAnimation::removeAllAnimations(UIView* view) {
    std::vector<std::shared_ptr<Group>> done;
    auto& all = tracks();
    for (auto it = all.begin(); it != all.end();) {
        if (it->view == view) {
            if (it->animatesFrame) {
                // Each track of the view jumps to its target before it is dropped. The group's
                // completion later reports false.
                view->setFrame(it->toFrame);
            }
            if (it->animatesAlpha) {
                view->setAlpha(it->toAlpha);
            }
            it->group->finished = false;
            if (--it->group->remaining == 0) {
                done.push_back(it->group);
            }
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& g : done) {
        runCompletionLater(g->completion, false);
    }
}

} // namespace platform
