// bench_export [rows]
// Exports a result of (integer, varchar(20), double, date, numeric(12,2)) rows
// from a SQLite file, read through the ADO stand-in as the export wizard reads
// it (server cursor, CacheSize 250), to a text file and to a SQLite file. Each
// is timed against what the same rows cost without the program: the sqlite3
// program's CSV output of the query, and a plain loop of the SQLite C API that
// reads the rows and inserts them through one prepared statement in one
// transaction. Prints the times and the ratios (target: at most 2).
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
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <clocale>
#include <cstdio>

namespace {

const char *kQuery = "select id, name, amount, day, price from bench_export";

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
AdoRecordsetPtr openResult(const AdoConnectionPtr &con)
{
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QString::fromLatin1(kQuery), con);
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

// Milliseconds for the export of the query's rows to the target, or -1.
qint64 exportWithProgram(
    const QString &source, IsamTarget::Format format, const QString &targetPath, const QString &openPath, long expected)
{
    const AdoConnectionPtr con = connect(source);
    QElapsedTimer t;
    t.start();
    ResultCursor cursor(openResult(con));
    QString error;
    if (format == IsamTarget::Format::Access && !IsamTarget::createEmpty(format, targetPath, &error))
        return -1;
    auto target = IsamTarget::open(format, openPath, {}, &error);
    if (!target) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    QList<IsamColumn> columns;
    for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields()))
        columns << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N" };
    if (!target->createTable(QStringLiteral("EXPORTED"), columns)) {
        std::fprintf(stderr, "%s\n", qPrintable(target->error()));
        return -1;
    }
    ExportRun run(cursor, *target);
    NoStop progress;
    const ExportRun::Outcome outcome = run.run(progress);
    const qint64 ms = t.elapsed();
    if (outcome != ExportRun::Outcome::Complete || run.counts().written != expected) {
        std::fprintf(stderr, "export: %s (%lld written)\n", qPrintable(run.failure()), run.counts().written);
        return -1;
    }
    return ms;
}

// Milliseconds for reading the rows alone, as the export reads them: the share
// of an export that is the ODBC driver's and the ADO stand-in's.
qint64 readAlone(const QString &source)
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
    QElapsedTimer t;
    t.start();
    ResultCursor cursor(openResult(con));
    NoStop progress;
    cursor.readAll(sink, progress);
    return t.elapsed();
}

qint64 sqlite3Csv(const QString &source, const QString &out)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(out);
    p.start(QStringLiteral("sqlite3"),
        { QStringLiteral("-csv"), QStringLiteral("-header"), source, QString::fromLatin1(kQuery) });
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return t.elapsed();
}

qint64 plainInsertLoop(const QString &source, const QString &targetPath)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(
        QFile::encodeName(targetPath).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(dst,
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
    return t.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    if (!makeSource(source, rows)) {
        std::fprintf(stderr, "cannot make the source database\n");
        return 1;
    }
    const qint64 read = readAlone(source);
    const qint64 csv = sqlite3Csv(source, dir.filePath(QStringLiteral("sqlite3.csv")));
    const qint64 text = exportWithProgram(source, IsamTarget::Format::Text, QString(), dir.path(), rows);
    const qint64 loop = plainInsertLoop(source, dir.filePath(QStringLiteral("loop.db")));
    const QString target = dir.filePath(QStringLiteral("export.db"));
    const qint64 db = exportWithProgram(source, IsamTarget::Format::Access, target, target, rows);
    if (csv < 0 || text < 0 || loop < 0 || db < 0)
        return 1;
    std::printf("rows: %ld; reading them alone through ODBC and the ADO stand-in: %lld ms\n", rows, read);
    std::printf("text:   export %lld ms, sqlite3 -csv %lld ms, ratio %.2f (target <= 2)\n", text, csv,
        double(text) / double(qMax<qint64>(csv, 1)));
    std::printf("sqlite: export %lld ms, plain insert loop %lld ms, ratio %.2f (target <= 2)\n", db, loop,
        double(db) / double(qMax<qint64>(loop, 1)));
    return 0;
}
