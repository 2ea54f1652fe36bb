#pragma once

#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <functional>

// The pop-up menu on screen: a full-screen view that draws a white callout box with an arrow
// whose tip is at `point`, and holds the table of rows inside the box. A touch anywhere outside
// the rows (the arrow included) calls the touch block.
class MenuView : public platform::UIView,
                 public platform::UITableViewDataSource,
                 public platform::UITableViewDelegate {
    Q_OBJECT
public:
    static constexpr double rowHeight = 40;
    static constexpr double defaultWidth = 100;

    MenuView(const QRectF& frame, double menuWidth, double height, const QPointF& point,
             const QStringList& items, const QStringList& imgSource, std::function<void(int index)> action);

    // Each block runs while its context lives.
    void setTouchBlock(const QObject* context, std::function<void()> block) {
        m_touchBlock = platform::boundTo(context, std::move(block));
    }
    void setIndexBlock(const QObject* context, std::function<void(int index)> block) {
        m_indexBlock = platform::boundTo(context, std::move(block));
    }
    QPointF point() const { return m_point; }
    double layerHeight() const { return m_layerHeight; }
    double layerWidth() const { return m_layerWidth; }
    platform::UITableView* tableView();
    const QStringList& titleSource() const { return m_titleSource; }
    const QStringList& imgSource() const { return m_imgSource; }

    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::UITableView* tableView,
                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_touchBlock;
    std::function<void(int index)> m_indexBlock;
    QPointF m_point;
    double m_layerHeight = 0;
    double m_layerWidth = 0;
    QPointer<platform::UITableView> m_tableView;
    QStringList m_titleSource;
    QStringList m_imgSource;
};
