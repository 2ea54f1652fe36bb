#pragma once

#include "platform/uikit/UIViewController.h"

#include <QtGlobal>

class ScreenRequests;
namespace platform {
class UIImageView;
}

// The start screen: a picture while the app waits for the network and for the service to answer
// its liveness check; an answer opens the lock screen.
class RootViewController : public platform::UIViewController {
    Q_OBJECT
public:
    // Failures after which the liveness check gives up (the first check and five retries).
    static constexpr qint64 maxRetriedFailures = 4;
    static constexpr double retryDelay = 3.0;

    explicit RootViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void loadBackgroundImageView();
    void judageNetState();
    void heartbeatServerState();

    qint64 heartbeatCount() const { return m_heartbeatCount; }

private:
    qint64 m_heartbeatCount = 0;
    ScreenRequests* m_requests;
};
