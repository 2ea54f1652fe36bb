#include "kit/views/ActionSheetView.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/HEMenu.h"
#include "kit/views/HomeCell.h"
#include "kit/views/PlaceholderTextView.h"
#include "kit/views/ShortcutView.h"
#include "kit/views/UIColorHex.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QtTest>
#include <memory>

using namespace platform;

namespace {
// A code list like the one the app shows, to give the sheets and menus something to cover.
class CodeList : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 40; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        auto* cell = static_cast<HomeCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifierID_TL"), indexPath));
        const bool expired = indexPath.row % 7 == 3;
        const bool used = indexPath.row % 5 == 1;
        cell->tallyLbl()->setText(
            QStringLiteral("K9%1XQ7M  [30天] [默认分组]").arg(1000 + indexPath.row * 37));
        cell->tallyLbl()->setTextColor(expired ? UIColor::redColor() : UIColor::blackColor());
        cell->endtimeLbl()->setText(
            QStringLiteral("2027-0%1-1%2 12:00").arg(1 + indexPath.row % 9).arg(indexPath.row % 10));
        cell->endtimeLbl()->setTextColor(expired ? UIColor::redColor() : UIColor::darkGrayColor());
        cell->stateLbl()->setText(used ? QStringLiteral("已用") : QStringLiteral("未用"));
        cell->stateLbl()->setTextColor(used ? UIColor::redColor() : UIColor(QColor(34, 139, 34)));
        cell->setSeparatorInset(QMarginsF(10, 0, 0, 0));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 40; }
    double heightForHeaderInSection(UITableView*, int) override { return 30; }
    UIView* viewForHeaderInSection(UITableView*, int) override {
        auto* header = new UIView(QRectF(0, 0, 375, 30));
        header->setBackgroundColor(UIColor::colorWithWhite(0.95));
        auto* label = new UILabel(QRectF(10, 0, 360, 30));
        label->setTextColor(UIColor::colorWithWhite(0.3));
        label->setFont(UIFont::systemFontOfSize(12));
        label->setAdjustsFontSizeToFitWidth(true);
        label->setText(
            QStringLiteral("总共 120 条记录，已加载 40 条记录（ 红色代表：到期 或 已用 或 关闭）"));
        header->addSubview(label);
        return header;
    }
};
} // namespace

// Each view of the kit on a phone-sized window, saved as a PNG when TALLY_SCREENSHOT_DIR is set.
class TestGalleryA : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<UIWindow> window;
    UIViewController* screen = nullptr;
    UITableView* table = nullptr;
    CodeList codes;

    void shoot(const QString& name) {
        clock->advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QImage image = window->grab().toImage();
        QCOMPARE(image.size(), QSize(375, 667));
        QVERIFY(tally::testsupport::saveScreenshot(image, QStringLiteral("views-a-") + name));
    }

