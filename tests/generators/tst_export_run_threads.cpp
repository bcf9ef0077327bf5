// The export run end to end with its reading and writing threads, for
// ThreadSanitizer: the source is read through the SQLite ODBC driver, the
// written files are read back in this process (the text and dBASE files
// directly, the SQLite file through the driver), and nothing starts a child
// process, whose start would hide this thread's later locks from the sanitizer.
#include "ExportProgress.h"
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "FileSizeLimit.h"
#include "IsamTarget.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/resource.h>

using Format = IsamTarget::Format;

namespace {

struct TargetKind
{
    const char *label;
    Format format;
    const char *suffix;
    bool folder;
};

const TargetKind Text { "Text", Format::Text, ".txt", true };
const TargetKind Sqlite { "Sqlite", Format::Access, ".db", false };
const TargetKind Dbf { "Dbf", Format::DBase, ".dbf", true };

// A row as read back: ID, NAME, AMOUNT, DAY (ISO), PRICE, as texts.
using Row = QStringList;

// The rows of a text file: a header line of quoted names, then one line per
// row, fields separated by commas, texts quoted (no value here holds a comma
// or a quote).
QList<Row> readText(const QString &path, QString *failure)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *failure = f.errorString();
        return {};
    }
    QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.isEmpty() || !lines.takeLast().isEmpty()) {
        *failure = QStringLiteral("the file does not end with a line break");
        return {};
    }
    QList<Row> out;
    for (const QByteArray &l : std::as_const(lines)) {
        if (!l.endsWith('\r')) {
            *failure = QStringLiteral("a line without CR LF");
            return {};
        }
        Row r;
        for (const QByteArray &v : l.chopped(1).split(','))
            r << (v.startsWith('"') && v.endsWith('"') ? QString::fromUtf8(v.mid(1, v.size() - 2))
                                                       : QString::fromUtf8(v));
        out << r;
    }
    return out;
}

// The records of a dBASE III file, read by its layout: the record count at 4,
// the header's and a record's length at 8 and 10, 32-byte field descriptors
// from 32 (name, type at 11, width at 16) up to a 0x0D; each record a deletion
// flag and the fields' blank-padded texts. The first row is the field names;
// dates (YYYYMMDD) come back in ISO form.
QList<Row> readDbf(const QString &path, QString *failure)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *failure = f.errorString();
        return {};
    }
    const QByteArray b = f.readAll();
    const auto u16 = [&](int at) { return int(quint8(b[at])) | int(quint8(b[at + 1])) << 8; };
    if (b.size() < 32) {
        *failure = QStringLiteral("no dBASE header");
        return {};
    }
    const qint64 records = qint64(u16(4)) | qint64(u16(6)) << 16;
    const int headerLength = u16(8);
    const int recordLength = u16(10);
    struct Field
    {
        char type;
        int width;
    };
    QList<Field> fields;
    Row names;
    for (int at = 32; at + 32 <= headerLength && b[at] != '\x0d'; at += 32) {
        names << QString::fromLatin1(b.mid(at, 11).constData());
        fields << Field { b[at + 11], int(quint8(b[at + 16])) };
    }
    if (b.size() < headerLength + records * recordLength) {
        *failure = QStringLiteral("the file is shorter than its records");
        return {};
    }
    QList<Row> out { names };
    for (qint64 r = 0; r < records; ++r) {
        int at = int(headerLength + r * recordLength);
        if (b[at++] != ' ') {
            *failure = QStringLiteral("record %1 is not a live record").arg(r + 1);
            return {};
        }
        Row row;
        for (const Field &fd : std::as_const(fields)) {
            QString v = QString::fromLatin1(b.mid(at, fd.width)).trimmed();
            if (fd.type == 'D' && v.size() == 8)
                v = QDate::fromString(v, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate);
            row << v;
            at += fd.width;
        }
        out << row;
    }
    return out;
}

