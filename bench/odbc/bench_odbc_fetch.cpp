// Fetch throughput of odbcstmt bound rowsets against a plain ODBC loop with the
// same bindings, over 1,000,000 rows of (integer, varchar(20), double, date,
// numeric(12,2)).
//
// usage: bench_odbc_fetch setup|run sqlite|pg [plain|odbcstmt]
//   setup fills the table once; run prints rows/s and peak RSS of one mode, so
//   that each mode's memory is measured in a process of its own.
// The PostgreSQL side uses the devhost data source (UseDeclareFetch=1, Fetch=1000),
// SQLite a file in /tmp with StepAPI=1.
#include "odbccon.h"
#include "odbcenv.h"
#include "odbcstmt.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Rows = 1000000;
constexpr int Rowset = 1000;
const char *SqlitePath = "/tmp/ombrix-bench-odbc.db";

QHash<QString, QString> hostEnv()
{
    QHash<QString, QString> out;
    QFile f(QStringLiteral("/tmp/ombrix-devhost/env"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    const QStringList words = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString &w : words) {
        const int eq = int(w.indexOf(QLatin1Char('=')));
        if (eq > 0)
            out.insert(w.left(eq), w.mid(eq + 1));
    }
    return out;
}

QString connectionString(const QString &target)
{
    if (target == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(QLatin1String(SqlitePath));
    const auto env = hostEnv();
    qputenv("ODBCINI", env.value(QStringLiteral("OMBRIX_HOST_ODBCINI")).toLocal8Bit());
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3;UseDeclareFetch=1;Fetch=1000")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_DSN")), env.value(QStringLiteral("OMBRIX_HOST_UID")),
             env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

QString table(const QString &target)
{
    return target == QLatin1String("sqlite") ? QStringLiteral("bench") : QStringLiteral("odbc_bench.bench");
}

long peakKiB()
{
    rusage u{};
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
                              "|| ' days'), round(x / 7.0, 2) from c").arg(Rows);
    } else {
        sql << QStringLiteral("create schema if not exists odbc_bench")
            << QStringLiteral("drop table if exists odbc_bench.bench")
            << QStringLiteral("create table odbc_bench.bench (i integer, s varchar(20), d double precision, dt date, "
                              "n numeric(12,2))")
            << QStringLiteral("insert into odbc_bench.bench select x, 'name ' || x, x / 3.0, date '2000-01-01' + "
                              "(x % 9000), round(x / 7.0, 2) from generate_series(1, %1) x").arg(Rows);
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

// The reference: one statement, the same column-wise bindings odbcstmt makes.
long long plain(const QString &target, double *sum)
{
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray cs = connectionString(target).toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(cs.data()), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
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
    std::vector<SQLLEN> ind(size_t(Rowset) * 5);
    QByteArray q = QStringLiteral("select i, s, d, dt, n from %1").arg(table(target)).toUtf8();
    SQLPrepare(st, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS);
    SQLBindCol(st, 1, SQL_C_SLONG, i.data(), 4, &ind[0]);
    SQLBindCol(st, 2, SQL_C_CHAR, s.data(), 81, &ind[Rowset]);
    SQLBindCol(st, 3, SQL_C_DOUBLE, d.data(), 8, &ind[2 * Rowset]);
    SQLBindCol(st, 4, SQL_C_TYPE_DATE, dt.data(), 6, &ind[3 * Rowset]);
    SQLBindCol(st, 5, SQL_C_CHAR, n.data(), 64, &ind[4 * Rowset]);
    SQLExecute(st);
    long long rows = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0))) {
        for (SQLULEN r = 0; r < fetched; ++r) {
            // Decode every value the way a reader must: text and numbers out of the buffer.
            const QString text = QString::fromUtf8(&s[r * 81], int(ind[Rowset + r]));
            const QString num = QString::fromUtf8(&n[r * 64], int(ind[4 * Rowset + r]));
            *sum += i[r] + d[r] + dt[r].day + text.size() + num.size();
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
            *sum += s->Getc(1, r).toInt() + s->Getc(3, r).toDouble() + s->Getc(4, r).toDate().day()
                + s->Getc(2, r).toString().size() + s->Getc(5, r).toString().size();
        }
        rows += k;
    }
    env->Sql_End();
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_odbc_fetch setup|run sqlite|pg [plain|odbcstmt]\n");
        return 2;
    }
    const QString target = args.at(2);
    if (args.at(1) == QLatin1String("setup"))
        return setup(target) ? 0 : 1;
    const bool viaClasses = args.size() > 3 && args.at(3) == QLatin1String("odbcstmt");
    double sum = 0;
    QElapsedTimer t;
    t.start();
    const long long rows = viaClasses ? throughOdbcstmt(target, &sum) : plain(target, &sum);
    const double secs = t.nsecsElapsed() / 1e9;
    if (rows != Rows) {
        std::fprintf(stderr, "read %lld rows, expected %d\n", rows, Rows);
        return 1;
    }
    std::printf("%s %s: %lld rows in %.3f s = %.0f rows/s, peak RSS %ld KiB (checksum %.1f)\n", qPrintable(target),
                viaClasses ? "odbcstmt" : "plain", rows, secs, rows / secs, peakKiB(), sum);
    return 0;
}
