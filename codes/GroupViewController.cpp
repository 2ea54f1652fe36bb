/*
 * Lists the service's groups in a table and either hands a tapped group back to the screen that
 * opened it or, in edit mode, offers to rename or delete it. loadGroupData fetches the list
 * through ScreenRequests when the view loads, on a pull of the refresh header and, through a
 * delayed reload, when the refreshGroup notification arrives; its outcome replaces the rows and
 * settles the footer. Adding and renaming push an EditGroupViewController, and a delete is a
 * change request announced to the group and code lists; neither edits the rows here directly.
 */
#include "codes/GroupViewController.h"

#include "codes/EditGroupViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/RootModelDictionary.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/ListTableView.h"
#include "kit/views/ScreenClosing.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

using namespace platform;

GroupViewController::GroupViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)),
      m_reload(this, reloadDelay, [this] { loadGroupData(); }) {
    // The observer is added at construction, before any view exists; the steps after a load check
    // the table and header for null.
    NotificationCenter::defaultCenter().addObserver(this, AppNotifications::refreshGroup(),
                                                    [this](const Notification&) { groupsChanged(); });
}

GroupViewController* GroupViewController::openFrom(UIViewController* opener, bool fromEdit,
                                                   CompleteBlock block) {
    // Without an opener or its navigation controller nothing is pushed and nullptr is returned.
    UINavigationController* nav = opener ? opener->navigationController() : nullptr;
    if (!nav) {
        return nullptr;
    }
    auto* groups = new GroupViewController;
    groups->setHidesBottomBarWhenPushed(true);
    groups->setFromEdit(fromEdit);
    // In edit mode no block is kept: taps then open the edit/delete sheet instead of returning a
    // group.
    if (!fromEdit) {
        groups->setCompleteBlock(opener, std::move(block));
    }
    nav->pushViewController(groups, true);
    return groups;
}

void GroupViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("分组管理"));
    // The list starts empty, so the table shows no rows until the first answer.
    m_itemsArr.clear();

    m_itemTableView = ListTableView::make(view()->bounds(), this, this, QStringLiteral("groupTableView"));
    // A short or empty list can still be pulled down to load again.
    m_itemTableView->setAlwaysBounceVertical(true);
    view()->addSubview(m_itemTableView);

    // The header's pull calls the same loadGroupData as the first load and the delayed reload.
    m_header = RefreshHeader::attach(m_itemTableView, this, [this] { loadGroupData(); });
    // A pull supersedes the load that is out.

    navigationItem()->setRightBarButtonItem(
        new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, this, [this] { rightBarButtonItemAction(); }));

    // The first load starts as soon as the view is built.
    loadGroupData();
}

bool GroupViewController::isLoading() const {
    return m_requests->isLoading();
}

void GroupViewController::loadGroupData() {
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在努力加载..."));
    feedback.refusalFallback = QString::fromUtf8(loadFailedText);
    feedback.failure = AnswerOverlay::FailureText::text(QString::fromUtf8(loadFailedText));
    // Accepted answers go to groupsAnswered; any other outcome ends the pull and shows the
    // not-loaded label when no rows are held.
    m_requests->load(
        ScreenRequests::Request::get(QStringLiteral("/auth/groupListApi")), feedback,
        [this](const RequestAnswer& answer) { groupsAnswered(answer); },
        [this](ScreenRequests::NotAccepted) {
            loadEnded();
            updateEmptyState(false);
        });
}

void GroupViewController::groupsChanged() {
    // Several changes in a row bring one reload, a moment later, so that the change's own message
    // is read before the reload's waiting text replaces it.
    m_reload.request();
}

void GroupViewController::groupsAnswered(const RequestAnswer& answer) {
    loadEnded();
    // An array that does not map gives an empty list, which clears the rows.
    m_itemsArr = ModelMapper::arrayWithJson<GroupModel>(answer.array().data()).value_or(GroupList());
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
    // A loaded list, even an empty one, gets the plain footer, never the not-loaded label.
    updateEmptyState(true);
}

void GroupViewController::loadEnded() {
    if (m_header) {
        m_header->endRefreshing();
    }
}

void GroupViewController::updateEmptyState(bool loaded) {
    if (!m_itemTableView) {
        return;
    }
    // The label shows only when no load succeeded and no rows are held; a failed reload over
    // existing rows keeps them and the plain footer.
    if (loaded || !m_itemsArr.isEmpty()) {
        // An empty view keeps separator lines from showing below the last row.
        m_itemTableView->setTableFooterView(new UIView(QRectF()));
        return;
    }
    auto* label = new UILabel(QRectF(0, 0, view()->bounds().width(), 120));
    label->setObjectName(QStringLiteral("groupEmptyLabel"));
    label->setText(QString::fromUtf8(notLoadedText));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(UIFont::systemFontOfSize(17));
    label->setBackgroundColor(UIColor::colorWithWhite(0.95));
    label->setTextColor(UIColor::colorWithWhite(0.5));
    m_itemTableView->setTableFooterView(label);
}

