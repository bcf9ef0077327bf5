// Fetch throughput of odbcstmt bound rowsets against a plain ODBC loop with the
// same bindings, over rows of (integer, varchar(20), double, date, numeric(12,2)).
//
// usage: bench_odbc_fetch setup <target> [rows]
//        bench_odbc_fetch compare <target> [rounds] [rows] [fetch]
//        bench_odbc_fetch run <target> plain|odbcstmt [rows] [fetch]
//   target is sqlite or pg; rows 1000000 unless given (setup fills a table of
//   its own per row count). compare runs the plain loop and the classes in
//   interleaved rounds (default 7), each in a child process of its own, and
//   prints min/median/max of the paired ratios and the peak memory of each
//   (bench/support BenchRounds). "fetch" only fetches, decoding nothing: it
//   shows the driver's own share apart from the readers'.
// Both sides use one rowset of 1,000 rows and the same column-wise bindings
// (odbcstmt's). PostgreSQL is the host stand-in's cluster (found through
// OMBRIX_HOST_DIR, as the tests find it) with UseDeclareFetch=1 and Fetch=1000,
// reached on its PostgreSQL port; OMBRIX_BENCH_VIA_DSN=1 goes through the
// host's data source (and its dialect relay) instead. SQLite uses a file with
// StepAPI=1 in the folder OMBRIX_BENCH_DIR names; compare makes a private
// temporary folder for it (and fills it) when none is named. Each side is timed
// from after its connection: both connect alike, and a read is what is compared.
#include "BenchRounds.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcstmt.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr long long DefaultRows = 1000000;
constexpr int Rowset = 1000;

using ombbench::hostEnv;