private slots:
    void initTestCase() { AnimationSpeed::setScale(0); }
    void init() {
        clock = std::make_unique<VirtualClock>();
        MainQueue::install(clock.get());
        window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        screen = new UIViewController;
        window->setRootViewController(screen);
        table = new UITableView(QRectF(0, 20, 375, 647));
        table->setBackgroundColor(UIColor::colorWithWhite(0.95));
        table->registerClass<HomeCell>(QStringLiteral("CellIdentifierID_TL"));
        table->setAllowsMultipleSelectionDuringEditing(true);
        table->setDataSource(&codes);
        table->setDelegate(&codes);
        table->reloadData();
        screen->view()->addSubview(table);
        window->makeKeyAndVisible();
    }
    void cleanup() {
        HEMenu::shareManager().hideMenu();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::install(nullptr);
        clock.reset();
    }

    void codeList() { shoot(QStringLiteral("code-list")); }

    void multipleSelection() {
        table->setEditing(true, false);
        for (int row : {1, 4, 5, 9}) {
            table->tapRowAtIndexPath(IndexPath{0, row});
        }
        auto* bar = new ShortcutView(QRectF(0, 667 - 60, 375, 60));
        screen->view()->addSubview(bar);
        shoot(QStringLiteral("multiple-selection"));
    }

    void actionSheet() {
        ActionSheetView::initWithCancleTitle(QStringLiteral("取消"),
                                             {QStringLiteral("编辑"), QStringLiteral("删除")})
            ->show();
        shoot(QStringLiteral("action-sheet"));
    }

    void actionSheetMore() {
        ActionSheetView::initWithCancleTitle(
            QStringLiteral("取消"),
            QStringList{QStringLiteral("关闭"), QStringLiteral("开启"), QStringLiteral("修改到期时间"),
                        QStringLiteral("还原状态"), QStringLiteral("更换分组"), QStringLiteral("修改提示语"),
                        QStringLiteral("修改备注")})
            ->show();
        shoot(QStringLiteral("action-sheet-more"));
    }

    void actionSheetTallerThanTheWindow() {
        QStringList titles;
        for (int i = 1; i <= 30; ++i) {
            titles << QStringLiteral("%1 天").arg(i);
        }
        ActionSheetView::initWithCancleTitle(QStringLiteral("取消"), titles)->show();
        shoot(QStringLiteral("action-sheet-tall"));
    }

    void alert() {
        AlertHelper::showAlertCntrollerWithViewController(screen, 1, QString(),
                                                          QStringLiteral("确定删除【 选中 】授权码吗？"), {},
                                                          QStringLiteral("取消"), QStringLiteral("确定"));
        shoot(QStringLiteral("alert"));
    }

    void alertWithThreeButtons() {
        AlertHelper::showAlertCntrollerWithViewController(
            screen, 1, QStringLiteral("导出"), QStringLiteral("选择导出的方式"), {}, QStringLiteral("取消"),
            QString(), {QStringLiteral("导出表格"), QStringLiteral("复制到剪贴板")});
        shoot(QStringLiteral("alert-three-buttons"));
    }

    void alertAsSheet() {
        AlertHelper::showAlertCntrollerWithViewController(screen, 0, QString(),
                                                          QStringLiteral("确定 关闭 吗？"), {},
                                                          QStringLiteral("取消"), QStringLiteral("确定"));
        shoot(QStringLiteral("alert-sheet"));
    }

    void popupMenu() {
        const QStringList items{"分组筛选", "到期筛选", "开关筛选", "状态筛选",  "重置分组状态",
                                "删除分组", "多选操作", "批量删除", "导出与复制"};
        HEMenu::shareManager().showPopMenuSelecteWithFrameWidth(120, 360, QPointF(375 - 35, 20 + 44 + 5),
                                                                items, {}, screen, {});
        shoot(QStringLiteral("popup-menu"));
    }

    void popupMenuWithIcons() {
        HEMenu::shareManager().showPopMenuSelecteWithFrameWidth(
            150, 200, QPointF(375 - 35, 20 + 44 + 5), {QStringLiteral("扫一扫"), QStringLiteral("添加分组")},
            {QStringLiteral("nav_one"), QStringLiteral("nav_two")}, screen, {});
        shoot(QStringLiteral("popup-menu-icons"));
    }

    void placeholderTextView() {
        auto* page = new UIView(QRectF(0, 20, 375, 647));
        page->setBackgroundColor(UIColor::colorWithWhite(0.95));
        auto* field = new PlaceholderTextView(QRectF(10, 10, 355, 240));
        field->setCornerRadius(6);
        field->setBorder(0.5, UIColorHex::colorWithHexString(QStringLiteral("#e4e4e4")));
        field->setFont(UIFont::systemFontOfSize(16));
        field->setPlaceholder(QStringLiteral("请粘贴需要删除的授权码，每行一个"));
        page->addSubview(field);
        auto* filled = new PlaceholderTextView(QRectF(10, 270, 355, 160));
        filled->setCornerRadius(6);
        filled->setFont(UIFont::systemFontOfSize(16));
        filled->setPlaceholder(QStringLiteral("请输入备注"));
        filled->setText(QStringLiteral("K9A1XQ7M\nK9B2XQ7M\nK9C3XQ7M"));
        page->addSubview(filled);
        screen->view()->addSubview(page);
        shoot(QStringLiteral("placeholder-text-view"));
    }
};

QTEST_MAIN(TestGalleryA)
#include "tst_GalleryA.moc"
