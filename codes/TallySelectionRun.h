#pragma once

#include "kit/screenservices/RequestChain.h"

#include <functional>
#include <memory>

class QObject;
class TallyListModel;

// A run over the code list's selection, for the list's own bar and for the editors it opens alike:
// the codes are those selected when the user confirms, and the list's one run slot is held until
// the run ends, so two runs never work on the same codes and the rows take no taps meanwhile.
//
// When the run ends the list learns of it through its model (the codes done leave the selection,
// then runEnded), whether or not the screen that started the run is still there; the starter's own
// block runs after that, bound to its context (the starter): once that is gone, only the list hears.
class TallySelectionRun {
public:
    // What a run over nothing says (the list's bar, the editors of a selection).
    static constexpr const char* noSelectionText = "当前没有选中记录";

    // Starts the run; nothing (and no request) while another run is out, or when nothing is selected
    // (which it says).
    static std::shared_ptr<RequestChain> start(TallyListModel* list, RequestChain::Operation operation,
                                               const QObject* context = nullptr,
                                               RequestChain::Finished finished = {});
};
