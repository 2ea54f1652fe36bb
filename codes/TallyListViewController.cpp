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
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/UserHandler.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/CHPickerView.h"
#include "kit/views/HomeCell.h"
#include "kit/views/ListTableView.h"
#include "kit/views/ScreenSight.h"
#include "kit/views/SectionNoteHeader.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

#include <utility>

using namespace platform;

namespace {
const QString pagePath = QStringLiteral("/auth/tallyListByPageApi");
constexpr double rowHeight = 40;
constexpr double headerHeight = SectionNoteHeader::height;
constexpr double footerHeight = 0.1;
} // namespace

TallyListViewController::TallyListViewController(QObject* parent)
    : UIViewController(parent), m_model(new TallyListModel(this)), m_requests(new ScreenRequests(this)) {
    connect(m_model, &TallyListModel::loadStarted, this, &TallyListViewController::sendLoad);
    connect(m_model, &TallyListModel::rowsReplaced, this, &TallyListViewController::rowsReplaced);
    connect(m_model, &TallyListModel::rowsAppended, this, &TallyListViewController::rowsAppended);
    connect(m_model, &TallyListModel::loadNotAccepted, this, &TallyListViewController::loadNotAccepted);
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

    // Every accepted change of codes, from whichever screen: page 1 again. The list's own runs end
    // through its model, which keeps the codes a refused run left selected.
    NotificationCenter::defaultCenter().addObserver(this, AppNotifications::refreshTally(),
                                                    [this](const Notification& notification) {
                                                        if (notification.object != m_model) {
                                                            loadTallyData();
                                                        }
                                                    });

    navigationItem()->setLeftBarButtonItem(new UIBarButtonItem(UIBarButtonItem::SystemItem::Search, this,
                                                               [this] { leftBarButtonItemAction(); }));
    navigationItem()->setRightBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, this, [this] { rightBarButtonItemAction(); }));

    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    m_itemTableView->registerClass<HomeCell>(QString::fromLatin1(cellIdentifier));
    // A code's row is one line of elided texts: it never grows with them.
    m_itemTableView->setUniformRowHeight(rowHeight);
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
    // A load that failed while the list was out of sight says so now.
    if (!m_unseenFailure.isEmpty()) {
        StatusOverlay::showErrorWithStatus(std::exchange(m_unseenFailure, QString()));
    }
}

