/*
 * Tests DrivenQuery, which runs a parameterised command once per row of a source recordset,
 * binding fields to the command's parameters by position or by mapping. Each test gives it a
 * source with setRs and then a command with setCommand, and calls Run(n) to run at most n rows. A
 * later Run picks up where a pause, a stop or a failed row left off. The Exec and PurgeLog signals
 * report each row and a full log to an ExecRecorder. pauseAndContinue and failedRowIsRetried run
 * against both a local SQLite source and a host source that may be skipped; the remaining tests
 * run on SQLite only.
 */
#include "DrivenQuery.h"
#include "HostOdbcTest.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a driven query's tests need of a data source: the connection, the name
// of the tables (qualified on the host) and a way to fill the source.
struct DrivenSource
{
    // src and dst are table names put into each test's SQL; on the host they carry the driventst
    // schema.
    AdoConnectionPtr con;
    QString src, dst;

    // Returns the first field of the first row of the result; the tests use it for counts and
    // single values read back from dst.
    QVariant scalar(const QString &sql) const
    {
        AdoRecordsetPtr r = con->Execute(sql);
        return r->Fields().Item(0).Value();
    }
    // The source opened as the driven query window opens it: client cursor.
    AdoRecordsetPtr openSource(const QString &sql) const
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(1000);
        rs->setCursorLocation(adUseClient);
        // A client cursor with optimistic locking, as the window opens it; pauseAndContinue
        // expects the cursor to report all 1000 rows as its total before the run starts.
        rs->Open(sql, con, adOpenUnspecified, adLockOptimistic);
        return rs;
    }
    // The command is only prepared here, never executed; once it is given to setCommand, each ? in
    // its text becomes one parameter, so the INSERTs below have a ParmCount of 2.
    AdoCommandPtr target(const QString &sql) const
    {
        AdoCommandPtr cmd = AdoCommand::create();
        cmd->setActiveConnection(con);
        cmd->setCommandText(sql);
        return cmd;
    }
};

// Records the engine's events and answers Exec as the driven query window
// does: stop on a failed row (when asked) or at a chosen row.
struct ExecRecorder
{
    // The lambdas capture this, so the recorder must stay alive as long as q can emit; every test
    // declares it right after q.
    explicit ExecRecorder(DrivenQuery &q)
    {
        QObject::connect(&q, &DrivenQuery::Exec, &q, [this, &q](bool errors, bool *stopFlag) {
            ++events;
            if (errors)
                failedRows << q.RecordsRead();
            *stopFlag = (errors && stopOnErrors) || (stopAtRow > 0 && q.RecordsRead() == stopAtRow && !errors);
            if (*stopFlag)
                stopAtRow = 0;
        });
        // Notes how full the log was each time the engine asks for it to be purged.
        QObject::connect(&q, &DrivenQuery::PurgeLog, &q, [this, &q] { purgedCounts << q.LogCount(); });
    }
    // Counts Exec events, one for each row that is run, whether it fails or not, and again for
    // each retry.
    int events = 0;
    bool stopOnErrors = false;
    qint32 stopAtRow = 0;
    QList<qint32> failedRows;
    QList<qint32> purgedCounts;
};

// 1,000 source rows drive an INSERT; a pause at row 500 and Continue write
// every row exactly once.
void pauseAndContinue(const DrivenSource &s)
{
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select n, v from %1 order by n").arg(s.src)));
    ASSERT_EQ(q.cursor()->total(), 1000);
    q.setCommand(s.target(QStringLiteral("insert into %1 (n, v) values (?, ?)").arg(s.dst)));
    ASSERT_EQ(q.ParmCount(), 2);
    rec.stopAtRow = 500;
    // The count is larger than the source, so only the recorder's stop at row 500 ends this run;
    // Taff counts the records the command affected.
    q.Run(999999999);
    EXPECT_TRUE(q.stopped());
    EXPECT_FALSE(q.atEnd());
    EXPECT_EQ(q.RecordsRead(), 500);
    EXPECT_EQ(q.Taff(), 500);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from %1").arg(s.dst)).toInt(), 500);

    // The second Run starts at row 501. Ending with 1000 events, 1000 records affected and 1000
    // distinct n shows that no row was written twice.
    q.Run(999999999);
    EXPECT_TRUE(q.atEnd());
    EXPECT_FALSE(q.stopped());
    EXPECT_EQ(rec.events, 1000);
    EXPECT_EQ(q.RecordsRead(), 1000);
    EXPECT_EQ(q.Taff(), 1000);
    EXPECT_EQ(q.TotalErrors(), 0);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from %1").arg(s.dst)).toInt(), 1000);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(distinct n) from %1").arg(s.dst)).toInt(), 1000);
    EXPECT_EQ(s.scalar(QStringLiteral("select v from %1 where n = 501").arg(s.dst)).toString(), "v501");
    // Nothing is left: a further Run does nothing.
    q.Run(999999999);
    // Once atEnd is reached, Run raises no event at all.
    EXPECT_EQ(rec.events, 1000);
}

