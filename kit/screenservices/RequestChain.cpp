#include "kit/screenservices/RequestChain.h"

#include "kit/models/RootModelArray.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "kit/screenservices/UnlockResends.h"
#include "kit/services/ControlCharacters.h"
#include "kit/services/RequestAnswer.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"

#include <QSet>

using namespace platform;

RequestChain::RequestChain(CodeList codes, Operation operation, Finished finished)
    : m_pending(std::move(codes)), m_origin(operation.origin), m_operation(std::move(operation)),
      m_finished(std::move(finished)) {}

std::shared_ptr<RequestChain> RequestChain::start(CodeList codes, Operation operation, Finished finished) {
    // A code the snapshot holds twice (or a null entry) is sent once, never as an empty record.
    CodeList unique;
    QSet<const TallyModel*> seen;
    for (const auto& code : codes) {
        if (code && !seen.contains(code.get())) {
            seen.insert(code.get());
            unique.append(code);
        }
    }
    std::shared_ptr<RequestChain> chain(
        new RequestChain(std::move(unique), std::move(operation), std::move(finished)));
    chain->m_running = true;
    if (chain->m_pending.isEmpty()) {
        chain->finish(Result::Finished);
    } else if (const std::optional<QString> refusal = ControlCharacters::refusalText(
                   chain->m_operation.step(*chain->m_pending.last()).parameters)) {
        // The value is the same for every code: refused before the first request, nothing done.
        StatusOverlay::showErrorWithStatus(*refusal);
        chain->finish(Result::Refused);
    } else {
        chain->sendNext();
    }
    return chain;
}

void RequestChain::sendNext() {
    StatusOverlay::showWithStatus(m_operation.waitingText);
    const Step step = m_operation.step(*m_pending.last());
    auto self = shared_from_this();
    ServiceRequest::send(
        step.method, step.path, step.parameters, HttpRequestOptions(),
        [self](const RequestAnswer& answer) { self->answered(answer); },
        [self](const HttpError& error) { self->failed(error); });
}

void RequestChain::answered(const RequestAnswer& answer) {
    const bool last = m_pending.size() == 1;
    // Between steps the waiting text stays; only the last accepted answer's message is shown.
    const auto success =
        last ? AnswerOverlay::SuccessText::serviceMessage() : AnswerOverlay::SuccessText::none();
    if (!AnswerOverlay::show(answer.array(), success, m_operation.refusalFallback)) {
        m_stopText = AnswerOverlay::refusalText(answer.envelope(), m_operation.refusalFallback);
        if (!m_resumed && answer.code() == SessionGuard::lostSessionCode) {
            keepForUnlock();
        }
        finish(Result::Refused);
        return;
    }
    Log::write(m_operation.logLine.arg(m_pending.size()));
    m_done.append(m_pending.takeLast());
    if (m_pending.isEmpty()) {
        finish(Result::Finished);
    } else {
        sendNext();
    }
}

void RequestChain::failed(const HttpError& error) {
    AnswerOverlay::showFailure(error);
    m_stopText = error.localizedDescription;
    finish(Result::Failed);
}

void RequestChain::keepForUnlock() {
    // The snapshot's order is kept: the run goes on with the code it stopped at.
    Operation operation = m_operation;
    // The list that started it is gone with its frame; every screen of the new one follows.
    operation.origin = nullptr;
    CodeList codes = m_pending;
    UnlockResends::keep([codes, operation](const UnlockResends::Done& done) {
        std::shared_ptr<RequestChain> chain(
            new RequestChain(codes, operation, [done](const Outcome&) { done(); }));
        chain->m_resumed = true;
        chain->m_running = true;
        chain->sendNext();
    });
}

QString RequestChain::resumedStopText(const QString& why, int doneCount, const CodeList& notDone) {
    constexpr int named = 5;
    QStringList codes;
    for (int i = notDone.size() - 1; i >= 0 && codes.size() < named; --i) {
        codes.append(notDone.at(i)->tally().value_or(QString::number(notDone.at(i)->ID())));
    }
    QString list = codes.join(QStringLiteral("、"));
    if (notDone.size() > named) {
        list += QStringLiteral(" 等");
    }
    const QString counts =
        QStringLiteral("已完成 %1 个，未完成 %2 个：%3").arg(doneCount).arg(notDone.size()).arg(list);
    return why.isEmpty() ? counts : why + QStringLiteral("；") + counts;
}

void RequestChain::finish(Result result) {
    m_running = false;
    Outcome outcome{result, m_done, m_pending};
    if (!m_done.isEmpty()) {
        ChangeAnnouncement::announce(m_operation.touches, m_origin.data());
    }
    if (m_resumed && result != Result::Finished) {
        StatusOverlay::showErrorWithStatus(resumedStopText(m_stopText, int(m_done.size()), m_pending));
    }
    // The block runs once; dropping it releases whatever the starter bound into it.
    Finished finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished) {
        finished(outcome);
    }
}
