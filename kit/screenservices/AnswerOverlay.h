#pragma once

#include "kit/models/AnswerEnvelope.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform {
struct HttpError;
}

// Shows the outcome of a request in the status overlay, the same way on every screen:
//  - an answer with code 0 is a success: the success text as a success (or nothing, see below);
//  - any other answer is a refusal: the service's message as an error, or the screen's fallback
//    text when the service sent none (also when the body could not be read at all: then the
//    envelope's own message says so);
//  - a transport failure is an error with the screen's text, or else the error's description.
// It returns whether the answer was a success, so that a screen runs its success follow-ups
// (closing itself, a completion block, a result page) only then and keeps what the user typed
// or selected otherwise:
//
//     const RootModelDictionary envelope = answer.dictionary();
//     if (!AnswerOverlay::show(envelope, AnswerOverlay::SuccessText::serviceMessage(),
//                              QStringLiteral("修改失败"))) {
//         return;
//     }
//     ... success follow-ups ...
//
//     [](const HttpError& error) { AnswerOverlay::showFailure(error); }
//
// Screens do not call it themselves: ScreenRequests shows every outcome through it.
class AnswerOverlay {
public:
    // What a success shows.
    class SuccessText {
    public:
        // The answer's own message (an empty overlay when the service sent none).
        static SuccessText serviceMessage() { return SuccessText(Kind::ServiceMessage, QString()); }
        // A fixed text of the screen's.
        static SuccessText text(const QString& text) { return SuccessText(Kind::Fixed, text); }
        // Nothing: the overlay is left as it is (a screen whose success shows in its rows).
        static SuccessText none() { return SuccessText(Kind::None, QString()); }
        // Nothing, and the overlay is taken away (the bare spinner of a load that speaks through
        // its fields).
        static SuccessText dismiss() { return SuccessText(Kind::Dismiss, QString()); }

        // The text to show for this answer, or nothing.
        std::optional<QString> textFor(const AnswerEnvelope& answer) const;
        bool dismisses() const { return m_kind == Kind::Dismiss; }

    private:
        enum class Kind { ServiceMessage, Fixed, None, Dismiss };
        SuccessText(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // What shows while a request is out.
    class WaitingText {
    public:
        // Nothing: the overlay is left as it is.
        static WaitingText none() { return WaitingText(Kind::None, QString()); }
        // A bare spinner (a request whose outcome shows in its fields).
        static WaitingText spinner() { return WaitingText(Kind::Spinner, QString()); }
        // A text ending in "..." ("正在删除...").
        static WaitingText text(const QString& text) { return WaitingText(Kind::Text, text); }

        void show() const;

    private:
        enum class Kind { None, Spinner, Text };
        WaitingText(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // What a transport failure shows.
    class FailureText {
    public:
        // The failure's own description ("无法连接服务器", "连接超时", ...).
        static FailureText description() { return FailureText({}); }
        // A fixed text of the screen's.
        static FailureText text(const QString& text) {
            return FailureText([text](const platform::HttpError&) { return text; });
        }
        // A text that depends on the failure; an empty text falls back to its description.
        static FailureText by(std::function<QString(const platform::HttpError& error)> text) {
            return FailureText(std::move(text));
        }

        QString textFor(const platform::HttpError& error) const;

    private:
        explicit FailureText(std::function<QString(const platform::HttpError& error)> text)
            : m_text(std::move(text)) {}
        std::function<QString(const platform::HttpError& error)> m_text;
    };

    // Whether an answer without any envelope (an empty body) counts as a success. Only the
    // security-code check refuses it: the lock opens on nothing less than a verified code 0.
    enum class EmptyAnswer { Success, Refusal };

    // Whether the answer is a success, without showing anything.
    static bool isAccepted(const AnswerEnvelope& answer, EmptyAnswer empty = EmptyAnswer::Success);
    // Shows the answer's outcome; returns true for a success.
    static bool show(const AnswerEnvelope& answer, const SuccessText& success, const QString& refusalFallback,
                     EmptyAnswer empty = EmptyAnswer::Success);
    // The error text a refusal shows: the service's message, else refusalFallback.
    static QString refusalText(const AnswerEnvelope& answer, const QString& refusalFallback);
    // Shows a transport failure as failure says.
    static void showFailure(const platform::HttpError& error,
                            const FailureText& failure = FailureText::description());
};
