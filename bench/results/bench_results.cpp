// bench_results: results of every shape read by each of the program's paths
// against a plain C loop over the same ODBC calls, on SQLite (StepAPI=1) and on
// the host stand-in's PostgreSQL (UseDeclareFetch=1, reached on its own port).
//
//   bench_results [compare] [sqlite,host] [narrow,wide,text,large,large100k,cols100,moments,huge] [rounds]
//   [spare|pinned|both] bench_results setup sqlite|host <shape> bench_results run sqlite|host <shape>
//   plain|ado|window|odbcstmt|psql|sqlite3
//   bench_results against <program>,<program>... sqlite|host <shape> <path> [rounds]
//
// against runs one path of one shape in each program given (builds of other
// commits, whose bench_results runs the same children), the programs one
// after another in every round, and prints each program's median wall and
// processor time with their spread and the medians of the paired ratios to
// the first program's, with the load around them.
// compare fills what is missing, then runs the reference and each path in child
// processes in interleaved rounds (default 5) and prints min/median/max of the
// paired ratios, peak memory, and for the result window the time to its first
// rows on screen and the grid's text. Every run reports its processor time
// (user + system, all threads; for the clients their process's) beside its wall
// time, and the summary its ratio per row to the plain loop's: with no spare
// core a path pays all of it. "pinned" runs every child pinned to one processor
// (sched_setaffinity), as a busy machine gives it; "both" runs each shape with
// a spare core and then pinned. Defaults: both drivers (the host when devhost
// runs: OMBRIX_HOST_DIR as for the tests), every shape but "huge", spare.
// Paths:
//   plain    the reference: one statement, a bound rowset of 1,000 rows (one row
//            beside SQLGetData when a column is long), every value decoded
//   ado      AdoRecordset, server cursor, CacheSize 250, every field's Value
//   window   the result window: the first batch, then Fetch Remaining Records
//   odbcstmt the ODBC classes' bound rowsets (narrow shapes)
//   psql, sqlite3   the command-line clients writing the rows to a file (narrow)
// Shapes: narrow (int, varchar(20), double, date, numeric(12,2)) x 1,000,000;
// text (the same with the varchar a text column); wide (50 x varchar(200)) x
// 20,000; large (int, 1 MB text) x 100; large100k (int, 100 KB text) x 1,000;
// cols100 (100 integers) x 100,000; moments (int, time, timestamp(6) with
// microseconds, timestamp(0), date) x 1,000,000;
// huge (narrow) x 10,000,000.
#include "BenchRounds.h"
#include "DataWindow.h"
#include "FlexGrid.h"
#include "ResultWindows.h"
#include "SQLStmtRunner.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using ombbench::Run;

