/*
 * Keeps one process-wide UserDefaults, created on the first standard() call, that wraps an
 * INI-format QSettings opened at either the path given to setStoragePath or a per-user config
 * location. pathMutex guards that shared instance and the override path, while each instance's own
 * m_mutex serialises its reads and writes. setStoragePath writes the current instance to disk and
 * destroys it, so the next standard() opens the new file. Callers must not keep a reference from
 * standard() across a setStoragePath call.
 */
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

QMutex pathMutex;
QString overridePath;
// A function-local static, so the slot exists from its first use and its store is destroyed at
// program exit.
std::unique_ptr<UserDefaults>* standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return &slot;
}

QString defaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // When Qt reports no writable config location, the file goes under the home folder instead.
    if (dir.isEmpty()) {
        dir = QDir::homePath() + QStringLiteral("/.config/TallyDeployPhone");
    }
    return dir + QStringLiteral("/preferences.ini");
}

} // namespace

UserDefaults::UserDefaults(const QString& path) : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    QMutexLocker lock(&pathMutex);
    auto* slot = standardSlot();
    if (!*slot) {
        // An empty override means the default path, which is how setStoragePath with an empty path
        // restores it.
        slot->reset(new UserDefaults(overridePath.isEmpty() ? defaultPath() : overridePath));
    }
    return **slot;
}

void UserDefaults::setStoragePath(const QString& path) {
    QMutexLocker lock(&pathMutex);
    auto* slot = standardSlot();
    if (*slot) {
        (*slot)->synchronize();
        slot->reset();
    }
    overridePath = path;
}

void UserDefaults::setInteger(const QString& key, qint64 value) {
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    bool ok = false;
    // ok stays false for a missing key or a value that is not a number, and either case reads as
    // 0.
    const qint64 v = m_settings->value(key).toLongLong(&ok);
    return ok ? v : 0;
}

void UserDefaults::setBool(const QString& key, bool value) {
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
}

bool UserDefaults::boolForKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key, false).toBool();
}

void UserDefaults::setString(const QString& key, const std::optional<QString>& value) {
    QMutexLocker lock(&m_mutex);
    if (value) {
        m_settings->setValue(key, *value);
    } else {
        // Removing the key rather than storing an empty string lets stringForKey report nullopt
        // afterwards.
        m_settings->remove(key);
    }
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    // The contains check separates a missing key (nullopt) from a stored empty string.
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    return m_settings->value(key).toString();
}

void UserDefaults::setData(const QString& key, const std::optional<QByteArray>& value) {
    QMutexLocker lock(&m_mutex);
    if (value) {
        m_settings->setValue(key, *value);
    } else {
        m_settings->remove(key);
    }
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key)) {
        return std::nullopt;
    }
    return m_settings->value(key).toByteArray();
}

void UserDefaults::removeObject(const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

void UserDefaults::synchronize() {
    QMutexLocker lock(&m_mutex);
    // QSettings::sync both writes unsaved changes and reloads changes other processes made to the
    // file.
    m_settings->sync();
}

} // namespace platform
