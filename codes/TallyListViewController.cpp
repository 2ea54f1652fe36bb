#include "codes/TallyListViewController.h"

#include "codes/SearchViewController.h"
#include "codes/TallyCellContent.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyListMenu.h"
#include "codes/TallyListSelection.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ScreenRequests.h"
#include "kit/services/UserHandler.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/CHPickerView.h"
#include "kit/views/HomeCell.h"
#include "kit/views/ListTableView.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

using namespace platform;

namespace {
const QString pagePath = QStringLiteral("/auth/tallyListByPageApi");
const QString refreshTallyName = QStringLiteral("RefeshData_Tally");
const QString refreshUserName = QStringLiteral("RefeshData_User");
constexpr double rowHeight = 40;
constexpr double headerHeight = 30;
constexpr double footerHeight = 0.1;
constexpr double retrySeconds = 3;
} // namespace

TallyListViewController::TallyListViewController(QObject* parent)
    : UIViewController(parent), m_model(new TallyListModel(this)), m_requests(new ScreenRequests(this)) {
    connect(m_model, &TallyListModel::loadStarted, this, &TallyListViewController::sendLoad);
    connect(m_model, &TallyListModel::runEnded, this, &TallyListViewController::runEnded);
}

TallyListViewController::~TallyListViewController() {
    // The table outlives nothing of ours, but it must not call back while we are half gone.
    if (m_itemTableView) {
        m_itemTableView->setDataSource(nullptr);
        m_itemTableView->setDelegate(nullptr);
    }
}

void TallyListViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("管理"));
    view()->setBackgroundColor(UIColor::whiteColor());

    StatusOverlay::setMinimumDismissTimeInterval(2.0);

    // Every date picker sheet opened from now on takes these colours.
    CHDatePickerView::appearance().setTextColor(UIColor::darkGrayColor());
    CHDatePickerView::appearance().setSingleRowTextColor(UIColor::blackColor());
    CHPickerView::appearance().setPickerViewSeparatorColor(UIColor::blackColor());

    NotificationCenter::defaultCenter().addObserver(this, refreshTallyName,
                                                    [this](const Notification&) { loadTallyData(); });

    navigationItem()->setLeftBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Search, [this] { leftBarButtonItemAction(); }));
    navigationItem()->setRightBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, [this] { rightBarButtonItemAction(); }));

    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    m_itemTableView->registerClass<HomeCell>(QString::fromLatin1(cellIdentifier));
    m_itemTableView->setAllowsMultipleSelectionDuringEditing(true);
    view()->addSubview(m_itemTableView);

    m_menu = new TallyListMenu(this, m_model);
    m_selection = new TallyListSelection(this, m_model, m_itemTableView);

    loadTallyData();
    m_selection->initShortcutView();
}

void TallyListViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // An editor of the selection may have left only the codes it did not change selected.
    if (m_selection) {
        m_selection->syncMarks();
    }
}

bool TallyListViewController::isOutOfSight() {
    // The window is up but the list is not in it: another tab or a pushed screen is in front. A list
    // still being built (its first load starts before it is shown) is not out of sight.
    const QWidget* window = view()->window();
    return window && window != view() && window->isVisible() && !view()->isVisible();
}

void TallyListViewController::loadTallyData() {
    m_model->reload();
}

void TallyListViewController::loadNextPage() {
    // Nothing to ask for (the rows are a filter's, or another load is out whose answer decides
    // what comes next): the footer goes back to what the rows allow.
    if (!m_model->loadNextPage()) {
        stopPullViews();
    }
}

