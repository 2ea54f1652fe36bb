#pragma once

#include "platform/uikit/UITableView.h"

#include <QRectF>
#include <QString>

// The plain table that the app's list screens are built on: it grows with the screen's view, has the
// light grey background of the lists, no separators below the last row, and the screen as its data
// source and delegate. The screen adds it to its view and sets what is its own (cells, insets).
class ListTableView {
public:
    static platform::UITableView* make(const QRectF& frame, platform::UITableViewDataSource* dataSource,
                                       platform::UITableViewDelegate* delegate,
                                       const QString& objectName = QStringLiteral("itemTableView"));
};
