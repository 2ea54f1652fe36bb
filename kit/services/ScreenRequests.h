#pragma once

#include "kit/services/AnswerOverlay.h"
#include "kit/services/RequestAnswer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ParameterSet.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

// Sends the requests of one screen, so that no screen keeps request bookkeeping of its own.
//
// It is a child of the screen and lives as long as the screen does. The screen's handlers run only
// while the screen lives; what the user must learn in any case happens without it: the outcome of
// every change and of the newest load reaches the overlay (so a waiting text never stays up), and
// the request steps log the answer and lead back to the lock screen on a lost session.
//
// Loads share one slot: a new load supersedes the one out, and the answers of older loads are
// dropped without a word (the newer load speaks for them), so they can neither replace what a newer
// one showed nor end its waiting views.
//
// Changes go through named slots (one unnamed slot by default): while a change is out in a slot, a
// further confirmation in it sends nothing. A screen that closes after a success closes its changes
// first, so a tap during the close cannot send the change again.
//
// The outcome is read from the answer's envelope alone (code and message), without a tree of a list
// the answer may carry: a handler that wants the records reads them once with the record readings.
class ScreenRequests : public QObject {
    Q_OBJECT
public:
    using Answered = std::function<void(const RequestAnswer& answer)>;
    using Failed = std::function<void(const platform::HttpError& error)>;

    struct Request {
        QByteArray method;
        QString path;
        platform::ParameterSet parameters;
        platform::HttpRequestOptions options;

        static Request get(QString path, platform::ParameterSet parameters = {});
        static Request post(QString path, platform::ParameterSet parameters = {});
        static Request put(QString path, platform::ParameterSet parameters = {});
        static Request del(QString path, platform::ParameterSet parameters = {});
    };

    // How the outcome of a request shows (through AnswerOverlay).
    struct Feedback {
        // Shown while the request is out (empty: the overlay is left as it is, unless spinner).
        QString waitingText;
        // A bare spinner while the request is out, when there is no waiting text.
        bool spinner = false;
        AnswerOverlay::SuccessText success = AnswerOverlay::SuccessText::serviceMessage();
        // The error text of a refusal without a message of the service's.
        QString refusalFallback;
        // The error text of a transport failure; empty: the failure's own description.
        QString failureText;
        // The error text of a transport failure when it depends on the failure (an empty text: the
        // failure's own description); takes the place of failureText.
        std::function<QString(const platform::HttpError& error)> failureTextFor;
        // Nothing shows at all, neither while out nor after: a load the user did not ask for and
        // that says nothing (a background refresh), also once the screen is gone.
        bool silent = false;
        AnswerOverlay::EmptyAnswer empty = AnswerOverlay::EmptyAnswer::Success;
        // Runs after an accepted answer whether or not the screen is still there: what other
        // screens follow (a notification). For a load, the screen's handler does it while it lives.
        std::function<void()> acceptedAnyway;

        // Shows the outcome of an answer; true for a success.
        bool show(const AnswerEnvelope& answer) const;
        void showFailure(const platform::HttpError& error) const;
        void showWaiting() const;
    };

    explicit ScreenRequests(QObject* screen);
    ~ScreenRequests() override;

    // Sends a load that supersedes the one out. For the newest load only, and while the screen
    // lives, answered reads the answer and shows its outcome (feedback.show() says it the common
    // way) and failed handles a transport failure (by default feedback.showFailure()). Once the
    // screen is gone the newest load's outcome still shows as feedback says.
    void load(const Request& request, Feedback feedback, Answered answered, Failed failed = {});
    bool isLoading() const;

    // Why a change was not accepted: the service refused it, or no answer came.
    enum class NotAccepted { Refused, Failed };
    using NotAcceptedHandler = std::function<void(NotAccepted why)>;

    // Sends a change unless one is out in the slot; returns whether it was sent. The outcome shows
    // as feedback says, also once the screen is gone; then, while the screen lives, accepted runs
    // after a success and notAccepted after a refusal or failure.
    bool change(const Request& request, Feedback feedback, Answered accepted,
                NotAcceptedHandler notAccepted = {}, const QString& slot = QString());
    bool isChanging(const QString& slot = QString()) const;
    // No further change is sent from this screen (it is closing after a success).
    void closeChanges();
    bool areChangesClosed() const;

private:
    // Kept apart from the object so that the answers of a screen that is gone still know whether
    // they belong to the newest load.
    struct State {
        quint64 loadGeneration = 0;
        bool loadOut = false;
        QSet<QString> changesOut;
        bool changesClosed = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
