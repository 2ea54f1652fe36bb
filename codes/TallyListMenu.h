#pragma once

#include "platform/foundation/ParameterSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class GroupModel;
class ScreenRequests;
class TallyListModel;
namespace platform {
class UIViewController;
}

// The code list's menu behind its plus button: the filters by group, expiry, switch and state,
// the deletes by the same criteria and the group's state reset, the export and copy of the codes
// shown, and the ways into multiple selection and the batch delete page.
//
// It works on the list's model: a filter is a load of the model (the newest load wins, pages and
// filters alike), multiple selection is the model's mode. A criterion operation is confirmed
// first, sends one request, and only an accepted one reloads the list; while it is out, another
// confirmation is ignored.
class TallyListMenu : public QObject {
    Q_OBJECT
public:
    // The menu's items, in their order.
    enum Item {
        GroupQuery = 0,
        GroupReset,
        GroupDelete,
        StateQuery,
        StateDelete,
        Export,
        Copy,
        MultipleSelection,
        BatchDelete,
    };
    static constexpr double menuWidth = 120;
    static constexpr const char* noRecordsText = "暂无授权码记录";
    static constexpr const char* groupEmptyText = "暂无该组的授权码，下拉加载全部";
    static constexpr const char* stateEmptyText = "暂无此状态授权码，下拉加载全部";

    // host: the list's screen, over which the menu, sheets and alerts show.
    TallyListMenu(platform::UIViewController* host, TallyListModel* model);

    static QStringList itemTitles();
    // Every item in sight, one row each.
    static double menuHeight();

    // A set of codes the menu names: one row of the state sheets, or the group picked. It lists its
    // codes (a filter) and deletes them; the group's codes can also go back to unused.
    struct CodeSet {
        // The state sheets' row; the group's set has none.
        const char* title;
        const char* listPath;
        const char* deletePath;
        // The parameter that names the set, with its value; none when the path alone does. The
        // group's set takes the group's id.
        const char* key;
        int value;
        const char* emptyText;
    };
    // The state sheets' rows, in their order (from index 1, below "取消").
    static const std::vector<CodeSet>& stateSets();
    static const CodeSet& groupSet();

    // Shows the menu with its arrow at the list's plus button.
    void showMenu();
    void handleMenu(qint64 index);

    // Filters.
    void loadTallyDataGroup(const std::shared_ptr<GroupModel>& group);
    void loadTallyExpire();
    void loadTallyDataOpen();
    void loadTallyDataState(int state);
    void queryStateActionSheetView();
    void delStateActionSheetView();

    // Criterion operations.
    void deleteTallyGroup(const std::shared_ptr<GroupModel>& group);
    void updateTallyGroupState(const std::shared_ptr<GroupModel>& group);
    void deleteTallyExpire();
    void deleteTallyOpen();
    void deleteTallyState(int state);

    // A criterion operation was confirmed and has not been answered yet.
    bool isOperationOut() const;

private:
    struct Criterion {
        QByteArray method;
        QString path;
        platform::ParameterSet parameters;
        QString waitingText;
        QString refusalFallback;
    };
    void sendCriterion(const Criterion& criterion);
    // The set's own parameter (the group's id for the group's set).
    static platform::ParameterSet parametersOf(const CodeSet& set, int value);
    void filterBy(const CodeSet& set, int value);
    void deleteBy(const CodeSet& set, int value);
    // The state sheets' row whose parameter is key=value (the row without one for no key); none
    // for another value.
    static const CodeSet* stateSet(const char* key, int value);
    // Asks "取消"/"确定" over the list; only "确定" runs then.
    void confirm(const QString& message, std::function<void()> then);
    void pickGroup(Item item);
    void stateSheet(bool deleting);
    void exportOrCopy(Item item);
    void openBatchPage();

    QPointer<platform::UIViewController> m_host;
    QPointer<TallyListModel> m_model;
    ScreenRequests* m_requests = nullptr;
};
