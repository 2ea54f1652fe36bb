/*
 * Runs the code list's multiple selection: when the model enters or leaves selection mode, the
 * table switches its editing marks and a shortcut bar slides in from below or out again, with the
 * table shortened so it is not covered. The bar's buttons select or clear every row, copy the
 * selection, or start a batch run (delete, open or close, end time, state reset, group, hint or
 * remark) over the model's current selection through TallySelectionRun. The model drives the rest
 * through its signals: a run locks the bar's buttons, and a run that stops early or a replaced
 * page of rows re-marks exactly the still-selected codes. initShortcutView has to run once before
 * the bar can show.
 */
#include "codes/TallyListSelection.h"

#include "codes/EndTimePicker.h"
#include "codes/GroupViewController.h"
#include "codes/TallyExporter.h"
#include "codes/TallySelectionRun.h"
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "codes/models/TallyListModel.h"
#include "kit/models/GroupModel.h"
#include "kit/services/DateTexts.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/ShortcutView.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewAnimation.h"

#include <QSet>
#include <algorithm>

using namespace platform;

// The controller is the host's child; host, model and table are held weakly and checked before
// each use.
TallyListSelection::TallyListSelection(UIViewController* host, TallyListModel* model, UITableView* table)
    : QObject(host), m_host(host), m_model(model), m_table(table) {
    connect(model, &TallyListModel::selectingChanged, this, &TallyListSelection::selectingChanged);
    // runningChanged carries the running flag straight into setLocked, so the buttons are disabled
    // for exactly as long as a run is out.
    connect(model, &TallyListModel::runningChanged, this, &TallyListSelection::setLocked);
    // A run that stopped early leaves the codes it did not change selected: mark exactly those,
    // and again once the rows shown anew after it have come.
    connect(model, &TallyListModel::runEnded, this, [this](bool finished) {
        if (!finished) {
            syncMarks();
        }
    });
    // A new page of rows loses the table's marks, so they are rebuilt from the model's selection
    // whenever rows are replaced.
    connect(model, &TallyListModel::rowsReplaced, this, &TallyListSelection::syncMarks);
}

bool TallyListSelection::isRunning() const {
    return m_model && m_model->isRunning();
}

// For a view 600 high, the bar sits from y 600 - barHeight down to 600, full width.
QRectF TallyListSelection::shownFrame() const {
    // The list's view ends on the tab bar's top edge: the bar sits on it.
    const QRectF bounds = m_host ? m_host->view()->bounds() : QRectF();
    return QRectF(0, bounds.height() - barHeight, bounds.width(), barHeight);
}

QRectF TallyListSelection::hiddenFrame() const {
    // Hidden, the bar lies just below the view's bottom edge, so the animation between the two
    // frames is a vertical slide of barHeight.
    const QRectF bounds = m_host ? m_host->view()->bounds() : QRectF();
    return QRectF(0, bounds.height(), bounds.width(), barHeight);
}

void TallyListSelection::fitTableAboveShortcutView(bool barShown) {
    // The bar covers the table's foot: while it shows, the table ends where the bar begins, so
    // the last rows can still be scrolled into view and tapped.
    if (!m_table || !m_host) {
        return;
    }
    QRectF frame = m_host->view()->bounds();
    if (barShown) {
        // Clamped at 0, so a view shorter than the bar gives the table a zero height rather than a
        // negative one.
        frame.setHeight(std::max(0.0, frame.height() - barHeight));
    }
    m_table->setFrame(frame);
}

void TallyListSelection::initShortcutView() {
    // Called again, it does nothing: only one bar is ever added.
    if (!m_host || m_shortcutView) {
        return;
    }
    // The bar starts at the hidden frame and hidden, so its first show slides up from below.
    auto* bar = new ShortcutView(hiddenFrame());
    bar->setObjectName(QStringLiteral("shortcutView"));
    bar->setCompleteBlock(this, [this](int index) { buttonPressed(index); });
    m_host->view()->addSubview(bar);
    bar->setHidden(true);
    m_shortcutView = bar;
}

