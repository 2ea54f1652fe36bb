#pragma once

#include "service/SqliteDatabase.h"
#include "service/TallyStore.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tally::service {

// Connections for requests that only read. Each is lent to one thread at a time; WAL lets them
// all read while the one writer changes the file, so a long list holds up nobody.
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

    // The writer must have created the file and its schema already.
    explicit StoreReaderPool(std::string path);

    // A free reader, or a new one when all are lent. Throws SqliteError when none can open.
    Lease acquire();

private:
    void giveBack(std::unique_ptr<Reader> reader);

    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Reader>> m_free;
};

} // namespace tally::service