void TallyListViewController::sendLoad(const TallyListModel::Load& load) {
    cancelMultipleSelection();
    // The helper runs the handlers only while the screen lives.
    ScreenRequests::Feedback feedback;
    if (load.source == TallyListModel::Source::Filter) {
        feedback.waitingText = QStringLiteral("正在努力查询...");
        feedback.success = AnswerOverlay::SuccessText::text(QStringLiteral("加载成功"));
        feedback.refusalFallback = QString::fromUtf8(filterFailedText);
        m_requests->load(
            ScreenRequests::Request::get(load.filter.path, load.filter.parameters), feedback,
            [this, load](const RequestAnswer& answer) { filterAnswered(load, answer); },
            [this, load, feedback](const HttpError& error) {
                feedback.showFailure(error);
                filterFailed(load);
            });
        return;
    }
    // The overlay is the whole app's: a list reloading behind another tab (after a generation, say)
    // must not replace what that tab is showing.
    if (m_model->rows().isEmpty() && !isOutOfSight()) {
        feedback.waitingText = QStringLiteral("正在努力加载...");
    }
    feedback.refusalFallback = QString::fromUtf8(loadFailedText);
    feedback.failureText = QString::fromUtf8(loadFailedText);
    m_requests->load(
        ScreenRequests::Request::get(pagePath,
                                     ParameterSet().setInteger(QStringLiteral("pageNum"), load.page)),
        feedback, [this, load](const RequestAnswer& answer) { pageAnswered(load, answer); },
        [this, load](const HttpError& error) { pageFailed(load, error); });
}

void TallyListViewController::filterAnswered(const TallyListModel::Load& load, const RequestAnswer& answer) {
    // The list reading gives the rows, and the same code and message as the object reading.
    auto [envelope, records] = answer.arrayWithRecords<TallyModel>();
    if (!AnswerOverlay::show(envelope, AnswerOverlay::SuccessText::text(QStringLiteral("加载成功")),
                             QString::fromUtf8(filterFailedText))) {
        filterFailed(load);
        return;
    }
    if (m_model->filterLoaded(load, std::move(records).value_or(TallyList())) ==
        TallyListModel::Applied::Dropped) {
        return;
    }
    redraw(0);
    // No pull-up while a filter's result is shown: the next page of all codes does not belong here.
    stopPullViews();
    if (m_model->rows().isEmpty()) {
        showEmptyLabel(load.filter.emptyText);
    } else {
        m_itemTableView->setTableFooterView(nullptr);
    }
}

void TallyListViewController::filterFailed(const TallyListModel::Load& load) {
    // The rows stay, and so do their paging and the pull views: the user may simply ask again. A
    // page that was out when the filter started was dropped; the footer may ask for it again.
    if (m_model->loadFailed(load)) {
        stopPullViews();
    }
}

void TallyListViewController::pageAnswered(const TallyListModel::Load& load, const RequestAnswer& answer) {
    const bool wasEmpty = m_model->rows().isEmpty();
    auto [envelope, records] = answer.dictionaryWithRecords<TallyModel>("list");
    const auto success = wasEmpty && !isOutOfSight()
                             ? AnswerOverlay::SuccessText::text(QStringLiteral("加载成功"))
                             : AnswerOverlay::SuccessText::none();
    if (!AnswerOverlay::show(envelope, success, QString::fromUtf8(loadFailedText))) {
        // A refused page is no success and no empty list: say so, keep the rows shown, and give
        // the user the pull views to try again.
        m_model->loadFailed(load);
        stopPullViews();
        if (!m_isPullRefreshAdded) {
            addPullRefresh();
        }
        redraw(0);
        updateEmptyState(false);
        return;
    }
    const int shownBefore = int(m_model->rows().size());
    // "total" reads as an integer field of a record does; missing or malformed is 0.
    const int total = ModelMapper::integerValue(envelope.data()[std::string_view("total")]).value_or(0);
    const TallyListModel::Applied applied =
        m_model->pageLoaded(load, std::move(records).value_or(TallyList()), total);
    if (applied == TallyListModel::Applied::Dropped) {
        return;
    }
    if (!m_isPullRefreshAdded) {
        addPullRefresh();
    }
    // The table learns of the new rows before the pull views stop: stopping moves the table,
    // which then lays out its visible rows and must not ask for rows the list no longer has.
    redraw(applied == TallyListModel::Applied::Appended ? shownBefore : 0);
    stopPullViews();
    UserHandler::shareIntance().cacheTallyCount(total);
    NotificationCenter::defaultCenter().post(refreshUserName);
    updateEmptyState(true);
}

