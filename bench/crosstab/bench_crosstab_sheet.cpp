// bench_crosstab_sheet [cells] [rounds]
// Fills cross-tab sheets of about `cells` cells (default 4,000,000, the
// window's limit) of three shapes (square, tall, wide) as the browse window
// does: heading row and column with their formats, every data cell of the
// raw-number view through CrossTabSheet, then fitting the columns. Prints, per
// shape, the median and min-max over interleaved rounds of the wall time and
// the processor time (user + system) of the fill and of the fit. With
// `percell`, the sheet is filled cell by cell as before a row could be set at
// once (use a small `cells`: it grows with columns squared).
#include "CrossTabSheet.h"
#include "FlexGrid.h"
#include "FlexGridModel.h"
#include "FlexGridTypes.h"

#include <BenchRounds.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace omb;

namespace {

struct Times
{
    double fillWall = 0, fillCpu = 0, fitWall = 0, fitCpu = 0;
};

double value(int x, int y)
{
    return x == 0 || y == 0 ? 1e6 : double((x * 7919 + y * 104729) % 100000) / 4.0;
}

Times fillOnce(int X, int Y, bool perCell)
{
    FlexGrid grid;
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.setRedraw(false);
    grid.setRows(Y + 2);
    grid.setCols(X + 2);
    for (int j = 1; j <= X + 1; ++j) {
        grid.setCell(FlexGridModel::CellFontBold, 0, j, true);
        grid.setCell(FlexGridModel::CellAlignment, 0, j, int(flex::AlignCenterCenter));
    }
    for (int i = 1; i <= Y + 1; ++i) {
        grid.setCell(FlexGridModel::CellFontBold, i, 0, true);
        grid.setTextMatrix(i, 0, QStringLiteral("row %1").arg(i));
    }
    const CrossTabSheet::CellValues V = [](int x, int y) { return value(x, y); };
    Times t;
    QElapsedTimer clock;
    double cpu = ombbench::cpuSeconds();
    clock.start();
    if (perCell) {
        for (int i = 1; i <= Y + 1; ++i)
            for (int j = 1; j <= X + 1; ++j)
                grid.setTextMatrix(i, j, QString::number(V(j % (X + 1), i % (Y + 1)), 'f', 2));
    } else {
        CrossTabSheet(grid).fill(CrossTabSheet::View::RawNumber, V, X, Y);
    }
    t.fillWall = double(clock.nsecsElapsed()) / 1e9;
    t.fillCpu = ombbench::cpuSeconds() - cpu;
    cpu = ombbench::cpuSeconds();
    clock.restart();
    grid.autoSize(0, grid.cols() - 1);
    grid.setRedraw(true);
    t.fitWall = double(clock.nsecsElapsed()) / 1e9;
    t.fitCpu = ombbench::cpuSeconds() - cpu;
    if (grid.textMatrix(Y + 1, X + 1).isEmpty())
        std::printf("the total cell is empty: the fill failed\n");
    return t;
}

QString range(std::vector<double> v)
{
    return ombbench::spreadText(std::move(v), 3);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double cells = argc > 1 ? std::atof(argv[1]) : 4e6;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool perCell = argc > 3 && std::strcmp(argv[3], "percell") == 0;
    const int side = int(std::sqrt(cells)) - 2;
    struct Shape
    {
        const char *name;
        int X, Y;
    };
    const Shape shapes[] = {
        { "square", side, side },
        { "tall (100 columns)", 98, int(cells / 100) - 2 },
        { "wide (100 rows)", int(cells / 100) - 2, 98 },
    };
    std::vector<Times> times[3];
    for (int r = 0; r < rounds; ++r)
        for (int s = 0; s < 3; ++s) {
            times[s].push_back(fillOnce(shapes[s].X, shapes[s].Y, perCell));
            std::printf("round %d %s: fill %.3f s (cpu %.3f), fit %.3f s (cpu %.3f)\n", r + 1, shapes[s].name,
                times[s].back().fillWall, times[s].back().fillCpu, times[s].back().fitWall, times[s].back().fitCpu);
        }
    std::printf("\n%s, %d rounds, median (min-max) seconds, load %s\n", perCell ? "cell by cell" : "a row at a time",
        rounds, qPrintable(ombbench::loadAverage()));
    for (int s = 0; s < 3; ++s) {
        std::vector<double> fw, fc, tw, tc;
        for (const Times &t : times[s]) {
            fw.push_back(t.fillWall);
            fc.push_back(t.fillCpu);
            tw.push_back(t.fitWall);
            tc.push_back(t.fitCpu);
        }
        std::printf("%-20s %d x %d cells: fill %s wall, %s cpu; fit %s wall, %s cpu\n", shapes[s].name, shapes[s].X + 2,
            shapes[s].Y + 2, qPrintable(range(fw)), qPrintable(range(fc)), qPrintable(range(tw)),
            qPrintable(range(tc)));
    }
    return 0;
}
