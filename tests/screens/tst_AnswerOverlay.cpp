/*
 * Checks how AnswerOverlay turns a decoded service answer or an HTTP failure into a status overlay
 * text. Before each case, init puts up a waiting text, so a case that shows nothing leaves that
 * waiting text in place. show gets the body decoded by RootModelDictionary, a success-text choice,
 * a fallback refusal text and how to treat an empty body. It returns whether the caller may go on
 * with its success steps. Failure texts come from FailureText: the error's description, a fixed
 * text, or a function of the error.
 */
#include "kit/models/RootModelDictionary.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;

// Lets the overlay kind serve as a data-table column.
Q_DECLARE_METATYPE(StatusOverlay::Kind)

namespace {

// Names the three SuccessText choices so data rows can hold them; successText turns each into the
// matching factory call.
enum class Success { ServiceMessage, Fixed, None };

AnswerOverlay::SuccessText successText(Success kind) {
    switch (kind) {
    case Success::ServiceMessage:
        return AnswerOverlay::SuccessText::serviceMessage();
    case Success::Fixed:
        return AnswerOverlay::SuccessText::text(QStringLiteral("修改成功"));
    case Success::None:
        break;
    }
    // Reached only for None, the one case that falls out of the switch.
    return AnswerOverlay::SuccessText::none();
}

} // namespace

Q_DECLARE_METATYPE(Success)

// The one way answers and failures reach the overlay: what shows, and whether the caller may go on
// with its success follow-ups.
class TestAnswerOverlay : public QObject {
    Q_OBJECT
    VirtualClock m_clock; // the overlay's texts fade only when the test says so
    // One window for every case, made key in initTestCase and deleted in cleanupTestCase.
    UIWindow* m_window = nullptr;

private slots:
    void initTestCase() {
        m_window = new UIWindow(UIScreen::mainScreen().bounds());
        m_window->makeKeyAndVisible();
    }
    void cleanupTestCase() { delete m_window; }
    void init() { StatusOverlay::showWithStatus(QStringLiteral("正在修改...")); }

    // Columns: body bytes, success-text choice, whether an empty body is a refusal, then the
    // expected return, overlay kind and text.
    void showsTheAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Success>("success");
        QTest::addColumn<bool>("emptyIsRefusal");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<StatusOverlay::Kind>("kind");
        QTest::addColumn<QString>("text");
        const QByteArray ok = R"({"code":0,"message":"已修改"})";
        const QString fallback = QStringLiteral("修改失败");
        using K = StatusOverlay::Kind;

