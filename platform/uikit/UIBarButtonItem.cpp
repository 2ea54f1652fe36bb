#include "platform/uikit/UIBarButtonItem.h"

namespace platform {

UIBarButtonItem::UIBarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent), m_title(title), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(const QString& title, Style style, std::function<void()> action,
                                 QObject* parent)
    : QObject(parent), m_title(title), m_style(style), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(const QImage& image, std::function<void()> action, QObject* parent)
    : QObject(parent), m_image(image), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(SystemItem item, std::function<void()> action, QObject* parent)
    : QObject(parent), m_systemItem(item), m_action(std::move(action)) {}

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
    if (m_enabled && m_action) {
        // A copy: the action may replace this item's action or release the item.
        auto action = m_action;
        action();
    }
}

} // namespace platform
