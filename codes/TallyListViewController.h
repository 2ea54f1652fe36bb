#pragma once

#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include "codes/TallyListMenu.h"
#include "codes/TallyListSelection.h"
#include "platform/foundation/ParameterSet.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class RequestAnswer;
class TallyModel;
namespace platform {
struct HttpError;
class UILabel;
} // namespace platform

// The "管理" tab: every code of the customer, loaded page by page, with a pull-down header that
// reloads from page 1 and a footer that loads the next page by itself.
//
// Loads never mix: a load from page 1 or a filter supersedes every answer still on its way, so
// rows are never duplicated, reordered or mixed with a filter's, and at most one retry is pending.
//
// The plus button's menu (filters and operations by criterion) is TallyListMenu; multiple
// selection with its bar and its runs is TallyListSelection.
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
    void loadTallyDataPage(int page);
    void addPullRefresh();
    void openTallyDetailPage(const std::shared_ptr<TallyModel>& model);
    void leftBarButtonItemAction();
    void rightBarButtonItemAction();
    // Leaves multiple selection: the table stops editing, the selection empties, the bar hides.
    void cancelMultipleSelection();
    // Turns multiple selection on (or off), with an empty selection.
    void editMultipleSelection();
    // The batch delete page.
    void openBatchPage();
    // Replaces the rows by the codes the service finds by a criterion; emptyText fills an empty
    // result. A refusal or failure keeps the rows as they are.
    void loadTallyDataFilter(const QString& path, const platform::ParameterSet& parameters,
                             const QString& emptyText);
    // The workbook of the codes shown; the pasteboard copy of codes.
    void exportExcel();
    void copyTallyItem(const TallyList& codes);

    TallyListMenu* menu() const { return m_menu; }
    TallyListSelection* selection() const { return m_selection; }

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    const TallyList& itemsArr() const { return m_itemsArr; }
    int currPage() const { return m_currPage; }
    int total() const { return m_total; }
    bool isPullRefreshAdded() const { return m_isPullRefreshAdded; }
    // The selection in tap order. The editors of several codes take this very list and consume it.
    const std::shared_ptr<TallyList>& tempMultipleArray() const { return m_tempMultipleArray; }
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
    double heightForRowAtIndexPath(platform::UITableView* tableView,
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
    // Starts a load that supersedes every load still out; the answer handlers run only while it
    // is the newest one.
    void sendLoad(const QString& path, const platform::ParameterSet& parameters, bool supersedes,
                  std::function<void(const RequestAnswer&)> answered,
                  std::function<void(const platform::HttpError&)> failed);
    void filterAnswered(const RequestAnswer& answer, const QString& emptyText);
    void pageAnswered(int page, const RequestAnswer& answer);
    void pageFailed(const platform::HttpError& error);
    void stopPullViews();
    void scheduleRetry();
    // Shows the rows; appended rows only cost their own layout.
    void redraw(int appendedFrom);
    // loaded: the rows are what the service gave (an empty list is then really empty).
    void updateEmptyState(bool loaded);
    void showEmptyLabel(const QString& text);

    QPointer<platform::UITableView> m_itemTableView;
    TallyList m_itemsArr;
    int m_currPage = 1;
    int m_total = 0;
    bool m_isPullRefreshAdded = false;
    std::shared_ptr<TallyList> m_tempMultipleArray = std::make_shared<TallyList>();
    QPointer<platform::UILabel> m_countLabel;
    QPointer<platform::RefreshHeader> m_header;
    QPointer<platform::RefreshAutoFooter> m_footer;
    QPointer<TallyListMenu> m_menu;
    QPointer<TallyListSelection> m_selection;

    // Every load from page 1 and every filter starts a new generation; answers of older ones are
    // dropped.
    quint64 m_loadGeneration = 0;
    bool m_retryPending = false;
    quint64 m_retryGeneration = 0;
    // Page and filter requests sent and not yet answered.
    int m_loadsOut = 0;
};
