#pragma once

#include "platform/uikit/IndexPath.h"

#include <QPointer>
#include <vector>

namespace platform {

class UITableView;
class UITableViewCell;
class UIView;

// How a table lays out its rows and what a tap does. Every method has a default, so a screen
// overrides only what it needs. A delegate that goes away first detaches itself from its tables.
class UITableViewDelegate {
public:
    enum class EditingStyle { None = 0, Delete = 1, Insert = 2, DeleteInsert = 3 };

    UITableViewDelegate() = default;
    UITableViewDelegate(const UITableViewDelegate&) = delete;
    UITableViewDelegate& operator=(const UITableViewDelegate&) = delete;
    virtual ~UITableViewDelegate();

    // Defaults: the table's rowHeight, sectionHeaderHeight and sectionFooterHeight.
    virtual double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath);
    virtual double heightForHeaderInSection(UITableView* tableView, int section);
    virtual double heightForFooterInSection(UITableView* tableView, int section);
    // A new view each time; the table owns it while its section is on screen.
    virtual UIView* viewForHeaderInSection(UITableView* tableView, int section);
    virtual UIView* viewForFooterInSection(UITableView* tableView, int section);

    virtual void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const IndexPath& indexPath);
    virtual void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath);
    virtual void didDeselectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath);
    // While editing with multiple selection, rows with a style other than None show the selection mark.
    virtual EditingStyle editingStyleForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath);

    // Scrolling (the table also emits signals for views that follow it).
    virtual void scrollViewDidScroll(UITableView* tableView);

private:
    friend class UITableView;
    std::vector<QPointer<UITableView>> m_tables;
};

} // namespace platform
