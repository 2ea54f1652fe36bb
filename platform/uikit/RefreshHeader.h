#pragma once

#include "platform/uikit/RefreshComponent.h"

namespace platform {

// The pull-down header above a table's first row. Pulled past its height and let go, it starts
// refreshing and stays visible until endRefreshing. On the desktop a wheel turned upward at the top
// of the table pulls it as well.
class RefreshHeader : public RefreshComponent {
    Q_OBJECT
public:
    // Attaches a header to the table; the table owns it.
    static RefreshHeader* attach(UITableView* table, std::function<void()> refreshingBlock);

protected:
    void stateChanged(State previous) override;
    QString textForState(State state) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RefreshHeader(UITableView* table);
    void tableScrolled();
    void dragEnded();

    double m_wheelPull = 0;
};

} // namespace platform
