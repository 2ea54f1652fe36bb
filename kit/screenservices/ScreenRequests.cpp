/*
 * Sends a screen's loads and changes, shows their outcome through Feedback, and hands it to the
 * screen's handlers only while the screen exists. The bookkeeping sits in a shared State that
 * every pending answer captures, so answers arriving after the screen is gone still update the
 * load generation and free change slots. load supersedes earlier loads by bumping a generation
 * number; change reserves a slot key, which the answer or failure frees, and may wait out a pause
 * first. A change refused for a lost session is kept and sent again once after the unlock, with
 * its feedback forced to show.
 */
#include "kit/screenservices/ScreenRequests.h"

#include "kit/screenservices/UnlockResends.h"
#include "kit/services/ControlCharacters.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/StatusOverlay.h"

#include <QPointer>

using platform::HttpError;
using platform::ParameterSet;

namespace {
// The remaining members take their defaults: no options, resent after an unlock, no pause.
ScreenRequests::Request request(QByteArray method, QString path, ParameterSet parameters) {
    return {std::move(method), std::move(path), std::move(parameters), {}};
}
} // namespace

namespace {
// Keeps a change that a lost session refused, to send it again once after the unlock. By then the
// screen that asked is gone with its frame: the outcome shows whatever is in front, and the
// announcement is how the new frame learns of it.
void resendAfterUnlock(const ScreenRequests::Request& request, ChangeAnnouncement::Touches touches,
                       ScreenRequests::Feedback feedback) {
    // An empty showing counts as always showing: the screen that asked is gone, so the resend's
    // outcome shows over whatever is in front.
    feedback.showing = {};
    UnlockResends::keep([request, touches, feedback](const UnlockResends::Done& done) {
        feedback.showWaiting();
        ServiceRequest::send(
            request.method, request.path, request.parameters, request.options,
            [touches, feedback, done](const RequestAnswer& answer) {
                // The resend is not kept again on a second lost session; either way done tells
                // UnlockResends this resend has ended.
                if (!feedback.show(answer)) {
                    ChangeAnnouncement::announce(touches);
                }
                done();
            },
            [feedback, done](const HttpError& error) {
                feedback.showFailure(error);
                done();
            });
    });
}

// Hands an answer's outcome to the screen's handlers, only while the screen lives.
void handOver(const QPointer<ScreenRequests>& screen, const RequestAnswer& answer,
              const std::optional<QString>& refusal, const ScreenRequests::Answered& accepted,
              const ScreenRequests::NotAcceptedHandler& notAccepted) {
    // The screen has been deleted; the overlay has already said everything.
    if (!screen) {
        return;
    }
    if (!refusal) {
        if (accepted) {
            accepted(answer);
        }
    } else if (notAccepted) {
        notAccepted({ScreenRequests::NotAccepted::Refused, *refusal});
    }
}
} // namespace

ScreenRequests::Request ScreenRequests::Request::get(QString path, ParameterSet parameters) {
    return request("GET", std::move(path), std::move(parameters));
}
ScreenRequests::Request ScreenRequests::Request::post(QString path, ParameterSet parameters) {
    return request("POST", std::move(path), std::move(parameters));
}
ScreenRequests::Request ScreenRequests::Request::put(QString path, ParameterSet parameters) {
    return request("PUT", std::move(path), std::move(parameters));
}
ScreenRequests::Request ScreenRequests::Request::del(QString path, ParameterSet parameters) {
    return request("DELETE", std::move(path), std::move(parameters));
}

// isShowing is false for every step, so no waiting text, success, refusal or failure shows, yet
// handlers still get the refusal or failure text.
ScreenRequests::Feedback ScreenRequests::Feedback::quiet() {
    Feedback feedback;
    feedback.showing = [] { return false; };
    return feedback;
}

std::optional<QString> ScreenRequests::Feedback::show(const RequestAnswer& answer) const {
    const AnswerEnvelope envelope = answer.envelope();
    // An own code returns no refusal and shows nothing, so callers treat it as success: accepted
    // runs, and change also announces its touches.
    if (envelope.isEnvelope() && envelope.code() && ownCodes.contains(*envelope.code())) {
        return std::nullopt;
    }
    std::optional<QString> refusal;
    if (!AnswerOverlay::isAccepted(envelope, empty)) {
        refusal = AnswerOverlay::refusalText(envelope, refusalFallback);
    } else if (usable && !usable(answer)) {
        // Code 0 without what the screen asked for: no success, and no message of the service's.
        refusal = refusalFallback;
    }
    // The refusal is worked out before asking whether to show it, so a screen out of sight still
    // gets the text.
    if (isShowing()) {
        if (refusal) {
            platform::StatusOverlay::showErrorWithStatus(*refusal);
        } else {
            AnswerOverlay::show(envelope, success, refusalFallback, empty);
        }
    }
    return refusal;
}

void ScreenRequests::Feedback::showWaiting() const {
    if (isShowing()) {
        waiting.show();
    }
}

QString ScreenRequests::Feedback::showFailure(const HttpError& error) const {
    // The text is returned whether or not it showed, for the NotAccepted passed to the handler.
    const QString text = failure.textFor(error);
    if (isShowing()) {
        platform::StatusOverlay::showErrorWithStatus(text);
    }
    return text;
}

// As a Qt child of the screen, this object is deleted with it, which nulls every QPointer the
// answers hold.
ScreenRequests::ScreenRequests(QObject* screen) : QObject(screen) {}

