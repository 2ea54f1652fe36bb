#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace platform {

// The user-defaults store: a few values that survive restarts, kept in one INI file through
// QSettings. Safe to use from any thread. A key that was never written reads as 0, false or
// nothing.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Points the standard store at another file (tests); an empty path restores the default.
    static void setStoragePath(const QString& path);

    void setInteger(const QString& key, qint64 value);
    qint64 integerForKey(const QString& key) const;
    void setBool(const QString& key, bool value);
    bool boolForKey(const QString& key) const;
    void setString(const QString& key, const std::optional<QString>& value);
    std::optional<QString> stringForKey(const QString& key) const;
    // Storing nothing removes the key.
    void setData(const QString& key, const std::optional<QByteArray>& value);
    std::optional<QByteArray> dataForKey(const QString& key) const;
    void removeObject(const QString& key);
    bool contains(const QString& key) const;
    // Writes the store to disk now.
    void synchronize();

    ~UserDefaults();

private:
    explicit UserDefaults(const QString& path);
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
