#pragma once

#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <optional>

class QKeyEvent;
#include <QString>

class ScreenRequests;

// The lock screen: four digits that the service verifies. A correct code opens the tab frame a
// second later. When the service answers that it has locked the verification, the entry blocks at
// once for the time it states; a service that states no lock-out is met by the screen's own
// count, every eleventh refusal blocking the entry for five minutes. While blocked, a line under
// the boxes says until when.
class SecodeViewController : public platform::UIViewController {
    Q_OBJECT
public:
    static constexpr int codeLength = 4;
    static constexpr int refusalsBeforeBlock = 11;
    static constexpr double blockSeconds = 300.0;
    static constexpr double openDelay = 1.0;

    explicit SecodeViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void loadBackgroundImageView();
    void verSeCodeInputView();
    void playSoundAudio();
    void verifySecode();

    platform::DigitCodeInputView* verView() const { return m_verView; }
    int verTimes() const { return m_verTimes; }
    bool isBlocked() const { return m_blocked; }
    // The line under the boxes while the entry is blocked: until when.
    platform::UILabel* lockLbl() const { return m_lockLbl; }
    bool isVerifying() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A refusal with the answer's code and message (a lock-out states how long it lasts).
    void refused(std::optional<qint32> code, const QString& message);
    // Blocks the entry for the seconds, saying until when under the boxes.
    void block(double seconds);
    void loadLockLine();
    void showLockLine(const QString& text);
    // A digit or an erase typed anywhere in the screen's window goes to the boxes; true when the
    // key was taken.
    bool routeKeyToBoxes(QObject* receiver, QKeyEvent* event);

    QPointer<platform::DigitCodeInputView> m_verView;
    QString m_secode;
    int m_verTimes = 0;
    bool m_blocked = false;
    quint64 m_blockGeneration = 0;
    QPointer<platform::UILabel> m_lockLbl;
    bool m_routingKey = false;
    // After a success it sends nothing more: the tab frame opens.
    ScreenRequests* m_requests;
};
