#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <utility>
#include <vector>

namespace platform {

// Views that move with a table's content (a pull-to-refresh header above the first row, a loading
// footer below the last), each with its frame in content coordinates.
class TableContentViews {
public:
    void add(QWidget* view, const QRectF& contentFrame);
    void setFrame(QWidget* view, const QRectF& contentFrame);
    // Places the views the table still holds for its content offset, above the rows; forgets the
    // views that are gone or were moved elsewhere.
    void place(const QWidget* table, double offsetY);

private:
    std::vector<std::pair<QPointer<QWidget>, QRectF>> m_views;
};

} // namespace platform
