/*
 * Drives a ChartControl through its fill sequence and checks the Qt Charts objects it builds. The
 * sequence is openData, then per series setCurrentSeries, legends and setValue, then closeData. A
 * bar chart puts one bar set per series into a single QBarSeries, takes its categories from the
 * point legends and scales a value axis to the data. Each test reads back the control's own
 * accessors and the QChart's series, axes and legend after closeData. Other tests cover
 * out-of-range positions raising OmbError, an empty table, repeated legends, chart types chosen
 * from the type menu, and value labels.
 */
#include "ChartControl.h"
#include <ombRuntime/OmbError.h>

#include <QAction>
#include <QMenu>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

using omb::ChartControl;

namespace {

// Takes the first vertical axis and casts it; null when the chart has none or it is not a
// QValueAxis, so callers assert non-null before use.
QValueAxis *valueAxis(const ChartControl &chart)
{
    const auto axes = chart.chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

// Same as valueAxis for the first horizontal axis, expected to be a QBarCategoryAxis built from
// the point legends.
QBarCategoryAxis *categoryAxis(const ChartControl &chart)
{
    const auto axes = chart.chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
}

// Two series of three points: the shape the cross-tab's graphs fill.
void fillTwoByThree(ChartControl &chart)
{
    // Values follow 10*(s+1)+p: series 0 holds 10, 11, 12 and series 1 holds 20, 21, 22, and the
    // tests recompute this formula.
    chart.openData(2, 3);
    chart.setTitle(ChartControl::TitleTop, "AMOUNT by REGION");
    for (int s = 0; s < 2; ++s) {
        // setValue writes into the series chosen here, so it has to be set before that series'
        // points are filled.
        chart.setCurrentSeries(s);
        chart.setSeriesLegend(s, s == 0 ? "North" : "South");
        for (int p = 0; p < 3; ++p) {
            chart.setValue(p, 10.0 * (s + 1) + p);
            chart.setPointLegend(p, QString("P%1").arg(p));
        }
    }
    // Every check on chart() in the tests comes after this call.
    chart.closeData();
}

} // namespace

// gtest builds a new fixture per test, so each test starts from a freshly constructed
// ChartControl.
class ChartControlTest : public ::testing::Test
{
protected:
    ChartControl chart;
};

TEST_F(ChartControlTest, ValueTableDrawsOneBarSetPerSeries)
{
    fillTwoByThree(chart);
    EXPECT_EQ(chart.seriesCount(), 2);
    EXPECT_EQ(chart.pointCount(), 3);
    EXPECT_EQ(chart.chart()->title(), "AMOUNT by REGION");
    EXPECT_EQ(chart.title(ChartControl::TitleTop), "AMOUNT by REGION");
    // A bar chart holds all table series in one QBarSeries, so the QChart has one series and its
    // bar sets are the table's series.
    ASSERT_EQ(chart.chart()->series().size(), 1);
    auto *bars = qobject_cast<QBarSeries *>(chart.chart()->series().first());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets().at(0)->label(), "North");
    EXPECT_EQ(bars->barSets().at(1)->label(), "South");
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p) {
            EXPECT_DOUBLE_EQ(bars->barSets().at(s)->at(p), 10.0 * (s + 1) + p);
            EXPECT_DOUBLE_EQ(chart.value(s, p), 10.0 * (s + 1) + p);
        }
    ASSERT_NE(categoryAxis(chart), nullptr);
    EXPECT_EQ(categoryAxis(chart)->categories(), QStringList({ "P0", "P1", "P2" }));
    ASSERT_NE(valueAxis(chart), nullptr);
    // The largest value is 22 (series 1, point 2: 10*2+2); the axis has to cover 0 and reach at
    // least that.
    EXPECT_LE(valueAxis(chart)->min(), 0.0);
    EXPECT_GE(valueAxis(chart)->max(), 22.0);
    // With two named series the legend shows; the empty-table test expects it hidden.
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
}

TEST_F(ChartControlTest, ValueReadsBackFromTheCurrentSeries)
{
    chart.openData(2, 2);
    chart.setCurrentSeries(1);
    chart.setValue(1, 7.5);
    // The one-argument value() reads the current series, so it sees the 7.5 just written.
    EXPECT_DOUBLE_EQ(chart.value(1), 7.5);
    chart.setCurrentSeries(0);
    // Series 0 was never written at point 1 and reads back as 0.
    EXPECT_DOUBLE_EQ(chart.value(1), 0.0);
    chart.closeData();
    // After closeData the two-argument form addresses series and point directly, whatever series
    // is current.
    EXPECT_DOUBLE_EQ(chart.value(1, 1), 7.5);
}