bool TallyListViewController::isOutOfSight() {
    return ScreenSight::isOutOfSight(this);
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

ScreenRequests::Feedback TallyListViewController::feedbackFor(const TallyListModel::Load& load) {
    ScreenRequests::Feedback feedback;
    // The overlay is the whole app's: a list that loads behind another tab or screen (after a
    // change there, or retrying) says nothing over it; what failed shows when the list is back.
    feedback.showing = ScreenSight::whileInSight(this);
    if (load.source == TallyListModel::Source::Filter) {
        feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在努力查询..."));
        feedback.success = AnswerOverlay::SuccessText::text(QStringLiteral("加载成功"));
        feedback.refusalFallback = QString::fromUtf8(filterFailedText);
        return feedback;
    }
    // A pull or a further page shows only the header's or the footer's own activity; the reload
    // after a run that stopped part-way leaves the run's refusal readable.
    if (m_model->rows().isEmpty() && !load.keepsSelection) {
        feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在努力加载..."));
        feedback.success = AnswerOverlay::SuccessText::text(QStringLiteral("加载成功"));
    } else {
        feedback.success = AnswerOverlay::SuccessText::none();
    }
    feedback.refusalFallback = QString::fromUtf8(loadFailedText);
    feedback.failure = AnswerOverlay::FailureText::text(QString::fromUtf8(loadFailedText));
    return feedback;
}

void TallyListViewController::sendLoad(const TallyListModel::Load& load) {
    if (!load.keepsSelection) {
        cancelMultipleSelection();
    }
    if (m_footer) {
        m_footer->setWaiting(true);
    }
    const bool filter = load.source == TallyListModel::Source::Filter;
    const auto request = filter
                             ? ScreenRequests::Request::get(load.filter.path, load.filter.parameters)
                             : ScreenRequests::Request::get(
                                   pagePath, ParameterSet().setInteger(QStringLiteral("pageNum"), load.page));
    // The model keeps the one load generation: an answer counts while its load is the newest.
    QPointer<TallyListModel> model(m_model);
    m_requests->load(
        request, feedbackFor(load),
        [this, load, filter](const RequestAnswer& answer) {
            if (filter) {
                filterAnswered(load, answer);
            } else {
                pageAnswered(load, answer);
            }
        },
        [this, load](const ScreenRequests::NotAccepted& why) {
            if (isOutOfSight()) {
                m_unseenFailure = why.text;
            }
            m_model->loadFailed(load, why == ScreenRequests::NotAccepted::Failed
                                          ? TallyListModel::Failure::NoAnswer
                                          : TallyListModel::Failure::Refused);
        },
        [model, load] { return model && model->isCurrent(load); });
}

void TallyListViewController::filterAnswered(const TallyListModel::Load& load, const RequestAnswer& answer) {
    auto [envelope, records] = answer.arrayWithRecords<TallyModel>();
    m_model->filterLoaded(load, std::move(records).value_or(TallyList()));
}

void TallyListViewController::pageAnswered(const TallyListModel::Load& load, const RequestAnswer& answer) {
    auto [envelope, records] = answer.dictionaryWithRecords<TallyModel>("list");
    // "total" reads as an integer field of a record does; missing or malformed is 0.
    const int total = ModelMapper::integerValue(envelope.data()[std::string_view("total")]).value_or(0);
    if (m_model->pageLoaded(load, std::move(records).value_or(TallyList()), total) ==
        TallyListModel::Applied::Dropped) {
        return;
    }
    UserHandler::shareIntance().cacheTallyCount(total);
    NotificationCenter::defaultCenter().post(AppNotifications::refreshUser());
}

void TallyListViewController::rowsReplaced() {
    m_unseenFailure.clear();
    addPullRefresh();
    // The table learns of the new rows before the pull views stop: stopping moves the table,
    // which then lays out its visible rows and must not ask for rows the list no longer has.
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
    stopPullViews();
    updateEmptyState(true);
}

void TallyListViewController::rowsAppended(int from) {
    m_unseenFailure.clear();
    if (m_itemTableView && from == m_itemTableView->numberOfRowsInSection(0)) {
        // A further page: only its rows are laid out, however long the list already is.
        const int rows = int(m_model->rows().size());
        QList<IndexPath> added;
        added.reserve(rows - from);
        for (int row = from; row < rows; ++row) {
            added.append(IndexPath::indexPathForRow(row, 0));
        }
        m_itemTableView->insertRowsAtIndexPaths(added, false);
        if (m_countLabel) {
            m_countLabel->setText(sectionHeaderText());
        }
    } else if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
    stopPullViews();
    updateEmptyState(true);
}

void TallyListViewController::loadNotAccepted(const TallyListModel::Load&, TallyListModel::Failure) {
    // A refused or failed load is no empty list: the rows stay, and the pull views let the user
    // try again at once (the model retries a page that got no answer by itself).
    stopPullViews();
    addPullRefresh();
    if (m_model->rows().isEmpty()) {
        updateEmptyState(false);
    }
}

void TallyListViewController::runEnded(bool finished, int doneCount) {
    // A full run (the list's own or an editor's, also one whose editor is gone) changed every
    // selected code: the list shows them anew, out of selection mode. A run that stopped after
    // changing some shows them anew too (rows, count and the user page follow the service), but
    // stays in selection mode with the codes not done selected and marked, ready to go on.
    if (finished) {
        loadTallyData();
    } else if (doneCount > 0) {
        m_model->reloadKeepingSelection();
    }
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
    m_footer->setWaiting(m_model->isLoading());
}

void TallyListViewController::addPullRefresh() {
    if (m_isPullRefreshAdded || !m_itemTableView) {
        return;
    }
    m_isPullRefreshAdded = true;
    m_header = RefreshHeader::attach(m_itemTableView, this, [this] { loadTallyData(); });
    // A pull means "from page 1, now": it supersedes whatever load is out.
    m_footer = RefreshAutoFooter::attach(m_itemTableView, this, [this] { loadNextPage(); });
}

void TallyListViewController::updateEmptyState(bool loaded) {
    if (!m_itemTableView) {
        return;
    }
    if (!m_model->rows().isEmpty()) {
        m_itemTableView->setTableFooterView(nullptr);
        return;
    }
    // "No codes" only for a list the service gave and that is empty; a filter says its own text.
    if (!loaded) {
        showEmptyLabel(QString::fromUtf8(notLoadedText));
    } else if (m_model->source() == TallyListModel::Source::Filter) {
        showEmptyLabel(m_model->filter().emptyText);
    } else {
        showEmptyLabel(QString::fromUtf8(emptyText));
    }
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
    // What the record screen changes reaches the list as an announcement of the change.
    TallyDetailViewController::openFrom(this, model);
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

double TallyListViewController::heightForHeaderInSection(UITableView*, int) {
    return headerHeight;
}
double TallyListViewController::heightForFooterInSection(UITableView*, int) {
    return footerHeight;
}

UIView* TallyListViewController::viewForHeaderInSection(UITableView*, int) {
    const double width = UIScreen::mainScreen().bounds().width();
    UIView* header = SectionNoteHeader::make(width, UIColor::colorWithWhite(0.95),
                                             QStringLiteral("countLabel"), sectionHeaderText());
    m_countLabel = header->findChild<UILabel*>(QStringLiteral("countLabel"));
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
