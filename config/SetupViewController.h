#pragma once

#include "kit/views/LoadFailedNotice.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CommonModel;
class GroupModel;
class RequestAnswer;
class ScreenRequests;
namespace platform {
class UISwitch;
} // namespace platform

// The root screen of the "配置" tab (configuration): the end-time tip that the service keeps, the
// code-prefix switch kept on the device, and the entries to the group list, the notice and jump
// button editors (global or per group), the launch statistics and the popup title editor.
//
// The common settings load once with the view, again after each accepted tip change and each time
// the title editor reports back; only the newest load counts. An accepted tip change keeps the
// value it sent, so a follow-up load that fails cannot leave the switch asking the service for the
// value it already has.
class SetupViewController : public platform::UIViewController,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate {
    Q_OBJECT
public:
    enum Row { EndtipRow, MarkRow, GroupRow, NoticeRow, LaunchRow, TitleRow, JumpRow, RowCount };
    using GroupPicked = std::function<void(const std::shared_ptr<GroupModel>& group)>;

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr const char* endtipInfoText =
        "支持授权码到期时间提示，默认关闭，若开启则在应用启动后弹出到期时间提示弹窗，3秒后自动消失。";
    static constexpr const char* markInfoText = "S-秒 / F-分 / H-时 / D-天 / W-周 / M-月 / Y-年";

    explicit SetupViewController(QObject* parent = nullptr);

    void viewDidLoad() override;

    void loadCommonData();
    void updateEndtip();
    void switchEndtipChange(platform::UISwitch* sender);
    void switchMarkChange(platform::UISwitch* sender);
    void doAuthNoticeType();
    void doAuthJumpType();
    void openGroupPage();
    void openLaunchPage();
    void openTitlePage();
    void openNoticePage();
    void openGroupNoticePage();
    void openJumpPage();
    void openGroupJumpPage();

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    // The end-time tip as last known from the service: 0 off, anything else on.
    int endtip() const { return m_endtip; }
    const std::shared_ptr<CommonModel>& commonModel() const { return m_commonModel; }
    bool isEndtipUpdateOut() const;
    // The tip as the switch shows it: the value being saved while a change is out, else the kept
    // one.
    int shownEndtip() const;
    // "加载失败" with a reload in place, shown while no load of the common settings has succeeded.
    const std::optional<LoadFailedNotice>& loadFailedNotice() const { return m_loadFailed; }

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForFooterInSection(platform::UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;

private:
    // Where the first load of the common settings stands; once loaded, a failed reload keeps
    // what was loaded.
    enum class CommonLoad { Loading, Loaded, Failed };

    void commonAnswered(const RequestAnswer& answer);
    void commonLoadFailed(const QString& reason);
    void setCommonLoad(CommonLoad state);
    void buildLoadFailedFooter();
    void endtipAccepted(int sent);
    void redraw();
    // Every way into the group list goes through here: management (fromEdit), or a picker whose
    // choice goes to picked after the list has closed.
    void openGroupList(bool fromEdit, GroupPicked picked);
    void pushHidingTabBar(platform::UIViewController* controller);

    QPointer<platform::UITableView> m_itemTableView;
    int m_endtip = 0;
    std::shared_ptr<CommonModel> m_commonModel;
    // The value the open confirmation asks for, fixed when it was asked.
    int m_endtipAsked = 1;
    ScreenRequests* m_requests;
    CommonLoad m_commonLoad = CommonLoad::Loading;
    QString m_commonLoadFailure;
    std::optional<LoadFailedNotice> m_loadFailed;
};
