#include "codes/TallyListSelection.h"

#include "codes/GroupViewController.h"
#include "codes/TallyListViewController.h"
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/services/Widgets.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/ShortcutView.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewAnimation.h"

#include <QSet>
#include <algorithm>

using namespace platform;

TallyListSelection::TallyListSelection(TallyListViewController* list) : QObject(list), m_list(list) {}

QRectF TallyListSelection::shownFrame() const {
    // The list's view ends on the tab bar's top edge: the bar sits on it.
    const QRectF bounds = m_list ? m_list->view()->bounds() : QRectF();
    return QRectF(0, bounds.height() - barHeight, bounds.width(), barHeight);
}

QRectF TallyListSelection::hiddenFrame() const {
    const QRectF bounds = m_list ? m_list->view()->bounds() : QRectF();
    return QRectF(0, bounds.height(), bounds.width(), barHeight);
}

void TallyListSelection::fitTableAboveShortcutView(bool barShown) {
    // The bar covers the table's foot: while it shows, the table ends where the bar begins, so
    // the last rows can still be scrolled into view and tapped.
    UITableView* table = m_list ? m_list->itemTableView() : nullptr;
    if (!table) {
        return;
    }
    QRectF frame = m_list->view()->bounds();
    if (barShown) {
        frame.setHeight(std::max(0.0, frame.height() - barHeight));
    }
    table->setFrame(frame);
}

void TallyListSelection::initShortcutView() {
    if (!m_list || m_shortcutView) {
        return;
    }
    auto* bar = new ShortcutView(hiddenFrame());
    bar->setObjectName(QStringLiteral("shortcutView"));
    QPointer<TallyListSelection> self(this);
    bar->setCompleteBlock([self](int index) {
        if (self) {
            self->buttonPressed(index);
        }
    });
    m_list->view()->addSubview(bar);
    bar->setHidden(true);
    m_shortcutView = bar;
}

void TallyListSelection::buttonPressed(int index) {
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
        cancelMultipleSelection();
        return;
    default:
        return;
    }
}

void TallyListSelection::editMultipleSelection() {
    if (!m_list || !m_list->itemTableView()) {
        return;
    }
    UITableView* table = m_list->itemTableView();
    const bool editing = !table->isEditing();
    table->setEditing(editing, true);
    m_list->tempMultipleArray()->clear();
    table->reloadData();
    if (editing) {
        showShortcutView();
    } else {
        hiddenShortcutView();
    }
}

void TallyListSelection::cancelMultipleSelection() {
    if (!m_list) {
        return;
    }
    if (m_list->itemTableView()) {
        m_list->itemTableView()->setEditing(false, true);
    }
    m_list->tempMultipleArray()->clear();
    hiddenShortcutView();
}

void TallyListSelection::showShortcutView() {
    if (!m_shortcutView) {
        return;
    }
    QPointer<ShortcutView> bar = m_shortcutView;
    bar->setHidden(false);
    bar->raise();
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
    if (!m_shortcutView || m_shortcutView->isHidden()) {
        return;
    }
    QPointer<ShortcutView> bar = m_shortcutView;
    QPointer<TallyListViewController> list = m_list;
    fitTableAboveShortcutView(false);
    const QRectF frame = hiddenFrame();
    UIViewAnimation::animate(
        slideSeconds, [bar, frame] { bar->setFrame(frame); },
        [bar, list] {
            // Shown again meanwhile (the menu's "多选操作" right after leaving): stays shown.
            if (bar && !(list && list->itemTableView() && list->itemTableView()->isEditing())) {
                bar->setHidden(true);
            }
        });
}

void TallyListSelection::multipleSelectionSelecteAll() {
    if (!m_list || !m_list->itemTableView()) {
        return;
    }
    UITableView* table = m_list->itemTableView();
    const auto& items = m_list->itemsArr();
    for (int row = 0; row < items.size(); ++row) {
        table->selectRowAtIndexPath(IndexPath::indexPathForRow(row, 0), false,
                                    UITableView::ScrollPosition::None);
    }
    *m_list->tempMultipleArray() = items;
}

void TallyListSelection::multipleSelectionAllUnselect() {
    if (!m_list || !m_list->itemTableView()) {
        return;
    }
    m_list->itemTableView()->reloadData();
    m_list->tempMultipleArray()->clear();
}

