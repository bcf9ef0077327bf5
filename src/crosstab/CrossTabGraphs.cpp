/*
 * Builds the cross-tab window's Edit and Graph menus and carries out their actions, reading only
 * the texts shown in f3dBrowse's grid. Row 0 and column 0 hold headings, which become titles and
 * legends; data runs from 1, so a row chart takes columns 1 .. XCount and a column chart takes
 * rows 1 .. YCount. Each chart is filled between openData and closeData and then shown, with cell
 * texts turned into numbers through CrossTabText.
 */
#include "CrossTabGraphs.h"

#include "ChartControl.h"
#include "CrossTabText.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "IChartWindow.h"
#include "f3dBrowse.h"
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>

namespace {

// Where a chart window that is not maximised is moved; the Selected Region chart moves there in
// every case.
constexpr int kChartTop = 20;
constexpr int kChartLeft = 20;

// A step of a chart that may fail (a position the control refuses) is skipped
// and the chart goes on.
template <typename F> void tryStep(F &&step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

} // namespace

CrossTabGraphs::CrossTabGraphs(f3dBrowse &window)
    : m_window(window)
{
}

void CrossTabGraphs::buildMenu(QMenu *graph, const AddItem &addItem)
{
    // Adds a named action and, when a handler is given, connects it to that member. The action is
    // the connection's context, so the connection ends with the action, but `this` must outlive
    // every action.
    auto item = [&](const char *name, const char *caption, void (CrossTabGraphs::*handler)()) {
        QAction *a = addItem(graph, name, QString::fromLatin1(caption));
        if (handler)
            QObject::connect(a, &QAction::triggered, a, [this, handler] { (this->*handler)(); });
        return a;
    };
    item("mnuGraphCurrentRow", "Current Row", &CrossTabGraphs::CurrentRow);
    item("mnuGraphZAxisRow", "Current Row Including Z", &CrossTabGraphs::CurrentRowIncludingZ);
    graph->addSeparator();
    item("mnuGraphCurrentColumn", "Current Column", &CrossTabGraphs::CurrentColumn);
    item("mnuGraphCurrentColumnZ", "Current Column Including Z", &CrossTabGraphs::CurrentColumnIncludingZ);
    graph->addSeparator();
    item("mnuGraphEntireGridXY", "Entire Grid", &CrossTabGraphs::EntireGrid);
    // Charts of the whole body in every layer are not offered.
    item("mnuGraphEntireGridZ", "Entire Grid Including Z", nullptr);
    graph->addSeparator();
    item("mnuGraphSelectedRegionXY", "Selected Region", &CrossTabGraphs::SelectedRegion);
    item("mnuGraphSelRegionZ", "Selected Region Including Z", nullptr)->setEnabled(false);
}

void CrossTabGraphs::buildEditMenu(QMenu *edit, const AddItem &addItem)
{
    // "Macro" has no action.
    addItem(edit, "mnuEditMacro", QStringLiteral("Macro"));
    QAction *selected = addItem(edit, "mnuClipCopySelected", QStringLiteral("Copy Selected Cells"));
    QObject::connect(selected, &QAction::triggered, selected, [this] { CopySelected(); });
    QAction *sheet = addItem(edit, "mnuClipCopySheet", QStringLiteral("Copy Entire Sheet"));
    QObject::connect(sheet, &QAction::triggered, sheet, [this] { CopySheet(); });
}

QString CrossTabGraphs::xField() const
{
    return m_window.xAxis().field;
}

QString CrossTabGraphs::yField() const
{
    return m_window.yAxis().field;
}

// ------------------------------------------------------------------ clipboard

void CrossTabGraphs::CopySelected()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_window.grid()->clip());
}

void CrossTabGraphs::CopySheet()
{
    omb::FlexGrid &grid = *m_window.grid();
    const int r = grid.row(), c = grid.col();
    // Selects every cell, headings and totals included, copies the selection, and then puts the
    // current cell back.
    grid.select(0, 0, grid.rows() - 1, grid.cols() - 1);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(grid.clip());
    grid.setRow(r);
    grid.setCol(c);
}

