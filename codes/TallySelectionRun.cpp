/*
 * Starts a request chain over the code list's current selection while holding the list's single
 * run slot. It refuses when a run is already out, or when there is no list or nothing is selected.
 * Otherwise it marks the list running and names the list as the operation's origin. When the chain
 * ends, the list's model is told first, if it still exists, and then the caller's block, bound to
 * its context.
 */
#include "codes/TallySelectionRun.h"

#include "codes/models/TallyListModel.h"
#include "platform/foundation/ContextBound.h"
#include "platform/uikit/StatusOverlay.h"

#include <QPointer>

std::shared_ptr<RequestChain> TallySelectionRun::start(TallyListModel* list,
                                                       RequestChain::Operation operation,
                                                       const QObject* context,
                                                       RequestChain::Finished finished) {
    // A second start during a run returns quietly. Only a missing list or an empty selection shows
    // the message.
    if (list && list->isRunning()) {
        return nullptr;
    }
    if (!list || list->selection().isEmpty()) {
        platform::StatusOverlay::showInfoWithStatus(QString::fromUtf8(noSelectionText));
        return nullptr;
    }
    list->beginRun();
    // The list learns of the run's end through its model (which keeps what a refused run left
    // selected), every other screen through the announcement.
    operation.origin = list;
    // The completion may run after the model is destroyed. The QPointer is then null, so endRun is
    // skipped.
    QPointer<TallyListModel> model(list);
    return RequestChain::start(list->selection(), std::move(operation),
                               [model, finished = platform::boundTo(context, std::move(finished))](
                                   const RequestChain::Outcome& outcome) {
                                   if (model) {
                                       // Only a Finished result counts as finished. The codes in
                                       // outcome.done still leave the selection after a run that
                                       // stopped early.
                                       model->endRun(outcome.result == RequestChain::Result::Finished,
                                                     outcome.done);
                                   }
                                   if (finished) {
                                       finished(outcome);
                                   }
                               });
}
