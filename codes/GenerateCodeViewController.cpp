/*
 * Runs the generation tab. A four-row table shows the chosen duration, unit, group and count, and
 * each row opens a choice sheet or the group list that writes the matching member and reloads the
 * rows. The footer button asks for confirmation and sends one POST through ScreenRequests; its
 * accepted answer replaces the last generation's codes and offers the export/copy sheet, or, when
 * the screen is out of sight, sets a flag that viewDidAppear consumes. The add button reopens that
 * sheet over the stored codes, and export and copy read them only when they run.
 */
#include "codes/GenerateCodeViewController.h"

#include "codes/GroupViewController.h"
#include "codes/TallyExporter.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/UserHandler.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/ListTableView.h"
#include "kit/views/ScreenSight.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"

#include <utility>

using namespace platform;

GenerateCodeViewController::GenerateCodeViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

bool GenerateCodeViewController::isGenerating() const {
    // Both createAction and insertTallyUnit check this, so a second tap while a generation is out
    // sends nothing.
    return m_requests->isChanging();
}

const QStringList& GenerateCodeViewController::durationArr() {
    // Each entry is parsed with toLongLong when chosen, so each must be a plain integer text; "20"
    // becomes 20.
    static const QStringList list{QStringLiteral("1"),  QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"),  QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"),  QStringLiteral("8"), QStringLiteral("9"),
                                  QStringLiteral("10"), QStringLiteral("20")};
    return list;
}

const QStringList& GenerateCodeViewController::unitArr() {
    // The values sent as unit. Position i here pairs with position i of unitNameArr, e.g. 3 is
    // "day" and "天 - D".
    static const QStringList list{QStringLiteral("second"), QStringLiteral("minute"), QStringLiteral("hour"),
                                  QStringLiteral("day"),    QStringLiteral("week"),   QStringLiteral("month"),
                                  QStringLiteral("year")};
    return list;
}

const QStringList& GenerateCodeViewController::unitNameArr() {
    // Only these names are offered in the unit sheet; the chosen position then picks the sent
    // value from unitArr.
    static const QStringList list{QStringLiteral("秒 - S"), QStringLiteral("分 - F"),
                                  QStringLiteral("时 - H"), QStringLiteral("天 - D"),
                                  QStringLiteral("周 - W"), QStringLiteral("月 - M"),
                                  QStringLiteral("年 - Y")};
    return list;
}

const QStringList& GenerateCodeViewController::countArr() {
    // Parsed with toLongLong like the durations; the number is both shown in row 3 and sent as
    // count.
    static const QStringList list{QStringLiteral("1"),  QStringLiteral("5"),  QStringLiteral("10"),
                                  QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")};
    return list;
}

void GenerateCodeViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("生成"));
    view()->setBackgroundColor(UIColor::whiteColor());

    // The screen is both data source and delegate of its own table.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    view()->addSubview(m_itemTableView);

    // The add button opens the export/copy sheet over the last generation, not a new generation.
    navigationItem()->setRightBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, this, [this] { rightBarButtonItemAction(); }));
}

void GenerateCodeViewController::reloadRows() {
    // Four rows: a full reload costs no more than reloading one.
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
}

void GenerateCodeViewController::showChoiceSheet(const QString& name, const QStringList& titles,
                                                 std::function<void(int position)> chosen) {
    auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), titles);
    sheet->setObjectName(name);
    sheet->show();
    const qsizetype rows = titles.size();
    // The block is tied to this screen; rows is captured by value, so the bounds check needs
    // nothing from titles later.
    sheet->setClickBlock(this, [this, rows, chosen = std::move(chosen)](const ActionSheetItem& item) {
        // Rows count from 1; the cancel row (0) never gets here.
        const int position = item.index() - 1;
        // An index outside the offered rows is dropped before it can reach at() in the caller's
        // block.
        if (position < 0 || position >= rows) {
            return;
        }
        chosen(position);
        // The caller's block stores the choice first, so the reloaded rows already show it.
        reloadRows();
    });
}

void GenerateCodeViewController::durationActionSheetView() {
    showChoiceSheet(QStringLiteral("durationSheet"), durationArr(), [this](int position) {
        const QString entry = durationArr().at(position);
        // The parsed number is what row 0 shows and what goes out as duration.
        m_duration = entry.toLongLong();
        Log::write(QStringLiteral("选择时长：%1-%2").arg(entry).arg(position));
    });
}

void GenerateCodeViewController::unitActionSheetView() {
    showChoiceSheet(QStringLiteral("unitSheet"), unitNameArr(), [this](int position) {
        // Both come from the same position, so the shown name and the sent unit stay paired.
        m_unitName = unitNameArr().at(position);
        m_unit = unitArr().at(position);
        Log::write(QStringLiteral("选择单位：%1-%2").arg(m_unitName, m_unit));
    });
}

