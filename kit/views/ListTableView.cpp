/*
 * Creates a new plain table with the given frame, data source, delegate and object name. The
 * caller takes the returned table and adds it to a view.
 */
#include "kit/views/ListTableView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

using namespace platform;

UITableView* ListTableView::make(const QRectF& frame, UITableViewDataSource* dataSource,
                                 UITableViewDelegate* delegate, const QString& objectName) {
    auto* table = new UITableView(frame, UITableView::Style::Plain);
    table->setObjectName(objectName);
    table->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    table->setBackgroundColor(UIColor::colorWithWhite(0.95));
    // A zero-size footer view ends the rows right after the last one.
    table->setTableFooterView(new UIView(QRectF()));
    return table;
}
