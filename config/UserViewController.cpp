/*
 * Shows a two-section table. Section 0 holds the managed count from UserHandler; section 1 holds
 * the support, web site and version rows. The controller is its own data source and delegate.
 * userRowAt maps an index path to a UserRow for both cell setup and selection, so the row order is
 * defined in one place and must agree with the section and row counts. viewDidLoad registers an
 * observer that reloads the table and attaches a pull header that only reloads. It also sets the
 * disclaimer as the table footer. The support and web site rows build a URL and pass it to
 * openLink, which shows a fallback text when opening fails.
 */
#include "config/UserViewController.h"

#include "kit/screenservices/Widgets.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/UserHandler.h"
#include "kit/views/ListTableView.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

using namespace platform;

namespace {
constexpr double userHeaderHeight = 40;
constexpr double userFooterHeight = 80;
// The label starts 30 points down and is 250 tall, so it ends exactly at this 280-point footer's
// bottom (30 + 250).
constexpr double disclaimerFooterHeight = 280;

// None stands for any index path outside the rows below; cells show it blank and a tap on it does
// nothing.
enum class UserRow { Count, Support, Website, Version, None };

// For example, (0,0) gives Count, (1,2) gives Version, and (0,1) or (2,0) give None.
UserRow userRowAt(const IndexPath& indexPath) {
    if (indexPath.section == 0 && indexPath.row == 0) {
        return UserRow::Count;
    }
    if (indexPath.section == 1) {
        switch (indexPath.row) {
        case 0:
            return UserRow::Support;
        case 1:
            return UserRow::Website;
        case 2:
            return UserRow::Version;
        default:
            break;
        }
    }
    return UserRow::None;
}
} // namespace

UserViewController::UserViewController(QObject* parent) : UIViewController(parent) {}

void UserViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("产品"));

    // Observed by the page itself, so the observation ends with the page: the frames of earlier
    // unlocks leave no observers behind.
    NotificationCenter::defaultCenter().addObserver(
        this, AppNotifications::refreshUser(),
        [this](const Notification& notification) { refeshUserData(notification); });

    // The view's own bounds: the navigation and tab bars already take their share of the screen.
    m_itemTableView = ListTableView::make(view()->bounds(), this, this);
    view()->addSubview(m_itemTableView);

    // Nothing to fetch: a pull only redraws what is stored.
    m_header = RefreshHeader::attach(m_itemTableView, this, [this] {
        // Both are checked because the closure may run after the table or header is gone.
        if (m_itemTableView) {
            m_itemTableView->reloadData();
        }
        if (m_header) {
            m_header->endRefreshing();
        }
    });

    m_itemTableView->setTableFooterView(makeDisclaimerFooter(m_itemTableView->bounds().width()));
}

UIView* UserViewController::makeDisclaimerFooter(double width) {
    auto* footer = new UIView(QRectF(0, 0, width, disclaimerFooterHeight));
    footer->setBackgroundColor(UIColor::colorWithWhite(0.95));
    // 20 points of margin on each side, hence width - 40.
    auto* label = new UILabel(QRectF(20, 30, width - 40, 250), footer);
    label->setObjectName(QStringLiteral("disclaimerLabel"));
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::darkGrayColor());
    // Zero lines lets the disclaimer wrap over as many lines as it needs.
    label->setNumberOfLines(0);
    label->setText(QString::fromUtf8(disclaimerText));
    Widgets::shareIntance().changeLineSpaceForLabel(label, 10);
    // Kept so disclaimerLabel() can reach the label after the footer is handed to the table.
    m_disclaimerLabel = label;
    return footer;
}

void UserViewController::refeshUserData(const Notification&) {
    if (m_itemTableView) {
        m_itemTableView->reloadData();
    }
}

QUrl UserViewController::supportChatURL(const QString& account) {
    // Percent-encoding keeps the account a single query value, so an account "a&b" becomes
    // "a%26b".
    const QByteArray link =
        "mqq://im/chat?chat_type=wpa&uin=" + QUrl::toPercentEncoding(account) + "&version=1&src_type=web";
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void UserViewController::kefuQQ() {
    const QString account = BuildSettings::supportAccount();
    openLink(supportChatURL(account), QStringLiteral("无法打开客服会话，请添加客服账号：%1").arg(account));
}

void UserViewController::websit() {
    const QString address = BuildSettings::websiteUrl();
    // The fallback repeats the address, so the user can still enter it by hand if the open fails.
    openLink(QUrl(address, QUrl::StrictMode),
             QStringLiteral("无法打开官网，请在浏览器中访问：%1").arg(address));
}

void UserViewController::openLink(const QUrl& url, const QString& fallbackText) {
    // A desktop without a program for the link (a headless or VNC session, or no chat program
    // installed) would otherwise swallow the tap without a word.
    UIApplication::sharedApplication()->openURL(url, [fallbackText](bool success) {
        if (!success) {
            StatusOverlay::showInfoWithStatus(fallbackText);
        }
    });
}

int UserViewController::numberOfSectionsInTableView(UITableView*) {
    return 2;
}

int UserViewController::numberOfRowsInSection(UITableView*, int section) {
    // One row in section 0 and three in section 1, matching the cases userRowAt maps.
    return section == 0 ? 1 : 3;
}

QString UserViewController::titleForHeaderInSection(UITableView*, int section) {
    return section == 0 ? QStringLiteral("基本信息") : QStringLiteral("联系方式");
}

double UserViewController::heightForHeaderInSection(UITableView*, int) {
    return userHeaderHeight;
}

double UserViewController::heightForFooterInSection(UITableView*, int) {
    // Every section gets an 80-point footer, separate from the table footer holding the
    // disclaimer.
    return userFooterHeight;
}

UITableViewCell* UserViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                           const IndexPath& indexPath) {
    const QString identifier = QString::fromLatin1(cellIdentifier);
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    // A reused cell drops any custom accessory view, so the accessory type set below shows.
    if (cell) {
        cell->setAccessoryView(nullptr);
    } else {
        cell = new UITableViewCell(UITableViewCell::Style::Value1, identifier);
    }
    // The detail text shrinks to fit instead of being cut off, for example a long version text.
    cell->detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
    // Every row sets text, detail and accessory, so a reused cell carries nothing over.
    QString text;
    QString detail;
    auto accessory = UITableViewCell::AccessoryType::None;
    switch (userRowAt(indexPath)) {
    case UserRow::Count:
        text = QStringLiteral("管理数量");
        // This is the count UserHandler holds right now; reloading the table reads it again
        // without a request.
        detail = QString::number(UserHandler::shareIntance().getTallyCount());
        break;
    case UserRow::Support:
        text = QStringLiteral("客服");
        accessory = UITableViewCell::AccessoryType::DisclosureIndicator;
        break;
    case UserRow::Website:
        text = QStringLiteral("官网");
        accessory = UITableViewCell::AccessoryType::DisclosureIndicator;
        break;
    case UserRow::Version:
        text = QStringLiteral("版本");
        detail = Widgets::shareIntance().appVersion();
        break;
    case UserRow::None:
        break;
    }
    cell->textLabel()->setText(text);
    cell->detailTextLabel()->setText(detail);
    cell->setAccessoryType(accessory);
    return cell;
}

void UserViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // The row is deselected with animation so its highlight does not stay after the tap.
    tableView->deselectRowAtIndexPath(indexPath, true);
    switch (userRowAt(indexPath)) {
    case UserRow::Support:
        kefuQQ();
        break;
    case UserRow::Website:
        websit();
        break;
    // The count and version rows only display values, so a tap on them does nothing.
    default:
        break;
    }
}
