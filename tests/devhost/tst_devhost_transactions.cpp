// Units of work on the AS/400 host stand-in, seen through ODBC: a failed
// statement undoes only itself, as on the host.
#include "DevhostLibraryTest.h"
#include "FailingStatements.h"
#include "TransactionJob.h"

#include <gtest/gtest.h>

namespace {

class TransactionTest : public DevhostLibraryTest
{
protected:
    TransactionTest()
        : DevhostLibraryTest("DHX")
    {
    }
};

} // namespace

// With autocommit off the driver runs each statement behind a savepoint of its
// own and, when the statement fails, rolls back to it. Whatever the failure (one
// the server's parser finds, one it meets running the statement, one the front
// end refuses), sent directly or prepared with a marker, the rows written before
// it stay in the unit of work and COMMIT commits them.
TEST_F(TransactionTest, AFailedStatementUndoesOnlyItselfAndCommitKeepsTheRest)
{
    ASSERT_TRUE(m_db->execAll(failingStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    int id = 0;
    for (const FailingStatement &c : failingStatements()) {
        const QString sql = lib(c.sql);
        SCOPED_TRACE(sql.toStdString());
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        const int before = ++id;
        const int after = ++id;
        const QString insert = lib("INSERT INTO %1.T VALUES (%2)");
        ASSERT_TRUE(job.exec(insert.arg(before)).ok);
        // Twice, so that the savepoint after a failure holds as well.
        for (int i = 0; i < 2; ++i) {
            const TransactionJob::Result r = c.prepared ? job.execPrepared(sql, 1) : job.exec(sql);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.state, QLatin1String(c.state)) << r.message.toStdString();
            EXPECT_TRUE(r.message.contains(lib(c.message))) << r.message.toStdString();
        }
        // The unit of work goes on with what it held.
        EXPECT_EQ(job.exec(lib("SELECT * FROM %1.T WHERE ID = %2").arg(before)).ok, true);
        ASSERT_TRUE(job.execPrepared(lib("INSERT INTO %1.T VALUES (?)"), after).ok);
        ASSERT_TRUE(job.commit());
        EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id in (%2, %3)")
                                   .arg(before)
                                   .arg(after))
                      .toString(),
            QStringLiteral("%1,%2").arg(before).arg(after));
    }
}

