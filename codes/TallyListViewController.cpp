#include "codes/TallyListViewController.h"

#include "codes/BatchViewController.h"
#include "codes/SearchViewController.h"
#include "codes/TallyCellContent.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyExporter.h"
#include "codes/TallyListMenu.h"
#include "codes/TallyListSelection.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/services/AnswerOverlay.h"
#include "kit/services/ServiceRequest.h"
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

TallyListViewController::TallyListViewController(QObject* parent) : UIViewController(parent) {}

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

    m_menu = new TallyListMenu(this);
    m_selection = new TallyListSelection(this);

    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    m_itemTableView->registerClass<HomeCell>(QString::fromLatin1(cellIdentifier));
    m_itemTableView->setAllowsMultipleSelectionDuringEditing(true);
    view()->addSubview(m_itemTableView);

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
    m_currPage = 1;
    loadTallyDataPage(m_currPage);
}

void TallyListViewController::loadTallyDataPage(int page) {
    cancelMultipleSelection();
    // The overlay is the whole app's: a list reloading behind another tab (after a generation, say)
    // must not replace what that tab is showing.
    if (m_itemsArr.isEmpty() && !isOutOfSight()) {
        StatusOverlay::showWithStatus(QStringLiteral("正在努力加载..."));
    }
    QPointer<TallyListViewController> self(this);
    sendLoad(
        pagePath, ParameterSet().setInteger(QStringLiteral("pageNum"), page), page == 1,
        [self, page](const RequestAnswer& answer) { self->pageAnswered(page, answer); },
        [self](const HttpError& error) { self->pageFailed(error); });
}

void TallyListViewController::loadTallyDataFilter(const QString& path, const ParameterSet& parameters,
                                                  const QString& emptyText) {
    StatusOverlay::showWithStatus(QStringLiteral("正在努力查询..."));
    QPointer<TallyListViewController> self(this);
    sendLoad(
        path, parameters, true,
        [self, emptyText](const RequestAnswer& answer) { self->filterAnswered(answer, emptyText); },
        // A failed filter keeps the rows and the pull views; the user may simply ask again.
        [](const HttpError& error) { AnswerOverlay::showFailure(error); });
}

void TallyListViewController::sendLoad(const QString& path, const ParameterSet& parameters, bool supersedes,
                                       std::function<void(const RequestAnswer&)> answered,
                                       std::function<void(const HttpError&)> failed) {
    if (supersedes) {
        ++m_loadGeneration;
    }
    const quint64 generation = m_loadGeneration;
    QPointer<TallyListViewController> self(this);
    ++m_loadsOut;
    ServiceRequest::get(
        path, parameters,
        [self, generation, answered = std::move(answered)](const RequestAnswer& answer) {
            if (self) {
                --self->m_loadsOut;
            }
            if (self && generation == self->m_loadGeneration) {
                answered(answer);
            }
        },
        [self, generation, failed = std::move(failed)](const HttpError& error) {
            if (self) {
                --self->m_loadsOut;
            }
            if (self && generation == self->m_loadGeneration) {
                failed(error);
            }
        });
}

void TallyListViewController::filterAnswered(const RequestAnswer& answer, const QString& emptyText) {
    // The list reading gives the rows, and the same code and message as the object reading.
    auto [envelope, records] = answer.arrayWithRecords<TallyModel>();
    if (!AnswerOverlay::show(envelope, AnswerOverlay::SuccessText::text(QStringLiteral("加载成功")),
                             QString::fromUtf8(filterFailedText))) {
        return;
    }
    m_itemsArr = std::move(records).value_or(TallyList());
    redraw(0);
    // No pull-up while a filter's result is shown: the next page of all codes does not belong here.
    if (m_footer) {
        m_footer->endRefreshingWithNoMoreData();
    }
    if (m_header) {
        m_header->endRefreshing();
    }
    if (m_itemsArr.isEmpty()) {
        showEmptyLabel(emptyText);
    } else {
        m_itemTableView->setTableFooterView(nullptr);
    }
}

void TallyListViewController::pageAnswered(int page, const RequestAnswer& answer) {
    const bool wasEmpty = m_itemsArr.isEmpty();
    auto [envelope, records] = answer.dictionaryWithRecords<TallyModel>("list");
    const auto success = wasEmpty && !isOutOfSight()
                             ? AnswerOverlay::SuccessText::text(QStringLiteral("加载成功"))
                             : AnswerOverlay::SuccessText::none();
    if (!AnswerOverlay::show(envelope, success, QString::fromUtf8(loadFailedText))) {
        // A refused page is no success and no empty list: say so, keep the rows shown, and give
        // the user the pull views to try again.
        stopPullViews();
        if (!m_isPullRefreshAdded) {
            addPullRefresh();
        }
        redraw(0);
        updateEmptyState(false);
        return;
    }
    if (page == 1) {
        m_itemsArr.clear();
    }
    const int appendedFrom = page == 1 ? 0 : int(m_itemsArr.size());
    const JsonValue data = envelope.data();
    if (records) {
        m_itemsArr.append(std::move(*records));
    }
    if (!m_isPullRefreshAdded) {
        addPullRefresh();
    }
    // "total" reads as an integer field of a record does; missing or malformed is 0.
    m_total = ModelMapper::integerValue(data[std::string_view("total")]).value_or(0);
    // The table learns of the new rows before the pull views stop: stopping moves the table,
    // which then lays out its visible rows and must not ask for rows the list no longer has.
    redraw(appendedFrom);
    if (m_header) {
        m_header->endRefreshing();
    }
    if (m_footer) {
        if (m_itemsArr.size() < m_total) {
            m_footer->resetNoMoreData();
            m_footer->endRefreshing();
        } else {
            m_footer->endRefreshingWithNoMoreData();
        }
    }
    ++m_currPage;
    UserHandler::shareIntance().cacheTallyCount(m_total);
    NotificationCenter::defaultCenter().post(refreshUserName);
    updateEmptyState(true);
}