bool TallyListSelection::hasSelection() {
    if (m_list && !m_list->tempMultipleArray()->isEmpty()) {
        return true;
    }
    StatusOverlay::showInfoWithStatus(QString::fromUtf8(noSelectionText));
    return false;
}

void TallyListSelection::copyMultipleSelection() {
    if (hasSelection()) {
        m_list->copyTallyItem(*m_list->tempMultipleArray());
    }
}

void TallyListSelection::deleteMultipleSelection() {
    if (!hasSelection()) {
        return;
    }
    QPointer<TallyListSelection> self(this);
    confirm(QStringLiteral("确定删除【 选中 】授权码吗？"), [self] { self->delTally(); });
}

void TallyListSelection::moreOperationMultipleSelection() {
    if (!hasSelection()) {
        return;
    }
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"),
        QStringList{QStringLiteral("关闭"), QStringLiteral("开启"), QStringLiteral("修改到期时间"),
                    QStringLiteral("还原状态"), QStringLiteral("更换分组"), QStringLiteral("修改提示语"),
                    QStringLiteral("修改备注")});
    sheet->setObjectName(QStringLiteral("moreSheet"));
    QPointer<TallyListSelection> self(this);
    sheet->setClickBlock([self](const ActionSheetItem& item) {
        if (self) {
            self->actionSheetItemIndex(item.index());
        }
    });
    sheet->show();
}

void TallyListSelection::actionSheetItemIndex(int index) {
    if (!m_list || isRunning()) {
        return;
    }
    QPointer<TallyListSelection> self(this);
    switch (index) {
    case 1:
        confirm(QStringLiteral("确定 关闭 吗？"), [self] { self->updateOpenTally(0); });
        return;
    case 2:
        confirm(QStringLiteral("确定 开启 吗？"), [self] { self->updateOpenTally(1); });
        return;
    case 3:
        showDatePickerView();
        return;
    case 4:
        confirm(QStringLiteral("确定还原状态码为：未用 吗？"), [self] { self->updateState(); });
        return;
    case 5:
        GroupViewController::openFrom(m_list, false, [self](const std::shared_ptr<GroupModel>& group) {
            if (!self || !group) {
                return;
            }
            const QString name = group->name().value_or(QString());
            Log::write(QStringLiteral("GroupName:%1").arg(name));
            self->confirm(QStringLiteral("确定更换分组为：%1 吗？").arg(name),
                          [self, group] { self->updateGroupName(group); });
        });
        return;
    case 6:
    case 7:
        openEditor(index == 6);
        return;
    default:
        return;
    }
}

void TallyListSelection::openEditor(bool hint) {
    UINavigationController* nav = m_list->navigationController();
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
    // The editor takes the selection itself and leaves in it the codes it did not change.
    editor->setTempMultipleArray(m_list->tempMultipleArray());
    QPointer<TallyListViewController> list = m_list;
    editor->setCompleteBlock([list] {
        if (list) {
            list->loadTallyData();
        }
    });
    nav->pushViewController(editor, true);
}

std::optional<QDateTime> TallyListSelection::latestCreatetime(const RequestChain::CodeList& codes) {
    std::optional<QDateTime> latest;
    for (const auto& code : codes) {
        if (!code || !code->createtime()) {
            continue;
        }
        const auto created = Widgets::shareIntance().fixedDateTimeFromString(*code->createtime());
        if (created && (!latest || *created > *latest)) {
            latest = created;
        }
    }
    return latest;
}

