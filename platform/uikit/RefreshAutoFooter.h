#pragma once

#include "platform/uikit/RefreshComponent.h"

namespace platform {

// The footer below a table's last row that starts loading by itself when it scrolls into view,
// or when it is tapped (as its text says: after a failed load it stays in view, and only a tap or a
// new scroll asks again). In its no-more-data state it only says so.
class RefreshAutoFooter : public RefreshComponent {
    Q_OBJECT
public:
    // Attaches a footer to the table; the table owns it. The block runs while context lives.
    static RefreshAutoFooter* attach(UITableView* table, const QObject* context,
                                     std::function<void()> refreshingBlock);

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();
    // While another load is out whose answer decides what comes next (a filter), the footer says
    // nothing and starts nothing.
    void setWaiting(bool waiting);

protected:
    void stateChanged(State previous) override;
    QString textForState(State state) const override;

private:
    explicit RefreshAutoFooter(UITableView* table);
    void place();
    void checkVisible();
    void tapped(const QPointF& point);

    bool m_waiting = false;
};

} // namespace platform
