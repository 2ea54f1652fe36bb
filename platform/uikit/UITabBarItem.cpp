/*
 * Stores a tab's title, image and tag; changing the title or image emits changed, which a tab bar
 * uses to repaint.
 */
#include "platform/uikit/UITabBarItem.h"

namespace platform {

UITabBarItem::UITabBarItem(QObject* parent) : QObject(parent) {}

UITabBarItem::UITabBarItem(const QString& title, const QImage& image, int tag, QObject* parent)
    : QObject(parent), m_title(title), m_image(image), m_tag(tag) {}

void UITabBarItem::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

void UITabBarItem::setImage(const QImage& image) {
    m_image = image;
    emit changed();
}

} // namespace platform
