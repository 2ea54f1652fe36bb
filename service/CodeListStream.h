#pragma once

#include "service/AnswerStream.h"
#include "service/SqliteStatement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tally::service {

class TallyStore;

// A filter list as the JSON text of one array, newest first, read from the store a piece at a
// time: the bytes are those of the whole array written row by row. The first piece is read at
// once, where the list is asked for (in its lane), so a list that is costly to start costs
// there. The store's snapshot must stay open while the stream lives (see holdWhileOpen).
class CodeListStream : public AnswerStream {
public:
    // Pieces end after the row that takes them to this size.
    static constexpr std::size_t pieceSize = 256 * 1024;

    // `sql` selects the code columns (see TallyStore) with one value bound at ?1.
    CodeListStream(TallyStore& store, std::string_view sql, std::int64_t value, std::int64_t now);

protected:
    std::string produce() override;

private:
    std::string read();

    TallyStore& m_store;
    SqliteStatement m_rows;
    std::int64_t m_now;
    bool m_started = false;
    std::string m_first;
};

} // namespace tally::service
