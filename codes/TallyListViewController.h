#pragma once

#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include "codes/models/TallyListModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "platform/foundation/ParameterSet.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class RequestAnswer;
class TallyListMenu;
class TallyListSelection;
class TallyModel;
namespace platform {
struct HttpError;
class UILabel;
} // namespace platform

// The "管理" tab: every code of the customer, loaded page by page, with a pull-down header that
// reloads from page 1 and a footer that loads the next page by itself.
//
// What the list shows, pages and filters and the selection alike, is its TallyListModel; this screen
// sends the model's loads, hands their answers back and draws the rows. Loads never mix: every load
// supersedes the one out, so rows are never duplicated, reordered or mixed with a filter's, and at
// most one retry is pending.
//
// The plus button's menu (filters and operations by criterion) is TallyListMenu; multiple
// selection with its bar and its runs is TallyListSelection. Both work on the model, not on this
// screen.
class TallyListViewController : public platform::UIViewController,
                                public platform::UITableViewDataSource,
                                public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    explicit TallyListViewController(QObject* parent = nullptr);
    ~TallyListViewController() override;

    void viewDidLoad() override;

    // Reloads the list from page 1.
    void loadTallyData();
    // The next page of every code, unless the rows are a filter's or a load is out.
    void loadNextPage();
    void addPullRefresh();
    void openTallyDetailPage(const std::shared_ptr<TallyModel>& model);
    void leftBarButtonItemAction();
    void rightBarButtonItemAction();
    // Leaves multiple selection: the table stops editing, the selection empties, the bar hides.
    void cancelMultipleSelection();
    // Turns multiple selection on (or off), with an empty selection.
    void editMultipleSelection();

    TallyListModel* model() const { return m_model; }
    TallyListMenu* menu() const { return m_menu; }
    TallyListSelection* selection() const { return m_selection; }

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    const TallyList& itemsArr() const { return m_model->rows(); }
    // The page the footer asks for next.
    int currPage() const { return m_model->nextPage(); }
    int total() const { return m_model->total(); }
    bool isPullRefreshAdded() const { return m_isPullRefreshAdded; }
    platform::RefreshHeader* refreshHeader() const { return m_header; }
    platform::RefreshAutoFooter* refreshFooter() const { return m_footer; }
    // The count line above the rows.
    QString sectionHeaderText() const;

    static constexpr const char* cellIdentifier = "CellIdentifierID_TL";
    // The table's text when it has no rows: after an accepted, empty list, or after a page that
    // was refused or failed.
    static constexpr const char* emptyText = "暂无授权码，请前往生成页面吧";
    static constexpr const char* notLoadedText = "加载失败，下拉可重新加载";
    // The overlay's text for a failed page, and for a refused one without a message.
    static constexpr const char* loadFailedText = "加载失败，请稍后再试";
    static constexpr const char* filterFailedText = "查询失败";

protected:
    // Table data source and delegate.
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::UITableView* tableView, int section) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForHeaderInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForFooterInSection(platform::UITableView* tableView, int section) override;
    void willDisplayCell(platform::UITableView* tableView, platform::UITableViewCell* cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(platform::UITableView* tableView,
                                   const platform::IndexPath& indexPath) override;
    EditingStyle editingStyleForRowAtIndexPath(platform::UITableView* tableView,
                                               const platform::IndexPath& indexPath) override;

    void viewWillAppear(bool animated) override;

private:
    // Whether another tab or screen is in front of the list (its overlays would cover theirs).
    bool isOutOfSight();
    // Sends a load the model started.
    void sendLoad(const TallyListModel::Load& load);
    ScreenRequests::Feedback feedbackFor(const TallyListModel::Load& load);
    void filterAnswered(const TallyListModel::Load& load, const RequestAnswer& answer);
    void pageAnswered(const TallyListModel::Load& load, const RequestAnswer& answer);
    // What the model's answers did: the screen draws it.
    void rowsReplaced();
    // Appended rows only cost their own layout.
    void rowsAppended(int from);
    void loadNotAccepted(const TallyListModel::Load& load, TallyListModel::Failure failure);
    void runEnded(bool finished, int doneCount);
    // The pull views after a load ended: the header stops, the footer shows whether there is more.
    void stopPullViews();
    // loaded: the rows are what the service gave (an empty list is then really empty).
    void updateEmptyState(bool loaded);
    void showEmptyLabel(const QString& text);

    TallyListModel* m_model = nullptr;
    ScreenRequests* m_requests = nullptr;
    QPointer<platform::UITableView> m_itemTableView;
    bool m_isPullRefreshAdded = false;
    QPointer<platform::UILabel> m_countLabel;
    QPointer<platform::RefreshHeader> m_header;
    QPointer<platform::RefreshAutoFooter> m_footer;
    TallyListMenu* m_menu = nullptr;
    TallyListSelection* m_selection = nullptr;

    // What a load that failed out of sight shows when the list is back in sight.
    QString m_unseenFailure;
};
