#pragma once

#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <QUrl>

namespace platform {
struct Notification;
}

// The root screen of the "产品" tab: the number of codes the customer manages, the support chat,
// the maker's web site and the app's version, with the disclaimer below. It sends no request: the
// count is the one the code list stored last, and the page redraws whenever "RefeshData_User" is
// posted, for as long as the page lives.
class UserViewController : public platform::UIViewController,
                           public platform::UITableViewDataSource,
                           public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit UserViewController(QObject* parent = nullptr);

    void viewDidLoad() override;

    // Redraws the rows (the observer of "RefeshData_User").
    void refeshUserData(const platform::Notification& notification);
    // Opens the support chat, or says which account to contact when nothing takes the link.
    void kefuQQ();
    // Opens the web site, or shows its address when nothing takes the link.
    void websit();

    platform::UITableView* itemTableView() const { return m_itemTableView; }
    platform::RefreshHeader* refreshHeader() const { return m_header; }
    platform::UILabel* disclaimerLabel() const { return m_disclaimerLabel; }

    // The support chat link for an account; the account is percent-encoded, so whatever it holds
    // stays one query value.
    static QUrl supportChatURL(const QString& account);

    static constexpr const char* cellIdentifier = "CellID";
    static constexpr const char* disclaimerText =
        "产品免责声明：\n本产品仅限专业工作人员内部授权码的测试管理，严禁用于非法用途，一切因使用本产品造成的"
        "财产损失或法律责任，本产品开发商概不负责，亦不承担任何法律责任。";

protected:
    int numberOfSectionsInTableView(platform::UITableView* tableView) override;
    int numberOfRowsInSection(platform::UITableView* tableView, int section) override;
    platform::UITableViewCell* cellForRowAtIndexPath(platform::UITableView* tableView,
                                                     const platform::IndexPath& indexPath) override;
    QString titleForHeaderInSection(platform::UITableView* tableView, int section) override;
    double heightForHeaderInSection(platform::UITableView* tableView, int section) override;
    double heightForFooterInSection(platform::UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::UITableView* tableView,
                                 const platform::IndexPath& indexPath) override;

private:
    // Hands the link to the app's opener; when nothing takes it, shows fallbackText in the info
    // overlay so that the user can still get there by hand.
    static void openLink(const QUrl& url, const QString& fallbackText);
    platform::UIView* makeDisclaimerFooter(double width);

    QPointer<platform::UITableView> m_itemTableView;
    QPointer<platform::RefreshHeader> m_header;
    QPointer<platform::UILabel> m_disclaimerLabel;
};
