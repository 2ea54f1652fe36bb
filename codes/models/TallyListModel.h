#pragma once

#include "kit/models/TallyModel.h"
#include "platform/foundation/ParameterSet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// What the code list shows and works on, without any view: the rows, the page and total of the
// paged list, where the rows come from (every code page by page, or one filter), the selection in
// tap order, whether a run over the selection is out, and whether the list is in selection mode.
//
// Pages, pulls and filters share ONE load generation: every load that starts supersedes the one
// out, and an answer counts only when it belongs to the newest load. So a page of every code can
// never be appended under a filter's rows, an older answer can neither replace rows nor end a newer
// load, and nothing is appended twice. A refused or failed load changes nothing: the rows, their
// source and the paging stay as they were, so the footer and the pull views keep working.
//
// The model does not send requests: a load starts here (loadStarted tells the screen what to ask
// for) and its answer is handed back with the load it belongs to. What an answer changed comes out
// as rowsReplaced or rowsAppended, a load that was not accepted as loadNotAccepted; the screen only
// draws. A page that got no answer at all is asked again from page 1 after a pause, once, unless
// another load started meanwhile.
class TallyListModel : public QObject {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    // A filter of the list: the operation that finds the codes, its criterion, and the text of an
    // empty result.
    struct Filter {
        QString path;
        platform::ParameterSet parameters;
        QString emptyText;
    };
    enum class Source { Pages, Filter };

    struct Load {
        quint64 generation = 0;
        Source source = Source::Pages;
        int page = 1; // the page asked for, for Source::Pages
        Filter filter;
        // The selection mode and the selection outlive this load (page 1 after a run that stopped
        // part-way); every other load leaves selection mode.
        bool keepsSelection = false;
    };

    // How an accepted answer changed the rows.
    enum class Applied { Dropped, Replaced, Appended };
    // Why a load brought no rows: the service refused it, or no answer came.
    enum class Failure { Refused, NoAnswer };
    // The pause before a page that got no answer is asked again (from page 1).
    static constexpr double retrySeconds = 3;

    explicit TallyListModel(QObject* parent = nullptr);

    // Loads. Each starts a new generation and says so through loadStarted.
    // Page 1 of every code (the first load, a pull, a reload after a change).
    Load reload();
    // Page 1 of every code after a run that changed only some selected codes: the rows follow the
    // service, and the selection keeps the codes not done, matched to the new rows by ID.
    Load reloadKeepingSelection();
    // The next page of every code; nothing while the rows are a filter's, every code is loaded, or
    // another load is out (whose answer decides what comes next).
    std::optional<Load> loadNextPage();
    // The codes one filter finds, in place of the rows once accepted.
    Load applyFilter(Filter filter);

    // Answers. Each returns what it did; an answer of a load that is not the newest is dropped.
    // An accepted page: page 1 replaces the rows, a further page is appended; total as counted by
    // the service (missing: 0).
    Applied pageLoaded(const Load& load, TallyList codes, int total);
    Applied filterLoaded(const Load& load, TallyList codes);
    // A refused or failed load; returns whether it was the newest (only then is it shown).
    bool loadFailed(const Load& load, Failure failure = Failure::Refused);

    // The load is the newest and still out.
    bool isCurrent(const Load& load) const;
    // Another load started after this one.
    bool hasLoadAfter(const Load& load) const { return m_generation != load.generation; }
    bool isLoading() const { return m_loadOut; }

    const TallyList& rows() const { return m_rows; }
    int total() const { return m_total; }
    // The page the footer asks for next.
    int nextPage() const { return m_nextPage; }
    Source source() const { return m_source; }
    // The filter the rows come from (for Source::Filter).
    const Filter& filter() const { return m_filter; }
    // Whether a load was ever accepted: only then does an empty list mean "no codes".
    bool hasLoaded() const { return m_loaded; }
    // The paged list has codes the rows do not hold yet.
    bool hasMorePages() const;

    // Selection mode and the selection in tap order. While a run is out the selection does not
    // change by taps (select and deselect return false).
    bool isSelecting() const { return m_selecting; }
    void setSelecting(bool selecting);
    const TallyList& selection() const { return m_selection; }
    bool select(const std::shared_ptr<TallyModel>& code);
    bool deselect(const std::shared_ptr<TallyModel>& code);
    void selectAll();
    void clearSelection();
    // The selection is every row, as select-all left it: nothing was tapped, run or loaded since.
    bool selectsEveryRow() const { return m_everyRow; }

    // Runs over the selection (the list's own, and the editors'): one at a time.
    bool isRunning() const { return m_running; }
    // Takes the run slot; false while another run is out.
    bool beginRun();
    // The run is over: the codes it changed leave the selection (codes the selection lost meanwhile
    // stay lost), then runEnded tells the list how it ended and how many codes it changed.
    void endRun(bool finished, const TallyList& done);

signals:
    void loadStarted(const TallyListModel::Load& load);
    // The rows are new from the first on (a page 1, a filter's result).
    void rowsReplaced();
    // Rows were added at the end, from index from on (a further page).
    void rowsAppended(int from);
    // The newest load was refused or got no answer; the rows stay as they were.
    void loadNotAccepted(const TallyListModel::Load& load, TallyListModel::Failure failure);
    void selectingChanged(bool selecting);
    void selectionChanged();
    void runningChanged(bool running);
    void runEnded(bool finished, int doneCount);

private:
    Load begin(Source source, int page, Filter filter);
    Applied replaced(const Load& load);
    void scheduleRetry(const Load& failed);

    TallyList m_rows;
    int m_total = 0;
    int m_nextPage = 1;
    Source m_source = Source::Pages;
    Filter m_filter;
    bool m_loaded = false;

    quint64 m_generation = 0;
    bool m_loadOut = false;
    // The generation a pending retry follows; a later load makes the retry do nothing.
    std::optional<quint64> m_retryAfter;

    bool m_selecting = false;
    TallyList m_selection;
    bool m_everyRow = false;
    bool m_running = false;
};
