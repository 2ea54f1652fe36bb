#pragma once

#include "kit/screenservices/RequestChain.h"
#include "kit/views/ShortcutView.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class GroupModel;
class TallyListModel;
namespace platform {
class UITableView;
class UIViewController;
} // namespace platform

// The code list's multiple selection: the bar of six buttons above the tab bar, the marks of the
// selected rows, and the changes of every selected code. The selection itself, in tap order, and
// selection mode are the list model's; this shows them and works on them.
//
// The service changes codes one at a time, so each change is a run of single-code requests over
// the codes selected when the user confirmed, from the last selected one (TallySelectionRun). One
// run at a time, the editors' included: while it is out, the bar and the rows take no taps and a
// further confirmation sends nothing. A run that ends early leaves selected, and marked, exactly
// the codes it did not change; the list reloads after a full run.
class TallyListSelection : public QObject {
    Q_OBJECT
public:
    // The bar's buttons, in their order.
    enum Button { SelectAll = 0, Unselect, Copy, Delete, More, Close };
    // The app runs on phone-sized windows only.
    static constexpr double barHeight = 60;
    static constexpr double slideSeconds = 0.51;

    // host: the list's screen, over which the bar, alerts and editors show.
    TallyListSelection(platform::UIViewController* host, TallyListModel* model, platform::UITableView* table);

    // Makes the bar, hidden below the list's view.
    void initShortcutView();
    ShortcutView* shortcutView() const { return m_shortcutView; }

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

    // A run is out (the list's own or an editor's): the bar and the rows are locked.
    bool isRunning() const;
    // Marks exactly the selected codes' rows (after a run, or when the list shows again).
    void syncMarks();
    // The end-time picker's lower bound: the latest creation time among the codes (none readable:
    // no bound).
    static std::optional<QDateTime> latestCreatetime(const QList<std::shared_ptr<TallyModel>>& codes);
    // The frames of the bar, in the list's view.
    QRectF shownFrame() const;
    QRectF hiddenFrame() const;

private:
    void fitTableAboveShortcutView(bool barShown);
    void selectingChanged(bool selecting);
    void buttonPressed(int index);
    void confirm(const QString& message, std::function<void()> then);
    void startRun(RequestChain::Operation operation);
    void setLocked(bool locked);
    bool hasSelection();
    void openEditor(bool hint);

    QPointer<platform::UIViewController> m_host;
    QPointer<TallyListModel> m_model;
    QPointer<platform::UITableView> m_table;
    QPointer<ShortcutView> m_shortcutView;
};
