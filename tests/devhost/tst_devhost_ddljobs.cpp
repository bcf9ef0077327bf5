// Two jobs making files at once on the AS/400 host stand-in: a file's system
// name is chosen in its library without waiting for another job's unfinished
// DDL, and no two files of a library get one system name.
#include "DevhostLibraryTest.h"
#include "TransactionJob.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class DdlJobsTest : public DevhostLibraryTest
{
protected:
    DdlJobsTest()
        : DevhostLibraryTest("DHD")
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_other = m_lib + QStringLiteral("B");
        m_extraLibs << m_other;
        m_db->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_other));
        ASSERT_TRUE(m_db->exec(QStringLiteral("create schema %1").arg(m_other))) << m_db->lastError().toStdString();
    }
    // A job in a unit of work of its own whose statements wait a second at
    // most for what another job holds, then end with SQL0913.
    std::unique_ptr<TransactionJob> job()
    {
        auto j = std::make_unique<TransactionJob>(connectionString());
        EXPECT_TRUE(j->connected());
        EXPECT_TRUE(j->exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(1)"))).ok);
        EXPECT_TRUE(j->commit());
        return j;
    }
    // "library|name|system name" of the files of the two libraries, as the catalog gives them.
    QStringList systemNames()
    {
        QStringList out;
        const auto rows = m_db->query(QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, SYSTEM_TABLE_NAME FROM "
                                                     "QSYS2.SYSTABLES WHERE TABLE_SCHEMA IN ('%1', '%2') ORDER BY 1, 2")
                                          .arg(m_lib.toUpper(), m_other.toUpper()));
        for (const auto &row : rows)
            out << QStringLiteral("%1|%2|%3")
                       .arg(row.value(0).toString().trimmed(), row.value(1).toString().trimmed(),
                           row.value(2).toString().trimmed());
        // The host orders them in its sort sequence (lower case first); the rows are compared as a list here.
        out.sort();
        return out;
    }

    QString m_other;
};

} // namespace

// While one job's CREATE in its library is not committed, another job's DDL
// in another library goes on at once: each statement of the table, made with
// a one-second wait, is taken, and both units of work commit.
TEST_F(DdlJobsTest, DdlInAnotherLibraryNeverWaits)
{
    const std::unique_ptr<TransactionJob> holder = job();
    const std::unique_ptr<TransactionJob> other = job();
    ASSERT_TRUE(holder->exec(QStringLiteral("CREATE TABLE %1.\"mixed a\" (ID INTEGER)").arg(m_lib)).ok);
    ASSERT_TRUE(holder->exec(QStringLiteral("CREATE TABLE %1.HELD (ID INTEGER)").arg(m_lib)).ok);
    const char *statements[] = {
        "CREATE TABLE %1.T1 (ID INTEGER)",
        "CREATE TABLE %1.\"mixed a\" (ID INTEGER)",
        "CREATE TABLE %1.CUSTOMER_STATISTICS (ID INTEGER)",
        "CREATE INDEX %1.T1I ON %1.T1 (ID)",
        "CREATE VIEW %1.V1 AS SELECT ID FROM %1.T1",
        "ALTER TABLE %1.T1 ADD COLUMN C INTEGER",
        "COMMENT ON TABLE %1.T1 IS 'Changed'",
        "LABEL ON TABLE %1.T1 IS 'Labelled'",
        "RENAME TABLE %1.T1 TO T2",
        "CREATE TABLE %1.\"my table\" (ID INTEGER)",
    };
    for (const char *sql : statements) {
        const QString text = QString::fromLatin1(sql).arg(m_other);
        SCOPED_TRACE(text.toStdString());
        const TransactionJob::Result r = other->exec(text);
        EXPECT_TRUE(r.ok) << r.state.toStdString() << " " << r.message.toStdString();
    }
    EXPECT_TRUE(other->commit());
    EXPECT_TRUE(holder->commit());
    const QString a = m_lib.toUpper();
    const QString b = m_other.toUpper();
    QStringList expected({ a + "|HELD|HELD", a + "|mixed a|MIXED00001", b + "|CUSTOMER_STATISTICS|CUSTO00001",
        b + "|T2|T2", b + "|V1|V1", b + "|mixed a|MIXED00001", b + "|my table|MY_TA00001" });
    expected.sort();
    EXPECT_EQ(systemNames(), expected);
}

// In one library too, neither job waits for the other, and files whose names
// need a number get distinct ones, whichever job made them and in whatever
// order the two units of work end; a number freed by a rollback is taken again.
TEST_F(DdlJobsTest, TwoJobsInOneLibraryGetDistinctSystemNames)
{
    const std::unique_ptr<TransactionJob> first = job();
    const std::unique_ptr<TransactionJob> second = job();
    const std::unique_ptr<TransactionJob> third = job();
    const struct
    {
        TransactionJob *job;
        const char *name;
    } steps[] = {
        { first.get(), "mixed a" },
        { second.get(), "mixed b" },
        { first.get(), "mixed c" },
        { third.get(), "mixed e" },
        { second.get(), "mixed d" },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const TransactionJob::Result r = step.job->exec(
            QStringLiteral("CREATE TABLE %1.\"%2\" (ID INTEGER)").arg(m_lib, QLatin1String(step.name)));
        EXPECT_TRUE(r.ok) << r.state.toStdString() << " " << r.message.toStdString();
    }
    EXPECT_TRUE(second->commit());
    EXPECT_TRUE(third->rollback());
    EXPECT_TRUE(first->commit());
    const std::unique_ptr<TransactionJob> fourth = job();
    ASSERT_TRUE(fourth->exec(QStringLiteral("CREATE TABLE %1.\"mixed f\" (ID INTEGER)").arg(m_lib)).ok);
    EXPECT_TRUE(fourth->commit());
    const QString a = m_lib.toUpper();
    EXPECT_EQ(systemNames(),
        QStringList({ a + "|mixed a|MIXED00001", a + "|mixed b|MIXED00002", a + "|mixed c|MIXED00003",
            a + "|mixed d|MIXED00005", a + "|mixed f|MIXED00004" }));
}

