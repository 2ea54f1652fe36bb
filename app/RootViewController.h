#pragma once

#include "platform/uikit/UIViewController.h"

#include <QtGlobal>

class ScreenRequests;
namespace platform {
class UIButton;
class UIImageView;
} // namespace platform

// The start screen: a picture while the app waits for the network and for the service to answer
// its liveness check; an answer opens the lock screen.
//
// After the quick retries have failed, the screen is no dead end: a button checks again at once,
// and a slow automatic check keeps trying, whatever the reachability monitor says (for a service on
// this machine it reports reachable from the start, so no later report would ever come).
class RootViewController : public platform::UIViewController {
    Q_OBJECT
public:
    // Failures after which the liveness check gives up (the first check and five retries).
    static constexpr qint64 maxRetriedFailures = 4;
    static constexpr double retryDelay = 3.0;
    // The pause between the automatic checks once the quick retries are spent.
    static constexpr double slowRetryDelay = 30.0;

    explicit RootViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void loadBackgroundImageView();
    void judageNetState();
    void heartbeatServerState();

    qint64 heartbeatCount() const { return m_heartbeatCount; }

private:
    void checkFailed();
    void retryAfter(double seconds);
    void showRetryButton();

    qint64 m_heartbeatCount = 0;
    // Bumped by every check, so that a retry planned before a newer check began does not add one.
    quint64 m_checkGeneration = 0;
    ScreenRequests* m_requests;
    platform::UIButton* m_retryButton = nullptr;
};
