#pragma once

#include "platform/uikit/IndexPath.h"

#include <QPointer>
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

private:
    friend class UITableView;
    std::vector<QPointer<UITableView>> m_tables;
};

} // namespace platform