namespace {

struct Shape
{
    const char *name;
    long long rows;
    bool narrowKind; // the command-line clients and odbcstmt take part
};
const Shape kShapes[] = { { "narrow", 1000000, true }, { "text", 1000000, false }, { "wide", 20000, false },
    { "large", 100, false }, { "large100k", 1000, false }, { "cols100", 100000, false }, { "moments", 1000000, false },
    { "huge", 10000000, true } };

const Shape *shapeNamed(const QString &name)
{
    for (const Shape &s : kShapes)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

QString sqlitePath()
{
    return QDir::tempPath() + QStringLiteral("/ombrix-bench-shapes.db");
}

using ombbench::hostEnv;

bool hostAvailable()
{
    return !hostEnv().value(QStringLiteral("OMBRIX_HOST_PGPORT")).isEmpty();
}

QString connectionString(const QString &driver)
{
    if (driver == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(sqlitePath());
    const auto env = hostEnv();
    return QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;"
                          "UseDeclareFetch=1")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_PGPORT")), env.value(QStringLiteral("OMBRIX_HOST_DB")),
            env.value(QStringLiteral("OMBRIX_HOST_UID")), env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

QString tableOf(const QString &driver, const QString &shape)
{
    return (driver == QLatin1String("sqlite") ? QStringLiteral("shape_") : QStringLiteral("bench_shapes.shape_"))
        + shape;
}

QString columnList(const QString &shape)
{
    QStringList cols;
    if (shape == QLatin1String("wide") || shape == QLatin1String("cols100")) {
        for (int i = 1; i <= (shape == QLatin1String("wide") ? 50 : 100); ++i)
            cols << QStringLiteral("c%1").arg(i);
        return cols.join(QStringLiteral(", "));
    }
    if (shape == QLatin1String("large") || shape == QLatin1String("large100k"))
        return QStringLiteral("i, v");
    if (shape == QLatin1String("moments"))
        return QStringLiteral("i, t, ts, ts0, dt");
    return QStringLiteral("i, s, d, dt, n");
}

QString query(const QString &driver, const QString &shape)
{
    return QStringLiteral("select %1 from %2").arg(columnList(shape), tableOf(driver, shape));
}

// The statements that make a shape's table.
QStringList setupSql(const QString &driver, const Shape &shape)
{
    const bool lite = driver == QLatin1String("sqlite");
    const QString name = QString::fromLatin1(shape.name);
    const QString t = tableOf(driver, name);
    const QString n = QString::number(shape.rows);
    const QString rowsOf = lite ? QStringLiteral("with recursive g(x) as (select 1 union all select x + 1 from g "
                                                 "where x < %1) select %2 from g")
                                : QStringLiteral("select %2 from generate_series(1, %1) x");
    QString ddl, values;
    if (name == QLatin1String("narrow") || name == QLatin1String("huge") || name == QLatin1String("text")) {
        ddl = QStringLiteral("i integer, s %1, d double precision, dt date, n numeric(12,2)")
                  .arg(name == QLatin1String("text") ? QStringLiteral("text") : QStringLiteral("varchar(20)"));
        values = lite ? QStringLiteral("x, 'name ' || x, x / 3.0, date('2000-01-01', '+' || (x % 9000) || ' days'), "
                                       "round(x / 7.0, 2)")
                      : QStringLiteral("x, 'name ' || x, x / 3.0, date '2000-01-01' + (x % 9000), round(x / 7.0, 2)");
    } else if (name == QLatin1String("moments")) {
        ddl = QStringLiteral("i integer, t time, ts timestamp(6), ts0 timestamp(0), dt date");
        values = lite
            ? QStringLiteral("x, time(x % 86400, 'unixepoch'), datetime(946684800 + x * 37, 'unixepoch') || "
                             "'.' || printf('%06d', x % 1000000), datetime(946684800 + x * 37, 'unixepoch'), "
                             "date('2000-01-01', '+' || (x % 9000) || ' days')")
            : QStringLiteral("x, time '00:00:00' + (x % 86400) * interval '1 second', timestamp '2000-01-01' + "
                             "x * interval '37 seconds' + (x % 1000000) * interval '1 microsecond', "
                             "timestamp '2000-01-01' + x * interval '37 seconds', date '2000-01-01' + (x % 9000)");
    } else if (name == QLatin1String("wide")) {
        QStringList d, v;
        for (int i = 1; i <= 50; ++i) {
            d << QStringLiteral("c%1 varchar(200)").arg(i);
            v << (lite ? QStringLiteral("printf('%0200d', x * 50 + %1)").arg(i)
                       : QStringLiteral("lpad((x * 50 + %1)::text, 200, '0')").arg(i));
        }
        ddl = d.join(QStringLiteral(", "));
        values = v.join(QStringLiteral(", "));
    } else if (name == QLatin1String("large") || name == QLatin1String("large100k")) {
        const QString bytes = name == QLatin1String("large") ? QStringLiteral("1048576") : QStringLiteral("102400");
        ddl = QStringLiteral("i integer, v text");
        values = (lite ? QStringLiteral("x, printf('%.*c', %1, char(97 + x % 26))")
                       : QStringLiteral("x, repeat(chr(97 + x % 26), %1)"))
                     .arg(bytes);
    } else {
        QStringList d, v;
        for (int i = 1; i <= 100; ++i) {
            d << QStringLiteral("c%1 integer").arg(i);
            v << QStringLiteral("x + %1").arg(i);
        }
        ddl = d.join(QStringLiteral(", "));
        values = v.join(QStringLiteral(", "));
    }
    QStringList sql;
    if (!lite)
        sql << QStringLiteral("create schema if not exists bench_shapes");
    sql << QStringLiteral("drop table if exists %1").arg(t) << QStringLiteral("create table %1 (%2)").arg(t, ddl)
        << QStringLiteral("insert into %1 %2").arg(t, rowsOf.arg(n, values));
    return sql;
}

// ---------------------------------------------------------------- plain ODBC

struct Odbc
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    bool open(const QString &cs)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        QByteArray s = cs.toUtf8();
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(s.data()), SQL_NTS, nullptr, 0,
                nullptr, SQL_DRIVER_NOPROMPT)))
            return false;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        return true;
    }
    bool exec(const QString &sql)
    {
        QByteArray q = sql.toUtf8();
        const SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS);
        SQLFreeStmt(st, SQL_CLOSE);
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
            return true;
        SQLCHAR state[6], msg[512];
        SQLINTEGER native;
        SQLSMALLINT len;
        SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len);
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)), reinterpret_cast<char *>(msg));
        return false;
    }
    ~Odbc()
    {
        if (st)
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

bool setup(const QString &driver, const Shape &shape)
{
    Odbc o;
    if (!o.open(connectionString(driver)))
        return false;
    for (const QString &q : setupSql(driver, shape))
        if (!o.exec(q))
            return false;
    return true;
}

// Whether the shape's table holds its rows already.
bool present(const QString &driver, const Shape &shape)
{
    Odbc o;
    if (!o.open(connectionString(driver)))
        return false;
    QByteArray q
        = QStringLiteral("select count(*) from %1").arg(tableOf(driver, QString::fromLatin1(shape.name))).toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(o.st, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS)))
        return false;
    SQLBIGINT n = 0;
    if (SQL_SUCCEEDED(SQLFetch(o.st)))
        SQLGetData(o.st, 1, SQL_C_SBIGINT, &n, sizeof n, nullptr);
    return n == shape.rows;
}

