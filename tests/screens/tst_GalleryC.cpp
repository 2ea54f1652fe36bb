/*
 * Builds a phone-sized window around a navigation controller with one empty screen, puts text
 * fields, switch rows, titled table sections or bar buttons on that screen, then grabs the window
 * and checks what was drawn. `Rows` feeds every table here, and its `titled` flag picks between a
 * five-row settings list and a two-section page. `shoot` renders and saves the window and keeps
 * the image in `shown`. Every pixel check reads that stored image, so checks must come after
 * `shoot` and only see the state from the last shot. `init` and `cleanup` build and tear down a
 * fresh clock, window and screen for each test function.
 */
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ShownOnScreen.h"
#include "tests/support/VirtualClock.h"

#include <QDir>
#include <QtTest>
#include <memory>

using namespace platform;
using namespace tally::testsupport;

namespace {
// Settings rows with switches, and a two-section page with titled headers.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Every table built by `table()` uses this one object, so the flag applies to all of them.
    // `titledSections` sets it before building its table and clears it after the shot, so the next
    // test gets the settings layout again.
    bool titled = false;
    int numberOfSectionsInTableView(UITableView*) override { return titled ? 2 : 1; }
    // In the titled layout, section 0 has one row and section 1 has three. That makes four rows in
    // all, one for each entry in `texts` and `details` below.
    int numberOfRowsInSection(UITableView*, int section) override {
        return titled ? (section == 0 ? 1 : 3) : 5;
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        // A dequeued cell may be one already used for another row, so whatever it shows must be
        // set again below.
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CellID"));
        if (!cell) {
            cell = new UITableViewCell(UITableViewCell::Style::Value1, QStringLiteral("CellID"));
        }
        // A reused cell can still carry the switch or chevron from its earlier row. Both are
        // cleared before either is set, so a chevron row never keeps an old switch.
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(UITableViewCell::AccessoryType::None);
        if (titled) {
            static const QStringList texts{QStringLiteral("管理授权码"), QStringLiteral("在线客服"),
                                           QStringLiteral("官方网站"), QStringLiteral("当前版本")};
            static const QStringList details{QStringLiteral("1280 个"), QStringLiteral("联系我们"),
                                             QStringLiteral("访问"), QStringLiteral("1.0.0")};
            // Turns the index path into a flat index into the two lists. Section 0 maps to 0, and
            // row r of section 1 maps to 1 + r. For example, {1, 2} gives 3, which is "当前版本" with
            // "1.0.0".
            const int i = indexPath.section == 0 ? 0 : 1 + indexPath.row;
            cell->textLabel()->setText(texts[i]);
            cell->detailTextLabel()->setText(details[i]);
            return cell;
        }
        static const QStringList texts{QStringLiteral("到期时间提示"), QStringLiteral("授权码开头标识"),
                                       QStringLiteral("分组管理"), QStringLiteral("公告设置"),
                                       QStringLiteral("授权统计")};
        cell->textLabel()->setText(texts[indexPath.row]);
        // The value is emptied because a reused cell may still show a value from the titled
        // layout.
        cell->detailTextLabel()->setText(QString());
        // Rows 0 and 1 end in a switch, and only row 0 starts on. Rows 2 to 4 end in a disclosure
        // chevron. `switchesInRows` checks exactly this split.
        if (indexPath.row < 2) {
            // The switch is built with an empty frame, so where it sits and how big it is come
            // from the cell's layout of its accessory view.
            auto* control = new UISwitch(QRectF());
            control->setOn(indexPath.row == 0);
            cell->setAccessoryView(control);
        } else {
            cell->setAccessoryType(UITableViewCell::AccessoryType::DisclosureIndicator);
        }
        return cell;
    }
    // Only the titled layout has header titles. Otherwise the empty string means the section has
    // no title.
    QString titleForHeaderInSection(UITableView*, int section) override {
        return titled ? (section == 0 ? QStringLiteral("基本信息") : QStringLiteral("联系方式")) : QString();
    }
    // A header height of 0 keeps the plain settings list free of any header band. The titled page
    // gets 40-point headers.
    double heightForHeaderInSection(UITableView*, int) override { return titled ? 40 : 0; }
};
} // namespace