// A row that fails stops the run (stop on errors), is logged with the
// provider's text and is run again by the next Run; a row that succeeded is
// never run again.
void failedRowIsRetried(const DrivenSource &s)
{
    // dst has n as its primary key here, so this row makes the insert of source row 300 fail.
    s.con->Execute(QStringLiteral("insert into %1 (n, v) values (300, 'blocker')").arg(s.dst));
    DrivenQuery q;
    ExecRecorder rec(q);
    rec.stopOnErrors = true;
    q.setRs(s.openSource(QStringLiteral("select n, v from %1 order by n").arg(s.src)));
    q.setCommand(s.target(QStringLiteral("insert into %1 (n, v) values (?, ?)").arg(s.dst)));
    q.LogErrors = true;
    q.setLoglimit(100);
    q.Run(999999999);
    EXPECT_TRUE(q.stopped());
    EXPECT_TRUE(q.retryPending());
    EXPECT_EQ(rec.failedRows, QList<qint32>({ 300 }));
    // The failed row counts as read (300) but affects nothing, so Taff is 299.
    EXPECT_EQ(q.RecordsRead(), 300);
    EXPECT_EQ(q.Taff(), 299);
    EXPECT_EQ(q.TotalErrors(), 1);
    ASSERT_EQ(q.LogCount(), 1);
    EXPECT_EQ(q.LogRecordNumber(1), 300);
    EXPECT_EQ(q.LogRecordsAffected(1), 0);
    EXPECT_FALSE(q.LogError(1).isEmpty());
    // Log records are numbered from 1 and parameters from 0; the log keeps the values that were
    // bound to the failed row.
    EXPECT_EQ(q.LogParmValue(1, 0).toInt(), 300);
    EXPECT_EQ(q.LogParmValue(1, 1).toString(), "v300");

    // Still blocked: the same row fails again, nothing else is written.
    q.Run(999999999);
    // The retry runs row 300 again and fails at once; RecordsRead stays at 300 and no later row is
    // reached.
    EXPECT_EQ(rec.failedRows, QList<qint32>({ 300, 300 }));
    EXPECT_EQ(q.RecordsRead(), 300);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from %1").arg(s.dst)).toInt(), 300);

    // The user removes the cause and continues: row 300 is written, then the rest.
    s.con->Execute(QStringLiteral("delete from %1 where v = 'blocker'").arg(s.dst));
    q.Run(999999999);
    EXPECT_TRUE(q.atEnd());
    EXPECT_EQ(q.RecordsRead(), 1000);
    EXPECT_EQ(q.Taff(), 1000);
    // Both failed attempts at row 300 count as errors, although all 1000 rows end up written.
    EXPECT_EQ(q.TotalErrors(), 2);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from %1").arg(s.dst)).toInt(), 1000);
    EXPECT_EQ(s.scalar(QStringLiteral("select v from %1 where n = 300").arg(s.dst)).toString(), "v300");
}

// Fills src with n from 1 to 1000 and v as 'v' followed by n. Each test creates dst itself, since
// some need n as a primary key.
class DrivenQuerySqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        s.con = AdoConnection::create();
        s.con->Open(connectionString());
        s.src = QStringLiteral("src");
        s.dst = QStringLiteral("dst");
        s.con->Execute(QStringLiteral("create table src (n integer, v varchar(20))"));
        s.con->Execute(
            QStringLiteral("insert into src with recursive c(n) as (select 1 union all select n + 1 from c where n < "
                           "1000) select n, 'v' || n from c"));
    }
    void TearDown() override
    {
        if (s.con->State())
            s.con->Close();
        SqliteOdbcTest::TearDown();
    }
    DrivenSource s;
};