// The reference reader: binds what ODBC lets it bind, reads long columns with
// SQLGetData into one reused buffer, and decodes every value.
Run plainRun(const QString &driver, const QString &shape)
{
    Run run;
    Odbc o;
    if (!o.open(connectionString(driver)))
        return run;
    ombbench::Stopwatch t;
    t.start();
    QByteArray q = query(driver, shape).toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirect(o.st, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS)))
        return run;
    SQLSMALLINT ncols = 0;
    SQLNumResultCols(o.st, &ncols);
    struct Col
    {
        SQLSMALLINT type = 0, cType = SQL_C_CHAR;
        SQLULEN size = 0;
        SQLLEN width = 0;
        bool isLong = false;
        std::vector<char> data;
        std::vector<SQLLEN> ind;
    };
    std::vector<Col> cols(static_cast<std::size_t>(ncols));
    bool anyLong = false;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
        Col &c = cols[i - 1];
        SQLDescribeCol(o.st, i, nullptr, 0, nullptr, &c.type, &c.size, nullptr, nullptr);
        switch (c.type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIGINT:
        case SQL_TINYINT:
            c.cType = SQL_C_SBIGINT;
            c.width = 8;
            break;
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_REAL:
            c.cType = SQL_C_DOUBLE;
            c.width = 8;
            break;
        case SQL_TYPE_DATE:
            c.cType = driver == QLatin1String("sqlite") ? SQL_C_CHAR : SQL_C_TYPE_DATE;
            c.width = driver == QLatin1String("sqlite") ? 64 : SQLLEN(sizeof(SQL_DATE_STRUCT));
            break;
        default:
            c.isLong = c.size == 0 || c.size > 4000 || c.type == SQL_LONGVARCHAR || c.type == SQL_WLONGVARCHAR;
            c.width = SQLLEN(std::max<SQLULEN>(c.size, 16) * 4 + 1);
            break;
        }
        anyLong = anyLong || c.isLong;
    }
    const SQLULEN rowset = anyLong ? 1 : 1000;
    SQLULEN fetched = 0;
    SQLSetStmtAttr(o.st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0);
    SQLSetStmtAttr(o.st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
        Col &c = cols[i - 1];
        if (c.isLong)
            continue;
        c.data.resize(std::size_t(c.width) * rowset);
        c.ind.resize(rowset);
        SQLBindCol(o.st, i, c.cType, c.data.data(), c.width, c.ind.data());
    }
    constexpr SQLLEN piece = 65536;
    std::unique_ptr<char[]> buf(new char[piece]);
    std::string acc;
    double sum = 0;
    const auto decode = [&](const Col &c, const char *p, SQLLEN ind) {
        if (ind == SQL_NULL_DATA)
            return;
        switch (c.cType) {
        case SQL_C_SBIGINT: {
            SQLBIGINT v;
            std::memcpy(&v, p, sizeof v);
            sum += double(v);
            break;
        }
        case SQL_C_DOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof v);
            sum += v;
            break;
        }
        case SQL_C_TYPE_DATE: {
            SQL_DATE_STRUCT d;
            std::memcpy(&d, p, sizeof d);
            sum += d.day;
            break;
        }
        default:
            sum += double(QString::fromUtf8(p, qsizetype(ind)).size());
            break;
        }
    };
    while (SQL_SUCCEEDED(SQLFetchScroll(o.st, SQL_FETCH_NEXT, 0))) {
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
                const Col &c = cols[i - 1];
                if (!c.isLong) {
                    decode(c, c.data.data() + std::size_t(c.width) * r, c.ind[r]);
                    continue;
                }
                acc.clear();
                SQLLEN ind = 0;
                SQLRETURN rc;
                while ((rc = SQLGetData(o.st, i, SQL_C_CHAR, buf.get(), piece, &ind)) != SQL_NO_DATA) {
                    if (!SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA)
                        break;
                    acc.append(buf.get(), std::size_t(ind == SQL_NO_TOTAL || ind >= piece ? piece - 1 : ind));
                    if (rc == SQL_SUCCESS)
                        break;
                }
                decode(c, acc.data(), ind == SQL_NULL_DATA ? SQL_NULL_DATA : SQLLEN(acc.size()));
            }
        }
        run.rows += qint64(fetched);
    }
    run.seconds = t.seconds();
    run.cpuSeconds = t.cpuSeconds();
    run.ok = sum != 0;
    return run;
}

