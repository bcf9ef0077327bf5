// bench_crosstab [rows] [rounds]
// Aggregates rows of (x text of 1,000 values, y integer of 100 values, v
// double) with the cross-tab aggregator (every observation, Total, one Qry2)
// and times SQLite's "select x, y, count(*), sum(v) ... group by x, y" over the
// same rows in an in-memory table (the query only, every result row stepped).
// Prints both times and their ratio (target: at most 2) as median (min-max)
// over interleaved rounds (default 5), and the memory the
// aggregator added per cell of the result against per row of the input
// (target: proportional to the cells, not the rows).
#include "CSVAggr.h"

#include <BenchRounds.h>

#include <QElapsedTimer>
#include <QFile>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kXValues = 1000;
constexpr int kYValues = 100;

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// The i-th row: spread so that every combination occurs and order is not sorted.
int xOf(long i)
{
    return int((i * 7919) % kXValues);
}
int yOf(long i)
{
    return int((i / kXValues * 37) % kYValues);
}
double vOf(long i)
{
    return double(i % 1000) / 4.0;
}

double sqliteGroupBy(long rows, long *groups)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (x text, y integer, v real)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t values (?, ?, ?)", -1, &insert, nullptr);
    for (long i = 0; i < rows; ++i) {
        const QByteArray x = "region " + QByteArray::number(xOf(i));
        sqlite3_bind_text(insert, 1, x.constData(), int(x.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, 2000 + yOf(i));
        sqlite3_bind_double(insert, 3, vOf(i));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);

    sqlite3_stmt *query = nullptr;
    QElapsedTimer timer;
    timer.start();
    sqlite3_prepare_v2(db, "select x, y, count(*), sum(v) from t group by x, y", -1, &query, nullptr);
    double check = 0;
    *groups = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        ++*groups;
        check += sqlite3_column_double(query, 3);
    }
    sqlite3_finalize(query);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    std::printf("sqlite check sum %.1f\n", check);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C");
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // The observations as the cursor hands them on: variants of text, integer and double.
    std::vector<QVariant> input;
    input.reserve(std::size_t(rows) * 3);
    for (long i = 0; i < rows; ++i) {
        input.emplace_back(QStringLiteral("region ") + QString::number(xOf(i)));
        input.emplace_back(2000 + yOf(i));
        input.emplace_back(vOf(i));
    }

    // The aggregator and SQLite in turn, `rounds` times, so that a busy machine slows both alike.
    std::vector<double> oursTimes, sqliteTimes, ratios;
    long cells = 0, groups = 0, grown = 0;
    int xValues = 0, yValues = 0;
    for (int round = 1; round <= rounds; ++round) {
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        CSVAggr aggr;
        aggr.Setup(2, 1);
        for (long i = 0; i < rows; ++i)
            aggr.AddObsV(std::span<const QVariant>(&input[std::size_t(i) * 3], 3));
        const long loaded = residentKb();
        aggr.Total();
        const CrossTabCube cube = aggr.Qry2(1, 2);
        const double ours = double(timer.nsecsElapsed()) / 1e9;
        cells = long(aggr.RowCount());
        xValues = aggr.NumVals(1);
        yValues = aggr.NumVals(2);
        if (round == 1)
            grown = loaded - before;
        std::printf("aggregator check sum %.1f\n", cube.at(1, 0, 0));
        const double sqlite = sqliteGroupBy(rows, &groups);
        oursTimes.push_back(ours);
        sqliteTimes.push_back(sqlite);
        ratios.push_back(ours / sqlite);
        std::printf("round %d (load %s): aggregator %.3f s, sqlite %.3f s, ratio %.2f\n", round,
            qPrintable(ombbench::loadAverage()), ours, sqlite, ours / sqlite);
    }
    const auto range = [](std::vector<double> v, int decimals) {
        const ombbench::Spread s = ombbench::spread(std::move(v));
        return QStringLiteral("%1 (%2-%3)")
            .arg(s.median, 0, 'f', decimals)
            .arg(s.min, 0, 'f', decimals)
            .arg(s.max, 0, 'f', decimals);
    };
    std::printf("\nrows %ld, distinct X %d, distinct Y %d, cells %ld (sqlite groups %ld); %d rounds, median "
                "(min-max), load %s\n",
        rows, xValues, yValues, cells, groups, rounds, qPrintable(ombbench::loadAverage()));
    std::printf("aggregator (add, Total, Qry2): %s s\n", qPrintable(range(oursTimes, 3)));
    std::printf("sqlite group by in memory:     %s s\n", qPrintable(range(sqliteTimes, 3)));
    std::printf("ratio: %s (target <= 2)\n", qPrintable(range(ratios, 2)));
    std::printf("memory while loading (first round): %ld KB, %.1f bytes per cell, %.2f bytes per row\n", grown,
        cells ? grown * 1024.0 / double(cells) : 0.0, rows ? grown * 1024.0 / double(rows) : 0.0);
    return 0;
}
