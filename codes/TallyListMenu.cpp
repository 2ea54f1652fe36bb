/*
 * Backs the code list's plus-button menu: it places the pop-up under the plus button, sends each
 * tapped row to a group picker, a state sheet, the export or copy path, the selection toggle or
 * the batch page, and turns each choice into a filter on the list's model or one criterion
 * request. Every code set it names, its list path, delete path and naming parameter, comes from
 * the static state table or the single group set, so filters and deletes for a set always share
 * that set's parameter. Criterion requests go through one ScreenRequests owned by the menu, and
 * isOperationOut reports whether one is still unanswered.
 */
#include "codes/TallyListMenu.h"

#include "codes/BatchViewController.h"
#include "codes/GroupViewController.h"
#include "codes/TallyExporter.h"
#include "codes/models/TallyListModel.h"
#include "kit/models/GroupModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/HEMenu.h"
#include "kit/views/MenuView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"

using namespace platform;

namespace {
// Seconds between a "确定" answer and the step it starts; the group steps and the export or copy
// wait this long before running.
constexpr double menuConfirmDelay = 0.5;
// Where the arrow points when the plus button cannot be found (a list outside a navigation stack):
// this far in from the right edge, this far below the top of the screen's view.
constexpr double menuArrowInset = 35;
constexpr double menuArrowGap = 5;
} // namespace

// The menu is the host's child and owns its ScreenRequests, so both go away with the screen; host
// and model are held through QPointer and checked before use.
TallyListMenu::TallyListMenu(UIViewController* host, TallyListModel* model)
    : QObject(host), m_host(host), m_model(model), m_requests(new ScreenRequests(this)) {}

// True from the moment sendCriterion hands a request to ScreenRequests until it is answered; while
// true, a further send is dropped there.
bool TallyListMenu::isOperationOut() const {
    return m_requests->isChanging();
}

// Each row is {sheet title, list path, delete path, key, value, empty text}; for example "已用"
// lists through the state path with state=1, while "到期" has no key, so its path alone names the
// set.
const std::vector<TallyListMenu::CodeSet>& TallyListMenu::stateSets() {
    // A row does exactly what its line says, and nothing else: a row added here is listed and
    // deleted by its own paths; a sheet row not in this table does nothing.
    static const std::vector<CodeSet> sets = {
        {"到期", "/auth/tallyListByExpireApi", "/auth/deleteTallyByExpireApi", nullptr, 0, stateEmptyText},
        {"关闭", "/auth/tallyListByOpenApi", "/auth/deleteTallyByOpenApi", "open", 0, stateEmptyText},
        {"已用", "/auth/tallyListByStateApi", "/auth/deleteTallyByStateApi", "state", 1, stateEmptyText},
        {"未用", "/auth/tallyListByStateApi", "/auth/deleteTallyByStateApi", "state", 0, stateEmptyText},
    };
    return sets;
}

// The group set has no sheet title; its value 0 is never sent, because filterBy and deleteBy are
// handed the picked group's id instead.
const TallyListMenu::CodeSet& TallyListMenu::groupSet() {
    static const CodeSet set{
        nullptr,       "/auth/tallyListByGroupIDApi", "/auth/deleteTallyByGroupIDApi", "groupid", 0,
        groupEmptyText};
    return set;
}

// A row matches when its key equals key (qstrcmp treats two null keys as equal) and, for a
// non-null key, its value matches too. Tracing: ("state", 1) skips "到期" and "关闭" and returns "已用";
// (nullptr, 7) still returns "到期", since a null key ignores the value; ("state", 2) returns
// nullptr.
const TallyListMenu::CodeSet* TallyListMenu::stateSet(const char* key, int value) {
    for (const CodeSet& set : stateSets()) {
        if (qstrcmp(set.key, key) == 0 && (!key || set.value == value)) {
            return &set;
        }
    }
    return nullptr;
}

