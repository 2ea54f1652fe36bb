/*
 * Streams a filter list as one JSON array. The constructor binds the value and reads the first
 * piece at once. produce() hands that piece out once, then reads each later piece from the same
 * statement, carrying m_started across pieces so that commas fall only between rows.
 */
#include "service/CodeListStream.h"

#include "service/TallyStore.h"

#include <utility>

namespace tally::service {

CodeListStream::CodeListStream(TallyStore& store, std::string_view sql, std::int64_t value, std::int64_t now)
    : m_store(store), m_rows(store.database().prepare(sql)), m_now(now) {
    m_rows.bind(1, value);
    m_first = read();
}

std::string CodeListStream::produce() {
    std::string first = std::exchange(m_first, {});
    return first.empty() ? read() : first;
}

std::string CodeListStream::read() {
    std::string piece;
    piece.reserve(pieceSize + 4096);
    if (!m_started) {
        piece.push_back('[');
    }
    while (piece.size() < pieceSize) {
        // With no rows the very first step fails, so the first piece is exactly "[]".
        if (!m_rows.step()) {
            piece.push_back(']');
            lastPiece();
            break;
        }
        if (m_started) {
            piece.push_back(',');
        }
        m_started = true;
        piece += m_store.codeText(m_rows, m_now);
    }
    return piece;
}

} // namespace tally::service
