#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/Screenshot.h"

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
    // How much room a line in parts has.
    enum Room { FullSize, ShrunkWhole, GroupCut, TooNarrow };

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

    // Shrinking stops at the minimum scale factor, never below 10 px (or a larger minimum of the
    // label's own); a font already smaller than that keeps its size.
    void shrinkingStopsAtAReadableSize_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<double>("minimumScale");
        QTest::addColumn<double>("minimumFontSize");
        QTest::addColumn<int>("smallest");
        QTest::newRow("half of 17 would be 8") << 17 << 0.5 << 0.0 << 10;
        QTest::newRow("scale above the floor") << 20 << 0.8 << 0.0 << 16;
        QTest::newRow("no scale limit") << 17 << 0.0 << 0.0 << 10;
        QTest::newRow("12 shrinks to the floor") << 12 << 0.5 << 0.0 << 10;
        QTest::newRow("own minimum above the floor") << 17 << 0.5 << 14.0 << 14;
        QTest::newRow("small font keeps its size") << 9 << 0.5 << 0.0 << 9;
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

    // A shrinking label of two lines keeps one line while one fits at 10 px or more, takes a
    // second line (at the largest size whose two lines fit its height) where one is not enough,
    // and cuts with an ellipsis only what two lines at 10 px cannot hold.
    void secondLineOnlyWhereOneIsNotEnough_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("smallestSize");
        QTest::addColumn<int>("largestSize");
        QTest::addColumn<bool>("whole");
        const QString sentence =
            QStringLiteral("总共 123456 条记录，已加载 123456 条记录（ 红色代表：到期 或 已用 或 关闭）");
        QTest::newRow("fits at its own size")
            << QStringLiteral("总共 3 条记录") << 360 << 1 << 12 << 12 << true;
        QTest::newRow("one line, shrunk") << sentence << 360 << 1 << 10 << 11 << true;
        QTest::newRow("second line at the floor") << sentence << 300 << 2 << 10 << 10 << true;
        QTest::newRow("cut beyond two lines")
            << sentence + sentence + sentence << 360 << 2 << 10 << 10 << false;
    }
    void secondLineOnlyWhereOneIsNotEnough() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(int, smallestSize);
        QFETCH(int, largestSize);
        QFETCH(bool, whole);
        UILabel label(QRectF(0, 0, width, 30));
        label.setFont(UIFont::systemFontOfSize(12));
        label.setAdjustsFontSizeToFitWidth(true);
        label.setNumberOfLines(2);
        label.setText(text);
        const QStringList drawn = label.drawnLines();
        QCOMPARE(drawn.size(), lines);
        QVERIFY(label.effectiveFont().pixelSize() >= smallestSize);
        QVERIFY(label.effectiveFont().pixelSize() <= largestSize);
        QCOMPARE(drawn.join(QString()) == text, whole);
        QCOMPARE(drawn.last().endsWith(QChar(0x2026)), !whole);
        const QFontMetricsF fm(label.effectiveFont());
        for (const QString& line : drawn) {
            QVERIFY(fm.horizontalAdvance(line) <= label.width());
        }
        QVERIFY(fm.height() * drawn.size() <= label.height() + 0.5);
        QString name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(tally::testsupport::saveScreenshot(render(label), QStringLiteral("label-two-lines-") + name));
    }

    // A line in parts gives way in order: every part shrinks to the floor first, then only the
    // part marked to go first is shortened (ending in an ellipsis), and only once it is gone is the
    // rest cut at its end.
    void cutFirstPartGivesWayFirst_data() {
        QTest::addColumn<int>("room");
        QTest::newRow("whole at full size") << int(FullSize);
        QTest::newRow("code shrunk, group whole") << int(ShrunkWhole);
        QTest::newRow("group cut") << int(GroupCut);
        QTest::newRow("group gone, end cut") << int(TooNarrow);
    }
    void cutFirstPartGivesWayFirst() {
        QFETCH(int, room);
        const QString code = QStringLiteral("MK7Q2XW9PLR4TZ8NB");
        const QString duration = QStringLiteral("  [30天] [");
        const QString group = QStringLiteral("很长很长的分组名称");
        const QString text = code + duration + group + QStringLiteral("]");
        const QFontMetricsF small(UIFont::systemFontOfSize(10));
        const auto codeAt = [&](int size) {
            return QFontMetricsF(UIFont::systemFontOfSize(size)).horizontalAdvance(code);
        };
        const double rest = small.horizontalAdvance(text.mid(code.size()));
        const double width =
            room == FullSize      ? codeAt(15) + rest + 2
            : room == ShrunkWhole ? codeAt(12) + rest + 1
            : room == GroupCut ? codeAt(10) + small.horizontalAdvance(duration + QStringLiteral("很长…]")) + 2
                               : codeAt(10) * 0.8;
        UILabel label(QRectF(0, 0, std::ceil(width), 40));
        label.setFont(UIFont::systemFontOfSize(15));
        label.setAdjustsFontSizeToFitWidth(true);
        label.setText(text);
        const int bracket = int(code.size()) + 2;
        label.addTextSpan(
            {bracket, int(text.size()) - bracket, UIFont::systemFontOfSize(10), UIColor::darkGrayColor()});
        label.setCutFirstRange(int(text.indexOf(group)), int(group.size()));
        const QList<UILabel::TextSpan> runs = label.drawnRuns();
        QCOMPARE(runs[0].font.pixelSize() < 15, room != FullSize);
        QCOMPARE(runs[0].font.pixelSize() == 10, room == GroupCut || room == TooNarrow);
        QCOMPARE(runs[1].font.pixelSize(), 10);
        const QString shown = label.drawnLines().join(QString());
        switch (Room(room)) {
        case FullSize:
        case ShrunkWhole:
            QCOMPARE(shown, text);
            break;
        case GroupCut:
            // The code, the duration and the closing bracket whole; the group's beginning.
            QVERIFY2(shown.startsWith(code + duration + QStringLiteral("很长")), qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("…]")), qPrintable(shown));
            break;
        case TooNarrow:
            // No room even for the code: the group is gone and the end is cut.
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(!shown.contains(QStringLiteral("很")));
            break;
        }
        QVERIFY(tally::testsupport::saveScreenshot(render(label),
                                                   QStringLiteral("label-cut-order-%1").arg(room)));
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
