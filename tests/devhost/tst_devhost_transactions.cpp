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
