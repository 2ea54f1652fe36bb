#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The app's few local values in the user-defaults store, and the refresh of the lock screen's
// background picture from the random-image service. One shared instance for the whole run.
class UserHandler {
public:
    static constexpr const char* countKey = "TL_COUNT";
    static constexpr const char* markKey = "TL_MARK";
    static constexpr const char* hintKey = "TL_HINT";
    static constexpr const char* alertHintKey = "TL_ALERT_HINT";
    static constexpr const char* secodeImageKey = "SECODE_IMAGE";

    static UserHandler& shareIntance();

    void cacheTallyCount(qint64 count);
    qint64 getTallyCount() const;
    void cacheTallyMark(bool mark);
    bool getTallyMark() const;
    void cacheTallyHint(qint64 hint);
    qint64 getTallyHint() const;
    void cacheAlertHint(const QString& hint);
    std::optional<QString> getAlertHint() const;

    // Three fetches of a new lock-screen background: now, 5 s and 10 s later.
    void updateBackgroundImageTask();
    void updateBackgroundImageTask_ONE();
    void updateBackgroundImageTask_TWO();
    void updateBackgroundImageTask_THREE();
    // The bytes of a 2xx answer, or nothing; the completion runs on the main thread.
    void downloadImageWithURL(const QString& url,
                              std::function<void(const std::optional<QByteArray>&)> completion);

    // A fresh address of the random-image service for the main screen's size.
    static QString backgroundImageURL();
    // Test-only seam: the random-image service's scheme and host; empty restores the build setting.
    static void setImageHostForTesting(const QString& host);

private:
    UserHandler() = default;
    void storeBackground(const QByteArray& bytes, const char* logLine);
};
