/*
 * Feeds every byte into a four-byte window and compares it with "\r\n\r\n" at each line feed, so
 * the end is found even when those four bytes arrive in different calls.
 */
#include "service/RequestHeadScanner.h"

namespace tally::service {

std::size_t RequestHeadScanner::scan(std::string_view bytes) {
    if (m_complete) {
        return npos;
    }
    constexpr unsigned endOfHead = ('\r' << 24) | ('\n' << 16) | ('\r' << 8) | '\n';
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        m_recent = (m_recent << 8) | byte;
        if (byte != '\n') {
            continue;
        }
        if (m_recent == endOfHead) {
            m_complete = true;
            return at + 1;
        }
        // This is reached only for a line feed that does not close the head, so the blank line is
        // never counted. A bare "\n" counts as a line end too.
        ++m_lineEnds;
    }
    return npos;
}

} // namespace tally::service
