#include "app/SecodeViewController.h"

#include "app/SecodeLockout.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/SessionGuard.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/SystemSound.h"
#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

using namespace platform;

SecodeViewController::SecodeViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {
    // While the lock is in front there is no session to lose: answers that come back refused
    // meanwhile do not build another lock screen over this one.
    SessionGuard::sessionClosed();
}

void SecodeViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    // A touch anywhere on the screen closes the keyboard.
    view()->installEventFilter(this);
    // Typing is for the boxes whatever took the last click: the lock screen has no other input.
    qApp->installEventFilter(this);
    loadBackgroundImageView();
    verSeCodeInputView();
    loadLockLine();
}

void SecodeViewController::loadLockLine() {
    // Under the boxes, on a dark band that stays readable on any background picture.
    const QRectF screen = UIScreen::mainScreen().bounds();
    m_lockLbl = new UILabel(QRectF(40, 0.3 * screen.height() + 60 + 16, screen.width() - 80, 28));
    m_lockLbl->setObjectName(QStringLiteral("lockLbl"));
    m_lockLbl->setFont(UIFont::systemFontOfSize(14));
    m_lockLbl->setAdjustsFontSizeToFitWidth(true);
    m_lockLbl->setTextAlignment(Qt::AlignHCenter);
    m_lockLbl->setTextColor(UIColor::whiteColor());
    m_lockLbl->setBackgroundColor(UIColor::colorWithWhite(0, 0.55));
    m_lockLbl->setCornerRadius(6);
    view()->addSubview(m_lockLbl);
    m_lockLbl->setHidden(true);
}

void SecodeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // On a desktop the keyboard covers nothing: the boxes take typing at once.
    if (m_verView) {
        m_verView->becomeFirstResponder();
    }
}

bool SecodeViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the view sends other events while it is being torn down, when it must not
    // be looked at as a view any more.
    if (event->type() == QEvent::MouseButtonPress && isViewLoaded() && watched == view()) {
        view()->endEditing();
    }
    if (event->type() == QEvent::KeyPress && routeKeyToBoxes(watched, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return UIViewController::eventFilter(watched, event);
}

bool SecodeViewController::routeKeyToBoxes(QObject* receiver, QKeyEvent* event) {
    // Keys already on their way to a row of boxes (this screen's, or another lock screen's) are
    // left alone; so is a screen that is not on show.
    // A key the boxes ignored (an entry being verified or blocked) travels on to their parents:
    // it is not sent back to them.
    if (!m_verView || m_routingKey || qobject_cast<DigitCodeInputView*>(receiver) || !isViewLoaded() ||
        !view()->isVisible()) {
        return false;
    }
    // Only keys meant for this screen's window: a dialog or another window keeps its own.
    const auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = view()->window();
    if (!widget || !window || widget->window() != window) {
        return false;
    }
    const bool digit = event->text().size() == 1 && event->text().at(0).isDigit();
    const bool erase = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!digit && !erase) {
        return false;
    }
    // The boxes take the keyboard back, so the cursor shows where the digits go; while an entry is
    // being verified or blocked they take nothing, and the key is swallowed all the same.
    m_verView->becomeFirstResponder();
    const QScopedValueRollback routing(m_routingKey, true);
    QCoreApplication::sendEvent(m_verView, event);
    return true;
}

void SecodeViewController::loadBackgroundImageView() {
    auto* imageView = new UIImageView(view()->bounds());
    imageView->setObjectName(QStringLiteral("secodeBackgroundImageView"));
    imageView->setContentMode(UIImageView::ContentMode::ScaleAspectFill);
    imageView->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    // Stored bytes that are no picture give no picture: the built-in one is only
    // for "nothing stored".
    const std::optional<QByteArray> stored =
        UserDefaults::standard().dataForKey(QString::fromLatin1(UserHandler::secodeImageKey));
    if (stored) {
        imageView->setImage(UIImage::imageWithData(*stored));
    } else {
        imageView->setImage(UIImage::imageNamed(QStringLiteral("secode.jpg")));
    }
    view()->addSubview(imageView);
}

void SecodeViewController::verSeCodeInputView() {
    const QRectF screen = UIScreen::mainScreen().bounds();
    auto* input = new DigitCodeInputView(QRectF(40, 0.3 * screen.height(), screen.width() - 80, 60));
    input->setMaxLength(codeLength);
    input->setKeyboardType(DigitCodeInputView::KeyboardType::NumberPad);
    input->build();
    input->setCompletion(this, [this](const QString& text) {
        // The typed code is never logged.
        m_secode = text;
        playSoundAudio();
        verifySecode();
    });
    m_verView = input;
    view()->addSubview(input);
}