TEST_F(ChartControlTest, AxisMaximumHoldsUntilTheNextTable)
{
    chart.openData(1, 2);
    chart.setValue(0, 3);
    chart.setValue(1, 45);
    chart.closeData();
    // Set after closeData, the maximum overrides the axis range that closeData worked out.
    chart.setAxisMaximum(0, 45);
    ASSERT_NE(valueAxis(chart), nullptr);
    EXPECT_DOUBLE_EQ(valueAxis(chart)->max(), 45.0);
    EXPECT_DOUBLE_EQ(chart.axisMaximum(0), 45.0);

    // A maximum of 0 (every value 0 or below) still gives the axis a length.
    chart.setAxisMaximum(0, 0);
    // Only the axis having a length is required, not any particular maximum.
    EXPECT_GT(valueAxis(chart)->max(), valueAxis(chart)->min());

    // The next table scales itself: a kept maximum would cut its bars off.
    chart.openData(1, 1);
    chart.setValue(0, 1000);
    chart.closeData();
    // 1000 lies far above the 45 set earlier, so a maximum kept from the last table would show
    // here.
    EXPECT_GE(valueAxis(chart)->max(), 1000.0);
}

TEST_F(ChartControlTest, NegativeValuesExtendTheAxisBelowZero)
{
    chart.openData(1, 2);
    chart.setValue(0, -40);
    chart.setValue(1, 5);
    chart.closeData();
    ASSERT_NE(valueAxis(chart), nullptr);
    // The axis minimum has to reach the lowest value, not stop at 0.
    EXPECT_LE(valueAxis(chart)->min(), -40.0);
    EXPECT_GE(valueAxis(chart)->max(), 5.0);
}

TEST_F(ChartControlTest, PositionsOutsideTheTableRaiseInvalidPropertyValue)
{
    // Each case pairs a label for the failure message with a lambda that captures chart by
    // reference.
    struct Case
    {
        const char *what;
        std::function<void()> call;
    };
    // The table is 2 by 3, so series 0-1 and points 0-2 are valid; each case steps just past one
    // bound, and reads, legends, axis numbers and openData itself are checked too.
    chart.openData(2, 3);
    const Case cases[] = {
        { "series past the end", [&] { chart.setCurrentSeries(2); } },
        { "negative series", [&] { chart.setCurrentSeries(-1); } },
        { "point past the end", [&] { chart.setValue(3, 1); } },
        { "negative point", [&] { chart.setPointLegend(-1, "x"); } },
        { "legend of a missing series", [&] { chart.setSeriesLegend(5, "x"); } },
        { "read past the end", [&] { (void)chart.value(0, 3); } },
        { "axis other than 0", [&] { chart.setAxisMaximum(1, 3); } },
        { "negative table", [&] { chart.openData(-1, 2); } },
    };
    for (const Case &c : cases) {
        try {
            c.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const OmbError &e) {
            // Every out-of-range case has to carry the same error number.
            EXPECT_EQ(e.number(), 380) << c.what;
        }
    }
    chart.closeData();
    // Once the table is closed, even an in-range point is refused.
    EXPECT_THROW(chart.setValue(0, 1), OmbError) << "a value after the table closed";
}

TEST_F(ChartControlTest, EmptyTableDrawsAnEmptyChart)
{
    // Zero series by four points: a point legend is still accepted, but the bar series gets no
    // sets and the legend is hidden.
    chart.openData(0, 4);
    chart.setPointLegend(3, "D");
    chart.closeData();
    ASSERT_EQ(chart.chart()->series().size(), 1);
    EXPECT_EQ(qobject_cast<QBarSeries *>(chart.chart()->series().first())->count(), 0);
    EXPECT_FALSE(chart.chart()->legend()->isVisible());
}

TEST_F(ChartControlTest, RepeatedPointLegendsKeepAPlaceEach)
{
    chart.openData(1, 3);
    for (int p = 0; p < 3; ++p)
        chart.setPointLegend(p, "#NULL#");
    chart.closeData();
    ASSERT_NE(categoryAxis(chart), nullptr);
    EXPECT_EQ(categoryAxis(chart)->count(), 3);
    EXPECT_EQ(chart.pointLegend(2), "#NULL#");
}

