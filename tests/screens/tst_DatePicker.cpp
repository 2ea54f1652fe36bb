/*
 * Tests the date picker sheet with QtTest, using a fixed virtual clock and animations at zero
 * speed. Pure checks feed data rows to the static selection rule, the strings table parser and the
 * date helpers. Widget checks create a CHDatePickerView, which attaches itself to the key window.
 * They show it, act on its buttons, wheels or shade, then call settle so a closed sheet is really
 * deleted and a QPointer can see it gone. init builds a fresh window in Simplified Chinese for
 * each test, and cleanup resets appearance defaults and deletes the window so nothing carries into
 * the next test.
 */
#include "kit/views/CHDatePickerView.h"
#include "kit/views/DatePickerBundle.h"
#include "kit/views/DatePickerDates.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>
#include <ctime>
#include <memory>

using namespace platform;

namespace {
using Codes = QList<int>;
using Rows = QList<int>;
using Fields = QList<int>; // year, month, day, hour, minute, second

// Builds a date in local time; fields left out default to midnight, so at(2024, 3, 2) is the start
// of that day. Results therefore depend on the process's time zone, which TimeZoneScope changes.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Flattens a selection into the six-field order of Fields so a whole result compares in one
// QCOMPARE.
Fields fieldsOf(const DatePickerSelection& s) {
    return {s.year, s.month, s.day, s.hour, s.minute, s.second};
}

// Runs a test in another local time zone and puts the old one back afterwards.
class TimeZoneScope {
public:
    // Records whether TZ was set at all, not just its value, so the destructor can tell an unset
    // variable from an empty one. tzset makes the C library reread TZ so local-time conversions
    // use the new zone at once.
    explicit TimeZoneScope(const QByteArray& zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // A TZ that was unset is unset again rather than set to an empty value, since the two need not
    // select the same zone.
    ~TimeZoneScope() {
        if (m_had) {
            qputenv("TZ", m_old);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // Copying is deleted so the old zone is restored exactly once.
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// The same six-field flattening for DateComponents; the weekday is left out.
Fields clockOf(const DateComponents& c) {
    return {c.year, c.month, c.day, c.hour, c.minute, c.second};
}

// Presses and releases the mouse on a view, as a tap.
void tap(QWidget* view, QPoint where = QPoint(5, 5)) {
    QTest::mousePress(view, Qt::LeftButton, {}, where);
    QTest::mouseRelease(view, Qt::LeftButton, {}, where);
}
} // namespace

// The date and time picker sheet: the selection rule, the column styles, the texts of the three
// languages, and how the sheet reports and closes.
class TestDatePicker : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> m_clock;
    // Created in init and destroyed in cleanup; a new picker attaches to this window while it is
    // the key window.
    std::unique_ptr<UIWindow> m_window;

    // Runs the slide's completion and releases what it removed.
    void settle() {
        // The due timers must fire before the flush, since deletions they post would otherwise
        // wait for a later event loop and QPointer checks would still see the sheet.
        m_clock->runDue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase() {
        // Scale 0 lets animations finish without real time passing. The virtual clock is fixed at
        // 2024-03-02 13:05:09, the day the default picker is expected to select, and installing it
        // as the main queue lets tests decide when scheduled work runs.
        AnimationSpeed::setScale(0);
        m_clock = std::make_unique<VirtualClock>(at(2024, 3, 2, 13, 5, 9).toSecsSinceEpoch());
        MainQueue::install(m_clock.get());
    }
    // Uninstalls the clock before its unique_ptr destroys it.
    void cleanupTestCase() { MainQueue::install(nullptr); }
    void init() {
        // Reset for every test because localizedTexts changes the preferred languages, and the
        // picker checks expect Chinese units such as 年.
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
        m_window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        m_window->setRootViewController(new UIViewController());
        m_window->makeKeyAndVisible();
    }
    void cleanup() {
        // Appearance defaults are process-wide, so resetting them keeps the appearance test's
        // colours out of later pickers. Deleting the window deletes any pickers still parented to
        // it, and the flush completes deletions already posted.
        UIAppearance::resetAll();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Rows are wheel row indexes. Year, month and day read as row plus one, so year row 2023 is
    // 2024 and month row 5 is June, while hour and minute rows are the value itself. clampedDay is
    // the day the date was cut to, or 0 if it was not cut. bound is 0 when no limit applied, 1 for
    // the maximum and 2 for the minimum.
    void selectionRule_data() {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QDateTime>("minimum");
        QTest::addColumn<QDateTime>("maximum");
        QTest::addColumn<Fields>("expected");
        QTest::addColumn<int>("clampedDay");
        QTest::addColumn<int>("bound");
        const Codes ymd{0, 1, 2};
        const Codes ymdhm{0, 1, 2, 3, 4};
        const QDateTime none;
        QTest::newRow("plain day") << ymd << Rows{2023, 5, 14} << none << none << Fields{2024, 6, 15, 0, 0, 0}
                                   << 0 << 0;
        // Rows {2022, 1, 30} ask for 31 February 2023, so the day falls back to the month's last,
        // 28, and clampedDay reports it.
        QTest::newRow("31 February 2023 is the 28th")
            << ymd << Rows{2022, 1, 30} << none << none << Fields{2023, 2, 28, 0, 0, 0} << 28 << 0;
        QTest::newRow("31 February 2024 is the 29th")
            << ymd << Rows{2023, 1, 30} << none << none << Fields{2024, 2, 29, 0, 0, 0} << 29 << 0;
        QTest::newRow("31 April is the 30th")
            << ymd << Rows{2023, 3, 30} << none << none << Fields{2024, 4, 30, 0, 0, 0} << 30 << 0;
        const QDateTime max = at(2024, 6, 15, 12);
        // 13:00 on 15 June is after the 12:00 maximum, so the selection becomes the maximum with
        // bound 1. Exactly 12:00, in the next row, is kept with bound 0.
        QTest::newRow("past the maximum turns back to it")
            << ymdhm << Rows{2023, 5, 14, 13, 0} << none << max << Fields{2024, 6, 15, 12, 0, 0} << 0 << 1;
        QTest::newRow("the maximum itself stays")
            << ymdhm << Rows{2023, 5, 14, 12, 0} << none << max << Fields{2024, 6, 15, 12, 0, 0} << 0 << 0;
        const QDateTime min = at(2024, 5, 1, 10, 30, 45);
        // With no seconds column the selection is 10:30:00, which is 45 seconds before the
        // 10:30:45 minimum, so it is raised to the minimum, seconds included. At 10:31 it is not
        // below the minimum and keeps seconds 0.
        QTest::newRow("the minimum's seconds count without a seconds column")
            << ymdhm << Rows{2023, 4, 0, 10, 30} << min << none << Fields{2024, 5, 1, 10, 30, 45} << 0 << 2;
        QTest::newRow("a minute after the minimum stays")
            << ymdhm << Rows{2023, 4, 0, 10, 31} << min << none << Fields{2024, 5, 1, 10, 31, 0} << 0 << 0;
        // 1 January 2024 is already under the maximum. The minimum, which lies above the maximum,
        // then raises it to 1 January 2025, so the result ends above the maximum and bound reports
        // the minimum.
        QTest::newRow("maximum first, then minimum: a minimum above the maximum wins")
            << ymd << Rows{2023, 0, 0} << at(2025, 1, 1) << at(2024, 6, 1) << Fields{2025, 1, 1, 0, 0, 0} << 0
            << 2;
        // Here codes 6 and 7 act as a half-day hour and a half column: hour row 3 with half row 1
        // gives 3 + 12 = 15.
        QTest::newRow("half-day hour 3 in the second half is 15")
            << Codes{0, 1, 2, 6, 7} << Rows{2023, 0, 0, 3, 1} << none << none << Fields{2024, 1, 1, 15, 0, 0}
            << 0 << 0;
        // Code 7 alone at row 1 gives 0 + 12, noon.
        QTest::newRow("the half column alone at PM is noon")
            << Codes{7} << Rows{1} << none << none << Fields{0, 0, 0, 12, 0, 0} << 0 << 0;
        // With codes 3, 6 and 7 together, the half-day pair decides the hour, so hour row 20 is
        // ignored and the hour is 2.
        QTest::newRow("half-day columns override an hour column")
            << Codes{3, 6, 7} << Rows{20, 2, 0} << none << none << Fields{0, 0, 0, 2, 0, 0} << 0 << 0;
        // Columns are read in order, so of two minute columns with rows 10 and 20, the later one
        // sets the minute.
        QTest::newRow("a later column of the same code wins")
            << Codes{4, 4} << Rows{10, 20} << none << none << Fields{0, 0, 0, 0, 20, 0} << 0 << 0;
        // Without a year column the year is 0, not the clock's year; any field with no column
        // stays 0.
        QTest::newRow("no year column gives year 0")
            << Codes{3, 4, 5} << Rows{9, 7, 5} << none << none << Fields{0, 0, 0, 9, 7, 5} << 0 << 0;
        // Row -1 plus one gives month 0, while day row 4 still gives day 5.
        QTest::newRow("a column without rows counts 0")
            << Codes{0, 1, 2} << Rows{2023, -1, 4} << none << none << Fields{2024, 0, 5, 0, 0, 0} << 0 << 0;
        // Code 9 matches no field, so its row is skipped and only the year is set.
        QTest::newRow("unknown codes add nothing")
            << Codes{9, 0} << Rows{3, 2023} << none << none << Fields{2024, 0, 0, 0, 0, 0} << 0 << 0;
    }
    // An invalid QDateTime in the data, the default none, is passed as std::nullopt, meaning no
    // limit.
    void selectionRule() {
        QFETCH(Codes, codes);
        QFETCH(Rows, rows);
        QFETCH(QDateTime, minimum);
        QFETCH(QDateTime, maximum);
        QFETCH(Fields, expected);
        QFETCH(int, clampedDay);
        QFETCH(int, bound);
        const auto s = CHDatePickerView::resolveSelection(
            codes, rows, minimum.isValid() ? std::optional(minimum) : std::nullopt,
            maximum.isValid() ? std::optional(maximum) : std::nullopt);
        QCOMPARE(fieldsOf(s), expected);
        QCOMPARE(s.clampedDay, clampedDay);
        QCOMPARE(int(s.bound), bound);
    }

    // Style i selects list i. Each list is one unbroken run of codes from year (0) to second (5),
    // covering every start and end.
    void styleColumns_data() {
        QTest::addColumn<uint>("style");
        QTest::addColumn<Codes>("codes");
        const QList<Codes> all{{0, 1, 2, 3, 4, 5},
                               {0, 1, 2, 3, 4},
                               {0, 1, 2, 3},
                               {0, 1, 2},
                               {0, 1},
                               {0},
                               {1, 2, 3, 4, 5},
                               {1, 2, 3, 4},
                               {1, 2, 3},
                               {1, 2},
                               {1},
                               {2, 3, 4, 5},
                               {2, 3, 4},
                               {2, 3},
                               {2},
                               {3, 4, 5},
                               {3, 4},
                               {3},
                               {4, 5},
                               {4},
                               {5}};
        // Names the rows "style 0" through "style 20".
        for (uint i = 0; i < uint(all.size()); ++i) {
            QTest::addRow("style %u", i) << i << all[qsizetype(i)];
        }
        // Style 21 lies past the list. The expected columns are those that style 15 set before it,
        // yet dateStyle still reads back 21.
        QTest::newRow("style 21 keeps the columns") << 21u << Codes{3, 4, 5};
    }
    void styleColumns() {
        QFETCH(uint, style);
        QFETCH(Codes, codes);
        auto* picker = new CHDatePickerView();
        // Style 15 first gives the picker known columns, so an out-of-range style can be shown to
        // leave them untouched.
        picker->setDateStyle(15);
        picker->setDateStyle(style);
        QCOMPARE(picker->dateStyle(), style);
        QCOMPARE(picker->dateComponents(), codes);
        // The wheel's component count follows the codes, so the columns are really rebuilt, not
        // just recorded.
        QCOMPARE(picker->pickerView()->numberOfComponents(), int(codes.size()));
    }

    // Regional tags resolve by script: zh-Hans-SG reads Simplified and zh-Hant-HK Traditional.
    // French has no table and falls through to English, and a key found in no table comes back as
    // the key itself.
    void localizedTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("simplified confirm") << "zh-Hans-CN"
                                            << "Confirm"
                                            << "确定";
        QTest::newRow("simplified hour") << "zh-Hans"
                                         << "HourStr"
                                         << "时";
        QTest::newRow("simplified PM") << "zh-Hans-SG"
                                       << "PM"
                                       << "下午";
        QTest::newRow("traditional confirm") << "zh-Hant-TW"
                                             << "Confirm"
                                             << "確定";
        QTest::newRow("traditional hour") << "zh-Hant-HK"
                                          << "HourStr"
                                          << "時";
        QTest::newRow("english cancel") << "en-US"
                                        << "Cancel"
                                        << "Cancel";
        QTest::newRow("english AM") << "en"
                                    << "AM"
                                    << "AM";
        QTest::newRow("other languages read English") << "fr-FR"
                                                      << "Cancel"
                                                      << "Cancel";
        QTest::newRow("a missing key is the key") << "zh-Hans"
                                                  << "NoSuchKey"
                                                  << "NoSuchKey";
        QTest::newRow("missing in English too") << "en"
                                                << "Weekday"
                                                << "Weekday";
    }
    void localizedTexts() {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // English is listed second so that a language without a table of its own falls back to it.
        LocalizedStrings::setPreferredLanguages({language, QStringLiteral("en")});
        QCOMPARE(DatePickerBundle::ch_localizedStringForKey(key), expected);
    }

    void stringsTableSurvivesBrokenLines() {
        // The source holds a block comment, a line whose key quote never closes, a value with
        // escaped quotes followed by a line comment, and a last entry with no semicolon. The
        // parser must keep "a" and "b" despite the broken line, turn \" into ", and drop "c"
        // because its statement is never terminated.
        const auto table = LocalizedStrings::parseTable(QStringLiteral(
            "/* c */ \"a\" = \"1\";\n\"broken = \"x\";\n\"b\"=\"say \\\"hi\\\"\"; // tail\n\"c\" = \"3\""));
        QCOMPARE(table.value("a"), QStringLiteral("1"));
        QCOMPARE(table.value("b"), QStringLiteral("say \"hi\""));
        QVERIFY(!table.contains("c"));
    }

    void defaultPickerShowsYearMonthDayWithUnitsAtCreation() {
        auto* picker = new CHDatePickerView();
        // A new picker attaches itself to the key window and stays hidden until show is called.
        QCOMPARE(picker->parentWidget(), m_window.get());
        QVERIFY(picker->isHidden());
        picker->show();
        QCOMPARE(picker->dateComponents(), Codes({0, 1, 2}));
        // The default selection is the virtual clock's day at midnight, not 13:05:09.
        QCOMPARE(picker->selectDate(), at(2024, 3, 2));
        // Year row 2023 shows 2024 with its unit inside the row text, and month row 2 is March.
        auto* label = qobject_cast<UILabel*>(picker->pickerView()->viewForRow(2023, 0));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("2024年"));
        QCOMPARE(picker->pickerView()->selectedRowInComponent(1), 2);
        // The sheet's lower part sits flush with the window's bottom edge.
        QCOMPARE(picker->viewBottom()->frame().bottom(), m_window->bounds().bottom());
    }

    void showTypeZeroPutsUnitsOnTheBand() {
        auto* picker = new CHDatePickerView();
        // Show type 0 moves units off the row labels onto the selection band, so rows show bare
        // numbers.
        picker->setDateTextShowType(0);
        picker->setDateComponents({3, 4, 7});
        picker->show();
        auto* row = qobject_cast<UILabel*>(picker->pickerView()->viewForRow(13, 0));
        QVERIFY(row);
        QCOMPARE(row->text(), QStringLiteral("13"));
        // Row 1 of the code 7 column reads 下午, the PM text.
        auto* half = qobject_cast<UILabel*>(picker->pickerView()->viewForRow(1, 2));
        QVERIFY(half);
        QCOMPARE(half->text(), QStringLiteral("下午"));
        const auto units =
            picker->viewTextBackground()->findChildren<UILabel*>(QString(), Qt::FindDirectChildrenOnly);
        // There is one band label per column, and the half-day column's label is empty.
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[0]->text(), QStringLiteral("时"));
        QCOMPARE(units[2]->text(), QString());
        // Each unit label's right edge lines up with its column's right edge.
        const QRectF column = picker->pickerView()->rectForComponent(0);
        QCOMPARE(units[0]->frame().right(), column.right());
    }

    // The bar's bottom line and both lines of the selection band each paint a pixel row.
    void hairlinesShow() {
        auto* picker = new CHDatePickerView();
        picker->setDateComponents({0, 1, 2, 3, 4});
        // Black separators make the lines detectable by colour in the grabbed image.
        picker->setPickerViewSeparatorColor(UIColor::blackColor());
        picker->setDate(at(2024, 7, 8, 9, 10));
        picker->show();
        // Runs due timers so the sheet has slid into place and been laid out before the grab.
        m_clock->runDue();
        const QImage shot = m_window->grab().toImage();
        QVERIFY(tally::testsupport::saveScreenshot(shot, QStringLiteral("datepicker_hairlines")));
        // Geometry is relative to the parent, so adding the parent's offset (mapTo of the origin
        // minus pos) gives the bar in window coordinates.
        const QRect bar = picker->viewButtonBackground()->geometry().translated(
            picker->viewButtonBackground()->mapTo(m_window.get(), QPoint(0, 0)) -
            picker->viewButtonBackground()->pos());
        const int x = bar.center().x();
        // The bar's last pixel row must be darker than the row two above it; that darker row is
        // the bottom line.
        QVERIFY(shot.pixelColor(x, bar.bottom()).lightness() <
                shot.pixelColor(x, bar.bottom() - 2).lightness());
        const UIView* bottomLine = picker->pickerView()->separatorLines().last();
        // The band's lower line sits on a half pixel, at 129.5.
        QCOMPARE(bottomLine->frame().y(), 129.5);
        for (const UIView* line : picker->pickerView()->separatorLines()) {
            // Samples each separator three pixels in from its right end, in its top row, and
            // expects pure black.
            const QPoint at = line->mapTo(m_window.get(), QPoint(line->width() - 3, 0));
            QCOMPARE(shot.pixelColor(at), QColor(Qt::black));
        }
    }

    void setDateOutsideTheBoundsWaitsForTheNextReload() {
        auto* picker = new CHDatePickerView();
        picker->setDateComponents({0, 1, 2, 3, 4});
        picker->setMinimumDate(at(2024, 5, 1, 10, 30, 45));
        // Within the bounds, the date goes to the wheels at once: day row 19 is the 20th.
        picker->setDate(at(2024, 5, 20, 8, 0));
        QCOMPARE(picker->pickerView()->selectedRowInComponent(2), 19);
        // 1 April 08:00 is below the minimum, so it is held back and the wheels stay on May, month
        // row 4.
        picker->setDate(at(2024, 4, 1, 8, 0));
        QCOMPARE(picker->pickerView()->selectedRowInComponent(1), 4); // unmoved
        // Showing reloads the wheels and applies the clamp, so the selection becomes the minimum
        // with its 45 seconds and hour row 10.
        picker->show();
        QCOMPARE(picker->pickerView()->selectedRowInComponent(1), 4);
        QCOMPARE(picker->pickerView()->selectedRowInComponent(3), 10);
        QCOMPARE(picker->selectDate(), at(2024, 5, 1, 10, 30, 45));
    }

    void confirmReportsOnceAndCloses() {
        // The QPointer becomes null when the picker is destroyed, which is how the tests see that
        // it closed.
        QPointer<CHDatePickerView> picker = new CHDatePickerView();
        picker->setDateComponents({0, 1, 2, 3, 4});
        picker->setDate(at(2024, 7, 8, 9, 10));
        int calls = 0;
        QDateTime reported;
        DateComponents components;
        picker->setDidSelectDateBlock(picker, [&](const QDateTime& d, const DateComponents& c) {
            ++calls;
            reported = d;
            components = c;
        });
        picker->show();
        // The second press comes while the sheet is closing, and the block must still run only
        // once.
        picker->buttonConfirm()->sendActionsForTouchUpInside();
        picker->buttonConfirm()->sendActionsForTouchUpInside();
        QCOMPARE(calls, 1);
        QCOMPARE(reported, at(2024, 7, 8, 9, 10));
        // The weekday count starts at 1 for Sunday: Monday here is 2, and Saturday in
        // componentsAndMonthLength is 7.
        QCOMPARE(components.weekday, 2); // a Monday
        settle();
        QVERIFY(picker.isNull());
    }

    void cancelAndShadeNeverReport_data() {
        QTest::addColumn<bool>("useShade");
        QTest::addColumn<bool>("allowTap");
        QTest::addColumn<bool>("closes");
        // Cancel and a shade tap both close the sheet without reporting. With tap-to-dismiss off,
        // a shade tap leaves the sheet open.
        QTest::newRow("cancel") << false << true << true;
        QTest::newRow("shade tap") << true << true << true;
        QTest::newRow("shade tap not allowed") << true << false << false;
    }
    void cancelAndShadeNeverReport() {
        QFETCH(bool, useShade);
        QFETCH(bool, allowTap);
        QFETCH(bool, closes);
        QPointer<CHDatePickerView> picker = new CHDatePickerView();
        int calls = 0;
        picker->setDidSelectDateBlock(picker, [&](const QDateTime&, const DateComponents&) { ++calls; });
        picker->setAllowTapToDissmiss(allowTap);
        picker->show();
        if (useShade) {
            tap(picker->viewShade());
        } else {
            picker->buttonCancel()->sendActionsForTouchUpInside();
        }
        // settle runs even in the row that should not close, so a late close would still show up
        // as a null pointer.
        settle();
        QCOMPARE(calls, 0);
        QCOMPARE(picker.isNull(), closes);
    }

    void delegateHearsConfirm() {
        // The delegate is a second channel for the report: buttonConfirmClick reaches it with no
        // block set.
        struct Listener : CHDatePickerViewDelegate {
            int calls = 0;
            void datePickerViewDidSelectDate(const QDateTime&, const DateComponents&) override { ++calls; }
        } listener;
        auto* picker = new CHDatePickerView();
        picker->setDelegate(&listener);
        picker->show();
        picker->buttonConfirmClick();
        settle();
        QCOMPARE(listener.calls, 1);
    }

    void appearanceDefaultsReachLaterPickers() {
        // before is created before any appearance value is set and keeps black text and no
        // separator colour. after, created later, takes dark grey text and black separators.
        auto* before = new CHDatePickerView();
        CHDatePickerView::appearance().setTextColor(UIColor::darkGrayColor());
        CHDatePickerView::appearance().setSingleRowTextColor(UIColor::blackColor());
        // Set on CHPickerView's appearance, yet it reaches the date picker's separator colour.
        CHPickerView::appearance().setPickerViewSeparatorColor(UIColor::blackColor());
        auto* after = new CHDatePickerView();
        QCOMPARE(before->textColor(), UIColor::blackColor());
        QCOMPARE(after->textColor(), UIColor::darkGrayColor());
        QCOMPARE(after->pickerViewSeparatorColor(), std::optional(UIColor::blackColor()));
        QVERIFY(!before->pickerViewSeparatorColor().has_value());
        // A value set on the instance overrides the appearance value.
        after->setTextColor(UIColor::redColor());
        QCOMPARE(after->textColor(), UIColor::redColor());
    }

    void lazyDefaultsAreKeptOnceRead() {
        auto* picker = new CHDatePickerView();
        // Reading a lazy default fixes it: the band font, read here as 14 px, stays 14 px after
        // setTextFont.
        QCOMPARE(picker->singleRowTextFont().pixelSize(), 14);
        picker->setTextFont(QFont());
        picker->setTextColor(UIColor::redColor());
        QCOMPARE(picker->singleRowTextFont().pixelSize(), 14);
        // The band colour was never read before setTextColor, so it still follows the row text
        // colour.
        QCOMPARE(picker->singleRowTextColor(), UIColor::redColor()); // not read before: follows
    }

    void newRootClosesAnOpenPickerSilently() {
        QPointer<CHDatePickerView> picker = new CHDatePickerView();
        int calls = 0;
        picker->setDidSelectDateBlock(picker, [&](const QDateTime&, const DateComponents&) { ++calls; });
        picker->show();
        // Replacing the root view controller closes the sheet without calling the block.
        m_window->setRootViewController(new UIViewController());
        settle();
        QVERIFY(picker.isNull());
        QCOMPARE(calls, 0);
    }

    void orientationChangeRebuildsTheBand() {
        auto* picker = new CHDatePickerView();
        picker->setDateTextShowType(0);
        picker->show();
        // Show type 0 with the default three columns gives three band labels.
        NotificationCenter::defaultCenter().post(
            QStringLiteral("UIApplicationDidChangeStatusBarOrientationNotification"));
        // findChildren searches recursively here, so three labels after the notification means the
        // rebuild replaced the labels rather than adding more.
        QCOMPARE(picker->viewTextBackground()->findChildren<UILabel*>().size(), 3);
    }

    void dateHelpers_data() {
        QTest::addColumn<Fields>("input");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("six fields") << Fields{2024, 3, 2, 13, 5, 9} << at(2024, 3, 2, 13, 5, 9);
        QTest::newRow("year only") << Fields{2024} << at(2024, 1, 1);
        // Out-of-range fields roll over as a calendar does. Month 13 is January of the next year,
        // day 0 is the last day of the month before (29 February in 2024), and hour 24 is midnight
        // of the next day.
        QTest::newRow("month 13 rolls over") << Fields{2024, 13, 1} << at(2025, 1, 1);
        QTest::newRow("day 0 is the last of the month before") << Fields{2024, 3, 0} << at(2024, 2, 29);
        QTest::newRow("hour 24 is the next day") << Fields{2024, 3, 2, 24} << at(2024, 3, 3);
    }
    void dateHelpers() {
        QFETCH(Fields, input);
        QFETCH(QDateTime, expected);
        QDateTime made;
        // The field count picks the overload. Any size other than 1, 3 or 4 is read as six fields,
        // so every row must have 1, 3, 4 or 6.
        switch (input.size()) {
        case 1:
            made = DatePickerDates::ch_setYear(input[0]);
            break;
        case 3:
            made = DatePickerDates::ch_setYear(input[0], input[1], input[2]);
            break;
        case 4:
            made = DatePickerDates::ch_setYear(input[0], input[1], input[2], input[3]);
            break;
        default:
            made = DatePickerDates::ch_setYear(input[0], input[1], input[2], input[3], input[4], input[5]);
        }
        QCOMPARE(made, expected);
    }

    // The wheels show clock time: on days the clock changes the chosen time is still the time on
    // the wheels, and a time the clock skips moves on by the jump, as a calendar does.
    void clockChanges_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Fields>("wheels");
        QTest::addColumn<Fields>("chosen");
        QTest::newRow("Berlin, summer time starts")
            << QByteArray("Europe/Berlin") << Fields{2024, 3, 31, 10, 0} << Fields{2024, 3, 31, 10, 0, 0};
        QTest::newRow("Berlin, summer time ends")
            << QByteArray("Europe/Berlin") << Fields{2024, 10, 27, 10, 0} << Fields{2024, 10, 27, 10, 0, 0};
        // Berlin's 02:30 on 31 March does not exist and comes out one hour later, at 03:30.
        // Santiago's midnight on 8 September likewise becomes 01:00, while other times on those
        // days keep their wheel values.
        QTest::newRow("Berlin, a skipped time")
            << QByteArray("Europe/Berlin") << Fields{2024, 3, 31, 2, 30} << Fields{2024, 3, 31, 3, 30, 0};
        QTest::newRow("Santiago, midnight skipped, morning")
            << QByteArray("America/Santiago") << Fields{2024, 9, 8, 10, 0} << Fields{2024, 9, 8, 10, 0, 0};
        QTest::newRow("Santiago, the skipped midnight")
            << QByteArray("America/Santiago") << Fields{2024, 9, 8, 0, 0} << Fields{2024, 9, 8, 1, 0, 0};
        QTest::newRow("Santiago, last minute of the day")
            << QByteArray("America/Santiago") << Fields{2024, 9, 8, 23, 59} << Fields{2024, 9, 8, 23, 59, 0};
    }
    void clockChanges() {
        QFETCH(QByteArray, zone);
        QFETCH(Fields, wheels);
        QFETCH(Fields, chosen);
        // The scope lasts to the end of the test, so the picker part also runs in the new zone.
        TimeZoneScope scope(zone);
        const QDateTime made =
            DatePickerDates::ch_setYear(wheels[0], wheels[1], wheels[2], wheels[3], wheels[4]);
        QVERIFY(made.isValid());
        QCOMPARE(clockOf(DatePickerDates::ch_getComponents(made)), chosen);

        auto* picker = new CHDatePickerView();
        picker->setDateComponents({0, 1, 2, 3, 4});
        picker->show();
        for (int column = 0; column < 5; ++column) {
            // Year, month and day rows are the value minus one, and hour and minute rows are the
            // value itself. Passing false sets the rows without animation.
            const int row = column < 3 ? wheels[column] - 1 : wheels[column];
            picker->pickerView()->selectRow(row, column, false);
        }
        QList<QDateTime> reported;
        picker->setDidSelectDateBlock(picker,
                                      [&](const QDateTime& d, const DateComponents&) { reported << d; });
        // The date built from the wheels must match what ch_setYear gave, including the shift past
        // a skipped time.
        picker->buttonConfirm()->sendActionsForTouchUpInside();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported[0].isValid());
        QCOMPARE(clockOf(DatePickerDates::ch_getComponents(reported[0])), chosen);
        // Closes and deletes the sheet while the scope's zone is still in effect.
        settle();
    }

    void componentsAndMonthLength() {
        // Saturday 2 March 2024 gives weekday 7. ch_getDays returns the length of the date's
        // month, 28 in February 2023.
        const DateComponents c = DatePickerDates::ch_getComponents(at(2024, 3, 2, 13, 5, 9));
        QCOMPARE(c, (DateComponents{2024, 3, 2, 13, 5, 9, 7}));
        QCOMPARE(DatePickerDates::ch_getDays(at(2023, 2, 10)), 28);
        // Year 0 survives a round trip through ch_setYear and ch_getComponents.
        QCOMPARE(DatePickerDates::ch_getComponents(DatePickerDates::ch_setYear(0, 6, 1)).year, 0);
    }
};

QTEST_MAIN(TestDatePicker)
#include "tst_DatePicker.moc"