void TallyListViewController::pageFailed(const HttpError& error) {
    StatusOverlay::dismiss();
    stopPullViews();
    scheduleRetry();
    AnswerOverlay::showFailure(error, QString::fromUtf8(loadFailedText));
    // An empty table must not claim there are no codes; a pull tries again at once.
    if (m_itemsArr.isEmpty()) {
        addPullRefresh();
        updateEmptyState(false);
    }
}

void TallyListViewController::scheduleRetry() {
    // One retry at a time; it reloads from page 1 unless a newer load has started meanwhile.
    m_retryGeneration = m_loadGeneration;
    if (m_retryPending) {
        return;
    }
    m_retryPending = true;
    MainQueue::after(retrySeconds, this, [this] {
        m_retryPending = false;
        if (m_retryGeneration == m_loadGeneration) {
            loadTallyData();
        }
    });
}

void TallyListViewController::stopPullViews() {
    if (m_header) {
        m_header->endRefreshing();
    }
    if (m_footer) {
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
    // A pull while a page is out would drop that page's answer: it waits until the answer is in.
    m_header->setRefreshAllowed([self] { return self && self->m_loadsOut == 0; });
    m_footer = RefreshAutoFooter::attach(m_itemTableView, [self] {
        if (self) {
            self->loadTallyDataPage(self->m_currPage);
        }
    });
}

void TallyListViewController::redraw(int appendedFrom) {
    if (!m_itemTableView) {
        return;
    }
    if (appendedFrom > 0 && appendedFrom == m_itemTableView->numberOfRowsInSection(0)) {
        // A further page: only its rows are laid out, however long the list already is.
        QList<IndexPath> added;
        added.reserve(m_itemsArr.size() - appendedFrom);
        for (int row = appendedFrom; row < m_itemsArr.size(); ++row) {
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
    if (!m_itemsArr.isEmpty()) {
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
    if (m_selection) {
        m_selection->cancelMultipleSelection();
    } else {
        // Before the view is built (no bar yet).
        m_tempMultipleArray->clear();
    }
}

void TallyListViewController::editMultipleSelection() {
    if (m_selection) {
        m_selection->editMultipleSelection();
    }
}

void TallyListViewController::openBatchPage() {
    if (!navigationController()) {
        return;
    }
    auto* batch = new BatchViewController;
    batch->setHidesBottomBarWhenPushed(true);
    navigationController()->pushViewController(batch, true);
}

void TallyListViewController::exportExcel() {
    TallyExporter::exportExcel(this, m_itemsArr, TallyExporter::Source::List);
}

void TallyListViewController::copyTallyItem(const TallyList& codes) {
    TallyExporter::copyTally(codes, TallyExporter::Source::List);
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
    if (m_itemsArr.isEmpty()) {
        return QString();
    }
    return QStringLiteral("总共 %1 条记录，已加载 %2 条记录（ 红色代表：到期 或 已用 或 关闭）")
        .arg(m_total)
        .arg(m_itemsArr.size());
}

int TallyListViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_itemsArr.size());
}

UITableViewCell* TallyListViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    auto* cell = static_cast<HomeCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(cellIdentifier), indexPath));
    cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::Default);
    TallyCellContent::forModel(*m_itemsArr.at(indexPath.row)).fill(cell);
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
    if (indexPath.row < 0 || indexPath.row >= m_itemsArr.size()) {
        return;
    }
    const std::shared_ptr<TallyModel> model = m_itemsArr.at(indexPath.row);
    if (tableView->isEditing()) {
        if (m_selection && m_selection->isRunning()) {
            // The rows are locked while a run is out: the mark goes back, the selection stays.
            tableView->deselectRowAtIndexPath(indexPath, false);
            return;
        }
        m_tempMultipleArray->append(model);
        return;
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
    openTallyDetailPage(model);
}

void TallyListViewController::didDeselectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (!tableView->isEditing() || indexPath.row < 0 || indexPath.row >= m_itemsArr.size()) {
        return;
    }
    if (m_selection && m_selection->isRunning()) {
        tableView->selectRowAtIndexPath(indexPath, false, UITableView::ScrollPosition::None);
        return;
    }
    m_tempMultipleArray->removeOne(m_itemsArr.at(indexPath.row));
}

UITableViewDelegate::EditingStyle TallyListViewController::editingStyleForRowAtIndexPath(UITableView*,
                                                                                         const IndexPath&) {
    return EditingStyle::DeleteInsert;
}