void GenerateCodeViewController::countActionSheetView() {
    showChoiceSheet(QStringLiteral("countSheet"), countArr(), [this](int position) {
        m_count = countArr().at(position).toLongLong();
        Log::write(QStringLiteral("选择数量：%1").arg(m_count));
    });
}

void GenerateCodeViewController::groupActionSheetView() {
    // false: the group list hands the tapped group back here and closes, instead of offering edit
    // and delete.
    GroupViewController::openFrom(this, false, [this](const std::shared_ptr<GroupModel>& group) {
        if (!group) {
            return;
        }
        const QString name = group->name().value_or(QString());
        Log::write(QStringLiteral("GroupName:%1").arg(name));
        // Any id other than the start value -1 lets createAction go on; -1 means no group was
        // picked yet.
        m_groupid = group->ID();
        m_groupName = name;
        Log::write(QStringLiteral("选择分组：%1").arg(m_groupName));
        reloadRows();
    });
}

void GenerateCodeViewController::createAction() {
    Log::write(QStringLiteral("开始生成"));
    if (isGenerating()) {
        // The answer of the generation that is out decides what "the last generation" is.
        return;
    }
    // Without a group nothing is asked or sent; only a hint shows.
    if (m_groupid == -1) {
        StatusOverlay::showInfoWithStatus(QStringLiteral("请选择一个分组"));
        return;
    }
    // The values are read when the user confirms, so a choice changed before confirming is the one
    // sent.
    AlertHelper::confirm(this, QStringLiteral("确定生成授权码吗？"), [this] {
        // hint is false here, so a generation from this button sends an empty hint; mark comes
        // from the user's stored setting.
        insertTallyUnit(m_unit, m_duration, m_count, m_groupid, UserHandler::shareIntance().getTallyMark(),
                        false);
    });
}

void GenerateCodeViewController::insertTallyUnit(const QString& unit, qint64 duration, qint64 count,
                                                 qint64 groupid, bool mark, bool hint) {
    if (isGenerating()) {
        return;
    }
    // Nothing stored under the hint key sends the empty text, as an unset hint does.
    const QString hintText =
        hint ? UserHandler::shareIntance().getAlertHint().value_or(QString()) : QString();
    const ParameterSet parameters = ParameterSet()
                                        .setText(QStringLiteral("unit"), unit)
                                        .setInteger(QStringLiteral("duration"), duration)
                                        .setInteger(QStringLiteral("count"), count)
                                        .setInteger(QStringLiteral("groupid"), groupid)
                                        .setBool(QStringLiteral("mark"), mark)
                                        .setText(QStringLiteral("hint"), hintText);
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在生成..."));
    feedback.refusalFallback = QStringLiteral("生成失败");
    // The code list shows the new codes, also when this screen went with its tab frame meanwhile. A
    // refusal keeps the previous generation on offer and the choices as they were.
    m_requests->change(ScreenRequests::Request::post(QStringLiteral("/auth/insertTallyApi"), parameters),
                       ChangeAnnouncement::Touch::Codes, feedback,
                       [this](const RequestAnswer& answer) { generationAccepted(answer); });
}

void GenerateCodeViewController::generationAccepted(const RequestAnswer& answer) {
    // The records replace the last generation; a missing array leaves an empty list, and the add
    // button then reports no recent codes.
    m_itemsArr = answer.arrayWithRecords<TallyModel>().records.value_or(TallyList());
    // The sheet acts on the generated codes: it shows over this screen only, never over a list
    // where its choices would read as actions on that list.
    if (ScreenSight::isOutOfSight(this)) {
        // The answer is kept; only the sheet waits, and viewDidAppear shows it.
        m_sheetWaiting = true;
        return;
    }
    showActionSheetView();
}

void GenerateCodeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // std::exchange reads and clears the flag in one step, so each waiting answer shows its sheet
    // once.
    if (std::exchange(m_sheetWaiting, false)) {
        showActionSheetView();
    }
}

void GenerateCodeViewController::rightBarButtonItemAction() {
    // Opening the sheet by hand drops a waiting one, so a later appearance does not show it a
    // second time.
    m_sheetWaiting = false;
    if (m_itemsArr.isEmpty()) {
        StatusOverlay::showInfoWithStatus(QStringLiteral("当前没有最近生成的授权码"));
        return;
    }
    showActionSheetView();
}

