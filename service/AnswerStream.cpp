/*
 * Hands out the produced pieces, adds the ending to the last one, and after that gives only empty
 * strings.
 */
#include "service/AnswerStream.h"

namespace tally::service {

std::string AnswerStream::next() {
    if (m_finished) {
        return {};
    }
    std::string piece = produce();
    if (m_last) {
        piece += m_ending;
        m_finished = true;
    }
    return piece;
}

} // namespace tally::service