// Under autocommit (the program's default logon, commitment control *NONE on the
// host) there is no unit of work to hold a savepoint: the savepoint statements
// are refused in the host's words. LOCK TABLE is taken, and its lock lasts to
// the end of the unit of work, the statement itself: it waits for another job's
// lock as any statement does, and holds nothing afterwards.
TEST_F(TransactionTest, SavepointsAndLockTableUnderAutocommitAnswerAsTheHost)
{
    ASSERT_TRUE(m_db->exec(lib("create table %1.t (id integer primary key)"))) << m_db->lastError().toStdString();
    const QString noSavepoint = QStringLiteral("SQL0880 SAVEPOINT S1 does not exist or is invalid in this context.");
    const struct
    {
        const char *sql;
        const char *state; // empty: taken
        QString message;
    } cases[] = {
        { "SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS", "3B001", noSavepoint },
        { "SAVEPOINT S1 UNIQUE ON ROLLBACK RETAIN CURSORS ON ROLLBACK RETAIN LOCKS", "3B001", noSavepoint },
        { "RELEASE SAVEPOINT S1", "3B001", noSavepoint },
        { "RELEASE TO SAVEPOINT S1", "3B001", noSavepoint },
        { "ROLLBACK TO SAVEPOINT S1", "3B001", noSavepoint },
        { "ROLLBACK WORK TO SAVEPOINT S1", "3B001", noSavepoint },
        { "LOCK TABLE %1.T IN EXCLUSIVE MODE", "", {} },
        { "LOCK TABLE %1.T IN SHARE MODE", "", {} },
        { "LOCK TABLE %1/T IN EXCLUSIVE MODE", "", {} },
        { "lock table %1.t in share mode;", "", {} },
        { "LOCK TABLE %1.NOSUCH IN SHARE MODE", "42704", lib("SQL0204 NOSUCH in %1 type *FILE not found.") },
    };
    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    TransactionJob other(connectionString());
    ASSERT_TRUE(job.connected() && other.connected());
    ASSERT_TRUE(other.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(1)"))).ok);
    ASSERT_TRUE(other.commit());
    for (const auto &c : cases) {
        const QString sql = lib(c.sql);
        SCOPED_TRACE(sql.toStdString());
        const TransactionJob::Result r = job.exec(sql);
        EXPECT_EQ(r.ok, !*c.state) << r.message.toStdString();
        EXPECT_EQ(r.state, QLatin1String(c.state)) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.message)) << r.message.toStdString();
        EXPECT_FALSE(r.message.contains(QLatin1String("transaction block"))) << r.message.toStdString();
        // Nothing is held once the statement has ended: another job writes the file at once.
        const TransactionJob::Result write = other.exec(lib("INSERT INTO %1.T VALUES (1)"));
        EXPECT_TRUE(write.ok) << write.message.toStdString();
        other.rollback();
    }

    // Another job's lock: LOCK TABLE waits the job's record wait and ends as any statement does.
    ASSERT_TRUE(job.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(1)"))).ok);
    ASSERT_TRUE(other.exec(lib("LOCK TABLE %1.T IN EXCLUSIVE MODE")).ok);
    const TransactionJob::Result waited = job.exec(lib("LOCK TABLE %1.T IN SHARE MODE"));
    EXPECT_FALSE(waited.ok);
    EXPECT_EQ(waited.state, QLatin1String("57033")) << waited.message.toStdString();
    EXPECT_TRUE(waited.message.contains(lib("SQL0913 Row or object T in %1 type *FILE in use.")))
        << waited.message.toStdString();
    other.rollback();
    EXPECT_TRUE(job.exec(lib("LOCK TABLE %1.T IN SHARE MODE")).ok);

    // In a unit of work the same statements do their work, beside the driver's
    // own savepoints; one that fails undoes only itself.
    const struct
    {
        const char *sql;
        bool ok;
    } steps[] = {
        { "INSERT INTO %1.T VALUES (10)", true },
        { "SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS", true },
        { "INSERT INTO %1.T VALUES (11)", true },
        { "SELEC 1 FROM SYSIBM.SYSDUMMY1", false },
        { "ROLLBACK TO SAVEPOINT S1", true },
        { "INSERT INTO %1.T VALUES (12)", true },
        { "RELEASE SAVEPOINT S1", true },
        // A savepoint that is not there: SQL0880, and the unit of work goes on.
        { "ROLLBACK TO SAVEPOINT S1", false },
        { "RELEASE SAVEPOINT NOSUCH", false },
        { "ROLLBACK WORK TO SAVEPOINT NOSUCH", false },
        { "INSERT INTO %1.T VALUES (13)", true },
        { "LOCK TABLE %1.T IN EXCLUSIVE MODE", true },
    };
    for (const auto &step : steps) {
        const TransactionJob::Result r = other.exec(lib(step.sql));
        EXPECT_EQ(r.ok, step.ok) << step.sql << ": " << r.message.toStdString();
        if (!step.ok && QByteArray(step.sql).contains("SAVEPOINT")) {
            EXPECT_EQ(r.state, QLatin1String("3B001")) << step.sql << ": " << r.message.toStdString();
        }
    }
    // The lock lasts to the end of the unit of work.
    const TransactionJob::Result held = job.exec(lib("LOCK TABLE %1.T IN SHARE MODE"));
    EXPECT_EQ(held.state, QLatin1String("57033")) << held.message.toStdString();
    ASSERT_TRUE(other.commit());
    EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id >= 10")).toString(),
        "10,12,13");
}
