#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace platform {

// Work a screen needs soon but not for its first frame (a network thread, a request, a store to
// disk) waits for that frame: the block runs on the event loop's turn after the widget's first
// paint, once the frame has reached the window. It is dropped, unrun, when the widget or the
// context goes first.
class AfterFirstPaint : public QObject {
    Q_OBJECT
public:
    static void run(QWidget* shown, const QObject* context, std::function<void()> block);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget* shown, const QObject* context, std::function<void()> block);

    QPointer<const QObject> m_context;
    std::function<void()> m_block;
};

} // namespace platform