void TallyListSelection::showDatePickerView() {
    if (!m_list || m_list->tempMultipleArray()->isEmpty()) {
        return;
    }
    const RequestChain::CodeList& selection = *m_list->tempMultipleArray();
    auto* picker = new CHDatePickerView;
    picker->setObjectName(QStringLiteral("endtimePicker"));
    picker->setDateTextShowType(0);
    picker->setPickerViewSeparatorColor(UIColor::lightGrayColor());
    picker->setTextColor(UIColor::blackColor());
    picker->labelTitle()->setText(QStringLiteral("请选择日期"));
    // The one time goes to every selected code: it may not precede the newest of them.
    picker->setMinimumDate(latestCreatetime(selection));
    // The run starts with the last selected code; the wheels start at its end time, else now.
    const auto& last = selection.last();
    if (const auto end = last->endtime() ? Widgets::shareIntance().fixedDateTimeFromString(*last->endtime())
                                         : std::nullopt) {
        picker->setDate(*end);
    }
    picker->setTextFont(UIFont::boldSystemFontOfSize(18));
    picker->setSingleRowTextFont(UIFont::systemFontOfSize(15));
    picker->setDateComponents({0, 1, 2, 3, 4});
    QPointer<TallyListSelection> self(this);
    picker->setDidSelectDateBlock([self](const QDateTime& date, const DateComponents& c) {
        Log::write(QStringLiteral("current DateStr:%1年%2月%3日%4时%5分%6秒")
                       .arg(c.year)
                       .arg(c.month)
                       .arg(c.day)
                       .arg(c.hour)
                       .arg(c.minute)
                       .arg(c.second));
        // The service reads Gregorian dates with Latin digits, whatever calendar the user has.
        const QString endtime = Widgets::shareIntance().fixedDateTimeString(date);
        Log::write(QStringLiteral("current Date:%1").arg(endtime));
        if (self) {
            self->updateEndDate(endtime);
        }
    });
    picker->show();
}

void TallyListSelection::confirm(const QString& message, std::function<void()> then) {
    if (!m_list) {
        return;
    }
    QPointer<TallyListSelection> self(this);
    AlertHelper::showAlertCntrollerWithViewController(
        m_list, 1, QString(), message,
        [self, then = std::move(then)](int index) {
            if (self && index == 1) {
                then();
            }
        },
        QStringLiteral("取消"), QStringLiteral("确定"));
}

void TallyListSelection::delTally() {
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
    // One run at a time; the codes are those selected at this moment, whatever happens later.
    if (!m_list || isRunning()) {
        return;
    }
    if (m_list->tempMultipleArray()->isEmpty()) {
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(noSelectionText));
        return;
    }
    setLocked(true);
    QPointer<TallyListSelection> self(this);
    auto chain = RequestChain::start(*m_list->tempMultipleArray(), std::move(operation),
                                     [self](const RequestChain::Outcome& outcome) {
                                         if (self) {
                                             self->runEnded(outcome);
                                         }
                                     });
    // A run that ended at once has already unlocked; keep only one still out.
    if (chain->isRunning()) {
        m_chain = std::move(chain);
    }
}

void TallyListSelection::runEnded(const RequestChain::Outcome& outcome) {
    m_chain.reset();
    setLocked(false);
    if (!m_list) {
        return;
    }
    if (outcome.result == RequestChain::Result::Finished) {
        m_list->tempMultipleArray()->clear();
        m_list->loadTallyData();
        return;
    }
    // Stopped early: the codes not changed stay selected (those the list still shows), so the
    // same operation can go on with them.
    *m_list->tempMultipleArray() = RequestChain::withoutDone(*m_list->tempMultipleArray(), outcome);
    syncMarks();
}

void TallyListSelection::setLocked(bool locked) {
    if (m_shortcutView) {
        for (int i = SelectAll; i <= Close; ++i) {
            if (UIButton* button = m_shortcutView->buttonAtIndex(i)) {
                button->setEnabled(!locked);
            }
        }
    }
}

void TallyListSelection::syncMarks() {
    if (!m_list || !m_list->itemTableView()) {
        return;
    }
    UITableView* table = m_list->itemTableView();
    if (!table->isEditing()) {
        return;
    }
    QSet<const TallyModel*> selected;
    for (const auto& code : *m_list->tempMultipleArray()) {
        selected.insert(code.get());
    }
    const auto& items = m_list->itemsArr();
    for (const IndexPath& path : table->indexPathsForSelectedRows()) {
        if (path.row < 0 || path.row >= items.size() || !selected.contains(items.at(path.row).get())) {
            table->deselectRowAtIndexPath(path, false);
        }
    }
    for (int row = 0; row < items.size(); ++row) {
        if (selected.contains(items.at(row).get())) {
            table->selectRowAtIndexPath(IndexPath::indexPathForRow(row, 0), false,
                                        UITableView::ScrollPosition::None);
        }
    }
}
