/*
 * Sends a screen's loads and changes through ServiceRequest. Their bookkeeping sits in a State
 * that every pending callback shares, so an answer can still be judged after this object is
 * destroyed. Loads carry an increasing generation, and an answer whose generation is no longer
 * current is dropped. Changes are gated by a set of busy slot names and a closed flag. The
 * screen's handlers run only while the QPointer to this object is set; otherwise Feedback shows
 * the outcome.
 */
#include "kit/services/ScreenRequests.h"

#include "kit/services/ServiceRequest.h"

#include "platform/uikit/StatusOverlay.h"

#include <QPointer>

using platform::HttpError;
using platform::ParameterSet;

namespace {
ScreenRequests::Request request(QByteArray method, QString path, ParameterSet parameters) {
    // The options stay default-constructed; the named constructors below only pick the HTTP verb.
    return {std::move(method), std::move(path), std::move(parameters), {}};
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

bool ScreenRequests::Feedback::show(const AnswerEnvelope& answer) const {
    // A silent feedback still judges success, so acceptedAnyway can run, but nothing shows.
    if (silent) {
        return AnswerOverlay::isAccepted(answer, empty);
    }
    return AnswerOverlay::show(answer, success, refusalFallback, empty);
}

void ScreenRequests::Feedback::showWaiting() const {
    if (silent) {
        return;
    }
    // A waiting text wins over the spinner; with neither, the overlay is left untouched.
    if (!waitingText.isEmpty()) {
        platform::StatusOverlay::showWithStatus(waitingText);
    } else if (spinner) {
        platform::StatusOverlay::show();
    }
}

void ScreenRequests::Feedback::showFailure(const HttpError& error) const {
    if (!silent) {
        AnswerOverlay::showFailure(error, failureTextFor ? failureTextFor(error) : failureText);
    }
}

ScreenRequests::ScreenRequests(QObject* screen) : QObject(screen) {}

ScreenRequests::~ScreenRequests() = default;

void ScreenRequests::load(const Request& request, Feedback feedback, Answered answered, Failed failed) {
    // Pre-increment makes the first load generation 1. Example: loads 1 and 2 are out; when load 1
    // answers, loadGeneration is 2, isNewest is false, and the answer is dropped while loadOut
    // stays true for load 2.
    const quint64 generation = ++m_state->loadGeneration;
    m_state->loadOut = true;
    feedback.showWaiting();
    QPointer<ScreenRequests> self(this);
    // The state outlives the screen only as long as an answer is out for it.
    auto shared = m_state;
    // The lambda compares against the shared counter when the answer arrives, not when the request
    // is sent.
    const auto isNewest = [shared, generation] { return shared->loadGeneration == generation; };
    ServiceRequest::send(
        request.method, request.path, request.parameters, request.options,
        [self, isNewest, shared, feedback, answered = std::move(answered)](const RequestAnswer& answer) {
            if (!isNewest()) {
                return;
            }
            // Only the newest load clears the flag, so an older answer cannot end a newer load's
            // waiting state.
            shared->loadOut = false;
            // While the screen lives, its handler owns the outcome, overlay included. Otherwise,
            // or when no handler was given, Feedback shows the envelope.
            if (self && answered) {
                answered(answer);
                return;
            }
            // acceptedAnyway runs here only when the screen's handler did not run; while that
            // handler runs, it is its job.
            if (feedback.show(answer.envelope()) && feedback.acceptedAnyway) {
                feedback.acceptedAnyway();
            }
        },
        [self, isNewest, shared, feedback, failed = std::move(failed)](const HttpError& error) {
            if (!isNewest()) {
                return;
            }
            shared->loadOut = false;
            if (self && failed) {
                failed(error);
                return;
            }
            // The same fallback as for an answer: no living handler, so the overlay shows the
            // failure.
            feedback.showFailure(error);
        });
}

// True from a load's send until the newest load answers or fails.
bool ScreenRequests::isLoading() const {
    return m_state->loadOut;
}

bool ScreenRequests::change(const Request& request, Feedback feedback, Answered accepted,
                            NotAcceptedHandler notAccepted, const QString& slot) {
    // With changes closed or the slot busy, nothing is sent, no waiting view shows, and the caller
    // learns it from false.
    if (m_state->changesClosed || m_state->changesOut.contains(slot)) {
        return false;
    }
    // The slot is marked before sending, so a second tap in the same slot is refused at once.
    m_state->changesOut.insert(slot);
    feedback.showWaiting();
    QPointer<ScreenRequests> self(this);
    auto shared = m_state;
    ServiceRequest::send(
        request.method, request.path, request.parameters, request.options,
        [self, shared, slot, feedback, accepted = std::move(accepted),
         notAccepted](const RequestAnswer& answer) {
            // The slot is freed before any handler runs, so accepted or notAccepted may send a new
            // change in the same slot.
            shared->changesOut.remove(slot);
            // Unlike a load, a change's outcome always reaches the overlay, and acceptedAnyway
            // runs before the screen's handler.
            const bool success = feedback.show(answer.envelope());
            if (success && feedback.acceptedAnyway) {
                feedback.acceptedAnyway();
            }
            // With the screen gone, the outcome has already shown and nothing remains to do.
            if (!self) {
                return;
            }
            if (success) {
                if (accepted) {
                    accepted(answer);
                }
            } else if (notAccepted) {
                notAccepted(NotAccepted::Refused);
            }
        },
        [self, shared, slot, feedback, notAccepted](const HttpError& error) {
            shared->changesOut.remove(slot);
            // The failure shows first; notAccepted(Failed) then runs only while the screen lives.
            feedback.showFailure(error);
            if (self && notAccepted) {
                notAccepted(NotAccepted::Failed);
            }
        });
    return true;
}

bool ScreenRequests::isChanging(const QString& slot) const {
    return m_state->changesOut.contains(slot);
}

void ScreenRequests::closeChanges() {
    // Nothing here clears the flag again, so the screen sends no further change for the rest of
    // its life.
    m_state->changesClosed = true;
}

bool ScreenRequests::areChangesClosed() const {
    return m_state->changesClosed;
}
