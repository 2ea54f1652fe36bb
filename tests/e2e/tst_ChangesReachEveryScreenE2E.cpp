#include "codes/EditGroupViewController.h"
#include "codes/GroupViewController.h"
#include "codes/SearchViewController.h"
#include "codes/TallyCellContent.h"
#include "codes/TallyDetailRow.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyListViewController.h"
#include "codes/UpdateHintViewController.h"
#include "codes/UpdateRemarkViewController.h"
#include "config/SetupViewController.h"
#include "config/TitleViewController.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/AppJourney.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

constexpr int listTab = 0;
constexpr int configTab = 2;

// What a change on the record screen does to the code, as the list shows it afterwards.
enum class Road { Switch, EndTime, State, Group, Delete, Hint, Remark };

std::shared_ptr<TallyModel> codeWithId(const TallyListViewController* list, qint32 id) {
    for (const auto& code : list->itemsArr()) {
        if (code->ID() == id) {
            return code;
        }
    }
    return nullptr;
}

// The unlocked app on the demo data, its list's first page in.
struct SeededApp {
    ServiceProcess service{{QStringLiteral("--seed-demo")}};
    std::unique_ptr<AppJourney> app;
    TallyListViewController* list = nullptr;

    bool start() {
        if (!service.running()) {
            return false;
        }
        app = std::make_unique<AppJourney>(service);
        list = app->openCodeList();
        return list != nullptr;
    }
    UINavigationController* stack(int tab) const {
        return qobject_cast<UINavigationController*>(
            app->rootAs<UITabBarController>()->viewControllers().at(tab));
    }
};

} // namespace