void GenerateCodeViewController::showActionSheetView() {
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"), QStringList{QStringLiteral("导出"), QStringLiteral("复制")});
    sheet->setObjectName(QStringLiteral("generatedSheet"));
    sheet->show();
    // Index 1 exports and 2 copies; the cancel row and any other index do nothing.
    sheet->setClickBlock(this, [this](const ActionSheetItem& item) {
        // Both read the last generation when they run, not when the sheet was opened.
        if (item.index() == 1) {
            StatusOverlay::showWithStatus(QStringLiteral("正在导出..."));
            // The waiting text shows first; the export starts handOffDelay seconds later, with
            // this screen as the context.
            MainQueue::after(handOffDelay, this, [this] { exportExcel(); });
        } else if (item.index() == 2) {
            StatusOverlay::showWithStatus(QStringLiteral("正在复制..."));
            MainQueue::after(handOffDelay, this, [this] { copyTally(); });
        }
    });
}

void GenerateCodeViewController::exportExcel() {
    TallyExporter::exportExcel(this, m_itemsArr, TallyExporter::Source::Generation);
}

void GenerateCodeViewController::copyTally() {
    TallyExporter::copyTally(m_itemsArr, TallyExporter::Source::Generation);
}

int GenerateCodeViewController::numberOfRowsInSection(UITableView*, int) {
    // Fixed at four, matching the cases of cellForRowAtIndexPath and didSelectRowAtIndexPath.
    return 4;
}

UITableViewCell* GenerateCodeViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                   const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
        cell->setAccessoryType(UITableViewCell::AccessoryType::DisclosureIndicator);
    }
    // Each call clears the accessory view, so the disclosure indicator set when the cell was made
    // is what shows.
    cell->setAccessoryView(nullptr);
    QString title;
    QString detail;
    switch (indexPath.row) {
    case 0:
        title = QStringLiteral("时长");
        // Rows 0 and 3 show the numbers as sent; rows 1 and 2 show the stored names, "请选择" until a
        // group is picked.
        detail = QString::number(m_duration);
        break;
    case 1:
        title = QStringLiteral("单位");
        detail = m_unitName;
        break;
    case 2:
        title = QStringLiteral("分组");
        detail = m_groupName;
        break;
    // Row 3, and any other row, shows the count.
    default:
        title = QStringLiteral("数量");
        detail = QString::number(m_count);
        break;
    }
    cell->textLabel()->setText(title);
    cell->detailTextLabel()->setText(detail);
    return cell;
}

double GenerateCodeViewController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return cellHeight;
}

double GenerateCodeViewController::heightForFooterInSection(UITableView*, int) {
    return footerHeight;
}

UIView* GenerateCodeViewController::viewForFooterInSection(UITableView* tableView, int) {
    const double width = tableView->bounds().width();
    // The footer is built anew on each call, as wide as the table and footerHeight high.
    auto* footer = new UIView(QRectF(0, 0, width, footerHeight));
    footer->setBackgroundColor(UIColor::colorWithWhite(0.95));

    // The button sits 20 in from each side, from 25 to 75 down; the tip below runs from 80 to 110,
    // which is footerHeight.
    auto* sure = new UIButton(QRectF(20, 25, width - 40, 50));
    sure->setObjectName(QStringLiteral("createButton"));
    sure->setTitle(QStringLiteral("确定"));
    sure->setTitleColor(UIColor::whiteColor());
    sure->setTitleFont(UIFont::boldSystemFontOfSize(20));
    sure->setBackgroundImage(UIImage::imageNamed(QStringLiteral("nav_bg")));
    sure->setCornerRadius(5);
    sure->setClipsToBounds(true);
    sure->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    // The button only starts createAction, which asks before anything goes out.
    sure->addTarget(this, [this] { createAction(); });
    footer->addSubview(sure);

    auto* tip = new UILabel(QRectF(20, 80, width - 30, 30));
    tip->setObjectName(QStringLiteral("tipLabel"));
    tip->setText(QString::fromUtf8(tipText));
    tip->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tip->setFont(UIFont::systemFontOfSize(13));
    tip->setAdjustsFontSizeToFitWidth(true);
    // The tip is whole: a second line where one at the smallest readable size is too narrow.
    tip->setNumberOfLines(2);
    tip->setBackgroundColor(UIColor::colorWithWhite(0.95));
    tip->setTextColor(UIColor::colorWithWhite(0.5));
    footer->addSubview(tip);
    return footer;
}

void GenerateCodeViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // The row mapping matches the one in cellForRowAtIndexPath: 0 duration, 1 unit, 2 group, 3
    // count.
    tableView->deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.row) {
    case 0:
        durationActionSheetView();
        break;
    case 1:
        unitActionSheetView();
        break;
    case 2:
        groupActionSheetView();
        break;
    case 3:
        countActionSheetView();
        break;
    default:
        break;
    }
}
