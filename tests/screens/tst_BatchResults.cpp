/*
 * Checks the batch-delete result page by pushing a BatchListViewController filled with TallyModel
 * items built from "code=result" strings, then reading back its table. counts() compares the
 * header label's text with the styling of the three numbers in it. rowsShowCodeAndResult reads two
 * cells. screenshotOfALongList renders thirty rows for a screenshot.
 */
#include "codes/BatchListViewController.h"
#include "kit/models/TallyModel.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableViewCell.h"
#include "tests/support/ScreenStack.h"
#include "tests/support/TestPki.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::ScreenStack;

namespace {

// "code=result" per item; a missing "=result" leaves the result absent.
BatchListViewController::TallyList results(const QStringList& items) {
    // indexOf gives -1 when there is no '=', and left(-1) returns the whole string, so "A1"
    // becomes tally "A1" with no delresult set, while "B2=x" becomes "B2" with result "x".
    BatchListViewController::TallyList list;
    for (const QString& item : items) {
        auto model = std::make_shared<TallyModel>();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        model->setTally(item.left(eq));
        if (eq >= 0) {
            model->setDelresult(item.mid(eq + 1));
        }
        list << model;
    }
    return list;
}

QPointer<BatchListViewController> showResults(ScreenStack& s, const QStringList& items) {
    auto* page = new BatchListViewController;
    // Items are set before the push, so the page shows them from its first layout.
    page->setItemsArr(results(items));
    return s.push(page);
}

} // namespace

// The result page of a batch delete: one row per code, and the count line over them.
class TestBatchResults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AnimationSpeed::setScale(0); }

    void counts_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("header");
        // Only "删除成功" counts as a success: A1 and C3 succeed and B2 fails, giving 3, 2 and 1.
        QTest::newRow("two of three") << QStringList{"A1=删除成功", "B2=授权码不存在", "C3=删除成功"}
                                      << QStringLiteral("结果：总计【 3 】 /  成功【 2 】 /  失败【 1 】");
        QTest::newRow("no data") << QStringList()
                                 << QStringLiteral("结果：总计【 0 】 /  成功【 0 】 /  失败【 0 】");
        // Only the exact text counts; a missing result is no deletion.
        QTest::newRow("near misses") << QStringList{"A1", "B2=删除成功 ", "C3=重复的授权码"}
                                     << QStringLiteral("结果：总计【 3 】 /  成功【 0 】 /  失败【 3 】");
    }
    void counts() {
        QFETCH(QStringList, items);
        QFETCH(QString, header);
        ScreenStack s;
        auto page = showResults(s, items);
        QCOMPARE(page->navigationItem()->title(), QStringLiteral("结果"));
        // One row per item, all in section 0.
        QCOMPARE(page->itemTableView()->numberOfRowsInSection(0), items.size());
        auto* label =
            page->itemTableView()->headerViewForSection(0)->findChild<UILabel*>(QStringLiteral("countLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), header);
        // Each count in bold red 18-point type; the rest in the label's own 14-point grey.
        QCOMPARE(label->font().pointSizeF(), UIFont::systemFontOfSize(14).pointSizeF());
        // Exactly three spans, one for each of the total, success and failure numbers.
        QCOMPARE(label->textSpans().size(), 3);
        for (const UILabel::TextSpan& span : label->textSpans()) {
            QVERIFY(header.mid(span.start, span.length).toInt() >= 0);
            // Each span starts on a digit, so it covers a number and not the text around it.
            QVERIFY(header.at(span.start).isDigit());
            QVERIFY(span.font.bold());
            QCOMPARE(span.font.pointSizeF(), UIFont::boldSystemFontOfSize(18).pointSizeF());
            QCOMPARE(span.color, UIColor::redColor());
        }
    }

    void rowsShowCodeAndResult() {
        ScreenStack s;
        auto page = showResults(s, {"AAAA1111=删除成功", "BBBB2222"});
        auto* first = page->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
        auto* second = page->itemTableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(1, 0));
        QVERIFY(first && second);
        QCOMPARE(first->style(), UITableViewCell::Style::Value1);
        QCOMPARE(first->textLabel()->text(), QStringLiteral("AAAA1111"));
        QCOMPARE(first->detailTextLabel()->text(), QStringLiteral("删除成功"));
        // An item with no result shows an empty detail text.
        QCOMPARE(second->detailTextLabel()->text(), QString());
        QCOMPARE(first->selectionStyle(), UITableViewCell::SelectionStyle::None);
    }

    void screenshotOfALongList() {
        ScreenStack s;
        QStringList items;
        for (int i = 0; i < 30; ++i) {
            // Builds codes such as "D3K7M2P9Q4R8T03=授权码不存在" for i = 3; i % 4 == 3 makes every
            // fourth row a failure, and the two-digit i keeps each code distinct.
            items << QStringLiteral("D%1K7M2P9Q4R8T%2=%3")
                         .arg(i % 10)
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(i % 4 == 3 ? QStringLiteral("授权码不存在") : QStringLiteral("删除成功"));
        }
        auto page = showResults(s, items);
        QCOMPARE(page->itemTableView()->numberOfRowsInSection(0), 30);
        s.screenshot(QStringLiteral("batch-results"));
    }
};

QTEST_MAIN(TestBatchResults)
#include "tst_BatchResults.moc"
