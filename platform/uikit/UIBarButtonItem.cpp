/*
 * Stores the item's looks and its action, bound to a context at construction. Each setter emits
 * changed, so whatever shows the item can redraw; trigger is the one way the action runs.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include "platform/foundation/ContextBound.h"

namespace platform {

UIBarButtonItem::UIBarButtonItem(const QString& title, Style style, const QObject* context,
                                 std::function<void()> action)
    : m_title(title), m_style(style), m_action(boundTo(context, std::move(action))) {}

UIBarButtonItem::UIBarButtonItem(SystemItem item, const QObject* context, std::function<void()> action)
    : m_systemItem(item), m_action(boundTo(context, std::move(action))) {}

void UIBarButtonItem::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

void UIBarButtonItem::setImage(const QImage& image) {
    m_image = image;
    emit changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    emit changed();
}

void UIBarButtonItem::trigger() {
    // A disabled item, or one whose action is empty, does nothing.
    if (m_enabled && m_action) {
        // A copy: the action may replace this item's action or release the item.
        auto action = m_action;
        action();
    }
}

} // namespace platform
