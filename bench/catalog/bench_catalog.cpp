// bench_catalog [tables] [generic|host|both] [columns] [rounds]
// Needs the host stand-in (devhost/start; OMBRIX_HOST_DIR names its folder).
// Creates the schema CATBENCH of n tables (default 5000), each with a primary
// key, an index and a foreign key to the table before it, then loads it:
//  - generic mode on PostgreSQL as a plain source: the table list, every
//    table's columns (LoadAllColumns) and indexes and keys (LoadAllKeys),
//    against SQLTables, SQLColumns and, per table, SQLStatistics,
//    SQLPrimaryKeys and SQLForeignKeys both ways called directly;
//  - AS/400 mode through the host front end: the host table list, columns and
//    index rows, and the key rowsets, against the same direct calls there.
// Each load runs in a child process of its own, the direct calls and the
// catalog in interleaved rounds (default 5 with "columns", 1 without), and the
// catalog's time over the direct calls' time (target: at most 1.5) is printed
// as median (min-max) over the rounds, with the catalog round trips of each
// kind. Drops the schema at the end. "columns" stops after the table lists and
// columns (indexes and keys take most of a run).
#include "BenchRounds.h"
#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString hostSetting(const char *name)
{
    const QByteArray env = qgetenv(name);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QByteArray dir = qgetenv("OMBRIX_HOST_DIR");
    QFile f(
        (dir.isEmpty() ? QStringLiteral("/tmp/ombrix-devhost") : QString::fromLocal8Bit(dir)) + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QRegularExpression re(QStringLiteral("\\b%1=(\\S+)").arg(QLatin1String(name)));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

// Plain ODBC: a connection, and catalog calls whose every row and column is read.
class Direct
{
public:
    explicit Direct(const QString &connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const QByteArray cs = connectionString.toUtf8();
        m_ok = SQL_SUCCEEDED(SQLDriverConnect(
            m_dbc, nullptr, (SQLCHAR *)cs.constData(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~Direct()
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool ok() const { return m_ok; }

    // Runs a statement in its own transaction (the driver's autocommit); false on failure.
    bool exec(const QString &sql)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st);
        const QByteArray text = sql.toUtf8();
        const SQLRETURN rc = SQLExecDirect(st, (SQLCHAR *)text.constData(), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    }

    // Runs one catalog call; returns the rows, with the text of column `keep` (from 1) in names.
    // Every column is bound, as a reader of catalog rows would do, rather than
    // read with a call per value.
    long call(const std::function<SQLRETURN(SQLHSTMT)> &fn, int keep = 0, QStringList *names = nullptr)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st);
        long rows = 0;
        if (SQL_SUCCEEDED(fn(st))) {
            SQLSMALLINT n = 0;
            SQLNumResultCols(st, &n);
            constexpr SQLLEN Width = 1024;
            std::vector<char> buffers(std::size_t(std::max<SQLSMALLINT>(n, 1)) * Width);
            std::vector<SQLLEN> ind(std::size_t(std::max<SQLSMALLINT>(n, 1)));
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c)
                SQLBindCol(st, c, SQL_C_CHAR, buffers.data() + std::size_t(c - 1) * Width, Width, &ind[c - 1]);
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                ++rows;
                if (names && keep >= 1 && keep <= n && ind[std::size_t(keep - 1)] != SQL_NULL_DATA)
                    *names << QString::fromUtf8(buffers.data() + std::size_t(keep - 1) * Width);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rows;
    }

    SQLHDBC dbc() const { return m_dbc; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_ok = false;
};

struct Timed
{
    double tablesAndColumns = 0;
    double withIndexes = 0;
    double withKeys = 0;
};

bool g_columnsOnly = false;

Timed direct(const QString &connectionString, const QString &schema, int *tableCount)
{
    Direct d(connectionString);
    if (!d.ok()) {
        std::fprintf(stderr, "direct connection failed\n");
        return {};
    }
    const QByteArray s = schema.toUtf8();
    auto *sp = (SQLCHAR *)s.constData();
    QElapsedTimer t;
    t.start();
    QStringList tables;
    d.call([&](SQLHSTMT st) { return SQLTables(st, nullptr, 0, sp, SQL_NTS, nullptr, 0, nullptr, 0); }, 3, &tables);
    d.call([&](SQLHSTMT st) { return SQLColumns(st, nullptr, 0, sp, SQL_NTS, nullptr, 0, nullptr, 0); });
    Timed out;
    out.tablesAndColumns = double(t.nsecsElapsed()) / 1e9;
    *tableCount = int(tables.size());
    if (g_columnsOnly)
        return out;
    for (const QString &name : tables) {
        const QByteArray n = name.toUtf8();
        auto *np = (SQLCHAR *)n.constData();
        d.call([&](SQLHSTMT st) {
            return SQLStatistics(st, nullptr, 0, sp, SQL_NTS, np, SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
        });
    }
    out.withIndexes = double(t.nsecsElapsed()) / 1e9;
    for (const QString &name : tables) {
        const QByteArray n = name.toUtf8();
        auto *np = (SQLCHAR *)n.constData();
        d.call([&](SQLHSTMT st) { return SQLPrimaryKeys(st, nullptr, 0, sp, SQL_NTS, np, SQL_NTS); });
        d.call([&](SQLHSTMT st) {
            return SQLForeignKeys(st, nullptr, 0, sp, SQL_NTS, np, SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
        });
        d.call([&](SQLHSTMT st) {
            return SQLForeignKeys(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, sp, SQL_NTS, np, SQL_NTS);
        });
    }
    out.withKeys = double(t.nsecsElapsed()) / 1e9;
    return out;
}

Timed catalog(const QString &connectionString, bool hostMode, const QString &library, qint64 trips[3], int *tables)
{
    CatalogModel::Reset();
    Session::instance().setAS400SpecificMode(hostMode);
    Session::instance().setCatalogSeparator(QStringLiteral("."));
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(connectionString);
    Session::instance().setMainConnection(conn);
    GetLibraries();

    Timed out;
    QElapsedTimer t;
    t.start();
    qint64 mark = CatalogQuery::roundTrips();
    const LibDefPtr lib = GetLibrary(library);
    *tables = lib->Tables().Count();
    trips[0] = CatalogQuery::roundTrips() - mark;
    mark = CatalogQuery::roundTrips();
    lib->LoadAllColumns();
    trips[1] = CatalogQuery::roundTrips() - mark;
    out.tablesAndColumns = double(t.nsecsElapsed()) / 1e9;
    if (!g_columnsOnly) {
        mark = CatalogQuery::roundTrips();
        lib->LoadAllKeys();
        trips[2] = CatalogQuery::roundTrips() - mark;
        out.withKeys = double(t.nsecsElapsed()) / 1e9;
    }
    conn->Close();
    Session::instance().setMainConnection(nullptr);
    CatalogModel::Reset();
    return out;
}

struct Connections
{
    QString plain;
    QString host;
};

Connections connections()
{
    const QString user = hostSetting("OMBRIX_HOST_UID");
    const QString password = hostSetting("OMBRIX_HOST_PWD");
    const QString text = QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;"
                                        "PWD=%4;UseDeclareFetch=0");
    return { text.arg(hostSetting("OMBRIX_HOST_PGPORT"), hostSetting("OMBRIX_HOST_DB"), user, password),
        text.arg(hostSetting("OMBRIX_HOST_PORT"), hostSetting("OMBRIX_HOST_DB"), user, password) };
}

// One load in this process: "--child direct|catalog generic|host columns|all".
int runChild(const QStringList &args)
{
    const bool catalogLoad = args.value(2) == QLatin1String("catalog");
    const bool hostMode = args.value(3) == QLatin1String("host");
    g_columnsOnly = args.value(4) == QLatin1String("columns");
    const Connections c = connections();
    Session session;
    Session::install(&session);
    int tables = 0;
    qint64 trips[3] = {};
    const QString connection = hostMode ? c.host : c.plain;
    const QString schema = hostMode ? QStringLiteral("CATBENCH") : QStringLiteral("catbench");
    const Timed t
        = catalogLoad ? catalog(connection, hostMode, schema, trips, &tables) : direct(connection, schema, &tables);
    Session::install(nullptr);
    ombbench::Run run;
    run.ok = tables > 0;
    run.rows = tables;
    run.seconds = g_columnsOnly ? t.tablesAndColumns : t.withKeys;
    // Without "columns", the time the table lists and columns took goes where
    // other benchmarks put the time to the first rows.
    run.firstMs = g_columnsOnly ? -1 : t.tablesAndColumns * 1000;
    run.peakKiB = ombbench::peakKiB();
    if (!run.ok)
        return 1;
    ombbench::report(run);
    return 0;
}

// The catalog's time over the direct calls' time, per round, as median (min-max).
QString timeRatio(const std::vector<double> &catalogSeconds, const std::vector<double> &directSeconds)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < catalogSeconds.size() && i < directSeconds.size(); ++i)
        ratios.push_back(directSeconds[i] > 0 ? catalogSeconds[i] / directSeconds[i] : 0);
    const ombbench::Spread r = ombbench::spread(ratios);
    return QStringLiteral("%1 (%2-%3)").arg(r.median, 0, 'f', 2).arg(r.min, 0, 'f', 2).arg(r.max, 0, 'f', 2);
}

QString seconds(const std::vector<double> &values)
{
    const ombbench::Spread s = ombbench::spread(values);
    return QStringLiteral("%1 s (%2-%3)").arg(s.median, 0, 'f', 2).arg(s.min, 0, 'f', 2).arg(s.max, 0, 'f', 2);
}

bool compare(const QString &program, const QString &mode, int rounds, const QString &label)
{
    const QString part = g_columnsOnly ? QStringLiteral("columns") : QStringLiteral("all");
    const std::vector<ombbench::PathResult> results = ombbench::interleave(program,
        { QStringLiteral("direct"), { QStringLiteral("--child"), QStringLiteral("direct"), mode, part } },
        { { QStringLiteral("catalog"), { QStringLiteral("--child"), QStringLiteral("catalog"), mode, part } } }, rounds,
        label);
    if (results.size() != 2)
        return false;
    const auto secondsOf = [](const ombbench::PathResult &r) {
        std::vector<double> out;
        for (double rate : r.rates)
            out.push_back(rate > 0 ? double(r.rows) / rate : 0);
        return out;
    };
    const std::vector<double> direct = secondsOf(results[0]);
    const std::vector<double> ours = secondsOf(results[1]);
    std::printf("%s, %lld tables, %zu rounds\n", qPrintable(label), results[1].rows, ours.size());
    if (!g_columnsOnly) {
        std::vector<double> directFirst, oursFirst;
        for (double ms : results[0].firstMs)
            directFirst.push_back(ms / 1000);
        for (double ms : results[1].firstMs)
            oursFirst.push_back(ms / 1000);
        std::printf("  tables + columns:        catalog %s   direct %s   ratio %s (target <= 1.5)\n",
            qPrintable(seconds(oursFirst)), qPrintable(seconds(directFirst)),
            qPrintable(timeRatio(oursFirst, directFirst)));
    }
    std::printf("  %s catalog %s   direct %s   ratio %s (target <= 1.5)\n",
        g_columnsOnly ? "tables + columns:       " : "+ indexes and keys:     ", qPrintable(seconds(ours)),
        qPrintable(seconds(direct)), qPrintable(timeRatio(ours, direct)));
    std::fflush(stdout);
    return true;
}

void printRoundTrips(const QString &connection, bool hostMode, const QString &schema)
{
    qint64 trips[3] = {};
    int tables = 0;
    catalog(connection, hostMode, schema, trips, &tables);
    if (g_columnsOnly)
        std::printf("  catalog round trips: table list %lld, columns %lld\n", (long long)trips[0], (long long)trips[1]);
    else
        std::printf("  catalog round trips: table list %lld, columns %lld, indexes and keys %lld\n",
            (long long)trips[0], (long long)trips[1], (long long)trips[2]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(args);
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    const QString modes = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
    g_columnsOnly = argc > 3 && QLatin1String(argv[3]) == QLatin1String("columns");
    const int rounds = argc > 4 ? qMax(1, std::atoi(argv[4])) : (g_columnsOnly ? 5 : 1);
    if (hostSetting("OMBRIX_HOST_UID").isEmpty()) {
        std::fprintf(stderr, "no host stand-in: run devhost/start and set OMBRIX_HOST_DIR\n");
        return 2;
    }
    const Connections c = connections();

    Session session;
    Session::install(&session);
    // In batches, each its own transaction: one transaction may not lock
    // thousands of tables.
    const auto batches = [n](Direct &d, const QString &statement) {
        for (int from = 1; from <= n; from += 200)
            if (!d.exec(statement.arg(from).arg(qMin(n, from + 199))))
                return false;
        return true;
    };
    const QString dropBatch = QStringLiteral("do $$ begin for i in reverse %2..%1 loop execute format('drop table if "
                                             "exists catbench.t%s cascade', lpad(i::text, 5, '0')); end loop; end $$");
    {
        Direct d(c.plain);
        std::printf("creating %d tables...\n", n);
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        d.exec(QStringLiteral("create schema if not exists catbench"));
        if (!batches(d, dropBatch)
            || !batches(d,
                QStringLiteral(
                    "do $$ begin for i in %1..%2 loop execute format('create table catbench.t%s (id integer primary "
                    "key, parent integer %s, name varchar(30), amount numeric(11,2), created date)', lpad(i::text, 5, "
                    "'0'), case when i > 1 then format('references catbench.t%s(id)', lpad((i - 1)::text, 5, '0')) "
                    "else '' end); execute format('create index t%s_name on catbench.t%s (name, amount desc)', "
                    "lpad(i::text, 5, '0'), lpad(i::text, 5, '0')); end loop; end $$"))) {
            std::fprintf(stderr, "creating the tables failed\n");
            return 1;
        }
        std::printf("created in %.1f s\n", double(t.elapsed()) / 1000);
    }

    bool ok = true;
    const QString program = QCoreApplication::applicationFilePath();
    if (modes != QLatin1String("host")) {
        ok = compare(program, QStringLiteral("generic"), rounds, QStringLiteral("generic mode, PostgreSQL")) && ok;
        printRoundTrips(c.plain, false, QStringLiteral("catbench"));
    }
    if (modes != QLatin1String("generic")) {
        ok = compare(program, QStringLiteral("host"), rounds, QStringLiteral("AS/400 mode, host stand-in")) && ok;
        printRoundTrips(c.host, true, QStringLiteral("CATBENCH"));
    }

    Direct d(c.plain);
    batches(d, dropBatch);
    d.exec(QStringLiteral("drop schema catbench"));
    Session::install(nullptr);
    return ok ? 0 : 1;
}