// The rows of a table of a SQLite file through the SQLite ODBC driver, the
// header first.
QList<Row> readSqlite(const QString &path, const QString &table, QString *failure)
{
    OdbcExec db(QStringLiteral("Driver=SQLite3;Database=%1").arg(path));
    if (!db.connected()) {
        *failure = db.lastError();
        return {};
    }
    QList<Row> out;
    Row names;
    for (const QList<QVariant> &c : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
        names << c.value(0).toString();
    out << names;
    for (const QList<QVariant> &r : db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
        Row row;
        for (const QVariant &v : r)
            row << v.toString();
        out << row;
    }
    if (!db.lastError().isEmpty())
        *failure = db.lastError();
    return out;
}

// A result of Rows rows (ID, NAME, AMOUNT, DAY, PRICE) in ID order: NAME is
// "name <ID>", or a name of 27 characters for the IDs in Refused, which a
// VarChar(12) column that may not be empty refuses; many blocks of rows pass
// from the reading thread to the writing one.
class ExportRunThreadsTest : public SqliteOdbcTest
{
protected:
    static constexpr int Rows = 20000;
    static inline const QList<int> Refused = { 10, 1500, 3001, 3002, 9999 };

    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        QStringList ids;
        for (int id : Refused)
            ids << QString::number(id);
        OdbcExec db(connectionString());
        ASSERT_TRUE(db.connected()) << db.lastError().toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE BIG (ID INTEGER, NAME VARCHAR(30), AMOUNT DOUBLE, DAY DATE, "
                                           "PRICE NUMERIC(12,2))")))
            << db.lastError().toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO BIG WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                           "FROM r WHERE n < %1) SELECT n, CASE WHEN n IN (%2) THEN 'a name that is "
                                           "far too long' ELSE 'name ' || n END, n / 4.0, date('2000-01-01', '+' || "
                                           "(n % 9000) || ' days'), (n % 100000) / 100.0 FROM r")
                                .arg(Rows)
                                .arg(ids.join(u','))))
            << db.lastError().toStdString();
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_con && m_con->State())
            m_con->Close();
        SqliteOdbcTest::TearDown();
    }

    struct Export
    {
        ExportRun::Outcome outcome = ExportRun::Outcome::Complete;
        ExportRun::Counts counts;
        QList<ExportRun::Counts> reports;
        QList<ExportRun::FailedRow> failures;
        QString failure;
        QString file;
    };

    // The whole result into a new table TABLE of kind k, NAME as VarChar(12).
    Export runExport(const TargetKind &k, bool readAhead, ScriptedProgress *progress = nullptr,
        std::function<void(const ExportRun::Counts &)> onReport = {}, rlim_t fileSizeLimit = 0)
    {
        Export out;
        const QString table = QStringLiteral("TABLE");
        out.file = m_dir.filePath(table + QString::fromLatin1(k.suffix));
        QString error;
        if (k.format == Format::Access) {
            EXPECT_TRUE(IsamTarget::createEmpty(k.format, out.file, &error)) << error.toStdString();
        }
        auto target = IsamTarget::open(k.format, k.folder ? m_dir.path() : out.file, {}, &error);
        EXPECT_TRUE(target) << error.toStdString();
        if (!target)
            return out;
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->Open(QStringLiteral("SELECT ID, NAME, AMOUNT, DAY, PRICE FROM BIG"), m_con);
        ResultCursor cursor(rs);
        QList<IsamColumn> cols;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields()))
            cols << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N", l.adoType.toInt() == adDBDate };
        cols[1].typeText = QStringLiteral("VarChar(12)");
        // Where it may be empty, a text it cannot hold leaves the field
        // empty (noted) and the row is written; here it refuses the row.
        cols[1].notNull = true;
        EXPECT_TRUE(target->createTable(table, cols)) << target->error().toStdString();
        ExportRun run(cursor, *target);
        run.readAhead = readAhead;
        run.countsReported = [&](const ExportRun::Counts &c) {
            out.reports << c;
            if (onReport)
                onReport(c);
        };
        run.rowFailed = [&](const ExportRun::FailedRow &f) { out.failures << f; };
        ScriptedProgress none;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (fileSizeLimit)
                limit = std::make_unique<FileSizeLimit>(fileSizeLimit);
            out.outcome = run.run(progress ? *progress : none);
        }
        out.counts = run.counts();
        out.failure = run.failure();
        return out;
    }

    // The file's rows after its header, the header checked.
    static QList<Row> readBack(const TargetKind &k, const Export &e, QString *failure)
    {
        QList<Row> rows = k.format == Format::Text ? readText(e.file, failure)
            : k.format == Format::DBase            ? readDbf(e.file, failure)
                                                   : readSqlite(e.file, QStringLiteral("TABLE"), failure);
        if (!failure->isEmpty() || rows.isEmpty())
            return {};
        const Row names = rows.takeFirst();
        EXPECT_EQ(names, Row({ "ID", "NAME", "AMOUNT", "DAY", "PRICE" }));
        return rows;
    }

    // Each row read back is the source's row of its ID, by value; the IDs are
    // `ids` in that order.
    static void expectRows(const QList<Row> &rows, const QList<int> &ids)
    {
        ASSERT_EQ(rows.size(), ids.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            const int n = ids[i];
            ASSERT_EQ(r.size(), 5) << "row " << i;
            ASSERT_EQ(r[0].toInt(), n) << "row " << i;
            ASSERT_EQ(r[1], QStringLiteral("name %1").arg(n)) << "row " << i;
            ASSERT_EQ(r[2].toDouble(), n / 4.0) << "row " << i;
            ASSERT_EQ(r[3], QDate(2000, 1, 1).addDays(n % 9000).toString(Qt::ISODate)) << "row " << i;
            ASSERT_EQ(qRound64(r[4].toDouble() * 100), n % 100000) << "row " << i;
        }
    }

    static QList<int> idsUpTo(int last, const QList<int> &without = {})
    {
        QList<int> out;
        for (int id = 1; id <= last; ++id)
            if (!without.contains(id))
                out << id;
        return out;
    }

    QTemporaryDir m_dir;
    AdoConnectionPtr m_con;
};