void TallyListSelection::buttonPressed(int index) {
    // Every button is ignored while a batch run is out, on top of setLocked disabling them.
    if (isRunning()) {
        return;
    }
    switch (index) {
    case SelectAll:
        multipleSelectionSelecteAll();
        return;
    case Unselect:
        multipleSelectionAllUnselect();
        return;
    case Copy:
        copyMultipleSelection();
        return;
    case Delete:
        deleteMultipleSelection();
        return;
    case More:
        moreOperationMultipleSelection();
        return;
    case Close:
        if (m_model) {
            m_model->setSelecting(false);
        }
        return;
    default:
        return;
    }
}

void TallyListSelection::selectingChanged(bool selecting) {
    if (!m_table) {
        return;
    }
    // The table's editing mode follows the model's selecting flag, animated.
    m_table->setEditing(selecting, true);
    if (selecting) {
        // Marks left from an earlier round go: the selection starts empty.
        m_table->reloadData();
        showShortcutView();
    } else {
        hiddenShortcutView();
    }
}

void TallyListSelection::showShortcutView() {
    if (!m_shortcutView) {
        return;
    }
    // The animation blocks keep a weak pointer, so a bar deleted during the slide is not touched
    // by the completion.
    QPointer<ShortcutView> bar = m_shortcutView;
    bar->setHidden(false);
    bar->raise();
    // The table is shortened before the slide starts, so the last rows are already clear of the
    // bar once it arrives.
    fitTableAboveShortcutView(true);
    const QRectF frame = shownFrame();
    UIViewAnimation::animate(
        slideSeconds, [bar, frame] { bar->setFrame(frame); },
        [bar] {
            if (bar) {
                bar->setHidden(false);
            }
        });
}

void TallyListSelection::hiddenShortcutView() {
    // Leaving an already hidden bar does nothing, so the table frame is not reset twice.
    if (!m_shortcutView || m_shortcutView->isHidden()) {
        return;
    }
    QPointer<ShortcutView> bar = m_shortcutView;
    QPointer<TallyListModel> model = m_model;
    // The table gets the full view back at once, while the bar slides out over it.
    fitTableAboveShortcutView(false);
    const QRectF frame = hiddenFrame();
    UIViewAnimation::animate(
        slideSeconds, [bar, frame] { bar->setFrame(frame); },
        [bar, model] {
            // Shown again meanwhile (the menu's "多选操作" right after leaving): stays shown.
            if (bar && !(model && model->isSelecting())) {
                bar->setHidden(true);
            }
        });
}

void TallyListSelection::multipleSelectionSelecteAll() {
    if (!m_model || !m_table) {
        return;
    }
    // The table's marks and the model's selection are changed together, so both say every row.
    m_table->selectAllRows();
    m_model->selectAll();
}

void TallyListSelection::multipleSelectionAllUnselect() {
    if (!m_model || !m_table) {
        return;
    }
    // Reloading drops every mark in the table; the model's selection is emptied to match.
    m_table->reloadData();
    m_model->clearSelection();
}

// An empty selection shows the "no selection" notice and returns false, so every caller stops
// right there.
bool TallyListSelection::hasSelection() {
    if (m_model && !m_model->selection().isEmpty()) {
        return true;
    }
    StatusOverlay::showInfoWithStatus(QString::fromUtf8(TallySelectionRun::noSelectionText));
    return false;
}

void TallyListSelection::copyMultipleSelection() {
    if (hasSelection()) {
        // The copy takes the model's selection as it is now, with the list's column choice.
        TallyExporter::copyTally(m_model->selection(), TallyExporter::Source::List);
    }
}

void TallyListSelection::deleteMultipleSelection() {
    if (!hasSelection()) {
        return;
    }
    // Nothing is deleted unless "确定" is answered.
    confirm(QStringLiteral("确定删除【 选中 】授权码吗？"), [this] { delTally(); });
}

void TallyListSelection::moreOperationMultipleSelection() {
    if (!hasSelection()) {
        return;
    }
    // The sheet's "取消" is index 0, so these titles arrive in actionSheetItemIndex as 1 to 7 in
    // this order.
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"),
        QStringList{QStringLiteral("关闭"), QStringLiteral("开启"), QStringLiteral("修改到期时间"),
                    QStringLiteral("还原状态"), QStringLiteral("更换分组"), QStringLiteral("修改提示语"),
                    QStringLiteral("修改备注")});
    sheet->setObjectName(QStringLiteral("moreSheet"));
    sheet->setClickBlock(this, [this](const ActionSheetItem& item) { actionSheetItemIndex(item.index()); });
    sheet->show();
}

