#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class RequestAnswer;
class ScreenRequests;
class TallyModel;

// Looks codes up on the service by a typed text and opens a found code's record. The screen draws
// its own header (search field and "取消") in place of the navigation bar, which it hides while it
// is on top.
//
// Searches never mix: only the answer of the newest search is shown, so the results always belong
// to the last text sent. A refused search shows the service's reason and leaves an empty table
// that says so; a failed one says so and keeps the results shown.
class SearchViewController : public platform::UIViewController,
                             public platform::UITableViewDataSource,
                             public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    explicit SearchViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void initNavSearchView();
    // Closes the keyboard and searches for the field's text.
    void loadTallyData();
    void searchData(const QString& key);
    void openTallyDetailPage(const std::shared_ptr<TallyModel>& model);
    void navClose();

    platform::UITextField* searchTxtField() const { return m_searchTxtField; }
    platform::UITableView* itemTableView() const { return m_itemTableView; }
    platform::UIButton* cancelButton() const { return m_cancelButton; }
    const TallyList& itemsArr() const { return m_itemsArr; }
    // The text under the rows (the count, or why there are none); empty before the first answer.
    QString footerText() const;

    static constexpr const char* cellIdentifier = "CellIdentifierID_S";
    static constexpr double headerContentHeight = 60;
    static constexpr const char* refusedText = "抱歉，没有搜到相关信息";
    static constexpr const char* emptyResultText = "抱歉，搜索结果为空";

protected:
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::UITableView* tableView, platform::UITableViewCell* cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;
    // A tap beside the field closes the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void searchAnswered(const RequestAnswer& answer);
    // A change of codes was accepted somewhere: the last search runs again.
    void codesChanged();
    // A strip with the count under the rows.
    void showCountFooter(int count);
    // The whole table area saying why there are no rows.
    void showEmptyFooter(const QString& text);

    QPointer<platform::UITextField> m_searchTxtField;
    QPointer<platform::UITableView> m_itemTableView;
    QPointer<platform::UIButton> m_cancelButton;
    TallyList m_itemsArr;
    // The text of the last search sent (none yet: nothing to run again).
    std::optional<QString> m_searchedKey;
    ScreenRequests* m_requests;
};
