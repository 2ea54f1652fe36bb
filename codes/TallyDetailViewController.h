#pragma once

#include "platform/foundation/CoalescedCall.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CodeTextEditorViewController;
class GroupModel;
class RequestAnswer;
class ScreenRequests;
class TallyModel;
namespace platform {
class ParameterSet;
} // namespace platform

// The record of one code as fourteen labelled rows, and the place to change that one code: switch
// it on or off, give it a new end time, set its state back to unused, move it to another group,
// edit its hint or remark, copy its code text, or delete it.
//
// It shows the record its opener hands over and asks the service only after a change. A change
// counts only when the service accepts it (code 0): the request layer then announces it, so the
// code list and every other screen showing codes follow, whether or not this screen is still
// there. The record screen follows such announcements too, its own changes and those of the
// editors it opens among them: it reloads its record a moment later. A refusal or a failure says
// so and leaves the screen as it was. Reloads never mix: only the newest one's answer replaces the
// record. The opener's completion block runs only after an accepted delete, for the opener's own
// view, just before the screen closes.
class TallyDetailViewController : public platform::UIViewController,
                                  public platform::UITableViewDataSource,
                                  public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using CompleteBlock = std::function<void()>;

    // Sheet indexes of the actions (the right bar button's sheet uses exactly these).
    enum Action {
        ActionTallyText = 1,
        ActionOpen = 2,
        ActionEndTime = 3,
        ActionCopy = 4,
        ActionState = 5,
        ActionGroup = 6,
        ActionHint = 7,
        ActionRemark = 8,
        ActionDelete = 9,
    };

    explicit TallyDetailViewController(QObject* parent = nullptr);

    // Pushes the record screen of one code on the opener's stack, with the tab bar hidden; the
    // block runs after the code was deleted there. Nothing (nullptr) when the opener has no stack.
    static TallyDetailViewController* openFrom(platform::UIViewController* opener,
                                               std::shared_ptr<TallyModel> model, CompleteBlock block = {});

    void viewDidLoad() override;

    const std::shared_ptr<TallyModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<TallyModel> model);
    void setCompleteBlock(CompleteBlock block) { m_completeBlock = std::move(block); }

    void updateTableFooterView();
    void rightBarButtonItemAction();
    void showActionSheetView(const std::shared_ptr<TallyModel>& model);
    void delAction();
    void actionSheetItemIndex(int index, const std::shared_ptr<TallyModel>& model);

    void updateOpenTally(const std::shared_ptr<TallyModel>& model);
    void showDatePickerView(const std::shared_ptr<TallyModel>& model);
    void updateEndDate(const std::shared_ptr<TallyModel>& model, const QString& endtime);
    void pasteboardTally(const std::shared_ptr<TallyModel>& model);
    void updateState(const std::shared_ptr<TallyModel>& model);
    void showGroupPicker(const std::shared_ptr<TallyModel>& model);
    void updateGroupName(const std::shared_ptr<TallyModel>& model, const std::shared_ptr<GroupModel>& group);
    void showHintEditor(const std::shared_ptr<TallyModel>& model);
    void showRemarkEditor(const std::shared_ptr<TallyModel>& model);
    void delTally(const std::shared_ptr<TallyModel>& model);
    // Reloads the record from the service.
    void loadTallyData();

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    platform::UIButton* deleteButton() const { return m_deleteButton; }

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr const char* noteText = "注意：带 下划线 文字表示可以 编辑。";
    // Delay between an accepted answer and its follow-up (reload or close).
    static constexpr double followUpSeconds = 0.5;

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::UITableView* tableView,
                                   const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;

private:
    // A sheet with one action row; choosing it runs the action on the record shown then.
    void showSingleActionSheet(const QString& title, int action);
    // Asks "取消"/"确定" and runs confirmed on "确定".
    void confirm(const QString& message, std::function<void()> confirmed);
    // Sends one change of this code. A change whose request is still out is not sent again.
    void sendChange(const QString& path, const QByteArray& method, const platform::ParameterSet& parameters,
                    const QString& waitingText);
    // A change of codes was accepted somewhere: the record is reloaded a moment later, once.
    void codesChanged();
    // Opens a hint or remark editor for the code.
    void pushEditor(CodeTextEditorViewController* editor, const std::shared_ptr<TallyModel>& model);

    QPointer<platform::UITableView> m_itemTableView;
    QPointer<platform::UIButton> m_deleteButton;
    std::shared_ptr<TallyModel> m_model;
    CompleteBlock m_completeBlock;
    // Reloads share the load slot; each change has the slot of its operation.
    ScreenRequests* m_requests;
    // The reload that follows accepted changes, once for several in a row.
    platform::CoalescedCall m_reload;
};
