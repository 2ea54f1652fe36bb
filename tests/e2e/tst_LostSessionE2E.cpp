/*
 * Drives the running app against a seeded service for each of eight input screens, then restarts
 * the service between the user's typing and the save. The save meets the lost session, and the
 * test waits for the lock screen and types the security code. It advances the virtual clock
 * through the one-second step to the new tab frame, then polls the service through the app's own
 * request layer until the change appears. Last, the new frame's list total must equal the
 * service's total, which shows the change landed once. The fetch, totalCodes and code helpers read
 * service state, and serviceShows repeats a check until it holds.
 */
#include "codes/BatchViewController.h"
#include "codes/CodeTextEditorViewController.h"
#include "codes/EditGroupViewController.h"
#include "codes/GenerateCodeViewController.h"
#include "codes/TallyDetailViewController.h"
#include "codes/TallyListSelection.h"
#include "codes/TallyListViewController.h"
#include "config/NoticeViewController.h"
#include "config/SetupViewController.h"
#include "config/TitleViewController.h"
#include "kit/models/TallyModel.h"
#include "kit/services/ServiceRequest.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/support/AppJourney.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

// Indexes into the tab bar's view controllers, used both to select a tab and to find the top
// screen or navigation stack of that tab.
constexpr int listTab = 0;
constexpr int generateTab = 1;
constexpr int configTab = 2;

// Every screen where the user types or confirms something that the service keeps.
enum class Input { Notice, Title, Hint, RecordSwitch, NewGroup, Generation, PastedBatch, SelectionRun };

// What the service answers now, read in the app's own session.
QJsonObject fetch(const QString& path, const ParameterSet& parameters = {}) {
    std::optional<QByteArray> body;
    // On an HTTP error the body becomes an empty array, so the wait below still ends instead of
    // running until its limit.
    ServiceRequest::get(
        path, parameters, [&body](const RequestAnswer& answer) { body = answer.body(); },
        [&body](const HttpError&) { body = QByteArray(); });
    AppJourney::waitUntil([&body] { return body.has_value(); });
    // If the wait gave up or the answer was not JSON, this yields an empty object, so callers see
    // missing fields and fall back to their defaults.
    return QJsonDocument::fromJson(body.value_or(QByteArray())).object();
}

// Page 1 of the code list carries the overall count in data.total; a failed fetch or missing field
// gives -1.
int totalCodes() {
    return fetch(QStringLiteral("/auth/tallyListByPageApi"),
                 ParameterSet().setInteger(QStringLiteral("pageNum"), 1))
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("total"))
        .toInt(-1);
}

// The data object of one code, or an empty object when the fetch fails.
QJsonObject code(qint32 id) {
    return fetch(QStringLiteral("/auth/queryTallyApi"), ParameterSet().setInteger(QStringLiteral("id"), id))
        .value(QStringLiteral("data"))
        .toObject();
}