TEST_F(ChartControlTest, ChartTypesFromTheContextMenu)
{
    fillTwoByThree(chart);
    struct Case
    {
        const char *action;
        ChartControl::ChartType type;
        std::function<void(const QList<QAbstractSeries *> &)> check;
    };
    // Line and Area give one QAbstractSeries per table series (two here); StackedBar, Pie and Bar
    // give one, and Bar comes last so the loop switches away from it before switching back.
    const Case cases[] = {
        { "mnuChartTypeLine", ChartControl::ChartType::Line,
            [](const QList<QAbstractSeries *> &series) {
                ASSERT_EQ(series.size(), 2);
                auto *line = qobject_cast<QLineSeries *>(series.at(1));
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->name(), "South");
                EXPECT_EQ(line->count(), 3);
                // South's third point is 10*2+2 = 22.
                EXPECT_DOUBLE_EQ(line->at(2).y(), 22.0);
            } },
        { "mnuChartTypeArea", ChartControl::ChartType::Area,
            [](const QList<QAbstractSeries *> &series) {
                ASSERT_EQ(series.size(), 2);
                auto *area = qobject_cast<QAreaSeries *>(series.at(0));
                ASSERT_NE(area, nullptr);
                // The area's upper line carries North's second point, 10*1+1 = 11.
                EXPECT_DOUBLE_EQ(area->upperSeries()->at(1).y(), 11.0);
            } },
        { "mnuChartTypeStackedBar", ChartControl::ChartType::StackedBar,
            [](const QList<QAbstractSeries *> &series) {
                ASSERT_EQ(series.size(), 1);
                EXPECT_NE(qobject_cast<QStackedBarSeries *>(series.at(0)), nullptr);
            } },
        { "mnuChartTypePie", ChartControl::ChartType::Pie,
            [](const QList<QAbstractSeries *> &series) {
                ASSERT_EQ(series.size(), 1);
                auto *pie = qobject_cast<QPieSeries *>(series.at(0));
                ASSERT_NE(pie, nullptr);
                // The pie has a slice per point with the point legends as labels; slice 2 is worth
                // 12, series 0's value at point 2, not series 1's 22.
                ASSERT_EQ(pie->count(), 3);
                EXPECT_EQ(pie->slices().at(2)->label(), "P2");
                EXPECT_DOUBLE_EQ(pie->slices().at(2)->value(), 12.0);
            } },
        { "mnuChartTypeBar", ChartControl::ChartType::Bar,
            [](const QList<QAbstractSeries *> &series) {
                ASSERT_EQ(series.size(), 1);
                EXPECT_NE(qobject_cast<QBarSeries *>(series.at(0)), nullptr);
            } },
    };
    for (const Case &c : cases) {
        // Looked up by object name, first among the menu's children and then in its actions list,
        // because an action added to a menu need not be its child.
        auto *action = chart.typeMenu()->findChild<QAction *>(c.action);
        if (!action) {
            for (QAction *a : chart.typeMenu()->actions())
                if (a->objectName() == c.action)
                    action = a;
        }
        ASSERT_NE(action, nullptr) << c.action;
        action->trigger();
        EXPECT_EQ(chart.chartType(), c.type) << c.action;
        // The triggered action stays checked, so the menu marks the current type.
        EXPECT_TRUE(action->isChecked()) << c.action;
        SCOPED_TRACE(c.action);
        c.check(chart.chart()->series());
        // The title has to survive every rebuild of the series.
        EXPECT_EQ(chart.chart()->title(), "AMOUNT by REGION");
    }
}

TEST_F(ChartControlTest, PointLabelsShowTheValues)
{
    // Switched on before the fill, so it must apply to the bars built at closeData.
    chart.setPointLabels(true);
    fillTwoByThree(chart);
    auto *bars = qobject_cast<QBarSeries *>(chart.chart()->series().first());
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->isLabelsVisible());
    chart.setPointLabels(false);
    // The series is looked up again after the change rather than reusing the earlier pointer.
    bars = qobject_cast<QBarSeries *>(chart.chart()->series().first());
    ASSERT_NE(bars, nullptr);
    EXPECT_FALSE(bars->isLabelsVisible());
}
