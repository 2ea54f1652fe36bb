/*
 * Checks TallyCellContent::forModel, which turns a TallyModel into the texts, colours and
 * character ranges that a home-list cell shows, and fill, which writes them into a HomeCell. The
 * data-driven cell test sets state, open, expire and end time on a model and reads back the state
 * word and three colours. The other tests build the tally text from the code, its duration and its
 * group name. They check where the bracket and the group name sit inside that text, and which part
 * is cut when a narrow row is laid out.
 */
#include "codes/TallyCellContent.h"
#include "kit/models/GroupModel.h"
#include "kit/models/TallyModel.h"
#include "kit/views/HomeCell.h"
#include "platform/uikit/UILabel.h"

#include <QtTest>

using platform::UIColor;

// How one code reads in the list: state words, colours, the end time cut to minutes, the bracket.
class TestTallyCellContent : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the model inputs (state, open, expire, endtime) and the five expected
    // outputs; an empty endtime means setEndtime is never called, so the model's own default is
    // what gets formatted.
    void cell_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("expire");
        QTest::addColumn<QString>("endtime");
        QTest::addColumn<QString>("stateText");
        QTest::addColumn<QColor>("stateColor");
        QTest::addColumn<QColor>("tallyColor");
        QTest::addColumn<QString>("endtimeText");
        QTest::addColumn<QColor>("endtimeColor");

        // Expected colours come from the same UIColor factories the cell uses, except green, which
        // is an exact RGB literal that forModel's unused colour must match.
        const QColor red = UIColor::redColor().color();
        const QColor green(34, 139, 34);
        const QColor black = UIColor::blackColor().color();
        const QColor grey = UIColor::darkGrayColor().color();
        // Every expected end time equals the first 16 characters of the input, or the whole input
        // when shorter: "2026-12-31 23:59:59" gives "2026-12-31 23:59", a value already at minutes
        // is unchanged, and the ten-character "2020-01-01" stays whole.
        QTest::newRow("unused, on") << 0 << 1 << 0 << "2026-12-31 23:59:59"
                                    << "未用" << green << black << "2026-12-31 23:59" << grey;
        QTest::newRow("used, on") << 1 << 1 << 0 << "2026-12-31 23:59"
                                  << "已用" << red << black << "2026-12-31 23:59" << grey;
        // Only state 0 reads unused; any other state reads used, but only state 1 takes the red
        // colour.
        QTest::newRow("other state reads used, in green") << 2 << 1 << 0 << ""
                                                          << "已用" << green << black << "" << grey;
        // With open 0 the state word is the off word in red, whatever the state is.
        QTest::newRow("off overrides used") << 1 << 0 << 0 << ""
                                            << "关闭" << red << black << "" << grey;
        QTest::newRow("off overrides unused") << 0 << 0 << 0 << ""
                                              << "关闭" << red << black << "" << grey;
        // Expire 1 turns the tally and end-time colours red as well, and they are grey or black
        // otherwise.
        QTest::newRow("expired in red") << 1 << 1 << 1 << "2020-01-01 08:00:00.0"
                                        << "已用" << red << red << "2020-01-01 08:00" << red;
        QTest::newRow("short end time whole") << 0 << 1 << 0 << "2020-01-01"
                                              << "未用" << green << black << "2020-01-01" << grey;
    }
    void cell() {
        QFETCH(int, state);
        QFETCH(int, open);
        QFETCH(int, expire);
        QFETCH(QString, endtime);
        TallyModel model;
        model.setTally(QStringLiteral("DABC123"));
        model.setState(state);
        model.setOpen(open);
        model.setExpire(expire);
        if (!endtime.isEmpty()) {
            model.setEndtime(endtime);
        }
        // forModel returns a plain value whose public fields are compared directly.
        const TallyCellContent c = TallyCellContent::forModel(model);
        QTEST(c.stateText, "stateText");
        QTEST(c.stateColor.color(), "stateColor");
        QTEST(c.tallyColor.color(), "tallyColor");
        QTEST(c.endtimeText, "endtimeText");
        QTEST(c.endtimeColor.color(), "endtimeColor");
    }

    // The code itself is "[月] [A]", the same text as its bracket, so the expected text is code,
    // two spaces, then "[duration] [group]".
    void bracketNamesDurationAndGroup() {
        TallyModel model;
        model.setTally(QStringLiteral("[月] [A]"));
        model.setUnitdis(QStringLiteral("月"));
        auto group = std::make_shared<GroupModel>();
        group->setName(QStringLiteral("A"));
        model.setGroup(group);
        const TallyCellContent c = TallyCellContent::forModel(model);
        QCOMPARE(c.tallyText, QStringLiteral("[月] [A]  [月] [A]"));
        // The first occurrence of the bracket text is the one styled.
        QCOMPARE(c.bracketStart, 0);
        // 7 is the length of "[月] [A]" in QString units, where 月 counts as one.
        QCOMPARE(c.bracketLength, 7);
        // Only the substring at groupStart is checked, so this holds whichever "A" the range
        // points at.
        QCOMPARE(c.tallyText.mid(c.groupStart, c.groupLength), QStringLiteral("A"));
    }

    // Where the row is too narrow for the whole text, only the group's name gives way: the code,
    // its duration and the closing bracket stay.
    void groupNameIsThePartCutFirst() {
        TallyModel model;
        model.setTally(QStringLiteral("M9UJNDMLRNZU8SX7Z"));
        model.setUnitdis(QStringLiteral("30天"));
        auto group = std::make_shared<GroupModel>();
        group->setName(QStringLiteral("VIP 用户与很长很长的分组名称"));
        model.setGroup(group);
        model.setEndtime(QStringLiteral("2027-01-08 02:41:00"));
        const TallyCellContent c = TallyCellContent::forModel(model);
        // The group range is checked against the full name before layout, so any cut seen later
        // happens only at draw time.
        QCOMPARE(c.tallyText.mid(c.groupStart, c.groupLength), group->name().value_or(QString()));
        HomeCell cell;
        // A 375-point row in editing mode is too narrow for this code, duration and long group
        // name on one line.
        cell.setFrame(QRectF(0, 0, 375, 40));
        cell.setEditing(true, false);
        c.fill(&cell);
        // drawnLines gives the text as actually laid out, so joining it shows what the user sees,
        // with any ellipsis included.
        const QString shown = cell.tallyLbl()->drawnLines().join(QString());
        QVERIFY2(shown.startsWith(QStringLiteral("M9UJNDMLRNZU8SX7Z  [30天] [V")), qPrintable(shown));
        // The ellipsis falls inside the bracket, right before its closing "]".
        QVERIFY2(shown.endsWith(QStringLiteral("…]")), qPrintable(shown));
        // The end-time label is drawn on one line, cut to minutes.
        QCOMPARE(cell.endtimeLbl()->drawnLines(), QStringList{QStringLiteral("2027-01-08 02:41")});
    }

    // With no group and no duration both brackets are empty; bracketStart 3 is the length of "X"
    // plus the two spaces.
    void noGroupLeavesTheBracketEmpty() {
        TallyModel model;
        model.setTally(QStringLiteral("X"));
        const TallyCellContent c = TallyCellContent::forModel(model);
        QCOMPARE(c.tallyText, QStringLiteral("X  [] []"));
        QCOMPARE(c.bracketStart, 3);
    }
};

QTEST_MAIN(TestTallyCellContent)
#include "tst_TallyCellContent.moc"
