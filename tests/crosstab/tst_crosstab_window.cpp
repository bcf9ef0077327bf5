/*
 * Drives the cross-tab browse window end to end on the host. Each test runs a query, picks axes
 * and aggregates through the setup helpers, and checks the sheet cell by cell against sums worked
 * out from the query's literal rows. The fixture triggers menu actions by object name and requires
 * them to be enabled, so a disabled command fails loudly instead of doing nothing. Later tests
 * register their own window factory to shorten the yield interval, fix the load clock or cap the
 * sheet size, then watch the load or fill as it runs and close the window midway.
 */
#include "ChartControl.h"
#include "CrossTabTestHelpers.h"
#include "ScriptedUserPrompt.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <gtest/gtest.h>

using namespace crosstabtest;

namespace {

// A known result; the host folds its ordinary column names to upper case, so it
// labels them REGION (with a NULL), YR, PRODUCT, AMOUNT (with a NULL), QTY.
const QString kSales
    = QStringLiteral("select region, yr, product, amount, qty from (values "
                     "('North', 2023, 'A', 10, 1), ('North', 2023, 'B', 20, 2), ('North', 2024, 'A', 30, 3), "
                     "('South', 2023, 'A', 5, 4), ('South', 2024, 'B', 15, 5), ('West', 2024, 'A', null, 6), "
                     "(null, 2023, 'B', 7, 1)) as t(region, yr, product, amount, qty)");

using Rows = QList<QStringList>;

} // namespace

class f3dBrowseTest : public CrossTabHostTest
{
protected:
    // Two dimensions over kSales with REGION across and YR down, summing AMOUNT unless other
    // aggregates are given; the expected sheets below assume the columns #NULL#, North, South,
    // West.
    f3dBrowse *salesByRegionAndYear(const QStringList &aggregates = { "AMOUNT" })
    {
        return browse(kSales, 0, "REGION", "YR", QString(), aggregates);
    }
    // Fails the test at once if the action is missing or disabled, so no test can pass on a
    // trigger that did nothing.
    void trigger(f3dBrowse *w, const char *name)
    {
        QAction *a = w->menuAction(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // The chart control of the window registered as the IChartWindow service, or null when no such
    // service is registered.
    omb::ChartControl *sharedChart()
    {
        IChartWindow *shared = Windows::service<IChartWindow>();
        return shared ? shared->ChartFX1() : nullptr;
    }
    QList<F3 *> charts() { return childWindows<F3>(frame); }
};

TEST_F(f3dBrowseTest, RawSumsWithTotalsAndNullHeading)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    EXPECT_EQ(w->windowTitle(), "3d Browse");
    EXPECT_EQ(w->statusPanel(1), "Complete!");
    EXPECT_EQ(w->statusPanel(2), "Rows: 7");
    EXPECT_TRUE(w->statusPanel(3).startsWith("Time: "));
    EXPECT_TRUE(childWindows<Browse3dSetup>(frame).isEmpty()) << "the setup dialog goes once the rows are in";
    // Worked from kSales: 2023 has North 10 + 20 = 30, South 5 and the NULL region 7, total 42;
    // West has only a NULL amount, so its column shows 0; the grand total is 42 + 45 = 87.
    const Rows expected = {
        { "", "#NULL#", "North", "South", "West", "Total" },
        { "2023", "7", "30", "5", "0", "42" },
        { "2024", "0", "30", "15", "0", "45" },
        { "Total", "7", "60", "20", "0", "87" },
    };
    EXPECT_EQ(sheet(*w->grid()), expected) << show(sheet(*w->grid()));
    EXPECT_FALSE(w->zList()->isVisible()) << "no Z list in two dimensions";
    // In two dimensions only the X and Y swap is offered.
    EXPECT_FALSE(w->menuAction("mnuRotateYZ")->isEnabled());
    EXPECT_FALSE(w->menuAction("mnuRotateZX")->isEnabled());
    EXPECT_TRUE(w->menuAction("mnuRotateXY")->isEnabled());
    QStringList menuTitles;
    for (QMenu *m : w->menus())
        menuTitles << m->title();
    EXPECT_EQ(menuTitles, (QStringList { "&Spread Sheet", "&Edit", "&Windows", "&Help" }));

    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    subWindowOf(w)->setGeometry(0, 0, 760, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(dir + "/crosstab-window.png"));
}

TEST_F(f3dBrowseTest, PercentageViews)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    struct Case
    {
        const char *action;
        Rows body; // rows 1 .. 3, columns 1 .. 5
    };
    // In the column-percentage view the Total row keeps the raw sums padded to 13 characters, and
    // West's total of 0 prints as blanks of that width.
    const QString blank13(13, ' ');
    // Row percentages: 2023's 7 / 42 = 16.67. Column percentages: North 30 / 60 = 50.00, and
    // West's 0 / 0 gives #NA#. Grand-total percentages: 30 / 87 = 34.48. Zeros print as .00. The
    // last case goes back to raw sums.
    const Case cases[] = {
        { "mnuCalcPctX",
            { { "16.67", "71.43", "11.90", ".00", "42" }, { ".00", "66.67", "33.33", ".00", "45" },
                { "8.05", "68.97", "22.99", ".00", "87" } } },
        { "mnuCalcPctY",
            { { "100.00", "50.00", "25.00", "#NA#", "48.28" }, { ".00", "50.00", "75.00", "#NA#", "51.72" },
                { "            7", "           60", "           20", blank13, "           87" } } },
        { "mnuCalcPctTotal",
            { { "8.05", "34.48", "5.75", ".00", "48.28" }, { ".00", "34.48", "17.24", ".00", "51.72" },
                { "8.05", "68.97", "22.99", ".00", "87" } } },
        { "mnuCalcSum",
            { { "7", "30", "5", "0", "42" }, { "0", "30", "15", "0", "45" }, { "7", "60", "20", "0", "87" } } },
    };
    for (const Case &c : cases) {
        trigger(w, c.action);
        // The views act as exclusive check items: the one just triggered is the checked one.
        EXPECT_TRUE(w->menuAction(c.action)->isChecked()) << c.action;
        Rows body;
        for (const QStringList &r : sheet(*w->grid()).mid(1))
            body << r.mid(1);
        EXPECT_EQ(body, c.body) << c.action << "\n" << show(body);
        EXPECT_EQ(w->grid()->row(), 0) << "a refill puts the cursor on the heading corner";
    }
}

