// bench_ado_fetch [rows [rounds]]
// Builds a table of (int, varchar(20), double, date, numeric(12,2)) rows in a
// SQLite file and, when the devhost cluster runs, in PostgreSQL; then, for each
// driver, reads it in child processes, in turn (plain, ado, plain, ...) `rounds`
// times (default 7): once with a plain C loop over a bound rowset of 1,000 rows
// and once through AdoRecordset (server cursor, CacheSize 250) reading every
// field's Value, and the same again with the recordset reading ahead (the
// loop makes no other ODBC call, as reading ahead asks). Prints the median
// rows per second of each, the median of the ratios to the plain loop of the
// same round and the peak resident memory of the children. Each read is timed
// from after its connection; the plain loop's driver block (psqlODBC's Fetch)
// is its own rowset of 1,000 rows, not the recordset's.
//   bench_ado_fetch setup sqlite|pg [rows]   only builds the table
//   bench_ado_fetch --child plain|ado|ahead sqlite|pg   one timed read: rows, seconds, peak KiB
// PostgreSQL is reached directly on the devhost cluster's own port;
// OMBRIX_BENCH_VIA_DSN=1 goes through the devhost data source (and its
// dialect relay) instead.
#include "BenchRounds.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

using ombbench::cpuSeconds;

QString hostConnectionString()
{
    const QString dir = qEnvironmentVariable("OMBRIX_HOST_DIR", QStringLiteral("/tmp/ombrix-devhost"));
    QFile f(dir + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString dsn, uid, pwd, port, db;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line.remove(QStringLiteral("export "));
        for (const QString &w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString k = w.section(QLatin1Char('='), 0, 0), v = w.section(QLatin1Char('='), 1);
            if (k == QLatin1String("OMBRIX_HOST_DSN"))
                dsn = v;
            if (k == QLatin1String("OMBRIX_HOST_UID"))
                uid = v;
            if (k == QLatin1String("OMBRIX_HOST_PWD"))
                pwd = v;
            if (k == QLatin1String("OMBRIX_HOST_PGPORT"))
                port = v;
            if (k == QLatin1String("OMBRIX_HOST_DB"))
                db = v;
            if (k == QLatin1String("OMBRIX_HOST_ODBCINI") && qEnvironmentVariableIsEmpty("ODBCINI"))
                qputenv("ODBCINI", v.toUtf8());
        }
    }
    if (dsn.isEmpty())
        return QString();
    if (qEnvironmentVariableIntValue("OMBRIX_BENCH_VIA_DSN") == 1 || port.isEmpty() || db.isEmpty())
        return QStringLiteral("DSN=%1;UID=%2;PWD=%3").arg(dsn, uid, pwd);
    // The stand-in adds its streaming options (UseDeclareFetch) for the driver.
    return QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4")
        .arg(port, db, uid, pwd);
}

QString sqliteConnectionString()
{
    return QStringLiteral("Driver=SQLite3;Database=%1/ombrix-bench-ado.db").arg(QDir::tempPath());
}

const char *kQuery = "select id, name, amount, day, price from bench_ado";

void setup(const QString &conn, bool sqlite, long rows)
{
    auto c = AdoConnection::create();
    c->Open(conn);
    try {
        c->Execute(QStringLiteral("drop table bench_ado"));
    } catch (...) {
    }
    c->Execute(
        QStringLiteral("create table bench_ado (id integer, name varchar(20), amount double precision, day date, "
                       "price numeric(12,2))"));
    if (sqlite)
        c->Execute(
            QStringLiteral("insert into bench_ado with recursive r(n) as (select 1 union all select n + 1 from r "
                           "where n < %1) select n, 'name ' || n, n / 3.0, date('2000-01-01', '+' || (n % 9000) "
                           "|| ' days'), (n % 100000) / 100.0 from r")
                .arg(rows));
    else
        c->Execute(
            QStringLiteral("insert into bench_ado select n, 'name ' || n, n / 3.0, date '2000-01-01' + n % 9000, "
                           "(n % 100000) / 100.0 from generate_series(1, %1) n")
                .arg(rows));
}

