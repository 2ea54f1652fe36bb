/*
 * Holds the code list's rows, paging state, selection and single run slot. Each load gets a
 * generation number. pageLoaded, filterLoaded and loadFailed act only on an answer to the newest
 * load still out, so an answer to a superseded load is dropped. A paged answer appends to or
 * replaces the rows, and replacing can rebind a kept selection to the new records. Selection
 * changes are refused while a run holds the slot, and endRun removes the codes done from the
 * selection.
 */
#include "codes/models/TallyListModel.h"

#include "platform/foundation/MainQueue.h"

#include <QHash>
#include <QSet>
#include <utility>

TallyListModel::TallyListModel(QObject* parent) : QObject(parent) {}

TallyListModel::Load TallyListModel::begin(Source source, int page, Filter filter) {
    // Bumping the generation makes every earlier Load stale for isCurrent, even one whose answer
    // is still on its way.
    Load load{++m_generation, source, page, std::move(filter)};
    m_loadOut = true;
    emit loadStarted(load);
    return load;
}

TallyListModel::Load TallyListModel::reload() {
    return begin(Source::Pages, 1, {});
}

TallyListModel::Load TallyListModel::reloadKeepingSelection() {
    // This is begin for page 1, but with keepsSelection set, so replaced() rebinds the selection
    // to the new records.
    Load load{++m_generation, Source::Pages, 1, {}, true};
    m_loadOut = true;
    emit loadStarted(load);
    return load;
}

std::optional<TallyListModel::Load> TallyListModel::loadNextPage() {
    // One load at a time: while any load is out, including a filter or a reload, no next page is
    // asked for.
    if (m_loadOut || !hasMorePages()) {
        return std::nullopt;
    }
    return begin(Source::Pages, m_nextPage, {});
}

TallyListModel::Load TallyListModel::applyFilter(Filter filter) {
    return begin(Source::Filter, 0, std::move(filter));
}

bool TallyListModel::isCurrent(const Load& load) const {
    return m_loadOut && load.generation == m_generation;
}

TallyListModel::Applied TallyListModel::pageLoaded(const Load& load, TallyList codes, int total) {
    if (!isCurrent(load) || load.source != Source::Pages) {
        return Applied::Dropped;
    }
    m_loadOut = false;
    m_loaded = true;
    m_total = total;
    // For example, an answer for page 1 sets the next page to 2.
    m_nextPage = load.page + 1;
    // A further page belongs after the paged rows only; after anything else it starts them over.
    const bool appends = load.page > 1 && m_source == Source::Pages;
    m_source = Source::Pages;
    m_filter = {};
    m_everyRow = false;
    if (appends) {
        const int from = int(m_rows.size());
        m_rows.append(std::move(codes));
        emit rowsAppended(from);
        return Applied::Appended;
    }
    m_rows = std::move(codes);
    return replaced(load);
}

TallyListModel::Applied TallyListModel::replaced(const Load& load) {
    // The rows are new records: a selection kept across the load now names the new record of each
    // code still listed (so it is marked and a further run sends what the service has), and keeps a
    // code not in the rows (on a later page, or gone) as it was.
    if (load.keepsSelection && m_selecting && !m_selection.isEmpty()) {
        // If two rows share an ID, the later one wins. A selected code whose ID is not in the rows
        // keeps its old record, through the default given to value().
        QHash<qint64, std::shared_ptr<TallyModel>> byId;
        for (const auto& row : m_rows) {
            byId.insert(row->ID(), row);
        }
        for (auto& code : m_selection) {
            code = byId.value(code->ID(), code);
        }
    }
    emit rowsReplaced();
    return Applied::Replaced;
}

TallyListModel::Applied TallyListModel::filterLoaded(const Load& load, TallyList codes) {
    if (!isCurrent(load) || load.source != Source::Filter) {
        return Applied::Dropped;
    }
    m_loadOut = false;
    m_loaded = true;
    m_source = Source::Filter;
    m_filter = load.filter;
    m_everyRow = false;
    m_rows = std::move(codes);
    return replaced(load);
}