// ---------------------------------------------------------------- the program's paths

Run adoRun(const QString &driver, const QString &shape)
{
    Run run;
    auto c = AdoConnection::create();
    c->Open(connectionString(driver));
    ombbench::Stopwatch t;
    t.start();
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(query(driver, shape), c);
    AdoFields &f = rs->Fields();
    qint64 valid = 0;
    while (!rs->Eof()) {
        for (int i = 0; i < f.Count(); ++i)
            valid += f.Item(i).Value().isValid() ? 1 : 0;
        rs->MoveNext();
        ++run.rows;
    }
    run.seconds = t.seconds();
    run.cpuSeconds = t.cpuSeconds();
    run.ok = valid > 0;
    return run;
}

Run windowRun(const QString &driver, const QString &shape)
{
    Run run;
    auto c = AdoConnection::create();
    c->Open(connectionString(driver));
    Session::instance().setMainConnection(c);
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = 250;
    Session::instance().setOptions(options);
    QObject registrations;
    ResultWindows::registerWindows(&registrations);
    ombbench::Stopwatch t;
    t.start();
    auto runner = SQLStmtRunner::create();
    runner->RunStatement(query(driver, shape), c, true);
    auto *w = runner->mDw() ? qobject_cast<DataWindow *>(runner->mDw()->qobject()) : nullptr;
    if (!w)
        return run;
    // On screen: the first batch laid out and painted.
    w->grid()->viewport()->repaint();
    QApplication::processEvents();
    run.firstMs = t.seconds() * 1e3;
    w->FetchRest();
    run.seconds = t.seconds();
    run.cpuSeconds = t.cpuSeconds();
    run.rows = w->cursor()->rowsRead();
    const omb::FlexCellStore &store = w->grid()->gridModel()->store();
    run.textBytes = 0;
    for (int r = 0; r < store.rowCount(); ++r)
        for (int col = 0; col < store.colCount(); ++col)
            run.textBytes += store.rawText(r, col).second;
    run.ok = true;
    return run;
}

Run odbcstmtRun(const QString &driver, const QString &shape)
{
    Run run;
    auto env = odbcenv::create();
    auto con = odbccon::create();
    if (!env->Sql_Init() || !con->DriverConnect(env, nullptr, connectionString(driver)))
        return run;
    ombbench::Stopwatch t;
    t.start();
    auto s = odbcstmt::create();
    s->Make(con);
    if (!s->Prep(query(driver, shape), 1000) || !s->Execute())
        return run;
    double sum = 0;
    QVariant n;
    while (s->ExtFetchNext(n)) {
        const int k = n.toInt();
        for (int r = 0; r < k; ++r) {
            const QVariant num = s->Getc(5, r);
            sum += s->Getc(1, r).toInt() + s->Getc(3, r).toDouble() + s->Getc(4, r).toDate().day()
                + double(s->Getc(2, r).toString().size())
                + (num.typeId() == QMetaType::QString ? double(num.toString().size()) : num.toDouble());
        }
        run.rows += k;
    }
    run.seconds = t.seconds();
    run.cpuSeconds = t.cpuSeconds();
    env->Sql_End();
    run.ok = sum != 0;
    return run;
}