long plainLoop(const QString &conn, ombbench::Stopwatch &clock)
{
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Streaming as the stand-in asks for it, but with the loop's own Fetch: the
    // driver's block matches the loop's rowset, as a plain reader would set it.
    QString own = AdoConnection::odbcConnectionString(QString(), conn, QString(), QString());
    if (own.contains(QLatin1String("UseDeclareFetch"), Qt::CaseInsensitive))
        own.replace(QRegularExpression(QStringLiteral("(^|;)Fetch=\\d+"), QRegularExpression::CaseInsensitiveOption),
            QStringLiteral("\\1Fetch=1000"));
    const QByteArray cs = own.toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(
            dbc, nullptr, (SQLCHAR *)cs.constData(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        return -1;
    // Timed from here: the connection is no part of a read.
    clock.start();
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    // The loop's own block, as a plain reader would choose it, not the stand-in's CacheSize.
    const SQLULEN n = 1000;
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(n), 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::vector<SQLINTEGER> id(n);
    std::vector<char> name(n * 32), price(n * 24);
    std::vector<double> amount(n);
    std::vector<DATE_STRUCT> day(n);
    std::vector<SQLLEN> i1(n), i2(n), i3(n), i4(n), i5(n);
    SQLExecDirect(st, (SQLCHAR *)kQuery, SQL_NTS);
    SQLBindCol(st, 1, SQL_C_SLONG, id.data(), 0, i1.data());
    SQLBindCol(st, 2, SQL_C_CHAR, name.data(), 32, i2.data());
    SQLBindCol(st, 3, SQL_C_DOUBLE, amount.data(), 0, i3.data());
    SQLBindCol(st, 4, SQL_C_TYPE_DATE, day.data(), 0, i4.data());
    SQLBindCol(st, 5, SQL_C_CHAR, price.data(), 24, i5.data());
    long rows = 0;
    double sum = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0))) {
        for (SQLULEN r = 0; r < fetched; ++r)
            sum += id[r] + amount[r] + day[r].day + i2[r] + i5[r];
        rows += long(fetched);
    }
    std::fprintf(stderr, "checksum %.1f\n", sum);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

long adoLoop(const QString &conn, bool ahead, ombbench::Stopwatch &clock)
{
    auto c = AdoConnection::create();
    c->Open(conn);
    clock.start();
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QString::fromLatin1(kQuery), c);
    rs->setReadAhead(ahead);
    AdoFields &f = rs->Fields();
    long rows = 0;
    double sum = 0;
    while (!rs->Eof()) {
        // NUMERIC comes as text from PostgreSQL and as a double from SQLite.
        const QVariant price = f.Item(4).Value();
        sum += f.Item(0).Value().toInt() + f.Item(2).Value().toDouble() + f.Item(3).Value().toDate().day()
            + f.Item(1).Value().toString().size()
            + (price.typeId() == QMetaType::QString ? price.toString().size() : price.toDouble());
        rs->MoveNext();
        ++rows;
    }
    std::fprintf(stderr, "checksum %.1f\n", sum);
    return rows;
}

struct Run
{
    double rowsPerSecond = 0;
    double peakMiB = 0;
    double cpu = 0;
};

Run child(const QString &program, const QString &mode, const QString &driver, long rows)
{
    QProcess p;
    p.start(program, { QStringLiteral("--child"), mode, driver });
    p.waitForFinished(-1);
    const QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (p.exitCode() != 0 || r.size() < 4 || r[0].toLong() != rows) {
        std::fprintf(
            stderr, "%s %s failed: %s\n", qPrintable(driver), qPrintable(mode), p.readAllStandardError().constData());
        return {};
    }
    return { r[0].toDouble() / r[1].toDouble(), r[2].toLong() / 1024.0, r[3].trimmed().toDouble() };
}

