/*
 * Shows one status overlay for a service answer. A refused answer shows the service's message, or
 * the fallback when that message is empty. An accepted answer shows its success text, dismisses
 * the overlay, or leaves it as it is. A transport failure shows its own text.
 */
#include "kit/services/AnswerOverlay.h"

#include "platform/foundation/HttpClient.h"
#include "platform/uikit/StatusOverlay.h"

using platform::HttpError;
using platform::StatusOverlay;

std::optional<QString> AnswerOverlay::SuccessText::textFor(const AnswerEnvelope& answer) const {
    // ServiceMessage gives an empty text rather than nothing when the answer has no message, so a
    // success mark still shows.
    switch (m_kind) {
    case Kind::ServiceMessage:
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
    // A non-envelope answer counts only when the caller lets an empty answer mean success.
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

void AnswerOverlay::showFailure(const HttpError& error, const QString& text) {
    // An empty text falls back to the error's description.
    StatusOverlay::showErrorWithStatus(text.isEmpty() ? error.localizedDescription : text);
}
