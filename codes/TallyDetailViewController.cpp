/*
 * Shows one code's record as a table of rows built by TallyDetailRow::forRow from m_model, and
 * turns taps into changes of that code. Row taps open a one-row sheet (or copy at once), the right
 * bar button opens the full sheet, and the footer button deletes; all of these end in
 * actionSheetItemIndex, which sends a change, opens a picker or an editor, or asks for
 * confirmation first. Changes go out through m_requests, and accepted ones come back as the
 * refreshTally announcement: codesChanged then asks m_reload, which runs loadTallyData once after
 * followUpSeconds, and its answer replaces m_model through setModel. An accepted delete closes
 * m_requests for changes, which also stops those reloads, and the screen then pops itself.
 */
#include "codes/TallyDetailViewController.h"

#include "codes/EndTimePicker.h"
#include "codes/GroupViewController.h"
#include "codes/TallyDetailRow.h"
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/screenservices/Widgets.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/DateTexts.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/ListTableView.h"
#include "kit/views/ScreenClosing.h"
#include "kit/views/WrappingValueRow.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITableViewCell.h"

using namespace platform;

namespace {
// The query path is fetched with a GET for reloads, the delete path goes through Request::del, and
// the other paths are sent as PUT by sendChange.
const QString detailQueryPath = QStringLiteral("/auth/queryTallyApi");
const QString detailOpenPath = QStringLiteral("/auth/updateOpenApi");
const QString detailEndtimePath = QStringLiteral("/auth/updateEndtimeApi");
const QString detailStatePath = QStringLiteral("/auth/updateStateApi");
const QString detailGroupPath = QStringLiteral("/auth/updateGroupIDByIDApi");
const QString detailDeletePath = QStringLiteral("/auth/deleteTallyApi");
// What a refusal shows when the service sent no message of its own.
const QString detailChangeRefusedText = QStringLiteral("修改失败");
// The same kind of fallback for a refused delete and for a refused reload.
const QString detailDeleteRefusedText = QStringLiteral("删除失败");
const QString detailReloadRefusedText = QStringLiteral("加载失败，请稍后再试");
// Row height used only while there is no record to measure.
constexpr double detailRowHeight = WrappingValueRow::standardHeight;
// Leaves room for the note (y 10, height 20) and the delete button (y 45, height 50), so below y
// 95 the footer is empty grey space.
constexpr double detailFooterHeight = 220;

// A time text of the service as a moment; the service may add a fraction after the seconds.
std::optional<QDateTime> detailMoment(const std::optional<QString>& text) {
    // No text gives no moment, which the picker gets as "none".
    if (!text) {
        return std::nullopt;
    }
    // The first 19 characters are exactly the "yyyy-MM-dd HH:mm:ss" form, so a fraction such as
    // ".000" after the seconds is cut off before the text is read.
    return DateTexts::fixedDateTimeFromString(text->left(19));
}
} // namespace

// m_requests has this screen as its parent; m_reload collects every request made within
// followUpSeconds into one call of its lambda.
TallyDetailViewController::TallyDetailViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)), m_reload(this, followUpSeconds, [this] {
          // A deleted code has nothing left to show: the screen is closing.
          if (!m_requests->areChangesClosed()) {
              loadTallyData();
          }
      }) {
    // Every accepted change of codes is announced here, this screen's own changes and those of the
    // editors it pushed included, so this is the only path by which the record is refreshed after
    // a change.
    NotificationCenter::defaultCenter().addObserver(this, AppNotifications::refreshTally(),
                                                    [this](const Notification&) { codesChanged(); });
}

void TallyDetailViewController::codesChanged() {
    // Several changes in a row (a run, a change and its editor) bring one reload.
    m_reload.request();
}

// Both checks come before anything is created, so a rejected call leaves no screen behind.
TallyDetailViewController* TallyDetailViewController::openFrom(UIViewController* opener,
                                                               std::shared_ptr<TallyModel> model,
                                                               CompleteBlock block) {
    if (!opener || !opener->navigationController()) {
        return nullptr;
    }
    // The record is set before the push: the table does not exist until viewDidLoad, so setModel
    // only stores it here.
    auto* detail = new TallyDetailViewController;
    detail->setHidesBottomBarWhenPushed(true);
    detail->setCompleteBlock(std::move(block));
    detail->setModel(std::move(model));
    opener->navigationController()->pushViewController(detail, true);
    return detail;
}