// A change reaches every screen that shows its data, whatever the user leaves before the service
// answers: against the real tally-service, each change is sent and its screen left in the same
// moment, so no answer can come before the screen is gone.
class TestChangesReachEveryScreenE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    // Every change of the record screen and its editors: the user goes back to the list at once;
    // the list shows the code as the service now has it. A refused change (the code was deleted
    // by another client meanwhile) changes nothing in the list and says why.
    void recordChangesReachTheListLeftBehind_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("refused");
        const QList<std::pair<const char*, Road>> roads{
            {"switch", Road::Switch},       {"end time", Road::EndTime}, {"state", Road::State},
            {"group", Road::Group},         {"delete", Road::Delete},    {"hint editor", Road::Hint},
            {"remark editor", Road::Remark}};
        for (const auto& [name, road] : roads) {
            QTest::addRow("%s accepted", name) << road << false;
        }
        QTest::addRow("switch refused") << Road::Switch << true;
        QTest::addRow("hint editor refused") << Road::Hint << true;
    }
    void recordChangesReachTheListLeftBehind() {
        QFETCH(Road, road);
        QFETCH(bool, refused);
        SeededApp s;
        QVERIFY(s.start());
        // A used code that is on: every road changes something the list shows.
        std::shared_ptr<TallyModel> code;
        for (const auto& candidate : s.list->itemsArr()) {
            if (candidate->state() == 1 && candidate->open() == 1) {
                code = candidate;
                break;
            }
        }
        QVERIFY(code);
        const qint32 id = code->ID();
        s.list->openTallyDetailPage(code);
        QPointer<TallyDetailViewController> detail = s.app->topOfTab<TallyDetailViewController>(listTab);
        QVERIFY(detail);
        if (refused) {
            // Another client deletes the code first: the service refuses what follows.
            bool gone = false;
            ServiceRequest::del(QStringLiteral("/auth/deleteTallyApi"),
                                ParameterSet().setInteger(QStringLiteral("id"), id),
                                [&gone](const RequestAnswer&) { gone = true; });
            QVERIFY(AppJourney::waitUntil([&] { return gone; }));
        }
        auto group = std::make_shared<GroupModel>();
        group->setID(2);
        group->setName(QStringLiteral("VIP 用户"));
        QPointer<CodeTextEditorViewController> editor;
        switch (road) {
        case Road::Switch:
            detail->updateOpenTally(code);
            break;
        case Road::EndTime:
            detail->updateEndDate(code, QStringLiteral("2031-02-03 04:05:06"));
            break;
        case Road::State:
            detail->updateState(code);
            break;
        case Road::Group:
            detail->updateGroupName(code, group);
            break;
        case Road::Delete:
            detail->delTally(code);
            break;
        case Road::Hint:
        case Road::Remark:
            if (road == Road::Hint) {
                detail->showHintEditor(code);
            } else {
                detail->showRemarkEditor(code);
            }
            editor = s.app->topOfTab<CodeTextEditorViewController>(listTab);
            QVERIFY(editor);
            editor->textField()->setText(QStringLiteral("离开后才到的新文字"));
            editor->sureAction();
            QVERIFY(editor->isSending());
            break;
        }
        // Back to the list before any answer can come: the record screen (and its editor) go.
        s.stack(listTab)->popToRootViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!detail);
        QVERIFY(!editor);

        if (refused) {
            QVERIFY(AppJourney::waitUntil(
                [] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Error; }));
            QCOMPARE(StatusOverlay::currentText(), QStringLiteral("授权码不存在"));
            QTest::qWait(300);
            // Nothing was announced: the list still shows the rows it had.
            QVERIFY(codeWithId(s.list, id));
            return;
        }
        const auto shows = [&](const std::function<bool(const TallyModel*)>& check) {
            return AppJourney::waitUntil([&] { return check(codeWithId(s.list, id).get()); });
        };
        switch (road) {
        case Road::Switch:
            QVERIFY(shows([](const TallyModel* c) { return c && c->open() == 0; }));
            break;
        case Road::EndTime:
            QVERIFY(shows([](const TallyModel* c) {
                return c && c->endtime().value_or(QString()).startsWith(QStringLiteral("2031-02-03 04:05"));
            }));
            break;
        case Road::State:
            QVERIFY(shows([](const TallyModel* c) { return c && c->state() == 0; }));
            break;
        case Road::Group:
            QVERIFY(shows([](const TallyModel* c) { return c && c->group() && c->group()->ID() == 2; }));
            break;
        case Road::Delete:
            QVERIFY(shows([](const TallyModel* c) { return c == nullptr; }));
            QVERIFY(AppJourney::waitUntil(
                [&] { return s.list->sectionHeaderText().contains(QStringLiteral("总共")); }));
            break;
        case Road::Hint:
            QVERIFY(shows(
                [](const TallyModel* c) { return c && c->hint() == QStringLiteral("离开后才到的新文字"); }));
            break;
        case Road::Remark:
            QVERIFY(shows([](const TallyModel* c) {
                return c && c->remark() == QStringLiteral("离开后才到的新文字");
            }));
            break;
        }
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
    }

    // The hint editor is left before its answer, back to the record screen: the record shows the
    // new hint, and so does the list behind it.
    void recordFollowsAnEditorLeftEarly() {
        SeededApp s;
        QVERIFY(s.start());
        const std::shared_ptr<TallyModel> code = s.list->itemsArr().at(2);
        s.list->openTallyDetailPage(code);
        QPointer<TallyDetailViewController> detail = s.app->topOfTab<TallyDetailViewController>(listTab);
        QVERIFY(detail);
        detail->showHintEditor(code);
        QPointer<CodeTextEditorViewController> editor =
            s.app->topOfTab<CodeTextEditorViewController>(listTab);
        QVERIFY(editor);
        editor->textField()->setText(QStringLiteral("记录页跟上了"));
        editor->sureAction();
        s.stack(listTab)->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        QVERIFY(AppJourney::waitUntil(
            [] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Success; }));
        s.app->clock.advance(TallyDetailViewController::followUpSeconds);
        QVERIFY(
            AppJourney::waitUntil([&] { return detail->model()->hint() == QStringLiteral("记录页跟上了"); }));
        QVERIFY(AppJourney::waitUntil([&] {
            const auto shown = codeWithId(s.list, code->ID());
            return shown && shown->hint() == QStringLiteral("记录页跟上了");
        }));
    }

    // A code deleted from the record screen of a search result, the user back on the search at
    // once: the search runs again and the code is gone from its results.
    void searchFollowsADeleteOfAResult() {
        SeededApp s;
        QVERIFY(s.start());
        const std::shared_ptr<TallyModel> code = s.list->itemsArr().at(4);
        const QString tally = code->tally().value_or(QString());
        s.list->leftBarButtonItemAction();
        QPointer<SearchViewController> search = s.app->topOfTab<SearchViewController>(listTab);
        QVERIFY(search);
        search->searchData(tally);
        QVERIFY(AppJourney::waitUntil([&] { return search->itemsArr().size() == 1; }));
        search->openTallyDetailPage(search->itemsArr().first());
        auto* detail = s.app->topOfTab<TallyDetailViewController>(listTab);
        QVERIFY(detail);
        detail->delTally(detail->model());
        s.stack(listTab)->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.app->topOfTab<SearchViewController>(listTab), search.data());
        QVERIFY(AppJourney::waitUntil([&] { return search->itemsArr().isEmpty(); }));
        QVERIFY(AppJourney::waitUntil(
            [&] { return search->footerText() == QStringLiteral("抱歉，搜索结果为空"); }));
        QVERIFY(AppJourney::waitUntil([&] { return !codeWithId(s.list, code->ID()); }));
    }

    // Groups added or renamed in an editor left at once: the group list behind it follows.
    void groupListFollowsAnEditorLeftEarly() {
        SeededApp s;
        QVERIFY(s.start());
        s.app->rootAs<UITabBarController>()->setSelectedIndex(configTab);
        auto* setup = s.app->topOfTab<UIViewController>(configTab);
        QPointer<GroupViewController> groups = GroupViewController::openFrom(setup, true);
        QVERIFY(groups);
        QVERIFY(AppJourney::waitUntil([&] { return groups->itemsArr().size() == 4; }));
        groups->rightBarButtonItemAction();
        QPointer<EditGroupViewController> editor = s.app->topOfTab<EditGroupViewController>(configTab);
        QVERIFY(editor);
        editor->nameTF()->setText(QStringLiteral("离开后新增"));
        editor->sureAction();
        s.stack(configTab)->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        QVERIFY(AppJourney::waitUntil(
            [] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Success; }));
        s.app->clock.advance(GroupViewController::reloadDelay);
        QVERIFY(AppJourney::waitUntil([&] { return groups->itemsArr().size() == 5; }));
        QCOMPARE(groups->itemsArr().last()->name(), QStringLiteral("离开后新增"));
    }

    // The popup title saved in an editor left at once: the configuration tab holds the new title.
    void configurationTabFollowsTheTitleEditorLeftEarly() {
        SeededApp s;
        QVERIFY(s.start());
        s.app->rootAs<UITabBarController>()->setSelectedIndex(configTab);
        auto* setup = s.app->topOfTab<SetupViewController>(configTab);
        QVERIFY(setup);
        QVERIFY(AppJourney::waitUntil([&] { return setup->commonModel() != nullptr; }));
        setup->openTitlePage();
        QPointer<TitleViewController> editor = s.app->topOfTab<TitleViewController>(configTab);
        QVERIFY(editor);
        editor->titleField()->setText(QStringLiteral("离开后的标题"));
        editor->sureAction();
        s.stack(configTab)->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!editor);
        QVERIFY(AppJourney::waitUntil([&] {
            return setup->commonModel() && setup->commonModel()->title() == QStringLiteral("离开后的标题");
        }));
    }

    // A group renamed on the configuration tab while one of its codes is open on the record screen:
    // the code's row in the list and the record screen show the new name.
    void groupRenameReachesTheListAndTheRecord() {
        SeededApp s;
        QVERIFY(s.start());
        const std::shared_ptr<TallyModel> code = s.list->itemsArr().at(0);
        QVERIFY(code->group());
        const qint32 groupId = code->group()->ID();
        s.list->openTallyDetailPage(code);
        QPointer<TallyDetailViewController> detail = s.app->topOfTab<TallyDetailViewController>(listTab);
        QVERIFY(detail);
        s.app->rootAs<UITabBarController>()->setSelectedIndex(configTab);
        QPointer<GroupViewController> groups =
            GroupViewController::openFrom(s.app->topOfTab<UIViewController>(configTab), true);
        QVERIFY(groups);
        QVERIFY(AppJourney::waitUntil([&] { return groups->itemsArr().size() == 4; }));
        std::shared_ptr<GroupModel> group;
        for (const auto& candidate : groups->itemsArr()) {
            if (candidate->ID() == groupId) {
                group = candidate;
            }
        }
        QVERIFY(group);
        groups->updateGroupName(group);
        auto* editor = s.app->topOfTab<EditGroupViewController>(configTab);
        QVERIFY(editor);
        const QString renamed = QStringLiteral("改名后的组");
        editor->nameTF()->setText(renamed);
        editor->sureAction();
        QVERIFY(AppJourney::waitUntil(
            [] { return StatusOverlay::currentKind() == StatusOverlay::Kind::Success; }));
        s.app->clock.advance(TallyDetailViewController::followUpSeconds);
        QVERIFY(AppJourney::waitUntil([&] {
            const auto shown = codeWithId(s.list, code->ID());
            return shown &&
                   TallyCellContent::forModel(*shown).tallyText.endsWith(QStringLiteral("[%1]").arg(renamed));
        }));
        QVERIFY(AppJourney::waitUntil([&] {
            return detail && TallyDetailRow::forRow(*detail->model(), TallyDetailRow::Group).value == renamed;
        }));
    }
};

QTEST_MAIN(TestChangesReachEveryScreenE2E)
#include "tst_ChangesReachEveryScreenE2E.moc"
