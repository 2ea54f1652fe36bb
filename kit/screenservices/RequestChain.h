#pragma once

#include "kit/models/TallyModel.h"
#include "kit/services/ChangeAnnouncement.h"
#include "platform/foundation/ParameterSet.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class RequestAnswer;
namespace platform {
struct HttpError;
}

// A run of one request per code, for changes the service only takes code by code (hint, remark,
// end time, state, switch, group, delete).
//
// The run works on a snapshot: the codes and the value are taken when the user confirms, so
// nothing the screen changes afterwards (the selection, a text field) reaches the wire. It sends
// one request at a time, starting with the snapshot's last code, and stops at the first refusal
// (any code but 0, a lost session too) or transport failure. Every step shows the waiting text;
// a refusal or failure shows the error, the end of a full run shows the last answer's message.
// Those overlays, the log lines and the announcement of what the accepted steps touched happen
// whether or not the screen that started the run is still there; the finished block is the
// screen's, and guards its own use of the screen.
//
// A value with a control character the service refuses is refused before the first request (the
// overlay names the character; see ControlCharacters), with nothing done.
//
// A step answered 401 (the service lost the session) stops the run like any refusal, and the
// codes not done are kept (UnlockResends): after the unlock the run goes on with them once, with
// its waiting text, outcome and announcement, though the screen that started it is gone. If that
// run stops again, the overlay says how many codes were done and which were not, since no
// selection is left to show them.
//
// The run keeps itself alive while a request is out; the starter may keep the handle to ask
// whether it still runs.
class RequestChain : public std::enable_shared_from_this<RequestChain> {
public:
    using CodeList = QList<std::shared_ptr<TallyModel>>;

    // The request of one step: the value of the run is bound into the block by the starter.
    struct Step {
        QByteArray method;
        QString path;
        platform::ParameterSet parameters;
    };
    using StepForCode = std::function<Step(const TallyModel& code)>;

    struct Operation {
        // Shown at every step ("正在设置...").
        QString waitingText;
        // Logged after each accepted step with the number of codes left before it ("批量删除：%1").
        QString logLine;
        StepForCode step;
        // The error text of a refusal that carries no message of the service's.
        QString refusalFallback = QStringLiteral("修改失败");
        // What the accepted steps touched, announced once when the run ends with any step done.
        ChangeAnnouncement::Touches touches = ChangeAnnouncement::Touch::Codes;
        // The object whose run it is, named in the announcement (see ChangeAnnouncement).
        QObject* origin = nullptr;
    };

    enum class Result { Finished, Refused, Failed };
    struct Outcome {
        Result result = Result::Finished;
        // Codes the service accepted, in the order they were sent.
        CodeList done;
        // Codes not changed, in the snapshot's order (the refused one among them).
        CodeList notDone;
    };
    using Finished = std::function<void(const Outcome& outcome)>;

    // Starts a run over a copy of codes. An empty snapshot finishes at once without a request.
    static std::shared_ptr<RequestChain> start(CodeList codes, Operation operation, Finished finished);

    bool isRunning() const { return m_running; }

    // The overlay text of a run resumed after an unlock that stopped again: why it stopped, how
    // many codes were done, and which were not (the first few by their code, then a count).
    static QString resumedStopText(const QString& why, int doneCount, const CodeList& notDone);

private:
    RequestChain(CodeList codes, Operation operation, Finished finished);
    void keepForUnlock();
    void sendNext();
    void answered(const RequestAnswer& answer);
    void failed(const platform::HttpError& error);
    void finish(Result result);

    CodeList m_pending;
    QPointer<QObject> m_origin;
    CodeList m_done;
    Operation m_operation;
    Finished m_finished;
    bool m_running = false;
    // The run goes on after an unlock: it is not kept again, and a stop says what is left.
    bool m_resumed = false;
    QString m_stopText;
};
