#pragma once

#include <memory>
#include <string>

namespace tally::service {

// The rest of an answer's body, made piece by piece while the answer is sent, so that an answer
// of any length holds one piece at a time. One thread at a time asks for pieces.
class AnswerStream {
public:
    AnswerStream() = default;
    virtual ~AnswerStream() = default;
    AnswerStream(const AnswerStream&) = delete;
    AnswerStream& operator=(const AnswerStream&) = delete;

    // The next piece; empty once everything has been given. Throws when the source fails.
    std::string next();
    // Nothing is left to give.
    bool finished() const { return m_finished; }
    // Text given after the stream's own, with its last piece.
    void endWith(std::string ending) { m_ending = std::move(ending); }
    // Kept until the stream goes: what the stream reads from (a snapshot of the store).
    void holdWhileOpen(std::shared_ptr<void> source) { m_source = std::move(source); }

protected:
    // The next piece of the stream's own text.
    virtual std::string produce() = 0;
    // Called by produce() when the piece it returns is its last.
    void lastPiece() { m_last = true; }

private:
    // Goes after everything a derived stream holds (its statement on that snapshot).
    std::shared_ptr<void> m_source;
    std::string m_ending;
    bool m_last = false;
    bool m_finished = false;
};

} // namespace tally::service
