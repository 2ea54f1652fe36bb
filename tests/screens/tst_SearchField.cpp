#include "codes/SearchViewController.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/VirtualClock.h"

#include <QLineEdit>
#include <QtTest>
#include <cmath>

using namespace platform;
using tally::testsupport::ScriptedAnswer;
using tally::testsupport::ScriptedServer;
using tally::testsupport::TestPki;

namespace {

// Relative luminance of a colour, as contrast ratios are defined on it.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The search screen shown in a window, answering every search with one found code.
struct SearchFieldScreen {
    VirtualClock clock;
    ScriptedServer server;
    UIWindow window{UIScreen::mainScreen().bounds()};
    QPointer<UINavigationController> nav = new UINavigationController(new UIViewController);
    QPointer<SearchViewController> search = new SearchViewController;
    int answers = 0;

    SearchFieldScreen() {
        ServiceRequest::setBaseUrlForTesting(server.baseUrl());
        server.setDefaultAnswer(ScriptedAnswer::json(
            R"({"code":0,"message":"ok","data":[{"id":1,"tally":"DFOUND1","state":0,"open":1}]})"));
        Log::setSink([this](const QString& line) {
            if (line.startsWith(QLatin1String("response:")) || line.startsWith(QLatin1String("Error:"))) {
                ++answers;
            }
        });
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        nav->pushViewController(search, false);
        window.activateWindow();
    }
    ~SearchFieldScreen() {
        Log::setSink({});
        ServiceRequest::setBaseUrlForTesting(QString());
        StatusOverlay::dismiss();
    }
    UITextField* field() const { return search->searchTxtField(); }
    QImage shot() {
        QCoreApplication::processEvents();
        return window.grab().toImage();
    }
    // A view's rectangle in the window's pixels.
    QRect inWindow(const QWidget* view) const {
        return QRect(view->mapTo(&window, QPoint(0, 0)), view->size());
    }
};

} // namespace

// The search field's own look and its clear button: what the user sees before and after a search.
class TestSearchField : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        HttpClient::setAdditionalTrustedCaFileForTesting(TestPki::shared().caCertFile);
    }

    // The magnifier stands out from the field's near-white background as clearly as a graphic must
    // (a contrast of at least 3:1), not white on white.
    void magnifierStandsOutFromTheField() {
        SearchFieldScreen s;
        const QImage shot = s.shot();
        QVERIFY(tally::testsupport::saveScreenshot(shot, QStringLiteral("search-field-empty")));
        UIView* left = s.field()->leftView();
        QVERIFY(left && left->isVisible());
        // The screen places the magnifier at (10, 9) in its 22-point square inside the left view.
        const QRect icon(s.inWindow(left).topLeft() + QPoint(10, 9), QSize(22, 22));
        const QColor background = shot.pixelColor(s.inWindow(s.field()).topLeft() + QPoint(4, 4));
        double best = 1;
        for (int y = icon.top(); y <= icon.bottom(); ++y) {
            for (int x = icon.left(); x <= icon.right(); ++x) {
                best = std::max(best, contrast(shot.pixelColor(x, y), background));
            }
        }
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(best)));
    }

    // The search closes the keyboard; the text stays in the field, and so does the button that
    // clears it. One tap on it empties the field and the button goes.
    void clearButtonStaysWhileTextIsInTheField() {
        SearchFieldScreen s;
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QTRY_VERIFY(s.field()->isFirstResponder());
        QVERIFY(!s.field()->clearButton()->isVisible());
        QTest::keyClicks(s.field()->lineEdit(), QStringLiteral("DF"));
        QVERIFY(s.field()->clearButton()->isVisible());
        QVERIFY(tally::testsupport::saveScreenshot(s.shot(), QStringLiteral("search-field-typing")));

        QTest::keyClick(s.field()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.answers, 1);
        QVERIFY(!s.field()->isFirstResponder());
        QCOMPARE(s.field()->text(), QStringLiteral("DF"));
        QVERIFY(s.field()->clearButton()->isVisible());
        // Drawn, not only flagged: its grey circle is darker than the field around it.
        const QImage after = s.shot();
        QVERIFY(tally::testsupport::saveScreenshot(after, QStringLiteral("search-field-after-search")));
        const QRect button = s.inWindow(s.field()->clearButton());
        int darkest = 255;
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                darkest = std::min(darkest, after.pixelColor(x, y).lightness());
            }
        }
        QVERIFY2(darkest < after.pixelColor(button.topLeft()).lightness() - 40,
                 qPrintable(QString::number(darkest)));

        QTest::mouseClick(s.field()->clearButton(), Qt::LeftButton);
        QCOMPARE(s.field()->text(), QString());
        QVERIFY(!s.field()->clearButton()->isVisible());
    }
};

QTEST_MAIN(TestSearchField)
#include "tst_SearchField.moc"
