#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class TallyModel;

// "结果": the per-code results of one batch delete, in the service's order, under a count line.
// It shows what its opener set and never asks the service anything.
class BatchListViewController : public platform::UIViewController,
                                public platform::UITableViewDataSource,
                                public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    explicit BatchListViewController(QObject* parent = nullptr);

    void viewDidLoad() override;

    void setItemsArr(const TallyList& items) { m_itemsArr = items; }
    const TallyList& itemsArr() const { return m_itemsArr; }
    platform::UITableView* itemTableView() const { return m_itemTableView; }

    struct Counts {
        int total = 0;
        int deleted = 0;
        int notDeleted = 0;
    };
    // Only the service's exact "删除成功" counts as deleted.
    Counts counts() const;
    // The count line above the rows.
    QString sectionHeaderText() const;

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr const char* deletedText = "删除成功";
    static constexpr double headerHeight = 35;

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    double heightForHeaderInSection(platform::UITableView* tableView, int section) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForHeaderInSection(platform::UITableView* tableView, int section) override;
    platform::UIView* viewForFooterInSection(platform::UITableView* tableView, int section) override;

private:
    TallyList m_itemsArr;
    QPointer<platform::UITableView> m_itemTableView;
};