void TallyListViewController::pageFailed(const TallyListModel::Load& load, const HttpError& error) {
    StatusOverlay::dismiss();
    m_model->loadFailed(load);
    stopPullViews();
    scheduleRetry(load);
    AnswerOverlay::showFailure(error, QString::fromUtf8(loadFailedText));
    // An empty table must not claim there are no codes; a pull tries again at once.
    if (m_model->rows().isEmpty()) {
        addPullRefresh();
        updateEmptyState(false);
    }
}

void TallyListViewController::runEnded(bool finished) {
    // A full run (the list's own or an editor's, also one whose editor is gone) changed every
    // selected code: the list shows them anew, out of selection mode.
    if (finished) {
        loadTallyData();
    }
}

void TallyListViewController::scheduleRetry(const TallyListModel::Load& failed) {
    // One retry at a time; it reloads from page 1 unless a newer load has started meanwhile.
    m_retryAfter = failed;
    if (m_retryPending) {
        return;
    }
    m_retryPending = true;
    MainQueue::after(retrySeconds, this, [this] {
        m_retryPending = false;
        if (m_retryAfter && !m_model->hasLoadAfter(*m_retryAfter)) {
            loadTallyData();
        }
    });
}

void TallyListViewController::stopPullViews() {
    if (m_header) {
        m_header->endRefreshing();
    }
    if (!m_footer) {
        return;
    }
    if (m_model->hasLoaded() && !m_model->hasMorePages()) {
        m_footer->endRefreshingWithNoMoreData();
    } else {
        m_footer->resetNoMoreData();
        m_footer->endRefreshing();
    }
}

void TallyListViewController::addPullRefresh() {
    if (m_isPullRefreshAdded || !m_itemTableView) {
        return;
    }
    m_isPullRefreshAdded = true;
    QPointer<TallyListViewController> self(this);
    m_header = RefreshHeader::attach(m_itemTableView, [self] {
        if (self) {
            self->loadTallyData();
        }
    });
    // A pull while a load is out would drop that load's answer: it waits until the answer is in.
    m_header->setRefreshAllowed([self] { return self && !self->m_model->isLoading(); });
    m_footer = RefreshAutoFooter::attach(m_itemTableView, [self] {
        if (self) {
            self->loadNextPage();
        }
    });
}

void TallyListViewController::redraw(int appendedFrom) {
    if (!m_itemTableView) {
        return;
    }
    const int rows = int(m_model->rows().size());
    if (appendedFrom > 0 && appendedFrom == m_itemTableView->numberOfRowsInSection(0)) {
        // A further page: only its rows are laid out, however long the list already is.
        QList<IndexPath> added;
        added.reserve(rows - appendedFrom);
        for (int row = appendedFrom; row < rows; ++row) {
            added.append(IndexPath::indexPathForRow(row, 0));
        }
        m_itemTableView->insertRowsAtIndexPaths(added, false);
        if (m_countLabel) {
            m_countLabel->setText(sectionHeaderText());
        }
        return;
    }
    m_itemTableView->reloadData();
}

void TallyListViewController::updateEmptyState(bool loaded) {
    if (!m_itemTableView) {
        return;
    }
    if (!m_model->rows().isEmpty()) {
        m_itemTableView->setTableFooterView(nullptr);
        return;
    }
    // "No codes" only for a list the service gave and that is empty.
    showEmptyLabel(QString::fromUtf8(loaded ? emptyText : notLoadedText));
}

void TallyListViewController::showEmptyLabel(const QString& text) {
    if (!m_itemTableView) {
        return;
    }
    auto* label = new UILabel(view()->bounds());
    label->setObjectName(QStringLiteral("emptyLabel"));
    label->setText(text);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(UIFont::systemFontOfSize(20));
    label->setBackgroundColor(UIColor::colorWithWhite(0.95));
    label->setTextColor(UIColor::colorWithWhite(0.5));
    m_itemTableView->setTableFooterView(label);
}

