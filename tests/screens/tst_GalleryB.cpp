/*
 * Screenshot tests for the two date pickers and a generated QR code on a phone-sized window. Each
 * test gets a fresh window from init, builds one view, and lets the virtual clock run due work. It
 * then calls save, which grabs the window into m_shown and writes a PNG only when a directory is
 * set. The checks compare widget frames and data against pixels in that grab. The clock starts at
 * one fixed moment and the language is zh-Hans-CN for the whole run, so the default wheel values
 * and the button titles are predictable.
 */
#include "kit/screenservices/Widgets.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/UICustomDatePicker.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/UIScreen.h"
#include "platform/media/QRCode.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ShownOnScreen.h"
#include "tests/support/VirtualClock.h"

#include <QFontMetricsF>
#include <QtTest>
#include <memory>

using namespace platform;
using namespace tally::testsupport;

// Screenshots of the pickers and a QR code on a phone-sized window, saved when
// TALLY_SCREENSHOT_DIR is set, and read back from the grab: the panel in sight, the texts of the
// bar and of the chosen rows, the QR code's modules.
class TestGalleryB : public QObject {
    Q_OBJECT
    QString m_dir;
    // Created once in initTestCase, so every picker sees the same starting moment unless a test
    // moves the clock.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<UIWindow> m_window;
    // The window as the last save saw it.
    QImage m_shown;

    // Processes pending events before grabbing, so layout and painting queued by show are in the
    // image.
    void save(const QString& name) {
        QCoreApplication::processEvents();
        const QImage shot = m_window->grab().toImage();
        QVERIFY(!shot.isNull());
        // An empty directory means nothing is written, but m_shown is still updated for the
        // checks.
        if (!m_dir.isEmpty()) {
            QVERIFY(shot.save(QDir(m_dir).filePath(name + QStringLiteral(".png"))));
        }
        m_shown = shot;
    }
    QRect on(const QWidget* view) const { return rectOnWindow(view, m_window.get()); }

