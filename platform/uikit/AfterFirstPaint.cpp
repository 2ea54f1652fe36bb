#include "platform/uikit/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace platform {

AfterFirstPaint::AfterFirstPaint(QWidget* shown, const QObject* context, std::function<void()> block)
    : QObject(shown), m_context(context), m_block(std::move(block)) {
    shown->installEventFilter(this);
}

void AfterFirstPaint::run(QWidget* shown, const QObject* context, std::function<void()> block) {
    if (shown && context && block) {
        new AfterFirstPaint(shown, context, std::move(block));
    }
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && m_block) {
        watched->removeEventFilter(this);
        // Queued behind this paint: the frame is on the window before the block runs. The timer
        // drops the block when the context goes meanwhile.
        if (m_context) {
            QTimer::singleShot(0, m_context.data(), std::exchange(m_block, {}));
        }
        m_block = {};
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
