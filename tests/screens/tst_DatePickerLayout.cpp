/*
 * Checks how the date picker sizes and draws its columns. A pure check gives
 * DatePickerColumnLayout::widths a set of needs and a wheel width. Screen checks show a picker on
 * a fixed virtual clock for a given language, show type and set of columns, measure each column
 * against the font widths of every value it can show, and scan the grabbed window for ink. With
 * units on the band (show type 0), the widest centred value must end at least two pixels before
 * the unit text, and the pixels between the shown value and its unit must be clear. With units in
 * the rows, each value plus its unit must fit the column.
 */
#include "kit/views/CHDatePickerView.h"
#include "kit/views/DatePickerBundle.h"
#include "kit/views/DatePickerColumnLayout.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"

#include <QFontMetricsF>
#include <QtTest>
#include <memory>

using namespace platform;

// Registers std::vector<double> so it can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {
using Codes = QList<int>;

// The unit text a column of this code shows, as the sheet's strings give it.
QString unitOf(int code) {
    // Indexed by code: 0 to 5 give year through second, and code 6 reuses the hour unit. Any other
    // code, such as 7, has no unit.
    static const char* const keys[] = {"YearStr",   "MonthStr",  "DayStr", "HourStr",
                                       "MinuteStr", "SecondStr", "HourStr"};
    return code >= 0 && code <= 6
               ? DatePickerBundle::ch_localizedStringForKey(QString::fromLatin1(keys[code]))
               : QString();
}

// The widest of every value the column can show, measured text by text.
double widestValue(CHDatePickerView* picker, int code, const QString& unit) {
    const QFontMetricsF metrics(picker->textFont());
    // The half-day column shows words, not numbers, so its widest entry is the wider of the AM and
    // PM texts.
    if (code == CHDatePickerView::HalfOfDay) {
        return std::max(
            metrics.horizontalAdvance(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("AM"))),
            metrics.horizontalAdvance(DatePickerBundle::ch_localizedStringForKey(QStringLiteral("PM"))));
    }
    double widest = 0;
    // Every value the column offers is measured with its unit, because in a proportional font the
    // largest number need not be the widest text.
    for (const int value : picker->valuesForComponent(code)) {
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(value) + unit));
    }
    return widest;
}

// A lightness under 200 of 255 counts as drawn text or line; anything lighter counts as
// background.
bool isInk(const QColor& c) {
    return c.lightness() < 200;
}
} // namespace

// The date picker sheet's columns: every value and its unit fit their column without touching, in
// Chinese and in English, and no row is drawn cut at the wheel's top or bottom edge.
class TestDatePickerLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<UIWindow> m_window;