    // The picker's panel stands on the window's bottom edge over the dimmed screen, with its cancel
    // and (red) confirm buttons; each column's chosen row reads `rows` whole; with units on the
    // band, each unit stands in its column right of the value.
    void checkPickerShows(CHDatePickerView* picker, const QStringList& rows, const QStringList& units,
                          const QString& cancel, const QString& confirm) {
        QVERIFY(isWhollyShown(picker->viewBottom(), m_window.get()));
        const QRect panel = on(picker->viewBottom());
        // Relies on the window's height, so the check fits any screen size. The last pixel row is
        // height − 1.
        QCOMPARE(panel.bottom(), m_window->height() - 1);
        const QColor page = UIColor::groupTableViewBackgroundColor().color();
        const QColor above = dominantColour(m_shown, QRect(0, 0, m_window->width(), panel.top()));
        // Dimming counts only if the area above the panel is at least 40 lightness darker than the
        // page's own background.
        QVERIFY2(above.lightness() < page.lightness() - 40, qPrintable(above.name()));

        QCOMPARE(picker->buttonCancel()->currentTitle(), cancel);
        QCOMPARE(picker->buttonConfirm()->currentTitle(), confirm);
        for (UIButton* button : {picker->buttonCancel(), picker->buttonConfirm()}) {
            QVERIFY(isWhollyShown(button, m_window.get()));
        }
        QVERIFY(countPixels(m_shown, on(picker->buttonConfirm()), isReddish) > 20);
        // Only confirm is red. Any red pixel on cancel fails.
        QCOMPARE(countPixels(m_shown, on(picker->buttonCancel()), isReddish), 0);

        CHPickerView* wheel = picker->pickerView();
        // One wheel column is expected for each entry in rows.
        QCOMPARE(wheel->numberOfComponents(), rows.size());
        // Only direct children of the band count as unit labels, so labels nested deeper do not
        // affect the count.
        const QList<UILabel*> band =
            picker->viewTextBackground()->findChildren<UILabel*>(Qt::FindDirectChildrenOnly);
        // An empty units list means the band must have no labels, as when the units are inside the
        // row texts.
        QCOMPARE(band.size(), units.size());
        for (int column = 0; column < rows.size(); ++column) {
            auto* row =
                qobject_cast<UILabel*>(wheel->viewForRow(wheel->selectedRowInComponent(column), column));
            QVERIFY(row);
            QCOMPARE(row->text(), rows[column]);
            QVERIFY2(showsWholeText(row), qPrintable(shownText(row)));
            if (units.isEmpty()) {
                continue;
            }
            UILabel* unit = band[column];
            QCOMPARE(unit->text(), units[column]);
            // A column with an empty unit has nothing to place, so only its text is compared.
            if (unit->text().isEmpty()) {
                continue;
            }
            QVERIFY(isWhollyShown(unit, m_window.get()));
            // rectForComponent is in the wheel's own coordinates, so it is shifted by the wheel's
            // window position.
            const QRect columnRect =
                wheel->rectForComponent(column).toAlignedRect().translated(on(wheel).topLeft());
            // The column is widened by one pixel each side to absorb rounding from toAlignedRect.
            QVERIFY2(columnRect.adjusted(-1, 0, 1, 0).contains(on(unit)), qPrintable(unit->text()));
            // The value is centred in its column; its unit starts where the value ends.
            const double valueRight = columnRect.center().x() +
                                      QFontMetricsF(row->effectiveFont()).horizontalAdvance(row->text()) / 2;
            QVERIFY2(on(unit).left() >= valueRight, qPrintable(rows[column] + unit->text()));
        }
    }
    // Replacing m_window destroys the previous window and every view the last test added to it.
    void freshWindow() {
        m_window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        auto* root = new UIViewController();
        root->view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
    }

private slots:
    void initTestCase() {
        // The directory is created once if set, so save can write into it without checking.
        m_dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        if (!m_dir.isEmpty()) {
            QDir().mkpath(m_dir);
        }
        AnimationSpeed::setScale(0);
        m_clock = std::make_unique<VirtualClock>(
            double(QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9)).toSecsSinceEpoch()));
        MainQueue::install(m_clock.get());
        // Sets Chinese as the default language, which the picker titles 取消 and 确定 depend on.
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
    }
    void cleanupTestCase() {
        m_window.reset();
        MainQueue::install(nullptr);
    }
    // Each test starts on a new window whose root view has the grouped background colour that
    // checkPickerShows compares against.
    void init() { freshWindow(); }

    void endTimePicker() {
        // The appearance colour is set for all pickers, then overridden on this instance by
        // setTextColor below.
        CHDatePickerView::appearance().setTextColor(UIColor::darkGrayColor());
        auto* picker = new CHDatePickerView();
        picker->setDateTextShowType(0);
        picker->setPickerViewSeparatorColor(UIColor::lightGrayColor());
        picker->setTextColor(UIColor::blackColor());
        picker->labelTitle()->setText(QStringLiteral("请选择日期"));
        picker->setMinimumDate(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        picker->setDate(QDateTime(QDate(2024, 6, 15), QTime(18, 30)));
        picker->setTextFont(QFont(UIFont::boldSystemFontOfSize(18)));
        picker->setSingleRowTextFont(UIFont::systemFontOfSize(15));
        // Five components give five columns, matched by the five rows and five units in the check.
        picker->setDateComponents({0, 1, 2, 3, 4});
        picker->show();
        // Runs the work that show queued on the virtual clock before the grab.
        m_clock->runDue();
        save(QStringLiteral("datepicker_end_time"));
        checkPickerShows(picker, {"2024", "6", "15", "18", "30"}, {"年", "月", "日", "时", "分"},
                         QStringLiteral("取消"), QStringLiteral("确定"));
        UILabel* title = picker->labelTitle();
        QVERIFY(isWhollyShown(title, m_window.get()));
        QVERIFY2(showsWholeText(title), qPrintable(shownText(title)));
        // The title must sit strictly between the two buttons.
        QVERIFY(on(picker->buttonCancel()).right() < on(title).left());
        QVERIFY(on(title).right() < on(picker->buttonConfirm()).left());
    }

    void defaultPickerWithUnits() {
        auto* picker = new CHDatePickerView();
        // Without setDate, the wheels start at the clock's current moment.
        picker->show();
        m_clock->runDue();
        save(QStringLiteral("datepicker_default"));
        // The clock's date, 2 March 2024, with its units in the rows.
        checkPickerShows(picker, {"2024年", "3月", "2日"}, {}, QStringLiteral("取消"),
                         QStringLiteral("确定"));
    }

    void halfDayPickerInEnglish() {
        // The language is switched before the picker is built, so its titles come out in English.
        LocalizedStrings::setPreferredLanguages({QStringLiteral("en-US")});
        auto* picker = new CHDatePickerView();
        picker->setDateComponents({6, 4, 7});
        picker->setPickerViewSeparatorColor(UIColor::lightGrayColor());
        picker->show();
        m_clock->runDue();
        save(QStringLiteral("datepicker_half_day_en"));
        // 13:05 on a twelve-hour wheel.
        checkPickerShows(picker, {"1 h", "5 min", "PM"}, {}, QStringLiteral("Cancel"),
                         QStringLiteral("Done"));
        // Restores Chinese for the tests that run after this one.
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
    }

    void customDatePicker() {
        UICustomDatePicker::showCustomDatePickerAtView(m_window->rootViewController()->view(), std::nullopt,
                                                       std::nullopt, {}, {});
        save(QStringLiteral("custom_date_picker"));
        // The overlay covers its host, its panel stands on the host's bottom edge, and the wheels
        // stand at the clock's present moment.
        UIView* host = m_window->rootViewController()->view();
        // The overlay is found by its tag on the host view, not by a pointer returned from the
        // call.
        auto* overlay = qobject_cast<UICustomDatePicker*>(host->viewWithTag(UICustomDatePicker::kTag));
        QVERIFY(overlay);
        // The overlay's frame must equal the host's exactly.
        QCOMPARE(on(overlay), on(host));
        QVERIFY(isWhollyShown(overlay->bottomView(), m_window.get()));
        QCOMPARE(on(overlay->bottomView()).bottom(), on(host).bottom());
        auto* cancel = overlay->findChild<UIButton*>(QStringLiteral("cancelButton"));
        auto* confirm = overlay->findChild<UIButton*>(QStringLiteral("confirmButton"));
        QVERIFY(cancel && confirm);
        QCOMPARE(cancel->currentTitle(), QStringLiteral("取消"));
        QCOMPARE(confirm->currentTitle(), QStringLiteral("确定"));
        QVERIFY(isWhollyShown(cancel, m_window.get()));
        QVERIFY(isWhollyShown(confirm, m_window.get()));
        QVERIFY(countPixels(m_shown, on(confirm), isReddish) > 20);
        UIDatePicker* picker = overlay->datePicker();
        UIPickerView* wheel = picker->pickerView();
        QStringList chosen;
        for (int column = 0; column < wheel->numberOfComponents(); ++column) {
            // Titles come from the date picker itself, for the row each column has selected.
            chosen << picker->titleForRow(wheel, wheel->selectedRowInComponent(column), column);
        }
        // The minute is zero-padded while the month, day and hour are not.
        QCOMPARE(chosen, (QStringList{"2024", "3", "2", "13", "05"}));
        QVERIFY(countPixels(m_shown, on(wheel), isDark) > 100);
    }

    void qrCode() {
        // Centred horizontally: (375 − 200) / 2 = 87.5.
        auto* view = new UIImageView(QRectF(87.5, 200, 200, 200));
        // A solid system-red square, which the centre pixel check at the end finds.
        QImage logo(40, 40, QImage::Format_ARGB32);
        logo.fill(UIColor::systemRedColor().color());
        view->setImage(Widgets::shareIntance().createQRCodeWithTargetStr(
            QStringLiteral("https://example.com/tally"), 400, logo));
        m_window->rootViewController()->view()->addSubview(view);
        save(QStringLiteral("qr_code"));
        // Module by module, the image shows the text's code (one light module of quiet zone
        // around it), the red logo in its middle quarter.
        const QRCode::Matrix matrix =
            QRCode::encode(QByteArrayLiteral("https://example.com/tally"), QRCode::CorrectionLevel::M);
        // The comparison only holds if this matrix uses the same text and correction level as the
        // image.
        QVERIFY(!matrix.isNull());
        const QRect shown = on(view);
        // Two extra modules account for one quiet module on each side. A 25-module matrix, for
        // example, gives 200 / 27 ≈ 7.4 pixels per module.
        const double module = shown.width() / double(matrix.width + 2);
        // The middle quarter plus one module of margin on each side, so modules partly under the
        // logo are skipped too.
        const QRectF logoArea(shown.center().x() - shown.width() / 8.0 - module,
                              shown.center().y() - shown.height() / 8.0 - module,
                              shown.width() / 4.0 + 2 * module, shown.height() / 4.0 + 2 * module);
        int compared = 0;
        for (int y = 0; y < matrix.width; ++y) {
            for (int x = 0; x < matrix.width; ++x) {
                // Adding 1 skips the quiet module and adding 0.5 moves to the module's centre,
                // away from its edges.
                const QPointF centre(shown.left() + (x + 1.5) * module, shown.top() + (y + 1.5) * module);
                if (logoArea.contains(centre)) {
                    continue;
                }
                const QColor c = m_shown.pixelColor(centre.toPoint());
                QVERIFY2(matrix.isDark(x, y) ? isDark(c) : isLight(c),
                         qPrintable(QStringLiteral("module %1,%2 is %3").arg(x).arg(y).arg(c.name())));
                ++compared;
            }
        }
        // Ensures the logo skip did not exclude most modules, so at least half were compared.
        QVERIFY(compared > matrix.width * matrix.width / 2);
        // The logo must show at the image's centre.
        QVERIFY(isReddish(m_shown.pixelColor(shown.center())));
    }
};

// Generates main for this test class; the moc include is needed because the class is declared in
// the .cpp file.
QTEST_MAIN(TestGalleryB)
#include "tst_GalleryB.moc"
