#pragma once

#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class LaunchModel;
class RequestAnswer;
class ScreenRequests;
namespace platform {
struct HttpError;
}

// "授权统计": how often the service verified the customer's apps at their start, day by day, in
// the order the service sends the days, with the total of all listed days above the rows. It loads
// when its view is loaded and again on each pull-down.
//
// Loads may overlap (a pull while the first load is out): only the newest one's answer counts, so
// the rows are always those of the last load asked for, and only that load stops the pull-down.
class LaunchCountViewController : public platform::UIViewController,
                                  public platform::UITableViewDataSource,
                                  public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using LaunchList = QList<std::shared_ptr<LaunchModel>>;

    explicit LaunchCountViewController(QObject* parent = nullptr);

    void viewDidLoad() override;

    // Asks the service for the days; also the pull-down's action.
    void loadLaunchCountData();

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    const LaunchList& itemsArr() const { return m_itemsArr; }
    platform::RefreshHeader* refreshHeader() const { return m_header; }
    // The sum of every listed day's count; far beyond 32 bits when the days are many and busy.
    qint64 totalCount() const;
    // The text above the rows: no total until a load has been accepted, so that a screen still
    // loading (or whose first load was refused) does not say there were no launches.
    QString sectionHeaderText() const;

    static constexpr const char* cellIdentifier = "CellID";
    // The refusal's text when the service sent no message of its own.
    static constexpr const char* loadRefusedText = "加载失败，请稍后再试";
    // Stands in the header for a total not known yet.
    static constexpr const char* unknownTotalText = "--";

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::UITableView* tableView, int section) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForHeaderInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForFooterInSection(platform::UITableView* tableView, int section) override;

private:
    void launchesAnswered(const RequestAnswer& answer);
    void endPullDown();

    QPointer<platform::UITableView> m_itemTableView;
    QPointer<platform::RefreshHeader> m_header;
    LaunchList m_itemsArr;
    bool m_totalKnown = false;
    ScreenRequests* m_requests;
};
