/*
 * Keeps every stride-th id of the code list for one version, under a mutex.
 */
#include "service/PageBoundaries.h"

#include <algorithm>

namespace tally::service {

std::optional<PageBoundaries::Boundary> PageBoundaries::nearest(std::int64_t version, std::int64_t position) {
    std::lock_guard lock(m_mutex);
    if (version != m_version || m_ids.empty()) {
        return std::nullopt;
    }
    const std::int64_t index =
        std::min<std::int64_t>(position / stride, static_cast<std::int64_t>(m_ids.size()) - 1);
    return Boundary{index, m_ids[static_cast<std::size_t>(index)]};
}

void PageBoundaries::learn(std::int64_t version, std::int64_t from, const std::vector<std::int64_t>& ids) {
    if (ids.empty()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // A newer version is taken only from boundary 0, so the kept ids always start at the top of
    // the list.
    if (version > m_version && from == 0) {
        m_version = version; // an older snapshot's boundaries no longer describe the codes
        m_ids = ids;
        return;
    }
    // Within the same version, ids are appended only when from equals the count already known, so
    // they stay contiguous; overlaps and gaps are dropped.
    if (version == m_version && from == static_cast<std::int64_t>(m_ids.size())) {
        m_ids.insert(m_ids.end(), ids.begin(), ids.end());
    }
}

} // namespace tally::service
