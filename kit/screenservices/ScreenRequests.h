#pragma once

#include "kit/screenservices/AnswerOverlay.h"
#include "kit/services/ChangeAnnouncement.h"
#include "kit/services/RequestAnswer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/ParameterSet.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Sends the requests of one screen, so that no screen keeps request bookkeeping of its own.
//
// It is a child of the screen and lives as long as the screen does. It shows the outcome of every
// request itself, as the screen's Feedback says (waiting text, success, refusal, transport
// failure), also once the screen is gone, so a waiting text never stays up; the request steps log
// the answer and lead back to the lock screen on a lost session. The screen's handlers run only
// while the screen lives and do only the screen's own work: accepted after a success, notAccepted
// after a refusal or failure (whose error already shows).
//
// What an accepted change touched is announced here, where the answer is accepted (see
// ChangeAnnouncement), so the rest of the app follows it whether or not the screen still exists.
//
// A change answered 401 (the service lost the session) is a refusal for the screen, whose frame
// the lock screen then replaces; the change itself is kept and sent again once after the unlock,
// with its waiting text, its outcome and its announcement (UnlockResends). Loads are not kept: the
// new frame loads afresh.
//
// Loads share one slot: a new load supersedes the one out, and the answers of older loads are
// dropped without a word (the newer load speaks for them), so they can neither replace what a newer
// one showed nor end its waiting views. A screen whose loads fill a model of their own lets that
// model's load generation decide instead (one generation, not two).
//
// While a change is out in its slot, a further confirmation in it sends nothing. A screen that
// closes after a success closes its changes first, so a tap during the close cannot send the change
// again.
//
// The outcome is read from the answer's envelope alone (code and message), without a tree of a list
// the answer may carry: a handler that wants the records reads them once with the record readings.
class ScreenRequests : public QObject {
    Q_OBJECT
public:
    using Answered = std::function<void(const RequestAnswer& answer)>;

    struct Request {
        QByteArray method;
        QString path;
        platform::ParameterSet parameters;
        platform::HttpRequestOptions options;
        // A change the service answers 401 (the session is lost) is sent again once after the
        // next unlock (see UnlockResends); the lock screen's own verification is not.
        bool resendAfterUnlock = true;
        // A change goes out this long after it was asked for (the pause after a confirmation),
        // whether or not the screen is still there by then: what the user confirmed is sent.
        double pauseSeconds = 0;

        static Request get(QString path, platform::ParameterSet parameters = {});
        static Request post(QString path, platform::ParameterSet parameters = {});
        static Request put(QString path, platform::ParameterSet parameters = {});
        static Request del(QString path, platform::ParameterSet parameters = {});
    };

    // How the outcome of a request shows (through AnswerOverlay).
    struct Feedback {
        AnswerOverlay::WaitingText waiting = AnswerOverlay::WaitingText::none();
        AnswerOverlay::SuccessText success = AnswerOverlay::SuccessText::serviceMessage();
        // The error text of a refusal without a message of the service's.
        QString refusalFallback;
        AnswerOverlay::FailureText failure = AnswerOverlay::FailureText::description();
        AnswerOverlay::EmptyAnswer empty = AnswerOverlay::EmptyAnswer::Success;
        // Whether anything shows, asked when it would: a screen out of sight says nothing (empty:
        // always shows). The outcome is still handed to the screen.
        std::function<bool()> showing;
        // An answer with code 0 whose content cannot be used (empty: every one can) is a refusal,
        // shown with refusalFallback.
        std::function<bool(const RequestAnswer& answer)> usable;
        // Result codes besides 0 that are no refusal for this screen (a record never saved):
        // nothing shows for them, and accepted handles them.
        QList<qint32> ownCodes;

        // Nothing shows at all, neither while out nor after.
        static Feedback quiet();

        // Shows the outcome of an answer (when showing); empty for a success, else the text of
        // the refusal.
        std::optional<QString> show(const RequestAnswer& answer) const;
        // Shows a transport failure (when showing); returns its text.
        QString showFailure(const platform::HttpError& error) const;
        void showWaiting() const;
        bool isShowing() const { return !showing || showing(); }
    };

    // Why a request was not accepted: the service refused it, or no answer came; and what the
    // overlay says of it (also when the screen was out of sight and nothing showed).
    struct NotAccepted {
        enum Kind { Refused, Failed };
        Kind kind;
        QString text;
        bool operator==(Kind other) const { return kind == other; }
    };
    using NotAcceptedHandler = std::function<void(const NotAccepted& why)>;
    // Whether the answer of a load still counts, for a screen whose model keeps the generation.
    using StillCurrent = std::function<bool()>;

    // Which changes exclude each other while one is out.
    enum class ChangeSlot {
        // Every change of the screen: one at a time.
        Screen,
        // Changes of the same operation: one at a time; different operations may overlap.
        Operation,
    };

    explicit ScreenRequests(QObject* screen);
    ~ScreenRequests() override;

    // Sends a load that supersedes the one out (or, with stillCurrent, whose answer counts while
    // the screen's model says so). For a load that counts, the outcome shows as feedback says;
    // then, while the screen lives, accepted or notAccepted runs.
    void load(const Request& request, Feedback feedback, Answered accepted,
              NotAcceptedHandler notAccepted = {}, StillCurrent stillCurrent = {});
    bool isLoading() const;

    // Sends a change unless one is out in its slot, or a text of it holds a control character the
    // service refuses (the overlay names it); returns whether it was sent. When the service
    // accepts it, what it touches is announced; the outcome shows as feedback says, also once the
    // screen is gone; then, while the screen lives, accepted or notAccepted runs.
    bool change(const Request& request, ChangeAnnouncement::Touches touches, Feedback feedback,
                Answered accepted = {}, NotAcceptedHandler notAccepted = {},
                ChangeSlot slot = ChangeSlot::Screen);
    // Whether any change of the screen is out.
    bool isChanging() const;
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
    // Sends a change whose slot is taken; its answer frees the slot.
    static void send(const QPointer<ScreenRequests>& self, const std::shared_ptr<State>& shared,
                     const QString& slotKey, const Request& request, ChangeAnnouncement::Touches touches,
                     const Feedback& feedback, Answered accepted, NotAcceptedHandler notAccepted);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
