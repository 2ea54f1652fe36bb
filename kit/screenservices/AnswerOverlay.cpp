/*
 * Turns an answer or a transport failure into one status-overlay call. show checks acceptance
 * first. A refusal shows the service's message or the screen's fallback, and a success asks
 * SuccessText for a text, else dismisses or leaves the overlay. A failure prefers the error's
 * service message, then the screen's text, then the error's localized description.
 */
#include "kit/screenservices/AnswerOverlay.h"

#include "platform/foundation/HttpClient.h"
#include "platform/uikit/StatusOverlay.h"

using platform::HttpError;
using platform::StatusOverlay;

std::optional<QString> AnswerOverlay::SuccessText::textFor(const AnswerEnvelope& answer) const {
    switch (m_kind) {
    case Kind::ServiceMessage:
        // With no message from the service this gives an empty present text, so show still shows
        // an empty success overlay.
        return answer.message().value_or(QString());
    case Kind::Fixed:
        return m_text;
    case Kind::None:
    case Kind::Dismiss:
        break;
    }
    return std::nullopt;
}

bool AnswerOverlay::isAccepted(const AnswerEnvelope& answer, EmptyAnswer empty) {
    // An answer must succeed and either carry an envelope or fall under EmptyAnswer::Success; with
    // EmptyAnswer::Refusal an empty body is refused.
    return answer.isSuccess() && (answer.isEnvelope() || empty == EmptyAnswer::Success);
}

bool AnswerOverlay::show(const AnswerEnvelope& answer, const SuccessText& success,
                         const QString& refusalFallback, EmptyAnswer empty) {
    if (!isAccepted(answer, empty)) {
        StatusOverlay::showErrorWithStatus(refusalText(answer, refusalFallback));
        return false;
    }
    if (const std::optional<QString> text = success.textFor(answer)) {
        StatusOverlay::showSuccessWithStatus(*text);
    } else if (success.dismisses()) {
        StatusOverlay::dismiss();
    }
    return true;
}

QString AnswerOverlay::refusalText(const AnswerEnvelope& answer, const QString& refusalFallback) {
    // An empty message would show a bare cross that says nothing.
    const QString message = answer.message().value_or(QString());
    return message.isEmpty() ? refusalFallback : message;
}

QString AnswerOverlay::FailureText::textFor(const HttpError& error) const {
    if (!error.serviceMessage.isEmpty()) {
        return error.serviceMessage; // busy or full: the user is told to try again later
    }
    // An unset function, as description() leaves it, or an empty result falls back to the
    // localized description.
    const QString text = m_text ? m_text(error) : QString();
    return text.isEmpty() ? error.localizedDescription : text;
}

void AnswerOverlay::WaitingText::show() const {
    switch (m_kind) {
    case Kind::None:
        break;
    case Kind::Spinner:
        StatusOverlay::show();
        break;
    case Kind::Text:
        StatusOverlay::showWithStatus(m_text);
        break;
    }
}

void AnswerOverlay::showFailure(const HttpError& error, const FailureText& failure) {
    StatusOverlay::showErrorWithStatus(failure.textFor(error));
}