// Also receives each usable reload answer; m_itemTableView is null before viewDidLoad, and then
// only the pointer is stored.
void TallyDetailViewController::setModel(std::shared_ptr<TallyModel> model) {
    m_model = std::move(model);
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
}

// The table must exist before updateTableFooterView, which sets its footer.
void TallyDetailViewController::viewDidLoad() {
    setTitle(QStringLiteral("详情"));
    navigationItem()->setTitle(QStringLiteral("详情"));
    view()->setBackgroundColor(UIColor::whiteColor());

    // This screen is both the data source and the delegate, so the row methods below drive the
    // table.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    view()->addSubview(m_itemTableView);
    updateTableFooterView();

    // The Add button opens the full action sheet for the record shown at that moment.
    navigationItem()->setRightBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, this, [this] { rightBarButtonItemAction(); }));
}

// Builds a new footer on each call and replaces the table's previous one; the width comes from the
// main screen, not from this view.
void TallyDetailViewController::updateTableFooterView() {
    const double width = UIScreen::mainScreen().bounds().width();
    auto* footer = new UIView(QRectF(0, 0, width, detailFooterHeight));
    footer->setBackgroundColor(UIColor::colorWithWhite(0.95));

    auto* note = new UILabel(QRectF(20, 10, width - 20, 20), footer);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setFont(UIFont::systemFontOfSize(12));
    note->setTextColor(UIColor::lightGrayColor());
    note->setNumberOfLines(0);
    note->setBackgroundColor(UIColor::clearColor());
    // The note explains the underlined rows that cellForRowAtIndexPath marks.
    note->setText(QString::fromUtf8(noteText));

    auto* del = new UIButton(QRectF(20, 45, width - 40, 50), footer);
    del->setObjectName(QStringLiteral("deleteButton"));
    del->setTitle(QStringLiteral("删除"));
    del->setAutoresizingMask(UIView::FlexibleWidth | UIView::FlexibleHeight);
    del->setTitleColor(UIColor::whiteColor());
    del->setTitleFont(UIFont::boldSystemFontOfSize(20));
    del->setBackgroundImage(UIImage::imageNamed(QStringLiteral("nav_bg")));
    del->setCornerRadius(5);
    del->setClipsToBounds(true);
    // The button takes the same route as the sheet's delete, so it also asks before deleting.
    del->addTarget(this, [this] { delAction(); });
    m_deleteButton = del;

    m_itemTableView->setTableFooterView(footer);
}

// --- rows ---------------------------------------------------------------------------------------

int TallyDetailViewController::numberOfRowsInSection(UITableView*, int) {
    // Zero rows until a record is present; otherwise one row for every Row value below Count, so
    // forRow is never given an index outside its rows by the table.
    return m_model ? TallyDetailRow::Count : 0;
}

// Reached only for rows numberOfRowsInSection reported, which needs a record, so m_model is
// dereferenced without a check.
UITableViewCell* TallyDetailViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                  const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    // A reused cell may still carry an accessory view from an earlier row; a new cell uses the
    // Value1 style, which puts the value in detailTextLabel beside the title.
    if (cell) {
        cell->setAccessoryView(nullptr);
    } else {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
        cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    }
    // Applied to new and reused cells alike, so every row wraps its value the way
    // heightForRowAtIndexPath measures it.
    WrappingValueRow::configure(cell);
    UILabel* value = cell->detailTextLabel();
    value->setTextColor(UIColor::lightGrayColor());
    // A reused cell may come from an underlined row.
    value->setUnderline(false);

    const TallyDetailRow row = TallyDetailRow::forRow(*m_model, indexPath.row);
    cell->textLabel()->setText(row.title);
    value->setText(row.value);
    value->setTextColor(row.valueColor);
    // The underline is drawn over the text just set, so it has to come after setText.
    if (row.underlined) {
        Widgets::shareIntance().addUnderlineWithGapToLabel(value, value->text());
    }
    return cell;
}

