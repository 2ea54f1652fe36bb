#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

class UIWindow;

// The one status overlay of the app: a dark panel in the middle of the window that lets touches
// through. A waiting text or a plain spinner stays until replaced or dismissed; a success, error
// or info text hides by itself after max(minimum, 0.5 s + 0.06 s per UTF-16 unit).
class StatusOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Hidden, Spinner, Waiting, Success, Error, Info };

    static void show();
    static void showWithStatus(const QString& status);
    static void showSuccessWithStatus(const QString& status);
    static void showErrorWithStatus(const QString& status);
    static void showInfoWithStatus(const QString& status);
    static void dismiss();

    static void setMinimumDismissTimeInterval(double seconds);
    static double displayDurationForString(const QString& text);

    // What the overlay shows now (tests read it like a user would).
    static Kind currentKind();
    static QString currentText();

    // The overlay widget on the key window (created on first show).
    static StatusOverlay* instance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit StatusOverlay(QWidget* parent);
    void present(Kind kind, const QString& text);
    void hideNow();

    Kind m_kind = Kind::Hidden;
    QString m_text;
    quint64 m_generation = 0;
    int m_spinTimer = 0;
    int m_spinAngle = 0;
};

} // namespace platform
