/*
 * Shows the service's verification count for each day in one table section, with the sum of all
 * listed days in the section header. viewDidLoad builds the table and a pull-down header, and both
 * start loadLaunchCountData. ScreenRequests sends the GET: an accepted answer goes to
 * launchesAnswered, which replaces the days whole, marks the total as known and reloads the table,
 * while a refused or failed load only ends the pull-down. The data source methods read m_itemsArr
 * directly, and the header text is built again each time the table asks for the header.
 */
#include "config/LaunchCountViewController.h"

#include "kit/models/LaunchModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/views/ListTableView.h"
#include "kit/views/SectionNoteHeader.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

using namespace platform;

namespace {
const QString launchListPath = QStringLiteral("/auth/launchListApi");
// The section header's height is the one SectionNoteHeader itself uses.
constexpr double launchHeaderHeight = SectionNoteHeader::height;
// The footer is kept just above zero height; its view is empty and clear.
constexpr double launchFooterHeight = 0.1;
} // namespace

// ScreenRequests gets this controller as its QObject parent, so Qt deletes it together with the
// controller.
LaunchCountViewController::LaunchCountViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

void LaunchCountViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("授权统计"));
    m_itemsArr.reserve(16);

    // The view's own bounds, not the screen's: below a navigation bar and above a tab bar the
    // screen's height would put the last rows out of reach.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    view()->addSubview(m_itemTableView);

    // The pull-down runs the same load as the first one.
    m_header = RefreshHeader::attach(m_itemTableView, this, [this] { loadLaunchCountData(); });

    // The first load starts at once; the header shows unknownTotalText until an answer is
    // accepted.
    loadLaunchCountData();
}

void LaunchCountViewController::loadLaunchCountData() {
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在努力加载..."));
    // Used only when a refusal carries no message of its own.
    feedback.refusalFallback = QString::fromUtf8(loadRefusedText);
    // A refused or failed load keeps the rows; the overlay says why nothing changed.
    m_requests->load(
        ScreenRequests::Request::get(launchListPath), feedback,
        [this](const RequestAnswer& answer) { launchesAnswered(answer); },
        [this](ScreenRequests::NotAccepted) { endPullDown(); });
}

void LaunchCountViewController::launchesAnswered(const RequestAnswer& answer) {
    // No list (or no "data" at all) is an empty one: the days are replaced whole.
    m_itemsArr = ModelMapper::arrayWithJson<LaunchModel>(answer.array().data()).value_or(LaunchList());
    // This is the only place the flag is set, so once one load has been accepted, a later failed
    // load keeps the old total showing.
    m_totalKnown = true;
    // The table is held through a QPointer and may already be gone when the answer arrives.
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
    endPullDown();
}

void LaunchCountViewController::endPullDown() {
    if (m_header) {
        m_header->endRefreshing();
    }
}

// Sums into 64 bits however wide each day's count is. An empty list gives 0, which shows only
// after an accepted answer.
qint64 LaunchCountViewController::totalCount() const {
    qint64 total = 0;
    for (const auto& day : m_itemsArr) {
        total += day->count();
    }
    return total;
}

QString LaunchCountViewController::sectionHeaderText() const {
    // With days counting 3 and 5 the header reads 8; before any accepted answer it shows the
    // placeholder.
    return QStringLiteral("授权服务共计验证次数【 %1 】，若某一日期没有显示，则表示当日没有用户启动此应用。")
        .arg(m_totalKnown ? QString::number(totalCount()) : QString::fromUtf8(unknownTotalText));
}

int LaunchCountViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_itemsArr.size());
}

UITableViewCell* LaunchCountViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                  const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (cell) {
        // A reused cell may still carry an accessory view from earlier use; a new cell gets no
        // accessory at all.
        cell->setAccessoryView(nullptr);
    } else {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
        cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    }
    // The row count comes from m_itemsArr's size, so each row index the table asks for is within
    // the list.
    const LaunchModel& day = *m_itemsArr.at(indexPath.row);
    // The day exactly as the service wrote it: no sorting, no reformatting.
    cell->textLabel()->setText(day.createtime().value_or(QString()));
    cell->detailTextLabel()->setText(QString::number(day.count()));
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::None);
    return cell;
}

double LaunchCountViewController::heightForHeaderInSection(UITableView*, int) {
    return launchHeaderHeight;
}

double LaunchCountViewController::heightForFooterInSection(UITableView*, int) {
    return launchFooterHeight;
}

UIView* LaunchCountViewController::viewForHeaderInSection(UITableView* tableView, int) {
    const double width = tableView->bounds().width();
    // Built again on each request, so after reloadData the header shows the total of the new days.
    return SectionNoteHeader::make(width, UIColor::colorWithWhite(0.9), QStringLiteral("totalLabel"),
                                   sectionHeaderText());
}

UIView* LaunchCountViewController::viewForFooterInSection(UITableView*, int) {
    auto* footer = new UIView(QRectF());
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}
