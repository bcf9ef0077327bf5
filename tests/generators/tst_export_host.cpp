/*
 * Exports a host table, read through ADO from the fixture's ODBC source, to four file targets: a
 * SQLite database for Access, a dBase folder, an Excel workbook and a text folder. Each target is
 * then read back and compared with the same rows fetched through plain ODBC. For each format the
 * test opens a fresh recordset, derives the target columns with ExportTableStructure and creates
 * the table. It then runs ExportRun with a progress that never cancels and checks all four rows
 * value by value.
 */
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "HostOdbcTest.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "OdbcExec.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ignores every progress step and never reports a cancel, so nothing stops an export from outside.
struct NoStop : Progress
{
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

class ExportHostTest : public HostOdbcTest
{
};

} // namespace

// A DB2-like source: CHAR columns padded to their length, DECIMAL with its
// precision and scale, NOT NULL columns, dates.
TEST_F(ExportHostTest, HostTablesKeepTheirValuesAndLoseOnlyTheirPadding)
{
    const QString sql = QStringLiteral("SELECT * FROM DEMOLIB.CUSTOMER ORDER BY CUST_NO");
    auto con = AdoConnection::create();
    con->Open(connectionString());
    QTemporaryDir dir;
    struct Kind
    {
        IsamTarget::Format format;
        const char *reader;
        QString file;
        // With folder set, the target is opened on the temporary folder and the table becomes a
        // file in it; otherwise the target is opened on the file itself.
        bool folder;
    };
    const Kind kinds[] = {
        { IsamTarget::Format::Access, "sqlite", dir.filePath(QStringLiteral("host.db")), false },
        { IsamTarget::Format::DBase, "dbf", dir.filePath(QStringLiteral("CUSTOMER.dbf")), true },
        { IsamTarget::Format::Excel, "xlsx", dir.filePath(QStringLiteral("host.xlsx")), false },
        { IsamTarget::Format::Text, "text", dir.filePath(QStringLiteral("CUSTOMER.txt")), true },
    };
    // The expected values through plain ODBC, padding taken off the CHAR columns.
    OdbcExec plain(connectionString());
    ASSERT_TRUE(plain.connected()) << plain.lastError().toStdString();
    QList<QStringList> expected;
    for (const QList<QVariant> &row : plain.query(sql)) {
        QStringList texts;
        for (const QVariant &v : row) {
            // An invalid QVariant is a NULL and becomes IsamReadBack's null text, so NULLs compare
            // equal on both sides. Only trailing spaces are taken off, which removes CHAR padding;
            // leading spaces stay.
            QString t = v.isValid() ? v.toString() : IsamReadBack::nullText();
            while (t.endsWith(u' '))
                t.chop(1);
            texts << t;
        }
        expected << texts;
    }
    ASSERT_EQ(expected.size(), 4);
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.reader);
        // Each format gets its own recordset and cursor, so every export starts from the first
        // row.
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->Open(sql, con);
        ResultCursor cursor(rs);
        QList<IsamColumn> columns;
        QStringList types, nulls;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields())) {
            // The third IsamColumn member is true where the structure line says "N", the mark for
            // a column that takes no NULLs.
            columns << IsamColumn { l.targetName, l.typeDesc, l.nulls == u"N" };
            types << l.typeDesc;
            nulls << l.nulls;
        }
        EXPECT_EQ(
            types, QStringList({ "Long", "VarChar(40)", "VarChar(20)", "VarChar(2)", "Decimal(11,2)", "DateTime" }));
        EXPECT_EQ(nulls, QStringList({ "N", "N", "Y", "N", "N", "N" }));
        // Only the Access target has its empty database file made before opening; the other
        // formats open on the folder or file directly.
        if (k.format == IsamTarget::Format::Access) {
            ASSERT_TRUE(IsamTarget::createEmpty(k.format, k.file, nullptr));
        }
        QString error;
        auto target = IsamTarget::open(k.format, k.folder ? dir.path() : k.file, {}, &error);
        ASSERT_TRUE(target) << error.toStdString();
        ASSERT_TRUE(target->createTable(QStringLiteral("CUSTOMER"), columns)) << target->error().toStdString();
        ExportRun run(cursor, *target);
        NoStop progress;
        ASSERT_EQ(int(run.run(progress)), int(ExportRun::Outcome::Complete)) << run.failure().toStdString();
        EXPECT_EQ(run.counts().written, 4);
        const IsamReadBack back = QString::fromLatin1(k.reader) == u"sqlite"
            ? IsamReadBack::sqlite(k.file, QStringLiteral("CUSTOMER"))
            : IsamReadBack::file(QString::fromLatin1(k.reader), k.file);
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < expected[r].size(); ++c) {
                const QString got = back.rows[r].value(c);
                const QString want = expected[r][c];
                bool gotNumber = false, wantNumber = false;
                const double g = got.toDouble(&gotNumber);
                const double w = want.toDouble(&wantNumber);
                // Values that both parse as numbers compare as doubles, so a DECIMAL read back as
                // "12.5" matches "12.50" from ODBC; everything else must match as text.
                if (gotNumber && wantNumber) {
                    EXPECT_DOUBLE_EQ(g, w) << "row " << r << " column " << c;
                } else {
                    EXPECT_EQ(got, want) << "row " << r << " column " << c;
                }
            }
    }
}
