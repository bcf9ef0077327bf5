// bench_erdiagram [--rounds n] [sizes...]   (default 3 rounds of 100 500 2500)
// For each size n, a SQLite database of n tables related by declared foreign
// keys (table i refers to table (i-1)/4, so the schema is one tree of keys),
// read by the catalog in generic mode. The catalog's keys are loaded first
// (timed apart: that is the catalog's and the driver's work); then the whole
// schema is traced from the root table at full depth and drawn as boxes in
// level columns with a link per key on the offscreen flowchart control, as the
// ER diagram window does. Prints the times and the time per table, and the
// growth from size to size against n log n, as median (min-max) over rounds
// that run every size in turn.
#include "BenchRounds.h"
#include "CatalogModel.h"
#include "ERTrace.h"
#include "ERTraceDrawing.h"
#include "FCClass1.h"
#include "FlowChart.h"
#include "LibDef.h"
#include "TableDef.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QElapsedTimer>

#include <QFile>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdio>

namespace {

bool createSchema(const QString &path, int n)
{
    QFile::remove(path);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QByteArray cs = QStringLiteral("Driver=SQLite3;Database=%1;").arg(path).toUtf8();
    bool ok = SQL_SUCCEEDED(
        SQLDriverConnect(dbc, nullptr, (SQLCHAR *)cs.constData(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    const auto exec = [&](const QString &sql) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QByteArray text = sql.toUtf8();
        const SQLRETURN rc = SQLExecDirect(st, (SQLCHAR *)text.constData(), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    };
    ok = ok && exec(QStringLiteral("begin"));
    for (int i = 0; ok && i < n; ++i) {
        if (i == 0)
            ok = exec(QStringLiteral("create table t0 (id integer primary key, name varchar(20))"));
        else
            ok = exec(QStringLiteral("create table t%1 (id integer primary key, parent_id integer references "
                                     "t%2(id), name varchar(20))")
                          .arg(i)
                          .arg((i - 1) / 4));
    }
    ok = ok && exec(QStringLiteral("commit"));
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

struct Result
{
    int n = 0;
    double catalog = 0, trace = 0, draw = 0;
    int nodes = 0, links = 0;
};

Result run(int n)
{
    Result r;
    r.n = n;
    const QString path = QStringLiteral("/tmp/bench_erdiagram_%1.db").arg(n);
    if (!createSchema(path, n)) {
        std::fprintf(stderr, "could not create the schema of %d tables\n", n);
        return r;
    }
    CatalogModel::Reset();
    auto connection = AdoConnection::create();
    connection->Open(QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=%1;").arg(path));
    Session::instance().setMainConnection(connection);
    QElapsedTimer timer;
    timer.start();
    const LibDefPtr lib = GetLibrary(QStringLiteral("<Default>"));
    for (const TableDefPtr &t : lib->Tables().items()) {
        t->Foreignkeys();
        t->Relatedkeys();
        t->Columns();
    }
    r.catalog = timer.nsecsElapsed() / 1e9;

    FlowChart chart;
    FCClass1 wrapper;
    wrapper.Setup(&chart);
    ERTrace trace;
    ERTraceDrawing drawing(&trace);
    timer.restart();
    trace.Build(lib->Table(QStringLiteral("t0")), ERTrace::FullDepth);
    r.trace = timer.nsecsElapsed() / 1e9;
    timer.restart();
    chart.setRedraw(false);
    drawing.DrawColumnar(&wrapper);
    chart.setRedraw(true);
    QApplication::processEvents();
    r.draw = timer.nsecsElapsed() / 1e9;
    r.nodes = trace.NodesByTable().Count();
    r.links = trace.LinksByKey().Count();
    connection->Close();
    Session::instance().setMainConnection(nullptr);
    CatalogModel::Reset();
    QFile::remove(path);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Session::instance().dimensions().InitDimensions();
    Session::instance().setAS400SpecificMode(false);
    QList<int> sizes;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else
            sizes << QString::fromLocal8Bit(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = { 100, 500, 2500 };
    // Every size once per round, in turn, so that a busy machine slows them alike.
    std::printf("%6s %8s %8s %8s %12s %10s %10s %14s %12s\n", "round", "tables", "nodes", "links", "catalog s",
        "trace s", "draw s", "trace+draw s", "us/table");
    std::vector<std::vector<Result>> results(std::size_t(sizes.size()));
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < sizes.size(); ++i) {
            const Result r = run(sizes[i]);
            results[std::size_t(i)].push_back(r);
            std::printf("%6d %8d %8d %8d %12.3f %10.3f %10.3f %14.3f %12.1f\n", round, r.n, r.nodes, r.links, r.catalog,
                r.trace, r.draw, r.trace + r.draw, (r.trace + r.draw) * 1e6 / std::max(1, r.n));
        }
    }
    const auto range = [](std::vector<double> v, int decimals) {
        const ombbench::Spread s = ombbench::spread(std::move(v));
        return QStringLiteral("%1 (%2-%3)")
            .arg(s.median, 0, 'f', decimals)
            .arg(s.min, 0, 'f', decimals)
            .arg(s.max, 0, 'f', decimals);
    };
    std::printf("\n%d rounds, median (min-max), load %s\n", rounds, qPrintable(ombbench::loadAverage()));
    for (int i = 0; i < sizes.size(); ++i) {
        std::vector<double> catalog, traceDraw;
        for (const Result &r : results[std::size_t(i)]) {
            catalog.push_back(r.catalog);
            traceDraw.push_back(r.trace + r.draw);
        }
        std::printf("%d tables: catalog %s s, trace+draw %s s\n", sizes[i], qPrintable(range(catalog, 3)),
            qPrintable(range(traceDraw, 3)));
    }
    for (int i = 1; i < sizes.size(); ++i) {
        std::vector<double> grew;
        for (int round = 0; round < rounds; ++round) {
            const Result &a = results[std::size_t(i - 1)][std::size_t(round)];
            const Result &b = results[std::size_t(i)][std::size_t(round)];
            grew.push_back((b.trace + b.draw) / std::max(1e-9, a.trace + a.draw));
        }
        const int a = sizes[i - 1], b = sizes[i];
        const double nlogn = (b * std::log(double(b))) / (a * std::log(double(a)));
        std::printf("%d -> %d tables: trace+draw grew %s x, n log n %.2fx: %s\n", a, b, qPrintable(range(grew, 2)),
            nlogn, ombbench::spread(grew).median <= nlogn * 1.1 ? "met" : "NOT met");
    }
    return 0;
}
