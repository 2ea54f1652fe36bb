/*
 * Tests the user page, a UserViewController shown as the root of a tab in a UITabBarController,
 * through the UserPage fixture. The fixture records every link handed to the URL opener and
 * decides whether the link is taken. init gives each test its own preference file named after the
 * test, so the stored count starts at zero. The tests cover rows and headers and the count row
 * redrawn from UserHandler after code-list loads and RefeshData_User notifications. They also
 * cover links and the fallback overlay when nothing takes them, how the support address encodes
 * its account, and observer cleanup across repeated unlocks. The last test checks that the
 * disclaimer can be scrolled into sight.
 */
#include "app/AppDelegate.h"
#include "codes/TallyListViewController.h"
#include "config/UserViewController.h"
#include "kit/screenservices/Widgets.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/UserHandler.h"
#include "platform/foundation/BuildSettings.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ReachabilityMonitor.h"
#include "platform/foundation/UIScreen.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/FakeReachabilityBackend.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// The notification the page observes to redraw its count; the name is spelled as the code posts
// it.
const QString userRefreshName = QStringLiteral("RefeshData_User");

// The user page as the root of its tab, in a tab frame on a phone-sized window. Links go to a
// recording opener that takes them or not, as the test says.
struct UserPage {
    // Declared first, so the clock is built before the window and page and outlives them.
    VirtualClock clock;
    UIWindow window{UIScreen::mainScreen().bounds()};
    // A QPointer, because the page is handed to a navigation controller and its lifetime is not
    // the fixture's.
    QPointer<UserViewController> page = new UserViewController;
    QList<QUrl> opened;
    // The value the recording opener returns; tests set it to false to act as though no program
    // takes the link.
    bool openerTakesLinks = true;

    UserPage() {
        // Every link is recorded whether it is taken or not.
        UIApplication::setURLOpener([this](const QUrl& url) {
            opened << url;
            return openerTakesLinks;
        });
        auto* frame = new UITabBarController;
        frame->setViewControllers({new UINavigationController(page)});
        window.setRootViewController(frame);
        window.makeKeyAndVisible();
    }
    // Removes the opener, resets the application's recorded state and dismisses the overlay, so
    // the next test starts with a Hidden overlay.
    ~UserPage() {
        UIApplication::setURLOpener({});
        UIApplication::sharedApplication()->reset();
        StatusOverlay::dismiss();
    }
    UITableView* table() const { return page->itemTableView(); }
    UITableViewCell* cell(int section, int row) const {
        // IndexPath takes the row first and the section second.
        return table()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, section));
    }
    QString detail(int section, int row) const { return cell(section, row)->detailTextLabel()->text(); }
    void tap(int section, int row) { table()->tapRowAtIndexPath(IndexPath::indexPathForRow(row, section)); }
};

} // namespace