// One row per title, so the pop-up is nine rows high.
double TallyListMenu::menuHeight() {
    return itemTitles().size() * MenuView::rowHeight;
}

// The order must match the Item enum, because handleMenu turns the tapped index straight into an
// Item.
QStringList TallyListMenu::itemTitles() {
    return {QStringLiteral("分组查询"), QStringLiteral("分组还原"), QStringLiteral("分组删除"),
            QStringLiteral("状态查询"), QStringLiteral("状态删除"), QStringLiteral("导出记录"),
            QStringLiteral("复制记录"), QStringLiteral("多选操作"), QStringLiteral("批量删除")};
}

void TallyListMenu::showMenu() {
    if (!m_host || !m_model) {
        return;
    }
    // Opening the menu always leaves multiple selection first, so no row marks remain while a menu
    // item runs.
    m_model->setSelecting(false);
    // The screen's view starts below the navigation bar, so the arrow's tip sits just under the
    // bar, below the plus button's centre, in the view's own coordinates.
    UIView* view = m_host->view();
    // Fallback tip for a list outside a navigation stack: on a view 375 wide the arrow points at
    // (340, 5).
    QPointF point(view->bounds().width() - menuArrowInset, menuArrowGap);
    if (UINavigationController* nav = m_host->navigationController()) {
        UINavigationBar* bar = nav->navigationBar();
        if (UIButton* plus = bar ? bar->rightButton() : nullptr) {
            const QPointF below = view->mapFromGlobal(
                plus->mapToGlobal(QPointF(plus->rect().center().x(), plus->rect().bottom())));
            // The box hangs 20 points right of the tip: keep it inside the screen.
            point.setX(qMin(below.x(), view->bounds().width() - menuArrowInset));
            const QPointF barBottom = view->mapFromGlobal(bar->mapToGlobal(QPointF(0, bar->rect().height())));
            // The bar's bottom edge mapped into the view, clamped to 0 when the view starts below
            // the bar, and then dropped by the 5-point gap.
            point.setY(qMax(0.0, barBottom.y()) + menuArrowGap);
        }
    }
    HEMenu::shareManager().showPopMenuSelecteWithFrameWidth(menuWidth, menuHeight(), point, itemTitles(), {},
                                                            m_host, [this](int index) { handleMenu(index); });
}

void TallyListMenu::handleMenu(qint64 index) {
    if (!m_host || !m_model) {
        return;
    }
    switch (index) {
    case GroupQuery:
    case GroupReset:
    case GroupDelete:
        // Query, reset and delete all start with the group picker; the item goes along so the
        // picked group knows what to do.
        pickGroup(Item(index));
        return;
    case StateQuery:
        queryStateActionSheetView();
        return;
    case StateDelete:
        delStateActionSheetView();
        return;
    case Export:
    case Copy:
        exportOrCopy(Item(index));
        return;
    case MultipleSelection:
        // Switches the model's selection mode on or off; the list's selection controller reacts to
        // the model's signal.
        m_model->setSelecting(!m_model->isSelecting());
        return;
    case BatchDelete:
        openBatchPage();
        return;
    default:
        return;
    }
}

void TallyListMenu::pickGroup(Item item) {
    // The picker has closed itself when it hands over the group, so the question shows over the list.
    GroupViewController::openFrom(m_host, false, [this, item](const std::shared_ptr<GroupModel>& group) {
        if (!group) {
            return;
        }
        // A group without a name is shown and logged as an empty name; its id is still what the
        // request sends.
        const QString name = group->name().value_or(QString());
        Log::write(QStringLiteral("GroupName:%1").arg(name));
        if (item == GroupQuery) {
            loadTallyDataGroup(group);
            return;
        }
        const QString question = item == GroupReset
                                     ? QStringLiteral("确定还原分组【 %1 】全部状态：未用 吗？").arg(name)
                                     : QStringLiteral("确定删除【 %1 】分组全部授权码吗？").arg(name);
        // Query runs at once; reset and delete ask first, and only "确定" schedules the request
        // after the delay, with the menu as the step's context.
        confirm(question, [this, item, group] {
            MainQueue::after(menuConfirmDelay, this, [this, item, group] {
                if (item == GroupReset) {
                    updateTallyGroupState(group);
                } else {
                    deleteTallyGroup(group);
                }
            });
        });
    });
}

