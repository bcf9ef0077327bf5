// Fetch throughput of odbcstmt bound rowsets against a plain ODBC loop with the
// same bindings, over 1,000,000 rows of (integer, varchar(20), double, date,
// numeric(12,2)).
//
// usage: bench_odbc_fetch setup|run|compare sqlite|pg [plain|odbcstmt | rounds]
//   setup fills the table once; run prints rows/s and peak RSS of one mode, so
//   that each mode's memory is measured in a process of its own; compare runs
//   the two modes in turn (plain, odbcstmt, plain, ...) `rounds` times (default
//   7) in child processes and prints the medians and the median of the ratios
//   of each pair, which is steadier than best-of runs on a shared machine.
// The PostgreSQL side uses the devhost cluster with UseDeclareFetch=1, Fetch=1000,
// reached directly on its PostgreSQL port; OMBRIX_BENCH_VIA_DSN=1 goes through
// the devhost data source (and its dialect relay) instead. SQLite uses a file in
// /tmp with StepAPI=1.
#include "BenchRounds.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcstmt.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Rows = 1000000;
constexpr int Rowset = 1000;
const char *SqlitePath = "/tmp/ombrix-bench-odbc.db";

using ombbench::hostEnv;

QString connectionString(const QString &target)
{
    if (target == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(QLatin1String(SqlitePath));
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

QString table(const QString &target)
{
    return target == QLatin1String("sqlite") ? QStringLiteral("bench") : QStringLiteral("odbc_bench.bench");
}

// User and system time of this process so far.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool setup(const QString &target)
{
    auto env = odbcenv::create();
    auto con = odbccon::create();
    if (!env->Sql_Init() || !con->DriverConnect(env, nullptr, connectionString(target)))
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
                   .arg(Rows);
    } else {
        sql << QStringLiteral("create schema if not exists odbc_bench")
            << QStringLiteral("drop table if exists odbc_bench.bench")
            << QStringLiteral("create table odbc_bench.bench (i integer, s varchar(20), d double precision, dt date, "
                              "n numeric(12,2))")
            << QStringLiteral("insert into odbc_bench.bench select x, 'name ' || x, x / 3.0, date '2000-01-01' + "
                              "(x % 9000), round(x / 7.0, 2) from generate_series(1, %1) x")
                   .arg(Rows);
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
long long plain(const QString &target, double *sum)
{
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString(target).toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        return -1;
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
    QByteArray q = QStringLiteral("select i, s, d, dt, n from %1").arg(table(target)).toUtf8();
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
        for (SQLULEN r = 0; r < fetched; ++r) {
            // Decode every value the way a reader must: text and numbers out of the buffer.
            const QString text = QString::fromUtf8(&s[r * 81], int(ind[Rowset + r]));
            double num = 0;
            if (numericAsText)
                num = QString::fromUtf8(&n[r * 64], int(ind[4 * Rowset + r])).size();
            else
                num = nd[r];
            *sum += i[r] + d[r] + dt[r].day + text.size() + num;
        }
        rows += qint64(fetched);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

long long throughOdbcstmt(const QString &target, double *sum)
{
    auto env = odbcenv::create();
    auto con = odbccon::create();
    if (!env->Sql_Init() || !con->DriverConnect(env, nullptr, connectionString(target)))
        return -1;
    auto s = odbcstmt::create();
    s->Make(con);
    if (!s->Prep(QStringLiteral("select i, s, d, dt, n from %1").arg(table(target)), Rowset) || !s->Execute())
        return -1;
    long long rows = 0;
    QVariant n;
    while (s->ExtFetchNext(n)) {
        const int k = n.toInt();
        for (int r = 0; r < k; ++r) {
            // NUMERIC is exact text from PostgreSQL and a double from SQLite.
            const QVariant num = s->Getc(5, r);
            *sum += s->Getc(1, r).toInt() + s->Getc(3, r).toDouble() + s->Getc(4, r).toDate().day()
                + s->Getc(2, r).toString().size()
                + (num.typeId() == QMetaType::QString ? double(num.toString().size()) : num.toDouble());
        }
        rows += k;
    }
    env->Sql_End();
    return rows;
}

struct Run
{
    double rowsPerSecond = 0;
    long peakKiB = 0;
    double cpu = 0;
};

// One mode in a child process: its rate and peak memory, or a zero rate.
Run child(const QString &program, const QString &target, const QString &mode)
{
    QProcess p;
    p.start(program, { QStringLiteral("run"), target, mode });
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral("= (\\d+) rows/s, peak RSS (\\d+) KiB, client cpu ([0-9.]+) s"));
    const auto m = re.match(out);
    if (p.exitCode() != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "%s %s failed: %s%s", qPrintable(target), qPrintable(mode), qPrintable(out),
            p.readAllStandardError().constData());
        return {};
    }
    return { m.captured(1).toDouble(), m.captured(2).toLong(), m.captured(3).toDouble() };
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

int compare(const QString &program, const QString &target, int rounds)
{
    std::vector<double> plainRate, oursRate, ratio, cpuRatio;
    long plainPeak = 0, oursPeak = 0;
    for (int i = 0; i < rounds; ++i) {
        const Run a = child(program, target, QStringLiteral("plain"));
        const Run b = child(program, target, QStringLiteral("odbcstmt"));
        if (a.rowsPerSecond <= 0 || b.rowsPerSecond <= 0)
            return 1;
        plainRate.push_back(a.rowsPerSecond);
        oursRate.push_back(b.rowsPerSecond);
        ratio.push_back(b.rowsPerSecond / a.rowsPerSecond);
        cpuRatio.push_back(a.cpu / b.cpu);
        plainPeak = std::max(plainPeak, a.peakKiB);
        oursPeak = std::max(oursPeak, b.peakKiB);
        std::printf("  round %d: plain %.0f, odbcstmt %.0f rows/s, ratio %.3f (client cpu %.3f / %.3f s)\n", i + 1,
            a.rowsPerSecond, b.rowsPerSecond, ratio.back(), a.cpu, b.cpu);
        std::fflush(stdout);
    }
    std::printf("%s plain: median %.0f rows/s, peak RSS %ld KiB\n", qPrintable(target), median(plainRate), plainPeak);
    std::printf("%s odbcstmt: median %.0f rows/s, peak RSS %ld KiB\n", qPrintable(target), median(oursRate), oursPeak);
    std::printf("%s ratio odbcstmt/plain: median %.3f over %d rounds (min %.3f, max %.3f)\n", qPrintable(target),
        median(ratio), rounds, *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()));
    std::printf("%s client cpu ratio plain/odbcstmt: median %.3f\n", qPrintable(target), median(cpuRatio));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_odbc_fetch setup|run|compare sqlite|pg [plain|odbcstmt | rounds]\n");
        return 2;
    }
    const QString target = args.at(2);
    if (args.at(1) == QLatin1String("setup"))
        return setup(target) ? 0 : 1;
    if (args.at(1) == QLatin1String("compare"))
        return compare(app.applicationFilePath(), target, args.size() > 3 ? qMax(1, args.at(3).toInt()) : 7);
    const bool viaClasses = args.size() > 3 && args.at(3) == QLatin1String("odbcstmt");
    double sum = 0;
    QElapsedTimer t;
    const double cpu0 = cpuSeconds();
    t.start();
    const long long rows = viaClasses ? throughOdbcstmt(target, &sum) : plain(target, &sum);
    const double secs = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    if (rows != Rows) {
        std::fprintf(stderr, "read %lld rows, expected %d\n", rows, Rows);
        return 1;
    }
    // The client's own processor time beside the wall time: on a busy machine it
    // shows what the loop itself costs, apart from waits for the server and the CPU.
    std::printf("%s %s: %lld rows in %.3f s = %.0f rows/s, peak RSS %ld KiB, client cpu %.3f s (checksum %.1f)\n",
        qPrintable(target), viaClasses ? "odbcstmt" : "plain", rows, secs, rows / secs, peakKiB(), cpu, sum);
    return 0;
}