double median(const std::vector<double> &v)
{
    return ombbench::spread(v).median;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    ombbench::useProgramLibrarySettings();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto connectionFor = [](const QString &driver) {
        return driver == QLatin1String("sqlite") ? sqliteConnectionString() : hostConnectionString();
    };
    if (args.size() >= 4 && args[1] == QLatin1String("--child")) {
        const QString conn = connectionFor(args[3]);
        ombbench::Stopwatch t;
        const long rows = args[2] == QLatin1String("plain") ? plainLoop(conn, t)
                                                            : adoLoop(conn, args[2] == QLatin1String("ahead"), t);
        const double secs = t.seconds();
        const double cpu = t.cpuSeconds();
        rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("%ld %.6f %ld %.6f\n", rows, secs, long(ru.ru_maxrss), cpu);
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("setup")) {
        const long rows = args.size() > 3 ? args[3].toLong() : 1000000;
        setup(connectionFor(args[2]), args[2] == QLatin1String("sqlite"), rows);
        return 0;
    }
    const long rows = args.size() > 1 ? args[1].toLong() : 1000000;
    const int rounds = args.size() > 2 ? qMax(1, args[2].toInt()) : 7;
    QList<std::pair<QString, QString>> drivers = { { QStringLiteral("sqlite"), sqliteConnectionString() } };
    const QString host = hostConnectionString();
    if (!host.isEmpty())
        drivers.append({ QStringLiteral("pg"), host });
    QTextStream out(stdout);
    for (const auto &[name, conn] : drivers) {
        std::fprintf(stderr, "setting up %ld rows on %s\n", rows, qPrintable(name));
        setup(conn, name == QLatin1String("sqlite"), rows);
        std::vector<double> plainRate, adoRate, ratio, cpuRatio, aheadRatio;
        double plainPeak = 0, adoPeak = 0;
        for (int i = 0; i < rounds; ++i) {
            const Run a = child(app.applicationFilePath(), QStringLiteral("plain"), name, rows);
            const Run b = child(app.applicationFilePath(), QStringLiteral("ado"), name, rows);
            const Run ahead = child(app.applicationFilePath(), QStringLiteral("ahead"), name, rows);
            if (a.rowsPerSecond <= 0 || b.rowsPerSecond <= 0 || ahead.rowsPerSecond <= 0)
                continue;
            aheadRatio.push_back(ahead.rowsPerSecond / a.rowsPerSecond);
            plainRate.push_back(a.rowsPerSecond);
            adoRate.push_back(b.rowsPerSecond);
            ratio.push_back(b.rowsPerSecond / a.rowsPerSecond);
            cpuRatio.push_back(a.cpu / b.cpu);
            plainPeak = qMax(plainPeak, a.peakMiB);
            adoPeak = qMax(adoPeak, b.peakMiB);
            out << QStringLiteral("  round %1: plain %2, ado %3 rows/s, ratio %4 (client cpu %5 / %6 s), reading "
                                  "ahead %7 rows/s, ratio %8")
                       .arg(i + 1)
                       .arg(a.rowsPerSecond, 0, 'f', 0)
                       .arg(b.rowsPerSecond, 0, 'f', 0)
                       .arg(ratio.back(), 0, 'f', 3)
                       .arg(a.cpu, 0, 'f', 3)
                       .arg(b.cpu, 0, 'f', 3)
                       .arg(ahead.rowsPerSecond, 0, 'f', 0)
                       .arg(aheadRatio.back(), 0, 'f', 3)
                << Qt::endl;
        }
        if (ratio.empty()) {
            out << name << QStringLiteral(": no complete round") << Qt::endl;
            continue;
        }
        out << QStringLiteral("%1 plain: median %2 rows/s, peak RSS %3 MB")
                   .arg(name)
                   .arg(median(plainRate), 0, 'f', 0)
                   .arg(plainPeak, 0, 'f', 1)
            << Qt::endl;
        out << QStringLiteral("%1 ado: median %2 rows/s, peak RSS %3 MB")
                   .arg(name)
                   .arg(median(adoRate), 0, 'f', 0)
                   .arg(adoPeak, 0, 'f', 1)
            << Qt::endl;
        out << QStringLiteral("%1 ratio ado/plain: median %2 over %3 rounds (min %4, max %5)")
                   .arg(name)
                   .arg(median(ratio), 0, 'f', 3)
                   .arg(ratio.size())
                   .arg(*std::min_element(ratio.begin(), ratio.end()), 0, 'f', 3)
                   .arg(*std::max_element(ratio.begin(), ratio.end()), 0, 'f', 3)
            << Qt::endl;
        out << QStringLiteral("%1 client cpu ratio plain/ado: median %2").arg(name).arg(median(cpuRatio), 0, 'f', 3)
            << Qt::endl;
        out << QStringLiteral("%1 ratio ado reading ahead/plain: median %2 (min %3, max %4)")
                   .arg(name)
                   .arg(median(aheadRatio), 0, 'f', 3)
                   .arg(*std::min_element(aheadRatio.begin(), aheadRatio.end()), 0, 'f', 3)
                   .arg(*std::max_element(aheadRatio.begin(), aheadRatio.end()), 0, 'f', 3)
            << Qt::endl;
        auto c = AdoConnection::create();
        c->Open(conn);
        c->Execute(QStringLiteral("drop table bench_ado"));
    }
    return 0;
}
