#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "ExportTestHelpers.h"
#include "IsamTarget.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Format = IsamTarget::Format;

namespace {

struct ScriptedProgress : Progress
{
    std::function<bool()> stop;
    void step(qint64, qint64) override { }
    bool cancelled() const override { return stop && stop(); }
};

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

const TargetKind Kinds[] = {
    { "Sqlite", Format::Access, "sqlite", ".db", false, false },
    { "Dbf", Format::DBase, "dbf", ".dbf", true, true },
    { "Xlsx", Format::Excel, "xlsx", ".xlsx", false, false },
    { "Wk1", Format::Lotus, "wk1", ".wk1", false, false },
    { "Wk3", Format::Lotus, "wk3", ".wk3", false, false, "Lotus WK3;" },
    { "Html", Format::Html, "html", ".htm", true, true },
    { "Text", Format::Text, "text", ".txt", true, false },
};

const TargetKind &SqliteKind = Kinds[0];
const TargetKind &TextKind = Kinds[6];

class ExportRunTest : public ExportDemoTest
{
protected:
    QTemporaryDir m_dir;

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

    static QList<IsamColumn> columnsOf(const AdoFields &fields)
    {
        QList<IsamColumn> out;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(fields))
            out << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N" };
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
        for (const IsamColumn &c : std::as_const(cols))
            out.sourceNames << c.name;
        if (edit)
            edit(cols);
        EXPECT_TRUE(target->createTable(table, cols)) << target->error().toStdString();
        ExportRun run(cursor, *target);
        run.countsReported = [&](const ExportRun::Counts &c) {
            out.reports << c;
            if (onReport)
                onReport(c);
        };
        run.rowFailed = [&](const ExportRun::FailedRow &f) { out.failures << f; };
        ScriptedProgress none;
        out.outcome = run.run(progress ? *progress : none);
        out.counts = run.counts();
        out.failure = run.failure();
        out.file = m_dir.filePath(table + QString::fromLatin1(k.suffix));
        return out;
    }

    IsamReadBack readBack(const TargetKind &k, const Export &e, const QString &table)
    {
        return QString::fromLatin1(k.reader) == u"sqlite" ? IsamReadBack::sqlite(e.file, table)
                                                          : IsamReadBack::file(QString::fromLatin1(k.reader), e.file);
    }
};

} // namespace

TEST_F(ExportRunTest, DemoTablesReachEveryTargetWithEveryValue)
{
    const QStringList queries = { QStringLiteral("SELECT * FROM REGION ORDER BY REGION_ID"),
        QStringLiteral("SELECT * FROM CUSTOMER ORDER BY CUSTOMER_ID"),
        QStringLiteral("SELECT * FROM PRODUCT ORDER BY PRODUCT_ID"),
        QStringLiteral("SELECT * FROM ORDERS WHERE ORDER_ID <= 3000 ORDER BY ORDER_ID") };
    for (const TargetKind &k : Kinds) {
        for (const QString &sql : queries) {
            const QString table = sql.section(u' ', 3, 3);
            SCOPED_TRACE(std::string(k.label) + " " + table.toStdString());
            const Export e = runExport(k, table, open(sql));
            EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete)) << e.failure.toStdString();
            EXPECT_EQ(e.counts.failed, 0);
            ASSERT_TRUE(e.failures.isEmpty()) << e.failures.first().reason.toStdString();
            const IsamReadBack back = readBack(k, e, table);
            ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
            const IsamReadBack source = sourceRows(sql, e.sourceNames);
            QStringList names = e.sourceNames;
            if (k.format == Format::DBase)
                for (QString &n : names)
                    n = n.left(10);
            EXPECT_EQ(back.columns, names);
            ASSERT_TRUE(source.failure.isEmpty()) << source.failure.toStdString();
            ASSERT_EQ(back.rows.size(), source.rows.size());
            EXPECT_EQ(e.counts.written, source.rows.size());
            for (int r = 0; r < source.rows.size(); ++r) {
                ASSERT_EQ(back.rows[r].size(), source.rows[r].size()) << "row " << r;
                for (int c = 0; c < source.rows[r].size(); ++c)
                    ASSERT_EQ(comparable(back.rows[r][c], k.nullIsEmpty), comparable(source.rows[r][c], k.nullIsEmpty))
                        << "row " << r << " column " << names[c].toStdString();
            }
        }
    }
}

TEST_F(ExportRunTest, ARefusedRowIsListedAndTheOthersAreWritten)
{
    for (const TargetKind &k : Kinds) {
        SCOPED_TRACE(k.label);
        // Four characters: "North", "South" and "Central" do not fit, "East" and "West" do.
        const Export e = runExport(k, QStringLiteral("SHORTNAMES"),
            open(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID")),
            [](QList<IsamColumn> &cols) { cols[1].typeText = QStringLiteral("VarChar(4)"); });
        EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Complete));
        EXPECT_EQ(e.counts.read, 5);
        EXPECT_EQ(e.counts.written, 2);
        EXPECT_EQ(e.counts.failed, 3);
        ASSERT_EQ(e.failures.size(), 3);
        const QStringList names = { QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("Central") };
        const int ids[3] = { 1, 2, 5 };
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(e.failures[i].number, i + 1);
            EXPECT_EQ(e.failures[i].values, QStringList({ QString::number(ids[i]), names[i] }));
            EXPECT_TRUE(e.failures[i].reason.contains(u"NAME")) << e.failures[i].reason.toStdString();
        }
        EXPECT_EQ(e.failures[2].sourceRow, 5);
        const IsamReadBack back = readBack(k, e, QStringLiteral("SHORTNAMES"));
        ASSERT_EQ(back.rows.size(), 2);
        EXPECT_EQ(back.rows[0].value(1), QStringLiteral("East"));
        EXPECT_EQ(back.rows[1].value(1), QStringLiteral("West"));
    }
}