// Builds the same row again and measures its value against the table width, so height and cell
// always agree on the text.
double TallyDetailViewController::heightForRowAtIndexPath(UITableView* tableView,
                                                          const IndexPath& indexPath) {
    // A value too long for one line wraps, and its row grows to show all of it.
    return m_model ? WrappingValueRow::height(TallyDetailRow::forRow(*m_model, indexPath.row).value,
                                              tableView->bounds().width())
                   : detailRowHeight;
}

// --- taps and sheets ----------------------------------------------------------------------------

void TallyDetailViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // Deselects first, so the highlight clears even when there is no record or the row has no
    // action.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (!m_model) {
        return;
    }
    // Only these rows react; the others (creation time, duration, app name and the like) fall to
    // default and do nothing. The code row copies at once without a sheet.
    switch (indexPath.row) {
    case TallyDetailRow::Tally:
        actionSheetItemIndex(ActionCopy, m_model);
        break;
    case TallyDetailRow::EndTime:
        showSingleActionSheet(QStringLiteral("修改到期时间"), ActionEndTime);
        break;
    case TallyDetailRow::Group:
        showSingleActionSheet(QStringLiteral("更换分组"), ActionGroup);
        break;
    case TallyDetailRow::State:
        showSingleActionSheet(QStringLiteral("还原状态"), ActionState);
        break;
    case TallyDetailRow::Open:
        // The sheet offers the opposite of the current state: open() == 1 offers "关闭", any other
        // value "开启".
        showSingleActionSheet(m_model->open() == 1 ? QStringLiteral("关闭") : QStringLiteral("开启"),
                              ActionOpen);
        break;
    case TallyDetailRow::Hint:
        showSingleActionSheet(QStringLiteral("修改提示语"), ActionHint);
        break;
    case TallyDetailRow::Remark:
        showSingleActionSheet(QStringLiteral("修改备注"), ActionRemark);
        break;
    default:
        break;
    }
}

// The click block reads m_model when tapped, not when the sheet opened, so a reload that arrives
// while the sheet is up makes the tap act on the newer record.
void TallyDetailViewController::showSingleActionSheet(const QString& title, int action) {
    auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), QStringList{title});
    sheet->setClickBlock(this,
                         [this, action](const ActionSheetItem&) { actionSheetItemIndex(action, m_model); });
    sheet->show();
}

void TallyDetailViewController::rightBarButtonItemAction() {
    showActionSheetView(m_model);
}

// Unlike the single-row sheet, this one captures the record it was opened with, and a tap acts on
// that record even if a reload replaced m_model meanwhile.
void TallyDetailViewController::showActionSheetView(const std::shared_ptr<TallyModel>& model) {
    if (!model) {
        return;
    }
    // The order of these titles must match Action, from the code's text (ActionTallyText) to
    // delete (ActionDelete); reordering one without the other sends taps to the wrong action.
    // ActionTallyText has no case in actionSheetItemIndex, so tapping the code's text does
    // nothing.
    const QStringList titles{model->tally().value_or(QString()),
                             model->open() == 1 ? QStringLiteral("关闭") : QStringLiteral("开启"),
                             QStringLiteral("修改到期时间"),
                             QStringLiteral("复制"),
                             QStringLiteral("还原状态"),
                             QStringLiteral("更换分组"),
                             QStringLiteral("修改提示语"),
                             QStringLiteral("修改备注"),
                             QStringLiteral("删除")};
    auto* sheet = new ActionSheetView(QStringLiteral("取消"), titles);
    sheet->setClickBlock(
        this, [this, model](const ActionSheetItem& item) { actionSheetItemIndex(item.index(), model); });
    sheet->show();
}

void TallyDetailViewController::delAction() {
    actionSheetItemIndex(ActionDelete, m_model);
}

