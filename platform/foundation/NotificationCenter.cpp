/*
 * Keeps a list of name-keyed observer blocks and calls the live ones on each post. Every
 * registration gets a fresh id, so one observer can register a name twice and be called twice. One
 * destroyed connection per observer object, kept in m_watch, erases that object's entries when it
 * dies.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name,
                                     std::function<void(const Notification&)> block) {
    if (!observer || !block) {
        return;
    }
    m_entries.push_back(Entry{observer, name, std::move(block), m_nextId++});
    if (!m_watch.contains(observer)) {
        // At destruction the entry's QPointer may read null or still hold the address; the filter
        // accepts either, and also sweeps every other dead entry.
        m_watch.insert(observer, QObject::connect(observer, &QObject::destroyed, [this, observer] {
                           m_watch.remove(observer);
                           std::erase_if(m_entries, [observer](const Entry& e) {
                               return e.observer.isNull() || e.observer.data() == observer;
                           });
                       }));
    }
}

void NotificationCenter::removeObserver(QObject* observer) {
    std::erase_if(m_entries, [observer](const Entry& e) { return e.observer.isNull() || e.observer == observer; });
    if (auto it = m_watch.find(observer); it != m_watch.end()) {
        QObject::disconnect(it.value());
        m_watch.erase(it);
    }
}

// Only that name's entries go; the destroyed connection stays in place, so the object's later
// destruction still cleans up.
void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo) {
    const Notification note{name, object, userInfo};
    // Observers may add or remove observers while handling; walk a snapshot of ids.
    std::vector<quint64> ids;
    for (const Entry& e : m_entries) {
        if (e.name == name) {
            ids.push_back(e.id);
        }
    }
    // Each id is looked up again, so an entry removed by an earlier block is skipped, and entries
    // added during delivery are not called by this post.
    for (quint64 id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || it->observer.isNull()) {
            continue;
        }
        auto block = it->block; // the entry may be erased by the block itself
        block(note);
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.name == name && !e.observer.isNull();
    }));
}

} // namespace platform
