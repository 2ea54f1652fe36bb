#pragma once

#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIView.h"

#include <QPointer>
#include <functional>

namespace platform {

class UILabel;
class UITableView;

// Base of the pull-to-refresh header and the loading footer: a strip that moves with the table's
// content, shows a state text and a spinner, and runs its action when it starts refreshing.
class RefreshComponent : public UIView {
    Q_OBJECT
public:
    enum class State { Idle, Pulling, Refreshing, NoMoreData };

    static constexpr double stripHeight = 54.0;

    State state() const { return m_state; }
    bool isRefreshing() const { return m_state == State::Refreshing; }
    QString stateText() const;

    // The block runs on every refresh while context lives.
    void setRefreshingBlock(const QObject* context, std::function<void()> block) {
        m_refreshingBlock = boundTo(context, std::move(block));
    }
    // Starts refreshing as if the user had pulled; the action runs once.
    void beginRefreshing();
    void endRefreshing();

    UITableView* tableView() const { return m_table; }

protected:
    RefreshComponent(UITableView* table, QWidget* parent);
    void setState(State state);
    virtual void stateChanged(State previous) = 0;
    virtual QString textForState(State state) const = 0;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    QPointer<UITableView> m_table;
    UILabel* m_label = nullptr;

private:
    State m_state = State::Idle;
    std::function<void()> m_refreshingBlock;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

} // namespace platform
