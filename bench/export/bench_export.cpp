// bench_export [rows [rounds]]
// Exports a result of (integer, varchar(20), double, date, numeric(12,2)) rows
// from a SQLite file, read through the ADO stand-in as the export wizard reads
// it (server cursor, CacheSize 250), to a text file and to a SQLite file. Each
// is timed against what the same rows cost without the program: the sqlite3
// program's CSV output of the query, and a plain loop of the SQLite C API that
// reads the rows and inserts them through one prepared statement in one
// transaction. Every run is a child process of its own, reference and export
// in interleaved rounds (default 5); prints the wall time ratios' and the
// processor time ratios' (user + system, every thread; the sqlite3 program's as
// the waited-for child's) median (min-max) (target: at most 1.5), and the load.
// "pinned" runs every child pinned to one processor: what a machine with no
// spare core gives it.
//
// bench_export [rows [rounds [spare|pinned]]]
// bench_export child <read|read2|csv|text|loop|sqlite|dbf|paradox> <source> <folder> <rows>
// runs one path and reports it.
//
// Wide rows, the shape of a table of long texts: (integer, 8 x varchar(255)),
// about 1,600 bytes of text a row, exported to dBASE (texts of 255 characters
// go to its memo file) and to a Paradox 5.x table (Alpha fields of 255), each
// timed (wall and processor time) and Paradox against dBASE. The main run does
// this with 50,000 rows after the others;
// bench_export wide [rows [rounds]]
// does it alone.
#include "BenchRounds.h"
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "IsamTarget.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <clocale>
#include <cstdio>
#include <thread>

namespace {

const char *kQuery = "select id, name, amount, day, price from bench_export";
const char *kWideQuery = "select id, t1, t2, t3, t4, t5, t6, t7, t8 from bench_wide";
constexpr long WideRows = 50000;

struct NoStop : Progress
{
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

AdoConnectionPtr connect(const QString &source)
{
    auto con = AdoConnection::create();
    con->Open(QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(source));
    return con;
}

// The query's rows as the export wizard gets them from the statement runner.
AdoRecordsetPtr openResult(const AdoConnectionPtr &con, const char *query = kQuery)
{
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QString::fromLatin1(query), con);
    return rs;
}

bool makeSource(const QString &path, long rows)
{
    QFile::remove(path);
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
        { path,
            QStringLiteral(
                "create table bench_export (id integer, name varchar(20), amount double precision, day date, "
                "price numeric(12,2)); insert into bench_export with recursive r(n) as (select 1 union all "
                "select n + 1 from r where n < %1) select n, 'name ' || n, n / 3.0, date('2000-01-01', '+' "
                "|| (n % 9000) || ' days'), (n % 100000) / 100.0 from r;")
                .arg(rows) });
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// Eight texts of 200 to 206 characters a row.
bool makeWideSource(const QString &path, long rows)
{
    QFile::remove(path);
    QString texts;
    for (int i = 1; i <= 8; ++i)
        texts += QStringLiteral(", substr(replace(hex(zeroblob(120)), '00', 'ab'), %1, 200) || ' ' || n").arg(i);
    QString columns;
    for (int i = 1; i <= 8; ++i)
        columns += QStringLiteral(", t%1 varchar(255)").arg(i);
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
        { path,
            QStringLiteral("create table bench_wide (id integer%1); insert into bench_wide with recursive r(n) as "
                           "(select 1 union all select n + 1 from r where n < %2) select n%3 from r;")
                .arg(columns)
                .arg(rows)
                .arg(texts) });
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// The export of the query's rows to the target, timed on `clock`; false when it fails.
bool exportWithProgram(const QString &source, IsamTarget::Format format, const QString &targetPath,
    const QString &openPath, long expected, ombbench::Stopwatch &clock, const char *query = kQuery,
    const IsamTarget::Options &options = {})
{
    const AdoConnectionPtr con = connect(source);
    clock.start();
    ResultCursor cursor(openResult(con, query));
    QString error;
    if (format == IsamTarget::Format::Access && !IsamTarget::createEmpty(format, targetPath, &error))
        return false;
    auto target = IsamTarget::open(format, openPath, options, &error);
    if (!target) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QList<IsamColumn> columns;
    for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields()))
        columns << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N" };
    if (!target->createTable(QStringLiteral("EXPORTED"), columns)) {
        std::fprintf(stderr, "%s\n", qPrintable(target->error()));
        return false;
    }
    ExportRun run(cursor, *target);
    // As the export wizard runs it.
    run.readAhead = true;
    NoStop progress;
    const ExportRun::Outcome outcome = run.run(progress);
    if (outcome != ExportRun::Outcome::Complete || run.counts().written != expected) {
        std::fprintf(stderr, "export: %s (%lld written)\n", qPrintable(run.failure()), run.counts().written);
        return false;
    }
    return true;
}

