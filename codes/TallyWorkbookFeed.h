#pragma once

#include "codes/TallyWorkbook.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// Hands prepared rows from the thread that owns the records to the thread that writes the
// workbook, a few chunks at a time: the producer fills it while there is room, so the rows in
// flight stay bounded whatever the number of codes.
class TallyWorkbookFeed {
public:
    using Chunk = std::vector<TallyWorkbook::Row>;

    explicit TallyWorkbookFeed(std::size_t capacity) : m_capacity(capacity) {}

    // Producer side.
    bool hasRoom() const;
    // False when the feed was stopped (the chunk is dropped).
    bool push(Chunk chunk);
    // No more chunks will come.
    void finish();

    // Either side: nothing more is taken or given.
    void stop();
    bool isStopped() const;

    // Consumer side: waits for the next chunk; nothing once finished and drained, or stopped.
    std::optional<Chunk> pop();

private:
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk> m_chunks;
    bool m_finished = false;
    bool m_stopped = false;
};
