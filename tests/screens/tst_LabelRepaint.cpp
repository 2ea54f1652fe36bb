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

    void drawsWhatDrawTextDraws_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        QTest::newRow("fits, left") << QStringLiteral("未用") << 60 << int(Qt::AlignLeft);
        QTest::newRow("fits, centred") << QStringLiteral("2027-04-13 12:00") << 118 << int(Qt::AlignHCenter);
        QTest::newRow("fits, right") << QStringLiteral("已用") << 34 << int(Qt::AlignRight);
        QTest::newRow("shrunk") << QStringLiteral("K9000003XQ7M  [30天] [默认分组]") << 150
                                << int(Qt::AlignLeft);
        QTest::newRow("clipped at the minimum")
            << QStringLiteral("K9000003XQ7M  [30天] [默认分组]") << 40 << int(Qt::AlignHCenter);
    }
    void drawsWhatDrawTextDraws() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, alignment);
        UILabel label(QRectF(0, 0, width, 40));
        label.setFont(UIFont::systemFontOfSize(15));
        label.setAdjustsFontSizeToFitWidth(true);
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
            p.drawText(QRectF(0, (40 - lineHeight) / 2, width, fm.height()),
                       alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        QCOMPARE(render(label), expected);
    }
};

QTEST_MAIN(TestLabelRepaint)
#include "tst_LabelRepaint.moc"