void TallyListSelection::actionSheetItemIndex(int index) {
    // A run that started while the sheet was open makes the tap do nothing.
    if (!m_host || isRunning()) {
        return;
    }
    switch (index) {
    case 1:
        // "关闭" sends open=0 and "开启" open=1 for each selected code.
        confirm(QStringLiteral("确定 关闭 吗？"), [this] { updateOpenTally(0); });
        return;
    case 2:
        confirm(QStringLiteral("确定 开启 吗？"), [this] { updateOpenTally(1); });
        return;
    case 3:
        showDatePickerView();
        return;
    case 4:
        confirm(QStringLiteral("确定还原状态码为：未用 吗？"), [this] { updateState(); });
        return;
    case 5:
        // Changing group first picks the group, then asks with its name; an empty pick does
        // nothing.
        GroupViewController::openFrom(m_host, false, [this](const std::shared_ptr<GroupModel>& group) {
            if (!group) {
                return;
            }
            const QString name = group->name().value_or(QString());
            Log::write(QStringLiteral("GroupName:%1").arg(name));
            confirm(QStringLiteral("确定更换分组为：%1 吗？").arg(name),
                    [this, group] { updateGroupName(group); });
        });
        return;
    case 6:
    case 7:
        // Index 6 opens the hint editor and 7 the remark editor.
        openEditor(index == 6);
        return;
    default:
        return;
    }
}

void TallyListSelection::openEditor(bool hint) {
    // The editor is pushed on the navigation stack; without one, nothing opens.
    UINavigationController* nav = m_host->navigationController();
    if (!nav) {
        return;
    }
    CodeTextEditorViewController* editor = nullptr;
    if (hint) {
        editor = new UpdateHintViewController;
    } else {
        editor = new UpdateRemarkViewController;
    }
    editor->setHidesBottomBarWhenPushed(true);
    // The editor runs over the list's selection; the list follows the run through its model.
    editor->setListModel(m_model);
    nav->pushViewController(editor, true);
}

std::optional<QDateTime>
TallyListSelection::latestCreatetime(const QList<std::shared_ptr<TallyModel>>& codes) {
    std::optional<QDateTime> latest;
    for (const auto& code : codes) {
        if (!code || !code->createtime()) {
            continue;
        }
        const auto created = DateTexts::fixedDateTimeFromString(*code->createtime());
        if (created && (!latest || *created > *latest)) {
            latest = created;
        }
    }
    return latest;
}

void TallyListSelection::showDatePickerView() {
    if (!m_model || m_model->selection().isEmpty()) {
        return;
    }
    const QList<std::shared_ptr<TallyModel>> selection = m_model->selection();
    // The one time goes to every selected code: it may not precede the newest of them. The run
    // starts with the last selected code; the wheels start at its end time, else now.
    const auto& last = selection.last();
    // The start time comes from the last selected code and is empty when that code has no end time
    // or it does not parse.
    const auto end = last->endtime() ? DateTexts::fixedDateTimeFromString(*last->endtime()) : std::nullopt;
    // The picker is bounded below by the newest create time among the selection and hands back the
    // chosen time as text for updateEndDate.
    EndTimePicker::show(this, latestCreatetime(selection), end,
                        [this](const QString& endtime) { updateEndDate(endtime); });
}

void TallyListSelection::confirm(const QString& message, std::function<void()> then) {
    if (!m_host) {
        return;
    }
    // The selection is the host's child: bound to the host, the answer never outlives it.
    AlertHelper::confirm(m_host, message, std::move(then));
}

void TallyListSelection::delTally() {
    // Each operation carries its waiting text, a log line with one placeholder, and a builder that
    // makes one request per code; only the delete adds a refusal text of its own.
    startRun({QStringLiteral("正在删除..."), QStringLiteral("批量删除：%1"),
              [](const TallyModel& code) {
                  return RequestChain::Step{"DELETE", QStringLiteral("/auth/deleteTallyApi"),
                                            ParameterSet().setInteger(QStringLiteral("id"), code.ID())};
              },
              QStringLiteral("删除失败")});
}

