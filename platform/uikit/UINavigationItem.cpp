/*
 * Holds what one screen shows in the navigation bar: a title, a left item, an ordered list of
 * right items and a back item. Each item set here is reparented to this object, and its changed
 * signal is forwarded as this object's changed. A replaced item is disconnected and deleted later,
 * but only if this object still owns it. Every setter ends by emitting changed, which the
 * navigation controller turns into a bar refresh.
 */
#include "platform/uikit/UINavigationItem.h"

namespace platform {

UINavigationItem::UINavigationItem(QObject* parent) : QObject(parent) {}

void UINavigationItem::setTitle(const QString& title) {
    m_title = title;
    // Emits even when the title is unchanged, so each call redraws the bar.
    emit changed();
}

void UINavigationItem::take(UIBarButtonItem* item) {
    if (item) {
        item->setParent(this);
        // UniqueConnection keeps one forward per item, even when the same item is taken twice, for
        // example as both left and right item.
        connect(item, &UIBarButtonItem::changed, this, &UINavigationItem::changed, Qt::UniqueConnection);
    }
}

void UINavigationItem::release(UIBarButtonItem* item) {
    if (item) {
        disconnect(item, nullptr, this, nullptr);
        // An item that was reparented elsewhere since is only disconnected, not deleted.
        if (item->parent() == this) {
            item->deleteLater();
        }
    }
}

void UINavigationItem::adopt(QPointer<UIBarButtonItem>& slot, UIBarButtonItem* item) {
    // Setting the item already in the slot does nothing and emits nothing.
    if (slot == item) {
        return;
    }
    release(slot);
    slot = item;
    take(item);
    emit changed();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItem* item) {
    adopt(m_left, item);
}
UIBarButtonItem* UINavigationItem::rightBarButtonItem() const {
    for (const QPointer<UIBarButtonItem>& item : m_rights) {
        // Skips entries deleted elsewhere, so the first live item counts as the outermost one.
        if (item) {
            return item;
        }
    }
    return nullptr;
}

void UINavigationItem::setRightBarButtonItem(UIBarButtonItem* item) {
    setRightBarButtonItems(item ? QList<UIBarButtonItem*>{item} : QList<UIBarButtonItem*>{});
}

QList<UIBarButtonItem*> UINavigationItem::rightBarButtonItems() const {
    QList<UIBarButtonItem*> items;
    for (const QPointer<UIBarButtonItem>& item : m_rights) {
        if (item) {
            items.append(item);
        }
    }
    return items;
}

void UINavigationItem::setRightBarButtonItems(const QList<UIBarButtonItem*>& items) {
    const QList<UIBarButtonItem*> old = rightBarButtonItems();
    // The comparison uses the live list, so an unchanged list, even one with dead entries, emits
    // nothing.
    if (old == items) {
        return;
    }
    m_rights.clear();
    for (UIBarButtonItem* item : items) {
        // An item listed twice shows once.
        if (item && !m_rights.contains(QPointer<UIBarButtonItem>(item))) {
            m_rights.append(item);
            take(item);
        }
    }
    // New items are taken before old ones are released. Example: old [A, B] and new [B, C] keep B,
    // take C and release only A.
    for (UIBarButtonItem* item : old) {
        if (!items.contains(item)) {
            release(item);
        }
    }
    emit changed();
}
void UINavigationItem::setBackBarButtonItem(UIBarButtonItem* item) {
    adopt(m_back, item);
}

} // namespace platform
