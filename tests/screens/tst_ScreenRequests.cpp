#include "kit/screenservices/ScreenRequests.h"
#include "kit/screenservices/UnlockResends.h"
#include "kit/services/AppNotifications.h"
#include "kit/services/SessionGuard.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/StatusOverlay.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QPointer>
#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::TestPki;

namespace {

// An HTML page where JSON was asked for: the HTTP client fails the request.
ScriptedAnswer transportFailure() {
    return ScriptedAnswer::make(502, "text/html", "<html>bad gateway</html>");
}

ScriptedAnswer answerFor(const QByteArray& body) {
    return body == "failure" ? transportFailure() : ScriptedAnswer::json(body);
}

// What the screen's handlers saw, and what the rest of the app was told.
struct Seen {
    QStringList handled;
    // The announcements of accepted changes, by notification name.
    QStringList announced;
};

ScreenRequests::Feedback feedbackFor() {
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在处理..."));
    feedback.refusalFallback = QStringLiteral("处理失败");
    return feedback;
}

ScreenRequests::NotAcceptedHandler recordNotAccepted(Seen& seen, const QString& name) {
    return [&seen, name](const ScreenRequests::NotAccepted& why) {
        seen.handled << name + (why == ScreenRequests::NotAccepted::Refused ? QStringLiteral(" refused")
                                                                            : QStringLiteral(" failed"));
    };
}

// A screen's load through the helper, recording what its handlers saw.
void sendLoad(ScreenRequests* requests, Seen& seen, const QString& name,
              ScreenRequests::Feedback feedback = feedbackFor()) {
    requests->load(
        ScreenRequests::Request::get(QStringLiteral("/auth/") + name), std::move(feedback),
        [&seen, name](const RequestAnswer&) { seen.handled << name; }, recordNotAccepted(seen, name));
}

bool sendChange(ScreenRequests* requests, Seen& seen, const QString& name,
                ScreenRequests::ChangeSlot slot = ScreenRequests::ChangeSlot::Screen,
                ChangeAnnouncement::Touches touches = ChangeAnnouncement::Touch::Codes) {
    return requests->change(
        ScreenRequests::Request::put(QStringLiteral("/auth/") + name), touches, feedbackFor(),
        [&seen, name](const RequestAnswer&) { seen.handled << name; }, recordNotAccepted(seen, name), slot);
}

// A screen (a plain owner object) with its helper, over a scripted service; an observer stands for
// the rest of the app.
struct Screen {
    ScreenStack s;
    QPointer<QObject> owner = new QObject;
    ScreenRequests* requests = new ScreenRequests(owner);
    QObject app;
    Seen seen;

    Screen() {
        for (const QString& name : {AppNotifications::refreshGroup(), AppNotifications::refreshTally(),
                                    AppNotifications::refreshServiceText()}) {
            NotificationCenter::defaultCenter().addObserver(
                &app, name, [this, name](const Notification&) { seen.announced << name; });
        }
    }
    ~Screen() { delete owner.data(); }
    // The user leaves: the screen and its helper are gone.
    void close() { delete owner.data(); }
};

} // namespace

