#pragma once

#include <QString>

// One row of an action sheet: its title and its index (0 the cancel row, then 1, 2, ... in the
// order of the titles).
class ActionSheetItem {
public:
    ActionSheetItem() = default;
    ActionSheetItem(const QString& title, int index) : m_title(title), m_index(index) {}
    static ActionSheetItem itemWithTitle(const QString& title, int index) {
        return ActionSheetItem(title, index);
    }

    QString title() const { return m_title; }
    int index() const { return m_index; }

private:
    QString m_title;
    int m_index = 0;
};