// The command-line client of the driver's database writing every row to a file.
Run clientRun(const QString &driver, const QString &shape, const Shape &info)
{
    Run run;
    const QString out = QDir::tempPath() + QStringLiteral("/ombrix-bench-shapes.out");
    QProcess p;
    QStringList args;
    QString program;
    if (driver == QLatin1String("sqlite")) {
        program = QStringLiteral("sqlite3");
        args << sqlitePath() << query(driver, shape);
        p.setStandardOutputFile(out);
    } else {
        const auto env = hostEnv();
        program = QStringLiteral("psql");
        args << QStringLiteral("-h") << QStringLiteral("127.0.0.1") << QStringLiteral("-p")
             << env.value(QStringLiteral("OMBRIX_HOST_PGPORT")) << QStringLiteral("-U")
             << env.value(QStringLiteral("OMBRIX_HOST_UID")) << QStringLiteral("-d")
             << env.value(QStringLiteral("OMBRIX_HOST_DB")) << QStringLiteral("-A") << QStringLiteral("-t")
             << QStringLiteral("-o") << out << QStringLiteral("-c") << query(driver, shape);
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        pe.insert(QStringLiteral("PGPASSWORD"), env.value(QStringLiteral("OMBRIX_HOST_PWD")));
        p.setProcessEnvironment(pe);
    }
    ombbench::Stopwatch t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    run.seconds = t.seconds();
    run.cpuSeconds = t.cpuSeconds();
    QFile::remove(out);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return run;
    run.rows = info.rows;
    run.ok = true;
    return run;
}

int runChild(const QString &driver, const QString &shapeName, const QString &path)
{
    const Shape *shape = shapeNamed(shapeName);
    if (!shape)
        return 2;
    Run run;
    if (path == QLatin1String("plain"))
        run = plainRun(driver, shapeName);
    else if (path == QLatin1String("ado"))
        run = adoRun(driver, shapeName);
    else if (path == QLatin1String("window"))
        run = windowRun(driver, shapeName);
    else if (path == QLatin1String("odbcstmt"))
        run = odbcstmtRun(driver, shapeName);
    else
        run = clientRun(driver, shapeName, *shape);
    if (!run.ok || run.rows != shape->rows) {
        std::fprintf(stderr, "%s %s %s: read %lld of %lld rows\n", qPrintable(driver), qPrintable(shapeName),
            qPrintable(path), run.rows, shape->rows);
        return 1;
    }
    // A client's memory is its own process's, not this one's.
    run.peakKiB = path == QLatin1String("client") ? ombbench::childrenPeakKiB() : ombbench::peakKiB();
    ombbench::report(run);
    return 0;
}

int compare(const QString &program, const QStringList &drivers, const QStringList &shapes, int rounds,
    const QStringList &variants)
{
    for (const QString &driver : drivers) {
        if (driver == QLatin1String("host") && !hostAvailable()) {
            std::printf("host: no devhost running (OMBRIX_HOST_DIR), left out\n");
            continue;
        }
        for (const QString &name : shapes) {
            const Shape *shape = shapeNamed(name);
            if (!shape)
                return 2;
            if (!present(driver, *shape)) {
                std::fprintf(stderr, "setting up %s %s\n", qPrintable(driver), shape->name);
                if (!setup(driver, *shape))
                    return 1;
            }
            const auto args = [&](const char *path) {
                return QStringList { QStringLiteral("run"), driver, name, QLatin1String(path) };
            };
            std::vector<ombbench::Path> paths
                = { { QStringLiteral("ado"), args("ado") }, { QStringLiteral("window"), args("window") } };
            if (shape->narrowKind) {
                paths.push_back({ QStringLiteral("odbcstmt"), args("odbcstmt") });
                paths.push_back(
                    { driver == QLatin1String("sqlite") ? QStringLiteral("sqlite3") : QStringLiteral("psql"),
                        args("client") });
            }
            // OMBRIX_BENCH_PATHS (names, comma-separated) keeps only those paths beside the plain loop.
            const QString only = qEnvironmentVariable("OMBRIX_BENCH_PATHS");
            if (!only.isEmpty()) {
                const QStringList keep = only.split(QLatin1Char(','));
                std::erase_if(paths, [&](const ombbench::Path &p) { return !keep.contains(p.name); });
            }
            for (const QString &variant : variants) {
                const bool pinned = variant == QLatin1String("pinned");
                ombbench::setPinChildren(pinned);
                const QString label
                    = driver + QLatin1Char(' ') + name + (pinned ? QStringLiteral(" pinned") : QString());
                const auto results
                    = ombbench::interleave(program, { QStringLiteral("plain"), args("plain") }, paths, rounds, label);
                if (results.empty())
                    return 1;
                ombbench::printSummary(label, results);
            }
        }
    }
    return 0;
}

