#include "kit/services/ScreenRequests.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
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

// What the screen's handlers and the always-run follow-up saw.
struct Seen {
    QStringList handled;
    int acceptedAnyway = 0;
};

ScreenRequests::Feedback feedbackFor(Seen& seen) {
    ScreenRequests::Feedback feedback;
    feedback.waitingText = QStringLiteral("正在处理...");
    feedback.refusalFallback = QStringLiteral("处理失败");
    feedback.acceptedAnyway = [&seen] { ++seen.acceptedAnyway; };
    return feedback;
}

// A screen's load through the helper, recording what its handlers saw.
void sendLoad(ScreenRequests* requests, Seen& seen, const QString& name) {
    requests->load(
        ScreenRequests::Request::get(QStringLiteral("/auth/") + name), feedbackFor(seen),
        [&seen, name](const RequestAnswer&) { seen.handled << name; },
        [&seen, name](const HttpError&) { seen.handled << name + QStringLiteral(" failed"); });
}

bool sendChange(ScreenRequests* requests, Seen& seen, const QString& name, const QString& slot = QString()) {
    return requests->change(
        ScreenRequests::Request::put(QStringLiteral("/auth/") + name), feedbackFor(seen),
        [&seen, name](const RequestAnswer&) { seen.handled << name; },
        [&seen, name](ScreenRequests::NotAccepted why) {
            seen.handled << name + (why == ScreenRequests::NotAccepted::Refused ? QStringLiteral(" refused")
                                                                                : QStringLiteral(" failed"));
        },
        slot);
}

// A screen (a plain owner object) with its helper, over a scripted service.
struct Screen {
    ScreenStack s;
    QPointer<QObject> owner = new QObject;
    ScreenRequests* requests = new ScreenRequests(owner);
    Seen seen;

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
        // The screen's handler speaks for the load (here it says nothing): the older refusal never showed.
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Waiting);
        QCOMPARE(StatusOverlay::currentText(), QStringLiteral("正在处理..."));
        QCOMPARE(seen.acceptedAnyway, 0);
    }

    // While a change is out in a slot, a confirmation in the same slot sends nothing; another slot
    // sends; once answered, the slot sends again.
    void oneChangePerSlot() {
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功"})").held());
        QVERIFY(sendChange(requests, seen, QStringLiteral("open"), QStringLiteral("open")));
        QVERIFY(!sendChange(requests, seen, QStringLiteral("open"), QStringLiteral("open")));
        QVERIFY(requests->isChanging(QStringLiteral("open")));
        QVERIFY(!requests->isChanging(QStringLiteral("state")));
        QVERIFY(sendChange(requests, seen, QStringLiteral("state"), QStringLiteral("state")));
        QVERIFY(requests->isChanging(QStringLiteral("state")));
        QVERIFY(s.waitForRequests(2));
        s.server.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return seen.handled.size() == 2; }, 10'000));
        QVERIFY(!requests->isChanging(QStringLiteral("open")));
        QVERIFY(!requests->isChanging(QStringLiteral("state")));
        QCOMPARE(seen.acceptedAnyway, 2);
        s.server.setDefaultAnswer(ScriptedAnswer::json(R"({"code":0,"message":"修改成功"})"));
        QVERIFY(sendChange(requests, seen, QStringLiteral("open"), QStringLiteral("open")));
        QVERIFY(s.waitForRequests(3));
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
        QVERIFY(!sendChange(requests, seen, QStringLiteral("delete"), QStringLiteral("delete")));
        s.settle();
        QCOMPARE(s.server.requestCount(), 0);
    }

    // The outcome of the newest load and of every change reaches the overlay once the screen is gone;
    // the screen's handlers do not run; what others follow runs after a success only.
    void outcomeOutlivesTheScreen_data() {
        QTest::addColumn<bool>("isLoad");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<StatusOverlay::Kind>("overlay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("acceptedAnyway");
        for (const bool isLoad : {true, false}) {
            const char* kind = isLoad ? "load " : "change ";
            QTest::newRow(QByteArray(kind).append("accepted").constData())
                << isLoad << QByteArray(R"({"code":0,"message":"已完成"})") << StatusOverlay::Kind::Success
                << QStringLiteral("已完成") << 1;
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
        QFETCH(int, acceptedAnyway);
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
        QCOMPARE(seen.acceptedAnyway, acceptedAnyway);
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
        ScreenRequests::Feedback feedback = feedbackFor(seen);
        feedback.empty = empty;
        feedback.failureTextFor = [](const HttpError&) { return QStringLiteral("网关坏了"); };
        requests->change(
            ScreenRequests::Request::put(QStringLiteral("/auth/change")), feedback,
            [&seen](const RequestAnswer&) { seen.handled << QStringLiteral("change"); },
            [&seen](ScreenRequests::NotAccepted why) {
                seen.handled << (why == ScreenRequests::NotAccepted::Refused
                                     ? QStringLiteral("change refused")
                                     : QStringLiteral("change failed"));
            });
        QVERIFY(QTest::qWaitFor([&] { return !seen.handled.isEmpty(); }, 10'000));
        QCOMPARE(seen.handled, QStringList{handled});
        QCOMPARE(StatusOverlay::currentKind(), overlay);
        QCOMPARE(StatusOverlay::currentText(), text);
        QCOMPARE(seen.acceptedAnyway, handled == QStringLiteral("change") ? 1 : 0);
    }

    // A failure without a text of the screen's shows the failure's own description.
    void defaultFailureText() {
        Screen f;
        ScreenStack& s = f.s;
        ScreenRequests* requests = f.requests;
        Seen& seen = f.seen;
        s.server.enqueue(transportFailure());
        requests->change(
            ScreenRequests::Request::put(QStringLiteral("/auth/change")), feedbackFor(seen), {},
            [&seen](ScreenRequests::NotAccepted) { seen.handled << QStringLiteral("not accepted"); });
        QVERIFY(QTest::qWaitFor([&] { return !seen.handled.isEmpty(); }, 10'000));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        const QString shown = StatusOverlay::currentText();
        // The same failure, as a load whose screen handles it, tells the description.
        s.server.enqueue(transportFailure());
        QString described;
        requests->load(ScreenRequests::Request::get(QStringLiteral("/auth/load")), feedbackFor(seen), {},
                       [&described](const HttpError& error) { described = error.localizedDescription; });
        QVERIFY(QTest::qWaitFor([&] { return !described.isEmpty(); }, 10'000));
        QCOMPARE(shown, described);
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
        ScreenRequests::Feedback feedback;
        feedback.silent = true;
        feedback.waitingText = QStringLiteral("不应出现");
        bool answered = false;
        requests->load(ScreenRequests::Request::get(QStringLiteral("/auth/common")), feedback,
                       [&answered](const RequestAnswer&) { answered = true; });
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
};

QTEST_MAIN(TestScreenRequests)
#include "tst_ScreenRequests.moc"
