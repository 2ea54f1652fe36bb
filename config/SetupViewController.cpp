/*
 * Runs the configuration tab's root list of seven fixed rows: two carry switches and five open
 * editors or choice sheets. The service's common settings arrive through ScreenRequests on view
 * load, on each refreshServiceText notification and from the in-place retry; commonAnswered and
 * commonLoadFailed feed setCommonLoad, which shows or hides the failure footer and reloads the
 * table. The end-time tip keeps two values: m_endtip, the one last taken from the service, and
 * m_endtipAsked, fixed when the confirmation opens. shownEndtip picks between them while a change
 * is out, so each table rebuild draws the switch from this state and never from the switch's own
 * position. The code-prefix switch only writes to UserHandler's cache and sends no request.
 */
#include "config/SetupViewController.h"

#include "codes/GroupViewController.h"
#include "config/JumpViewController.h"
#include "config/LaunchCountViewController.h"
#include "config/NoticeViewController.h"
#include "config/TitleViewController.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/UserHandler.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/ListTableView.h"
#include "kit/views/LoadFailedNotice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableViewCell.h"

using namespace platform;

namespace {
// The load goes out as a GET with no parameters; the tip update goes out as a PUT that carries
// only the integer "endtip".
const QString commonLoadPath = QStringLiteral("/auth/queryCommonApi");
const QString endtipUpdatePath = QStringLiteral("/auth/updateCommonEndtipApi");
// Returned as every section's footer height by heightForFooterInSection, paired with the empty
// clear view from viewForFooterInSection.
constexpr double setupFooterHeight = 0.1;

// text is the row's title and detail the word at its right; both are read with QString::fromUtf8
// when a cell is built.
struct SetupRowText {
    const char* text;
    const char* detail;
};
// Rows 2 to 6: what they open and the word at their right.
constexpr SetupRowText setupEntryRows[] = {
    {"分组管理", "编辑"}, {"授权公告", "更新"}, {"授权统计", "查看"},
    {"弹窗标题", "修改"}, {"弹窗跳转", "设置"},
};
} // namespace

SetupViewController::SetupViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {
    // The tab shows the service's common settings: it follows every accepted change of them (the
    // popup title's editor among them, also when it was left before the answer came).
    NotificationCenter::defaultCenter().addObserver(this, AppNotifications::refreshServiceText(),
                                                    [this](const Notification&) { loadCommonData(); });
}

void SetupViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("配置"));
    view()->setBackgroundColor(UIColor::whiteColor());

    // The view's own bounds: it already ends above the tab bar and starts below the bar.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    view()->addSubview(m_itemTableView);
    // The footer needs m_itemTableView's bounds, so it is built after the table and before the
    // first load, so a failure of that load has a notice to show in.
    buildLoadFailedFooter();

    // m_commonLoad starts as Loading, so this first call leaves the state alone and the tip row
    // shows the loading text until an answer comes.
    loadCommonData();
}

// ------------------------------------------------------------------ requests

void SetupViewController::loadCommonData() {
    // A refused or failed load changes nothing and passes no overlay: the tab keeps what it
    // showed. Until one load has answered, though, the tip's switch has nothing to show, and the
    // tab says so in place with a way to load again.
    if (m_commonLoad == CommonLoad::Failed) {
        // Only Failed moves back to Loading: a reload after a success stays Loaded, so the switch
        // keeps showing its value while the new load is out.
        setCommonLoad(CommonLoad::Loading);
    }
    m_requests->load(
        ScreenRequests::Request::get(commonLoadPath), ScreenRequests::Feedback::quiet(),
        [this](const RequestAnswer& answer) { commonAnswered(answer); },
        [this](const ScreenRequests::NotAccepted& why) { commonLoadFailed(why.text); });
}

void SetupViewController::commonLoadFailed(const QString& reason) {
    // After a success a later failure is dropped whole: the reason is not stored, the footer stays
    // hidden and the loaded switch stays.
    if (m_commonLoad == CommonLoad::Loaded) {
        return;
    }
    // Stored before the state change because setCommonLoad reads m_commonLoadFailure when it shows
    // the notice.
    m_commonLoadFailure = reason;
    setCommonLoad(CommonLoad::Failed);
}

