/*
 * Drives the code list's plus-button menu through a CodeListStack harness and checks the results.
 * Each test first calls s.show, which loads the first page from a scripted server. It then works
 * the menu or the list and checks the requests the server recorded, the status overlay's kind and
 * text, the rows, and the header and footer pull views. Because show's page is request 0, the
 * menu's request is index 1 and any reload after it is index 2. Held answers stay back until
 * releaseHeld, which is how tests set the order of overlapping loads. The virtual clock runs timed
 * pauses and retries without real waiting.
 */
#include "codes/BatchViewController.h"
#include "codes/TallyListMenu.h"
#include "codes/TallyListViewController.h"
#include "kit/models/GroupModel.h"
#include "kit/views/HEMenu.h"
#include "kit/views/MenuView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/uikit/RefreshAutoFooter.h"
#include "platform/uikit/RefreshHeader.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/support/CodeListStack.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;
using namespace tally::testsupport;

// Registers ScriptedAnswer as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(tally::testsupport::ScriptedAnswer)

namespace {

// What the user does while an answer is out.
enum class Step { NextPage, Filter, Pull };
// Both answers held and sent in request order, or the second answered while the first is held.
enum class Order { InOrder, Reversed };

// Builds the group with ID 7 that the group filter, delete and reset tests pass in; those tests
// then expect groupid=7 in the request.
std::shared_ptr<GroupModel> groupSeven() {
    auto group = std::make_shared<GroupModel>();
    group->setID(7);
    group->setName(QStringLiteral("七组"));
    return group;
}

} // namespace

// Step is used as a data column of overlappingLoadsLeaveOneSource. The Order of each row there is
// read back from the row's tag instead.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Order)

