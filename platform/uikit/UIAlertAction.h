#pragma once

#include "platform/foundation/ContextBound.h"

#include <QString>
#include <functional>

namespace platform {

// One button of an alert: its title, its look and what a press does. The handler is bound to a
// context (the screen that asks): a press after the context is gone closes the alert and runs
// nothing.
class UIAlertAction {
public:
    enum class Style { Default, Cancel, Destructive };
    using Handler = std::function<void(const UIAlertAction&)>;

    UIAlertAction(const QString& title, Style style, const QObject* context, Handler handler)
        : m_title(title), m_style(style), m_handler(boundTo(context, std::move(handler))) {}
    static UIAlertAction actionWithTitle(const QString& title, Style style, const QObject* context,
                                         Handler handler) {
        return UIAlertAction(title, style, context, std::move(handler));
    }

    QString title() const { return m_title; }
    Style style() const { return m_style; }
    const Handler& handler() const { return m_handler; }

private:
    QString m_title;
    Style m_style;
    Handler m_handler;
};

} // namespace platform
