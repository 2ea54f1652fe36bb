#pragma once

#include "platform/uikit/IndexPath.h"

#include <QPointer>
#include <QString>
#include <vector>

namespace platform {

class UITableView;
class UITableViewCell;

// What a table shows: counts and cells. Screens derive from it and hand themselves to the table.
// A data source that goes away first detaches itself from its tables.
class UITableViewDataSource {
public:
    UITableViewDataSource() = default;
    UITableViewDataSource(const UITableViewDataSource&) = delete;
    UITableViewDataSource& operator=(const UITableViewDataSource&) = delete;
    virtual ~UITableViewDataSource();

    virtual int numberOfSectionsInTableView(UITableView* tableView);
    virtual int numberOfRowsInSection(UITableView* tableView, int section) = 0;
    // Usually a cell from tableView->dequeueReusableCellWithIdentifier(); the table adopts it.
    virtual UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) = 0;
    // A title shown in the platform's header look when the delegate gives no header view; empty
    // (the default) = none. The header's height is still the delegate's or the table's.
    virtual QString titleForHeaderInSection(UITableView* tableView, int section);

private:
    friend class UITableView;
    std::vector<QPointer<UITableView>> m_tables;
};

} // namespace platform