// SetUp returns early when no host is available; s.con is then never created, which is why
// TearDown checks it.
class DrivenQueryHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        s.con = AdoConnection::create();
        s.con->Open(connectionString());
        s.src = QStringLiteral("driventst.src");
        s.dst = QStringLiteral("driventst.dst");
        // Drops the schema with everything in it first, so tables left behind by an earlier run
        // cannot make the creates fail.
        s.con->Execute(QStringLiteral("drop schema if exists driventst cascade"));
        s.con->Execute(QStringLiteral("create schema driventst"));
        s.con->Execute(QStringLiteral("create table driventst.src (n integer, v varchar(20))"));
        s.con->Execute(
            QStringLiteral("insert into driventst.src select g, 'v' || g from generate_series(1, 1000) as g"));
    }
    void TearDown() override
    {
        // Drops the schema only when the connection was opened.
        if (s.con && s.con->State()) {
            s.con->Execute(QStringLiteral("drop schema if exists driventst cascade"));
            s.con->Close();
        }
        HostOdbcTest::TearDown();
    }
    DrivenSource s;
};

} // namespace

TEST_F(DrivenQuerySqliteTest, PauseAtRow500AndContinueWritesEveryRowOnce)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    pauseAndContinue(s);
}

TEST_F(DrivenQuerySqliteTest, FailedRowIsLoggedAndRetriedOnlyBecauseItFailed)
{
    s.con->Execute(QStringLiteral("create table dst (n integer primary key, v varchar(20))"));
    failedRowIsRetried(s);
}

TEST_F(DrivenQueryHostTest, PauseAtRow500AndContinueWritesEveryRowOnce)
{
    s.con->Execute(QStringLiteral("create table driventst.dst (n integer, v varchar(20))"));
    pauseAndContinue(s);
}

TEST_F(DrivenQueryHostTest, FailedRowIsLoggedAndRetriedOnlyBecauseItFailed)
{
    s.con->Execute(QStringLiteral("create table driventst.dst (n integer primary key, v varchar(20))"));
    failedRowIsRetried(s);
}

// With Logall every row is logged and the limit is 100. Rows 101 and 201 each find 100 entries and
// trigger a purge that empties the log, so rows 201 to 250 are left: 50 entries. A row that
// succeeded logs an empty error and 1 record affected.
TEST_F(DrivenQuerySqliteTest, FullLogIsOfferedThenEmptied)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select n, v from src where n <= 250 order by n")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    q.Logall = true;
    q.setLoglimit(100);
    q.Run(999999999);
    // Rows 101 and 201 found the log full.
    EXPECT_EQ(rec.purgedCounts, QList<qint32>({ 100, 100 }));
    ASSERT_EQ(q.LogCount(), 50);
    EXPECT_EQ(q.LogRecordNumber(1), 201);
    EXPECT_EQ(q.LogRecordsAffected(1), 1);
    EXPECT_EQ(q.LogError(1), QString());
    EXPECT_EQ(q.LogParmValue(50, 1).toString(), "v250");
}

// No setLoglimit here, and nothing is logged even though Logall and LogErrors are both set; the
// log never fills, so nothing is offered for purging.
TEST_F(DrivenQuerySqliteTest, WithoutLogLimitNothingIsLogged)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select n, v from src where n <= 120")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    q.Logall = true;
    q.LogErrors = true;
    q.Run(999999999);
    EXPECT_EQ(q.LogCount(), 0);
    EXPECT_TRUE(rec.purgedCounts.isEmpty());
    EXPECT_EQ(q.Taff(), 120);
}