        // A code of 0 is success; serviceMessage shows the body's message field.
        QTest::newRow("success, service message")
            << ok << Success::ServiceMessage << false << true << K::Success << QStringLiteral("已修改");
        QTest::newRow("success, fixed text")
            << ok << Success::Fixed << false << true << K::Success << QStringLiteral("修改成功");
        // With no success text the overlay is left alone, so the waiting text from init stays
        // while show still returns true.
        QTest::newRow("success, nothing shown")
            << ok << Success::None << false << true << K::Waiting << QStringLiteral("正在修改...");
        // The service message is chosen but missing, so the success overlay shows an empty text.
        QTest::newRow("success without message") << QByteArray(R"({"code":0})") << Success::ServiceMessage
                                                 << false << true << K::Success << QString();
        // On a refusal the body's message wins over the success choice; without a message, or with
        // an empty one, the fallback passed to show is used.
        QTest::newRow("refusal, service message")
            << QByteArray(R"({"code":2,"message":"没有这个授权码"})") << Success::Fixed << false << false
            << K::Error << QStringLiteral("没有这个授权码");
        QTest::newRow("refusal without message")
            << QByteArray(R"({"code":2})") << Success::Fixed << false << false << K::Error << fallback;
        QTest::newRow("refusal with empty message")
            << QByteArray(R"({"code":2,"message":""})") << Success::Fixed << false << false << K::Error
            << fallback;
        QTest::newRow("refusal, nothing shown on success")
            << QByteArray(R"({"code":3,"message":"分组名已存在"})") << Success::None << false << false
            << K::Error << QStringLiteral("分组名已存在");
        // A code of 0.5 is not read as 0, so the answer counts as a refusal and shows its message.
        QTest::newRow("code that is no whole number")
            << QByteArray(R"({"code":0.5,"message":"x"})") << Success::Fixed << false << false << K::Error
            << QStringLiteral("x");
        // A body that does not parse shows AnswerEnvelope's fixed unreadable-answer text, not the
        // fallback.
        QTest::newRow("unreadable body") << QByteArray("<html>502</html>") << Success::Fixed << false << false
                                         << K::Error << AnswerEnvelope::unreadableAnswerText();
        // An empty body counts as success by default and shows the fixed success text.
        QTest::newRow("empty body") << QByteArray() << Success::Fixed << false << true << K::Success
                                    << QStringLiteral("修改成功");
        // Only an empty body changes with the flag; a full envelope is judged by its code alone,
        // as the last row shows.
        QTest::newRow("empty body where it is a refusal")
            << QByteArray() << Success::Fixed << true << false << K::Error << fallback;
        QTest::newRow("envelope where empty is a refusal")
            << ok << Success::ServiceMessage << true << true << K::Success << QStringLiteral("已修改");
    }
    void showsTheAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(Success, success);
        QFETCH(bool, emptyIsRefusal);
        QFETCH(bool, accepted);
        QFETCH(StatusOverlay::Kind, kind);
        QFETCH(QString, text);
        const auto empty =
            emptyIsRefusal ? AnswerOverlay::EmptyAnswer::Refusal : AnswerOverlay::EmptyAnswer::Success;
        QCOMPARE(AnswerOverlay::show(RootModelDictionary::decode(body), successText(success),
                                     QStringLiteral("修改失败"), empty),
                 accepted);
        QCOMPARE(StatusOverlay::currentKind(), kind);
        QCOMPARE(StatusOverlay::currentText(), text);
    }

    void showsAFailure_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the error's description")
            << QString() << QStringLiteral("Request failed: gateway timeout (504)");
        QTest::newRow("the screen's text")
            << QStringLiteral("加载失败，请稍后再试") << QStringLiteral("加载失败，请稍后再试");
    }
    // A text that depends on the failure, and its description where it has none for it.
    void failureTextByError_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("its own text") << 413 << QStringLiteral("内容过多");
        QTest::newRow("the description otherwise")
            << 504 << QStringLiteral("Request failed: gateway timeout (504)");
        // Busy or full: what the service said wins over the screen's own text.
        QTest::newRow("the service's word on a busy service")
            << 503 << QStringLiteral("服务器繁忙，请稍后再试");
    }
    // The error carries a 504-style description; only the 503 case also gets a service message.
    void failureTextByError() {
        QFETCH(int, code);
        QFETCH(QString, shown);
        HttpError error;
        error.code = code;
        error.localizedDescription = QStringLiteral("Request failed: gateway timeout (504)");
        if (code == 503) {
            error.serviceMessage = QStringLiteral("服务器繁忙，请稍后再试");
        }
        // FailureText::by takes a function of the error; an empty result means the description is
        // used.
        const auto failure = AnswerOverlay::FailureText::by([](const HttpError& e) {
            return e.code == 413 || e.code == 503 ? QStringLiteral("内容过多") : QString();
        });
        // For 503 the service message is shown instead of the chooser's text; 413 gets the
        // chooser's text; 504 gets the description.
        QCOMPARE(failure.textFor(error), shown);
    }
    // showFailure always shows the error kind, with the description when no text is given, or else
    // the given text.
    void showsAFailure() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        HttpError error;
        error.domain = QStringLiteral("HttpClient");
        error.code = 504;
        error.localizedDescription = QStringLiteral("Request failed: gateway timeout (504)");
        AnswerOverlay::showFailure(error, text.isEmpty() ? AnswerOverlay::FailureText::description()
                                                         : AnswerOverlay::FailureText::text(text));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), shown);
    }
};

QTEST_MAIN(TestAnswerOverlay)
#include "tst_AnswerOverlay.moc"