private slots:
    void initTestCase() {
        AnimationSpeed::setScale(0);
        // The same fixed moment as the other picker tests, 2024-03-02 13:05:09.
        m_clock = std::make_unique<VirtualClock>(
            double(QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9)).toSecsSinceEpoch()));
        MainQueue::install(m_clock.get());
    }
    void cleanupTestCase() { MainQueue::install(nullptr); }
    void init() {
        m_window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        m_window->setRootViewController(new UIViewController());
        m_window->makeKeyAndVisible();
    }
    void cleanup() {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each row sets its own language, so Simplified Chinese is put back after every test.
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
    }

    // The columns fill the wheel: room left over is shared out, too little room is taken from
    // every column alike, and nothing to lay out leaves the wheel's equal shares.
    void columnWidthsFillTheWheel_data() {
        QTest::addColumn<std::vector<double>>("needs");
        QTest::addColumn<double>("available");
        QTest::addColumn<std::vector<double>>("widths");
        QTest::newRow("room to spare")
            << std::vector<double>{90, 60} << 200.0 << std::vector<double>{115, 85};
        QTest::newRow("exactly enough")
            << std::vector<double>{90, 60} << 150.0 << std::vector<double>{90, 60};
        QTest::newRow("too little") << std::vector<double>{90, 60} << 100.0 << std::vector<double>{60, 40};
        QTest::newRow("an empty column") << std::vector<double>{90, 0} << 100.0 << std::vector<double>{95, 5};
        QTest::newRow("nothing needs room") << std::vector<double>{0, 0} << 100.0 << std::vector<double>{};
        QTest::newRow("no columns") << std::vector<double>{} << 100.0 << std::vector<double>{};
        QTest::newRow("a wheel without width") << std::vector<double>{90} << 0.0 << std::vector<double>{};
    }
    void columnWidthsFillTheWheel() {
        QFETCH(std::vector<double>, needs);
        QFETCH(double, available);
        QFETCH(std::vector<double>, widths);
        QCOMPARE(DatePickerColumnLayout::widths(needs, available), widths);
    }

    void valuesAndUnitsFitTheirColumns_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<uint>("showType");
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<bool>("endTimeFonts"); // bold 18 rows, 15 on the band, as the end-time editors set
        const Codes endTime{0, 1, 2, 3, 4};
        // The end-time layout is checked in Simplified Chinese, Traditional Chinese and English.
        for (const char* language : {"zh-Hans-CN", "zh-Hant-TW", "en-US"}) {
            QTest::addRow("%s end time, units on the band", language)
                << QString::fromLatin1(language) << 0u << endTime << true;
        }
        QTest::newRow("en clock, units on the band") << "en-US" << 0u << Codes{3, 4, 5} << true;
        // Codes 6 and 7 with a minute column between them form a half-day clock.
        QTest::newRow("en half day, units on the band") << "en-US" << 0u << Codes{6, 4, 7} << true;
        QTest::newRow("zh default, units in the rows") << "zh-Hans-CN" << 2u << Codes{0, 1, 2} << false;
        QTest::newRow("en all six, units in the rows") << "en-US" << 2u << Codes{0, 1, 2, 3, 4, 5} << false;
        QTest::newRow("zh all six, units in the rows")
            << "zh-Hans-CN" << 2u << Codes{0, 1, 2, 3, 4, 5} << false;
        QTest::newRow("en half day, units in the rows") << "en-US" << 2u << Codes{6, 4, 7} << false;
    }
    void valuesAndUnitsFitTheirColumns() {
        QFETCH(QString, language);
        QFETCH(uint, showType);
        QFETCH(Codes, codes);
        QFETCH(bool, endTimeFonts);
        // Only one language is set, with no English fallback listed.
        LocalizedStrings::setPreferredLanguages({language});
        auto* picker = new CHDatePickerView();
        picker->setDateTextShowType(showType);
        if (endTimeFonts) {
            picker->setTextFont(UIFont::boldSystemFontOfSize(18));
            picker->setSingleRowTextFont(UIFont::systemFontOfSize(15));
        }
        picker->setDateComponents(codes);
        // 18:34 on a day of two digits: the "34min" the unit used to run into.
        picker->setDate(QDateTime(QDate(2024, 6, 15), QTime(18, 34, 56)), false);
        picker->show();
        // Due timers finish the slide, and processEvents lets pending layout and painting run
        // before the grab.
        m_clock->runDue();
        QCoreApplication::processEvents();
        UIPickerView* wheel = picker->pickerView();
        // The window's picture, cut to the wheel: what the user sees of it, background and all.
        const QImage window = m_window->grab().toImage();
        // Cutting the wheel's area out of the window makes pixel coordinates in shot match
        // wheel-relative geometry.
        const QImage shot = window.copy(QRect(wheel->mapTo(m_window.get(), QPoint(0, 0)), wheel->size()));
        // The data tag, with spaces turned into dashes and commas removed, becomes the
        // screenshot's file name.
        QString name = QStringLiteral("datepicker-layout-") + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(tally::testsupport::saveScreenshot(
            window, name.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','))));

        const QList<UILabel*> units =
            picker->viewTextBackground()->findChildren<UILabel*>(QString(), Qt::FindDirectChildrenOnly);
        // Band labels exist only for show type 0, one per column.
        QCOMPARE(units.size(), showType == 0 ? codes.size() : 0);
        const QFontMetricsF bandMetrics(picker->singleRowTextFont());
        // Tracks the previous column's right edge so that overlapping columns fail.
        double previousRight = 0;
        // The band's vertical middle, where the pixel scan looks.
        const double bandMiddle = wheel->height() / 2;
        for (int i = 0; i < codes.size(); ++i) {
            const int code = codes[i];
            const QRectF column = wheel->rectForComponent(i);
            const QString context = QStringLiteral("column %1 (code %2): %3..%4")
                                        .arg(i)
                                        .arg(code)
                                        .arg(column.left())
                                        .arg(column.right());
            // Inside the wheel, after the column before it.
            QVERIFY2(column.left() >= previousRight && column.right() <= wheel->width(), qPrintable(context));
            previousRight = column.right();
            // With units in the rows, every column except the half-day one appends its unit to the
            // value text.
            const QString rowUnit =
                showType == 2 && code != CHDatePickerView::HalfOfDay ? unitOf(code) : QString();
            const double widest = widestValue(picker, code, rowUnit);
            // With units in the rows, the widest text must fit the column width, and the band
            // checks are skipped.
            if (showType != 0) {
                QVERIFY2(widest <= column.width(),
                         qPrintable(context + QStringLiteral(" widest %1").arg(widest)));
                continue;
            }
            // The widest value, centred, ends short of where the unit's text begins.
            const QString unit = code == CHDatePickerView::HalfOfDay ? QString() : unitOf(code).trimmed();
            // The unit text is taken to end at the band label's right edge, so it begins one
            // measured unit width before that edge. trimmed drops spaces around the unit.
            const double unitLeft = units[i]->frame().right() - bandMetrics.horizontalAdvance(unit);
            const double valueRight = column.center().x() + widest / 2;
            // The widest value, centred in its column, must not start before the column's left
            // edge.
            QVERIFY2(column.center().x() - widest / 2 >= column.left(), qPrintable(context));
            // The half-day column has no unit, so its value only has to end inside the column.
            if (unit.isEmpty()) {
                QVERIFY2(valueRight <= column.right(), qPrintable(context));
                continue;
            }
            // A gap of at least two pixels must separate the widest value from the unit.
            QVERIFY2(
                valueRight + 2 <= unitLeft,
                qPrintable(context +
                           QStringLiteral(" value ends %1, unit begins %2").arg(valueRight).arg(unitLeft)));
            // And on screen: between the value shown and its unit there is a clear gap.
            const double shownRight =
                column.center().x() + QFontMetricsF(picker->textFont())
                                              .horizontalAdvance(QString::number(picker->valuesForComponent(
                                                  code)[size_t(wheel->selectedRowInComponent(i))])) /
                                          2;
            for (int x = int(std::ceil(shownRight)) + 1; x < int(unitLeft) - 1; ++x) {
                for (int y = int(bandMiddle) - 6; y <= int(bandMiddle) + 6; ++y) {
                    QVERIFY2(!isInk(shot.pixelColor(x, y)),
                             qPrintable(context + QStringLiteral(" ink at %1,%2").arg(x).arg(y)));
                }
            }
        }
        // No row is cut by the wheel's edges: its first and last pixel rows stay clear.
        for (const int y : {0, 1, shot.height() - 2, shot.height() - 1}) {
            // Every pixel across the wheel's width is checked in its top two and bottom two rows.
            for (int x = 0; x < shot.width(); ++x) {
                QVERIFY2(!isInk(shot.pixelColor(x, y)),
                         qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(TestDatePickerLayout)
#include "tst_DatePickerLayout.moc"