TEST_F(f3dBrowseTest, VariablesMenuShowsTheSecondAggregate)
{
    // With AMOUNT and QTY the menu gets one action per aggregate. Picking the second refills the
    // sheet from QTY: 2023 North is 1 + 2 = 3, and West has QTY 6 only in 2024.
    f3dBrowse *w = salesByRegionAndYear({ "AMOUNT", "QTY" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    QAction *first = w->menuAction("mnuDRS_1");
    QAction *second = w->menuAction("mnuDRS_2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text(), "AMOUNT");
    EXPECT_EQ(second->text(), "QTY");
    EXPECT_TRUE(first->isChecked());
    second->trigger();
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    EXPECT_EQ(w->currentAggregate(), 2);
    EXPECT_EQ(sheet(*w->grid()).at(1), QStringList({ "2023", "1", "3", "4", "0", "8" }));
    EXPECT_EQ(sheet(*w->grid()).at(3), QStringList({ "Total", "1", "6", "9", "6", "22" }));

    // The ratio of the first aggregate to the second; 0 where the second is 0.
    w->CostovInch();
    // Cell by cell: 2023 North 30 / 3 = 10.00, South 5 / 4 = 1.25, West with QTY 0 gives 0.00,
    // total 42 / 8 = 5.25; the grand total 87 / 22 rounds to 3.95.
    EXPECT_EQ(sheet(*w->grid()).at(1), QStringList({ "2023", "7.00", "10.00", "1.25", "0.00", "5.25" }));
    EXPECT_EQ(sheet(*w->grid()).at(3).at(5), "3.95");
}

TEST_F(f3dBrowseTest, SortKeepsHeadingsWithTheirRowsAndARefillRestoresRankOrder)
{
    // The axes are swapped against the helper so that rows are regions; with the cursor on column
    // 3 the sort key is the Total column.
    f3dBrowse *w = browse(kSales, 0, "YR", "REGION", QString(), { "AMOUNT" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // Columns: 2023, 2024, Total; rows: #NULL#, North, South, West, Total.
    w->grid()->setRow(1);
    w->grid()->setCol(3);
    // Descending by Total: North 60, South 20, #NULL# 7, West 0, each heading moving with its
    // numbers.
    trigger(w, "mnuSortRowsCCD");
    Rows sorted = sheet(*w->grid());
    EXPECT_EQ(sorted.at(1), QStringList({ "North", "30", "30", "60" })) << show(sorted);
    EXPECT_EQ(sorted.at(2), QStringList({ "South", "5", "15", "20" }));
    EXPECT_EQ(sorted.at(3), QStringList({ "#NULL#", "7", "0", "7" }));
    EXPECT_EQ(sorted.at(4), QStringList({ "West", "0", "0", "0" }));
    EXPECT_EQ(sorted.at(5), QStringList({ "Total", "42", "45", "87" })) << "the Total row stays last";

    w->grid()->setCol(2);
    // Ascending by 2024: #NULL# and West tie at 0, and North's 30 goes last.
    trigger(w, "mnuSortRowsCCA");
    sorted = sheet(*w->grid());
    EXPECT_EQ(sorted.at(1).at(0), "#NULL#") << show(sorted);
    EXPECT_EQ(sorted.at(4), QStringList({ "North", "30", "30", "60" }));

    // A refill by another view writes the data in rank order: the headings follow.
    trigger(w, "mnuCalcPctTotal");
    // Leaving raw sums and coming back rewrites the sheet in the data's own order, which puts the
    // headings back to #NULL#, North, South, West.
    trigger(w, "mnuCalcSum");
    const Rows refilled = sheet(*w->grid());
    EXPECT_EQ(refilled.at(1), QStringList({ "#NULL#", "7", "0", "7" })) << show(refilled);
    EXPECT_EQ(refilled.at(2), QStringList({ "North", "30", "30", "60" }));
    EXPECT_EQ(refilled.at(4), QStringList({ "West", "0", "0", "0" }));

    trigger(w, "mnuSortRowLabels");
    EXPECT_EQ(sheet(*w->grid()).at(1).at(0), "#NULL#");
    EXPECT_EQ(w->sortColumn(), 0);
    EXPECT_EQ(w->sortMode(), 1);
}

TEST_F(f3dBrowseTest, SortInRawViewKeepsGroupSeparators)
{
    // The values cross the thousands: the expected order 999 < 2,500 < 1,234,567 is numeric, and a
    // text comparison of the grouped strings would give a different order.
    f3dBrowse *w = browse(QStringLiteral("select x, y, v from (values ('a', 1, 1234567), ('b', 1, 2500), "
                                         "('c', 1, 999)) as t(x, y, v)"),
        0, "Y", "X", QString(), { "V" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    w->grid()->setCol(1);
    trigger(w, "mnuSortRowsCCA");
    const Rows s = sheet(*w->grid());
    EXPECT_EQ(s.at(1), QStringList({ "c", "999", "999" })) << show(s);
    EXPECT_EQ(s.at(2), QStringList({ "b", "2,500", "2,500" }));
    EXPECT_EQ(s.at(3), QStringList({ "a", "1,234,567", "1,234,567" }));
    EXPECT_EQ(w->grid()->rowSel(), w->grid()->row()) << "the selection collapses to one row";
}

TEST_F(f3dBrowseTest, SwapXAndYTransposesAndTwiceRestores)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    const Rows before = sheet(*w->grid());
    trigger(w, "mnuRotateXY");
    const Rows swapped = sheet(*w->grid());
    // Transposed: the swapped sheet has as many rows as the old one had columns, and each (r, c)
    // equals the old (c, r); a second swap restores the original.
    ASSERT_EQ(swapped.size(), before.at(0).size());
    for (int r = 0; r < swapped.size(); ++r)
        for (int c = 0; c < swapped.at(r).size(); ++c)
            EXPECT_EQ(swapped.at(r).at(c), before.at(c).at(r)) << r << "," << c;
    EXPECT_EQ(w->xAxis().field, "YR");
    EXPECT_EQ(w->yAxis().field, "REGION");
    EXPECT_EQ(w->grid()->row(), 1);
    EXPECT_EQ(w->grid()->col(), 1);
    trigger(w, "mnuRotateXY");
    EXPECT_EQ(sheet(*w->grid()), before);
}

TEST_F(f3dBrowseTest, FindMaximumAndMinimum)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // Only data cells count for the maximum, or the grand total 87 would win.
    trigger(w, "mnuCalcFindMax");
    // 30 twice in the North column: the upper one.
    EXPECT_EQ(w->grid()->row(), 1);
    EXPECT_EQ(w->grid()->col(), 2);
    trigger(w, "mnuCalcFindMin");
    // 0 first in the #NULL# column, row 2024.
    EXPECT_EQ(w->grid()->row(), 2);
    EXPECT_EQ(w->grid()->col(), 1);
}

TEST_F(f3dBrowseTest, FindMaximumWhenEveryValueIsZeroOrBelow)
{
    // All values are negative. The empty cell (b, 2) counts as 0 and so is the maximum. The totals
    // are row 1 -7, row 2 -9, column a -14, column b -2 and grand -16.
    f3dBrowse *w = browse(QStringLiteral("select x, y, v from (values ('a', 1, -5), ('b', 1, -2), ('a', 2, -9)) "
                                         "as t(x, y, v)"),
        0, "X", "Y", QString(), { "V" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    trigger(w, "mnuCalcFindMax");
    EXPECT_EQ(w->grid()->row(), 2) << "the cell that holds 0 (b, 2) is the largest";
    EXPECT_EQ(w->grid()->col(), 2);
    // The minimum search also reaches the total row and column, unlike the maximum in the test
    // above.
    trigger(w, "mnuCalcFindMin");
    EXPECT_EQ(w->grid()->row(), 3) << "the grand total -16 is below every cell";
    EXPECT_EQ(w->grid()->col(), 3);
}

TEST_F(f3dBrowseTest, ThreeDimensionsZListLayersAndSwaps)
{
    // Type 1 is three dimensions with PRODUCT as Z: the list offers A, B and a Z Totals layer
    // equal to the two-dimensional sheet.
    f3dBrowse *w = browse(kSales, 1, "REGION", "YR", "PRODUCT", { "AMOUNT" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    QComboBox *z = w->zList();
    ASSERT_EQ(z->count(), 3);
    EXPECT_EQ(z->itemText(0), "A");
    EXPECT_EQ(z->itemText(1), "B");
    EXPECT_EQ(z->itemText(2), "Z Totals");
    EXPECT_TRUE(z->isVisible());
    EXPECT_EQ(z->currentIndex(), 0);
    // Layer A, 2023: North 10, South 5, total 15. Layer B, 2023: NULL region 7, North 20, total
    // 27.
    EXPECT_EQ(sheet(*w->grid()).at(1), QStringList({ "2023", "0", "10", "5", "0", "15" }));
    w->selectZ(1);
    EXPECT_EQ(sheet(*w->grid()).at(1), QStringList({ "2023", "7", "20", "0", "0", "27" }));
    w->selectZ(2);
    EXPECT_EQ(sheet(*w->grid()).at(3), QStringList({ "Total", "7", "60", "20", "0", "87" }));

    // X and Y swap in the same layer; Y and Z swap shows the first layer.
    w->selectZ(1);
    // The X and Y swap keeps layer B, so North's row reads 2023 20, 2024 0.
    trigger(w, "mnuRotateXY");
    EXPECT_EQ(z->currentIndex(), 1);
    EXPECT_EQ(sheet(*w->grid()).at(2), QStringList({ "North", "20", "0", "20" })) << show(sheet(*w->grid()));
    // The Y and Z swap turns regions into layers, starting with #NULL#. Its only source row is
    // (null, 2023, B, 7), so row B holds 7 in 2023 and 7 in total.
    trigger(w, "mnuRotateYZ");
    EXPECT_EQ(w->yAxis().field, "PRODUCT");
    EXPECT_EQ(w->zAxis().field, "REGION");
    EXPECT_EQ(z->currentIndex(), 0);
    EXPECT_EQ(z->itemText(0), "#NULL#");
    EXPECT_EQ(sheet(*w->grid()).at(0), QStringList({ "", "2023", "2024", "Total" }));
    EXPECT_EQ(sheet(*w->grid()).at(2), QStringList({ "B", "7", "0", "7" }));

    subWindowOf(w)->setGeometry(0, 0, 760, 420);
    QCoreApplication::processEvents();
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/crosstab-window-3d.png"));
}

TEST_F(f3dBrowseTest, CopySheetAndSelection)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // The cursor at (2, 3) is South 2024, 15, which Copy Selected later returns.
    w->grid()->setRow(2);
    w->grid()->setCol(3);
    trigger(w, "mnuClipCopySheet");
    // Rows are separated by carriage returns and cells by tabs, with an empty heading corner;
    // copying the whole sheet leaves the cursor and selection where they were.
    const QStringList lines = QGuiApplication::clipboard()->text().split('\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "\t#NULL#\tNorth\tSouth\tWest\tTotal");
    EXPECT_EQ(lines.at(3), "Total\t7\t60\t20\t0\t87");
    EXPECT_EQ(w->grid()->row(), 2);
    EXPECT_EQ(w->grid()->col(), 3);
    EXPECT_EQ(w->grid()->rowSel(), 2);
    trigger(w, "mnuClipCopySelected");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "15");
}

TEST_F(f3dBrowseTest, ChartsOfRowColumnGridAndRegion)
{
    f3dBrowse *w = salesByRegionAndYear();
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // "Current Row" on the Total row: the column totals; the window is let go.
    w->grid()->setRow(3);
    // Current Row on the Total row charts the column totals without the Total column: four
    // regions, and North's 60 also sets the axis maximum.
    w->grid()->setCol(1);
    trigger(w, "mnuGraphCurrentRow");
    ASSERT_EQ(charts().size(), 1);
    omb::ChartControl *row = charts().at(0)->ChartFX1();
    EXPECT_EQ(row->title(omb::ChartControl::TitleTop), "YR Total by REGION");
    ASSERT_EQ(row->seriesCount(), 1);
    ASSERT_EQ(row->pointCount(), 4);
    EXPECT_EQ(row->pointLegend(1), "North");
    EXPECT_DOUBLE_EQ(row->value(0, 1), 60);
    EXPECT_DOUBLE_EQ(row->axisMaximum(0), 60);

    // The next user of the shared window gets a new one.
    w->grid()->setCol(2);
    // Current Column on North charts its two years; point 1 is 2024 with 30.
    trigger(w, "mnuGraphCurrentColumn");
    ASSERT_EQ(charts().size(), 2);
    omb::ChartControl *column = charts().at(1)->ChartFX1();
    EXPECT_EQ(column->title(omb::ChartControl::TitleTop), "REGION North by YR");
    ASSERT_EQ(column->pointCount(), 2);
    EXPECT_EQ(column->pointLegend(0), "2023");
    EXPECT_DOUBLE_EQ(column->value(0, 1), 30);

    // Entire Grid gives one series per year and one point per region, totals left out; series 1,
    // point 2 is South 2024, 15, read both through the control and from its bar set.
    trigger(w, "mnuGraphEntireGridXY");
    ASSERT_EQ(charts().size(), 3);
    omb::ChartControl *grid = charts().at(2)->ChartFX1();
    EXPECT_EQ(grid->title(omb::ChartControl::TitleTop), "REGION by YR");
    ASSERT_EQ(grid->seriesCount(), 2);
    ASSERT_EQ(grid->pointCount(), 4);
    EXPECT_EQ(grid->seriesLegend(1), "2024");
    EXPECT_DOUBLE_EQ(grid->value(1, 2), 15);
    auto *bars = qobject_cast<QBarSeries *>(grid->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    EXPECT_DOUBLE_EQ(bars->barSets().at(1)->at(2), 15);

    // A single cell is no region.
    {
        // The scripted prompt answers the hint so the test does not block, and records its text
        // for the check.
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Ok);
        w->grid()->select(1, 1);
        trigger(w, "mnuGraphSelectedRegionXY");
        ASSERT_EQ(prompt.questions().size(), 1);
        EXPECT_EQ(prompt.questions().first().text, "Only selecting one cell would make a boring graph.....");
        EXPECT_EQ(shownError(), qMakePair(QString(), QString())) << "a hint is no error";
        EXPECT_EQ(charts().size(), 3);
    }

    // Drawn upward and leftward: one series of three points; the window is kept.
    w->grid()->select(1, 4, 1, 2);
    // select(1, 4, 1, 2) anchors at column 4 and extends left to column 2, yet the points still
    // run North, South, West, so point 1 is South 2023 with 5.
    trigger(w, "mnuGraphSelectedRegionXY");
    ASSERT_EQ(charts().size(), 4);
    omb::ChartControl *region = charts().at(3)->ChartFX1();
    ASSERT_EQ(region->seriesCount(), 1);
    ASSERT_EQ(region->pointCount(), 3);
    EXPECT_EQ(region->seriesLegend(0), "2023");
    EXPECT_EQ(region->pointLegend(0), "North");
    EXPECT_DOUBLE_EQ(region->value(0, 1), 5);
    w->grid()->setRow(1);
    trigger(w, "mnuGraphCurrentRow");
    EXPECT_EQ(charts().size(), 4) << "after Selected Region the shared window is filled again";
    // The title now names row 2023, which shows the region window itself was redrawn.
    EXPECT_EQ(region->title(omb::ChartControl::TitleTop), "YR 2023 by REGION");

    flushDeletes();
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/crosstab-charts.png"));

    // Two dimensions have no Z list: the chart over Z has no series, but is shown.
    trigger(w, "mnuGraphZAxisRow");
    ASSERT_EQ(charts().size(), 5);
    EXPECT_EQ(charts().at(4)->ChartFX1()->seriesCount(), 0);
    EXPECT_EQ(charts().at(4)->ChartFX1()->pointCount(), 4);
    EXPECT_TRUE(charts().at(4)->isVisible());
}

TEST_F(f3dBrowseTest, ChartsIncludingZ)
{
    f3dBrowse *w = browse(kSales, 1, "REGION", "YR", "PRODUCT", { "AMOUNT" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // Layer B with row percentages and the cursor on 2023 / North: Z Axis Row gathers that row
    // from every layer.
    w->selectZ(1);
    trigger(w, "mnuCalcPctX");
    w->grid()->setRow(1);
    w->grid()->setCol(2);
    trigger(w, "mnuGraphZAxisRow");
    ASSERT_EQ(charts().size(), 1);
    omb::ChartControl *rows = charts().at(0)->ChartFX1();
    ASSERT_EQ(rows->seriesCount(), 2) << "one series per Z value";
    EXPECT_EQ(rows->seriesLegend(0), "A");
    EXPECT_EQ(rows->seriesLegend(1), "B");
    EXPECT_EQ(rows->title(omb::ChartControl::TitleTop), "YR 2023 by REGION");
    // Layer A, 2023: 10 and 5 of 15; layer B: 7 and 20 of 27 (percentages, rounded).
    EXPECT_DOUBLE_EQ(rows->value(0, 1), 67);
    // Series 1, point 0 is layer B's NULL region: 7 / 27 = 25.9, rounded to 26.
    EXPECT_DOUBLE_EQ(rows->value(1, 0), 26);
    // The sheet is as it was: the same layer and cell.
    EXPECT_EQ(w->zList()->currentIndex(), 1);
    EXPECT_EQ(w->grid()->row(), 1);
    EXPECT_EQ(w->grid()->col(), 2);

    // Current Column over Z takes North from each layer; layer A 2023 is 10 / 15 = 66.67, kept
    // unrounded here unlike the row chart.
    trigger(w, "mnuGraphCurrentColumnZ");
    ASSERT_EQ(charts().size(), 2) << "a private window each time";
    omb::ChartControl *columns = charts().at(1)->ChartFX1();
    ASSERT_EQ(columns->seriesCount(), 2);
    ASSERT_EQ(columns->pointCount(), 2);
    EXPECT_NEAR(columns->value(0, 0), 66.67, 1e-9) << "kept as a real number";

    // With the cursor on the heading row no row chart is made; Entire Grid Z and Edit Macro make
    // none either.
    w->grid()->setRow(0);
    trigger(w, "mnuGraphZAxisRow");
    EXPECT_EQ(charts().size(), 2) << "nothing for the heading row";
    trigger(w, "mnuGraphEntireGridZ");
    trigger(w, "mnuEditMacro");
    EXPECT_EQ(charts().size(), 2);
    EXPECT_FALSE(w->menuAction("mnuGraphSelRegionZ")->isEnabled());
}

TEST_F(f3dBrowseTest, EmptyResultSaysSoAndLeavesAnEmptyWindow)
{
    // The answer is scripted before the browse starts, because the empty-result notice comes up
    // during the load.
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    f3dBrowse *w = browse(kSales + " where 1 = 0", 0, "REGION", "YR", QString(), { "AMOUNT" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().first().text, "No records in result set...");
    EXPECT_EQ(prompt.questions().first().title, "Information");
    EXPECT_EQ(shownError(), qMakePair(QString(), QString())) << "an empty result is no error";
    // Only the heading row remains, yet the window exists and the aggregate menu is still built.
    EXPECT_EQ(w->grid()->rows(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    EXPECT_EQ(w->statusPanel(2), "Rows: 0");
    EXPECT_EQ(w->menuAction("mnuDRS_1")->text(), "AMOUNT");
}

TEST_F(f3dBrowseTest, LoadShowsRowsEveryHundredAndItsTime)
{
    // 250 rows crossed by n mod 3 and n mod 2, enough to pass the 100 and 200 marks during the
    // load.
    Browse3dSetup *setup = startBrowse(
        QStringLiteral("select mod(n, 3) as x, mod(n, 2) as y, n as v from generate_series(1, 250) as g(n)"));
    ASSERT_NE(setup, nullptr) << errors.join("; ").toStdString();
    QStringList seen;
    QList<QPointer<f3dBrowse>> windows;
    // The window appears as the load starts: watch it through the registry.
    Windows::registerFactory<ICrossTabWindow>(
        [&]() -> ICrossTabWindow * {
            // The injected window yields after every row and reports a fixed time; its hook
            // records each distinct row count that status panel 2 shows as the load goes.
            auto *w = new f3dBrowse;
            w->setYieldInterval(0);
            w->setLoadClock([] { return 1234.5; });
            w->setYieldHook([w, &seen](qint64) {
                if (!seen.contains(w->statusPanel(2)))
                    seen << w->statusPanel(2);
            });
            windows << w;
            return w;
        },
        &owner);
    f3dBrowse *w = configure(setup, 0, "X", "Y", QString(), { "V" });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(seen.contains("Rows: 100")) << seen.join(",").toStdString();
    EXPECT_TRUE(seen.contains("Rows: 200"));
    EXPECT_EQ(w->statusPanel(2), "Rows: 250");
    EXPECT_EQ(w->statusPanel(1), "Complete!");
    // The fixed clock value 1234.5 prints with grouping and two decimals.
    EXPECT_EQ(w->statusPanel(3), "Time: 1,234.50");
    // Row 3, column 4 is the grand total: 1 + ... + 250 = 250 * 251 / 2 = 31,375.
    EXPECT_EQ(sheet(*w->grid()).at(3).at(4), "31,375") << "the sum of 1 .. 250";
}

TEST_F(f3dBrowseTest, ClosingTheWindowWhileLoadingStopsTheRead)
{
    // 5000 rows leave the read still running when the hook acts at row 300.
    Browse3dSetup *setup = startBrowse(
        QStringLiteral("select mod(n, 3) as x, mod(n, 2) as y, n as v from generate_series(1, 5000) as g(n)"));
    ASSERT_NE(setup, nullptr) << errors.join("; ").toStdString();
    QPointer<f3dBrowse> window;
    bool secondOkRefused = false;
    Windows::registerFactory<ICrossTabWindow>(
        [&]() -> ICrossTabWindow * {
            auto *w = new f3dBrowse;
            window = w;
            w->setYieldInterval(0);
            w->setYieldHook([w, setup, &secondOkRefused](qint64 rows) {
                if (rows == 300) {
                    // A second OK while the rows load reaches nothing.
                    QTest::mouseClick(setup->findChild<QPushButton *>("Command4"), Qt::LeftButton);
                    // A single f3dBrowse in the main frame means the second OK made no new window.
                    secondOkRefused = childWindows<f3dBrowse>(Ombrix40MainMod::MainFrame).size() == 1;
                    EXPECT_TRUE(w->loading());
                    for (const char *menu : { "mnuSort", "mnuRotate", "mnuCalculations", "mnuGraph", "mnuEdit" })
                        EXPECT_FALSE(w->findChild<QMenu *>(menu)->menuAction()->isEnabled())
                            << menu << ": the sheet's commands wait for the load";
                    subWindowOf(w)->close();
                }
            });
            return w;
        },
        &owner);
    QPointer<Browse3dSetup> setupAlive = setup;
    configure(setup, 0, "X", "Y", QString(), { "V" });
    flushDeletes();
    EXPECT_TRUE(secondOkRefused);
    EXPECT_FALSE(window) << "the window closed once the read stopped";
    EXPECT_FALSE(setupAlive) << "the setup dialog went as well";
    EXPECT_TRUE(childWindows<f3dBrowse>(frame).isEmpty());
}

TEST_F(f3dBrowseTest, TheSheetFillsRowByRowWithEventsAndACloseWaitsForIt)
{
    // 3 X values by 400 Y values: the fill lets events run after each row
    // (yield interval 0), shows how far it is, keeps the sheet's commands off,
    // and a close asked for meanwhile ends the fill and then the window.
    const QString sql
        = QStringLiteral("select mod(n, 3) as x, n / 3 as y, n as v from generate_series(0, 1199) as g(n)");
    // window tracks the injected window, so its deletion after the close can be seen.
    QPointer<f3dBrowse> window;
    Windows::registerFactory<ICrossTabWindow>(
        [&]() -> ICrossTabWindow * {
            auto *w = new f3dBrowse;
            window = w;
            w->setYieldInterval(0);
            return w;
        },
        &owner);
    f3dBrowse *w = browse(sql, 0, "X", "Y", QString(), { "V" });
    ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
    // 402 rows are the heading, Y = 0 .. 399 and Total; the grand total is 0 + ... + 1199 = 1199 *
    // 1200 / 2 = 719,400.
    ASSERT_EQ(w->grid()->rows(), 402);
    EXPECT_EQ(w->grid()->textMatrix(400, 3), "1,199") << "row Y = 399 holds 1197 + 1198 + 1199 in its total";
    EXPECT_EQ(w->grid()->textMatrix(401, 4), "719,400");

    QString statusDuringFill;
    bool commandsOffDuringFill = false;
    // Queued before the trigger, this runs only when the refill yields to events, so it sees the
    // sheet mid-fill and asks for the close at that point.
    QTimer::singleShot(0, w, [&] {
        statusDuringFill = window->statusPanel(1);
        commandsOffDuringFill = !window->findChild<QMenu *>("mnuCalculations")->menuAction()->isEnabled();
        subWindowOf(window)->close();
        EXPECT_TRUE(window) << "the close waits for the fill";
    });
    trigger(w, "mnuCalcPctX");
    // trigger returns only after the fill has ended, by which time the timer has run.
    EXPECT_TRUE(statusDuringFill.startsWith("Drawing Sheet... ")) << statusDuringFill.toStdString();
    EXPECT_TRUE(statusDuringFill.endsWith(" of 401 rows")) << statusDuringFill.toStdString();
    EXPECT_TRUE(commandsOffDuringFill);
    flushDeletes();
    EXPECT_FALSE(window) << "the window closed once the fill stopped";
}

TEST_F(f3dBrowseTest, ASheetTooLargeIsRefusedUntilASwapMakesItFit)
{
    Browse3dSetup *setup = startBrowse(kSales);
    ASSERT_NE(setup, nullptr) << errors.join("; ").toStdString();
    Windows::registerFactory<ICrossTabWindow>(
        []() -> ICrossTabWindow * {
            auto *w = new f3dBrowse;
            // A cap of 20 cells makes the first sheet too large.
            w->setMaxSheetCells(20);
            return w;
        },
        &owner);
    // REGION (4 values) by YR (2): 6 columns by 4 rows, 24 cells.
    f3dBrowse *w = configure(setup, 1, "REGION", "YR", "PRODUCT", { "AMOUNT" });
    // 6 columns are heading, #NULL#, North, South, West and Total; 4 rows are heading, 2023, 2024
    // and Total; 24 cells is over the cap of 20.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->sheetTooLarge());
    EXPECT_EQ(shownError().first, "Drawing Sheet");
    EXPECT_TRUE(shownError().second.startsWith("A sheet of 6 columns by 4 rows is more than 20 cells."))
        << shownError().second.toStdString();
    EXPECT_EQ(w->grid()->rows(), 1);
    EXPECT_EQ(w->grid()->cols(), 1);
    // These commands are enabled but touch nothing while the sheet is empty; the row-percentage
    // view chosen here stays in effect.
    trigger(w, "mnuCalcPctX");
    trigger(w, "mnuSortRowsCCD");
    trigger(w, "mnuCalcFindMax");
    EXPECT_EQ(w->grid()->rows(), 1) << "the commands leave the empty sheet alone";

    // product (2 values) into X: 4 columns by 4 rows.
    trigger(w, "mnuRotateZX");
    // After the Z and X swap the sheet is 4 by 4, 16 cells. Layer #NULL# 2023 has only B with 7,
    // so the row percentages read .00 and 100.00.
    EXPECT_FALSE(w->sheetTooLarge());
    EXPECT_EQ(sheet(*w->grid()).at(0), QStringList({ "", "A", "B", "Total" }));
    EXPECT_EQ(sheet(*w->grid()).at(1), QStringList({ "2023", ".00", "100.00", "7" }))
        << "the view chosen meanwhile applies, in the first layer (#NULL#)";
}
