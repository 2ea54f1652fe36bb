#pragma once

#include "kit/services/RequestChain.h"
#include "kit/views/ShortcutView.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class GroupModel;
class TallyListViewController;

// The code list's multiple selection: the bar of six buttons above the tab bar, the selection in
// tap order (the list's tempMultipleArray), and the changes of every selected code.
//
// The service changes codes one at a time, so each change is a run of single-code requests
// (RequestChain) over the codes selected when the user confirmed, from the last selected one. One
// run at a time: while it is out, the bar and the rows take no taps and a further confirmation
// sends nothing. A run that ends early leaves selected, and marked, exactly the codes it did not
// change; a full run reloads the list.
class TallyListSelection : public QObject {
    Q_OBJECT
public:
    // The bar's buttons, in their order.
    enum Button { SelectAll = 0, Unselect, Copy, Delete, More, Close };
    // The app runs on phone-sized windows only.
    static constexpr double barHeight = 60;
    static constexpr double slideSeconds = 0.51;
    static constexpr const char* noSelectionText = "当前没有选中记录";

    explicit TallyListSelection(TallyListViewController* list);

    // Makes the bar, hidden below the list's view.
    void initShortcutView();
    ShortcutView* shortcutView() const { return m_shortcutView; }

    void editMultipleSelection();
    void cancelMultipleSelection();
    void showShortcutView();
    void hiddenShortcutView();
    void multipleSelectionSelecteAll();
    void multipleSelectionAllUnselect();
    void copyMultipleSelection();
    void deleteMultipleSelection();
    void moreOperationMultipleSelection();
    // The "更多" sheet's rows: 1 off, 2 on, 3 end time, 4 state, 5 group, 6 hint, 7 remark.
    void actionSheetItemIndex(int index);
    void showDatePickerView();

    // The runs, each over the codes selected now.
    void delTally();
    void updateOpenTally(int open);
    void updateEndDate(const QString& endtime);
    void updateState();
    void updateGroupName(const std::shared_ptr<GroupModel>& group);

    // A run is out: the bar and the rows are locked.
    bool isRunning() const { return m_chain && m_chain->isRunning(); }
    // Marks exactly the selected codes' rows (after a run, or when the list shows again).
    void syncMarks();
    // The end-time picker's lower bound: the latest creation time among the codes (none readable:
    // no bound).
    static std::optional<QDateTime> latestCreatetime(const RequestChain::CodeList& codes);
    // The frames of the bar, in the list's view.
    QRectF shownFrame() const;
    QRectF hiddenFrame() const;

private:
    void fitTableAboveShortcutView(bool barShown);
    void buttonPressed(int index);
    void confirm(const QString& message, std::function<void()> then);
    void startRun(RequestChain::Operation operation);
    void runEnded(const RequestChain::Outcome& outcome);
    void setLocked(bool locked);
    bool hasSelection();
    void openEditor(bool hint);

    QPointer<TallyListViewController> m_list;
    QPointer<ShortcutView> m_shortcutView;
    std::shared_ptr<RequestChain> m_chain;
};
