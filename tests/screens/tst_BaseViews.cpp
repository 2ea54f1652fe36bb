/*
 * Checks the base view layer every screen is built on, each test against its own widgets. Frames
 * and autoresizing, image placement, label font fitting and underline, and one-pixel hairlines are
 * checked on views that are drawn and scanned pixel by pixel. Window placement, root replacement
 * and button enabling are checked through real events. The status overlay is checked for display
 * length and for hiding on a virtual clock.
 */
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;

// The base views every screen is made of: frames, labels, buttons, images, the window's root and
// the status overlay.
class TestBaseViews : public QObject {
    Q_OBJECT
private slots:
    // Growing the parent from 100x100 to 200x150 adds 100 to width and 50 to height.
    void autoresizingFollowsTheSuperview() {
        UIView parent(QRectF(0, 0, 100, 100));
        auto* flexible = new UIView(QRectF(10, 10, 80, 20));
        flexible->setAutoresizingMask(UIView::FlexibleWidth);
        auto* pinnedRight = new UIView(QRectF(70, 50, 20, 20));
        pinnedRight->setAutoresizingMask(UIView::FlexibleLeftMargin | UIView::FlexibleTopMargin);
        parent.addSubview(flexible);
        parent.addSubview(pinnedRight);
        parent.setFrame(QRectF(0, 0, 200, 150));
        // A flexible width takes the whole 100-point gain: 80 becomes 180.
        QCOMPARE(flexible->frame(), QRectF(10, 10, 180, 20));
        // Flexible left and top margins move the view by the gain and keep its size: x 70 to 170,
        // y 50 to 100.
        QCOMPARE(pinnedRight->frame(), QRectF(170, 100, 20, 20));
    }