void TallyListMenu::queryStateActionSheetView() {
    stateSheet(false);
}

void TallyListMenu::delStateActionSheetView() {
    stateSheet(true);
}

void TallyListMenu::stateSheet(bool deleting) {
    QStringList titles;
    for (const CodeSet& set : stateSets()) {
        titles << QString::fromUtf8(set.title);
    }
    auto* sheet = ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), titles);
    sheet->setClickBlock(this, [this, deleting](const ActionSheetItem& item) {
        const int row = item.index();
        // Index 0 is the "取消" row, so the rows start at 1; any index outside 1 to the table's size
        // does nothing.
        if (row < 1 || row > int(stateSets().size())) {
            return;
        }
        const QString question = deleting ? QStringLiteral("确定删除【 %1 】状态全部授权码吗？")
                                          : QStringLiteral("确定查询【 %1 】状态全部授权码吗？");
        confirm(question.arg(item.title()), [this, deleting, row] {
            // Sheet row 3 maps to table entry 2, "已用", so a query filters with state=1 and a
            // delete sends state=1 to the state delete path.
            const CodeSet& set = stateSets()[std::size_t(row - 1)];
            deleting ? deleteBy(set, set.value) : filterBy(set, set.value);
        });
        Log::write(QStringLiteral("选择：%1").arg(row));
    });
    sheet->show();
}

void TallyListMenu::openBatchPage() {
    // Without a navigation controller the batch page cannot be pushed, so the item does nothing.
    if (!m_host->navigationController()) {
        return;
    }
    auto* batch = new BatchViewController;
    batch->setHidesBottomBarWhenPushed(true);
    m_host->navigationController()->pushViewController(batch, true);
}

void TallyListMenu::exportOrCopy(Item item) {
    // An empty list is refused before any question is asked.
    if (m_model->rows().isEmpty()) {
        StatusOverlay::showErrorWithStatus(QString::fromUtf8(noRecordsText));
        return;
    }
    const bool exporting = item == Export;
    const QString question = exporting ? QStringLiteral("确定导出【 当前显示 】的授权码记录吗？")
                                       : QStringLiteral("确定复制【 当前显示 】的授权码记录吗？");
    confirm(question, [this, exporting] {
        StatusOverlay::showWithStatus(exporting ? QStringLiteral("正在导出...")
                                                : QStringLiteral("正在复制..."));
        // The codes are read when the step runs: what the list shows then.
        MainQueue::after(menuConfirmDelay, this, [this, exporting] {
            // Host or model may have gone during the question and the delay; then nothing runs,
            // and the waiting overlay shown above is not replaced here.
            if (!m_model || !m_host) {
                return;
            }
            const auto& codes = m_model->rows();
            // The rows are checked again, because a load during the delay can leave the list
            // empty.
            if (codes.isEmpty()) {
                StatusOverlay::showErrorWithStatus(QString::fromUtf8(noRecordsText));
            } else if (exporting) {
                // The returned exporter is not kept here; it is parented to the host screen and
                // reports through its own overlay.
                TallyExporter::exportExcel(m_host, codes, TallyExporter::Source::List);
            } else {
                TallyExporter::copyTally(codes, TallyExporter::Source::List);
            }
        });
    });
}

void TallyListMenu::confirm(const QString& message, std::function<void()> then) {
    if (!m_host) {
        return;
    }
    // The menu is the host's child: bound to the host, the answer never outlives it.
    AlertHelper::confirm(m_host, message, std::move(then));
}

