/*
 * Holds shared setup for the export run tests: a table of target kinds, each pairing a writer
 * format with the reader that reads its output back, and a fixture built on ExportDemoTest. The
 * fixture creates a table at one target in a temporary folder, runs ExportRun into it from a
 * recordset, and gathers the outcome, counts, reports and failed rows into an Export. Tests call
 * runExport, then readBack or storedValues on the returned Export, whose file path is built the
 * same way openTarget builds it. The sqlite helper changes the source database with the sqlite3
 * program before a query is opened.
 */
#pragma once
#include "EventWait.h"
#include "ExportProgress.h"
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "ExportTestHelpers.h"
#include "FileSizeLimit.h"
#include "IsamTarget.h"
#include "SmallDisk.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/RunningStatements.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/resource.h>

// The export run test's sources share these: its includes, the export targets
// and the fixture that runs an export to one.
using Format = IsamTarget::Format;

// One export target as the tests use it; folder says whether the target is opened on the folder,
// with the table as a file in it, or on the file itself.
struct TargetKind
{
    const char *label;
    Format format;
    const char *reader; // isam_read.py format or "sqlite"
    const char *suffix; // the table's file in the folder, or the file itself
    bool folder;
    bool nullIsEmpty; // the format cannot keep NULL apart from an empty text
    const char *version = ""; // the export type's name, where it chooses the file's version
};

// SqliteKind and TextKind below refer to elements 0 and 6, so reordering this list changes them
// and every test that indexes it; the Paradox kinds are kept apart, so only tests that add them
// run them.
inline const TargetKind Kinds[] = {
    { "Sqlite", Format::Access, "sqlite", ".db", false, false },
    { "Dbf", Format::DBase, "dbf", ".dbf", true, true },
    { "Xlsx", Format::Excel, "xlsx", ".xlsx", false, false },
    { "Wk1", Format::Lotus, "wk1", ".wk1", false, false },
    { "Wk3", Format::Lotus, "wk3", ".wk3", false, false, "Lotus WK3;" },
    { "Html", Format::Html, "html", ".htm", true, true },
    { "Text", Format::Text, "text", ".txt", true, false },
};

inline const TargetKind &SqliteKind = Kinds[0];
inline const TargetKind &TextKind = Kinds[6];
inline const TargetKind ParadoxKinds[] = { { "Paradox5", Format::Paradox, "px", ".db", true, true, "Paradox 5.x;" },
    { "Paradox3", Format::Paradox, "px", ".db", true, true, "Paradox 3.x;" } };

class ExportRunTest : public ExportDemoTest
{
protected:
    // Every target file a test writes lands in this folder.
    QTemporaryDir m_dir;
    // The source's fetch on a second thread, as the export wizard runs it.
    bool m_readAhead = false;

    // Everything a run left behind, gathered for the assertions; file is the table's own file even
    // when the target was opened on a folder.
    struct Export
    {
        ExportRun::Outcome outcome;
        ExportRun::Counts counts;
        QList<ExportRun::Counts> reports;
        QList<ExportRun::FailedRow> failures;
        QString failure;
        QString file;
        QStringList sourceNames;
    };

    // An Access-format target must exist as an empty database before it can be opened. A failed
    // open is recorded as a test failure and null is returned, so runExport then returns an Export
    // without running anything.
    std::unique_ptr<IsamTarget> openTarget(const TargetKind &k, const QString &table)
    {
        QString error;
        const QString file = m_dir.filePath(table + QString::fromLatin1(k.suffix));
        if (k.format == Format::Access) {
            EXPECT_TRUE(IsamTarget::createEmpty(k.format, file, &error)) << error.toStdString();
        }
        IsamTarget::Options options;
        options.versionName = QString::fromLatin1(k.version);
        auto t = IsamTarget::open(k.format, k.folder ? m_dir.path() : file, options, &error);
        EXPECT_TRUE(t) << error.toStdString();
        return t;
    }

    // Target columns come from ExportTableStructure's lines for the source fields: a nulls value
    // of "N" makes the column not-null, and the last flag is set only for adDBDate fields.
    static QList<IsamColumn> columnsOf(const AdoFields &fields)
    {
        QList<IsamColumn> out;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(fields))
            out << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N", l.adoType.toInt() == adDBDate };
        return out;
    }

    Export runExport(const TargetKind &k, const QString &table, const AdoRecordsetPtr &rs,
        std::function<void(QList<IsamColumn> &)> edit = {}, ScriptedProgress *progress = nullptr,
        std::function<void(const ExportRun::Counts &)> onReport = {})
    {
        Export out;
        ResultCursor cursor(rs);
        auto target = openTarget(k, table);
        if (!target)
            return out;
        QList<IsamColumn> cols = columnsOf(cursor.fields());
        // The names are taken before edit runs, so sourceNames stay the source's even when a test
        // changes a column's type or nullability.
        for (const IsamColumn &c : std::as_const(cols))
            out.sourceNames << c.name;
        if (edit)
            edit(cols);
        EXPECT_TRUE(target->createTable(table, cols)) << target->error().toStdString();
        ExportRun run(cursor, *target);
        run.readAhead = m_readAhead;
        // The report is stored before onReport runs, so a callback that stops the run or closes
        // the connection still leaves its report in reports.
        run.countsReported = [&](const ExportRun::Counts &c) {
            out.reports << c;
            if (onReport)
                onReport(c);
        };
        run.rowFailed = [&](const ExportRun::FailedRow &f) { out.failures << f; };
        ScriptedProgress none;
        // When the test passes no progress, a default ScriptedProgress is used.
        out.outcome = run.run(progress ? *progress : none);
        out.counts = run.counts();
        out.failure = run.failure();
        // Rebuilt from m_dir, the table and the suffix as openTarget built it, so readBack gets
        // the table's own file for folder targets too.
        out.file = m_dir.filePath(table + QString::fromLatin1(k.suffix));
        return out;
    }

    // SQL run on the source database by the sqlite3 program.
    void sqlite(const QString &sql)
    {
        QProcess p;
        // sqlite3 takes the database path and the SQL as arguments and runs every statement in it;
        // a nonzero exit fails the test with sqlite3's error output.
        p.start(QStringLiteral("sqlite3"), { databasePath(), sql });
        ASSERT_TRUE(p.waitForFinished(eventwait::kLimitMs));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Each value of a column of the SQLite target as SQLite keeps it: its
    // storage class and its text.
    static QStringList storedValues(const Export &e, const QString &table, const QString &column)
    {
        QString failure;
        // Each output line is storage class, colon, text, as in "integer:7"; splitting leaves an
        // empty string after the final newline, which removeAll drops.
        const QByteArray out = IsamReadBack::run(QStringLiteral("sqlite3"),
            { e.file,
                QStringLiteral("SELECT typeof(\"%2\") || ':' || \"%2\" FROM \"%1\" ORDER BY rowid")
                    .arg(table, column) },
            &failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        QStringList lines = QString::fromUtf8(out).split(u'\n');
        lines.removeAll(QString());
        return lines;
    }

    IsamReadBack readBack(const TargetKind &k, const Export &e, const QString &table)
    {
        // Kinds whose reader is "sqlite" are read by table name from the database file; every
        // other kind passes its reader name and the target file to IsamReadBack::file.
        return QString::fromLatin1(k.reader) == u"sqlite" ? IsamReadBack::sqlite(e.file, table)
                                                          : IsamReadBack::file(QString::fromLatin1(k.reader), e.file);
    }
};
