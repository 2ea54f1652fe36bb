#pragma once

#include "platform/uikit/RefreshComponent.h"

class QWheelEvent;

namespace platform {

// The pull-down header above a table's first row. Pulled past its height and let go, it starts
// refreshing and stays visible until endRefreshing. On the desktop a wheel turned upward at the top
// of the table pulls it as well, but only as a deliberate pull: a wheel gesture that began with the
// table at its top and turned on past the header's height, once per gesture. A scroll that runs into
// the top pulls nothing.
class RefreshHeader : public RefreshComponent {
    Q_OBJECT
public:
    // Attaches a header to the table; the table owns it. The block runs while context lives.
    static RefreshHeader* attach(UITableView* table, const QObject* context,
                                 std::function<void()> refreshingBlock);

    // Wheel events further apart than this (in milliseconds) belong to separate gestures.
    static constexpr unsigned long wheelGestureGapMs = 300;

protected:
    void stateChanged(State previous) override;
    QString textForState(State state) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RefreshHeader(UITableView* table);
    void tableScrolled();
    void dragEnded();
    void wheelTurned(const QWheelEvent& wheel);

    // The current wheel gesture: when its last event came, whether it may still pull, how far it
    // has pulled.
    unsigned long m_lastWheelTime = 0;
    bool m_wheelSeen = false;
    bool m_wheelMayPull = false;
    double m_wheelPull = 0;
};

} // namespace platform
