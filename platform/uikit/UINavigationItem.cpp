#include "platform/uikit/UINavigationItem.h"

namespace platform {

UINavigationItem::UINavigationItem(QObject* parent) : QObject(parent) {}

void UINavigationItem::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

void UINavigationItem::adopt(QPointer<UIBarButtonItem>& slot, UIBarButtonItem* item) {
    if (slot == item) {
        return;
    }
    if (slot) {
        disconnect(slot, nullptr, this, nullptr);
        if (slot->parent() == this) {
            slot->deleteLater();
        }
    }
    slot = item;
    if (item) {
        item->setParent(this);
        connect(item, &UIBarButtonItem::changed, this, &UINavigationItem::changed);
    }
    emit changed();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItem* item) {
    adopt(m_left, item);
}
void UINavigationItem::setRightBarButtonItem(UIBarButtonItem* item) {
    adopt(m_right, item);
}
void UINavigationItem::setBackBarButtonItem(UIBarButtonItem* item) {
    adopt(m_back, item);
}

void UINavigationItem::setHidesBackButton(bool hides) {
    m_hidesBackButton = hides;
    emit changed();
}

} // namespace platform