void TallyListViewController::cancelMultipleSelection() {
    m_model->setSelecting(false);
}

void TallyListViewController::editMultipleSelection() {
    m_model->setSelecting(!m_model->isSelecting());
}

void TallyListViewController::openTallyDetailPage(const std::shared_ptr<TallyModel>& model) {
    QPointer<TallyListViewController> self(this);
    TallyDetailViewController::openFrom(this, model, [self] {
        if (self) {
            self->loadTallyData();
        }
    });
}

void TallyListViewController::leftBarButtonItemAction() {
    cancelMultipleSelection();
    if (!navigationController()) {
        return;
    }
    auto* search = new SearchViewController;
    search->setHidesBottomBarWhenPushed(true);
    navigationController()->pushViewController(search, false);
}

void TallyListViewController::rightBarButtonItemAction() {
    if (m_menu) {
        m_menu->showMenu();
    }
}

QString TallyListViewController::sectionHeaderText() const {
    if (m_model->rows().isEmpty()) {
        return QString();
    }
    return QStringLiteral("总共 %1 条记录，已加载 %2 条记录（ 红色代表：到期 或 已用 或 关闭）")
        .arg(m_model->total())
        .arg(m_model->rows().size());
}

int TallyListViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_model->rows().size());
}

UITableViewCell* TallyListViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    auto* cell = static_cast<HomeCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(cellIdentifier), indexPath));
    cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::Default);
    TallyCellContent::forModel(*m_model->rows().at(indexPath.row)).fill(cell);
    return cell;
}

double TallyListViewController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return rowHeight;
}
double TallyListViewController::heightForHeaderInSection(UITableView*, int) {
    return headerHeight;
}
double TallyListViewController::heightForFooterInSection(UITableView*, int) {
    return footerHeight;
}

UIView* TallyListViewController::viewForHeaderInSection(UITableView*, int) {
    const double width = UIScreen::mainScreen().bounds().width();
    auto* header = new UIView(QRectF(0, 0, width, headerHeight));
    header->setBackgroundColor(UIColor::colorWithWhite(0.95));
    auto* label = new UILabel(QRectF(10, 0, width - 15, headerHeight), header);
    label->setObjectName(QStringLiteral("countLabel"));
    label->setTextColor(UIColor::colorWithWhite(0.3));
    label->setFont(UIFont::systemFontOfSize(12));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(sectionHeaderText());
    m_countLabel = label;
    return header;
}

UIView* TallyListViewController::viewForFooterInSection(UITableView*, int) {
    auto* footer = new UIView(QRectF());
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

void TallyListViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const IndexPath&) {
    cell->setSeparatorInset(QMarginsF(10, 0, 0, 0));
}

void TallyListViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    const TallyList& rows = m_model->rows();
    if (indexPath.row < 0 || indexPath.row >= rows.size()) {
        return;
    }
    const std::shared_ptr<TallyModel> model = rows.at(indexPath.row);
    if (tableView->isEditing()) {
        // The rows are locked while a run is out: the mark goes back, the selection stays.
        if (!m_model->select(model)) {
            tableView->deselectRowAtIndexPath(indexPath, false);
        }
        return;
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
    openTallyDetailPage(model);
}

void TallyListViewController::didDeselectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    const TallyList& rows = m_model->rows();
    if (!tableView->isEditing() || indexPath.row < 0 || indexPath.row >= rows.size()) {
        return;
    }
    if (!m_model->deselect(rows.at(indexPath.row))) {
        tableView->selectRowAtIndexPath(indexPath, false, UITableView::ScrollPosition::None);
    }
}

UITableViewDelegate::EditingStyle TallyListViewController::editingStyleForRowAtIndexPath(UITableView*,
                                                                                         const IndexPath&) {
    return EditingStyle::DeleteInsert;
}