// ------------------------------------------------------------------ charts

void CrossTabGraphs::CurrentRow()
{
    currentLine(true);
}

void CrossTabGraphs::CurrentColumn()
{
    currentLine(false);
}

// The current row over the data columns, or the current column over the data
// rows, in the shared chart window, which is let go after showing.
void CrossTabGraphs::currentLine(bool row)
{
    // This is the shared chart window; when none is available, no chart is drawn.
    IChartWindow *window = Windows::service<IChartWindow>();
    if (!window)
        return;
    const omb::FlexGrid &grid = *m_window.grid();
    const int R = grid.row(), C = grid.col();
    // There is one point per X value for a row, or per Y value for a column; the Total at XCount +
    // 1 or YCount + 1 is left out.
    const int points = row ? m_window.XCount() : m_window.YCount();
    if (!window->windowMaximized())
        window->moveTo(kChartTop, kChartLeft);
    omb::ChartControl *chart = window->ChartFX1();
    // One series of a row reads best with its values on the bars.
    if (row)
        chart->setPointLabels(true);
    chart->openData(1, points);
    chart->setCurrentSeries(0);
    // A row headed "North", with Y field "Region" and X field "Year", gives the title "Region
    // North by Year".
    chart->setTitle(omb::ChartControl::TitleTop,
        row ? yField() + QLatin1Char(' ') + grid.textMatrix(R, 0) + QStringLiteral(" by ") + xField()
            : xField() + QLatin1Char(' ') + grid.textMatrix(0, C) + QStringLiteral(" by ") + yField());
    // Because max starts at 0, the axis maximum is at least 0 even when every value is negative.
    double max = 0;
    for (int p = 0; p < points; ++p) {
        const QString text = row ? grid.textMatrix(R, p + 1) : grid.textMatrix(p + 1, C);
        chart->setValue(p, CrossTabText::chartValue(text));
        max = std::max(max, chart->value(p));
        chart->setPointLegend(p, row ? grid.textMatrix(0, p + 1) : grid.textMatrix(p + 1, 0));
    }
    chart->closeData();
    chart->setAxisMaximum(0, max);
    window->Show();
    window->Release();
}

void CrossTabGraphs::CurrentRowIncludingZ()
{
    alongZ(true);
}

void CrossTabGraphs::CurrentColumnIncludingZ()
{
    alongZ(false);
}

// One series per Z layer: each layer is drawn in turn and its row (or column)
// read, then the sheet goes back to the layer it showed.
void CrossTabGraphs::alongZ(bool row)
{
    omb::FlexGrid &grid = *m_window.grid();
    const int R = grid.row(), C = grid.col();
    // A row chart on the heading row, or a column chart on the heading column, has no data to
    // show.
    if (row ? R == 0 : C == 0)
        return;
    // Unlike the other charts, which use service, this uses create and so gets a new window for
    // each Z chart.
    IChartWindow *window = Windows::create<IChartWindow>();
    if (!window)
        return;
    const int zIndex = m_window.zList()->currentIndex();
    const int zCount = m_window.ZCount();
    // Redraw stays off while each layer is written into the grid in turn; only the layer list is
    // repainted, to show which layer is being read.
    grid.setRedraw(false);
    if (!window->windowMaximized())
        window->moveTo(kChartTop, kChartLeft);
    omb::ChartControl *chart = window->ChartFX1();
    const int points = row ? m_window.XCount() : m_window.YCount();
    chart->openData(zCount, points);
    chart->setTitle(omb::ChartControl::TitleTop,
        row ? yField() + QLatin1Char(' ') + grid.textMatrix(R, 0) + QStringLiteral(" by ") + xField()
            : xField() + QLatin1Char(' ') + grid.textMatrix(0, C) + QStringLiteral(" by ") + yField());
    for (int s = 0; s < zCount; ++s) {
        // selectZ rewrites the sheet with layer s, so the texts read below belong to that layer.
        m_window.selectZ(s);
        m_window.zList()->repaint();
        chart->setCurrentSeries(s);
        chart->setSeriesLegend(s, m_window.zList()->itemText(s));
        for (int p = 0; p < points; ++p) {
            if (row) {
                chart->setValue(p, CrossTabText::chartValue(grid.textMatrix(R, p + 1)));
                chart->setPointLegend(p, grid.textMatrix(0, p + 1));
            } else {
                chart->setValue(p, CrossTabText::chartReal(grid.textMatrix(p + 1, C)));
                chart->setPointLegend(p, grid.textMatrix(p + 1, 0));
            }
        }
    }
    window->Show();
    chart->closeData();
    window->Release();
    // The earlier layer comes back only when browseType() is 1; the current cell is put back
    // either way.
    if (m_window.browseType() == 1)
        m_window.selectZ(zIndex);
    grid.setRow(R);
    grid.setCol(C);
    grid.setRedraw(true);
}

