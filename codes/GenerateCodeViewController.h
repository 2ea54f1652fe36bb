#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class GroupModel;
class RequestAnswer;
class ScreenRequests;
class TallyModel;
namespace platform {
struct HttpError;
}

// The root screen of the "生成" tab: the customer picks a duration, a unit, a group and a count,
// confirms, and the service makes that many new codes. The codes of the last successful
// generation stay here for export and copy, offered by a sheet that opens after each generation
// and from the add button.
//
// One generation at a time: while a request is out the confirm button does nothing, so two
// answers can never race to replace the last generation.
class GenerateCodeViewController : public platform::UIViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr double cellHeight = 44;
    // Tall enough to hold the tip under the button (at 80, 30 high): a footer clips what lies
    // past its edge.
    static constexpr double footerHeight = 110;
    // The waiting text of export and copy is on screen this long before the work starts.
    static constexpr double handOffDelay = 0.5;
    static constexpr const char* tipText =
        "提示：点击右上角 + ，支持【 导出 】和【 复制 】最近一次生成的授权码。";

    explicit GenerateCodeViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    // A generation answered while the user was elsewhere offers its sheet now.
    void viewDidAppear(bool animated) override;

    // The choice sheets of rows 0, 1 and 3, and the group picker of row 2.
    void durationActionSheetView();
    void unitActionSheetView();
    void groupActionSheetView();
    void countActionSheetView();
    // The footer's "确定": asks, then generates (ignored while a generation is out).
    void createAction();
    void insertTallyUnit(const QString& unit, qint64 duration, qint64 count, qint64 groupid, bool mark,
                         bool hint);
    void rightBarButtonItemAction();
    // The "导出" / "复制" sheet over the last generation.
    void showActionSheetView();
    bool isSheetWaiting() const { return m_sheetWaiting; }
    void exportExcel();
    void copyTally();

    // The fixed choices; unitArr and unitNameArr run in parallel.
    static const QStringList& durationArr();
    static const QStringList& unitArr();
    static const QStringList& unitNameArr();
    static const QStringList& countArr();

    qint64 duration() const { return m_duration; }
    const QString& unit() const { return m_unit; }
    const QString& unitName() const { return m_unitName; }
    qint64 groupid() const { return m_groupid; }
    const QString& groupName() const { return m_groupName; }
    qint64 count() const { return m_count; }
    const TallyList& itemsArr() const { return m_itemsArr; }
    bool isGenerating() const;
    platform::UITableView* itemTableView() const { return m_itemTableView; }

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
    // A sheet of the given rows whose choice (counted from 0) goes to chosen.
    void showChoiceSheet(const QString& name, const QStringList& titles,
                         std::function<void(int position)> chosen);
    void generationAccepted(const RequestAnswer& answer);
    void reloadRows();

    QPointer<platform::UITableView> m_itemTableView;
    TallyList m_itemsArr;
    qint64 m_duration = 1;
    QString m_unit = QStringLiteral("day");
    QString m_unitName = QStringLiteral("天 - D");
    qint64 m_groupid = -1;
    QString m_groupName = QStringLiteral("请选择");
    qint64 m_count = 1;
    // The last generation's sheet is still to be shown: its answer came while the screen was out
    // of sight (another tab, a pushed screen), where it would have offered its codes over that one.
    bool m_sheetWaiting = false;
    ScreenRequests* m_requests;
};
