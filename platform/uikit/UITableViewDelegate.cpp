/*
 * Gives the delegate's defaults: heights come from the table's own rowHeight, sectionHeaderHeight
 * and sectionFooterHeight, there are no header or footer views, notifications do nothing, and the
 * editing style is Delete.
 */
#include "platform/uikit/UITableViewDelegate.h"

#include "platform/uikit/UITableView.h"

namespace platform {

UITableViewDelegate::~UITableViewDelegate() {
    // Tables already destroyed read as null, and tables now using another delegate are left alone;
    // only a table still pointing here is detached.
    for (const QPointer<UITableView>& table : m_tables) {
        if (table && table->delegate() == this) {
            table->detachDelegate();
        }
    }
}

double UITableViewDelegate::heightForRowAtIndexPath(UITableView* tableView, const IndexPath&) {
    return tableView->rowHeight();
}

double UITableViewDelegate::heightForHeaderInSection(UITableView* tableView, int) {
    return tableView->sectionHeaderHeight();
}

double UITableViewDelegate::heightForFooterInSection(UITableView* tableView, int) {
    return tableView->sectionFooterHeight();
}

UIView* UITableViewDelegate::viewForHeaderInSection(UITableView*, int) {
    return nullptr;
}

UIView* UITableViewDelegate::viewForFooterInSection(UITableView*, int) {
    return nullptr;
}

void UITableViewDelegate::willDisplayCell(UITableView*, UITableViewCell*, const IndexPath&) {}

void UITableViewDelegate::didSelectRowAtIndexPath(UITableView*, const IndexPath&) {}

void UITableViewDelegate::didDeselectRowAtIndexPath(UITableView*, const IndexPath&) {}

UITableViewDelegate::EditingStyle UITableViewDelegate::editingStyleForRowAtIndexPath(UITableView*,
                                                                                     const IndexPath&) {
    // With this default, each row shows the selection mark when the table edits with multiple
    // selection.
    return EditingStyle::Delete;
}

void UITableViewDelegate::scrollViewDidScroll(UITableView*) {}

} // namespace platform
