#pragma once

#include "service/PageBoundaries.h"
#include "service/SqliteDatabase.h"
#include "service/TallyStore.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tally::service {

// Connections for requests that only read. Each is lent to one thread at a time; WAL lets them
// all read while the one writer changes the file, so a long list holds up nobody. Their stores
// share the boundaries of the code list's pages.
class StoreReaderPool {
public:
    struct Reader {
        SqliteDatabase db;
        std::unique_ptr<TallyStore> store;
    };

    // A reader on loan; it goes back to the pool when the lease ends.
    class Lease {
    public:
        Lease(StoreReaderPool& pool, std::unique_ptr<Reader> reader);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteDatabase& database() { return m_reader->db; }
        TallyStore& store() { return *m_reader->store; }

    private:
        StoreReaderPool& m_pool;
        std::unique_ptr<Reader> m_reader;
    };

    // A reader on loan inside one read transaction: everything read through it sees one
    // snapshot of the file (a list and its total agree). The transaction ends and the reader
    // goes back when the snapshot goes; a long list being sent keeps it until its last piece.
    class Snapshot {
    public:
        // Throws SqliteError when no reader can open or the transaction cannot begin.
        explicit Snapshot(StoreReaderPool& pool);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        TallyStore& store() { return m_lease.store(); }

    private:
        Lease m_lease;
    };

    // The writer must have created the file and its schema already.
    explicit StoreReaderPool(std::string path);

    // A free reader, or a new one when all are lent. Throws SqliteError when none can open.
    Lease acquire();

private:
    void giveBack(std::unique_ptr<Reader> reader);

    std::string m_path;
    PageBoundaries m_boundaries;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Reader>> m_free;
};

} // namespace tally::service
