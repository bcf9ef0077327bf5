// The SQL editor on the AS/400 host stand-in with "Use Autocommit?" cleared: a
// statement that fails undoes only itself, and Commit commits what the unit of
// work held before and after it.
#include "CodeEditor.h"
#include "DatabaseConnection.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "FailingStatements.h"
#include "HostEditorLogonTest.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ServerEditorTest.h"
#include "frmDocument.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Ombrix40MainMod;

namespace {

class EditorTransactionTest : public HostEditorLogonTest
{
protected:
    EditorTransactionTest()
        : HostEditorLogonTest("EDX", failingStatementsSetup)
    {
    }
};

} // namespace

TEST_F(EditorTransactionTest, AFailedStatementUndoesOnlyItselfAndCommitKeepsTheRest)
{
    ASSERT_FALSE(session->MainConnection()->AutoCommit());
    int id = 100;
    for (const FailingStatement &c : failingStatements()) {
        // Statements with markers are the data source test's: the driver sends
        // them the same way whoever binds their values.
        if (c.prepared)
            continue;
        const QString sql = lib(c.sql);
        SCOPED_TRACE(sql.toStdString());
        const int before = ++id;
        const int after = ++id;
        expectOnlyTheFailureUndone(sql, lib(c.message), before, after, false);
    }
}

// A statement that succeeds with a warning: the warning goes to the history as
// an error would, after the statement's own rows, and the run completes.
TEST_F(EditorTransactionTest, AStatementsWarningGoesToTheHistory)
{
    db->exec(lib("CREATE PROCEDURE %1.TWOSETS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                 "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
                 "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; END"));
    const int from = doc->history().rowCount();
    doc->editor()->setText(lib("CALL %1.TWOSETS()"));
    doc->editor()->setCaret(0, 0);
    doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    QStringList rows;
    for (int r = from; r < doc->history().rowCount(); ++r)
        rows << doc->history().cellText(r, 1) + QLatin1Char(' ') + doc->history().cellText(r, 2);
    const auto warning
        = std::find_if(rows.begin(), rows.end(), [](const QString &r) { return r.startsWith("Warning"); });
    ASSERT_NE(warning, rows.end()) << rows.join('\n').toStdString();
    EXPECT_TRUE(warning->contains(lib("0100E: WARNING: SQL0464 Procedure TWOSETS in %1 returned 2 query result sets, "
                                      "which exceeds the defined limit 1.")))
        << warning->toStdString();
    EXPECT_TRUE(rows.last().startsWith("Complete")) << rows.join('\n').toStdString();
}

namespace {

// PostgreSQL itself (the stand-in's server, not its front end) in generic mode,
// with the driver told to roll back nothing after a failure (Protocol=7.4-0):
// the server then refuses the rest of the unit of work and rolls it back at
// Commit, which the driver reports as a success.
class LostUnitOfWorkTest : public ServerEditorTest
{
protected:
    void SetUp() override
    {
        ServerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = QStringLiteral("lostuow%1").arg(QCoreApplication::applicationPid() % 100000);
        db = std::make_unique<OdbcExec>(serverConnectionString());
        ASSERT_TRUE(db->connected()) << db->lastError().toStdString();
        db->exec(QStringLiteral("drop table if exists %1").arg(m_table));
        ASSERT_TRUE(db->exec(QStringLiteral("create table %1 (id integer)").arg(m_table)))
            << db->lastError().toStdString();
        setWatchCleanup(QStringLiteral("drop table if exists %1").arg(m_table));
        openEditor(protocol());
    }
    void TearDown() override
    {
        closeEditor();
        if (db)
            db->exec(QStringLiteral("drop table if exists %1").arg(m_table));
        ServerEditorTest::TearDown();
    }
    int rows() { return db->scalar(QStringLiteral("select count(*) from %1").arg(m_table)).toInt(); }
    QString ids()
    {
        return db
            ->scalar(QStringLiteral("select coalesce(string_agg(id::text, ',' order by id), '') from %1").arg(m_table))
            .toString();
    }
    virtual QString protocol() const { return QStringLiteral("Protocol=7.4-0;"); }

    QString m_table;
    std::unique_ptr<OdbcExec> db;
};

} // namespace