    // A 10x10 image placed in a 100x50 box under each content mode.
    void imageRect_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("fill stretches")
            << int(UIImageView::ContentMode::ScaleToFill) << QSizeF(10, 10) << QRectF(0, 0, 100, 50);
        // Fit scales by the smaller ratio, 5, giving 50x50 centred at x (100-50)/2=25.
        QTest::newRow("fit letterboxes")
            << int(UIImageView::ContentMode::ScaleAspectFit) << QSizeF(10, 10) << QRectF(25, 0, 50, 50);
        // Aspect fill scales by the larger ratio, 10, giving 100x100 centred at y (50-100)/2=-25,
        // which overflows the box.
        QTest::newRow("aspect fill crops")
            << int(UIImageView::ContentMode::ScaleAspectFill) << QSizeF(10, 10) << QRectF(0, -25, 100, 100);
        // Center keeps 10x10 at ((100-10)/2, (50-10)/2) = (45, 20).
        QTest::newRow("center keeps size")
            << int(UIImageView::ContentMode::Center) << QSizeF(10, 10) << QRectF(45, 20, 10, 10);
    }
    void imageRect() {
        QFETCH(int, mode);
        QFETCH(QSizeF, image);
        QFETCH(QRectF, expected);
        QCOMPARE(UIImageView::imageRect(image, QSizeF(100, 50), UIImageView::ContentMode(mode)), expected);
    }

    // Emoji in a service's texts (notices, jump captions) draw in colour, in a label and in a
    // field alike, not as empty boxes: the colour emoji font stands behind the text fonts.
    void emojiDrawInColour() {
        const QString text = QStringLiteral("公告🎉🔥");
        UILabel label(QRectF(0, 0, 200, 40));
        label.setFont(UIFont::systemFontOfSize(24));
        label.setText(text);
        UITextField field(QRectF(0, 0, 200, 40));
        field.setFont(UIFont::systemFontOfSize(24));
        field.setText(text);
        for (QWidget* view : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&field)}) {
            // Each view is drawn on white; pixels with an HSV saturation above 100 count as
            // coloured, since black or grey glyphs have none.
            QImage image(view->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            view->render(&image);
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    coloured += image.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
                }
            }
            // Fifty coloured pixels are required in each of the label and the field.
            QVERIFY2(coloured > 50, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
            QVERIFY(tally::testsupport::saveScreenshot(
                image, QStringLiteral("emoji-%1").arg(view == &label ? "label" : "field")));
        }
    }

    void labelShrinksToFitAndNeverBelowItsMinimum() {
        UILabel label(QRectF(0, 0, 60, 20));
        label.setText(QStringLiteral("一段很长很长很长的文字"));
        // Without font fitting the effective font is the set font even when the text overflows the
        // 60-point width.
        QCOMPARE(label.effectiveFont().pixelSize(), label.font().pixelSize());
        label.setAdjustsFontSizeToFitWidth(true);
        label.setMinimumScaleFactor(0.5);
        QVERIFY(label.effectiveFont().pixelSize() < label.font().pixelSize());
        // With a minimum scale of 0.5 the font may shrink, but never below half its pixel size.
        QVERIFY(label.effectiveFont().pixelSize() >= label.font().pixelSize() / 2);
    }

    void underlineKeepsItsOwnColour() {
        UILabel label(QRectF(0, 0, 200, 40));
        label.setFont(UIFont::systemFontOfSize(20));
        label.setText(QStringLiteral("未开始"));
        label.setTextColor(UIColor::redColor());
        label.setUnderline(true);
        label.setUnderlineColor(UIColor::redColor());
        // The text colour changes after the underline colour was set, and the underline must keep
        // red.
        label.setTextColor(UIColor(QColor(0, 0, 255)));
        const QImage image = label.grab().toImage();
        // The underline is the row with the most red; blue glyph strokes may only touch it.
        int bestRed = 0;
        int blueThere = 0;
        // For each row of pixels, counts strong red and strong blue pixels; the row with most red
        // is taken as the underline.
        for (int y = 0; y < image.height(); ++y) {
            int red = 0;
            int blue = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.blue() < 80 ? 1 : 0;
                blue += c.blue() > 200 && c.red() < 80 ? 1 : 0;
            }
            if (red > bestRed) {
                bestRed = red;
                blueThere = blue;
            }
        }
        QVERIFY(bestRed > 30);
        // Blue glyph strokes may cover less than a quarter as many pixels as the underline's red
        // on that row.
        QVERIFY(blueThere < bestRed / 4);
    }

    // A hairline paints one pixel wherever it lies, half-point positions included.
    void hairlinePaintsOnePixel_data() {
        QTest::addColumn<QRectF>("line");
        QTest::addColumn<QRect>("painted");
        // Positions are floored to whole pixels and the thickness always paints one row or column:
        // 20.5 paints row 20, 43.5 row 43, 30.6 with 0.33 row 30.
        QTest::newRow("whole point") << QRectF(0, 20, 40, 0.5) << QRect(0, 20, 40, 1);
        QTest::newRow("half point") << QRectF(0, 20.5, 40, 0.5) << QRect(0, 20, 40, 1);
        QTest::newRow("bottom of the view") << QRectF(0, 43.5, 40, 0.5) << QRect(0, 43, 40, 1);
        QTest::newRow("vertical, half point") << QRectF(10.5, 0, 0.5, 44) << QRect(10, 0, 1, 44);
        QTest::newRow("a third") << QRectF(0, 30.6, 40, 0.33) << QRect(0, 30, 40, 1);
    }
    void hairlinePaintsOnePixel() {
        QFETCH(QRectF, line);
        QFETCH(QRect, painted);
        UIView bar(QRectF(0, 0, 40, 44));
        bar.setBackgroundColor(UIColor::whiteColor());
        auto* hairline = new UIView(line);
        hairline->setBackgroundColor(UIColor::blackColor());
        bar.addSubview(hairline);
        // The frame keeps its fractional values; only the painting snaps to pixels.
        QCOMPARE(hairline->frame(), line);
        const QImage shot = bar.grab().toImage();
        // The image must be at one device pixel per point, so pixel indices equal points.
        QCOMPARE(shot.devicePixelRatio(), 1.0);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const bool dark = shot.pixelColor(x, y).lightness() < 128;
                QVERIFY2(dark == painted.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }

    // The window asks for no place on the desktop: the window manager places it, title bar and
    // all, and wherever it goes its frame stays the phone screen's bounds.
    void windowIsPlacedByTheWindowManager() {
        UIWindow window(UIScreen::mainScreen().bounds());
        window.setRootViewController(new UIViewController);
        window.makeKeyAndVisible();
        // No position was asked for, so the window manager is free to place the window.
        QVERIFY(!window.testAttribute(Qt::WA_Moved));
        window.move(120, 80);
        QCoreApplication::processEvents();
        // Moving the window on the desktop leaves its frame and its root view's frame at the
        // screen bounds.
        QCOMPARE(window.frame(), UIScreen::mainScreen().bounds());
        QCOMPARE(window.rootViewController()->view()->frame(), UIScreen::mainScreen().bounds());
    }

    void buttonRunsActionsOnlyWhenEnabled() {
        UIButton button(QRectF(0, 0, 80, 40));
        int taps = 0;
        // The action counts taps so the checks below can see which ways of firing it ran.
        button.addTarget(&button, [&] { ++taps; });
        button.setTitle("保存");
        button.setTitle("已选", UIButton::Selected);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        // A disabled button also ignores firing its touch-up actions by code.
        button.sendActionsForTouchUpInside();
        QCOMPARE(taps, 1);
        button.setEnabled(true);
        button.setSelected(true);
        // A selected button shows the title set for the Selected state.
        QCOMPARE(button.currentTitle(), QStringLiteral("已选"));
    }

    // Replacing the root deletes the old controller, the child controller it owns and its view,
    // once deferred deletes run.
    void newRootReleasesTheOldOneWithItsScreens() {
        UIWindow window(UIScreen::mainScreen().bounds());
        QPointer<UIViewController> first = new UIViewController;
        QPointer<UIViewController> child = new UIViewController(first);
        window.setRootViewController(first);
        window.makeKeyAndVisible();
        QPointer<UIView> firstView = first->view();
        window.setRootViewController(new UIViewController);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(child.isNull());
        QVERIFY(firstView.isNull());
    }

    // With a 2-second minimum, up to 25 characters show for 2 seconds and 40 characters for 2.9.
    void overlayDuration_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("seconds");
        QTest::newRow("empty") << 0 << 2.0;
        QTest::newRow("10 characters") << 10 << 2.0;
        QTest::newRow("25 characters") << 25 << 2.0;
        QTest::newRow("40 characters") << 40 << 2.9;
    }
    void overlayDuration() {
        QFETCH(int, length);
        QFETCH(double, seconds);
        StatusOverlay::setMinimumDismissTimeInterval(2.0);
        // The strings are made of one repeated CJK character so that only the length varies.
        QVERIFY(
            qFuzzyCompare(StatusOverlay::displayDurationForString(QString(length, QChar(0x4e2d))), seconds));
    }

    void resultTextHidesByItselfButWaitingStays() {
        VirtualClock clock;
        UIWindow window(UIScreen::mainScreen().bounds());
        window.makeKeyAndVisible();
        StatusOverlay::showWithStatus(QStringLiteral("正在删除..."));
        // A waiting text has no timer: it is still up after 100 virtual seconds.
        clock.advance(100);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Waiting);
        StatusOverlay::showSuccessWithStatus(QString(40, QChar('x')));
        QCOMPARE(StatusOverlay::currentText(), QString(40, QChar('x')));
        // Forty characters show for 2.9 seconds, so at 2.8 the success text is still up.
        clock.advance(2.8);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        // A newer text restarts the display time; the older timer must not hide it.
        StatusOverlay::showErrorWithStatus(QStringLiteral("失败"));
        // The short error text gets 2 seconds of its own; the older success timer would end 0.1
        // seconds in and must not hide it.
        clock.advance(0.2);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        // At 2.1 seconds the error's own 2 seconds are over and the overlay is hidden.
        clock.advance(1.9);
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Hidden);
        // The overlay lets touches through.
        QVERIFY(StatusOverlay::instance()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(TestBaseViews)
#include "tst_BaseViews.moc"
