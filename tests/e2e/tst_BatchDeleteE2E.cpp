#include "codes/BatchListViewController.h"
#include "codes/BatchViewController.h"
#include "codes/TallyListViewController.h"
#include "kit/models/TallyModel.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/AppJourney.h"

#include <QtTest>

using namespace platform;
using tally::testsupport::AppJourney;
using tally::testsupport::ServiceProcess;

// The batch delete against the real tally-service: pasted codes with the spaces and repeats that
// real pastes carry, and the texts the service refuses, each shown without losing the text.
class TestBatchDeleteE2E : public QObject {
    Q_OBJECT

    // The demo codes on the list tab, and the batch page opened over it.
    struct Journey {
        ServiceProcess service{{QStringLiteral("--seed-demo")}};
        AppJourney app{service};
        QPointer<TallyListViewController> list;
        QPointer<BatchViewController> page;

        bool open() {
            list = service.running() ? app.openCodeList() : nullptr;
            if (!list) {
                return false;
            }
            page = BatchViewController::openFrom(list);
            return page && app.topOfTab<BatchViewController>(0) == page;
        }
        // Types the text, confirms, and waits for the service's answer.
        bool send(const QString& text) {
            page->inputTextView()->setText(text);
            page->sureButton()->sendActionsForTouchUpInside();
            auto* alert = qobject_cast<UIAlertController*>(page->presentedViewController());
            if (!alert) {
                return false;
            }
            alert->buttonWithTitle(QStringLiteral("确定"))->sendActionsForTouchUpInside();
            // A text refused before sending never goes out; any other is waited for.
            return AppJourney::waitUntil([this] { return !page->isSending(); }, 60'000);
        }
        QString code(int row) const { return list->itemsArr().at(row)->tally().value_or(QString()); }
    };

private slots:
    void initTestCase() { AppJourney::prepareOrSkip(); }

    // Two real codes wrapped in no-break and full-width spaces, one of them twice, an unknown
    // code and blank lines: both real codes go, the list reloads without them.
    void pastedCodesAreDeleted() {
        Journey j;
        QVERIFY(j.open());
        QCOMPARE(j.list->total(), 30);
        const QString first = j.code(0);
        const QString second = j.code(1);
        const QString text = QStringLiteral("\u00A0%1\u00A0\n\n\u3000%2\u3000 \t\n%1\nNOPE-0000\n \u3000\n")
                                 .arg(first, second);
        QVERIFY(j.send(text));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Success);
        auto* results = j.app.topOfTab<BatchListViewController>(0);
        QVERIFY(results);
        QStringList got;
        for (const auto& item : results->itemsArr()) {
            got << item->tally().value_or(QString()) + QLatin1Char('=') +
                       item->delresult().value_or(QString());
        }
        QCOMPARE(got, QStringList({first + QStringLiteral("=删除成功"), second + QStringLiteral("=删除成功"),
                                   first + QStringLiteral("=重复的授权码"),
                                   QStringLiteral("NOPE-0000=授权码不存在")}));
        QCOMPARE(results->sectionHeaderText(),
                 QStringLiteral("结果：总计【 4 】 /  成功【 2 】 /  失败【 2 】"));
        QCOMPARE(j.page->inputTextView()->text(), QString());
        // The list heard of it and reloaded from page 1.
        QVERIFY(AppJourney::waitUntil([&] { return j.list->total() == 28; }));
        for (const auto& code : j.list->itemsArr()) {
            QVERIFY(code->tally() != first && code->tally() != second);
        }
        j.app.clock.advance(3);
        j.app.screenshot(QStringLiteral("batch-results-e2e"));
    }

    void refusedTextStays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QString tooManyLines;
        for (int i = 0; i <= 10'000; ++i) {
            tooManyLines += QStringLiteral("X%1\n").arg(i);
        }
        QTest::newRow("10,001 lines") << tooManyLines << QStringLiteral("一次最多删除 10000 个授权码");
        // Over 1 MiB in few lines: the service turns the body away before reading it.
        const QString longLine = QString(2000, QLatin1Char('Z')) + QLatin1Char('\n');
        QTest::newRow("body over 1 MiB")
            << longLine.repeated(600) << QStringLiteral("输入内容过多，请分批删除");
        QTest::newRow("blank lines only")
            << QStringLiteral("\n \n\u3000\u00A0\n\t\n") << QStringLiteral("输入内容不能为空");
        // Named before sending: the service's own refusal could not say which character it was.
        QTest::newRow("control character")
            << QStringLiteral("AB\u0001CD\n")
            << QStringLiteral("内容含有无效字符：第 3 个字符 U+0001（控制字符），请删除后再保存");
    }
    void refusedTextStays() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Journey j;
        QVERIFY(j.open());
        QVERIFY(j.send(text));
        QCOMPARE(StatusOverlay::currentKind(), StatusOverlay::Kind::Error);
        QCOMPARE(StatusOverlay::currentText(), shown);
        QCOMPARE(j.app.topOfTab<BatchViewController>(0), j.page.data());
        QCOMPARE(j.page->inputTextView()->text(), text);
        QCOMPARE(j.list->total(), 30);
    }
};

QTEST_MAIN(TestBatchDeleteE2E)
#include "tst_BatchDeleteE2E.moc"