// Over 3 source rows: Run(0) runs none, Run(2) runs rows 1 and 2, Run(5) runs only the one row
// left, and once atEnd is reached a Run does nothing.
TEST_F(DrivenQuerySqliteTest, NothingToRunRaisesNoEvent)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select n, v from src where n <= 3")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    q.Run(0);
    EXPECT_EQ(rec.events, 0);
    q.Run(2);
    EXPECT_EQ(rec.events, 2);
    q.Run(5);
    EXPECT_EQ(rec.events, 3);
    EXPECT_TRUE(q.atEnd());
    q.Run(5);
    EXPECT_EQ(rec.events, 3);
}

// The source has no field for the second parameter, so binding fails on every row before it counts
// as read. Without stopOnErrors, all 7 rows still raise Exec and log an error, and the run reaches
// the end.
TEST_F(DrivenQuerySqliteTest, SourceWithTooFewFieldsFailsEveryRow)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select n from src where n <= 7")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    q.LogErrors = true;
    q.setLoglimit(10);
    q.Run(999999999);
    EXPECT_TRUE(q.atEnd());
    EXPECT_EQ(q.RecordsRead(), 0);
    EXPECT_EQ(q.TotalErrors(), 7);
    EXPECT_EQ(rec.events, 7);
    ASSERT_EQ(q.LogCount(), 7);
    EXPECT_TRUE(q.LogError(1).contains("Item cannot be found")) << q.LogError(1).toStdString();
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from dst")).toInt(), 0);
}

// Source fields v and n fill the parameters in order. Row n=1 matches nothing, which is logged as
// 0 records affected and not as an error; only row n=2 updates anything, so Taff is 1.
TEST_F(DrivenQuerySqliteTest, UpdateMatchingNothingSucceedsWithNoRecords)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    s.con->Execute(QStringLiteral("insert into dst values (2, 'old')"));
    DrivenQuery q;
    ExecRecorder rec(q);
    q.setRs(s.openSource(QStringLiteral("select v, n from src where n <= 3 order by n")));
    q.setCommand(s.target(QStringLiteral("update dst set v = ? where n = ?")));
    q.Logall = true;
    q.setLoglimit(10);
    q.Run(999999999);
    EXPECT_EQ(q.TotalErrors(), 0);
    EXPECT_EQ(q.Taff(), 1);
    ASSERT_EQ(q.LogCount(), 3);
    EXPECT_EQ(q.LogRecordsAffected(1), 0);
    EXPECT_EQ(q.LogRecordsAffected(2), 1);
    EXPECT_EQ(s.scalar(QStringLiteral("select v from dst where n = 2")).toString(), "v2");
}

// Mapping(p) starts out as field p. The select gives v and then n, so the swap binds n to the
// first parameter and v to the second.
TEST_F(DrivenQuerySqliteTest, MappingChoosesTheSourceField)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    DrivenQuery q;
    q.setRs(s.openSource(QStringLiteral("select v, n from src where n <= 2 order by n")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    EXPECT_EQ(q.Mapping(0), 0);
    EXPECT_EQ(q.Mapping(1), 1);
    q.setMapping(0, 1);
    q.setMapping(1, 0);
    q.Run(999999999);
    EXPECT_EQ(s.scalar(QStringLiteral("select v from dst where n = 2")).toString(), "v2");
}

// The engine reports done and total through step and asks cancelled after each row, so the run
// stops at row 4 of 10. The NULL in row 1 is bound as a NULL and written as one.
TEST_F(DrivenQuerySqliteTest, NullsArePassedOnAndProgressCanStop)
{
    s.con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    s.con->Execute(QStringLiteral("update src set v = null where n = 1"));
    struct StopAt : Progress
    {
        void step(qint64 done, qint64 total) override
        {
            last = done;
            all = total;
        }
        bool cancelled() const override { return last >= 4; }
        qint64 last = 0, all = 0;
    } progress;
    DrivenQuery q;
    q.setProgress(&progress);
    q.setRs(s.openSource(QStringLiteral("select n, v from src where n <= 10 order by n")));
    q.setCommand(s.target(QStringLiteral("insert into dst (n, v) values (?, ?)")));
    q.Run(999999999);
    EXPECT_TRUE(q.stopped());
    EXPECT_EQ(progress.all, 10);
    EXPECT_EQ(q.RecordsRead(), 4);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from dst where v is null")).toInt(), 1);
}
