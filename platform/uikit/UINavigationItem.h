#pragma once

#include "platform/uikit/UIBarButtonItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

// What a screen shows in the navigation bar while it is on top: its title and bar buttons. The
// items it is given become its children.
class UINavigationItem : public QObject {
    Q_OBJECT
public:
    explicit UINavigationItem(QObject* parent = nullptr);

    // Empty = the screen's own title.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    UIBarButtonItem* leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(UIBarButtonItem* item);
    // The first of the right items (the one at the bar's right edge), or nullptr.
    UIBarButtonItem* rightBarButtonItem() const;
    // Makes the item the only right item.
    void setRightBarButtonItem(UIBarButtonItem* item);
    // Right items from the bar's right edge inwards: the first is outermost.
    QList<UIBarButtonItem*> rightBarButtonItems() const;
    void setRightBarButtonItems(const QList<UIBarButtonItem*>& items);
    // The back button that screens pushed above this one show (its title is used).
    UIBarButtonItem* backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(UIBarButtonItem* item);
    bool hidesBackButton() const { return m_hidesBackButton; }

signals:
    void changed();

private:
    void adopt(QPointer<UIBarButtonItem>& slot, UIBarButtonItem* item);
    void take(UIBarButtonItem* item);
    void release(UIBarButtonItem* item);

    QString m_title;
    QPointer<UIBarButtonItem> m_left;
    QList<QPointer<UIBarButtonItem>> m_rights;
    QPointer<UIBarButtonItem> m_back;
    bool m_hidesBackButton = false;
};

} // namespace platform
