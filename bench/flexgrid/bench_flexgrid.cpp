// bench_flexgrid [rounds]: every measure once per round (default 5), printed as
// median (min-max) over the rounds with the machine's load.
// Prints, for 100,000 and 1,000,000 rows of ten columns: the time to add the rows
// from TAB text, the memory the grid holds against the raw text, the time of sum and
// count subtotals over a column of one group per ten rows, a generic sort, and the
// time to scroll a million-row grid to its last row and draw it. Then the same rows
// appended as lists of texts (as the result window does), with the time spent in
// the grid's append alone, apart from building the texts.
#include "FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <BenchRounds.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using namespace omb;

namespace {

long rssKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Result
{
    double addMs = 0;
    double appendOnlyMs = 0;
    double subtotalMs = 0;
    double sortMs = 0;
    std::size_t held = 0;
    std::size_t rawUtf8 = 0;
    std::size_t rawUtf16 = 0;
    long rssDeltaKiB = 0;
};

// Cell c of row r: column 0 is the group key (ten rows a group), column 1 an amount, the rest text.
void rowTexts(int r, QStringList &cells)
{
    cells[0] = QString::number(r / 10);
    cells[1] = QString::number((r * 7919) % 100000 / 100.0, 'f', 2);
    for (int c = 2; c < 10; ++c)
        cells[c] = QStringLiteral("cell%1_%2").arg(r).arg(c);
}

Result runLists(int rows)
{
    Result res;
    const long rss0 = rssKiB();
    auto *m = new FlexGridModel;
    m->setCols(10);
    m->setRedraw(false);
    QStringList cells(10);
    QElapsedTimer t, inGrid;
    qint64 gridNs = 0;
    t.start();
    for (int r = 0; r < rows; ++r) {
        rowTexts(r, cells);
        inGrid.start();
        m->addRow(cells);
        gridNs += inGrid.nsecsElapsed();
    }
    m->setRedraw(true);
    res.addMs = t.nsecsElapsed() / 1e6;
    res.appendOnlyMs = gridNs / 1e6;
    res.held = m->memoryUsage();
    res.rssDeltaKiB = rssKiB() - rss0;
    for (int r = 1; r < m->rows(); ++r)
        for (int c = 0; c < 10; ++c)
            res.rawUtf8 += std::size_t(m->store().rawText(r, c).second);
    delete m;
    return res;
}

Result run(int rows)
{
    Result res;
    const long rss0 = rssKiB();
    auto *m = new FlexGridModel;
    m->setCols(10);
    m->setRedraw(false);
    QString line;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rows; ++r) {
        line.clear();
        // Column 0 is the group key (ten rows a group), column 1 an amount, the rest text.
        line += QString::number(r / 10);
        line += QLatin1Char('\t');
        line += QString::number((r * 7919) % 100000 / 100.0, 'f', 2);
        for (int c = 2; c < 10; ++c) {
            line += QLatin1Char('\t');
            line += QStringLiteral("cell%1_%2").arg(r).arg(c);
        }
        res.rawUtf8 += std::size_t(line.toUtf8().size() - 9);
        res.rawUtf16 += std::size_t(line.size() - 9) * 2;
        m->addItem(line);
    }
    m->setRedraw(true);
    res.addMs = t.nsecsElapsed() / 1e6;
    res.held = m->memoryUsage();
    res.rssDeltaKiB = rssKiB() - rss0;

    t.restart();
    m->setMultiTotals(true);
    m->subtotal(flex::AggSum, 0, 1, QString(), QColor(), QColor(), false, QStringLiteral("Total %s"), 0, true);
    m->subtotal(flex::AggCount, 0, 2, QString(), QColor(), QColor(), false, QString(), 0, true);
    res.subtotalMs = t.nsecsElapsed() / 1e6;

    m->subtotal(flex::AggClear);
    t.restart();
    m->sortRange(1, 1, m->rows() - 1, 1, flex::SortGenericDescending);
    res.sortMs = t.nsecsElapsed() / 1e6;
    delete m;
    return res;
}

double drawLastRow(int rows)
{
    FlexGrid grid;
    grid.resize(1000, 700);
    grid.setCols(10);
    grid.setRedraw(false);
    for (int r = 0; r < rows; ++r)
        grid.addItem(QStringLiteral("%1\tsome text\t%2").arg(r).arg(r * 3));
    grid.setRedraw(true);
    grid.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    grid.select(grid.rows() - 1, 0);
    grid.showCell(grid.rows() - 1, 0);
    const QImage img = grid.grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    if (img.isNull() || grid.topRow() < rows - 100)
        std::printf("  (last row not shown: top row %d)\n", grid.topRow());
    return ms;
}

QString range(std::vector<double> v)
{
    return ombbench::spreadText(std::move(v), 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Every measure once per round, in turn, so that a busy machine slows them alike.
    std::vector<Result> small, large, smallLists, largeLists;
    std::vector<double> draw;
    for (int round = 1; round <= rounds; ++round) {
        small.push_back(run(100000));
        large.push_back(run(1000000));
        smallLists.push_back(runLists(100000));
        largeLists.push_back(runLists(1000000));
        draw.push_back(drawLastRow(1000000));
        std::printf("round %d (load %s): add 1M %.1f ms, as lists %.1f ms, draw last row %.1f ms\n", round,
            qPrintable(ombbench::loadAverage()), large.back().addMs, largeLists.back().addMs, draw.back());
    }
    const auto of = [](const std::vector<Result> &rs, double Result::*field) {
        std::vector<double> v;
        for (const Result &r : rs)
            v.push_back(r.*field);
        return v;
    };
    std::printf("\n%d rounds, median (min-max) ms, load %s; memory from the first round\n", rounds,
        qPrintable(ombbench::loadAverage()));
    for (const auto &[rows, rs] :
        { std::pair<int, const std::vector<Result> *> { 100000, &small }, { 1000000, &large } }) {
        const Result &r = rs->front();
        std::printf("%8d rows x 10: add %s, held %.1f MB (raw UTF-8 %.1f MB, x%.2f; raw UTF-16 %.1f MB, x%.2f), "
                    "RSS +%.1f MB, sum+count subtotals over %d groups %s, sort %s\n",
            rows, qPrintable(range(of(*rs, &Result::addMs))), r.held / 1048576.0, r.rawUtf8 / 1048576.0,
            double(r.held) / double(r.rawUtf8), r.rawUtf16 / 1048576.0, double(r.held) / double(r.rawUtf16),
            r.rssDeltaKiB / 1024.0, rows / 10, qPrintable(range(of(*rs, &Result::subtotalMs))),
            qPrintable(range(of(*rs, &Result::sortMs))));
    }
    for (const auto &[rows, rs] :
        { std::pair<int, const std::vector<Result> *> { 100000, &smallLists }, { 1000000, &largeLists } }) {
        const Result &r = rs->front();
        std::printf("%8d rows x 10 as lists of texts: add %s (in the grid's append %s), held %.1f MB (x%.2f of the "
                    "UTF-8 text), RSS +%.1f MB\n",
            rows, qPrintable(range(of(*rs, &Result::addMs))), qPrintable(range(of(*rs, &Result::appendOnlyMs))),
            r.held / 1048576.0, double(r.held) / double(r.rawUtf8), r.rssDeltaKiB / 1024.0);
    }
    std::printf("scroll to and draw the last row of 1,000,000: %s\n", qPrintable(range(draw)));
    return 0;
}