// A null record is ignored. Restoring the state and deleting ask for confirmation here; the group
// change asks after a group is picked; the remaining actions start at once.
void TallyDetailViewController::actionSheetItemIndex(int index, const std::shared_ptr<TallyModel>& m) {
    if (!m) {
        return;
    }
    // Only used in the confirmation texts; a code without text shows an empty name there.
    const QString tally = m->tally().value_or(QString());
    switch (index) {
    case ActionOpen:
        updateOpenTally(m);
        break;
    case ActionEndTime:
        showDatePickerView(m);
        break;
    case ActionCopy:
        pasteboardTally(m);
        break;
    case ActionState:
        confirm(QStringLiteral("确定还原【 %1 】状态码为：未用 吗？").arg(tally),
                [this, m] { updateState(m); });
        break;
    case ActionGroup:
        showGroupPicker(m);
        break;
    case ActionHint:
        showHintEditor(m);
        break;
    case ActionRemark:
        showRemarkEditor(m);
        break;
    case ActionDelete:
        confirm(QStringLiteral("确定删除【 %1 】吗？").arg(tally), [this, m] { delTally(m); });
        break;
    default:
        break;
    }
}

void TallyDetailViewController::confirm(const QString& message, std::function<void()> confirmed) {
    AlertHelper::confirm(this, message, std::move(confirmed));
}

// --- changes ------------------------------------------------------------------------------------

void TallyDetailViewController::sendChange(const QString& path, const QByteArray& method,
                                           const ParameterSet& parameters, const QString& waitingText) {
    // Each change shows its own waiting text, and a refusal without a message of its own shows
    // detailChangeRefusedText. No answer handlers are passed, since the refresh arrives through
    // the announcement.
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(waitingText);
    feedback.refusalFallback = detailChangeRefusedText;
    // A second tap on the same change while its request is out would only send it twice. A refused
    // change changed nothing: the record on screen is still the service's. An accepted one is
    // announced, and this screen reloads on the announcement like every other.
    m_requests->change({method, path, parameters, {}}, ChangeAnnouncement::Touch::Codes, feedback, {}, {},
                       ScreenRequests::ChangeSlot::Operation);
}

// Sends the opposite of the current state: open() == 1 sends 0, and any other value, 0 included,
// sends 1.
void TallyDetailViewController::updateOpenTally(const std::shared_ptr<TallyModel>& m) {
    sendChange(detailOpenPath, "PUT",
               ParameterSet()
                   .setInteger(QStringLiteral("id"), m->ID())
                   .setInteger(QStringLiteral("open"), m->open() == 1 ? 0 : 1),
               QStringLiteral("正在修改..."));
}

// The chosen time comes back as text and goes to updateEndDate with the same record the picker was
// opened for.
void TallyDetailViewController::showDatePickerView(const std::shared_ptr<TallyModel>& m) {
    // Without a readable end time the picker stays at the present moment.
    EndTimePicker::show(this, detailMoment(m->createtime()), detailMoment(m->endtime()),
                        [this, m](const QString& endtime) { updateEndDate(m, endtime); });
}

void TallyDetailViewController::updateEndDate(const std::shared_ptr<TallyModel>& m, const QString& endtime) {
    if (endtime.isEmpty()) {
        // A year the fixed form cannot write (past 9999): nothing the service could read.
        StatusOverlay::showErrorWithStatus(QStringLiteral("到期时间无效"));
        return;
    }
    // The picker's text is sent as it is, together with the code's id.
    sendChange(
        detailEndtimePath, "PUT",
        ParameterSet().setInteger(QStringLiteral("id"), m->ID()).setText(QStringLiteral("endtime"), endtime),
        QStringLiteral("正在修改..."));
}

// A code without text puts an empty text on the pasteboard, and success is shown either way.
void TallyDetailViewController::pasteboardTally(const std::shared_ptr<TallyModel>& m) {
    UIPasteboard::generalPasteboard().setString(m->tally().value_or(QString()));
    StatusOverlay::showSuccessWithStatus(QStringLiteral("已复制到粘贴板"));
}

// State 0 is the unused state named in the confirmation text.
void TallyDetailViewController::updateState(const std::shared_ptr<TallyModel>& m) {
    sendChange(
        detailStatePath, "PUT",
        ParameterSet().setInteger(QStringLiteral("id"), m->ID()).setInteger(QStringLiteral("state"), 0),
        QStringLiteral("正在还原状态..."));
}

