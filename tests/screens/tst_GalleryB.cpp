#include "kit/screenservices/Widgets.h"
#include "kit/views/CHDatePickerView.h"
#include "kit/views/UICustomDatePicker.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/VirtualClock.h"

#include <QtTest>
#include <memory>

using namespace platform;

// Screenshots of the pickers and a QR code on a phone-sized window, saved when
// TALLY_SCREENSHOT_DIR is set.
class TestGalleryB : public QObject {
    Q_OBJECT
    QString m_dir;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<UIWindow> m_window;

    void save(const QString& name) {
        QCoreApplication::processEvents();
        const QImage shot = m_window->grab().toImage();
        QVERIFY(!shot.isNull());
        if (!m_dir.isEmpty()) {
            QVERIFY(shot.save(QDir(m_dir).filePath(name + QStringLiteral(".png"))));
        }
    }
    void freshWindow() {
        m_window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        auto* root = new UIViewController();
        root->view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
    }

private slots:
    void initTestCase() {
        m_dir = qEnvironmentVariable("TALLY_SCREENSHOT_DIR");
        if (!m_dir.isEmpty()) {
            QDir().mkpath(m_dir);
        }
        AnimationSpeed::setScale(0);
        m_clock = std::make_unique<VirtualClock>(
            double(QDateTime(QDate(2024, 3, 2), QTime(13, 5, 9)).toSecsSinceEpoch()));
        MainQueue::install(m_clock.get());
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
    }
    void cleanupTestCase() {
        m_window.reset();
        MainQueue::install(nullptr);
    }
    void init() { freshWindow(); }

    void endTimePicker() {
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
        picker->setDateComponents({0, 1, 2, 3, 4});
        picker->show();
        m_clock->runDue();
        save(QStringLiteral("datepicker_end_time"));
    }

    void defaultPickerWithUnits() {
        auto* picker = new CHDatePickerView();
        picker->show();
        m_clock->runDue();
        save(QStringLiteral("datepicker_default"));
    }

    void halfDayPickerInEnglish() {
        LocalizedStrings::setPreferredLanguages({QStringLiteral("en-US")});
        auto* picker = new CHDatePickerView();
        picker->setDateComponents({6, 4, 7});
        picker->setPickerViewSeparatorColor(UIColor::lightGrayColor());
        picker->show();
        m_clock->runDue();
        save(QStringLiteral("datepicker_half_day_en"));
        LocalizedStrings::setPreferredLanguages({QStringLiteral("zh-Hans-CN")});
    }

    void customDatePicker() {
        UICustomDatePicker::showCustomDatePickerAtView(m_window->rootViewController()->view(), std::nullopt,
                                                       std::nullopt, {}, {});
        save(QStringLiteral("custom_date_picker"));
    }

    void qrCode() {
        auto* view = new UIImageView(QRectF(87.5, 200, 200, 200));
        QImage logo(40, 40, QImage::Format_ARGB32);
        logo.fill(UIColor::systemRedColor().color());
        view->setImage(Widgets::shareIntance().createQRCodeWithTargetStr(
            QStringLiteral("https://example.com/tally"), 400, logo));
        m_window->rootViewController()->view()->addSubview(view);
        save(QStringLiteral("qr_code"));
    }
};

QTEST_MAIN(TestGalleryB)
#include "tst_GalleryB.moc"