// A job that reads the catalog in a snapshot of its unit of work (repeatable
// read, serializable) does not see a system name another job committed after
// the snapshot was taken: its file takes the next number, as a job of read
// committed does, and its CREATE is not refused.
TEST_F(DdlJobsTest, AJobWhoseSnapshotIsOlderThanAnothersCommitTakesTheNextName)
{
    for (const char *isolation : { "RR", "RS", "ALL", "CS" }) {
        SCOPED_TRACE(isolation);
        const QString name = QStringLiteral("snap %1").arg(QLatin1String(isolation)).toLower();
        const std::unique_ptr<TransactionJob> late = job();
        const std::unique_ptr<TransactionJob> early = job();
        ASSERT_TRUE(late->exec(QStringLiteral("set transaction isolation level %1").arg(QLatin1String(isolation))).ok);
        ASSERT_TRUE(late->commit());
        // Its snapshot, taken before the other job's file is made.
        ASSERT_TRUE(late->exec(QStringLiteral("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1'")
                                   .arg(m_lib.toUpper()))
                        .ok);
        ASSERT_TRUE(early->exec(QStringLiteral("CREATE TABLE %1.\"%2 a\" (ID INTEGER)").arg(m_lib, name)).ok);
        ASSERT_TRUE(early->commit());
        const TransactionJob::Result r
            = late->exec(QStringLiteral("CREATE TABLE %1.\"%2 b\" (ID INTEGER)").arg(m_lib, name));
        EXPECT_TRUE(r.ok) << r.state.toStdString() << " " << r.message.toStdString();
        EXPECT_TRUE(late->commit());
    }
    const QString a = m_lib.toUpper();
    EXPECT_EQ(systemNames(),
        QStringList({ a + "|snap all a|SNAP_00005", a + "|snap all b|SNAP_00006", a + "|snap cs a|SNAP_00007",
            a + "|snap cs b|SNAP_00008", a + "|snap rr a|SNAP_00001", a + "|snap rr b|SNAP_00002",
            a + "|snap rs a|SNAP_00003", a + "|snap rs b|SNAP_00004" }));
}

// A third user holds every lock it can take that could stand for a claim on
// a name of the library (advisory locks over the library and each name the two
// jobs' files could take, every way an advisory key is made) while two jobs
// make files there: each file still gets its own name (a name of ten
// characters or fewer is its own system name, so that a CL or RPG program
// naming L/SQT2 finds it) or the first number free.
TEST_F(DdlJobsTest, AnotherUsersLocksSteerNoSystemName)
{
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << "devhost/start names no second user";
    const QString lib = m_lib.toLower();
    ASSERT_TRUE(guest->exec(QStringLiteral(
        "select count(*) from (select pg_catalog.pg_advisory_lock(k1, k2), pg_catalog.pg_advisory_lock(k1::bigint << "
        "32 | (k2::bigint & 4294967295)) from (select n.oid::integer as lib, x.name from pg_catalog.pg_namespace n "
        "cross join (values ('SQT2'), ('SQT3'), ('SQT200001'), ('SQT300001'), ('T1')) x(name) where n.nspname = '%1' "
        "union all select n.oid::integer, 'MIXED' || pg_catalog.lpad(g::text, 5, '0') from pg_catalog.pg_namespace n "
        "cross join pg_catalog.generate_series(1, 20) g where n.nspname = '%1') c cross join lateral (values "
        "(pg_catalog.hashtext('qsys.sysname ' || c.lib::text), pg_catalog.hashtext(c.name)), (c.lib, "
        "pg_catalog.hashtext(c.name)), (pg_catalog.hashtext(c.lib::text), pg_catalog.hashtext(c.name))) k(k1, k2)) l")
                                .arg(lib)))
        << guest->lastError().toStdString();
    const std::unique_ptr<TransactionJob> first = job();
    const std::unique_ptr<TransactionJob> second = job();
    const struct
    {
        TransactionJob *job;
        const char *statement;
    } steps[] = {
        { first.get(), "CREATE TABLE %1.SQT2 (ID INTEGER)" },
        { second.get(), "CREATE TABLE %1.\"mixed a\" (ID INTEGER)" },
        { second.get(), "CREATE TABLE %1.SQT3 (ID INTEGER)" },
        { first.get(), "CREATE TABLE %1.\"mixed b\" (ID INTEGER)" },
    };
    for (const auto &step : steps) {
        const QString text = QString::fromLatin1(step.statement).arg(m_lib);
        SCOPED_TRACE(text.toStdString());
        const TransactionJob::Result r = step.job->exec(text);
        EXPECT_TRUE(r.ok) << r.state.toStdString() << " " << r.message.toStdString();
    }
    EXPECT_TRUE(first->commit());
    EXPECT_TRUE(second->commit());
    guest->exec(QStringLiteral("select pg_catalog.pg_advisory_unlock_all()"));
    const QString a = m_lib.toUpper();
    EXPECT_EQ(systemNames(),
        QStringList({ a + "|SQT2|SQT2", a + "|SQT3|SQT3", a + "|mixed a|MIXED00001", a + "|mixed b|MIXED00002" }));
}
