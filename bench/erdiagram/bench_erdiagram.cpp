// bench_erdiagram [sizes...]   (default 100 500 2500)
// For each size n, a SQLite database of n tables related by declared foreign
// keys (table i refers to table (i-1)/4, so the schema is one tree of keys),
// read by the catalog in generic mode. The catalog's keys are loaded first
// (timed apart: that is the catalog's and the driver's work); then the whole
// schema is traced from the root table at full depth and drawn as boxes in
// level columns with a link per key on the offscreen flowchart control, as the
// ER diagram window does. Prints the times and the time per table, and the
// growth from size to size against n log n.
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
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = { 100, 500, 2500 };
    std::printf("%8s %8s %8s %12s %10s %10s %14s %12s\n", "tables", "nodes", "links", "catalog s", "trace s", "draw s",
        "trace+draw s", "us/table");
    QList<Result> results;
    for (int n : sizes) {
        const Result r = run(n);
        results << r;
        std::printf("%8d %8d %8d %12.3f %10.3f %10.3f %14.3f %12.1f\n", r.n, r.nodes, r.links, r.catalog, r.trace,
            r.draw, r.trace + r.draw, (r.trace + r.draw) * 1e6 / std::max(1, r.n));
    }
    for (int i = 1; i < results.size(); ++i) {
        const Result &a = results[i - 1], &b = results[i];
        const double grew = (b.trace + b.draw) / std::max(1e-9, a.trace + a.draw);
        const double nlogn = (b.n * std::log(double(b.n))) / (a.n * std::log(double(a.n)));
        std::printf("%d -> %d tables: trace+draw grew %.2fx, n log n %.2fx: %s\n", a.n, b.n, grew, nlogn,
            grew <= nlogn * 1.1 ? "met" : "NOT met");
    }
    return 0;
}