// The list menu: its items, the four filters, the deletes by criterion and the group's state
// reset, the export and copy of the codes shown, and filters racing pages.
class TestTallyListMenu : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. A zero animation scale makes transitions finish at once, the
    // test CA file lets the HTTP client accept the scripted server, and the in-memory pasteboard
    // keeps the copy test inside the process.
    void initTestCase() {
        AnimationSpeed::setScale(0);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
        UIPasteboard::setInMemoryForTesting(true);
    }

    // Pressing the right bar button shows the menu from the shared HEMenu manager. Its titles must
    // equal itemTitles, and its height must be exactly the row count times MenuView::rowHeight.
    void menuHangsFromThePlusButton() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 20)));
        s.list->navigationItem()->rightBarButtonItem()->trigger();
        MenuView* menu = HEMenu::shareManager().menuView();
        QVERIFY(menu);
        QCOMPARE(menu->titleSource(), TallyListMenu::itemTitles());
        // Every item in sight, none cut off and no blank row below them.
        QCOMPARE(menu->layerHeight(), TallyListMenu::itemTitles().size() * MenuView::rowHeight);
        // The arrow's tip is in the list's view, just under the bar, below the plus button.
        UIButton* plus = s.nav->navigationBar()->rightButton();
        // Both points are mapped to global coordinates. The menu's point is in the list view's
        // coordinates, while the plus button has its own.
        const QPointF plusCentre = plus->mapToGlobal(plus->rect().center());
        const QPointF tip = s.list->view()->mapToGlobal(menu->point());
        // A 20-pixel horizontal tolerance lets the arrow sit near, not exactly on, the button's
        // centre.
        QVERIFY(qAbs(tip.x() - plusCentre.x()) <= 20);
        // Mapped back into the list view, the tip must be exactly 5 points below that view's top
        // edge.
        QCOMPARE(s.list->view()->mapFromGlobal(tip).y(), 5.0);
        s.screenshot(QStringLiteral("code-list-menu"));
        // The manager is shared, so the menu is hidden here rather than left open for the next
        // test.
        HEMenu::shareManager().hideMenu();
    }

    // Each filter: code 0 shows the codes found (with its own empty text), a refusal says why and
    // keeps the rows and the pull views, a failure says so and keeps them too.
    void filters_data() {
        QTest::addColumn<int>("sheetRow");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("outcome");
        struct Filter {
            const char* name;
            int sheetRow;
            const char* path;
            const char* key;
            const char* value;
        };
        // Row 0 stands for the group filter, which is called directly with groupSeven instead of
        // through the sheet. Rows 1 to 4 are the state sheet's rows, since that sheet's row 0 is
        // its cancel row. An empty key means the expired filter sends no parameter, and the test
        // then skips the parameter check.
        const Filter filters[] = {
            {"group", 0, "/auth/tallyListByGroupIDApi", "groupid", "7"},
            {"expired", 1, "/auth/tallyListByExpireApi", "", ""},
            {"switched off", 2, "/auth/tallyListByOpenApi", "open", "0"},
            {"used", 3, "/auth/tallyListByStateApi", "state", "1"},
            {"not used", 4, "/auth/tallyListByStateApi", "state", "0"},
        };
        // Each filter gets four rows, so there are 5 × 4 = 20 cases, tagged like "used, refused".
        for (const Filter& f : filters) {
            const auto row = [&](const char* outcome, const ScriptedAnswer& answer) {
                QTest::addRow("%s, %s", f.name, outcome)
                    << f.sheetRow << QString::fromLatin1(f.path) << QString::fromLatin1(f.key)
                    << QString::fromLatin1(f.value) << answer << QString::fromLatin1(outcome);
            };
            // codeFilter(501, 3) answers with three codes whose IDs start at 501.
            row("found", ScriptedAnswer::json(codeFilter(501, 3)));
            row("none", ScriptedAnswer::json(codeFilter(501, 0)));
            row("refused", ScriptedAnswer::json(refusal("查询太频繁")));
            // A 500 status with an HTML body is not JSON and carries no service message. That is
            // why the failed case checks only the error kind.
            row("failed", ScriptedAnswer::make(500, "text/html", "<html>oops</html>"));
        }
    }
    void filters() {
        QFETCH(int, sheetRow);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, outcome);
        CodeListStack s;
        // The first page holds 20 of 45 codes, which leaves a page 2 for the pull-up to fetch.
        QVERIFY(s.show(codePage(1, 20, 45)));
        // The answer is queued before the menu acts, so it becomes the response to the filter's
        // request.
        s.server.enqueue(answer);
        if (sheetRow == 0) {
            s.list->menu()->loadTallyDataGroup(groupSeven());
        } else {
            // Every state filter goes the way a user does: sheet, then a confirmation alert whose
            // text is checked, then confirm.
            s.list->menu()->handleMenu(TallyListMenu::StateQuery);
            QVERIFY(s.chooseSheetRow(sheetRow));
            QVERIFY(s.alert());
            QVERIFY(s.alert()->message().contains(QStringLiteral("确定查询【")));
            QVERIFY(s.confirm());
        }
        // The progress text shows as soon as the request starts, before any answer arrives.
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在努力查询..."));
        // Two answers are the first page plus the filter's.
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.request(1).method, QByteArray("GET"));
        QCOMPARE(s.path(1), path);
        if (!key.isEmpty()) {
            QCOMPARE(s.parameter(1, key), value);
        }
        // The footer view is a UILabel only when the filter found nothing. Otherwise qobject_cast
        // yields null.
        auto* label = qobject_cast<UILabel*>(s.table()->tableFooterView());
        if (outcome == QLatin1String("found") || outcome == QLatin1String("none")) {
            QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("加载成功"));
            const int found = outcome == QLatin1String("found") ? 3 : 0;
            QCOMPARE(s.list->itemsArr().size(), found);
            QCOMPARE(s.table()->numberOfRowsInSection(0), found);
            // A filter's result comes as one piece, so the footer offers no further page.
            QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::NoMoreData);
            QCOMPARE(s.list->currPage(), 2); // the page counter is the paged list's
            if (found) {
                QVERIFY(!label);
                // The total, 45, comes from the first page's count, while the loaded number, 3, is
                // the filter's. The header mixes both values.
                QCOMPARE(
                    s.list->sectionHeaderText(),
                    QStringLiteral("总共 45 条记录，已加载 3 条记录（ 红色代表：到期 或 已用 或 关闭）"));
            } else {
                QVERIFY(label);
                // The group filter and the state filters each have their own empty text.
                QCOMPARE(label->text(), QString::fromUtf8(sheetRow == 0 ? TallyListMenu::groupEmptyText
                                                                        : TallyListMenu::stateEmptyText));
            }
            return;
        }
        // Both refused and failed show an error, but only the refusal has a service message to
        // compare.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        if (outcome == QLatin1String("refused")) {
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("查询太频繁"));
        }
        // The rows and the pull-up stay: scrolling on loads page 2 of all codes.
        QCOMPARE(s.list->itemsArr().size(), 20);
        QCOMPARE(s.table()->numberOfRowsInSection(0), 20);
        QVERIFY(!label);
        // An Idle footer means the pull-up still works after the failed filter.
        QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::Idle);
        // Two requests mean no retry or extra load followed the refusal or failure.
        QCOMPARE(s.server.requestCount(), 2);
    }

    // Cancel anywhere before the request: nothing is sent.
    void cancelSendsNothing() {
        // Tries two places to cancel. Row 0 of the delete sheet is its cancel row and must raise
        // no alert. The query sheet's row 2 is chosen and its alert is then cancelled.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 20)));
        s.list->menu()->handleMenu(TallyListMenu::StateDelete);
        QVERIFY(s.chooseSheetRow(0)); // the sheet's "取消"
        QVERIFY(!s.alert());
        s.list->menu()->handleMenu(TallyListMenu::StateQuery);
        QVERIFY(s.chooseSheetRow(2));
        QVERIFY(s.answerAlert(QStringLiteral("取消")));
        // Two virtual seconds pass the pause after a confirmation, so any delayed send would have
        // happened by now.
        s.clock.advance(2);
        QTest::qWait(100);
        // Only show's first page was ever requested.
        QCOMPARE(s.server.requestCount(), 1);
    }

    // The deletes by criterion and the group's state reset: an accepted one shows the service's
    // message and reloads the list after its pause; a refusal shows it as an error and reloads
    // nothing; a failure says so.
    void criterionOperations_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("outcome");
        struct Operation {
            const char* name;
            const char* method;
            const char* path;
            const char* key;
            const char* value;
        };
        // An operation's position in this table is its index. Indices 0 and 1, group delete and
        // reset, are called directly. Indices 2 to 5 go through the delete sheet at row index − 1;
        // for example, used delete (index 4) is row 3.
        const Operation operations[] = {
            {"group delete", "DELETE", "/auth/deleteTallyByGroupIDApi", "groupid", "7"},
            {"group reset", "PUT", "/auth/updateStateByGroupIDAndUIDApi", "groupid", "7"},
            {"expired delete", "DELETE", "/auth/deleteTallyByExpireApi", "", ""},
            {"switched-off delete", "DELETE", "/auth/deleteTallyByOpenApi", "open", "0"},
            {"used delete", "DELETE", "/auth/deleteTallyByStateApi", "state", "1"},
            {"unused delete", "DELETE", "/auth/deleteTallyByStateApi", "state", "0"},
        };
        // The index is raised only after all three rows of an operation, so those rows share one
        // index.
        int index = 0;
        for (const Operation& o : operations) {
            const auto row = [&](const char* outcome, const ScriptedAnswer& answer) {
                QTest::addRow("%s, %s", o.name, outcome)
                    << index << QByteArray(o.method) << QString::fromLatin1(o.path)
                    << QString::fromLatin1(o.key) << QString::fromLatin1(o.value) << answer
                    << QString::fromLatin1(outcome);
            };
            // An accepted answer has code 0, and its message becomes the success text.
            row("accepted", ScriptedAnswer::json(R"({"code":0,"message":"已处理 3 条"})"));
            row("refused", ScriptedAnswer::json(refusal("没有权限")));
            row("failed", ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>"));
            ++index;
        }
    }
    void criterionOperations() {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, outcome);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 20)));
        s.server.enqueue(answer);
        TallyListMenu* menu = s.list->menu();
        switch (operation) {
        case 0:
            menu->deleteTallyGroup(groupSeven());
            break;
        case 1:
            menu->updateTallyGroupState(groupSeven());
            break;
        default:
            // Through the state sheet and its confirmation, as a user would.
            menu->handleMenu(TallyListMenu::StateDelete);
            QVERIFY(s.chooseSheetRow(operation - 1));
            QVERIFY(s.alert()->message().contains(QStringLiteral("确定删除【")));
            QVERIFY(s.confirm());
            break;
        }
        // The group reset shows its own progress text, while every delete shares the other one.
        QCOMPARE(StatusOverlay::currentText(),
                 operation == 1 ? QStringLiteral("正在还原...") : QStringLiteral("正在删除..."));
        // isOperationOut stays true from the send until the answer.
        // groupDeleteConfirmedTwiceSendsOnce relies on this flag to drop a second confirmation.
        QVERIFY(menu->isOperationOut());
        QVERIFY(s.waitForAnswers(2));
        QVERIFY(!menu->isOperationOut());
        QCOMPARE(s.request(1).method, method);
        QCOMPARE(s.path(1), path);
        if (!key.isEmpty()) {
            QCOMPARE(s.parameter(1, key), value);
        }
        if (operation == 1) {
            // Beside groupid, the reset also sends state=0.
            QCOMPARE(s.parameter(1, QStringLiteral("state")), QStringLiteral("0"));
        }
        const bool accepted = outcome == QLatin1String("accepted");
        QCOMPARE(StatusOverlay::currentKind(),
                 accepted ? StatusOverlay::Kind::Success : StatusOverlay::Kind::Error);
        // The failed case's HTML body has no message, so only its kind is checked.
        if (outcome != QLatin1String("failed")) {
            QCOMPARE(StatusOverlay::currentText(),
                     accepted ? QStringLiteral("已处理 3 条") : QStringLiteral("没有权限"));
        }
        if (accepted) {
            // The accepted change is announced where it was accepted: the list reloads from page 1.
            QVERIFY(s.waitForAnswers(3));
            QCOMPARE(s.path(2), QStringLiteral("/auth/tallyListByPageApi"));
            QCOMPARE(s.parameter(2, QStringLiteral("pageNum")), QStringLiteral("1"));
        } else {
            // Two seconds pass the pause after the answer, and still only two requests went out
            // and the 20 rows stay.
            s.clock.advance(2);
            QTest::qWait(100);
            QCOMPARE(s.server.requestCount(), 2);
            QCOMPARE(s.list->itemsArr().size(), 20);
        }
    }

    // Each row of both state sheets, found by its title as a user reads it, lists or deletes
    // exactly the codes its title names; the sheets hold those rows and no other.
    void stateRowsDoWhatTheirTitlesSay_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        struct Row {
            const char* title;
            const char* listPath;
            const char* deletePath;
            const char* key;
            const char* value;
        };
        // Titles are matched exactly as the sheet shows them. Used and unused share one path and
        // differ only by the value of state.
        const Row rows[] = {
            {"到期", "/auth/tallyListByExpireApi", "/auth/deleteTallyByExpireApi", "", ""},
            {"关闭", "/auth/tallyListByOpenApi", "/auth/deleteTallyByOpenApi", "open", "0"},
            {"已用", "/auth/tallyListByStateApi", "/auth/deleteTallyByStateApi", "state", "1"},
            {"未用", "/auth/tallyListByStateApi", "/auth/deleteTallyByStateApi", "state", "0"},
        };
        for (const Row& r : rows) {
            // Each title is tested as a query and as a delete, which makes eight cases.
            for (const bool deleting : {false, true}) {
                QTest::addRow("%s, %s", r.title, deleting ? "delete" : "query")
                    << QString::fromUtf8(r.title) << deleting
                    << QString::fromLatin1(deleting ? r.deletePath : r.listPath) << QString::fromLatin1(r.key)
                    << QString::fromLatin1(r.value);
            }
        }
    }
    void stateRowsDoWhatTheirTitlesSay() {
        QFETCH(QString, title);
        QFETCH(bool, deleting);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 20)));
        // A delete needs two answers: the delete itself, then the page-1 reload it triggers. A
        // query needs only the filter's answer.
        if (deleting) {
            s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"ok"})"));
            s.server.enqueue(ScriptedAnswer::json(codePage(1, 20, 20)));
        } else {
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 0)));
        }
        s.list->menu()->handleMenu(deleting ? TallyListMenu::StateDelete : TallyListMenu::StateQuery);
        ActionSheetView* sheet = s.sheet();
        QVERIFY(sheet);
        QStringList titles;
        int row = -1;
        // The row is found by its title, not by a fixed index. The titles list also proves the
        // sheet's full content and order.
        for (const ActionSheetItem& item : sheet->items()) {
            titles << item.title();
            if (item.title() == title) {
                row = item.index();
            }
        }
        QCOMPARE(titles, QStringList({"取消", "到期", "关闭", "已用", "未用"}));
        QVERIFY(s.chooseSheetRow(row));
        QVERIFY(s.alert());
        // The confirmation must name the chosen title inside the brackets, spaces included.
        QVERIFY(s.alert()->message().contains(QStringLiteral("【 %1 】").arg(title)));
        QVERIFY(s.confirm());
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.request(1).method, deleting ? QByteArray("DELETE") : QByteArray("GET"));
        QCOMPARE(s.path(1), path);
        // Only the set's own parameter goes along: nothing that would widen or narrow it.
        const RecordedRequest sent = s.request(1);
        // Parameters are read from the query string when the target has one. Otherwise they are
        // read from the body, where a request without a query keeps its form fields.
        const int q = sent.target.indexOf('?');
        const QUrlQuery parameters(QString::fromUtf8(q >= 0 ? sent.target.mid(q + 1) : sent.body));
        // The expired set sends no parameter. Each other set sends exactly one.
        QCOMPARE(parameters.queryItems().size(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty()) {
            QCOMPARE(s.parameter(1, key), value);
        }
        if (deleting) {
            // The accepted delete is announced: the list reloads page 1.
            QVERIFY(s.waitForAnswers(3));
            QCOMPARE(s.path(2), QStringLiteral("/auth/tallyListByPageApi"));
        }
    }

    // The group items go through the confirmation and its half-second pause; a second confirmation
    // while the first is out sends nothing.
    void groupDeleteConfirmedTwiceSendsOnce() {
        // The held answer keeps the first group delete out. During that time, a second group
        // delete and an expired delete must send nothing.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 20)));
        s.server.enqueue(ScriptedAnswer::json(R"({"code":0,"message":"ok"})").held());
        s.list->menu()->deleteTallyGroup(groupSeven());
        // The first delete's request has gone out, while its answer is still held.
        QVERIFY(s.waitForRequests(2));
        s.list->menu()->deleteTallyGroup(groupSeven());
        s.list->menu()->deleteTallyExpire();
        QTest::qWait(100);
        // Only show's page and the one delete reached the server.
        QCOMPARE(s.server.requestCount(), 2);
        s.server.releaseHeld();
        // The accepted delete is announced: the list reloads from page 1, once.
        QVERIFY(s.waitForAnswers(3));
        // Request 2 is the reload. If either later call had sent something, it would sit at this
        // index instead.
        QCOMPARE(s.parameter(2, QStringLiteral("pageNum")), QStringLiteral("1"));
    }

    // One load generation covers pages and filters, whichever answer comes last.
    void pagesAndFiltersNeverMix() {
        // A late page 2 does not land on a filter's result.
        {
            // Page 2 is held while the expired filter answers at once. The 150 ms wait lets the
            // filter's rows land before the late page is released.
            CodeListStack s;
            QVERIFY(s.show(codePage(1, 20, 45)));
            s.server.enqueue(ScriptedAnswer::json(codePage(21, 20, 45)).held());
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 2)));
            s.list->loadNextPage();
            QVERIFY(s.waitForRequests(2));
            s.list->menu()->loadTallyExpire();
            QVERIFY(s.waitForRequests(3));
            QTest::qWait(150);
            s.server.releaseHeld();
            QVERIFY(s.waitForAnswers(3));
            // The late page is dropped. The rows, the page counter and the NoMoreData footer all
            // stay as the filter left them.
            QCOMPARE(s.shownIds(), QList<int>({501, 502}));
            QCOMPARE(s.list->currPage(), 2);
            QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::NoMoreData);
        }
        // A late filter does not land after a reload from page 1.
        {
            // The filter is held while a reload from page 1 answers with IDs from 101. The late
            // filter must then change nothing.
            CodeListStack s;
            QVERIFY(s.show(codePage(1, 20, 45)));
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 2)).held());
            s.server.enqueue(ScriptedAnswer::json(codePage(101, 20, 45)));
            s.list->menu()->loadTallyDataOpen();
            QVERIFY(s.waitForRequests(2));
            s.list->loadTallyData();
            QVERIFY(s.waitForRequests(3));
            QTest::qWait(150);
            s.server.releaseHeld();
            QVERIFY(s.waitForAnswers(3));
            QCOMPARE(s.list->itemsArr().size(), 20);
            QCOMPARE(s.list->itemsArr().first()->ID(), 101);
            QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::Idle);
        }
        // Of two filters the later one wins.
        {
            // The used filter is held while the unused filter answers with ID 601. The late answer
            // must not replace 601.
            CodeListStack s;
            QVERIFY(s.show(codePage(1, 20, 45)));
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 2)).held());
            s.server.enqueue(ScriptedAnswer::json(codeFilter(601, 1)));
            s.list->menu()->loadTallyDataState(1);
            QVERIFY(s.waitForRequests(2));
            s.list->menu()->loadTallyDataState(0);
            QVERIFY(s.waitForRequests(3));
            QTest::qWait(150);
            s.server.releaseHeld();
            QVERIFY(s.waitForAnswers(3));
            QCOMPARE(s.shownIds(), QList<int>({601}));
        }
    }

    // Two loads out at once, answered in either order: the rows come from the newest load only, and
    // the pull views never stay in their loading state (the footer says "正在加载更多的数据..." only
    // while a page of its own is out).
    void overlappingLoadsLeaveOneSource_data() {
        QTest::addColumn<Step>("first");
        QTest::addColumn<Step>("second");
        QTest::addColumn<bool>("firstAccepted");
        QTest::addColumn<bool>("secondAccepted");
        QTest::addColumn<int>("firstShownId");
        QTest::addColumn<int>("shownCount");
        QTest::addColumn<RefreshComponent::State>("footer");
        using S = Step;
        using F = RefreshComponent::State;
        // Six scenarios run in both orders, making 12 rows. Each expected result is a run of
        // consecutive IDs, given by its first ID and count.
        for (const Order order : {Order::InOrder, Order::Reversed}) {
            const char* o = order == Order::InOrder ? "in order" : "reversed";
            QTest::addRow("page then filter, %s", o)
                << S::NextPage << S::Filter << true << true << 501 << 2 << F::NoMoreData;
            QTest::addRow("filter then page, %s", o)
                << S::Filter << S::NextPage << true << true << 501 << 2 << F::NoMoreData;
            QTest::addRow("filter then pull, %s", o)
                << S::Filter << S::Pull << true << true << 101 << 20 << F::Idle;
            QTest::addRow("pull then page, %s", o)
                << S::Pull << S::NextPage << true << true << 101 << 20 << F::Idle;
            // The page 2 answer comes but was superseded by the filter, and the filter fails. So
            // the first page, IDs 1 to 20, stays with an Idle footer.
            QTest::addRow("failed filter with a page out, %s", o)
                << S::NextPage << S::Filter << true << false << 1 << 20 << F::Idle;
            // The refused page changes nothing, and the filter's two codes show.
            QTest::addRow("refused page while a filter is out, %s", o)
                << S::NextPage << S::Filter << false << true << 501 << 2 << F::NoMoreData;
        }
    }
    void overlappingLoadsLeaveOneSource() {
        QFETCH(Step, first);
        QFETCH(Step, second);
        QFETCH(bool, firstAccepted);
        QFETCH(bool, secondAccepted);
        QFETCH(int, firstShownId);
        QFETCH(int, shownCount);
        QFETCH(RefreshComponent::State, footer);
        // The order is taken from the row tag's ending rather than a column.
        const Order order =
            QByteArray(QTest::currentDataTag()).endsWith("reversed") ? Order::Reversed : Order::InOrder;
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 45)));
        // A failed filter is a 502 HTML answer, while a refused page is a JSON refusal. Accepted
        // answers are page 2 (from 21), the filter (from 501) or a page 1 from a pull (from 101).
        const auto answerTo = [](Step step, bool accepted) {
            if (!accepted) {
                return step == Step::Filter ? ScriptedAnswer::make(502, "text/html", "bad gateway")
                                            : ScriptedAnswer::json(refusal("服务维护中"));
            }
            switch (step) {
            case Step::NextPage:
                return ScriptedAnswer::json(codePage(21, 20, 45));
            case Step::Filter:
                return ScriptedAnswer::json(codeFilter(501, 2));
            case Step::Pull:
                break;
            }
            return ScriptedAnswer::json(codePage(101, 20, 45));
        };
        // The page and the pull are started through the footer and header views, the way a user's
        // gestures start them, rather than by calling the list's load methods.
        const auto take = [&](Step step) {
            switch (step) {
            case Step::NextPage:
                s.list->refreshFooter()->beginRefreshing();
                return;
            case Step::Filter:
                s.list->menu()->loadTallyExpire();
                return;
            case Step::Pull:
                s.list->refreshHeader()->beginRefreshing();
                return;
            }
        };
        // The first load's answer is always held.
        s.server.enqueue(answerTo(first, firstAccepted).held());
        const ScriptedAnswer secondAnswer = answerTo(second, secondAccepted);
        // In order, both answers are held and released together in request order. Reversed, the
        // second answers at once, ahead of the first.
        s.server.enqueue(order == Order::InOrder ? secondAnswer.held() : secondAnswer);
        take(first);
        QVERIFY(s.waitForRequests(2));
        take(second);
        // A page asked for while another load is out is not sent; the footer goes back at once.
        const int sent = second == Step::NextPage ? 2 : 3;
        if (sent == 3) {
            QVERIFY(s.waitForRequests(3));
        }
        // Answer 1 is show's page, so reaching two answers means the second load's answer has
        // landed before the first one is released.
        if (order == Order::Reversed && sent == 3) {
            QVERIFY(s.waitForAnswers(2));
        }
        QTest::qWait(50);
        s.server.releaseHeld();
        QVERIFY(s.waitForAnswers(sent));
        // Advancing the clock here lets the next check catch any retry that a failure may have
        // scheduled.
        s.clock.advance(3); // a retry after a failure would be due by now
        QTest::qWait(50);
        // A second page that was not sent stays unsent, and no retry followed.
        QCOMPARE(s.server.requestCount(), sent);
        QCOMPARE(s.shownIds().size(), shownCount);
        QCOMPARE(s.shownIds().first(), firstShownId);
        // The last ID must be the first ID + count − 1, for example 501 + 2 − 1 = 502, or 101 + 20
        // − 1 = 120. So the rows are one consecutive run from a single load.
        QCOMPARE(s.shownIds().last(), firstShownId + shownCount - 1);
        QCOMPARE(s.table()->numberOfRowsInSection(0), shownCount);
        QCOMPARE(s.list->refreshFooter()->state(), footer);
        // Neither pull view nor the model may stay busy after the dropped answer.
        QVERIFY(!s.list->refreshHeader()->isRefreshing());
        QVERIFY(!s.list->model()->isLoading());
    }

    // A pull-down after a filter brings back page 1 of all codes and the pull-up.
    void pullDownLeavesTheFilter() {
        // An empty group filter clears the section header and puts up the empty label. A pull-down
        // must then remove the label, bring back 20 rows of page 1 and return the footer to Idle.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 45)));
        s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 0)));
        s.list->menu()->loadTallyDataGroup(groupSeven());
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.list->sectionHeaderText(), QString());
        s.server.enqueue(ScriptedAnswer::json(codePage(1, 20, 45)));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForAnswers(3));
        QCOMPARE(s.list->itemsArr().size(), 20);
        QVERIFY(!s.table()->tableFooterView());
        QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::Idle);
    }

    // The list scrolled to its end (two pages), then a shorter list replaces the rows: the table
    // comes back within its content, rows in view, and asks for at most the one page that follows.
    void shorterRowsStayInView_data() {
        QTest::addColumn<bool>("filter");
        QTest::newRow("a filter's 3 codes") << true;
        QTest::newRow("page 1 again, 5 codes in all") << false;
    }
    void shorterRowsStayInView() {
        QFETCH(bool, filter);
        CodeListStack s;
        // 40 codes in all are served as two pages of 20.
        QVERIFY(s.show(codePage(1, 20, 40)));
        s.server.enqueue(ScriptedAnswer::json(codePage(21, 20, 40)));
        // Scrolling to the bottom and running due timers makes the auto footer fetch page 2.
        s.table()->setContentOffset(QPointF(0, s.table()->maximumContentOffsetY()));
        s.clock.runDue();
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.list->itemsArr().size(), 40);
        // The list is scrolled to its end again with all 40 loaded, so the shorter result arrives
        // while the offset is deep in the table.
        s.table()->setContentOffset(QPointF(0, s.table()->maximumContentOffsetY()));
        s.clock.runDue();
        if (filter) {
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 3)));
            s.list->menu()->loadTallyExpire();
        } else {
            s.server.enqueue(ScriptedAnswer::json(codePage(1, 5, 5)));
            s.list->loadTallyData();
        }
        QVERIFY(s.waitForAnswers(3));
        QTest::qWait(100);
        s.clock.runDue();
        // A third request only means the footer, now in view, fired no further load.
        QCOMPARE(s.server.requestCount(), 3);
        // Every row of the shorter list, 3 or 5, is visible, and the offset lies within the new
        // content.
        QCOMPARE(s.table()->indexPathsForVisibleRows().size(), filter ? 3 : 5);
        QVERIFY(s.table()->contentOffset().y() <= s.table()->maximumContentOffsetY());
        QVERIFY(!s.list->sectionHeaderText().isEmpty());
        s.screenshot(filter ? QStringLiteral("list-shorter-filter") : QStringLiteral("list-shorter-page"));
    }

    // A pull means "from page 1, now", also while a page or a filter is out: page 1 comes, once,
    // and the answer of the load it superseded is dropped.
    void pullSupersedesTheLoadOut_data() {
        QTest::addColumn<bool>("filterOut");
        QTest::newRow("while a filter is out") << true;
        QTest::newRow("while a page is out") << false;
    }
    void pullSupersedesTheLoadOut() {
        QFETCH(bool, filterOut);
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 45)));
        // The filter's answer is held. The empty footer text shows the pull-up is disabled while
        // it is out.
        if (filterOut) {
            s.server.enqueue(ScriptedAnswer::json(codeFilter(501, 2)).held());
            s.list->menu()->loadTallyDataOpen();
            // While the filter is out the footer invites nothing.
            QCOMPARE(s.list->refreshFooter()->stateText(), QString());
        } else {
            // Otherwise page 2 is held and out.
            s.server.enqueue(ScriptedAnswer::json(codePage(21, 20, 45)).held());
            s.list->loadNextPage();
        }
        QVERIFY(s.waitForRequests(2));
        s.server.enqueue(ScriptedAnswer::json(codePage(101, 20, 45)));
        s.list->refreshHeader()->beginRefreshing();
        QVERIFY(s.waitForRequests(3));
        // The pull's request asks for page 1.
        QCOMPARE(s.parameter(2, QStringLiteral("pageNum")), QStringLiteral("1"));
        // The pull's answer must be applied before the held one is released, so the late answer
        // arrives after it.
        QVERIFY(QTest::qWaitFor([&] { return !s.list->model()->isLoading(); }, 10'000));
        s.server.releaseHeld();
        QTest::qWait(200);
        // Running due timers catches any load that the dropped answer scheduled.
        s.clock.runDue();
        // Page 1 was requested once, and nothing followed the release.
        QCOMPARE(s.server.requestCount(), 3);
        QCOMPARE(s.shownIds().size(), 20);
        QCOMPARE(s.shownIds().first(), 101);
        QVERIFY(!s.list->refreshHeader()->isRefreshing());
        QCOMPARE(s.list->refreshFooter()->state(), RefreshComponent::State::Idle);
        // With the filter gone, the footer invites a pull-up again.
        QCOMPARE(s.list->refreshFooter()->stateText(), QStringLiteral("点击或上拉加载更多"));
    }

    // A list out of sight (another tab in front) loads and retries without a word over that tab;
    // what failed shows when the list is back in sight.
    void outOfSightLoadsQuietly() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 45)));
        // The overlay left by show is dismissed so that the Hidden checks below test only the
        // background load.
        StatusOverlay::dismiss();
        auto* other = new UIViewController;
        s.nav->pushViewController(other, false);
        // A default answer of 502 makes every request fail, retries included.
        s.server.setDefaultAnswer(ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>"));
        s.list->loadTallyData();
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        // It retries quietly too.
        s.clock.advance(TallyListModel::retrySeconds);
        QVERIFY(s.waitForAnswers(3));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        // Once the list is back in front, the failure shows and the 20 rows kept from before
        // remain.
        s.nav->popViewControllerAnimated(false);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QString::fromUtf8(TallyListViewController::loadFailedText));
        QCOMPARE(s.list->itemsArr().size(), 20);
    }

    // A filter of 100,000 codes is shown without laying out the rows off screen.
    void largeFilterLaysOutOnlyVisibleRows() {
        // The first page claims 100,000 codes, and the unused filter returns all of them.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 20, 100000)));
        s.server.enqueue(ScriptedAnswer::json(codeFilter(1, 100000)));
        s.list->menu()->loadTallyDataState(0);
        QVERIFY(s.waitForAnswers(2));
        QCOMPARE(s.list->itemsArr().size(), 100000);
        QCOMPARE(s.table()->numberOfRowsInSection(0), 100000);
        // Fewer than 40 live cells, both at the top and after jumping to the last row (99999),
        // show that only the rows in view get cells.
        QVERIFY(s.table()->liveCellCount() < 40);
        s.table()->scrollToRowAtIndexPath(IndexPath::indexPathForRow(99999, 0),
                                          UITableView::ScrollPosition::Bottom, false);
        QVERIFY(s.table()->liveCellCount() < 40);
    }

    void exportAndCopyOfAnEmptyListAreRefused_data() {
        // The menu item is stored as an int of TallyListMenu's enum so it fits a data column.
        QTest::addColumn<int>("item");
        QTest::newRow("export") << int(TallyListMenu::Export);
        QTest::newRow("copy") << int(TallyListMenu::Copy);
    }
    void exportAndCopyOfAnEmptyListAreRefused() {
        QFETCH(int, item);
        CodeListStack s;
        // A first page with no codes leaves the list empty.
        QVERIFY(s.show(codePage(1, 0, 0)));
        // Both items refuse straight away with noRecordsText and raise no confirmation.
        s.list->menu()->handleMenu(item);
        QVERIFY(!s.alert());
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), QString::fromUtf8(TallyListMenu::noRecordsText));
    }

    // The copy takes the codes shown half a second after the confirmation.
    void copyTakesTheCodesShown() {
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 3, 3)));
        // The pasteboard is emptied first, so an earlier string cannot pass the check.
        UIPasteboard::generalPasteboard().setString(QString());
        s.list->menu()->handleMenu(TallyListMenu::Copy);
        QCOMPARE(s.alert()->message(), QStringLiteral("确定复制【 当前显示 】的授权码记录吗？"));
        QVERIFY(s.confirm());
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在复制..."));
        // Right after confirming, only the progress text has changed. The copy waits for its
        // half-second pause.
        QCOMPARE(UIPasteboard::generalPasteboard().string(), QString());
        s.clock.advance(0.5);
        // Each code shown is written on its own line, each followed by a newline.
        QCOMPARE(UIPasteboard::generalPasteboard().string(), QStringLiteral("CODE1\nCODE2\nCODE3\n"));
    }

    void batchDeleteItemOpensTheBatchPage() {
        // The batch item pushes a BatchViewController, which hides the bottom bar when pushed.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        s.list->menu()->handleMenu(TallyListMenu::BatchDelete);
        QVERIFY(qobject_cast<BatchViewController*>(s.nav->topViewController()));
        QVERIFY(s.nav->topViewController()->hidesBottomBarWhenPushed());
    }

    // "多选操作" always turns multiple selection on, with an empty selection.
    void multipleSelectionItemTurnsTheModeOn() {
        // With the mode on, tapping row 1 selects ID 2, since the rows hold IDs 1 to 5 in order.
        CodeListStack s;
        QVERIFY(s.show(codePage(1, 5, 5)));
        s.list->menu()->handleMenu(TallyListMenu::MultipleSelection);
        s.table()->tapRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
        QCOMPARE(s.selectedIds(), QList<int>({2}));
        // The plus button leaves the mode; the item enters it again.
        s.list->rightBarButtonItemAction();
        QVERIFY(!s.table()->isEditing());
        QVERIFY(s.selectedIds().isEmpty());
        s.list->menu()->handleMenu(TallyListMenu::MultipleSelection);
        QVERIFY(s.table()->isEditing());
        QVERIFY(s.selectedIds().isEmpty());
        // The menu comes from the shared manager, so it is hidden before the test ends.
        HEMenu::shareManager().hideMenu();
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot
// above. The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTallyListMenu)
#include "tst_TallyListMenu.moc"