void TallyListSelection::updateOpenTally(int open) {
    startRun(
        {QStringLiteral("正在修改..."), QStringLiteral("批量关闭/开启：%1"), [open](const TallyModel& code) {
             return RequestChain::Step{"PUT", QStringLiteral("/auth/updateOpenApi"),
                                       ParameterSet()
                                           .setInteger(QStringLiteral("id"), code.ID())
                                           .setInteger(QStringLiteral("open"), open)};
         }});
}

void TallyListSelection::updateEndDate(const QString& endtime) {
    if (endtime.isEmpty()) {
        // A year the fixed form cannot write (past 9999): nothing the service could read.
        StatusOverlay::showErrorWithStatus(QStringLiteral("到期时间无效"));
        return;
    }
    startRun({QStringLiteral("正在修改..."), QStringLiteral("批量修改到期时间：%1"),
              [endtime](const TallyModel& code) {
                  return RequestChain::Step{"PUT", QStringLiteral("/auth/updateEndtimeApi"),
                                            ParameterSet()
                                                .setInteger(QStringLiteral("id"), code.ID())
                                                .setText(QStringLiteral("endtime"), endtime)};
              }});
}

void TallyListSelection::updateState() {
    startRun({QStringLiteral("正在还原状态..."), QStringLiteral("批量还原：%1"), [](const TallyModel& code) {
                  return RequestChain::Step{"PUT", QStringLiteral("/auth/updateStateApi"),
                                            ParameterSet()
                                                .setInteger(QStringLiteral("id"), code.ID())
                                                .setInteger(QStringLiteral("state"), 0)};
              }});
}

void TallyListSelection::updateGroupName(const std::shared_ptr<GroupModel>& group) {
    if (!group) {
        return;
    }
    // The id is copied out so the step builder does not hold the group object itself.
    const qint32 groupId = group->ID();
    startRun({QStringLiteral("正在更换..."), QStringLiteral("批量更新分组：%1"),
              [groupId](const TallyModel& code) {
                  return RequestChain::Step{"PUT", QStringLiteral("/auth/updateGroupIDByIDApi"),
                                            ParameterSet()
                                                .setInteger(QStringLiteral("id"), code.ID())
                                                .setInteger(QStringLiteral("groupid"), groupId)};
              }});
}

void TallyListSelection::startRun(RequestChain::Operation operation) {
    // The codes are those selected at this moment, whatever happens later.
    TallySelectionRun::start(m_model, std::move(operation));
}

void TallyListSelection::setLocked(bool locked) {
    if (m_shortcutView) {
        // The loop walks the button indexes SelectAll through Close, so it relies on those enum
        // values being consecutive; a missing button is skipped.
        for (int i = SelectAll; i <= Close; ++i) {
            if (UIButton* button = m_shortcutView->buttonAtIndex(i)) {
                button->setEnabled(!locked);
            }
        }
    }
}

void TallyListSelection::syncMarks() {
    // Marks exist only while the table is editing; outside selection mode there is nothing to
    // sync.
    if (!m_model || !m_table || !m_table->isEditing()) {
        return;
    }
    // When the model stands for every row, the table marks all rows without looking at single
    // codes.
    if (m_model->selectsEveryRow()) {
        m_table->selectAllRows();
        return;
    }
    // Codes are matched by object identity, not by id, so a row counts as selected only when it is
    // the very object held in the selection.
    QSet<const TallyModel*> selected;
    for (const auto& code : m_model->selection()) {
        selected.insert(code.get());
    }
    const auto& items = m_model->rows();
    const int rows = m_table->numberOfRowsInSection(0);
    for (int row = 0; row < rows; ++row) {
        const IndexPath path = IndexPath::indexPathForRow(row, 0);
        // A table row past the model's rows can never be wanted, so any mark on it is cleared.
        const bool wanted = row < items.size() && selected.contains(items.at(row).get());
        // Only rows whose mark differs are touched, without animation or scrolling; a selection of
        // rows 1 and 3 over marks on 1 and 2 changes just rows 2 and 3.
        if (wanted == m_table->isRowSelected(path)) {
            continue;
        }
        if (wanted) {
            m_table->selectRowAtIndexPath(path, false, UITableView::ScrollPosition::None);
        } else {
            m_table->deselectRowAtIndexPath(path, false);
        }
    }
}