// The user page: its rows and headers, the managed-code count and its redraws, the links and what
// the user sees when nothing takes them, and the page's life inside the tab frame.
class TestUserPage : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }
    void init() {
        // A fresh install for every test: nothing stored yet.
        UserDefaults::setStoragePath(
            m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction())));
    }

    void rowsAndSections() {
        UserPage p;
        QCOMPARE(p.page->navigationItem()->title(), QStringLiteral("产品"));
        QCOMPARE(p.table()->numberOfSections(), 2);
        QCOMPARE(p.table()->numberOfRowsInSection(0), 1);
        QCOMPARE(p.table()->numberOfRowsInSection(1), 3);
        const QStringList titles = {"基本信息", "联系方式"};
        for (int section = 0; section < 2; ++section) {
            auto* header =
                qobject_cast<UITableViewHeaderFooterView*>(p.table()->headerViewForSection(section));
            QVERIFY(header);
            QCOMPARE(header->textLabel()->text(), titles[section]);
            // Headers are 40 high and rows 44, in both sections.
            QCOMPARE(p.table()->rectForHeaderInSection(section).height(), 40.0);
        }
        struct Row {
            int section, row;
            QString text, detail;
            UITableViewCell::AccessoryType accessory;
        };
        const Row rows[] = {
            {0, 0, "管理数量", "0", UITableViewCell::AccessoryType::None},
            {1, 0, "客服", "", UITableViewCell::AccessoryType::DisclosureIndicator},
            {1, 1, "官网", "", UITableViewCell::AccessoryType::DisclosureIndicator},
            {1, 2, "版本", Widgets::shareIntance().appVersion(), UITableViewCell::AccessoryType::None},
        };
        for (const Row& r : rows) {
            UITableViewCell* cell = p.cell(r.section, r.row);
            QVERIFY(cell);
            QCOMPARE(cell->textLabel()->text(), r.text);
            QCOMPARE(cell->detailTextLabel()->text(), r.detail);
            QCOMPARE(cell->accessoryType(), r.accessory);
            QCOMPARE(p.table()->rectForRowAtIndexPath(IndexPath::indexPathForRow(r.row, r.section)).height(),
                     44.0);
        }
        // Checks that the version is non-empty, so the "版本" row check above is not a comparison of
        // two empty strings.
        QVERIFY(!Widgets::shareIntance().appVersion().isEmpty());
        QVERIFY(p.page->disclaimerLabel()->text().startsWith(QStringLiteral("产品免责声明：\n")));

        // Tapping the count or the version only deselects; nothing opens.
        p.tap(0, 0);
        p.tap(1, 2);
        QVERIFY(!p.table()->indexPathForSelectedRow());
        QVERIFY(p.opened.isEmpty());

        // A pull redraws and ends at once.
        p.page->refreshHeader()->beginRefreshing();
        QCOMPARE(p.page->refreshHeader()->state(), RefreshComponent::State::Idle);
    }

    // The count the code list stored after its last page, redrawn when the list loads a page
    // and when the batch delete posts the notification.
    void countFollowsTheCodeListAndTheBatchDelete() {
        VirtualClock clock;
        ScriptedServer server;
        // The answer holds one item but a total of 57, so the page must show the stored total and
        // not the number of items.
        server.setDefaultAnswer(ScriptedAnswer::json(
            R"({"code":0,"message":"ok","data":{"list":[{"id":1,"tally":"A1","group":{"id":1,"name":"G"}}],"total":57}})"));
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        UserPage p;
        QCOMPARE(p.detail(0, 0), QStringLiteral("0"));

        // The code list, in a window of its own, loads its first page.
        UIWindow listWindow{UIScreen::mainScreen().bounds()};
        listWindow.setRootViewController(new TallyListViewController);
        listWindow.show();
        // The page shows 57 only after the list stores the total and the page redraws.
        QVERIFY(QTest::qWaitFor([&] { return p.detail(0, 0) == QStringLiteral("57"); }, 10'000));
        ServiceRequest::setBaseUrlForTesting(QString());

        // A batch delete stores nothing itself; the count it posts for is what is stored now.
        UserHandler::shareIntance().cacheTallyCount(4'000'000'000LL);
        // Storing alone does not redraw; the new value appears only after the notification.
        // 4,000,000,000 also exceeds 32 bits.
        QCOMPARE(p.detail(0, 0), QStringLiteral("57"));
        NotificationCenter::defaultCenter().post(userRefreshName);
        QCOMPARE(p.detail(0, 0), QStringLiteral("4000000000"));
    }

    void links_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("where");
        // For the support row, the fallback text must name the account itself.
        const QString account = BuildSettings::supportAccount();
        QTest::newRow("客服") << 0 << UserViewController::supportChatURL(account) << account;
        QTest::newRow("官网") << 1 << QUrl(BuildSettings::websiteUrl()) << BuildSettings::websiteUrl();
    }
    void links() {
        QFETCH(int, row);
        QFETCH(QUrl, link);
        QFETCH(QString, where);
        UserPage p;
        p.tap(1, row);
        QCOMPARE(p.opened, QList<QUrl>{link});
        // The application keeps its own record of opened links, separate from the fixture's.
        QCOMPARE(UIApplication::sharedApplication()->openedURLs(), QList<QUrl>{link});
        // A taken link shows no overlay at all.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QVERIFY(!p.table()->indexPathForSelectedRow());

        // Nothing takes the link: the user is told where to go instead.
        p.openerTakesLinks = false;
        p.tap(1, row);
        // The opener is still asked the second time; only its answer changed.
        QCOMPARE(p.opened.size(), 2);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QVERIFY2(StatusOverlay::currentText().contains(where), qPrintable(StatusOverlay::currentText()));
    }

    // Without a recording opener, a headless session has no program for any link: the user is
    // still told where to go.
    void headlessSessionShowsWhereToGo() {
        UserPage p;
        // With no opener set, opening goes through the platform's default path.
        UIApplication::setURLOpener({});
        p.tap(1, 1);
        QCOMPARE(UIApplication::sharedApplication()->openedURLs(),
                 QList<QUrl>{QUrl(BuildSettings::websiteUrl())});
        // On a desktop the answer comes once the helper has given up.
        QTRY_COMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Info);
        QVERIFY(StatusOverlay::currentText().contains(BuildSettings::websiteUrl()));
    }

    void openerReportsWhetherTheLinkWasTaken_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("takes");
        QTest::addColumn<bool>("success");
        QTest::newRow("taken") << QUrl(QStringLiteral("https://localhost/")) << true << true;
        QTest::newRow("no program") << QUrl(QStringLiteral("mqq://im/chat?uin=1")) << false << false;
        // An empty QUrl reports failure even though this opener would take the link.
        QTest::newRow("not a link") << QUrl() << true << false;
    }
    void openerReportsWhetherTheLinkWasTaken() {
        QFETCH(QUrl, url);
        QFETCH(bool, takes);
        QFETCH(bool, success);
        UIApplication::setURLOpener([takes](const QUrl&) { return takes; });
        QList<bool> results;
        // The callback is expected to run exactly once with the result.
        UIApplication::sharedApplication()->openURL(url, [&](bool ok) { results << ok; });
        UIApplication::setURLOpener({});
        UIApplication::sharedApplication()->reset();
        QCOMPARE(results, QList<bool>{success});
    }

    void supportAccountIsPercentEncoded_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("digits") << "10000" << QByteArray("uin=10000&");
        // Space, &, = and # are all percent-encoded, so the account yields a single uin value and
        // adds neither a second parameter nor a fragment.
        QTest::newRow("query characters") << "1 2&uin=3#x" << QByteArray("uin=1%202%26uin%3D3%23x&");
        // Characters outside ASCII are encoded as their UTF-8 bytes.
        QTest::newRow("not ASCII") << "客服" << QByteArray("uin=%E5%AE%A2%E6%9C%8D&");
    }
    void supportAccountIsPercentEncoded() {
        QFETCH(QString, account);
        QFETCH(QByteArray, encoded);
        const QUrl url = UserViewController::supportChatURL(account);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mqq"));
        QVERIFY2(url.toEncoded().contains(encoded), url.toEncoded().constData());
        const QUrlQuery query(url);
        // Fully decoding the single uin value gives back the account unchanged.
        QCOMPARE(query.allQueryItemValues(QStringLiteral("uin"), QUrl::FullyDecoded), QStringList{account});
        QCOMPARE(query.queryItemValue(QStringLiteral("chat_type")), QStringLiteral("wpa"));
        QCOMPARE(query.queryItemValue(QStringLiteral("version")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("src_type")), QStringLiteral("web"));
        QVERIFY(url.fragment().isEmpty());
    }

    // Every unlock builds a new tab frame; the pages of earlier frames leave with their frames and
    // take their observation along.
    void observationEndsWithThePage() {
        VirtualClock clock;
        // Installs a fake reachability backend that reports NotReachable, and points image fetches
        // at local port 1.
        ReachabilityMonitor::sharedManager().setBackend(nullptr);
        FakeReachabilityBackend::install(ReachabilityMonitor::NotReachable);
        UserHandler::setImageHostForTesting(QStringLiteral("https://127.0.0.1:1"));
        // Observers registered elsewhere are counted first, so only the pages' own registrations
        // are compared.
        const int before = NotificationCenter::defaultCenter().observerCount(userRefreshName);
        QList<QPointer<UserViewController>> pages;
        {
            AppDelegate delegate;
            UIApplication::sharedApplication()->launch(&delegate);
            for (int unlock = 0; unlock < 3; ++unlock) {
                // Each loadMainPanel post puts a new tab frame into the delegate's window; tab 3
                // holds the user page.
                NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
                auto* frame = qobject_cast<UITabBarController*>(delegate.window()->rootViewController());
                QVERIFY(frame);
                frame->setSelectedIndex(3);
                auto* nav = qobject_cast<UINavigationController*>(frame->selectedViewController());
                pages << qobject_cast<UserViewController*>(nav->topViewController());
                QVERIFY(pages.last());
                // Checking that the view is loaded confirms the page has actually been set up in
                // its tab.
                QVERIFY(pages.last()->isViewLoaded());
                // Flushing deferred deletes removes the replaced frames now, so exactly one page
                // (before + 1) is observing after each unlock.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCOMPARE(NotificationCenter::defaultCenter().observerCount(userRefreshName), before + 1);
            }
            QVERIFY(pages[0].isNull());
            QVERIFY(pages[1].isNull());
            // The live page still redraws.
            UserHandler::shareIntance().cacheTallyCount(12);
            NotificationCenter::defaultCenter().post(userRefreshName);
            QCOMPARE(pages[2]
                         ->itemTableView()
                         ->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0))
                         ->detailTextLabel()
                         ->text(),
                     QStringLiteral("12"));
            // The application is reset while the delegate still exists.
            UIApplication::sharedApplication()->reset();
        }
        // Deletes what the delegate left behind, after which the observer count must fall back to
        // the baseline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReachabilityMonitor::sharedManager().setBackend(nullptr);
        QCOMPARE(NotificationCenter::defaultCenter().observerCount(userRefreshName), before);
    }

    // The table fits the view between the navigation bar and the tab bar: the disclaimer below
    // the rows can be scrolled fully into sight.
    void disclaimerIsWithinReach() {
        UserPage p;
        // A multi-digit count is shown so the screenshots hold a realistic row.
        UserHandler::shareIntance().cacheTallyCount(1234);
        NotificationCenter::defaultCenter().post(userRefreshName);
        QVERIFY(p.page->view()->bounds().contains(p.table()->frame()));
        QVERIFY(
            tally::testsupport::saveScreenshot(p.window.grab().toImage(), QStringLiteral("user_page_top")));
        p.table()->setContentOffset(QPointF(0, p.table()->maximumContentOffsetY()));
        // Runs the virtual clock's due timers so the scroll settles before the disclaimer is
        // measured.
        p.clock.runDue();
        UILabel* label = p.page->disclaimerLabel();
        // The label's rectangle is mapped into table coordinates; the 0.5 allows for fractional
        // layout at the bottom edge.
        const QRectF inTable(label->mapTo(p.table(), QPoint(0, 0)), label->size());
        QVERIFY2(inTable.top() >= 0 && inTable.bottom() <= p.table()->bounds().height() + 0.5,
                 "the disclaimer lies outside the visible part of the table");
        QVERIFY(
            tally::testsupport::saveScreenshot(p.window.grab().toImage(), QStringLiteral("user_page_end")));
    }
};

QTEST_MAIN(TestUserPage)
#include "tst_UserPage.moc"