void GroupViewController::groupActionSheetViewOne(const std::shared_ptr<GroupModel>& group) {
    // The list closes first, so a block that pushes a screen pushes it on the opener's stack.
    const CompleteBlock complete = m_completeBlock;
    ScreenClosing::popIfOnTop(this);
    if (complete) {
        complete(group);
    }
}

void GroupViewController::groupActionSheetViewTwo(const std::shared_ptr<GroupModel>& group) {
    auto* sheet = ActionSheetView::initWithCancleTitle(
        QStringLiteral("取消"), QStringList{QStringLiteral("编辑"), QStringLiteral("删除")});
    sheet->setObjectName(QStringLiteral("groupActionSheet"));
    // The group is held by shared pointer, so the sheet and the confirmation act on the tapped
    // group even if the rows are replaced meanwhile.
    sheet->setClickBlock(this, [this, group](const ActionSheetItem& item) {
        if (item.index() == 1) {
            updateGroupName(group);
        } else if (item.index() == 2) {
            // Deleting asks first, naming the group; only a confirmation sends the delete.
            AlertHelper::confirm(
                this, QStringLiteral("确定删除【 %1 】吗？").arg(group->name().value_or(QString())),
                [this, group] { deleteAuthGroupApi(group); });
        }
    });
    sheet->show();
}

void GroupViewController::rightBarButtonItemAction() {
    // A null model makes the editor add a group rather than rename one.
    pushEditor(nullptr);
}

void GroupViewController::updateGroupName(const std::shared_ptr<GroupModel>& group) {
    pushEditor(group);
}

void GroupViewController::pushEditor(const std::shared_ptr<GroupModel>& group) {
    UINavigationController* nav = navigationController();
    // Without a navigation controller no editor opens.
    if (!nav) {
        return;
    }
    auto* editor = new EditGroupViewController;
    editor->setHidesBottomBarWhenPushed(true);
    // What the editor adds or renames is announced: this list follows it, also when the editor was
    // left before the answer came.
    editor->setModel(group);
    nav->pushViewController(editor, true);
}

void GroupViewController::deleteAuthGroupApi(const std::shared_ptr<GroupModel>& group) {
    // A null group has no id to send, so nothing goes out.
    if (!group) {
        return;
    }
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在删除..."));
    feedback.refusalFallback = QStringLiteral("删除失败");
    // The codes of the group lose it: they change too. The group lists follow the announcement.
    ScreenRequests::Request request =
        ScreenRequests::Request::del(QStringLiteral("/auth/deleteGroupApi"),
                                     ParameterSet().setInteger(QStringLiteral("groupid"), group->ID()));
    // The pause lets the confirmation close; the delete goes out even if the user leaves the
    // list meanwhile.
    request.pauseSeconds = deleteDelay;
    // No completion is given: the answer's waiting and refusal texts come from the feedback, and
    // the rows here are not edited directly.
    m_requests->change(request, ChangeAnnouncement::Touch::Groups | ChangeAnnouncement::Touch::Codes,
                       feedback);
}

int GroupViewController::numberOfRowsInSection(UITableView*, int) {
    // The count follows m_itemsArr, which only groupsAnswered replaces.
    return int(m_itemsArr.size());
}

UITableViewCell* GroupViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                            const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCell::Style::Default, identifier);
        cell->setAccessoryType(UITableViewCell::AccessoryType::DisclosureIndicator);
    }
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::None);
    // The row lies within the list because the row count comes from the same list.
    const auto& group = m_itemsArr.at(indexPath.row);
    cell->textLabel()->setText(group->name().value_or(QString()));
    return cell;
}

double GroupViewController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return cellHeight;
}

double GroupViewController::heightForFooterInSection(UITableView*, int) {
    // A near-zero footer height, paired with an empty clear footer view.
    return 0.1;
}

UIView* GroupViewController::viewForFooterInSection(UITableView*, int) {
    auto* footer = new UIView(QRectF());
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

void GroupViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside the list is ignored before at() could read past it.
    if (indexPath.row < 0 || indexPath.row >= m_itemsArr.size()) {
        return;
    }
    const std::shared_ptr<GroupModel> group = m_itemsArr.at(indexPath.row);
    // fromEdit set in openFrom decides between the edit/delete sheet and handing the group back.
    if (m_fromEdit) {
        groupActionSheetViewTwo(group);
    } else {
        groupActionSheetViewOne(group);
    }
}