QString connectionString(const QString &target, long long rows)
{
    if (target == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1/ombrix-bench-odbc-%2.db;StepAPI=1")
            .arg(qEnvironmentVariable("OMBRIX_BENCH_DIR"))
            .arg(rows);
    const auto env = hostEnv();
    if (qEnvironmentVariableIntValue("OMBRIX_BENCH_VIA_DSN") == 1) {
        qputenv("ODBCINI", env.value(QStringLiteral("OMBRIX_HOST_ODBCINI")).toLocal8Bit());
        return QStringLiteral("DSN=%1;UID=%2;PWD=%3;UseDeclareFetch=1;Fetch=1000")
            .arg(env.value(QStringLiteral("OMBRIX_HOST_DSN")), env.value(QStringLiteral("OMBRIX_HOST_UID")),
                env.value(QStringLiteral("OMBRIX_HOST_PWD")));
    }
    return QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;"
                          "UseDeclareFetch=1;Fetch=1000")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_PGPORT")), env.value(QStringLiteral("OMBRIX_HOST_DB")),
            env.value(QStringLiteral("OMBRIX_HOST_UID")), env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

QString table(const QString &target, long long rows)
{
    return target == QLatin1String("sqlite") ? QStringLiteral("bench")
                                             : QStringLiteral("odbc_bench.bench_%1").arg(rows);
}

QString selectText(const QString &target, long long rows)
{
    return QStringLiteral("select i, s, d, dt, n from %1").arg(table(target, rows));
}

bool setup(const QString &target, long long rows)
{
    auto env = odbcenv::create();
    auto con = odbccon::create();
    if (!env->Sql_Init() || !con->DriverConnect(env, nullptr, connectionString(target, rows)))
        return false;
    auto s = odbcstmt::create();
    s->Make(con);
    QStringList sql;
    if (target == QLatin1String("sqlite")) {
        sql << QStringLiteral("drop table if exists bench")
            << QStringLiteral("create table bench (i integer, s varchar(20), d double, dt date, n numeric(12,2))")
            << QStringLiteral("insert into bench with recursive c(x) as (select 1 union all select x + 1 from c "
                              "where x < %1) select x, 'name ' || x, x / 3.0, date('2000-01-01', '+' || (x % 9000) "
                              "|| ' days'), round(x / 7.0, 2) from c")
                   .arg(rows);
    } else {
        sql << QStringLiteral("create schema if not exists odbc_bench")
            << QStringLiteral("drop table if exists %1").arg(table(target, rows))
            << QStringLiteral("create table %1 (i integer, s varchar(20), d double precision, dt date, "
                              "n numeric(12,2))")
                   .arg(table(target, rows))
            << QStringLiteral("insert into %1 select x, 'name ' || x, x / 3.0, date '2000-01-01' + "
                              "(x % 9000), round(x / 7.0, 2) from generate_series(1, %2) x")
                   .arg(table(target, rows))
                   .arg(rows);
    }
    for (const QString &q : sql) {
        if (!s->CEX(q)) {
            std::fprintf(stderr, "%s\n", qPrintable(s->ErrorDescription()));
            return false;
        }
    }
    env->Sql_End();
    return true;
}

// The reference: one statement, the same column-wise bindings odbcstmt makes
// (SQLite describes numeric(12,2) as a double, PostgreSQL as NUMERIC, read as text).
long long plain(const QString &target, long long expected, bool decode, double *sum, ombbench::Stopwatch *clock)
{
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString(target, expected).toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        return -1;
    clock->start();
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(Rowset), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::vector<SQLINTEGER> i(Rowset);
    std::vector<char> s(size_t(Rowset) * 81);
    std::vector<double> d(Rowset);
    std::vector<SQL_DATE_STRUCT> dt(Rowset);
    std::vector<char> n(size_t(Rowset) * 64);
    std::vector<double> nd(Rowset);
    std::vector<SQLLEN> ind(size_t(Rowset) * 5);
    QByteArray q = selectText(target, expected).toUtf8();
    SQLPrepare(st, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS);
    SQLSMALLINT nType = 0;
    SQLDescribeCol(st, 5, nullptr, 0, nullptr, &nType, nullptr, nullptr, nullptr);
    const bool numericAsText = nType == SQL_NUMERIC || nType == SQL_DECIMAL;
    SQLBindCol(st, 1, SQL_C_SLONG, i.data(), 4, &ind[0]);
    SQLBindCol(st, 2, SQL_C_CHAR, s.data(), 81, &ind[Rowset]);
    SQLBindCol(st, 3, SQL_C_DOUBLE, d.data(), 8, &ind[2 * Rowset]);
    SQLBindCol(st, 4, SQL_C_TYPE_DATE, dt.data(), 6, &ind[3 * Rowset]);
    if (numericAsText)
        SQLBindCol(st, 5, SQL_C_CHAR, n.data(), 64, &ind[4 * Rowset]);
    else
        SQLBindCol(st, 5, SQL_C_DOUBLE, nd.data(), 8, &ind[4 * Rowset]);
    SQLExecute(st);
    long long rows = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0))) {
        for (SQLULEN r = 0; decode && r < fetched; ++r) {
            // Decode every value the way a reader must: text and numbers out of the buffer.
            const QString text = QString::fromUtf8(&s[r * 81], int(ind[Rowset + r]));
            double num = 0;
            if (numericAsText)
                num = double(QString::fromUtf8(&n[r * 64], int(ind[4 * Rowset + r])).size());
            else
                num = nd[r];
            *sum += i[r] + d[r] + dt[r].day + double(text.size()) + num;
        }
        rows += qint64(fetched);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

long long throughOdbcstmt(
    const QString &target, long long expected, bool decode, double *sum, ombbench::Stopwatch *clock)
{
    auto env = odbcenv::create();
    auto con = odbccon::create();
    if (!env->Sql_Init())
        return -1;
    if (!con->DriverConnect(env, nullptr, connectionString(target, expected)))
        return -1;
    clock->start();
    auto s = odbcstmt::create();
    s->Make(con);
    if (!s->Prep(selectText(target, expected), Rowset) || !s->Execute())
        return -1;
    long long rows = 0;
    QVariant n;
    while (s->ExtFetchNext(n)) {
        const int k = n.toInt();
        for (int r = 0; decode && r < k; ++r) {
            // NUMERIC is exact text from PostgreSQL and a double from SQLite.
            const QVariant num = s->Getc(5, r);
            *sum += s->Getc(1, r).toInt() + s->Getc(3, r).toDouble() + s->Getc(4, r).toDate().day()
                + double(s->Getc(2, r).toString().size())
                + (num.typeId() == QMetaType::QString ? double(num.toString().size()) : num.toDouble());
        }
        rows += k;
    }
    env->Sql_End();
    return rows;
}

long long rowsArgument(const QStringList &args, int at)
{
    return args.size() > at ? qMax(1LL, args.at(at).toLongLong()) : DefaultRows;
}

bool fetchOnly(const QStringList &args, int at)
{
    return args.size() > at && args.at(at) == QLatin1String("fetch");
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    ombbench::useProgramLibrarySettings();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
            "usage: bench_odbc_fetch setup <sqlite|pg> [rows]\n"
            "       bench_odbc_fetch compare <sqlite|pg> [rounds] [rows] [fetch]\n"
            "       bench_odbc_fetch run <sqlite|pg> plain|odbcstmt [rows] [fetch]\n");
        return 2;
    }
    const QString target = args.at(2);
    if (target == QLatin1String("sqlite") && args.at(1) != QLatin1String("compare")
        && qEnvironmentVariableIsEmpty("OMBRIX_BENCH_DIR")) {
        std::fprintf(stderr, "OMBRIX_BENCH_DIR names the folder of the SQLite file (compare makes one of its own)\n");
        return 2;
    }
    if (args.at(1) == QLatin1String("setup"))
        return setup(target, rowsArgument(args, 3)) ? 0 : 1;
    if (args.at(1) == QLatin1String("compare")) {
        const int rounds = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 7;
        const long long rows = rowsArgument(args, 4);
        // The SQLite file lives in a folder of this run's own, which the children inherit.
        std::optional<QTemporaryDir> own;
        if (target == QLatin1String("sqlite") && qEnvironmentVariableIsEmpty("OMBRIX_BENCH_DIR")) {
            own.emplace(QDir::tempPath() + QStringLiteral("/ombrix-bench-odbc-XXXXXX"));
            if (!own->isValid())
                return 1;
            qputenv("OMBRIX_BENCH_DIR", QFile::encodeName(own->path()));
            if (!setup(target, rows))
                return 1;
        }
        QStringList tail { QString::number(rows) };
        if (fetchOnly(args, 5))
            tail << QStringLiteral("fetch");
        const ombbench::Path reference { QStringLiteral("plain"),
            QStringList { QStringLiteral("run"), target, QStringLiteral("plain") } + tail };
        const ombbench::Path classes { QStringLiteral("odbcstmt"),
            QStringList { QStringLiteral("run"), target, QStringLiteral("odbcstmt") } + tail };
        const QString label
            = QStringLiteral("%1%2").arg(target, fetchOnly(args, 5) ? QStringLiteral(" fetch") : QString());
        const auto results = ombbench::interleave(app.applicationFilePath(), reference, { classes }, rounds, label);
        if (results.empty())
            return 1;
        ombbench::printSummary(label, results);
        return 0;
    }
    if (args.size() < 4)
        return 2;
    const bool viaClasses = args.at(3) == QLatin1String("odbcstmt");
    const long long expected = rowsArgument(args, 4);
    const bool decode = !fetchOnly(args, 5);
    double sum = 0;
    ombbench::Stopwatch clock;
    const long long rows = viaClasses ? throughOdbcstmt(target, expected, decode, &sum, &clock)
                                      : plain(target, expected, decode, &sum, &clock);
    const double secs = clock.seconds();
    const double cpu = clock.cpuSeconds();
    if (rows != expected) {
        std::fprintf(stderr, "read %lld rows, expected %lld\n", rows, expected);
        return 1;
    }
    // The client's own processor time beside the wall time: on a busy machine it
    // shows what the loop itself costs, apart from waits for the server and the CPU.
    std::printf("%s %s: %lld rows in %.3f s = %.0f rows/s, client cpu %.3f s (checksum %.1f)\n", qPrintable(target),
        viaClasses ? "odbcstmt" : "plain", rows, secs, double(rows) / secs, cpu, sum);
    ombbench::Run run;
    run.rows = rows;
    run.seconds = secs;
    run.peakKiB = ombbench::peakKiB();
    run.cpuSeconds = cpu;
    ombbench::report(run);
    return 0;
}
