#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace tally::service {

// Where the pages of the code list start, so that a deep page is read from a known id instead
// of counting its offset from the top. Every `stride`-th id of the newest-first list is kept,
// for one state of the codes (a version the writer raises with every change that adds or
// removes codes, in the same transaction): page n then skips fewer than `stride` ids, whatever
// its depth. A reader on a newer snapshot replaces what was kept; one on an older snapshot
// neither uses nor changes it. Grows by one id per `stride` codes read past the deepest known
// boundary. Safe from several threads.
class PageBoundaries {
public:
    static constexpr std::int64_t stride = 512;

    // The deepest known boundary at or before `position` (0 = the newest code).
    struct Boundary {
        std::int64_t index = 0; // the boundary lies at position index * stride
        std::int64_t id = 0;
    };

    // nullopt when none is known for this version.
    std::optional<Boundary> nearest(std::int64_t version, std::int64_t position);
    // The ids at positions from * stride, (from + 1) * stride, ... as read on a snapshot of
    // `version`. Kept when they continue what is known for that version (or a newer version
    // starts afresh from boundary 0); dropped otherwise.
    void learn(std::int64_t version, std::int64_t from, const std::vector<std::int64_t>& ids);

private:
    std::mutex m_mutex;
    std::int64_t m_version = -1;
    std::vector<std::int64_t> m_ids;
};

} // namespace tally::service
