#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <QPainter>
#include <QtTest>

using namespace platform;

// A label keeps its laid-out text between paints. What it draws must still be what the text,
// font and frame of the moment call for, and the same pixels QPainter::drawText gives.
class TestLabelRepaint : public QObject {
    Q_OBJECT

    static QImage render(UILabel& label) {
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image);
        return image;
    }

    static void setUp(UILabel& label) {
        label.setFont(UIFont::systemFontOfSize(15));
        label.setText(QStringLiteral("K9000003XQ7M  [30天] [默认分组]"));
        label.setAdjustsFontSizeToFitWidth(true);
    }

    enum Change { Text, Wider, Narrower, Font, MinimumScale, Lines, Underline, Alignment, Colour };

    static void apply(UILabel& label, int change) {
        switch (Change(change)) {
        case Text:
            label.setText(QStringLiteral("2027-04-13 12:00"));
            break;
        case Wider:
            label.setFrame(QRectF(0, 0, 320, 40));
            break;
        case Narrower:
            label.setFrame(QRectF(0, 0, 150, 40));
            break;
        case Font:
            label.setFont(UIFont::systemFontOfSize(11));
            break;
        case MinimumScale:
            label.setMinimumScaleFactor(0.9);
            break;
        case Lines:
            label.setText(QStringLiteral("第一行\n第二行"));
            label.setNumberOfLines(0);
            break;
        case Underline:
            label.setUnderline(true);
            break;
        case Alignment:
            label.setTextAlignment(Qt::AlignRight);
            break;
        case Colour:
            label.setTextColor(UIColor::redColor());
            break;
        }
    }