TEST_F(ExportRunTest, CountsAreReportedEvery25RowsBeforeThatRowIsWritten)
{
    struct Case
    {
        int rows;
        QList<QPair<int, int>> reports; // read, written
    };
    const Case cases[] = { { 24, {} }, { 25, { { 25, 24 } } }, { 51, { { 25, 24 }, { 50, 49 } } } };
    for (const Case &c : cases) {
        const Export e = runExport(TextKind, QStringLiteral("C%1").arg(c.rows),
            open(QStringLiteral("SELECT CUSTOMER_ID FROM CUSTOMER WHERE CUSTOMER_ID <= %1").arg(c.rows)));
        QList<QPair<int, int>> got;
        for (const ExportRun::Counts &r : e.reports)
            got << qMakePair(int(r.read), int(r.written));
        EXPECT_EQ(got, c.reports) << c.rows;
        EXPECT_EQ(e.counts.read, c.rows);
        EXPECT_EQ(e.counts.written, c.rows);
    }
}

TEST_F(ExportRunTest, FixedLengthTextLosesItsPaddingButKeepsLeadingBlanks)
{
    // The SQLite driver describes CHAR columns as VARCHAR, so the source is a
    // recordset of the stand-in's own with the types a DB2 result has.
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("C"), adChar, 8);
    rs->Fields().Append(QStringLiteral("W"), adWChar, 8);
    rs->Fields().Append(QStringLiteral("V"), adVarChar, 8);
    rs->Open();
    rs->AddNew({ QStringLiteral("C"), QStringLiteral("W"), QStringLiteral("V") },
        { QStringLiteral("  ab    "), QStringLiteral(" cd     "), QStringLiteral("  ab    ") });
    rs->Update();
    rs->MoveFirst();
    const Export e = runExport(TextKind, QStringLiteral("PADS"), rs);
    EXPECT_EQ(e.counts.written, 1);
    const IsamReadBack back = readBack(TextKind, e, QStringLiteral("PADS"));
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.rows[0], QStringList({ QStringLiteral("  ab"), QStringLiteral(" cd"), QStringLiteral("  ab    ") }));
}

TEST_F(ExportRunTest, AStoppedExportKeepsWhatItWrote)
{
    ScriptedProgress progress;
    bool stop = false;
    progress.stop = [&] { return stop; };
    const Export e = runExport(SqliteKind, QStringLiteral("STOPPED"), open(QStringLiteral("SELECT * FROM ORDERS")), {},
        &progress, [&](const ExportRun::Counts &c) { stop = c.read >= 1000; });
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::Stopped));
    EXPECT_GE(e.counts.read, 1000);
    EXPECT_LT(e.counts.read, 40000);
    const IsamReadBack back = readBack(SqliteKind, e, QStringLiteral("STOPPED"));
    EXPECT_EQ(back.rows.size(), e.counts.written);
}

TEST_F(ExportRunTest, ASourceThatCannotBeReadEndsTheRunAsFailed)
{
    const Export e = runExport(TextKind, QStringLiteral("BROKEN"), open(QStringLiteral("SELECT * FROM ORDERS"), 10), {},
        nullptr, [&](const ExportRun::Counts &c) {
            if (c.read == 50)
                m_con->Close();
        });
    EXPECT_EQ(int(e.outcome), int(ExportRun::Outcome::SourceFailed));
    EXPECT_FALSE(e.failure.isEmpty());
    EXPECT_LT(e.counts.read, 100);
    const IsamReadBack back = readBack(TextKind, e, QStringLiteral("BROKEN"));
    EXPECT_EQ(back.rows.size(), e.counts.written);
}

TEST_F(ExportRunTest, ATargetThatCannotKeepItsRowsIsAFailureNotACompleteExport)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    for (const Format f : { Format::Excel, Format::Lotus }) {
        ResultCursor cursor(open(QStringLiteral("SELECT * FROM ORDERS")));
        QString error;
        auto target = IsamTarget::open(f, QStringLiteral("/dev/full"), {}, &error);
        ASSERT_TRUE(target) << error.toStdString();
        ASSERT_TRUE(target->createTable(QStringLiteral("FULL"), columnsOf(cursor.fields())))
            << target->error().toStdString();
        ExportRun run(cursor, *target);
        ScriptedProgress none;
        EXPECT_EQ(int(run.run(none)), int(ExportRun::Outcome::TargetFailed));
        EXPECT_FALSE(run.failure().isEmpty());
    }
}