bool TallyListModel::loadFailed(const Load& load, Failure failure) {
    if (!isCurrent(load)) {
        return false;
    }
    m_loadOut = false;
    // Only a page load that got no answer is retried. A filter load, or any other failure, is only
    // reported.
    if (failure == Failure::NoAnswer && load.source == Source::Pages) {
        scheduleRetry(load);
    }
    emit loadNotAccepted(load, failure);
    return true;
}

void TallyListModel::scheduleRetry(const Load& failed) {
    // One retry at a time: while the service cannot be reached the list asks every few seconds,
    // never in a growing burst.
    const bool pending = m_retryAfter.has_value();
    // The newest failed generation overwrites a pending one, so the timer already scheduled checks
    // the latest failure.
    m_retryAfter = failed.generation;
    if (pending) {
        return;
    }
    platform::MainQueue::after(retrySeconds, this, [this] {
        const std::optional<quint64> after = std::exchange(m_retryAfter, std::nullopt);
        // For example, a failure at generation 5 reloads if the generation is still 5. If a filter
        // started generation 6 in the meantime, nothing happens.
        if (after && *after == m_generation) {
            reload();
        }
    });
}

bool TallyListModel::hasMorePages() const {
    // For example, 20 rows loaded out of a total of 45 means there are more pages. Filter results
    // never page.
    return m_source == Source::Pages && m_rows.size() < m_total;
}

void TallyListModel::setSelecting(bool selecting) {
    const bool changed = selecting != m_selecting;
    m_selecting = selecting;
    // Setting the mode always empties the selection, even when the mode is unchanged.
    clearSelection();
    if (changed) {
        emit selectingChanged(selecting);
    }
}

bool TallyListModel::select(const std::shared_ptr<TallyModel>& code) {
    if (m_running || !code) {
        return false;
    }
    // Membership compares the shared pointers, so selecting the same record twice adds it once.
    if (!m_selection.contains(code)) {
        m_selection.append(code);
        // Any single change clears the every-row flag, because the selection no longer surely
        // matches all rows.
        m_everyRow = false;
        emit selectionChanged();
    }
    return true;
}

bool TallyListModel::deselect(const std::shared_ptr<TallyModel>& code) {
    if (m_running) {
        return false;
    }
    if (m_selection.removeOne(code)) {
        m_everyRow = false;
        emit selectionChanged();
    }
    return true;
}

void TallyListModel::selectAll() {
    if (m_running) {
        return;
    }
    // Only the rows loaded so far are selected; codes on pages not yet loaded are not.
    m_selection = m_rows;
    m_everyRow = true;
    emit selectionChanged();
}

void TallyListModel::clearSelection() {
    m_everyRow = false;
    if (m_selection.isEmpty()) {
        return;
    }
    m_selection.clear();
    emit selectionChanged();
}

bool TallyListModel::beginRun() {
    if (m_running) {
        return false;
    }
    m_running = true;
    emit runningChanged(true);
    return true;
}

void TallyListModel::endRun(bool finished, const TallyList& done) {
    // Without a run this does nothing, so a second endRun changes nothing.
    if (!m_running) {
        return;
    }
    // Codes done are matched by record address. A selected entry holding a different record of the
    // same code stays selected.
    QSet<const TallyModel*> changed;
    for (const auto& code : done) {
        changed.insert(code.get());
    }
    TallyList left;
    for (const auto& code : m_selection) {
        if (!changed.contains(code.get())) {
            left.append(code);
        }
    }
    m_running = false;
    // selectionChanged is emitted only when something was removed. runningChanged and then
    // runEnded always follow, after the selection has been trimmed.
    if (left.size() != m_selection.size()) {
        m_selection = std::move(left);
        m_everyRow = false;
        emit selectionChanged();
    }
    emit runningChanged(false);
    emit runEnded(finished, int(done.size()));
}
