/*
 * Saves a notice and a jump button, either global or for one group, through their editors against
 * a seeded tally-service, then starts a second app on the same service process and reads both
 * back. The openEditor template walks from the configuration screen to the notice or jump editor,
 * through the group picker when asked, and waits for the stored values to load. saveAndClose
 * confirms, waits for the save to end, then advances the test clock so the delayed close happens.
 * The data rows cover quoting, percent signs, markup-like text, unusual separators and the length
 * limits.
 */
#include "codes/GroupViewController.h"
#include "config/JumpViewController.h"
#include "config/NoticeViewController.h"
#include "config/SetupViewController.h"
#include "kit/models/GroupModel.h"
#include "platform/uikit/RefreshHeader.h" // GroupViewController keeps a QPointer to one
#include "platform/uikit/StatusOverlay.h"
#include "tests/support/AppJourney.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

namespace {

// "配置" is the third tab.
constexpr int setupTab = 2;

// Builds a string of exactly n UTF-16 units: n - 2 'x' characters, then one four-byte UTF-8
// character, which QString stores as two units. For example, n = 50 gives 48 'x' plus the pair.
// The limit then splits the pair if it is counted in characters rather than units; n must be at
// least 2.
QString unitsEndingInEmoji(int n) {
    return QString(n - 2, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80");
}

// Opens the editor of the tab, global or for the first group the picker lists, and waits for
// its load.
template <typename Editor> Editor* openEditor(AppJourney& app, bool forGroup) {
    // Each step that fails returns nullptr, so the caller's QVERIFY on the result reports the
    // failure.
    auto* setup = app.topOfTab<SetupViewController>(setupTab);
    if (!setup) {
        return nullptr;
    }
    // Decided at compile time: NoticeViewController takes the notice pages, and any other Editor
    // type takes the jump pages.
    const bool notice = std::is_same_v<Editor, NoticeViewController>;
    if (forGroup) {
        notice ? setup->openGroupNoticePage() : setup->openGroupJumpPage();
        auto* picker = app.topOfTab<GroupViewController>(setupTab);
        // The picker fills its rows from the service asynchronously, so the first row can only be
        // chosen once the list is no longer empty.
        if (!picker || !AppJourney::waitUntil([picker] { return !picker->itemsArr().isEmpty(); })) {
            return nullptr;
        }
        picker->groupActionSheetViewOne(picker->itemsArr().first());
    } else {
        notice ? setup->openNoticePage() : setup->openJumpPage();
    }
    auto* editor = app.topOfTab<Editor>(setupTab);
    // Values are typed or compared only once the editor reports Loaded, so the stored values from
    // the service have already arrived.
    if (!editor || !AppJourney::waitUntil([editor] {
            return editor->loadState() == ServiceTextEditorViewController::LoadState::Loaded;
        })) {
        return nullptr;
    }
    return editor;
}

bool saveAndClose(AppJourney& app, ServiceTextEditorViewController* editor) {
    // The editor can be deleted while waiting; the QPointer turns null then, the condition stays
    // false, and the wait times out into a false result.
    QPointer<ServiceTextEditorViewController> guard(editor);
    editor->sureAction();
    // The save counts only if saving ended and the editor then began closing; a refused save
    // leaves it open, so this returns false.
    if (!AppJourney::waitUntil([guard] { return guard && !guard->isSaving(); }) || !guard->isClosing()) {
        return false;
    }
    // The close runs after closeDelay on the test clock; advancing that clock fires it, which
    // brings the configuration screen back on top of the tab.
    app.clock.advance(ServiceTextEditorViewController::closeDelay);
    return app.topOfTab<SetupViewController>(setupTab) != nullptr;
}

} // namespace

// Notices and jump buttons, global and for a group, saved through the editors and read back by a
// fresh start of the app against the real tally-service.
class TestConfigE2E : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    // Two rows are global and two are for a group. The last two rows put the caption at 50 units
    // and the URL at 200.
    void savedTextsComeBackAfterARestart_data() {
        QTest::addColumn<bool>("forGroup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("global, quotes and percent")
            << false << QStringLiteral("\"限时\" '优惠' 100% off %20 & <b>")
            << QStringLiteral("https://a.example/?q=1&r=%2F");
        QTest::newRow("group, emoji and separators")
            << true
            << (QStringLiteral("新版本\u00a0上线\u2028请更新 ") + QString::fromUtf8("\xF0\x9F\x8E\x89"))
            << QStringLiteral("tel:10086");
        QTest::newRow("global, at the limit")
            << false << unitsEndingInEmoji(50) << QString(200, QLatin1Char('u'));
        QTest::newRow("group, at the limit")
            << true << unitsEndingInEmoji(50) << QString(200, QLatin1Char('v'));
    }
    void savedTextsComeBackAfterARestart() {
        QFETCH(bool, forGroup);
        QFETCH(QString, text);
        QFETCH(QString, url);
        // The notice takes twice the caption's room: fill it to its own limit.
        const QString noticeText = text.size() == 50 ? unitsEndingInEmoji(100) : text;
        // One service process outlives both app instances. The inner block destroys the first
        // AppJourney before the second one starts, so the read-back sees only what the service
        // stored.
        ServiceProcess service({QStringLiteral("--seed-demo")});
        QVERIFY(service.running());
        {
            AppJourney app(service);
            UITabBarController* frame = app.unlock();
            QVERIFY(frame);
            frame->setSelectedIndex(setupTab);

            auto* notice = openEditor<NoticeViewController>(app, forGroup);
            QVERIFY(notice);
            notice->contentTV()->setText(noticeText);
            notice->urlTF()->setText(url);
            // Toggled only when off, so the switch always ends on; the read-back asserts isOn.
            if (!notice->noticeSwitch()->isOn()) {
                notice->noticeSwitch()->toggleAsUser();
            }
            app.clock.advance(3);
            app.screenshot(forGroup ? QStringLiteral("config-e2e-group-notice")
                                    : QStringLiteral("config-e2e-notice"));
            QVERIFY(saveAndClose(app, notice));

            // Runs only for the limit rows, where the notice sits exactly at contentMaxLength.
            if (noticeText.size() == NoticeViewController::contentMaxLength) {
                // One unit too many is refused before anything is sent; the stored one stays.
                notice = openEditor<NoticeViewController>(app, forGroup);
                QVERIFY(notice);
                QCOMPARE(notice->contentTV()->text(), noticeText);
                // With 101 units, sureAction refuses locally with an error overlay, and no save
                // starts.
                notice->contentTV()->setText(noticeText + QLatin1Char('!'));
                notice->sureAction();
                QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
                QCOMPARE(StatusOverlay::currentText(), QStringLiteral("公告内容长度不能超过100"));
                QVERIFY(!notice->isSaving());
                // A refused editor does not close itself, so it is popped by hand; openEditor
                // needs the configuration screen on top.
                qobject_cast<UINavigationController*>(frame->viewControllers().at(setupTab))
                    ->popViewControllerAnimated(false);
            }

            auto* jump = openEditor<JumpViewController>(app, forGroup);
            QVERIFY(jump);
            jump->nameTF()->setText(text);
            // An empty URL would be replaced by a fallback, and the read-back at the end expects
            // that same fallback.
            jump->urlTF()->setText(url.isEmpty() ? QStringLiteral("https://x.example") : url);
            app.clock.advance(3);
            app.screenshot(forGroup ? QStringLiteral("config-e2e-group-jump")
                                    : QStringLiteral("config-e2e-jump"));
            QVERIFY(saveAndClose(app, jump));
        }
        // A fresh start of the app reads back exactly what was typed.
        AppJourney app(service);
        UITabBarController* frame = app.unlock();
        QVERIFY(frame);
        frame->setSelectedIndex(setupTab);
        auto* notice = openEditor<NoticeViewController>(app, forGroup);
        QVERIFY(notice);
        QCOMPARE(notice->contentTV()->text(), noticeText);
        QCOMPARE(notice->urlTF()->text(), url);
        QVERIFY(notice->noticeSwitch()->isOn());
        // The notice editor is popped first so that openEditor can start again from the
        // configuration screen.
        qobject_cast<UINavigationController*>(frame->viewControllers().at(setupTab))
            ->popViewControllerAnimated(false);
        auto* jump = openEditor<JumpViewController>(app, forGroup);
        QVERIFY(jump);
        QCOMPARE(jump->nameTF()->text(), text);
        QCOMPARE(jump->urlTF()->text(), url.isEmpty() ? QStringLiteral("https://x.example") : url);
    }
};

QTEST_MAIN(TestConfigE2E)
#include "tst_ConfigE2E.moc"