void SecodeViewController::playSoundAudio() {
    const SystemSound::SoundID sound = SystemSound::createSystemSoundID(QStringLiteral(":/sounds/sound.caf"));
    SystemSound::playAlertSound(sound);
    SystemSound::playSystemSound(SystemSound::vibrate);
}

bool SecodeViewController::isVerifying() const {
    return m_requests->isChanging();
}

void SecodeViewController::verifySecode() {
    // One entry sends one request: the boxes take nothing more until the answer
    // is in, and nothing at all after a success.
    if (m_requests->isChanging() || m_requests->areChangesClosed()) {
        return;
    }
    if (m_verView) {
        m_verView->setUserInteractionEnabled(false);
    }
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在验证..."));
    // Only an object whose "code" is there and reads 0 unlocks; anything else, an empty answer
    // too, is a refusal.
    feedback.empty = AnswerOverlay::EmptyAnswer::Refusal;
    ParameterSet parameters;
    parameters.setText(QStringLiteral("secode"), m_secode);
    // A lock-out is no plain refusal: its answer says how long the service holds it.
    feedback.ownCodes = {SecodeLockout::lockedCode};
    // A verification changes no data the screens show, and the typed code is kept nowhere.
    ScreenRequests::Request request =
        ScreenRequests::Request::post(QStringLiteral("/auth/verifySecodeApi"), parameters);
    request.resendAfterUnlock = false;
    m_requests->change(
        request, ChangeAnnouncement::Touch::Nothing, feedback,
        [this](const RequestAnswer& answer) {
            const AnswerEnvelope envelope = answer.envelope();
            if (envelope.code() == SecodeLockout::lockedCode) {
                const QString message = AnswerOverlay::refusalText(envelope, QString());
                StatusOverlay::showErrorWithStatus(message);
                refused(envelope.code(), message);
                return;
            }
            m_requests->closeChanges();
            SessionGuard::sessionOpened();
            // The frame opens a moment later; the window replaces this screen then.
            MainQueue::after(openDelay, [] {
                NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
            });
        },
        [this](const ScreenRequests::NotAccepted& why) {
            if (why == ScreenRequests::NotAccepted::Refused) {
                refused(std::nullopt, why.text);
                return;
            }
            // The user has read what went wrong in Chinese (curl's account is in the log). The
            // digits stay; changing one sends again.
            if (m_verView && !m_blocked) {
                m_verView->setUserInteractionEnabled(true);
                m_verView->becomeFirstResponder();
            }
        });
}

void SecodeViewController::refused(std::optional<qint32> code, const QString& message) {
    if (m_verView) {
        m_verView->removeFromSuperview();
    }
    verSeCodeInputView();
    ++m_verTimes;
    if (code == SecodeLockout::lockedCode) {
        // The service has locked: it takes no code, the right one included, until its time is
        // up. Its message (the overlay) says so; the boxes follow at once.
        block(SecodeLockout::statedWait(code, message).value_or(blockSeconds));
    } else if (m_verTimes >= refusalsBeforeBlock) {
        // A service that states no lock-out: the screen's own count blocks.
        StatusOverlay::showInfoWithStatus(QStringLiteral("5 分钟后再试"));
        block(blockSeconds);
    } else if (m_verView) {
        m_verView->becomeFirstResponder();
    }
}

void SecodeViewController::block(double seconds) {
    m_blocked = true;
    ++m_blockGeneration;
    if (m_verView) {
        m_verView->setUserInteractionEnabled(false);
    }
    const double now = Clock::now();
    showLockLine(SecodeLockout::untilText(now + seconds, now));
    const quint64 generation = m_blockGeneration;
    MainQueue::after(seconds, this, [this, generation] {
        // A later block (the service's, stated after this one began) decides when the entry opens.
        if (m_blockGeneration != generation) {
            return;
        }
        m_verTimes = 0;
        m_blocked = false;
        showLockLine(QString());
        if (m_verView) {
            m_verView->setUserInteractionEnabled(true);
            m_verView->becomeFirstResponder();
        }
    });
}

void SecodeViewController::showLockLine(const QString& text) {
    if (!m_lockLbl) {
        return;
    }
    m_lockLbl->setText(text);
    m_lockLbl->setHidden(text.isEmpty());
}