private slots:
    void changeAfterAPaintShows_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("change");
        QTest::newRow("text") << 200 << int(Text);
        QTest::newRow("wider frame") << 200 << int(Wider);
        QTest::newRow("narrower frame shrinks the text") << 200 << int(Narrower);
        QTest::newRow("font") << 200 << int(Font);
        QTest::newRow("minimum scale") << 80 << int(MinimumScale);
        QTest::newRow("several lines") << 200 << int(Lines);
        QTest::newRow("underline") << 200 << int(Underline);
        QTest::newRow("alignment") << 200 << int(Alignment);
        QTest::newRow("colour") << 200 << int(Colour);
    }
    void changeAfterAPaintShows() {
        QFETCH(int, width);
        QFETCH(int, change);
        UILabel painted(QRectF(0, 0, width, 40));
        setUp(painted);
        const QImage before = render(painted);
        apply(painted, change);

        UILabel fresh(QRectF(0, 0, width, 40));
        setUp(fresh);
        apply(fresh, change);
        const QImage after = render(fresh);
        QVERIFY(after != before);
        QCOMPARE(render(painted), after);
    }

    // What a text too long for its label draws, at any alignment, is its beginning cut at its end
    // with an ellipsis, within the label's edges.
    void drawsWhatDrawTextDraws_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("shrinks");
        const QString code = QStringLiteral("K9000003XQ7M  [30天] [默认分组]");
        const QString remark = QStringLiteral("这是一个很长的备注用于测试界面显示是否正常ABCDEFGHIJ");
        QTest::newRow("fits, left") << QStringLiteral("未用") << 60 << int(Qt::AlignLeft) << true;
        QTest::newRow("fits, centred")
            << QStringLiteral("2027-04-13 12:00") << 118 << int(Qt::AlignHCenter) << true;
        QTest::newRow("fits, right") << QStringLiteral("已用") << 34 << int(Qt::AlignRight) << true;
        QTest::newRow("shrunk") << code << 150 << int(Qt::AlignLeft) << true;
        QTest::newRow("cut at the end at the smallest size, centred")
            << code << 40 << int(Qt::AlignHCenter) << true;
        QTest::newRow("cut at the end at the smallest size, right")
            << remark << 200 << int(Qt::AlignRight) << true;
        QTest::newRow("cut at the end, fixed size, right") << remark << 200 << int(Qt::AlignRight) << false;
        QTest::newRow("cut at the end, fixed size, centred") << code << 100 << int(Qt::AlignHCenter) << false;
    }
    void drawsWhatDrawTextDraws() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, alignment);
        QFETCH(bool, shrinks);
        UILabel label(QRectF(0, 0, width, 40));
        label.setFont(UIFont::systemFontOfSize(15));
        label.setAdjustsFontSizeToFitWidth(shrinks);
        label.setTextAlignment(Qt::Alignment(alignment));
        label.setText(text);

        QImage expected(label.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(label.effectiveFont());
            p.setPen(label.textColor().color());
            const QFontMetricsF fm(label.effectiveFont());
            const double lineHeight = std::ceil(fm.height());
            // What does not fit at the smallest size is cut at its end.
            p.drawText(QRectF(0, (40 - lineHeight) / 2, width, fm.height()),
                       alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                       fm.elidedText(text, Qt::ElideRight, width));
        }
        QCOMPARE(render(label), expected);
    }

    // A text in parts of their own fonts that is too long for its label, at whatever alignment,
    // starts at the label's left edge and is cut at its end: right-aligned or centred it draws
    // exactly what left-aligned draws, nothing past the left edge.
    void tooLongTextWithPartsShowsItsBeginning_data() {
        QTest::addColumn<bool>("shrinks");
        QTest::addColumn<int>("alignment");
        for (const bool shrinks : {true, false}) {
            for (const int alignment : {int(Qt::AlignRight), int(Qt::AlignHCenter)}) {
                QTest::addRow("%s, %s", shrinks ? "shrinking" : "fixed size",
                              alignment == Qt::AlignRight ? "right" : "centred")
                    << shrinks << alignment;
            }
        }
    }
    void tooLongTextWithPartsShowsItsBeginning() {
        QFETCH(bool, shrinks);
        QFETCH(int, alignment);
        auto draw = [&](Qt::Alignment align) {
            UILabel label(QRectF(0, 0, 180, 40));
            label.setFont(UIFont::systemFontOfSize(17));
            label.setAdjustsFontSizeToFitWidth(shrinks);
            label.setTextAlignment(align);
            label.setText(QStringLiteral("这是一个很长的备注用于测试界面显示是否正常ABCDEFGHIJ"));
            label.addTextSpan({2, 4, UIFont::systemFontOfSize(10), UIColor::darkGrayColor()});
            return render(label);
        };
        const QImage left = draw(Qt::AlignLeft);
        QCOMPARE(draw(Qt::Alignment(alignment)), left);
        // The beginning is there: ink within the first few columns.
        bool inkAtStart = false;
        for (int x = 0; x < 4 && !inkAtStart; ++x) {
            for (int y = 0; y < left.height(); ++y) {
                inkAtStart = inkAtStart || left.pixelColor(x, y).lightness() < 200;
            }
        }
        QVERIFY(inkAtStart);
    }

    // Shrinking stops at the minimum scale factor, never below 12 px (or a larger minimum of the
    // label's own); a font already smaller than that keeps its size.
    void shrinkingStopsAtAReadableSize_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<double>("minimumScale");
        QTest::addColumn<double>("minimumFontSize");
        QTest::addColumn<int>("smallest");
        QTest::newRow("half of 17 would be 8") << 17 << 0.5 << 0.0 << 12;
        QTest::newRow("scale above the floor") << 20 << 0.8 << 0.0 << 16;
        QTest::newRow("no scale limit") << 17 << 0.0 << 0.0 << 12;
        QTest::newRow("own minimum above 12") << 17 << 0.5 << 14.0 << 14;
        QTest::newRow("small font keeps its size") << 11 << 0.5 << 0.0 << 11;
    }
    void shrinkingStopsAtAReadableSize() {
        QFETCH(int, fontSize);
        QFETCH(double, minimumScale);
        QFETCH(double, minimumFontSize);
        QFETCH(int, smallest);
        UILabel label(QRectF(0, 0, 60, 40));
        label.setFont(UIFont::systemFontOfSize(fontSize));
        label.setAdjustsFontSizeToFitWidth(true);
        label.setMinimumScaleFactor(minimumScale);
        label.setMinimumFontSize(minimumFontSize);
        label.setText(QStringLiteral("这是一个很长的备注用于测试界面显示是否正常ABCDEFGHIJ"));
        QCOMPARE(label.effectiveFont().pixelSize(), smallest);
        // A text that fits at a size in between takes that size.
        label.setText(QStringLiteral("一二三四"));
        label.setFrame(QRectF(0, 0, QFontMetricsF(label.font()).horizontalAdvance(label.text()) * 0.9, 40));
        QVERIFY(label.effectiveFont().pixelSize() <= fontSize);
        QVERIFY(label.effectiveFont().pixelSize() >= smallest);
    }

    // Labels that show the same text the same way share its layout; a change to one of them
    // leaves the other as it was.
    void labelsSharingALayoutStayApart() {
        UILabel first(QRectF(0, 0, 150, 40));
        UILabel second(QRectF(0, 0, 150, 40));
        setUp(first);
        setUp(second);
        const QImage shown = render(first);
        QCOMPARE(render(second), shown);
        first.setFont(UIFont::systemFontOfSize(11));
        first.setText(QStringLiteral("2027-04-13 12:00"));
        QVERIFY(render(first) != shown);
        QCOMPARE(render(second), shown);
    }
};

QTEST_MAIN(TestLabelRepaint)
#include "tst_LabelRepaint.moc"