ParameterSet TallyListMenu::parametersOf(const CodeSet& set, int value) {
    ParameterSet parameters;
    // A set without a key sends no parameter, so "到期" lists and deletes with an empty parameter
    // set.
    if (set.key) {
        parameters.setInteger(QString::fromLatin1(set.key), value);
    }
    return parameters;
}

void TallyListMenu::filterBy(const CodeSet& set, int value) {
    if (m_model) {
        // Each filter is one load of the model, carrying the set's list path, its parameter and
        // the text shown when no codes come back.
        m_model->applyFilter(
            {QString::fromLatin1(set.listPath), parametersOf(set, value), QString::fromUtf8(set.emptyText)});
    }
}

void TallyListMenu::deleteBy(const CodeSet& set, int value) {
    // Deletes by criterion always use DELETE on the set's delete path, with "删除失败" as the text
    // shown when the refusal brings none of its own.
    sendCriterion({"DELETE", QString::fromLatin1(set.deletePath), parametersOf(set, value),
                   QStringLiteral("正在删除..."), QStringLiteral("删除失败")});
}

void TallyListMenu::loadTallyDataGroup(const std::shared_ptr<GroupModel>& group) {
    if (group) {
        filterBy(groupSet(), group->ID());
    }
}

void TallyListMenu::loadTallyExpire() {
    // A null key picks the row without a parameter, the expiry row.
    if (const CodeSet* set = stateSet(nullptr, 0)) {
        filterBy(*set, set->value);
    }
}

void TallyListMenu::loadTallyDataOpen() {
    if (const CodeSet* set = stateSet("open", 0)) {
        filterBy(*set, set->value);
    }
}

void TallyListMenu::loadTallyDataState(int state) {
    // Only 0 and 1 have rows; any other state finds no row and nothing is loaded.
    if (const CodeSet* set = stateSet("state", state)) {
        filterBy(*set, set->value);
    }
}

void TallyListMenu::deleteTallyGroup(const std::shared_ptr<GroupModel>& group) {
    if (group) {
        deleteBy(groupSet(), group->ID());
    }
}

void TallyListMenu::updateTallyGroupState(const std::shared_ptr<GroupModel>& group) {
    if (group) {
        // Resetting a group sends PUT with groupid set to the group's id plus state=0, on a path
        // of its own rather than the group set's paths.
        sendCriterion({"PUT", QStringLiteral("/auth/updateStateByGroupIDAndUIDApi"),
                       parametersOf(groupSet(), group->ID()).setInteger(QStringLiteral("state"), 0),
                       QStringLiteral("正在还原..."), QStringLiteral("还原失败")});
    }
}

void TallyListMenu::deleteTallyExpire() {
    if (const CodeSet* set = stateSet(nullptr, 0)) {
        deleteBy(*set, set->value);
    }
}

void TallyListMenu::deleteTallyOpen() {
    if (const CodeSet* set = stateSet("open", 0)) {
        deleteBy(*set, set->value);
    }
}

void TallyListMenu::deleteTallyState(int state) {
    if (const CodeSet* set = stateSet("state", state)) {
        deleteBy(*set, set->value);
    }
}

void TallyListMenu::sendCriterion(const Criterion& criterion) {
    // One criterion operation at a time: a second confirmation while one is out sends nothing.
    // The list reloads on the announcement of the accepted change, like every screen showing codes.
    ScreenRequests::Feedback feedback;
    // The waiting text shows while the request is out; the refusal fallback is used when a refusal
    // carries no text of its own.
    feedback.waiting = AnswerOverlay::WaitingText::text(criterion.waitingText);
    feedback.refusalFallback = criterion.refusalFallback;
    // The change is announced as touching codes, which is what makes the list and other screens
    // showing codes reload.
    m_requests->change({criterion.method, criterion.path, criterion.parameters, {}},
                       ChangeAnnouncement::Touch::Codes, feedback);
}
