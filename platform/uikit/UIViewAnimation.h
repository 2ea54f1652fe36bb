#pragma once

#include "platform/foundation/ContextBound.h"

#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class UIView;

// Block animations: the block sets frames and alphas as their end values; the views then move
// there over the duration (times the global AnimationSpeed). At scale 0 everything lands at once
// and the completion runs on the next turn of the main queue. Frames are stepped on the main
// queue against Clock::now(), so a virtual clock drives them in tests as well.
class UIViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const std::function<void()>& animations, Completion completion = {});
    static void animate(double duration, const std::function<void()>& animations,
                        const std::function<void()>& completion);
    static void animate(double duration, double delay, const std::function<void()>& animations,
                        Completion completion);

    // Ends every running animation of the view at its target (a view that is about to be removed).
    static void removeAllAnimations(UIView* view);

private:
    struct Group;
    struct Track {
        QPointer<UIView> view;
        QRectF fromFrame, toFrame;
        double fromAlpha = 1, toAlpha = 1;
        bool animatesFrame = false;
        bool animatesAlpha = false;
        std::shared_ptr<Group> group;
    };
    static void start(double duration, const std::function<void()>& animations, Completion completion);
    static void tick();
    static std::vector<Track>& tracks();
};

// The short form views call: platform::animate(0.3, this, [this] { ... }, [this](bool) { ... }).
// Both blocks are bound to context: a completion due after the context is gone does nothing.
inline void animate(double duration, const QObject* context, const std::function<void()>& animations,
                    UIViewAnimation::Completion completion = {}) {
    UIViewAnimation::animate(duration, boundTo(context, animations), boundTo(context, std::move(completion)));
}

} // namespace platform
