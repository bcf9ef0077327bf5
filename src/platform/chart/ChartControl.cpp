/*
 * A widget that keeps a grid of values, indexed by series and point, and draws it as a bar,
 * stacked bar, line, area or pie chart. A caller calls openData to size the grid, then calls
 * setCurrentSeries and setValue to fill it, and finally calls closeData to draw it. Legend,
 * axis-maximum, label and type setters redraw at once only while the grid is closed. While it is
 * open, their effect waits for closeData. Every bad index, axis or state is thrown as one OmbError
 * through invalid(). Right-clicking opens a menu that switches the chart type.
 */
#include "ChartControl.h"

#include <ombRuntime/OmbError.h>

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace omb {

namespace {

constexpr long kInvalidPropertyValue = 380;
// More series than this make a legend that hides the chart.
constexpr int kMaxLegendEntries = 30;

// Range, axis and closed-table errors all end here, so callers see one error code with the message
// prefixed "Invalid property value: ".
[[noreturn]] void invalid(const QString &what)
{
    throw OmbError(kInvalidPropertyValue, QStringLiteral("ChartFX"), QStringLiteral("Invalid property value: ") + what);
}

} // namespace

// The QChartView takes ownership of m_chart. The view and the menu are children of this widget.
ChartControl::ChartControl(QWidget *parent)
    : QWidget(parent)
    , m_chart(new QChart)
    , m_view(new QChartView(m_chart, this))
    , m_typeMenu(new QMenu(this))
{
    m_view->setObjectName(QStringLiteral("chartView"));
    m_typeMenu->setObjectName(QStringLiteral("mnuChartType"));
    m_typeMenu->setTitle(tr("Chart Type"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    auto *group = new QActionGroup(this);
    // The QActionGroup keeps one type checked. Each action's data holds the enum value that
    // setChartType compares against.
    for (ChartType type : { ChartType::Bar, ChartType::StackedBar, ChartType::Line, ChartType::Area, ChartType::Pie }) {
        QAction *action = m_typeMenu->addAction(chartTypeName(type));
        // The spaces are stripped from the object name, so "Stacked Bar" gives
        // "mnuChartTypeStackedBar".
        action->setObjectName(QStringLiteral("mnuChartType") + chartTypeName(type).remove(QLatin1Char(' ')));
        action->setCheckable(true);
        action->setChecked(type == m_type);
        action->setData(int(type));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, type] { setChartType(type); });
    }

    m_view->setRenderHint(QPainter::Antialiasing);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // Drawing the empty grid shows axes before any data arrives.
    draw();
}

ChartControl::~ChartControl() = default;

QString ChartControl::chartTypeName(ChartType type)
{
    switch (type) {
    case ChartType::Bar:
        return tr("Bar");
    case ChartType::StackedBar:
        return tr("Stacked Bar");
    case ChartType::Line:
        return tr("Line");
    case ChartType::Area:
        return tr("Area");
    case ChartType::Pie:
        return tr("Pie");
    }
    // This is reached only for a value outside the five listed types.
    return {};
}

void ChartControl::checkSeries(int series) const
{
    if (!m_table.validSeries(series))
        invalid(QStringLiteral("series %1 of %2").arg(series).arg(m_table.seriesCount()));
}

void ChartControl::checkPoint(int point) const
{
    if (!m_table.validPoint(point))
        invalid(QStringLiteral("point %1 of %2").arg(point).arg(m_table.pointCount()));
}

// Zero series or points are accepted. openData resets the current series to 0 and drops any
// explicit axis maximum, but nothing is redrawn until closeData.
void ChartControl::openData(int series, int points)
{
    if (series < 0 || points < 0)
        invalid(QStringLiteral("a table of %1 series and %2 points").arg(series).arg(points));
    m_table.reset(series, points);
    m_currentSeries = 0;
    m_axisMaximumSet = false;
    m_open = true;
}

void ChartControl::closeData()
{
    // Closing the grid is what shows the newly filled values.
    m_open = false;
    draw();
}

void ChartControl::setCurrentSeries(int series)
{
    checkSeries(series);
    m_currentSeries = series;
}

void ChartControl::setValue(int point, double value)
{
    if (!m_open)
        invalid(QStringLiteral("a value while the value table is closed"));
    // The current series is checked again here, because openData with zero series leaves
    // m_currentSeries at 0, which is not a valid series.
    checkSeries(m_currentSeries);
    checkPoint(point);
    m_table.setValue(m_currentSeries, point, value);
}

double ChartControl::value(int point) const
{
    return value(m_currentSeries, point);
}

double ChartControl::value(int series, int point) const
{
    checkSeries(series);
    checkPoint(point);
    return m_table.value(series, point);
}

void ChartControl::setSeriesLegend(int series, const QString &text)
{
    checkSeries(series);
    m_table.setSeriesLegend(series, text);
    if (!m_open)
        draw();
}

QString ChartControl::seriesLegend(int series) const
{
    checkSeries(series);
    return m_table.seriesLegend(series);
}

void ChartControl::setPointLegend(int point, const QString &text)
{
    checkPoint(point);
    m_table.setPointLegend(point, text);
    if (!m_open)
        draw();
}

QString ChartControl::pointLegend(int point) const
{
    checkPoint(point);
    return m_table.pointLegend(point);
}

void ChartControl::setTitle(int position, const QString &text)
{
    // Any position key is stored, but applyTitles reads only the top, value-axis and category-axis
    // keys. Titles are applied without a full redraw.
    m_titles.insert(position, text);
    applyTitles();
}

void ChartControl::setAxisMaximum(int axis, double maximum)
{
    if (axis != 0)
        invalid(QStringLiteral("axis %1").arg(axis));
    // This fixes the upper bound at the next draw and turns off nice-number rounding.
    m_axisMaximumSet = true;
    m_axisMaximum = maximum;
    if (!m_open)
        draw();
}

double ChartControl::axisMaximum(int axis) const
{
    if (axis != 0)
        invalid(QStringLiteral("axis %1").arg(axis));
    // This prefers the drawn axis, whose rounded range can differ from the grid's maximum. A pie
    // chart has no axis, so it falls back.
    if (const auto axes = m_chart->axes(Qt::Vertical); !axes.isEmpty())
        if (auto *valueAxis = qobject_cast<QValueAxis *>(axes.first()))
            return valueAxis->max();
    return m_axisMaximumSet ? m_axisMaximum : m_table.maximum();
}

void ChartControl::setPointLabels(bool on)
{
    m_pointLabels = on;
    if (!m_open)
        draw();
}

void ChartControl::setChartType(ChartType type)
{
    m_type = type;
    // The menu is kept in step when the type is set from code instead of from the menu.
    for (QAction *action : m_typeMenu->actions())
        action->setChecked(action->data().toInt() == int(type));
    if (!m_open)
        draw();
}

void ChartControl::contextMenuEvent(QContextMenuEvent *event)
{
    m_typeMenu->popup(event->globalPos());
    event->accept();
}

// Category axes drop repeated names; the same text twice (two empty row
// headings, two "#NULL#") still needs a place each.
QStringList ChartControl::categories() const
{
    QStringList names;
    QSet<QString> seen;
    names.reserve(m_table.pointCount());
    for (int p = 0; p < m_table.pointCount(); ++p) {
        QString name = m_table.pointLegend(p);
        // A zero-width space is appended until the name is unique. For example, three empty
        // legends become "", one space and two spaces.
        while (seen.contains(name))
            name += QChar(0x200B);
        seen.insert(name);
        names << name;
    }
    return names;
}

void ChartControl::applyTitles()
{
    m_chart->setTitle(m_titles.value(TitleTop));
    for (QAbstractAxis *axis : m_chart->axes(Qt::Vertical))
        if (qobject_cast<QValueAxis *>(axis))
            axis->setTitleText(m_titles.value(TitleValueAxis));
    for (QAbstractAxis *axis : m_chart->axes(Qt::Horizontal))
        axis->setTitleText(m_titles.value(TitleCategoryAxis));
}

void ChartControl::draw()
{
    // The chart is rebuilt from scratch on every draw.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        // removeAxis gives up ownership of the axis, so it is deleted here.
        delete axis;
    }
    const int seriesCount = m_table.seriesCount();
    const int pointCount = m_table.pointCount();
    // The legend is hidden for an empty grid and for more than 30 series.
    m_chart->legend()->setVisible(seriesCount > 0 && seriesCount <= kMaxLegendEntries);

    // A pie has no axes, so it returns before they are created.
    if (m_type == ChartType::Pie) {
        drawPie();
        applyTitles();
        emit drawn();
        return;
    }

    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories());
    auto *valueAxis = new QValueAxis;
    m_chart->addAxis(categoryAxis, Qt::AlignBottom);
    m_chart->addAxis(valueAxis, Qt::AlignLeft);

    QList<QAbstractSeries *> drawnSeries;
    if (m_type == ChartType::Bar || m_type == ChartType::StackedBar) {
        QAbstractBarSeries *bars = m_type == ChartType::Bar ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                            : static_cast<QAbstractBarSeries *>(new QStackedBarSeries);
        // Each series becomes one QBarSet, and each of its points goes into one category.
        for (int s = 0; s < seriesCount; ++s) {
            auto *set = new QBarSet(m_table.seriesLegend(s));
            for (int p = 0; p < pointCount; ++p)
                set->append(m_table.value(s, p));
            bars->append(set);
        }
        bars->setLabelsVisible(m_pointLabels);
        drawnSeries << bars;
    } else {
        for (int s = 0; s < seriesCount; ++s) {
            auto *line = new QLineSeries;
            line->setName(m_table.seriesLegend(s));
            for (int p = 0; p < pointCount; ++p)
                line->append(p, m_table.value(s, p));
            line->setPointLabelsVisible(m_pointLabels);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            if (m_type == ChartType::Line) {
                drawnSeries << line;
            } else {
                // The area uses the line as its upper edge and takes the line's name.
                auto *area = new QAreaSeries(line);
                area->setName(line->name());
                area->setPointLabelsVisible(m_pointLabels);
                drawnSeries << area;
            }
        }
    }
    for (QAbstractSeries *series : drawnSeries) {
        m_chart->addSeries(series);
        series->attachAxis(categoryAxis);
        series->attachAxis(valueAxis);
    }

    // Both bounds start at zero, so zero always lies inside the range.
    double lower = 0.0, upper = 0.0;
    if (m_type == ChartType::StackedBar) {
        for (int p = 0; p < pointCount; ++p) {
            double up = 0.0, down = 0.0;
            for (int s = 0; s < seriesCount; ++s)
                (m_table.value(s, p) >= 0 ? up : down) += m_table.value(s, p);
            upper = std::max(upper, up);
            lower = std::min(lower, down);
        }
    } else {
        lower = std::min(0.0, m_table.minimum());
        upper = std::max(0.0, m_table.maximum());
    }
    if (m_axisMaximumSet) {
        // Only the upper bound is overridden; the lower bound still comes from the data.
        upper = m_axisMaximum;
    }
    // An all-zero grid, or an explicit maximum at or below the lower bound, gives the range
    // lower..lower+1. For example, all zeros give 0..1.
    if (upper <= lower)
        upper = lower + 1.0;
    valueAxis->setRange(lower, upper);
    // Rounding would move an explicit maximum, so it is applied only when no maximum was set.
    if (!m_axisMaximumSet)
        valueAxis->applyNiceNumbers();
    applyTitles();
    emit drawn();
}

// A pie shows one series, the first; negative values have no slice.
void ChartControl::drawPie()
{
    // With no series, the chart stays empty.
    if (m_table.seriesCount() == 0)
        return;
    auto *pie = new QPieSeries;
    pie->setName(m_table.seriesLegend(0));
    for (int p = 0; p < m_table.pointCount(); ++p) {
        // A negative value becomes a zero-sized slice, but its label is kept.
        QPieSlice *slice = pie->append(m_table.pointLegend(p), std::max(0.0, m_table.value(0, p)));
        slice->setLabelVisible(m_pointLabels);
    }
    m_chart->addSeries(pie);
}

} // namespace omb