// A null group hands over nothing, and nothing is asked; otherwise the group's name is logged and
// shown in the question.
void TallyDetailViewController::showGroupPicker(const std::shared_ptr<TallyModel>& m) {
    // The picker has closed itself when it hands over the group, so the question shows here.
    GroupViewController::openFrom(this, false, [this, m](const std::shared_ptr<GroupModel>& group) {
        if (!group) {
            return;
        }
        const QString name = group->name().value_or(QString());
        Log::write(QStringLiteral("GroupName:%1").arg(name));
        confirm(QStringLiteral("确定更换 【 %1 】分组：%2 吗？").arg(m->tally().value_or(QString()), name),
                [this, m, group] { updateGroupName(m, group); });
    });
}

// Checks for a null group again, since it can also be called directly; it sends the code's id and
// the group's ID as groupid.
void TallyDetailViewController::updateGroupName(const std::shared_ptr<TallyModel>& m,
                                                const std::shared_ptr<GroupModel>& group) {
    if (!group) {
        return;
    }
    sendChange(detailGroupPath, "PUT",
               ParameterSet()
                   .setInteger(QStringLiteral("id"), m->ID())
                   .setInteger(QStringLiteral("groupid"), group->ID()),
               QStringLiteral("正在更换..."));
}

void TallyDetailViewController::showHintEditor(const std::shared_ptr<TallyModel>& m) {
    pushEditor(new UpdateHintViewController, m);
}

void TallyDetailViewController::showRemarkEditor(const std::shared_ptr<TallyModel>& m) {
    pushEditor(new UpdateRemarkViewController, m);
}

// Takes over the editor: with no navigation stack it deletes the editor itself, so the caller's
// new one never leaks.
void TallyDetailViewController::pushEditor(CodeTextEditorViewController* editor,
                                           const std::shared_ptr<TallyModel>& m) {
    UINavigationController* nav = navigationController();
    if (!nav) {
        delete editor;
        return;
    }
    editor->setHidesBottomBarWhenPushed(true);
    // The editor's accepted change is announced: this screen reloads on it, also when the editor
    // was left before the answer came.
    editor->setModel(m);
    nav->pushViewController(editor, true);
}

// Uses its own feedback, so a refused delete shows detailDeleteRefusedText instead of the change
// fallback.
void TallyDetailViewController::delTally(const std::shared_ptr<TallyModel>& m) {
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在删除..."));
    feedback.refusalFallback = detailDeleteRefusedText;
    // A refused delete leaves the code where it was: the screen stays, can try again, and the opener
    // is not told anything.
    m_requests->change(
        ScreenRequests::Request::del(detailDeletePath,
                                     ParameterSet().setInteger(QStringLiteral("id"), m->ID())),
        ChangeAnnouncement::Touch::Codes, feedback,
        [this](const RequestAnswer&) {
            // The code is gone: nothing more is sent for it from here.
            m_requests->closeChanges();
            // The block is copied first, so the callable stays alive through its own call even if
            // m_completeBlock is reassigned while it runs.
            if (m_completeBlock) {
                const CompleteBlock block = m_completeBlock;
                block();
            }
            // The user may have opened something on top meanwhile: that stays.
            MainQueue::after(followUpSeconds, this, [this] { ScreenClosing::popIfOnTop(this); });
        },
        {}, ScreenRequests::ChangeSlot::Operation);
}

// --- reload -------------------------------------------------------------------------------------

void TallyDetailViewController::loadTallyData() {
    // Without a record there is no id to ask for.
    if (!m_model) {
        return;
    }
    // The id is copied into the check, so the answer is tested against the code that was asked for
    // even if m_model changes before it arrives. For example, a query for id 7 is usable only if
    // the answer reads as a record whose ID is 7; a record with id 8, or one that cannot be read,
    // leaves the shown record as it is.
    const qint32 id = m_model->ID();
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在努力加载..."));
    feedback.refusalFallback = detailReloadRefusedText;
    // Code 0 without this code's record: nothing to show, so the record stays.
    feedback.usable = [id](const RequestAnswer& answer) {
        const auto record = ModelMapper::objectWithJson<TallyModel>(answer.dictionary().data());
        return record && record->ID() == id;
    };
    m_requests->load(
        ScreenRequests::Request::get(detailQueryPath, ParameterSet().setInteger(QStringLiteral("id"), id)),
        feedback, [this](const RequestAnswer& answer) {
            // The record is read from the answer a second time, and setModel then refreshes the
            // table.
            setModel(ModelMapper::objectWithJson<TallyModel>(answer.dictionary().data()));
        });
}
