/*
 * Shows the per-code results of a batch delete as a one-section table: each row pairs a code with
 * the service's outcome text, and a grey header counts totals, successes and failures. The
 * controller is the table's data source and delegate. `viewDidLoad` builds the table, and the
 * table then calls back for rows, cells, header and footer. `counts()` walks the stored items on
 * every call and `sectionHeaderText()` formats them, so the header always matches what
 * `setItemsArr` last stored. Nothing here reloads the table when the items change later, so they
 * need to be set before the view loads.
 */
#include "codes/BatchListViewController.h"

#include "kit/models/TallyModel.h"
#include "kit/views/ListTableView.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"

#include <QRegularExpression>

using namespace platform;

namespace {
constexpr double batchResultRowHeight = 44;
// A tenth of a point, so almost no gap follows the last row.
constexpr double batchResultFooterHeight = 0.1;
} // namespace

BatchListViewController::BatchListViewController(QObject* parent) : UIViewController(parent) {
    // Set in the constructor, so it is already in place when the controller is pushed.
    setHidesBottomBarWhenPushed(true);
}

void BatchListViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("结果"));
    // The controller hands itself over twice, so the table's questions about rows, cells, header
    // and footer come back to the overrides below.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    // A result's row is one line of code and outcome: it never grows with them.
    m_itemTableView->setUniformRowHeight(batchResultRowHeight);
    view()->addSubview(m_itemTableView);
}

BatchListViewController::Counts BatchListViewController::counts() const {
    // One pass with an exact text match. For example, 5 items of which 3 read "删除成功" give 5 / 3 /
    // 2. An item with no result at all counts as not deleted, since an empty optional never equals
    // the text.
    Counts counts;
    counts.total = int(m_itemsArr.size());
    const QString deleted = QString::fromUtf8(deletedText);
    for (const auto& item : m_itemsArr) {
        if (item->delresult() == deleted) {
            ++counts.deleted;
        }
    }
    counts.notDeleted = counts.total - counts.deleted;
    return counts;
}

QString BatchListViewController::sectionHeaderText() const {
    const Counts c = counts();
    // The chained `arg` calls fill %1, %2 and %3 in turn with total, deleted and not deleted.
    return QStringLiteral("结果：总计【 %1 】 /  成功【 %2 】 /  失败【 %3 】")
        .arg(c.total)
        .arg(c.deleted)
        .arg(c.notDeleted);
}

int BatchListViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_itemsArr.size());
}

UITableViewCell* BatchListViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    // Dequeued without an index path, so it can come back null; a fresh `Value1` cell then
    // supplies the detail label used for the outcome.
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
        cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    }
    // A reused cell is reset each time, so an accessory view or selection style from an earlier
    // use does not carry over.
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::None);
    // The row lies within the item count that `numberOfRowsInSection` reported.
    const auto& item = m_itemsArr.at(indexPath.row);
    cell->textLabel()->setText(item->tally().value_or(QString()));
    cell->detailTextLabel()->setText(item->delresult().value_or(QString()));
    return cell;
}

double BatchListViewController::heightForHeaderInSection(UITableView*, int) {
    return headerHeight;
}

double BatchListViewController::heightForFooterInSection(UITableView*, int) {
    return batchResultFooterHeight;
}

UIView* BatchListViewController::viewForHeaderInSection(UITableView*, int) {
    // A new header is built on every call, sized to the screen's width, not the table's.
    const double width = UIScreen::mainScreen().bounds().width();
    auto* header = new UIView(QRectF(0, 0, width, headerHeight));
    header->setBackgroundColor(UIColor::colorWithWhite(0.9));
    auto* label = new UILabel(QRectF(10, 0, width - 15, headerHeight), header);
    label->setObjectName(QStringLiteral("countLabel"));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::colorWithWhite(0.3));
    label->setAdjustsFontSizeToFitWidth(true);
    const QString text = sectionHeaderText();
    label->setText(text);
    // Each of the three counts stands out in bold red.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Match offsets are taken from the same text that was set on the label, so the spans line up.
    // The template itself holds no digits, so with 12 total, 10 deleted and 2 failed the spans
    // cover exactly "12", "10" and "2".
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        label->addTextSpan({int(match.capturedStart()), int(match.capturedLength()),
                            UIFont::boldSystemFontOfSize(18), UIColor::redColor()});
    }
    return header;
}

UIView* BatchListViewController::viewForFooterInSection(UITableView*, int) {
    // An empty, clear footer goes with the tiny footer height.
    auto* footer = new UIView(QRectF());
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}