// Reading the rows alone, as the export reads them: the share of an export
// that is the ODBC driver's and the ADO stand-in's.
bool readAlone(const QString &source, ombbench::Stopwatch &clock)
{
    struct Discard : RowSink
    {
        void begin(const AdoFields &) override { }
        void row(const ResultRow &r) override
        {
            for (int i = 0; i < r.count(); ++i)
                values += r.value(i).isValid();
        }
        qint64 values = 0;
    } sink;
    const AdoConnectionPtr con = connect(source);
    clock.start();
    ResultCursor cursor(openResult(con));
    NoStop progress;
    return cursor.readAll(sink, progress) == ResultCursor::ReadResult::Complete;
}

bool sqlite3Csv(const QString &source, const QString &out, ombbench::Stopwatch &clock)
{
    clock.start();
    QProcess p;
    p.setStandardOutputFile(out);
    p.start(QStringLiteral("sqlite3"),
        { QStringLiteral("-csv"), QStringLiteral("-header"), source, QString::fromLatin1(kQuery) });
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

bool plainInsertLoop(const QString &source, const QString &targetPath, ombbench::Stopwatch &clock)
{
    clock.start();
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(
        QFile::encodeName(targetPath).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The pragmas the SQLite target sets on a new file, so that the loop writes alike.
    sqlite3_exec(dst,
        "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; "
        "create table exported (id integer, name varchar(20), amount double, day datetime, price decimal(12,2)); "
        "begin",
        nullptr, nullptr, nullptr);
    sqlite3_stmt *sel = nullptr;
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(src, kQuery, -1, &sel, nullptr);
    sqlite3_prepare_v2(dst, "insert into exported values (?,?,?,?,?)", -1, &ins, nullptr);
    while (sqlite3_step(sel) == SQLITE_ROW) {
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_value(ins, i + 1, sqlite3_column_value(sel, i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(ins);
    sqlite3_exec(dst, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(src);
    sqlite3_close(dst);
    return true;
}

// One path in this process: its rows and seconds for the parent.
int runPath(const QString &path, const QString &source, const QString &folder, long rows)
{
    // A path writes the same files every round: the last round's go first.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ombbench::Stopwatch clock;
    bool ok = false;
    if (path == u"read")
        ok = readAlone(source, clock);
    else if (path == u"read2") {
        // Once a process has had a second thread, the C library's locks (taken
        // by the driver manager and SQLite for every value) use atomic
        // instructions: the GUI program always has other threads, and an
        // export has its writer.
        std::thread([] {}).join();
        ok = readAlone(source, clock);
    } else if (path == u"csv")
        ok = sqlite3Csv(source, QDir(folder).filePath(QStringLiteral("sqlite3.csv")), clock);
    else if (path == u"text")
        ok = exportWithProgram(source, IsamTarget::Format::Text, QString(), folder, rows, clock);
    else if (path == u"loop")
        ok = plainInsertLoop(source, QDir(folder).filePath(QStringLiteral("loop.db")), clock);
    else if (path == u"sqlite") {
        const QString target = QDir(folder).filePath(QStringLiteral("export.db"));
        ok = exportWithProgram(source, IsamTarget::Format::Access, target, target, rows, clock);
    } else if (path == u"dbf") {
        ok = exportWithProgram(source, IsamTarget::Format::DBase, QString(), folder, rows, clock, kWideQuery);
    } else if (path == u"paradox") {
        IsamTarget::Options options;
        options.versionName = QStringLiteral("Paradox 5.x;");
        ok = exportWithProgram(
            source, IsamTarget::Format::Paradox, QString(), folder, rows, clock, kWideQuery, options);
    }
    if (!ok)
        return 1;
    ombbench::Run run;
    run.ok = true;
    run.rows = rows;
    run.seconds = clock.seconds();
    run.cpuSeconds = clock.cpuSeconds();
    run.peakKiB = path == u"csv" ? ombbench::childrenPeakKiB() : ombbench::peakKiB();
    ombbench::report(run);
    return 0;
}

// The time ratios (export time / reference time) of a path's rounds.
void printTimes(const QString &label, const ombbench::PathResult &reference, const ombbench::PathResult &path)
{
    std::vector<double> ratios;
    std::vector<double> seconds;
    for (std::size_t i = 0; i < path.rates.size() && i < reference.rates.size(); ++i) {
        ratios.push_back(path.rates[i] > 0 ? reference.rates[i] / path.rates[i] : 0);
        seconds.push_back(path.rates[i] > 0 ? double(path.rows) / path.rates[i] : 0);
    }
    std::vector<double> refSeconds;
    for (double r : reference.rates)
        refSeconds.push_back(r > 0 ? double(reference.rows) / r : 0);
    const ombbench::Spread t = ombbench::spread(seconds);
    const ombbench::Spread rt = ombbench::spread(refSeconds);
    const ombbench::Spread q = ombbench::spread(ratios);
    std::printf("%s: %s %.2f s (%.2f-%.2f), %s %.2f s (%.2f-%.2f); time ratio %.2f (%.2f-%.2f), target <= 1.5\n",
        qPrintable(label), qPrintable(path.name), t.median, t.min, t.max, qPrintable(reference.name), rt.median, rt.min,
        rt.max, q.median, q.min, q.max);
    if (!path.cpuRatios.empty()) {
        const ombbench::Spread cpu = ombbench::spread(path.cpuSeconds);
        const ombbench::Spread rcpu = ombbench::spread(reference.cpuSeconds);
        const ombbench::Spread cq = ombbench::spread(path.cpuRatios);
        std::printf("%s: processor %.2f s (%.2f-%.2f), %s %.2f s (%.2f-%.2f); processor ratio %.2f (%.2f-%.2f), "
                    "target <= 1.5\n",
            qPrintable(label), cpu.median, cpu.min, cpu.max, qPrintable(reference.name), rcpu.median, rcpu.min,
            rcpu.max, cq.median, cq.min, cq.max);
    }
}

// Rows a second and wall and processor time of each target, and Paradox's
// times against dBASE's.
void printWide(const ombbench::PathResult &dbf, const ombbench::PathResult &paradox)
{
    for (const ombbench::PathResult *r : { &dbf, &paradox }) {
        std::vector<double> seconds;
        for (const double rate : r->rates)
            seconds.push_back(rate > 0 ? double(r->rows) / rate : 0);
        const ombbench::Spread rate = ombbench::spread(r->rates);
        const ombbench::Spread wall = ombbench::spread(seconds);
        const ombbench::Spread cpu = ombbench::spread(r->cpuSeconds);
        std::printf("wide rows, %s: %.0f rows/s (%.0f-%.0f); wall %.2f s (%.2f-%.2f), processor %.2f s (%.2f-%.2f)\n",
            qPrintable(r->name), rate.median, rate.min, rate.max, wall.median, wall.min, wall.max, cpu.median, cpu.min,
            cpu.max);
    }
    if (!paradox.ratios.empty()) {
        // ratios are rate / reference rate: the time ratio is their inverse.
        std::vector<double> times;
        for (const double r : paradox.ratios)
            times.push_back(r > 0 ? 1.0 / r : 0);
        const ombbench::Spread t = ombbench::spread(times);
        std::printf("wide rows: Paradox time / dBASE time %.2f (%.2f-%.2f)", t.median, t.min, t.max);
        if (!paradox.cpuRatios.empty()) {
            const ombbench::Spread c = ombbench::spread(paradox.cpuRatios);
            std::printf(", processor %.2f (%.2f-%.2f)", c.median, c.min, c.max);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    ombbench::pinIfAsked();
    std::setlocale(LC_ALL, "");
    ombbench::useProgramLibrarySettings();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == u"child")
        return runPath(args[1], args[2], args[3], args[4].toLong());
    const bool wideOnly = !args.isEmpty() && args[0] == u"wide";
    if (wideOnly)
        args.removeFirst();
    const long rows = args.size() > 0 ? args[0].toLong() : wideOnly ? WideRows : 1000000;
    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    ombbench::setPinChildren(args.size() > 2 && args[2] == u"pinned");
    QTemporaryDir dir;
    const QString program = app.applicationFilePath();
    const auto runWide = [&](long wideRows) {
        const QString wide = dir.filePath(QStringLiteral("wide.db"));
        if (!makeWideSource(wide, wideRows)) {
            std::fprintf(stderr, "cannot make the wide source database\n");
            return false;
        }
        const auto widePath = [&](const char *name, const char *mode) {
            return ombbench::Path { QLatin1String(name),
                { QStringLiteral("child"), QLatin1String(mode), wide,
                    dir.filePath(QStringLiteral("wide-%1").arg(QLatin1String(mode))), QString::number(wideRows) } };
        };
        std::printf("wide rows: %ld, %d rounds\n", wideRows, rounds);
        const ombbench::Path dbf = widePath("dBASE", "dbf");
        const ombbench::Path paradox = widePath("Paradox 5.x", "paradox");
        const auto results = ombbench::interleave(program, dbf, { paradox }, rounds, QStringLiteral("wide"));
        QDir(dbf.args[3]).removeRecursively();
        QDir(paradox.args[3]).removeRecursively();
        if (results.size() < 2)
            return false;
        printWide(results[0], results[1]);
        return true;
    };
    if (wideOnly)
        return runWide(rows) ? 0 : 1;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    if (!makeSource(source, rows)) {
        std::fprintf(stderr, "cannot make the source database\n");
        return 1;
    }
    // Each path writes into a folder of its own.
    int serial = 0;
    const auto path = [&](const char *name, const char *mode) {
        return ombbench::Path { QLatin1String(name),
            { QStringLiteral("child"), QLatin1String(mode), source, dir.filePath(QStringLiteral("out%1").arg(++serial)),
                QString::number(rows) } };
    };
    const auto run
        = [&](const ombbench::Path &reference, const std::vector<ombbench::Path> &paths, const QString &label) {
              auto results = ombbench::interleave(program, reference, paths, rounds, label);
              for (const ombbench::Path &p : paths)
                  QDir(p.args[3]).removeRecursively();
              QDir(reference.args[3]).removeRecursively();
              return results;
          };
    std::printf("rows: %ld, %d rounds%s\n", rows, rounds, ombbench::pinChildren() ? ", pinned" : "");
    const auto text = run(path("sqlite3 -csv", "csv"),
        { path("read", "read"), path("read, threads", "read2"), path("text", "text") }, QStringLiteral("text"));
    const auto db = run(path("insert loop", "loop"), { path("sqlite", "sqlite") }, QStringLiteral("sqlite"));
    if (text.empty() || db.empty())
        return 1;
    ombbench::printSummary(QStringLiteral("text"), text);
    ombbench::printSummary(QStringLiteral("sqlite"), db);
    printTimes(QStringLiteral("read alone"), text[0], text[1]);
    printTimes(QStringLiteral("read alone, threaded process"), text[0], text[2]);
    printTimes(QStringLiteral("text"), text[0], text[3]);
    printTimes(QStringLiteral("sqlite"), db[0], db[1]);
    return runWide(WideRows) ? 0 : 1;
}
