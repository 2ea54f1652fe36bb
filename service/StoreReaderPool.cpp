#include "service/StoreReaderPool.h"

#include "service/SqliteError.h"

namespace tally::service {

StoreReaderPool::Lease::Lease(StoreReaderPool& pool, std::unique_ptr<Reader> reader)
    : m_pool(pool), m_reader(std::move(reader)) {}

StoreReaderPool::Lease::~Lease() {
    m_pool.giveBack(std::move(m_reader));
}

StoreReaderPool::StoreReaderPool(std::string path) : m_path(std::move(path)) {}

StoreReaderPool::Lease StoreReaderPool::acquire() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            std::unique_ptr<Reader> reader = std::move(m_free.back());
            m_free.pop_back();
            return Lease(*this, std::move(reader));
        }
    }
    // There are never more readers than threads that serve requests at once, and the long lists
    // being sent.
    auto reader = std::make_unique<Reader>();
    std::string error;
    if (!reader->db.openReader(m_path, error)) {
        throw SqliteError(0, error);
    }
    reader->store = std::make_unique<TallyStore>(reader->db, &m_boundaries);
    reader->store->loadIdentity();
    return Lease(*this, std::move(reader));
}

StoreReaderPool::Snapshot::Snapshot(StoreReaderPool& pool) : m_lease(pool.acquire()) {
    m_lease.database().execute("BEGIN");
}

StoreReaderPool::Snapshot::~Snapshot() {
    try {
        m_lease.database().execute("COMMIT"); // nothing was changed: this only ends the snapshot
    } catch (const SqliteError&) {
        try {
            m_lease.database().execute("ROLLBACK");
        } catch (const SqliteError&) {
            // The connection has no transaction left to end.
        }
    }
}

void StoreReaderPool::giveBack(std::unique_ptr<Reader> reader) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(std::move(reader));
}

} // namespace tally::service
