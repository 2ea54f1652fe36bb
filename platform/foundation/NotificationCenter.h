#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// The app's default notification centre. Observers are removed when the observing object is
// destroyed, so a block never runs for a screen that is gone. Main thread only.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    void addObserver(QObject* observer, const QString& name, std::function<void(const Notification&)> block);
    void removeObserver(QObject* observer);
    void removeObserver(QObject* observer, const QString& name);
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    int observerCount(const QString& name) const;

private:
    struct Entry {
        QPointer<QObject> observer;
        QString name;
        std::function<void(const Notification&)> block;
        quint64 id = 0;
    };
    std::vector<Entry> m_entries;
    QHash<QObject*, QMetaObject::Connection> m_watch;
    quint64 m_nextId = 1;
};

} // namespace platform
