// Prints, for libraries of 5,000 and 50,000 tables held in the catalog, the time
// of one filter step of the explorer's table list (the rows that pass a typed
// text and the kind keys, put into the grid and sized), for a filter that keeps
// about a tenth of the tables and for an empty one that keeps them all; the
// median of seven steps each, and the filter alone without the grid.
#include "CatalogModel.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "TableDef.h"
#include "TableListGrid.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

LibDefPtr library(const QString &name, int tables)
{
    const LibDefPtr lib = GetLibrary(name);
    lib->setTablesLoaded(true);
    const char *const kinds[] = { "SQL TBL", "DDS PHY", "VIEW", "DDS LGL" };
    for (int i = 0; i < tables; ++i) {
        const TableDefPtr t = TableDef::create();
        t->SetId(name, QStringLiteral("TABLE%1").arg(i, 6, 10, QLatin1Char('0')));
        t->setSysName(QStringLiteral("T%1").arg(i));
        t->setTtype(QString::fromLatin1(kinds[i % 4]));
        t->setText(QStringLiteral("Description of table number %1").arg(i));
        t->setNcols(i % 120);
        t->setRow_length(i % 3000);
        lib->registerTable(t);
    }
    return lib;
}

// The filter alone, without the grid: which tables pass.
double medianSelectMs(const QString &lib, const QString &text)
{
    TableListing::Filter filter;
    filter.text = text;
    const TableCollection &tables = GetLibrary(lib)->Tables();
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto rows = TableListing::select(tables, filter, true);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (rows.isEmpty() && !text.isEmpty() && tables.isEmpty())
            std::printf("no tables\n");
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double medianStepMs(const QString &lib, omb::FlexGrid &grid, const QString &text, int *shown)
{
    TableListing::Filter filter;
    filter.text = text;
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        *shown = TableListGrid::FillTableGrid(lib, grid, filter, true).shown;
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-8s %-12s %8s %10s %10s\n", "tables", "filter", "shown", "step ms", "filter ms");
    for (int n : { 5000, 50000, 5000 }) {
        const QString name = QStringLiteral("BENCH%1").arg(n);
        if (!CatalogModel::CatalogLibraries().Contains(name))
            library(name, n);
        omb::FlexGrid grid;
        grid.resize(1000, 600);
        TableListGrid::SetupTableGrid(grid);
        for (const char *text : { "5", "" }) {
            int shown = 0;
            const double ms = medianStepMs(name, grid, QString::fromLatin1(text), &shown);
            const double filterMs = medianSelectMs(name, QString::fromLatin1(text));
            std::printf("%-8d %-12s %8d %10.1f %10.2f\n", n, *text ? text : "(none)", shown, ms, filterMs);
        }
    }
    CatalogModel::Reset();
    return 0;
}
