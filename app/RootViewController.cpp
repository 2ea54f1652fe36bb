#include "app/RootViewController.h"

#include "app/StartPicture.h"
#include "app/StartPictureCache.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ReachabilityMonitor.h"
#include "platform/uikit/AfterFirstPaint.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

using namespace platform;

RootViewController::RootViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

void RootViewController::viewDidLoad() {
    loadBackgroundImageView();
    // Watching the network starts the monitor and, with the first check, the network thread: after
    // the first frame, which needs neither.
    AfterFirstPaint::run(view(), this, [this] { judageNetState(); });
}

void RootViewController::loadBackgroundImageView() {
    auto* imageView = new UIImageView(view()->bounds());
    imageView->setObjectName(QStringLiteral("rootBackgroundImageView"));
    imageView->setContentMode(UIImageView::ContentMode::ScaleAspectFill);
    imageView->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    // Read back or made on a worker thread, begun when the launch began; the image view waits for
    // it at its first paint. A launch after the first reads what the first made, which keeps it
    // once this screen has been painted.
    const QSize size = view()->bounds().size().toSize();
    const qreal scale = qApp->devicePixelRatio();
    const std::shared_future<StartPicture::Picture> picture = StartPicture::take(size, scale);
    imageView->setPendingImage([picture] { return picture.get().image; });
    StartPictureCache::storeAfterFirstPaint(imageView, StartPicture::key(size, scale), [picture] {
        return picture.get().made ? picture.get().image : QImage();
    });
    view()->addSubview(imageView);
}

void RootViewController::judageNetState() {
    ReachabilityMonitor& monitor = ReachabilityMonitor::sharedManager();
    // What counts is whether the service can be reached, not whether this machine has a way out:
    // a service on this machine is reachable without any network.
    monitor.setTargetHost(QUrl(ServiceRequest::baseUrl()).host());
    monitor.startMonitoring();
    // The handler outlives this screen on purpose: a later loss of the network is
    // reported over whatever screen is in front.
    QPointer<RootViewController> weakSelf(this);
    monitor.setReachabilityStatusChangeBlock([weakSelf](int status) {
        if (status == ReachabilityMonitor::ReachableViaWWAN ||
            status == ReachabilityMonitor::ReachableViaWiFi) {
            Log::write(QStringLiteral("网络连接正常"));
            if (weakSelf) {
                weakSelf->heartbeatServerState();
            }
        } else {
            Log::write(QStringLiteral("网络连接失败"));
            StatusOverlay::showInfoWithStatus(QStringLiteral("当前网络连接不可用"));
        }
    });
}

namespace {
const char connectingText[] = "正在连接服务器...";
} // namespace

void RootViewController::heartbeatServerState() {
    ++m_checkGeneration;
    // Any answer means the service can be reached; the checks say nothing of their own once this
    // screen is gone (the lock screen has taken its place), and only the newest one counts.
    ScreenRequests::Request request =
        ScreenRequests::Request::get(QStringLiteral("/auth/heartbeatServerStateApi"));
    request.options = ServiceRequest::livenessOptions();
    // Any answer, a refusal too, means the service can be reached.
    const auto reached = [](const RequestAnswer* answer) {
        // The body itself is in the "response:" line the request steps wrote, with the
        // security code masked; writing it again here would put it in the log raw.
        Log::write(QStringLiteral("服务器连接状态正常：%1 bytes").arg(answer ? answer->body().size() : 0));
        Log::write(QStringLiteral("服务器地址：%1").arg(ServiceRequest::baseUrl()));
        // The app is no longer connecting once the lock screen asks for the code.
        if (StatusOverlay::currentKind() == StatusOverlay::Kind::Waiting &&
            StatusOverlay::currentText() == QString::fromUtf8(connectingText)) {
            StatusOverlay::dismiss();
        }
        NotificationCenter::defaultCenter().post(AppNotifications::loadSecodePanel());
    };
    m_requests->load(
        request, ScreenRequests::Feedback::quiet(),
        [reached](const RequestAnswer& answer) { reached(&answer); },
        [this, reached](ScreenRequests::NotAccepted why) {
            if (why == ScreenRequests::NotAccepted::Refused) {
                reached(nullptr);
                return;
            }
            checkFailed();
        });
}

void RootViewController::checkFailed() {
    // The failure itself is in the "Error:" line the request steps wrote.
    Log::write(QStringLiteral("服务器连接状态失败"));
    StatusOverlay::showWithStatus(QString::fromUtf8(connectingText));
    if (m_heartbeatCount > maxRetriedFailures) {
        StatusOverlay::showErrorWithStatus(QStringLiteral("服务器连接异常，请稍后再试"));
        showRetryButton();
        retryAfter(slowRetryDelay);
    } else {
        retryAfter(retryDelay);
    }
    ++m_heartbeatCount;
}

void RootViewController::retryAfter(double seconds) {
    const quint64 generation = m_checkGeneration;
    MainQueue::after(seconds, this, [this, generation] {
        // A check begun since (the button, a reachable report) has planned its own retry.
        if (generation == m_checkGeneration) {
            heartbeatServerState();
        }
    });
}

void RootViewController::showRetryButton() {
    if (m_retryButton) {
        return;
    }
    const QRectF bounds = view()->bounds();
    const double width = 200;
    const double height = 44;
    m_retryButton = new UIButton(QRectF((bounds.width() - width) / 2, bounds.height() * 0.7, width, height));
    m_retryButton->setObjectName(QStringLiteral("rootRetryButton"));
    m_retryButton->setTitle(QStringLiteral("重新连接"));
    m_retryButton->setTitleColor(UIColor::whiteColor());
    m_retryButton->setTitleFont(UIFont::boldSystemFontOfSize(18));
    m_retryButton->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    m_retryButton->setCornerRadius(height / 2);
    m_retryButton->setClipsToBounds(true);
    m_retryButton->setAutoresizingMask(UIView::FlexibleLeftMargin | UIView::FlexibleRightMargin |
                                       UIView::FlexibleTopMargin | UIView::FlexibleBottomMargin);
    m_retryButton->addTarget(this, [this] {
        StatusOverlay::showWithStatus(QString::fromUtf8(connectingText));
        heartbeatServerState();
    });
    view()->addSubview(m_retryButton);
}