void SetupViewController::setCommonLoad(CommonLoad state) {
    m_commonLoad = state;
    // m_loadFailed is empty until viewDidLoad builds the footer; a state change before that only
    // records the state and redraws, and redraw skips a missing table.
    if (m_loadFailed) {
        if (state == CommonLoad::Failed) {
            m_loadFailed->show(m_commonLoadFailure);
        } else {
            m_loadFailed->hide();
        }
    }
    redraw();
}

void SetupViewController::buildLoadFailedFooter() {
    const double width = m_itemTableView->bounds().width();
    constexpr double margin = 15;
    constexpr double buttonHeight = 44;
    // Height is margin, text line, button, margin; with a 375-wide table the retry button sits at
    // x 15, y 15 plus lineHeight, 345 wide and 44 high.
    auto* footer =
        new UIView(QRectF(0, 0, width, margin + LoadFailedNotice::lineHeight + buttonHeight + margin));
    footer->setAutoresizingMask(UIView::FlexibleWidth);
    m_loadFailed.emplace(
        footer, QRectF(margin, margin + LoadFailedNotice::lineHeight, width - 2 * margin, buttonHeight), this,
        [this] { loadCommonData(); });
    // This is the table's own footer below all rows, apart from the per-section footers the
    // delegate returns.
    m_itemTableView->setTableFooterView(footer);
}

bool SetupViewController::isEndtipUpdateOut() const {
    return m_requests->isChanging();
}

void SetupViewController::commonAnswered(const RequestAnswer& answer) {
    const RootModelDictionary envelope = answer.dictionary();
    // An answer that is not a success is handled as a failed load, with the service's message or
    // refusedText; once loaded, commonLoadFailed ignores it.
    if (!envelope.isSuccess()) {
        commonLoadFailed(AnswerOverlay::refusalText(envelope, LoadFailedNotice::refusedText));
        return;
    }
    // If the data does not map, a default-constructed CommonModel is used, so the tip reads its
    // default and the title editor still gets a model.
    auto model = ModelMapper::objectWithJson<CommonModel>(envelope.data());
    if (!model) {
        model = std::make_shared<CommonModel>();
    }
    // Each successful load overwrites the kept tip; an accepted change sets it again in
    // endtipAccepted.
    m_endtip = model->endtip();
    m_commonModel = std::move(model);
    setCommonLoad(CommonLoad::Loaded);
}

void SetupViewController::switchEndtipChange(UISwitch*) {
    // One change at a time: while one is on its way the switch keeps showing the position being
    // saved, whatever the user taps.
    if (isEndtipUpdateOut()) {
        // The rebuild draws the switch from shownEndtip, which returns m_endtipAsked while the
        // change is out, so the user's tap is undone on screen.
        redraw();
        return;
    }
    // The question follows the kept value, not the switch, and what it names is what is sent.
    m_endtipAsked = m_endtip != 0 ? 0 : 1;
    const QString message = QStringLiteral("确定【 %1 】到期时间提示 吗？")
                                .arg(m_endtipAsked != 0 ? QStringLiteral("开启") : QStringLiteral("关闭"));
    // Cancel redraws so the switch, already flipped by the tap, goes back to the kept value.
    AlertHelper::confirm(
        this, message, [this] { updateEndtip(); }, [this] { redraw(); });
}

void SetupViewController::updateEndtip() {
    // Copied now and captured by the success callback, so what is kept afterwards is exactly the
    // value that went out.
    const int sent = m_endtipAsked;
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::spinner();
    feedback.success =
        AnswerOverlay::SuccessText::text(sent != 0 ? QStringLiteral("已开启") : QStringLiteral("已关闭"));
    feedback.refusalFallback = QStringLiteral("修改失败");
    // A refused or failed change leaves the switch showing the kept value again.
    m_requests->change(
        ScreenRequests::Request::put(endtipUpdatePath,
                                     ParameterSet().setInteger(QStringLiteral("endtip"), sent)),
        ChangeAnnouncement::Touch::ServiceTexts, feedback,
        [this, sent](const RequestAnswer&) { endtipAccepted(sent); },
        [this](ScreenRequests::NotAccepted) { redraw(); });
}