void CrossTabGraphs::EntireGrid()
{
    IChartWindow *window = Windows::service<IChartWindow>();
    if (!window)
        return;
    const omb::FlexGrid &grid = *m_window.grid();
    // Each data row becomes a series of X points, and the Total row and column are not charted.
    const int X = m_window.XCount(), Y = m_window.YCount();
    if (!window->windowMaximized())
        window->moveTo(kChartTop, kChartLeft);
    omb::ChartControl *chart = window->ChartFX1();
    chart->openData(Y, X);
    chart->setTitle(omb::ChartControl::TitleTop, xField() + QStringLiteral(" by ") + yField());
    for (int s = 0; s < Y; ++s) {
        // A value or legend that the control refuses is dropped, and the chart goes on.
        tryStep([&] { chart->setCurrentSeries(s); });
        tryStep([&] { chart->setSeriesLegend(s, grid.textMatrix(s + 1, 0)); });
        for (int p = 0; p < X; ++p) {
            tryStep([&] { chart->setValue(p, CrossTabText::chartValue(grid.textMatrix(s + 1, p + 1))); });
            tryStep([&] { chart->setPointLegend(p, grid.textMatrix(0, p + 1)); });
        }
    }
    tryStep([&] { chart->closeData(); });
    tryStep([&] { window->Show(); });
    window->Release();
}

void CrossTabGraphs::SelectedRegion()
{
    const omb::FlexGrid &grid = *m_window.grid();
    const int R = grid.row(), C = grid.col();
    const int farRow = grid.rowSel(), farCol = grid.colSel();
    if (farCol == C && farRow == R) {
        ErrDisplay::ErrDisp(QStringLiteral("Information..."),
            QStringLiteral("Only selecting one cell would make a boring graph....."), QString(), QString());
        return;
    }
    IChartWindow *window = Windows::service<IChartWindow>();
    if (!window)
        return;
    // The selection can run either way from the current cell, so its corners are put in order:
    // current (5, 2) with far corner (3, 4) gives rows 3 .. 5 and columns 2 .. 4.
    const int c1 = std::min(C, farCol), c2 = std::max(C, farCol);
    const int r1 = std::min(R, farRow), r2 = std::max(R, farRow);
    omb::ChartControl *chart = window->ChartFX1();
    tryStep([&] { window->moveTo(kChartTop, kChartLeft); });
    tryStep([&] { chart->openData(r2 - r1 + 1, c2 - c1 + 1); });
    tryStep([&] { chart->setTitle(omb::ChartControl::TitleTop, xField() + QStringLiteral(" by ") + yField()); });
    for (int r = r1; r <= r2; ++r) {
        // Each selected row becomes a series and each selected column a point, counted from the
        // selection's first row and column.
        const int s = r - r1;
        tryStep([&] { chart->setCurrentSeries(s); });
        tryStep([&] { chart->setSeriesLegend(s, grid.textMatrix(r, 0)); });
        for (int c = c1; c <= c2; ++c) {
            const int p = c - c1;
            tryStep([&] { chart->setValue(p, CrossTabText::chartValue(grid.textMatrix(r, c))); });
            tryStep([&] { chart->setPointLegend(p, grid.textMatrix(0, c)); });
        }
    }
    tryStep([&] { chart->closeData(); });
    tryStep([&] { window->Show(); });
}
