#pragma once

#include "platform/uikit/DigitCodeInputView.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>

class QKeyEvent;
#include <QString>

class ScreenRequests;

// The lock screen: four digits that the service verifies. A correct code opens the tab frame a
// second later; every eleventh refusal blocks the entry for five minutes.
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
    bool isVerifying() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refused(const QString& message);
    // A digit or an erase typed anywhere in the screen's window goes to the boxes; true when the
    // key was taken.
    bool routeKeyToBoxes(QObject* receiver, QKeyEvent* event);

    QPointer<platform::DigitCodeInputView> m_verView;
    QString m_secode;
    int m_verTimes = 0;
    bool m_blocked = false;
    bool m_routingKey = false;
    // After a success it sends nothing more: the tab frame opens.
    ScreenRequests* m_requests;
};