// Asks the service until it shows the change, for a while: the change goes out again after the
// unlock, on its own time.
bool serviceShows(const std::function<bool()>& check) {
    // The check runs before each wait, so a change already visible returns at once; otherwise 100
    // tries of 100 ms give up after about 10 seconds.
    for (int i = 0; i < 100; ++i) {
        if (check()) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

// Mixes Chinese, a space and an ampersand, and the checks compare it for exact equality, so the
// text must pass through the request unchanged.
const QString typedText = QStringLiteral("断线前输入的 文字&");

} // namespace

// The service restarts under the running app (a lost session: every request answered 401) just
// before the user saves what they typed or confirmed, on every screen with input. The lock screen
// comes; after the code the change is made, once, without the user doing it again.
class TestLostSessionE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    // One row per Input value; each row runs the whole journey with its own fresh service.
    void workSurvivesTheLock_data() {
        QTest::addColumn<Input>("input");
        QTest::newRow("global notice") << Input::Notice;
        QTest::newRow("popup title") << Input::Title;
        QTest::newRow("hint of a code") << Input::Hint;
        QTest::newRow("record screen switch") << Input::RecordSwitch;
        QTest::newRow("new group") << Input::NewGroup;
        QTest::newRow("generation") << Input::Generation;
        QTest::newRow("pasted batch") << Input::PastedBatch;
        QTest::newRow("selection run") << Input::SelectionRun;
    }
    void workSurvivesTheLock() {
        QFETCH(Input, input);
        // The demo seed gives every row the same starting codes, so the expected counts below
        // follow from the same total.
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        AppJourney app(service);
        auto* list = app.openCodeList();
        QVERIFY(list);
        auto* frame = app.rootAs<UITabBarController>();
        // Taken before any change; every later expected count is derived from it.
        const int total = list->total();
        std::shared_ptr<TallyModel> first;
        // The first code that is switched on, so the record switch case can expect open to become
        // 0.
        for (const auto& candidate : list->itemsArr()) {
            if (candidate->open() == 1) {
                first = candidate;
                break;
            }
        }
        QVERIFY(first);
        const qint32 id = first->ID();
        // The batch case pastes this existing code's text.
        const QString tally = first->tally().value_or(QString());
        const auto stack = [frame](int tab) {
            return qobject_cast<UINavigationController*>(frame->viewControllers().at(tab));
        };

        // The user opens the screen and types; the service restarts; the user saves.
        std::function<void()> save;
        // Each case leaves its screen filled in and stores in save only the action that sends it.
        // This lets the restart fall between typing and saving.
        switch (input) {
        case Input::Notice: {
            frame->setSelectedIndex(configTab);
            app.topOfTab<SetupViewController>(configTab)->openNoticePage();
            auto* notice = app.topOfTab<NoticeViewController>(configTab);
            QVERIFY(notice);
            // The text is typed only after the notice has loaded, so the typed text comes after
            // the screen's own fetch.
            QVERIFY(AppJourney::waitUntil([notice] {
                return notice->loadState() == ServiceTextEditorViewController::LoadState::Loaded;
            }));
            notice->contentTV()->setText(typedText);
            save = [notice] { notice->sureAction(); };
            break;
        }
        case Input::Title: {
            frame->setSelectedIndex(configTab);
            auto* setup = app.topOfTab<SetupViewController>(configTab);
            // The title page is opened only once the setup screen holds its common model.
            QVERIFY(AppJourney::waitUntil([setup] { return setup->commonModel() != nullptr; }));
            setup->openTitlePage();
            auto* title = app.topOfTab<TitleViewController>(configTab);
            QVERIFY(title);
            title->titleField()->setText(QStringLiteral("断线前的标题"));
            save = [title] { title->sureAction(); };
            break;
        }
        case Input::Hint: {
            list->openTallyDetailPage(first);
            auto* detail = app.topOfTab<TallyDetailViewController>(listTab);
            QVERIFY(detail);
            detail->showHintEditor(first);
            auto* editor = app.topOfTab<CodeTextEditorViewController>(listTab);
            QVERIFY(editor);
            editor->textField()->setText(typedText);
            save = [editor] { editor->sureAction(); };
            break;
        }
        case Input::RecordSwitch: {
            list->openTallyDetailPage(first);
            auto* detail = app.topOfTab<TallyDetailViewController>(listTab);
            QVERIFY(detail);
            // No typing here: the save is the switch itself, sent for the chosen open code.
            save = [detail, first] { detail->updateOpenTally(first); };
            break;
        }
        case Input::NewGroup: {
            // Created directly and pushed without animation onto the list tab's stack, with no
            // tapping through the list.
            auto* editor = new EditGroupViewController;
            stack(listTab)->pushViewController(editor, false);
            editor->nameTF()->setText(QStringLiteral("断线新组"));
            save = [editor] { editor->sureAction(); };
            break;
        }
        case Input::Generation: {
            frame->setSelectedIndex(generateTab);
            auto* generate = app.topOfTab<GenerateCodeViewController>(generateTab);
            QVERIFY(generate);
            // The check after the unlock expects this generation to add exactly three codes.
            save = [generate] { generate->insertTallyUnit(QStringLiteral("day"), 1, 3, 2, false, false); };
            break;
        }
        case Input::PastedBatch: {
            auto* batch = new BatchViewController;
            stack(listTab)->pushViewController(batch, false);
            batch->inputTextView()->setText(tally + QLatin1Char('\n'));
            // A QVERIFY failure here returns only from the lambda, but QtTest still records it for
            // the test.
            save = [batch] {
                batch->sureButton()->sendActionsForTouchUpInside();
                auto* alert = qobject_cast<UIAlertController*>(batch->presentedViewController());
                QVERIFY(alert);
                alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
            };
            break;
        }
        case Input::SelectionRun:
            // Multiple selection of the first two rows, deleted together, so the service should
            // hold two codes fewer.
            list->editMultipleSelection();
            list->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
            list->itemTableView()->tapRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
            save = [list] { list->selection()->delTally(); };
            break;
        }
        // The order matters: the restart must come after the input is in place and before save, so
        // the save is the request that meets the lost session.
        QVERIFY(service.restart());
        save();

        // The lost session swaps the root for the lock screen, with its prompt shown in the status
        // overlay.
        QVERIFY(AppJourney::waitUntil([&app] { return app.rootAs<SecodeViewController>() != nullptr; }));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("请先验证安全码"));
        app.screenshot(QStringLiteral("lost-session-e2e-lock"));
        QVERIFY(app.type(QString::fromLatin1(ServiceProcess::securityCode)));
        // The tab frame follows the success only after one second on the virtual clock; runDue
        // fires the timers that are due.
        app.clock.advance(1.0);
        app.clock.runDue();
        QVERIFY(app.rootAs<UITabBarController>());

        switch (input) {
        case Input::Notice:
            QVERIFY(serviceShows([] {
                return fetch(QStringLiteral("/auth/queryNoticeApi"))
                           .value(QStringLiteral("data"))
                           .toObject()
                           .value(QStringLiteral("content"))
                           .toString() == typedText;
            }));
            break;
        case Input::Title:
            QVERIFY(serviceShows([] {
                return fetch(QStringLiteral("/auth/queryCommonApi"))
                           .value(QStringLiteral("data"))
                           .toObject()
                           .value(QStringLiteral("title"))
                           .toString() == QStringLiteral("断线前的标题");
            }));
            break;
        case Input::Hint:
            QVERIFY(serviceShows(
                [id] { return code(id).value(QStringLiteral("hint")).toString() == typedText; }));
            break;
        case Input::RecordSwitch:
            // A missing field reads as -1, so only an explicit 0 passes.
            QVERIFY(serviceShows([id] { return code(id).value(QStringLiteral("open")).toInt(-1) == 0; }));
            break;
        case Input::NewGroup:
            QVERIFY(serviceShows([] {
                // The new group counts as saved once any group in the list carries the typed name.
                const QJsonArray groups =
                    fetch(QStringLiteral("/auth/groupListApi")).value(QStringLiteral("data")).toArray();
                for (const QJsonValue& group : groups) {
                    if (group.toObject().value(QStringLiteral("name")).toString() ==
                        QStringLiteral("断线新组")) {
                        return true;
                    }
                }
                return false;
            }));
            break;
        case Input::Generation:
            QVERIFY(serviceShows([total] { return totalCodes() == total + 3; }));
            break;
        case Input::PastedBatch:
            QVERIFY(serviceShows([total] { return totalCodes() == total - 1; }));
            break;
        case Input::SelectionRun:
            QVERIFY(serviceShows([total] { return totalCodes() == total - 2; }));
            break;
        }
        // Once, and every screen of the new frame follows: the list counts what the service has.
        QTest::qWait(300);
        auto* newList = app.topOfTab<TallyListViewController>(listTab);
        QVERIFY(newList);
        // With a total of 20, for example: generation expects 23, the pasted batch 19, the
        // selection run 18, and the other inputs 20. A save sent twice would give 26 or 18 or 16
        // instead.
        const int expected = input == Input::Generation     ? total + 3
                             : input == Input::PastedBatch  ? total - 1
                             : input == Input::SelectionRun ? total - 2
                                                            : total;
        // Both the new list's own count and the service's count must reach the expected value.
        QVERIFY(AppJourney::waitUntil([newList, expected] { return newList->total() == expected; }));
        QCOMPARE(totalCodes(), expected);
        app.clock.advance(3);
        app.screenshot(QStringLiteral("lost-session-e2e-after"));
    }
};

QTEST_MAIN(TestLostSessionE2E)
#include "tst_LostSessionE2E.moc"