ScreenRequests::~ScreenRequests() = default;

void ScreenRequests::load(const Request& request, Feedback feedback, Answered accepted,
                          NotAcceptedHandler notAccepted, StillCurrent stillCurrent) {
    QPointer<ScreenRequests> self(this);
    // The state outlives the screen only as long as an answer is out for it.
    auto shared = m_state;
    StillCurrent counts = std::move(stillCurrent);
    // Without stillCurrent the answer counts only while no later load has bumped the generation.
    // Example: loads 1 and 2 go out; load 1's answer finds generation 2 and is dropped, leaving
    // loadOut set until load 2 answers. A load given stillCurrent neither bumps the generation nor
    // sets loadOut.
    if (!counts) {
        const quint64 generation = ++m_state->loadGeneration;
        m_state->loadOut = true;
        counts = [shared, generation] { return shared->loadGeneration == generation; };
    }
    feedback.showWaiting();
    ServiceRequest::send(
        request.method, request.path, request.parameters, request.options,
        [self, counts, shared, feedback, accepted = std::move(accepted),
         notAccepted](const RequestAnswer& answer) {
            // A superseded answer shows nothing and leaves loadOut alone, so the newer load's
            // waiting state stays.
            if (!counts()) {
                return;
            }
            shared->loadOut = false;
            const std::optional<QString> refusal = feedback.show(answer);
            handOver(self, answer, refusal, accepted, notAccepted);
        },
        [self, counts, shared, feedback, notAccepted](const HttpError& error) {
            if (!counts()) {
                return;
            }
            shared->loadOut = false;
            const QString text = feedback.showFailure(error);
            // Failures skip handOver, so the screen's liveness is checked here.
            if (self && notAccepted) {
                notAccepted({NotAccepted::Failed, text});
            }
        });
}

bool ScreenRequests::isLoading() const {
    return m_state->loadOut;
}

bool ScreenRequests::change(const Request& request, ChangeAnnouncement::Touches touches, Feedback feedback,
                            Answered accepted, NotAcceptedHandler notAccepted, ChangeSlot slot) {
    // Screen-slot changes all share the empty key; Operation-slot changes use their path. Example:
    // a second PUT to the same path with Operation is refused while the first is out, but does not
    // block a change in the Screen slot.
    const QString slotKey = slot == ChangeSlot::Operation ? request.path : QString();
    // A blocked change shows nothing and sends nothing.
    if (m_state->changesClosed || m_state->changesOut.contains(slotKey)) {
        return false;
    }
    // A text the service would refuse for a character the user cannot see: nothing is sent, the
    // input stays, and the message says which character and where.
    if (const std::optional<QString> refusal = ControlCharacters::refusalText(request.parameters)) {
        if (feedback.isShowing()) {
            platform::StatusOverlay::showErrorWithStatus(*refusal);
        }
        return false;
    }
    // The slot is taken before any pause, so a second tap during the pause is refused too.
    m_state->changesOut.insert(slotKey);
    if (request.pauseSeconds > 0) {
        // Nothing here refers to the screen but through self: the pause outlives it if need be.
        QPointer<ScreenRequests> self(this);
        // The captured state frees the slot when the answer comes even if the screen is gone by
        // then; self may then be null.
        platform::MainQueue::after(request.pauseSeconds, [self, shared = m_state, slotKey, request, touches,
                                                          feedback, accepted = std::move(accepted),
                                                          notAccepted]() mutable {
            send(self, shared, slotKey, request, touches, feedback, std::move(accepted), notAccepted);
        });
        return true;
    }
    send(this, m_state, slotKey, request, touches, feedback, std::move(accepted), std::move(notAccepted));
    return true;
}

void ScreenRequests::send(const QPointer<ScreenRequests>& self, const std::shared_ptr<State>& shared,
                          const QString& slotKey, const Request& request, ChangeAnnouncement::Touches touches,
                          const Feedback& feedback, Answered accepted, NotAcceptedHandler notAccepted) {
    feedback.showWaiting();
    ServiceRequest::send(
        request.method, request.path, request.parameters, request.options,
        [self, shared, slotKey, request, touches, feedback, accepted = std::move(accepted),
         notAccepted](const RequestAnswer& answer) {
            // The slot is freed before the handlers run, so accepted may start another change in
            // the same slot.
            shared->changesOut.remove(slotKey);
            const std::optional<QString> refusal = feedback.show(answer);
            if (!refusal) {
                // What the rest of the app shows follows the service, whatever became of the screen.
                ChangeAnnouncement::announce(touches);
            } else if (request.resendAfterUnlock && answer.code() == SessionGuard::lostSessionCode) {
                resendAfterUnlock(request, touches, feedback);
            }
            handOver(self, answer, refusal, accepted, notAccepted);
        },
        [self, shared, slotKey, feedback, notAccepted](const HttpError& error) {
            shared->changesOut.remove(slotKey);
            const QString text = feedback.showFailure(error);
            if (self && notAccepted) {
                notAccepted({NotAccepted::Failed, text});
            }
        });
}

// A change waiting out its pause already holds its slot and counts here.
bool ScreenRequests::isChanging() const {
    return !m_state->changesOut.isEmpty();
}

void ScreenRequests::closeChanges() {
    // There is no way to reopen; loads are not affected.
    m_state->changesClosed = true;
}

bool ScreenRequests::areChangesClosed() const {
    return m_state->changesClosed;
}