int SetupViewController::shownEndtip() const {
    // isEndtipUpdateOut is true while any change sent through m_requests is out; in this class
    // only the tip update is sent as a change.
    return isEndtipUpdateOut() ? m_endtipAsked : m_endtip;
}

void SetupViewController::endtipAccepted(int sent) {
    // The service has the value sent: keep it, whatever becomes of the load that follows the
    // announcement.
    m_endtip = sent;
    redraw();
}

void SetupViewController::switchMarkChange(UISwitch* sender) {
    // The switch's own position is the value: it is announced and cached on the device, and each
    // rebuild reads it back through getTallyMark.
    const bool on = sender->isOn();
    StatusOverlay::showSuccessWithStatus(on ? QStringLiteral("已开启") : QStringLiteral("已关闭"));
    UserHandler::shareIntance().cacheTallyMark(on);
}

void SetupViewController::redraw() {
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
}

// ------------------------------------------------------------------ sheets and pushes

void SetupViewController::doAuthNoticeType() {
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"), QStringList{QStringLiteral("全局公告"), QStringLiteral("分组公告")});
    // Index 1 opens the global editor and index 2 the group picker; any other index does nothing.
    sheet->setClickBlock(this, [this](const ActionSheetItem& item) {
        if (item.index() == 1) {
            openNoticePage();
        } else if (item.index() == 2) {
            openGroupNoticePage();
        }
    });
    sheet->show();
}

void SetupViewController::doAuthJumpType() {
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"), QStringList{QStringLiteral("全局跳转"), QStringLiteral("分组跳转")});
    sheet->setClickBlock(this, [this](const ActionSheetItem& item) {
        if (item.index() == 1) {
            openJumpPage();
        } else if (item.index() == 2) {
            openGroupJumpPage();
        }
    });
    sheet->show();
}

void SetupViewController::pushHidingTabBar(UIViewController* controller) {
    UINavigationController* nav = navigationController();
    // With no navigation controller nothing would take the new controller, so it is deleted here;
    // every caller hands over one made with new.
    if (!nav) {
        delete controller;
        return;
    }
    controller->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(controller, true);
}

void SetupViewController::openGroupList(bool fromEdit, GroupPicked picked) {
    // The picker closes itself before it hands over the group, so the editor that picked pushes
    // takes the list's place on this tab's stack.
    GroupViewController::openFrom(this, fromEdit, std::move(picked));
}

void SetupViewController::openGroupPage() {
    openGroupList(true, {});
}

void SetupViewController::openLaunchPage() {
    pushHidingTabBar(new LaunchCountViewController);
}

void SetupViewController::openTitlePage() {
    auto* editor = new TitleViewController;
    // The editor gets the last loaded model, which is null until a load of the common settings has
    // succeeded.
    editor->setModel(m_commonModel);
    pushHidingTabBar(editor);
}

void SetupViewController::openNoticePage() {
    auto* editor = new NoticeViewController;
    // 0 on the global path; the group path sets 1 together with the group.
    editor->setNoticeType(0);
    pushHidingTabBar(editor);
}

void SetupViewController::openGroupNoticePage() {
    openGroupList(false, [this](const std::shared_ptr<GroupModel>& group) {
        // A null group pushes nothing, so the tab is left as the picker found it.
        if (!group) {
            return;
        }
        // Logs the picked group's name, or an empty one when the group has none.
        Log::write(QStringLiteral("GroupName:%1").arg(group->name().value_or(QString())));
        auto* editor = new NoticeViewController;
        editor->setNoticeType(1);
        editor->setGmodel(group);
        pushHidingTabBar(editor);
    });
}

void SetupViewController::openJumpPage() {
    // No jump type is set here, so the global editor keeps its own default; the group path sets 1.
    pushHidingTabBar(new JumpViewController);
}

