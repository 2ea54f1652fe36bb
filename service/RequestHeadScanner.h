#pragma once

#include <cstddef>
#include <string_view>

namespace tally::service {

// Finds where a request head ends as its bytes arrive, however they are cut, and counts its
// lines on the way, so that a head can be refused for its size or its number of fields before
// any of it is kept beyond the head limit. Only the line ends of the head itself are counted:
// a body or a pipelined request after the blank line is not looked at.
class RequestHeadScanner {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Looks at the next bytes of the head; returns the offset into `bytes` just past the blank
    // line that ends the head, or npos while the head goes on. Once the end is found, further
    // bytes are not the head's and are not looked at.
    std::size_t scan(std::string_view bytes);

    bool complete() const { return m_complete; }
    // Line ends seen before the end of the head: the request line's and one per header field
    // line (a folded field counts each of its lines).
    std::size_t lineEnds() const { return m_lineEnds; }

private:
    // The last bytes seen, newest in the lowest byte: enough to find "\r\n\r\n" across writes.
    unsigned m_recent = 0;
    std::size_t m_lineEnds = 0;
    bool m_complete = false;
};

} // namespace tally::service