// A server's notice is a warning of the statement: it goes to the history
// after the statement's rows, on PostgreSQL itself as on the host.
TEST_F(LostUnitOfWorkTest, AServersNoticeGoesToTheHistory)
{
    const int from = doc->history().rowCount();
    EXPECT_EQ(run(QStringLiteral("DROP TABLE IF EXISTS %1_none").arg(m_table)).value(0), "Complete");
    QStringList rows;
    for (int r = from; r < doc->history().rowCount(); ++r)
        rows << doc->history().cellText(r, 1) + QLatin1Char(' ') + doc->history().cellText(r, 2);
    EXPECT_TRUE(
        rows.contains(QStringLiteral("Warning 00000: NOTICE: table \"%1_none\" does not exist, skipping").arg(m_table)))
        << rows.join('\n').toStdString();
}

// Each place where the program sees that the server stopped the unit of work
// tells the user so, with the reason, and says only what is so: the failed
// statement's row and the next statement's refusal name both ways on (a
// savepoint set before the failure keeps the work before it; Rollback undoes
// it all), and each way does what they say; a Commit instead keeps nothing and
// says so.
TEST_F(LostUnitOfWorkTest, TheUserHearsWhatIsSoOfAStoppedUnitOfWorkWhereverTheProgramSeesIt)
{
    ASSERT_FALSE(session->MainConnection()->AutoCommit());
    const struct
    {
        const char *name;
        bool savepoint; // SAVEPOINT a after the first row
        bool nextStatement; // a statement tried after the failure
        const char *wayOn; // typed after the failure; null: Commit at once
        int kept; // rows the Commit keeps (of the first and one inserted after the way on)
    } cases[] = {
        { "Commit after the next statement", false, true, nullptr, 0 },
        { "Commit right after the failure", false, false, nullptr, 0 },
        { "Commit after a savepoint, without going back to it", true, true, nullptr, 0 },
        { "ROLLBACK TO SAVEPOINT set before the failure", true, true, "ROLLBACK TO SAVEPOINT a", 2 },
        { "Rollback", false, true, "ROLLBACK", 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ErrDisplay::unload();
        db->exec(QStringLiteral("delete from %1").arg(m_table));
        EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 VALUES (3)").arg(m_table)).value(0), "Complete");
        if (c.savepoint) {
            EXPECT_EQ(run(QStringLiteral("SAVEPOINT a")).value(0), "Complete");
        }
        const QStringList failed = run(QStringLiteral("SELEC 1"));
        EXPECT_EQ(failed.value(0), "Error");
        EXPECT_TRUE(failed.value(1).contains("SELEC")) << failed.value(1).toStdString();
        // The program's sentences follow the driver's text as sentences of their own.
        EXPECT_TRUE(
            failed.value(1).contains(QRegularExpression("[.!?] The unit of work stopped with this failure\\. ")))
            << failed.value(1).toStdString();
        EXPECT_TRUE(failed.value(1).contains("ROLLBACK TO SAVEPOINT")) << failed.value(1).toStdString();
        EXPECT_TRUE(failed.value(1).contains("Rollback undoes the whole unit of work"))
            << failed.value(1).toStdString();
        EXPECT_FALSE(failed.value(1).contains("lost")) << failed.value(1).toStdString();
        if (c.nextStatement) {
            const QStringList next = run(QStringLiteral("INSERT INTO %1 VALUES (4)").arg(m_table));
            EXPECT_EQ(next.value(0), "Error");
            EXPECT_TRUE(next.value(1).contains("The unit of work stopped when an earlier statement of it failed"))
                << next.value(1).toStdString();
            EXPECT_TRUE(next.value(1).contains("ROLLBACK TO SAVEPOINT")) << next.value(1).toStdString();
            EXPECT_TRUE(next.value(1).contains("SELEC")) << "the reason: " << next.value(1).toStdString();
        }
        if (c.wayOn) {
            EXPECT_EQ(run(QString::fromLatin1(c.wayOn)).value(0), "Complete");
            EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 VALUES (5)").arg(m_table)).value(0), "Complete");
        }
        Commands::run(CommandId::CommitWork);
        if (c.kept == 0) {
            EXPECT_EQ(errOperation(), "Commit");
            EXPECT_TRUE(errDescription().startsWith("Nothing was committed: the unit of work was lost"))
                << errDescription().toStdString();
            EXPECT_TRUE(errDescription().contains("SELEC")) << errDescription().toStdString();
        } else {
            EXPECT_FALSE(ErrDisplay::exists()) << errDescription().toStdString();
        }
        EXPECT_EQ(rows(), c.kept);
    }
    db->exec(QStringLiteral("delete from %1").arg(m_table));

    // After the loss is said, work goes on as usual: a Commit that keeps its rows says nothing.
    ErrDisplay::unload();
    EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 VALUES (5)").arg(m_table)).value(0), "Complete");
    Commands::run(CommandId::CommitWork);
    EXPECT_FALSE(ErrDisplay::exists()) << errDescription().toStdString();
    EXPECT_EQ(rows(), 1);
}

namespace {

// The driver's own default (Protocol=7.4-2): a failed statement is undone
// alone behind a savepoint of the driver's, but one the server cannot parse
// fails that savepoint with it, and the driver rolls back the whole unit of
// work; the next statements run in a new one.
class RolledBackUnitOfWorkTest : public LostUnitOfWorkTest
{
protected:
    QString protocol() const override { return QString(); }
};

} // namespace

// Where the driver rolls the unit of work back the user hears it, at the
// failure and at Commit, and nowhere else: a failure that undoes only itself
// says nothing of the unit of work, nor a Commit after a typed ROLLBACK.
TEST_F(RolledBackUnitOfWorkTest, TheUserHearsWhereTheDriverRolledTheUnitOfWorkBack)
{
    ASSERT_FALSE(session->MainConnection()->AutoCommit());
    const struct
    {
        const char *name;
        std::vector<const char *> statements; // %1: the table
        const char *rolledBackBy; // the statement whose row says so; null: none
        const char *reason; // the driver's words for its failure, which Commit repeats
        const char *kept;
        bool commitSays;
    } cases[] = {
        { "a typo after a failure that undid only itself",
            { "INSERT INTO %1 VALUES (30)", "SELECT * FROM %1_no_such_table", "INSERT INTO %1 VALUES (31)", "SELEC 1",
                "INSERT INTO %1 VALUES (32)" },
            "SELEC 1", "SELEC", "32", true },
        { "a statement cut short", { "INSERT INTO %1 VALUES (30)", "SELECT 'abc", "INSERT INTO %1 VALUES (33)" },
            "SELECT 'abc", "unterminated quoted string", "33", true },
        { "a typed ROLLBACK after the typo",
            { "INSERT INTO %1 VALUES (30)", "SELEC 1", "ROLLBACK", "INSERT INTO %1 VALUES (34)" }, "SELEC 1", "SELEC",
            "34", false },
        { "failures that undo only themselves",
            { "INSERT INTO %1 VALUES (30)", "SELECT 1 / 0", "SELECT * FROM %1_no_such_table",
                "INSERT INTO %1 VALUES (35)" },
            nullptr, nullptr, "30,35", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ErrDisplay::unload();
        db->exec(QStringLiteral("delete from %1").arg(m_table));
        for (const char *statement : c.statements) {
            QString sql = QString::fromUtf8(statement);
            sql.replace(QLatin1String("%1"), m_table);
            const QStringList row = run(sql);
            SCOPED_TRACE(sql.toStdString() + ": " + row.join(' ').toStdString());
            const bool failed = row.value(0) == QLatin1String("Error");
            EXPECT_EQ(failed,
                sql.contains("SELEC 1") || sql.contains("no_such") || sql.contains("/ 0") || sql.contains("'abc"));
            const bool says = row.value(1).contains(
                QRegularExpression("[.!?] The driver rolled back the whole unit of work with this failure: "));
            EXPECT_EQ(says, c.rolledBackBy && sql == QLatin1String(c.rolledBackBy));
            EXPECT_FALSE(row.value(1).contains("stopped"));
        }
        Commands::run(CommandId::CommitWork);
        if (c.commitSays) {
            EXPECT_EQ(errOperation(), "Commit");
            EXPECT_TRUE(errDescription().startsWith("Only the work done after a statement failed ("))
                << errDescription().toStdString();
            EXPECT_TRUE(errDescription().contains(QString::fromUtf8(c.reason))) << errDescription().toStdString();
        } else {
            EXPECT_FALSE(ErrDisplay::exists()) << errDescription().toStdString();
        }
        EXPECT_EQ(ids(), QString::fromUtf8(c.kept));
    }
}
