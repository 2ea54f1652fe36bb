/*
 * Tests UICustomDatePicker's static show call, which puts one date overlay over the whole host:
 * showing it again replaces the earlier overlay, confirm hands the picker's date to the confirm
 * block, cancel runs an optional cancel block, and either button removes the overlay. With no date
 * the picker starts at the clock's current minute and has no lower bound, and a minimum date keeps
 * the wheels from going below it. Buttons are found by object name.
 */
#include "kit/views/UICustomDatePicker.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>

using namespace platform;

// The interface-file date overlay: one per host, its two buttons and their blocks.
class TestCustomDatePicker : public QObject {
    Q_OBJECT

    static UIButton* button(UIView* overlay, const char* name) {
        // Returns null when no button has that name.
        return overlay->findChild<UIButton*>(QString::fromLatin1(name));
    }
    // findChildren searches recursively, so nested overlays would be counted too.
    static QList<UICustomDatePicker*> overlays(UIView& host) {
        return host.findChildren<UICustomDatePicker*>();
    }

private slots:
    void initTestCase() { AnimationSpeed::setScale(0); }

    // Only the second confirm block may run, which shows the first overlay and its block are gone.
    void showingTwiceKeepsOnlyTheSecond() {
        UIView host(QRectF(0, 0, 375, 667));
        int first = 0;
        int second = 0;
        UICustomDatePicker::showCustomDatePickerAtView(&host, QDateTime(QDate(2024, 5, 6), QTime(7, 8)),
                                                       std::nullopt, [&](const QDateTime&) { ++first; }, {});
        UICustomDatePicker::showCustomDatePickerAtView(&host, QDateTime(QDate(2024, 5, 6), QTime(7, 8)),
                                                       std::nullopt, [&](const QDateTime&) { ++second; }, {});
        QCOMPARE(overlays(host).size(), 1);
        UICustomDatePicker* shown = overlays(host).first();
        QCOMPARE(shown->tag(), UICustomDatePicker::kTag);
        QCOMPARE(shown->frame(), host.bounds());
        button(shown, "confirmButton")->sendActionsForTouchUpInside();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QVERIFY(overlays(host).isEmpty());
    }

    void confirmReportsThePickersDate() {
        UIView host(QRectF(0, 0, 320, 480));
        QDateTime reported;
        const QDateTime chosen(QDate(2030, 1, 31), QTime(23, 59));
        UICustomDatePicker::showCustomDatePickerAtView(&host, chosen, std::nullopt,
                                                       [&](const QDateTime& d) { reported = d; }, {});
        UICustomDatePicker* shown = overlays(host).first();
        QCOMPARE(shown->datePicker()->date(), chosen);
        // The button strip sits flush with the host's bottom edge, which is 480 here.
        QCOMPARE(shown->bottomView()->frame().bottom(), 480.0);
        // Calling the action directly reports the date the same way tapping confirm does.
        shown->confirmBtnAction();
        QCOMPARE(reported, chosen);
    }

    void withoutDatesItStartsNowWithoutBound() {
        // The clock starts at 09:07:05; the picker drops the seconds and shows 09:07.
        VirtualClock clock(double(QDateTime(QDate(2024, 3, 2), QTime(9, 7, 5)).toSecsSinceEpoch()));
        MainQueue::install(&clock);
        UIView host(QRectF(0, 0, 375, 667));
        UICustomDatePicker::showCustomDatePickerAtView(&host, std::nullopt, std::nullopt, {}, {});
        UICustomDatePicker* shown = overlays(host).first();
        QCOMPARE(shown->datePicker()->date(), QDateTime(QDate(2024, 3, 2), QTime(9, 7)));
        QVERIFY(!shown->datePicker()->minimumDate().has_value());
        // Removes the virtual clock so the other tests run on real time.
        MainQueue::install(nullptr);
    }

    void minimumHoldsTheWheels() {
        UIView host(QRectF(0, 0, 375, 667));
        const QDateTime minimum(QDate(2024, 6, 1), QTime(12, 0));
        // January 1 lies below the June 1 minimum, so the picker starts at the minimum instead.
        UICustomDatePicker::showCustomDatePickerAtView(&host, QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                                                       minimum, {}, {});
        UIDatePicker* picker = overlays(host).first()->datePicker();
        QCOMPARE(picker->date(), minimum);
        // Choosing January and reporting the selection must snap back to the minimum.
        picker->pickerView()->selectRow(0, 1, false); // January, below the minimum
        picker->didSelectRow(picker->pickerView(), 0, 1);
        QCOMPARE(picker->date(), minimum);
    }

    void buttonsWithoutBlocksOnlyClose_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("withCancelBlock");
        QTest::newRow("confirm") << true << false;
        QTest::newRow("cancel") << false << false;
        QTest::newRow("cancel with block") << false << true;
    }
    // Closing does not depend on any block being set; the cancel block runs exactly once when one
    // is given.
    void buttonsWithoutBlocksOnlyClose() {
        QFETCH(bool, confirm);
        QFETCH(bool, withCancelBlock);
        UIView host(QRectF(0, 0, 375, 667));
        int cancels = 0;
        UICustomDatePicker::showCustomDatePickerAtView(
            &host, std::nullopt, std::nullopt, {},
            withCancelBlock ? UICustomDatePicker::CancelBlock([&] { ++cancels; })
                            : UICustomDatePicker::CancelBlock());
        UICustomDatePicker* shown = overlays(host).first();
        button(shown, confirm ? "confirmButton" : "cancelButton")->sendActionsForTouchUpInside();
        QVERIFY(overlays(host).isEmpty());
        QCOMPARE(cancels, withCancelBlock ? 1 : 0);
    }
};

QTEST_MAIN(TestCustomDatePicker)
#include "tst_CustomDatePicker.moc"