void SetupViewController::openGroupJumpPage() {
    openGroupList(false, [this](const std::shared_ptr<GroupModel>& group) {
        if (!group) {
            return;
        }
        Log::write(QStringLiteral("GroupName:%1").arg(group->name().value_or(QString())));
        auto* editor = new JumpViewController;
        editor->setJumpType(1);
        editor->setGmodel(group);
        pushHidingTabBar(editor);
    });
}

// ------------------------------------------------------------------ table

int SetupViewController::numberOfRowsInSection(UITableView*, int) {
    // RowCount is the enum's last entry, so every section has seven rows, EndtipRow 0 to JumpRow
    // 6.
    return RowCount;
}

UITableViewCell* SetupViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                            const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
    }
    // A reused cell may still carry another row's switch, arrow or detail text, so all three are
    // cleared before the row fills it.
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    cell->detailTextLabel()->setText(QString());
    const int row = indexPath.row;
    // Before the first successful load the tip row shows the load state as text instead of a
    // switch.
    if (row == EndtipRow && m_commonLoad != CommonLoad::Loaded) {
        // No switch shows a value that was never loaded: the row says where the load stands.
        cell->textLabel()->setText(QStringLiteral("到期时间提示"));
        cell->detailTextLabel()->setText(m_commonLoad == CommonLoad::Failed ? LoadFailedNotice::refusedText
                                                                            : QStringLiteral("正在加载..."));
        return cell;
    }
    if (row == EndtipRow || row == MarkRow) {
        // Each build redraws the switch from the kept value or the stored preference.
        const bool endtipRow = row == EndtipRow;
        cell->textLabel()->setText(endtipRow ? QStringLiteral("到期时间提示")
                                             : QStringLiteral("授权码开头标识"));
        // A new switch per build replaces the old accessory; the QPointer lets the target do
        // nothing once that switch has been destroyed.
        auto* toggle = new UISwitch(QRectF());
        toggle->setObjectName(endtipRow ? QStringLiteral("endtipSwitch") : QStringLiteral("markSwitch"));
        toggle->setOn(endtipRow ? shownEndtip() != 0 : UserHandler::shareIntance().getTallyMark());
        QPointer<UISwitch> sender(toggle);
        toggle->addTarget(this, [this, sender, endtipRow] {
            if (!sender) {
                return;
            }
            if (endtipRow) {
                switchEndtipChange(sender);
            } else {
                switchMarkChange(sender);
            }
        });
        cell->setAccessoryView(toggle);
        return cell;
    }
    // The entry table is indexed by row minus GroupRow: GroupRow 2 reads entry 0 (分组管理), JumpRow 6
    // reads entry 4 (弹窗跳转).
    if (row >= GroupRow && row < RowCount) {
        const SetupRowText& text = setupEntryRows[row - GroupRow];
        cell->textLabel()->setText(QString::fromUtf8(text.text));
        cell->detailTextLabel()->setText(QString::fromUtf8(text.detail));
        cell->setAccessoryType(UITableViewCell::AccessoryType::DisclosureIndicator);
    }
    return cell;
}

double SetupViewController::heightForFooterInSection(UITableView*, int) {
    return setupFooterHeight;
}

UIView* SetupViewController::viewForFooterInSection(UITableView*, int) {
    auto* footer = new UIView(QRectF());
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

void SetupViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // Deselected at once, so a row that only shows an overlay or opens a sheet does not stay
    // highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.row) {
    // Both switch rows only explain themselves here; any other row index falls through to default
    // and does nothing.
    case EndtipRow:
        // A tap on the row explains it; only the switch itself changes the setting.
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(endtipInfoText));
        break;
    case MarkRow:
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(markInfoText));
        break;
    case GroupRow:
        openGroupPage();
        break;
    case NoticeRow:
        doAuthNoticeType();
        break;
    case LaunchRow:
        openLaunchPage();
        break;
    case TitleRow:
        openTitlePage();
        break;
    case JumpRow:
        doAuthJumpType();
        break;
    default:
        break;
    }
}
