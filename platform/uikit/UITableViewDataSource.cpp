/*
 * Supplies the data source's defaults, one section and no header title, and on destruction
 * detaches this source from each live table still pointing to it.
 */
#include "platform/uikit/UITableViewDataSource.h"

#include "platform/uikit/UITableView.h"

namespace platform {

UITableViewDataSource::~UITableViewDataSource() {
    for (const QPointer<UITableView>& table : m_tables) {
        if (table && table->dataSource() == this) {
            table->detachDataSource();
        }
    }
}

int UITableViewDataSource::numberOfSectionsInTableView(UITableView* tableView) {
    Q_UNUSED(tableView);
    return 1;
}

QString UITableViewDataSource::titleForHeaderInSection(UITableView* tableView, int section) {
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return QString();
}

} // namespace platform
