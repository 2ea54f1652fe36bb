/*
 * Tests the small view-kit pieces, each on its own view with no window stack or server. Data rows
 * drive hex colour parsing and the layer settings; the shortcut bar tests change the screen size
 * around construction to show that button frames come from the width at that moment and are not
 * laid out again. The placeholder tests follow the hint label through typing, setText, insertText
 * and an empty hint.
 */
#include "kit/views/PlaceholderTextView.h"
#include "kit/views/ShortcutView.h"
#include "kit/views/UIColorHex.h"
#include "kit/views/UIViewLayer.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

#include <QPlainTextEdit>
#include <QtTest>

using namespace platform;

// The small pieces of the view kit: hexadecimal colours, the multi-select bar, the text view with
// a hint, and the corner and border settings of any view.
class TestSmallViews : public QObject {
    Q_OBJECT

    static UILabel* hint(PlaceholderTextView& view) {
        // Found by its object name, so renaming the label breaks every hint check.
        return view.findChild<UILabel*>(QStringLiteral("placeholderLabel"));
    }

private slots:
    void hexColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QColor>("expected");
        // E4 in every channel is 228.
        const QColor grey(228, 228, 228);
        QTest::newRow("#E4E4E4") << "#E4E4E4" << 1.0 << grey;
        QTest::newRow("lower case") << "e4e4e4" << 1.0 << grey;
        QTest::newRow("0x prefix") << "0xE4E4E4" << 1.0 << grey;
        // Both prefixes are accepted together, 0X before #.
        QTest::newRow("0X and #") << "0X#e4e4e4" << 1.0 << grey;
        QTest::newRow("white space around") << " #e4e4e4\n" << 1.0 << grey;
        // Wrong lengths give a fully transparent colour: 3 digits, 4 after 0X, or 7.
        QTest::newRow("too short") << "#FFF" << 1.0 << QColor(Qt::transparent);
        QTest::newRow("four after the prefix") << "0X1234" << 1.0 << QColor(Qt::transparent);
        QTest::newRow("seven digits") << "1234567" << 1.0 << QColor(Qt::transparent);
        // A pair whose first character is not a hex digit gives 0 for that channel.
        QTest::newRow("pair not starting with a digit") << "#GG0000" << 1.0 << QColor(0, 0, 0);
        // 4G reads as 4: parsing stops at the non-hex second character, and the pair is not
        // rejected.
        QTest::newRow("pair cut at its second character") << "4G0000" << 1.0 << QColor(4, 0, 0);
        // Alpha 0.5 of 255 is expected as 128.
        QTest::newRow("half alpha") << "#FF8000" << 0.5 << QColor(255, 128, 0, 128);
        QTest::newRow("empty") << "" << 1.0 << QColor(Qt::transparent);
    }
    void hexColour() {
        QFETCH(QString, text);
        QFETCH(double, alpha);
        QFETCH(QColor, expected);
        const QColor c = UIColorHex::colorWithHexString(text, alpha).color();
        QCOMPARE(c.red(), expected.red());
        QCOMPARE(c.green(), expected.green());
        QCOMPARE(c.blue(), expected.blue());
        QCOMPARE(c.alpha(), expected.alpha());
        // The one-argument form is checked only where the requested alpha is 1.
        if (qFuzzyCompare(alpha, 1.0)) {
            QCOMPARE(UIColorHex::colorWithHexString(text).color(), c);
        }
    }

    void shortcutButtonsSpreadOverTheScreenWidth() {
        // The bar is built while the screen is 390 wide; the later change to 375 must not move its
        // buttons.
        UIScreen::mainScreen().setSize(QSizeF(390, 844));
        ShortcutView bar(QRectF(0, 844, 390, 60));
        UIScreen::mainScreen().setSize(QSizeF(375, 667));
        const QStringList titles{"全选", "反选", "复制", "删除", "更多", "关闭"};
        // Six buttons with seven 10-point gaps: (390 − 70) / 6 ≈ 53.33 each.
        const double width = (390 - 70) / 6.0;
        for (int i = 0; i < 6; ++i) {
            UIButton* button = bar.buttonAtIndex(i);
            QVERIFY(button);
            QCOMPARE(button->currentTitle(), titles[i]);
            // x = 10 + i·(width + 10); button 1 sits at 73.33, and button 5 ends at 10 + 5·63.33 +
            // 53.33 = 380.
            QCOMPARE(button->frame().x(), 10 + i * (width + 10));
            QCOMPARE(button->frame().width(), width);
            QCOMPARE(button->frame().y(), 10.0);
            QCOMPARE(button->frame().height(), 40.0);
        }
        QCOMPARE(qRound(bar.buttonAtIndex(1)->frame().x() * 100), 7333);
        QCOMPARE(bar.buttonAtIndex(5)->frame().right(), 380.0);
        QCOMPARE(bar.backgroundColor().color(), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
        bar.setFrame(QRectF(0, 0, 200, 100)); // the frames are computed once
        QCOMPARE(bar.buttonAtIndex(5)->frame().right(), 380.0);
    }

    void shortcutButtonReportsItsIndex_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("button %d", i) << i;
        }
    }
    void shortcutButtonReportsItsIndex() {
        QFETCH(int, index);
        ShortcutView bar(QRectF(0, 0, 375, 60));
        QTest::mouseClick(bar.buttonAtIndex(index), Qt::LeftButton); // no block: nothing happens
        QList<int> pressed;
        // The block receives the index both from a real click and from calling optionAction
        // directly, so it is recorded twice.
        bar.setCompleteBlock(&bar, [&](int i) { pressed.append(i); });
        QTest::mouseClick(bar.buttonAtIndex(index), Qt::LeftButton);
        bar.optionAction(bar.buttonAtIndex(index));
        QCOMPARE(pressed, (QList<int>{index, index}));
    }

    void placeholderFollowsTheText() {
        PlaceholderTextView view(QRectF(0, 0, 300, 200));
        view.show();
        UILabel* label = hint(view);
        QVERIFY(label);
        // Inset 5 on both sides of the 300-wide view gives width 290; the frame does not follow
        // later setFrame calls.
        QCOMPARE(label->frame(), QRectF(5, 0, 290, 40));
        QCOMPARE(view.placeholderColor(), UIColor::lightGrayColor());
        view.setPlaceholder(QStringLiteral("请粘贴授权码，每行一个"));
        QCOMPARE(label->text(), QStringLiteral("请粘贴授权码，每行一个"));
        QVERIFY(!label->isHidden());
        QTest::keyClicks(view.textEdit(), QStringLiteral("ab"));
        QCOMPARE(view.text(), QStringLiteral("ab"));
        QVERIFY(label->isHidden());
        // The first backspace leaves "a", so the hint stays hidden; the second empties the text
        // and shows it.
        QTest::keyClick(view.textEdit(), Qt::Key_Backspace);
        QVERIFY(label->isHidden());
        QTest::keyClick(view.textEdit(), Qt::Key_Backspace);
        QVERIFY(!label->isHidden());
        view.setText(QStringLiteral("ABC-123"));
        QVERIFY(label->isHidden());
        view.setText(QString());
        QVERIFY(!label->isHidden());
        view.setFrame(QRectF(0, 0, 100, 100));
        QCOMPARE(label->frame(), QRectF(5, 0, 290, 40));
    }

    void emptyPlaceholderStaysHidden() {
        PlaceholderTextView view(QRectF(0, 0, 300, 200));
        view.setPlaceholder(QStringLiteral("提示"));
        // Once the placeholder is empty, the hint stays hidden even when the text is emptied.
        view.setPlaceholder(QString());
        QVERIFY(hint(view)->isHidden());
        QCOMPARE(hint(view)->text(), QStringLiteral("提示")); // keeps its old text, hidden
        view.insertText(QStringLiteral("x"));
        QVERIFY(hint(view)->isHidden());
        view.setText(QString());
        QVERIFY(hint(view)->isHidden());
    }

    // Each view keeps its own hint state; setting text on one leaves the other's hint shown.
    void otherViewsDoNotMoveTheHint() {
        PlaceholderTextView first(QRectF(0, 0, 300, 200));
        PlaceholderTextView second(QRectF(0, 0, 300, 200));
        first.setPlaceholder(QStringLiteral("一"));
        second.setPlaceholder(QStringLiteral("二"));
        second.setText(QStringLiteral("text"));
        QVERIFY(!hint(first)->isHidden());
        QVERIFY(hint(second)->isHidden());
    }

    void layerSettings_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("border");
        QTest::addColumn<bool>("clips");
        QTest::newRow("corner radius") << "cornerRadius" << 8.0 << 8.0 << 0.0 << true;
        QTest::newRow("corner radius 0") << "cornerRadius" << 0.0 << 0.0 << 0.0 << false;
        // On the 80×50 view the avatar corner is half the width (40), and the circle with a border
        // is half the height (25).
        QTest::newRow("avatar yes") << "avatarCorner" << 1.0 << 40.0 << 0.0 << true;
        QTest::newRow("avatar no") << "avatarCorner" << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("border width") << "borderWidth" << 2.0 << 0.0 << 2.0 << true;
        QTest::newRow("border width 0") << "borderWidth" << 0.0 << 0.0 << 0.0 << false;
        // This call clips even with a radius of 0.
        QTest::newRow("set corner radius") << "viewSetCornerRadius" << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("circle with border") << "circle" << 1.5 << 25.0 << 1.5 << true;
    }
    void layerSettings() {
        QFETCH(QString, setting);
        QFETCH(double, value);
        QFETCH(double, radius);
        QFETCH(double, border);
        QFETCH(bool, clips);
        UIView view(QRectF(0, 0, 80, 50));
        if (setting == "cornerRadius") {
            UIViewLayer::setCornerRadius(&view, value);
        } else if (setting == "avatarCorner") {
            UIViewLayer::setAvatarCorner(&view, value > 0);
        } else if (setting == "borderWidth") {
            UIViewLayer::setBorderColor(&view, UIColor::redColor());
            UIViewLayer::setBorderWidth(&view, value);
            QCOMPARE(UIViewLayer::borderColor(&view), UIColor::redColor());
        } else if (setting == "viewSetCornerRadius") {
            UIViewLayer::viewSetCornerRadius(&view, value);
        } else {
            UIViewLayer::setViewCircleWithBorderWidth(&view, value, UIColor::grayColor());
            QCOMPARE(UIViewLayer::borderColor(&view), UIColor::grayColor());
        }
        QCOMPARE(UIViewLayer::cornerRadius(&view), radius);
        QCOMPARE(UIViewLayer::borderWidth(&view), border);
        QCOMPARE(view.clipsToBounds(), clips);
        // The avatar flag is set only in the avatarCorner row with a non-zero value.
        QCOMPARE(UIViewLayer::avatarCorner(&view), setting == "avatarCorner" && value > 0);
    }

    void roundedClippingRoundsTheSubviews() {
        UIView view(QRectF(0, 0, 40, 40));
        UIViewLayer::setCornerRadius(&view, 20);
        // A radius of 20 on a 40×40 view cuts off the corner pixel but keeps the centre; a radius
        // of 0 removes the mask.
        QVERIFY(!view.mask().contains(QPoint(0, 0)));
        QVERIFY(view.mask().contains(QPoint(20, 20)));
        UIViewLayer::setCornerRadius(&view, 0);
        QVERIFY(view.mask().isEmpty());
    }

    void nibViewIsSetUpOnce() {
        // The caller owns the returned view and deletes it; exactly one hint label shows the setup
        // ran once.
        auto* view = UIViewLayer::loadNibView<PlaceholderTextView>();
        QCOMPARE(view->findChildren<UILabel*>(QStringLiteral("placeholderLabel")).size(), 1);
        delete view;
    }
};

QTEST_MAIN(TestSmallViews)
#include "tst_SmallViews.moc"