struct Case
{
    const TargetKind &kind;
    bool readAhead;
};
const Case Cases[]
    = { { Text, false }, { Text, true }, { Sqlite, false }, { Sqlite, true }, { Dbf, false }, { Dbf, true } };

std::string label(const Case &r)
{
    return std::string(r.kind.label) + (r.readAhead ? " read ahead" : "");
}

} // namespace

TEST_F(ExportRunThreadsTest, EveryRowReachesTheTargetInOrderAndTheRefusedOnesAreListed)
{
    for (const Case &run : Cases) {
        SCOPED_TRACE(label(run));
        QFile::remove(m_dir.filePath(QStringLiteral("TABLE") + QString::fromLatin1(run.kind.suffix)));
        const Export e = runExport(run.kind, run.readAhead);
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
        EXPECT_EQ(e.counts.read, Rows);
        EXPECT_EQ(e.counts.written, Rows - Refused.size());
        EXPECT_EQ(e.counts.failed, Refused.size());
        ASSERT_EQ(e.failures.size(), Refused.size());
        for (int i = 0; i < Refused.size(); ++i) {
            EXPECT_EQ(e.failures[i].number, i + 1);
            EXPECT_EQ(e.failures[i].sourceRow, Refused[i]);
            EXPECT_EQ(e.failures[i].values.value(0), QString::number(Refused[i]));
            EXPECT_TRUE(e.failures[i].reason.contains(u"NAME")) << e.failures[i].reason.toStdString();
        }
        // The counts the writing thread reports grow and never pass the rows read before.
        ASSERT_EQ(e.reports.size(), Rows / ExportRun::ReportEvery);
        qint64 lastWritten = 0;
        for (const ExportRun::Counts &r : e.reports) {
            EXPECT_LE(r.written + r.failed, r.read - 1);
            EXPECT_GE(r.written, lastWritten);
            lastWritten = r.written;
        }
        QString failure;
        const QList<Row> rows = readBack(run.kind, e, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        expectRows(rows, idsUpTo(Rows, Refused));
    }
}

TEST_F(ExportRunThreadsTest, AStoppedRunKeepsEveryRowReadInItsOrder)
{
    for (const Case &run : Cases) {
        SCOPED_TRACE(label(run));
        QFile::remove(m_dir.filePath(QStringLiteral("TABLE") + QString::fromLatin1(run.kind.suffix)));
        ScriptedProgress progress;
        bool stop = false;
        progress.stop = [&] { return stop; };
        const Export e
            = runExport(run.kind, run.readAhead, &progress, [&](const ExportRun::Counts &c) { stop = c.read >= 5000; });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Stopped));
        EXPECT_GE(e.counts.read, 5000);
        EXPECT_LT(e.counts.read, Rows);
        EXPECT_EQ(e.counts.written + e.counts.failed, e.counts.read);
        EXPECT_EQ(e.failures.size(), e.counts.failed);
        QString failure;
        const QList<Row> rows = readBack(run.kind, e, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        expectRows(rows, idsUpTo(int(e.counts.read), Refused));
    }
}

// A file that may grow no further (EFBIG) once the writing thread writes:
// the file target ends the run at its first failed write, the reading thread
// stops, and no file is made. (The SQLite database commits a few thousand rows
// only at the end, so it fails only there.)
TEST_F(ExportRunThreadsTest, ATargetThatFailsOnTheWritingThreadStopsTheRead)
{
    for (const Case &run : Cases) {
        if (run.kind.format == Format::Access)
            continue;
        SCOPED_TRACE(label(run));
        const Export e = runExport(run.kind, run.readAhead, nullptr, {}, 150000);
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::TargetFailed)) << e.failure.toStdString();
        EXPECT_TRUE(e.failure.contains(u"none of the")) << e.failure.toStdString();
        // Past the rows written as they are read, and before the end of the
        // result: the text file's first write fails near row 5,800, the dBASE
        // file's near row 2,000, and the reader runs at most a few blocks ahead.
        EXPECT_GT(e.counts.read, 1000);
        EXPECT_LT(e.counts.read, Rows);
        EXPECT_EQ(e.counts.written, 0);
        EXPECT_FALSE(QFile::exists(e.file));
    }
}
