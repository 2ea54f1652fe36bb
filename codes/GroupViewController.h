#pragma once

#include "platform/foundation/CoalescedCall.h"
#include "platform/foundation/ContextBound.h"

#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class GroupModel;
class RequestAnswer;
class ScreenRequests;
namespace platform {
struct HttpError;
} // namespace platform

// The groups of the customer, in two modes:
//  - management (fromEdit): a row offers rename and delete;
//  - picker (the default): a row closes the screen and hands its group to the complete block.
// In both the add button opens the group editor, and a pull-down reloads the list; a list that
// could not be loaded says so in the table.
//
// Screens that need it (the configuration tab, code generation, the record screen, the list
// menu) open it with openFrom.
class GroupViewController : public platform::UIViewController,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using GroupList = QList<std::shared_ptr<GroupModel>>;
    using CompleteBlock = std::function<void(const std::shared_ptr<GroupModel>& group)>;

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr double cellHeight = 44;
    static constexpr double deleteDelay = 0.5;
    static constexpr double reloadDelay = 0.51;
    static constexpr const char* notLoadedText = "分组加载失败，下拉可重新加载";
    static constexpr const char* loadFailedText = "加载失败，请稍后再试";

    explicit GroupViewController(QObject* parent = nullptr);

    // Pushes a group list on the opener's navigation stack, tab bar hidden. Picker mode hands the
    // chosen group to block (after the list has closed) while the opener is there, so what the
    // opener owns may use it unguarded; management mode takes no block.
    static GroupViewController* openFrom(platform::UIViewController* opener, bool fromEdit,
                                         CompleteBlock block = {});

    void setFromEdit(bool fromEdit) { m_fromEdit = fromEdit; }
    bool fromEdit() const { return m_fromEdit; }
    // The block gets the chosen group while context lives.
    void setCompleteBlock(const QObject* context, CompleteBlock block) {
        m_completeBlock = platform::boundTo(context, std::move(block));
    }

    void viewDidLoad() override;
    void loadGroupData();
    // Picker choice: closes the list, then hands over the group.
    void groupActionSheetViewOne(const std::shared_ptr<GroupModel>& group);
    // Management: the rename / delete sheet.
    void groupActionSheetViewTwo(const std::shared_ptr<GroupModel>& group);
    void rightBarButtonItemAction();
    void updateGroupName(const std::shared_ptr<GroupModel>& group);
    void deleteAuthGroupApi(const std::shared_ptr<GroupModel>& group);

    const GroupList& itemsArr() const { return m_itemsArr; }
    platform::UITableView* itemTableView() const { return m_itemTableView; }
    platform::RefreshHeader* refreshHeader() const { return m_header; }
    bool isLoading() const;

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::UITableView* tableView,
                                   const platform::IndexPath& indexPath) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForFooterInSection(platform::UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;

private:
    void groupsAnswered(const RequestAnswer& answer);
    // A change of groups was accepted somewhere: the list is loaded again a moment later, once.
    void groupsChanged();
    void loadEnded();
    // loaded: the rows are what the service gave; otherwise an empty table says the load failed.
    void updateEmptyState(bool loaded);
    void pushEditor(const std::shared_ptr<GroupModel>& group);

    QPointer<platform::UITableView> m_itemTableView;
    QPointer<platform::RefreshHeader> m_header;
    GroupList m_itemsArr;
    CompleteBlock m_completeBlock;
    bool m_fromEdit = false;
    ScreenRequests* m_requests;
    // The reload that follows accepted changes of groups, once for several in a row.
    platform::CoalescedCall m_reload;
};