// The one way a screen sends its requests: which answers count, which confirmations send, and what
// the user learns once the screen is gone.
class TestScreenRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Log::setEchoToStderr(false);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // The newest load wins whichever answer comes first: an older answer reaches neither the
    // screen nor the overlay.
    void newestLoadWins_data() {
        QTest::addColumn<bool>("olderAnswersFirst");
        QTest::newRow("older answer first") << true;
        QTest::newRow("older answer last") << false;
    }
    void newestLoadWins() {
        QFETCH(bool, olderAnswersFirst);
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        const ScriptedAnswer older = ScriptedAnswer::json(R"({"code":1,"message":"旧的加载"})");
        const ScriptedAnswer newer = ScriptedAnswer::json(R"({"code":0,"message":"新的加载"})");
        // Held answers go out in the order their requests came.
        s.server.enqueue(older.held());
        s.server.enqueue(olderAnswersFirst ? newer.held() : newer);
        sendLoad(requests, seen, QStringLiteral("older"));
        QVERIFY(QTest::qWaitFor([&] { return s.server.requestCount() == 1; }, 10'000));
        sendLoad(requests, seen, QStringLiteral("newer"));
        QVERIFY(s.waitForRequests(2));
        QCOMPARE(seen.handled, olderAnswersFirst ? QStringList() : QStringList{QStringLiteral("newer")});
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !requests->isLoading() && !seen.handled.isEmpty(); }, 10'000));
        s.settle();
        QTest::qWait(200);
        QCOMPARE(seen.handled, QStringList{QStringLiteral("newer")});
        // The helper speaks for the newest load: the older refusal never showed.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("新的加载"));
        QVERIFY(seen.announced.isEmpty());
    }

    // While a change is out in its slot, a confirmation in the same slot sends nothing: the screen's
    // one slot takes one change; the operation slots take one per operation. Once answered, the slot
    // sends again.
    void oneChangePerSlot() {
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        const auto operation = ScreenRequests::ChangeSlot::Operation;
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功"})").held());
        QVERIFY(sendChange(requests, seen, QStringLiteral("open"), operation));
        QVERIFY(!sendChange(requests, seen, QStringLiteral("open"), operation));
        QVERIFY(requests->isChanging());
        QVERIFY(sendChange(requests, seen, QStringLiteral("state"), operation));
        QVERIFY(sendChange(requests, seen, QStringLiteral("save")));
        QVERIFY(!sendChange(requests, seen, QStringLiteral("other")));
        QVERIFY(s.waitForRequests(3));
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return seen.handled.size() == 3; }, 10'000));
        QVERIFY(!requests->isChanging());
        QCOMPARE(seen.announced.size(), 3);
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功"})"));
        QVERIFY(sendChange(requests, seen, QStringLiteral("open"), operation));
        QVERIFY(sendChange(requests, seen, QStringLiteral("other")));
        QVERIFY(s.waitForRequests(5));
    }

    // A screen closing after a success sends no further change from any slot.
    void closedChangesSendNothing() {
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        requests->closeChanges();
        QVERIFY(requests->areChangesClosed());
        QVERIFY(!sendChange(requests, seen, QStringLiteral("save")));
        QVERIFY(!sendChange(requests, seen, QStringLiteral("delete"), ScreenRequests::ChangeSlot::Operation));
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
    }

    // The outcome of the newest load and of every change reaches the overlay once the screen is gone;
    // the screen's handlers do not run; an accepted change is announced all the same, nothing else.
    void outcomeOutlivesTheScreen_data() {
        QTest::addColumn<bool>("isLoad");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<StatusOverlay::Kind>("overlay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("announced");
        for (const bool isLoad : {true, false}) {
            const char* kind = isLoad ? "load " : "change ";
            QTest::newRow(QByteArray(kind).append("accepted").constData())
                << isLoad << QByteArray(R"({"code":0,"message":"已完成"})") << StatusOverlay::Kind::Success
                << QStringLiteral("已完成") << (isLoad ? 0 : 1);
            QTest::newRow(QByteArray(kind).append("refused").constData())
                << isLoad << QByteArray(R"({"code":3,"message":"不允许"})") << StatusOverlay::Kind::Error
                << QStringLiteral("不允许") << 0;
            QTest::newRow(QByteArray(kind).append("refused without message").constData())
                << isLoad << QByteArray(R"({"code":3})") << StatusOverlay::Kind::Error
                << QStringLiteral("处理失败") << 0;
            QTest::newRow(QByteArray(kind).append("failed").constData())
                << isLoad << QByteArray("failure") << StatusOverlay::Kind::Error << QString() << 0;
        }
    }
    void outcomeOutlivesTheScreen() {
        QFETCH(bool, isLoad);
        QFETCH(QByteArray, answer);
        QFETCH(StatusOverlay::Kind, overlay);
        QFETCH(QString, text);
        QFETCH(int, announced);
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        s.server.enqueue(answerFor(answer).held());
        if (isLoad) {
            sendLoad(requests, seen, QStringLiteral("load"));
        } else {
            QVERIFY(sendChange(requests, seen, QStringLiteral("change")));
        }
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在处理..."));
        f.close();
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return StatusOverlay::currentKind() != StatusOverlay::Kind::Waiting; },
                                10'000));
        QCOMPARE(StatusOverlay::currentKind(), overlay);
        if (text.isEmpty()) {
            // A transport failure says what went wrong in the client's own words.
            QVERIFY(!StatusOverlay::currentText().isEmpty());
        } else {
            QCOMPARE(StatusOverlay::currentText(), text);
        }
        QVERIFY(seen.handled.isEmpty());
        QCOMPARE(seen.announced.size(), announced);
    }

    // What a change's outcome shows and whom it reaches, read from the envelope alone.
    void changeOutcomes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<AnswerOverlay::EmptyAnswer>("empty");
        QTest::addColumn<StatusOverlay::Kind>("overlay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("handled");
        const auto success = AnswerOverlay::EmptyAnswer::Success;
        QTest::newRow("accepted") << QByteArray(R"({"code":0,"message":"修改成功"})") << success
                                  << StatusOverlay::Kind::Success << QStringLiteral("修改成功")
                                  << QStringLiteral("change");
        QTest::newRow("accepted with a long list")
            << QByteArray(R"({"code":0,"message":"已删除","data":[)" +
                          QByteArray(R"({"id":1},)").repeated(20'000) + R"({"id":2}]})")
            << success << StatusOverlay::Kind::Success << QStringLiteral("已删除")
            << QStringLiteral("change");
        QTest::newRow("empty body taken") << QByteArray() << success << StatusOverlay::Kind::Success
                                          << QString() << QStringLiteral("change");
        QTest::newRow("empty body refused")
            << QByteArray() << AnswerOverlay::EmptyAnswer::Refusal << StatusOverlay::Kind::Error
            << QStringLiteral("处理失败") << QStringLiteral("change refused");
        QTest::newRow("refused") << QByteArray(R"({"code":1,"message":"名称重复"})") << success
                                 << StatusOverlay::Kind::Error << QStringLiteral("名称重复")
                                 << QStringLiteral("change refused");
        QTest::newRow("no code") << QByteArray(R"({"message":"?"})") << success << StatusOverlay::Kind::Error
                                 << QStringLiteral("?") << QStringLiteral("change refused");
        QTest::newRow("failed") << QByteArray("failure") << success << StatusOverlay::Kind::Error
                                << QStringLiteral("网关坏了") << QStringLiteral("change failed");
    }
    void changeOutcomes() {
        QFETCH(QByteArray, answer);
        QFETCH(AnswerOverlay::EmptyAnswer, empty);
        QFETCH(StatusOverlay::Kind, overlay);
        QFETCH(QString, text);
        QFETCH(QString, handled);
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        s.server.enqueue(answer.isEmpty() ? ScriptedAnswer::make(200, "application/json", QByteArray())
                                          : answerFor(answer));
        ScreenRequests::Feedback feedback = feedbackFor();
        feedback.empty = empty;
        feedback.failure =
            AnswerOverlay::FailureText::by([](const HttpError&) { return QStringLiteral("网关坏了"); });
        requests->change(
            ScreenRequests::Request::put(QStringLiteral("/auth/change")),
            ChangeAnnouncement::Touch::Groups | ChangeAnnouncement::Touch::Codes, feedback,
            [&seen](const RequestAnswer&) { seen.handled << QStringLiteral("change"); },
            recordNotAccepted(seen, QStringLiteral("change")));
        QVERIFY(QTest::qWaitFor([&] { return !seen.handled.isEmpty(); }, 10'000));
        QCOMPARE(seen.handled, QStringList{handled});
        QCOMPARE(StatusOverlay::currentKind(), overlay);
        QCOMPARE(StatusOverlay::currentText(), text);
        // Groups first: a list showing group names reloads once, for the codes.
        QCOMPARE(seen.announced,
                 handled == QStringLiteral("change")
                     ? QStringList({AppNotifications::refreshGroup(), AppNotifications::refreshTally()})
                     : QStringList());
    }

    // A failure without a text of the screen's shows the failure's own description.
    void defaultFailureText() {
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        s.server.enqueue(transportFailure());
        QString told;
        requests->change(ScreenRequests::Request::put(QStringLiteral("/auth/change")),
                         ChangeAnnouncement::Touch::Codes, feedbackFor(), {},
                         [&told](const ScreenRequests::NotAccepted& why) { told = why.text; });
        QVERIFY(QTest::qWaitFor([&] { return !told.isEmpty(); }, 10'000));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        // The handler is told what the overlay says: the client's description of the failure.
        QCOMPARE(StatusOverlay::currentText(), told);
        QVERIFY(told != QStringLiteral("处理失败"));
        QVERIFY(seen.announced.isEmpty());
    }

    // A quiet load shows nothing, neither while out nor after, also once the screen is gone.
    void silentLoadShowsNothing_data() {
        QTest::addColumn<bool>("screenGone");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("refused") << false << QByteArray(R"({"code":1,"message":"不行"})");
        QTest::newRow("refused, screen gone") << true << QByteArray(R"({"code":1,"message":"不行"})");
        QTest::newRow("accepted, screen gone") << true << QByteArray(R"({"code":0,"message":"好"})");
        QTest::newRow("failed, screen gone") << true << QByteArray("failure");
    }
    void silentLoadShowsNothing() {
        QFETCH(bool, screenGone);
        QFETCH(QByteArray, answer);
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        s.server.enqueue(answerFor(answer).held());
        ScreenRequests::Feedback feedback = ScreenRequests::Feedback::quiet();
        feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("不应出现"));
        bool answered = false;
        requests->load(
            ScreenRequests::Request::get(QStringLiteral("/auth/common")), feedback,
            [&answered](const RequestAnswer&) { answered = true; },
            [&answered](const ScreenRequests::NotAccepted& why) {
                answered = why == ScreenRequests::NotAccepted::Refused;
            });
        QVERIFY(s.waitForRequests(1));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        if (screenGone) {
            f.close();
        }
        s.server.releaseHeld();
        s.settle();
        QTest::qWait(300);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        QCOMPARE(answered, !screenGone && answer != "failure");
    }

    // A load shows its outcome itself, as its feedback says, and hands the screen only what the
    // screen does with it: an answer whose content is no use, or a code of the screen's own.
    void loadOutcomes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("inSight");
        QTest::addColumn<StatusOverlay::Kind>("overlay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("handled");
        QTest::newRow("accepted") << QByteArray(R"({"code":0,"message":"好","data":{"id":7}})") << true
                                  << StatusOverlay::Kind::Success << QStringLiteral("好")
                                  << QStringLiteral("load");
        QTest::newRow("refused") << QByteArray(R"({"code":3,"message":"不行"})") << true
                                 << StatusOverlay::Kind::Error << QStringLiteral("不行")
                                 << QStringLiteral("load refused");
        QTest::newRow("code 0 of no use")
            << QByteArray(R"({"code":0,"message":"好","data":{"id":8}})") << true
            << StatusOverlay::Kind::Error << QStringLiteral("处理失败") << QStringLiteral("load refused");
        QTest::newRow("own code") << QByteArray(R"({"code":2,"message":"未设置"})") << true
                                  << StatusOverlay::Kind::Waiting << QStringLiteral("正在处理...")
                                  << QStringLiteral("load");
        QTest::newRow("failed") << QByteArray("failure") << true << StatusOverlay::Kind::Error
                                << QStringLiteral("网关坏了") << QStringLiteral("load failed");
        // Out of sight nothing shows, not even the waiting text; the screen still learns the outcome.
        QTest::newRow("refused out of sight")
            << QByteArray(R"({"code":3,"message":"不行"})") << false << StatusOverlay::Kind::Hidden
            << QString() << QStringLiteral("load refused");
        QTest::newRow("failed out of sight") << QByteArray("failure") << false << StatusOverlay::Kind::Hidden
                                             << QString() << QStringLiteral("load failed");
    }
    void loadOutcomes() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, inSight);
        QFETCH(StatusOverlay::Kind, overlay);
        QFETCH(QString, text);
        QFETCH(QString, handled);
        Screen f;
        f.s.server.enqueue(answerFor(answer));
        ScreenRequests::Feedback feedback = feedbackFor();
        feedback.failure = AnswerOverlay::FailureText::text(QStringLiteral("网关坏了"));
        // The screen asked for record 7.
        feedback.usable = [](const RequestAnswer& a) { return a.body().contains(R"("id":7)"); };
        feedback.ownCodes = {2};
        feedback.showing = [inSight] { return inSight; };
        sendLoad(f.requests, f.seen, QStringLiteral("load"), feedback);
        QVERIFY(QTest::qWaitFor([&] { return !f.seen.handled.isEmpty(); }, 10'000));
        QCOMPARE(f.seen.handled, QStringList{handled});
        QCOMPARE(StatusOverlay::currentKind(), overlay);
        QCOMPARE(StatusOverlay::currentText(), text);
    }

    // What an accepted change announces is what its screen declared, and nothing for a refusal.
    void changeAnnouncesWhatItTouched_data() {
        QTest::addColumn<int>("touches");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("announced");
        const int codes = int(ChangeAnnouncement::Touch::Codes);
        const int groups = int(ChangeAnnouncement::Touch::Groups);
        const int texts = int(ChangeAnnouncement::Touch::ServiceTexts);
        const QByteArray ok(R"({"code":0,"message":"好"})");
        QTest::newRow("codes") << codes << ok << QStringList{AppNotifications::refreshTally()};
        QTest::newRow("groups") << groups << ok << QStringList{AppNotifications::refreshGroup()};
        QTest::newRow("service texts") << texts << ok << QStringList{AppNotifications::refreshServiceText()};
        QTest::newRow("nothing") << 0 << ok << QStringList();
        QTest::newRow("refused") << codes << QByteArray(R"({"code":1,"message":"不行"})") << QStringList();
        QTest::newRow("failed") << codes << QByteArray("failure") << QStringList();
    }
    void changeAnnouncesWhatItTouched() {
        QFETCH(int, touches);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, announced);
        Screen f;
        f.s.server.enqueue(answerFor(answer));
        QVERIFY(sendChange(f.requests, f.seen, QStringLiteral("change"), ScreenRequests::ChangeSlot::Screen,
                           ChangeAnnouncement::Touches(touches)));
        QVERIFY(QTest::qWaitFor([&] { return !f.seen.handled.isEmpty(); }, 10'000));
        QCOMPARE(f.seen.announced, announced);
    }

    // A change the service answers 401 is a refusal for the screen and leads to the lock screen;
    // the request layer keeps it and sends it again once after the unlock (the new frame), with
    // its waiting text, outcome and announcement, whether or not the screen is still there.
    void changeOfALostSessionIsSentAgainAfterTheUnlock_data() {
        QTest::addColumn<bool>("screenGone");
        QTest::addColumn<QByteArray>("again");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("announced");
        const QByteArray saved(R"({"code":0,"message":"保存成功"})");
        const QByteArray lost(R"({"code":401,"message":"请先验证安全码"})");
        const QStringList codes{AppNotifications::refreshTally()};
        QTest::newRow("screen still there") << false << saved << QStringLiteral("保存成功") << codes;
        QTest::newRow("screen gone with its frame") << true << saved << QStringLiteral("保存成功") << codes;
        QTest::newRow("refused after the unlock") << true << QByteArray(R"({"code":3,"message":"已被删除"})")
                                                  << QStringLiteral("已被删除") << QStringList();
        QTest::newRow("lost again: sent once only")
            << true << lost << QStringLiteral("请先验证安全码") << QStringList();
    }
    void changeOfALostSessionIsSentAgainAfterTheUnlock() {
        QFETCH(bool, screenGone);
        QFETCH(QByteArray, again);
        QFETCH(QString, shown);
        QFETCH(QStringList, announced);
        Screen f;
        int locks = 0;
        NotificationCenter::defaultCenter().addObserver(&f.app, AppNotifications::loadSecodePanel(),
                                                        [&locks](const Notification&) { ++locks; });
        SessionGuard::sessionOpened();
        f.s.server.enqueue(ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})"));
        f.s.server.enqueue(ScriptedAnswer::json(again));
        f.s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"不该再发"})"));
        QVERIFY(f.requests->change(
            ScreenRequests::Request::put(
                QStringLiteral("/auth/updateNoticeApi"),
                ParameterSet().setText(QStringLiteral("content"), QStringLiteral("新 公告&"))),
            ChangeAnnouncement::Touch::Codes, feedbackFor(),
            [&f](const RequestAnswer&) { f.seen.handled << QStringLiteral("accepted"); },
            recordNotAccepted(f.seen, QStringLiteral("change"))));
        QVERIFY(f.s.waitForRequests(1));
        QCOMPARE(f.seen.handled, QStringList{QStringLiteral("change refused")});
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("请先验证安全码"));
        QCOMPARE(locks, 1);
        // Nothing goes out while the lock screen is in front.
        f.s.clock.advance(60);
        f.s.settle();
        QCOMPARE(f.s.server.requestCount(), 1);
        if (screenGone) {
            f.close();
        }
        // The code is verified; the new frame is built.
        SessionGuard::sessionOpened();
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        f.s.clock.runDue();
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在处理..."));
        QVERIFY(f.s.waitForRequests(2));
        const auto& requests = f.s.server.requests();
        QCOMPARE(requests.at(1).method, requests.at(0).method);
        QCOMPARE(requests.at(1).target, requests.at(0).target);
        QCOMPARE(requests.at(1).body, requests.at(0).body);
        QCOMPARE(StatusOverlay::currentText(), shown);
        QCOMPARE(f.seen.announced, announced);
        // The screen's own handlers saw only the refusal: the frame they belonged to is gone.
        QCOMPARE(f.seen.handled, QStringList{QStringLiteral("change refused")});
        // Sent again once: a later unlock sends nothing more.
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        f.s.clock.runDue();
        f.s.settle();
        QCOMPARE(f.s.server.requestCount(), 2);
        QCOMPARE(UnlockResends::pendingCount(), 0);
        SessionGuard::sessionClosed();
    }

    // Loads are not kept (the new frame loads afresh), nor is the lock screen's verification.
    void onlyChangesAreKept() {
        Screen f;
        SessionGuard::sessionOpened();
        f.s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":401,"message":"请先验证安全码"})"));
        sendLoad(f.requests, f.seen, QStringLiteral("load"));
        QVERIFY(f.s.waitForRequests(1));
        SessionGuard::sessionOpened();
        ScreenRequests::Request verify = ScreenRequests::Request::post(
            QStringLiteral("/auth/verifySecodeApi"),
            ParameterSet().setText(QStringLiteral("secode"), QStringLiteral("1234")));
        verify.resendAfterUnlock = false;
        QVERIFY(f.requests->change(verify, ChangeAnnouncement::Touch::Nothing, feedbackFor()));
        QVERIFY(f.s.waitForRequests(2));
        QCOMPARE(UnlockResends::pendingCount(), 0);
        SessionGuard::sessionOpened();
        NotificationCenter::defaultCenter().post(AppNotifications::loadMainPanel());
        f.s.clock.runDue();
        f.s.settle();
        QCOMPARE(f.s.server.requestCount(), 2);
        SessionGuard::sessionClosed();
    }

    // A text with a control character the service refuses is not sent; the message names it.
    void controlCharacterIsRefusedBeforeSending() {
        Screen f;
        const bool sent = f.requests->change(
            ScreenRequests::Request::put(
                QStringLiteral("/auth/updateTitleApi"),
                ParameterSet().setText(QStringLiteral("title"), QStringLiteral("标题") + QChar(0))),
            ChangeAnnouncement::Touch::ServiceTexts, feedbackFor());
        QVERIFY(!sent);
        QVERIFY(!f.requests->isChanging());
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(),
                 QStringLiteral("内容含有无效字符：第 3 个字符 U+0000（控制字符），请删除后再保存"));
        f.s.settle();
        QCOMPARE(f.s.server.requestCount(), 0);
    }

    // A change asked for with a pause goes out after it, also when the screen is gone by then,
    // and holds its slot meanwhile.
    void pausedChangeOutlivesTheScreen() {
        Screen f;
        ScreenRequests::Request request = ScreenRequests::Request::del(
            QStringLiteral("/auth/deleteGroupApi"), ParameterSet().setInteger(QStringLiteral("groupid"), 4));
        request.pauseSeconds = 0.5;
        f.s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"删除成功"})"));
        QVERIFY(f.requests->change(request, ChangeAnnouncement::Touch::Groups, feedbackFor()));
        QVERIFY(!f.requests->change(request, ChangeAnnouncement::Touch::Groups, feedbackFor()));
        f.s.clock.advance(0.49);
        f.close();
        f.s.settle();
        QCOMPARE(f.s.server.requestCount(), 0);
        f.s.clock.advance(0.01);
        QVERIFY(f.s.waitForRequests(1));
        QVERIFY(QTest::qWaitFor([&] { return !f.seen.announced.isEmpty(); }, 10'000));
        QCOMPARE(f.seen.announced, QStringList{AppNotifications::refreshGroup()});
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("删除成功"));
    }
};

QTEST_MAIN(TestScreenRequests)
#include "tst_ScreenRequests.moc"