int against(
    const QStringList &programs, const QString &driver, const QString &shapeName, const QString &path, int rounds)
{
    const Shape *shape = shapeNamed(shapeName);
    if (!shape || programs.isEmpty())
        return 2;
    if (driver == QLatin1String("host") && !hostAvailable()) {
        std::printf("host: no devhost running (OMBRIX_HOST_DIR)\n");
        return 1;
    }
    if (!present(driver, *shape) && !setup(driver, *shape))
        return 1;
    const QStringList args { QStringLiteral("run"), driver, shapeName, path };
    std::vector<std::vector<double>> wall(std::size_t(programs.size())), cpu(wall.size()), wallRatio(wall.size()),
        cpuRatio(wall.size());
    std::printf("%s %s %s, %d rounds, load before %s\n", qPrintable(driver), qPrintable(shapeName), qPrintable(path),
        rounds, qPrintable(ombbench::loadAverage()));
    for (int round = 1; round <= rounds; ++round) {
        std::vector<ombbench::Run> runs;
        for (int i = 0; i < programs.size(); ++i) {
            runs.push_back(ombbench::runChild(programs[i], args));
            if (!runs.back().ok || runs.back().rows != shape->rows)
                return 1;
            std::printf("round %d  %-50s wall %.3f s  cpu %.3f s  load %s\n", round, qPrintable(programs[i]),
                runs.back().seconds, runs.back().cpuSeconds, qPrintable(ombbench::loadAverage()));
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            wall[i].push_back(runs[i].seconds);
            cpu[i].push_back(runs[i].cpuSeconds);
            wallRatio[i].push_back(runs[i].seconds / runs[0].seconds);
            cpuRatio[i].push_back(runs[i].cpuSeconds / runs[0].cpuSeconds);
        }
        std::fflush(stdout);
    }
    std::printf("median (min-max) over %d rounds; ratios paired by round, to %s\n", rounds, qPrintable(programs[0]));
    for (std::size_t i = 0; i < wall.size(); ++i)
        std::printf("%-50s wall %s s  cpu %s s  wall ratio %s  cpu ratio %s\n", qPrintable(programs[int(i)]),
            qPrintable(ombbench::spreadText(wall[i], 3)), qPrintable(ombbench::spreadText(cpu[i], 3)),
            qPrintable(ombbench::spreadText(wallRatio[i], 2)), qPrintable(ombbench::spreadText(cpuRatio[i], 2)));
    std::printf("load after %s\n", qPrintable(ombbench::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ombbench::pinIfAsked();
    std::setlocale(LC_ALL, "C.UTF-8");
    ombbench::useProgramLibrarySettings();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("run"))
        return runChild(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == QLatin1String("setup")) {
        const Shape *shape = shapeNamed(args[2]);
        return shape && setup(args[1], *shape) ? 0 : 1;
    }
    if (args.size() >= 5 && args[0] == QLatin1String("against"))
        return against(args[1].split(QLatin1Char(',')), args[2], args[3], args[4],
            args.size() > 5 ? std::max(1, args[5].toInt()) : 5);
    if (!args.isEmpty() && args[0] == QLatin1String("compare"))
        args.removeFirst();
    QStringList drivers = { QStringLiteral("sqlite"), QStringLiteral("host") };
    QStringList shapes = { QStringLiteral("narrow"), QStringLiteral("text"), QStringLiteral("wide"),
        QStringLiteral("large"), QStringLiteral("large100k"), QStringLiteral("cols100") };
    if (args.size() > 0)
        drivers = args[0].split(QLatin1Char(','));
    if (args.size() > 1)
        shapes = args[1].split(QLatin1Char(','));
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const QString variant = args.size() > 3 ? args[3] : QStringLiteral("spare");
    QStringList variants;
    if (variant == QLatin1String("both"))
        variants = { QStringLiteral("spare"), QStringLiteral("pinned") };
    else if (variant == QLatin1String("spare") || variant == QLatin1String("pinned"))
        variants = { variant };
    else
        return 2;
    return compare(app.applicationFilePath(), drivers, shapes, rounds, variants);
}