// The controls later screens build on, on a phone-sized window: text fields, switches in rows,
// titled section headers, several bar buttons in the done style. Saved as PNGs when
// TALLY_SCREENSHOT_DIR is set, and read back from the grab: the texts and hints shown whole, the
// views in sight, the switches' and headers' colours, the bar's buttons beside its title.
class TestGalleryC : public QObject {
    Q_OBJECT
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<UIWindow> window;
    UINavigationController* nav = nullptr;
    UIViewController* screen = nullptr;
    Rows rows;
    // The window as the last shot saw it.
    QImage shown;

    // Advancing the virtual clock by one second lets anything scheduled on it run, and with
    // animations scaled to zero that includes any animation. Flushing deferred deletes removes
    // views that are already gone before the grab. The image must be 375×667, the screen's bounds.
    // It is saved with the "views-c-" prefix and stored in `shown` for the checks that follow.
    void shoot(const QString& name) {
        clock->advance(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QImage image = window->grab().toImage();
        QCOMPARE(image.size(), QSize(375, 667));
        QVERIFY(tally::testsupport::saveScreenshot(image, QStringLiteral("views-c-") + name));
        shown = image;
    }
    // Maps a view's rectangle into window coordinates, the same space as the pixels of `shown`, so
    // the result can be passed straight to `countPixels`.
    QRect on(const QWidget* view) const { return rectOnWindow(view, window.get()); }

    // A field's hint: in sight and whole.
    void checkHintShown(UITextField* field, const QString& hint) {
        // Searches every label inside the field for one whose text is the hint. If several match,
        // the last one found is kept.
        UILabel* label = nullptr;
        for (UILabel* candidate : field->findChildren<UILabel*>()) {
            if (candidate->text() == hint) {
                label = candidate;
            }
        }
        // Fails with the hint text as its message when no label shows it.
        QVERIFY2(label, qPrintable(hint));
        QVERIFY(isWhollyShown(label, window.get()));
        QVERIFY2(showsWholeText(label), qPrintable(shownText(label)));
        // Layout alone could report a whole label that draws nothing. More than 20 grey-ink pixels
        // inside its rectangle show the hint was actually painted.
        QVERIFY(countPixels(shown, on(label), isGreyInk) > 20);
    }

    // The bar's title whole, between its buttons, and the right buttons' titles from the edge in.
    void checkBar(const QString& title, const QStringList& rightTitles) {
        // Checks both the bar's own title value and a label that shows it.
        UINavigationBar* bar = nav->navigationBar();
        QCOMPARE(bar->titleText(), title);
        UILabel* titleLabel = nullptr;
        for (UILabel* label : bar->findChildren<UILabel*>()) {
            // Only a label visible in the window counts, so a hidden label with the same text is
            // never taken as the title.
            if (label->text() == title && label->isVisibleTo(window.get())) {
                titleLabel = label;
            }
        }
        QVERIFY(titleLabel);
        QVERIFY(isWhollyShown(titleLabel, window.get()));
        QVERIFY2(showsWholeText(titleLabel), qPrintable(shownText(titleLabel)));
        QStringList shownTitles;
        // Collects the right buttons' titles in the order the bar gives them and compares them
        // with `rightTitles` at the end. A button that shows only an image has an empty title.
        // Each button must be whole, must not overlap the title label, and must draw more than 20
        // bluish pixels.
        for (UIButton* button : bar->rightButtons()) {
            shownTitles << button->currentTitle();
            QVERIFY(isWhollyShown(button, window.get()));
            QVERIFY(!on(button).intersects(on(titleLabel)));
            QVERIFY2(countPixels(shown, on(button), isBluish) > 20, qPrintable(button->currentTitle()));
        }
        QCOMPARE(shownTitles, rightTitles);
    }
    // The table fills the screen's view and takes the shared `rows` as both data source and
    // delegate. It is reloaded before it is added, so its rows come from whatever layout
    // `rows.titled` selects at that moment.
    UITableView* table(UITableView::Style style, const UIColor& background) {
        auto* t = new UITableView(screen->view()->bounds(), style);
        t->setBackgroundColor(background);
        t->setDataSource(&rows);
        t->setDelegate(&rows);
        t->reloadData();
        screen->view()->addSubview(t);
        return t;
    }

private slots:
    // A scale of zero makes animations finish at once, so a single `shoot` sees their end state.
    void initTestCase() { AnimationSpeed::setScale(0); }
    // Each test function gets a new virtual clock installed as the main queue. It also gets a new
    // window whose root is a navigation controller over one empty screen. The wait for the window
    // to become active comes before any test makes a field first responder or grabs the window.
    void init() {
        clock = std::make_unique<VirtualClock>();
        MainQueue::install(clock.get());
        window = std::make_unique<UIWindow>(UIScreen::mainScreen().bounds());
        screen = new UIViewController;
        nav = new UINavigationController(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The window is destroyed and its deferred deletes are flushed while the clock is still
    // installed as the main queue. Only then is the queue uninstalled and the clock released.
    void cleanup() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::install(nullptr);
        clock.reset();
    }

    void textFields() {
        screen->setTitle(QStringLiteral("搜索"));
        UIView* page = screen->view();
        page->setBackgroundColor(UIColor::colorWithWhite(0.95));
        // The search field: light background, rounded, a magnifier at its left, clear button.
        auto* search = new UITextField(QRectF(15, 10, 375 - 80, 40));
        search->setPlaceholder(QStringLiteral("模糊搜索"));
        search->setBackgroundColor(UIColor::colorWithWhite(0.96));
        search->setCornerRadius(5);
        search->setClipsToBounds(true);
        // This field never becomes first responder, so with the WhileEditing mode its clear button
        // stays hidden, as checked further down.
        search->setClearButtonMode(UITextField::ViewMode::WhileEditing);
        // The 35-point left view holds the 22-point magnifier at x = 10. The hint therefore starts
        // to the right of the glass.
        auto* left = new UIView(QRectF(0, 0, 35, 40));
        auto* glass = new UIImageView(QRectF(10, 9, 22, 22));
        glass->setImage(UIImage::imageNamed(QStringLiteral("nav_search")));
        left->addSubview(glass);
        search->setLeftView(left);
        search->setLeftViewMode(UITextField::ViewMode::Always);
        page->addSubview(search);
        // The same field being edited, with text and its clear button.
        auto* editing = new UITextField(QRectF(15, 60, 375 - 80, 40));
        editing->setBackgroundColor(UIColor::whiteColor());
        editing->setCornerRadius(5);
        editing->setClipsToBounds(true);
        editing->setClearButtonMode(UITextField::ViewMode::WhileEditing);
        // An empty 10-point left view keeps the typed text off the rounded left edge.
        editing->setLeftView(new UIView(QRectF(0, 0, 10, 40)));
        editing->setLeftViewMode(UITextField::ViewMode::Always);
        page->addSubview(editing);
        // The field must be first responder before `insertText`, so the text goes into the field
        // being edited and its clear button shows.
        editing->becomeFirstResponder();
        editing->insertText(QStringLiteral("K9A1 授权码"));
        // A plain field with a placeholder and a text view with a no-break space and a line separator.
        auto* name = new UITextField(QRectF(15, 110, 345, 40));
        name->setBackgroundColor(UIColor::whiteColor());
        name->setPlaceholder(QStringLiteral("输入组名长度不能超过10"));
        name->setFont(UIFont::systemFontOfSize(15));
        page->addSubview(name);
        auto* text = new UITextView(QRectF(15, 160, 345, 90));
        text->setFont(UIFont::systemFontOfSize(15));
        // The string holds a no-break space, a line separator and a newline, so it should draw as
        // "A1 B2", "C3" and "D4", the three ink lines expected below.
        text->setText(QStringLiteral("A1\u00A0B2\u2028C3\nD4"));
        page->addSubview(text);
        shoot(QStringLiteral("text-fields"));

        // The search field: its hint after the magnifier, no clear button while it is not edited.
        checkHintShown(search, QStringLiteral("模糊搜索"));
        QVERIFY(isWhollyShown(glass, window.get()));
        // The magnifier's pixels may read as dark or as grey ink, so both counts are added before
        // the threshold is applied.
        QVERIFY(countPixels(shown, on(glass), isDark) + countPixels(shown, on(glass), isGreyInk) > 20);
        QVERIFY(!search->clearButton()->isVisibleTo(window.get()));
        // The field being edited: its text and its clear button in sight.
        QVERIFY(editing->isFirstResponder());
        QCOMPARE(editing->text(), QStringLiteral("K9A1 授权码"));
        QVERIFY(isWhollyShown(editing->clearButton(), window.get()));
        // More than 30 dark pixels inside the field show that the typed text was drawn, not only
        // stored.
        QVERIFY(countPixels(shown, on(editing), isDark) > 30);
        checkHintShown(name, QStringLiteral("输入组名长度不能超过10"));
        // The line separator breaks the line, the no-break space does not: three lines, text kept.
        QCOMPARE(text->text(), QStringLiteral("A1\u00A0B2\u2028C3\nD4"));
        QCOMPARE(inkLines(shown, on(text), isDark), 3);
    }

    void switchesInRows() {
        screen->setTitle(QStringLiteral("配置"));
        UITableView* list = table(UITableView::Style::Plain, UIColor::colorWithWhite(0.95));
        shoot(QStringLiteral("switch-rows"));

        // Each title whole; the first two rows end in their switch (the first on, green), the
        // others in a grey disclosure chevron.
        const QStringList titles{"到期时间提示", "授权码开头标识", "分组管理", "公告设置", "授权统计"};
        for (int row = 0; row < titles.size(); ++row) {
            UITableViewCell* cell = list->cellForRowAtIndexPath(IndexPath{0, row});
            QVERIFY(cell);
            QVERIFY(isWhollyShown(cell, window.get()));
            QCOMPARE(cell->textLabel()->text(), titles[row]);
            QVERIFY2(showsWholeText(cell->textLabel()), qPrintable(shownText(cell->textLabel())));
            // The last 70 points of the row across its full height, where an accessory sits. For
            // chevron rows this strip must have grey ink and no green.
            const QRect end(on(cell).right() - 70, on(cell).top(), 70, cell->height());
            auto* control = qobject_cast<UISwitch*>(cell->accessoryView());
            // A switch is present exactly when the row is 0 or 1.
            QCOMPARE(control != nullptr, row < 2);
            if (control) {
                QVERIFY(isWhollyShown(control, window.get()));
                QVERIFY(on(cell->textLabel()).right() < on(control).left());
                QCOMPARE(control->isOn(), row == 0);
                const int green = countPixels(shown, on(control), isGreenish);
                // The switch that is on must draw more than 300 green pixels. The one that is off
                // must draw none.
                QVERIFY2(row == 0 ? green > 300 : green == 0,
                         qPrintable(QStringLiteral("row %1: %2").arg(row).arg(green)));
            } else {
                QCOMPARE(countPixels(shown, end, isGreenish), 0);
                QVERIFY2(countPixels(shown, end, isGreyInk) > 5, qPrintable(titles[row]));
            }
        }
    }

    // Runs `titledSections` once with a plain table and once with a grouped one.
    void titledSections_data() {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("plain") << false;
        QTest::newRow("grouped") << true;
    }
    void titledSections() {
        QFETCH(bool, grouped);
        screen->setTitle(QStringLiteral("产品"));
        // Set before `table()` reloads and cleared again right after the shot, as described for
        // `Rows::titled`.
        rows.titled = true;
        UITableView* t =
            table(grouped ? UITableView::Style::Grouped : UITableView::Style::Plain,
                  grouped ? UIColor::groupTableViewBackgroundColor() : UIColor::colorWithWhite(0.95));
        shoot(grouped ? QStringLiteral("section-titles-grouped") : QStringLiteral("section-titles-plain"));
        rows.titled = false;

        // Each header shows its title whole: a band of its own in a plain table, on the table's
        // background in a grouped one. Each row shows title and value whole, the value after the
        // title.
        const QStringList headers{"基本信息", "联系方式"};
        for (int section = 0; section < headers.size(); ++section) {
            auto* header = qobject_cast<UITableViewHeaderFooterView*>(t->headerViewForSection(section));
            QVERIFY(header);
            QVERIFY(isWhollyShown(header, window.get()));
            QCOMPARE(header->textLabel()->text(), headers[section]);
            QVERIFY2(showsWholeText(header->textLabel()), qPrintable(shownText(header->textLabel())));
            // The header's most common colour equals the table background only in the grouped
            // case. In a plain table the header draws a band of its own colour.
            QCOMPARE(dominantColour(shown, on(header)).rgb() == t->backgroundColor().color().rgb(), grouped);
            for (int row = 0; row < t->numberOfRowsInSection(section); ++row) {
                UITableViewCell* cell = t->cellForRowAtIndexPath(IndexPath{section, row});
                QVERIFY(cell);
                QVERIFY(isWhollyShown(cell, window.get()));
                // Every row of a section must begin below that section's header.
                QVERIFY(on(header).bottom() < on(cell).top());
                UILabel* title = cell->textLabel();
                UILabel* value = cell->detailTextLabel();
                QVERIFY2(showsWholeText(title), qPrintable(shownText(title)));
                QVERIFY2(showsWholeText(value), qPrintable(shownText(value)));
                // The value label may be wider than its text. Subtracting the text's fitted width
                // from the label's right edge gives where the right-aligned text starts. For
                // example, a right edge at 360 with a fitted width of 40 gives 320, and the title
                // must end left of that.
                const double valueLeft = on(value).right() - value->sizeThatFits(QSizeF()).width();
                QVERIFY2(on(title).right() < valueLeft, qPrintable(title->text() + value->text()));
            }
        }
    }

    void doneBarButtons() {
        screen->setTitle(QStringLiteral("批量删除"));
        // Two Done-style titled items on the root screen. They are expected from the edge in, as
        // "粘贴" and then "清空".
        screen->navigationItem()->setRightBarButtonItems(
            {new UIBarButtonItem(QStringLiteral("粘贴"), UIBarButtonItem::Style::Done),
             new UIBarButtonItem(QStringLiteral("清空"), UIBarButtonItem::Style::Done)});
        auto* pushed = new UIViewController;
        pushed->setTitle(QStringLiteral("分组管理"));
        // The pushed screen gets a system Add item, with a null target and an empty action, and a
        // plain-style "编辑" item.
        pushed->navigationItem()->setRightBarButtonItems(
            {new UIBarButtonItem(UIBarButtonItem::SystemItem::Add, nullptr, {}),
             new UIBarButtonItem(QStringLiteral("编辑"))});
        shoot(QStringLiteral("bar-buttons-done"));
        // Done-style titles are bold; the root screen has no back button.
        checkBar(QStringLiteral("批量删除"), {"粘贴", "清空"});
        for (UIButton* button : nav->navigationBar()->rightButtons()) {
            QVERIFY(button->titleFont().bold());
        }
        // The root of the navigation stack shows no back button.
        QVERIFY(!nav->navigationBar()->backButton()->isVisibleTo(window.get()));

        // Pushed without animation, so the next `shoot` sees the new bar.
        nav->pushViewController(pushed, false);
        shoot(QStringLiteral("bar-buttons-pushed"));
        // The pushed screen: the add symbol at the edge, then "编辑" in plain type, and a back
        // button beside the title.
        checkBar(QStringLiteral("分组管理"), {QString(), "编辑"});
        UINavigationBar* bar = nav->navigationBar();
        QVERIFY(!bar->rightButtons().first()->currentImage().isNull());
        QVERIFY(!bar->rightButtons().last()->titleFont().bold());
        UIButton* back = bar->backButton();
        QVERIFY(isWhollyShown(back, window.get()));
        // The back button must lie wholly in the left half of the bar.
        QVERIFY(on(back).right() < on(bar).center().x());
    }
};

// Creates the application object the widgets need and runs the test slots in order.
QTEST_MAIN(TestGalleryC)
#include "tst_GalleryC.moc"
