// Units of work on the AS/400 host stand-in, seen through ODBC: a failed
// statement undoes only itself, as on the host.
#include "DevhostLibraryTest.h"
#include "EventWait.h"
#include "FailingStatements.h"
#include "FailingUnitStatements.h"
#include "PsqlSession.h"
#include "TransactionJob.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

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

// A failed statement undoes only itself, whoever the client: the rows written
// before it stay in the unit of work and COMMIT commits them. Whatever the
// failure (one the server's parser finds, one it meets running the statement,
// one the front end refuses), sent directly or prepared with a marker, and
// whatever the driver does about a failure of its own: nothing (Protocol 7.4-0)
// or roll back to a savepoint it set before the statement (7.4-2, as the data
// source's default). With 7.4-1 the driver itself rolls back the unit of work
// after any failure (its ROLLBACK is the application's to the server): the
// statement still fails alone, and the job goes on in a new unit of work (the
// driver takes ROLLBACK TO and RELEASE SAVEPOINT as its own statements and
// keeps the unit of work after them).
TEST_F(TransactionTest, AFailedStatementUndoesOnlyItselfAndCommitKeepsTheRest)
{
    ASSERT_TRUE(m_db->execAll(failingStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    int id = 0;
    for (const char *protocol : { "", ";Protocol=7.4-0", ";Protocol=7.4-1", ";Protocol=7.4-2" }) {
        for (const FailingStatement &c : failingStatements()) {
            const QString sql = lib(c.sql);
            SCOPED_TRACE(sql.toStdString() + protocol);
            // (not after its own savepoint statements)
            const bool driverRollsBack
                = QByteArray(protocol).endsWith("7.4-1") && !QByteArray(c.sql).contains("SAVEPOINT");
            TransactionJob job(connectionString() + QLatin1String(protocol));
            ASSERT_TRUE(job.connected());
            const int before = ++id;
            const int after = ++id;
            const QString insert = lib("INSERT INTO %1.T VALUES (%2)");
            // As the first statement of a unit of work as well.
            EXPECT_FALSE(c.prepared ? job.execPrepared(sql, 1).ok : job.exec(sql).ok);
            ASSERT_TRUE(job.exec(insert.arg(before)).ok);
            // Twice, so that the unit of work after a failure holds as well.
            for (int i = 0; i < 2; ++i) {
                const TransactionJob::Result r = c.prepared ? job.execPrepared(sql, 1) : job.exec(sql);
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.state, QLatin1String(c.state)) << r.message.toStdString();
                EXPECT_TRUE(r.message.contains(lib(c.message))) << r.message.toStdString();
            }
            // The unit of work goes on with what it held.
            EXPECT_EQ(job.scalar(lib("SELECT ID FROM %1.T WHERE ID = %2").arg(before)),
                driverRollsBack ? QString() : QString::number(before));
            ASSERT_TRUE(job.execPrepared(lib("INSERT INTO %1.T VALUES (?)"), after).ok);
            ASSERT_TRUE(job.commit());
            EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id in (%2, %3)")
                                       .arg(before)
                                       .arg(after))
                          .toString(),
                driverRollsBack ? QString::number(after) : QStringLiteral("%1,%2").arg(before).arg(after));
        }
    }
}

// The same for a client that is no ODBC program and sets no savepoint of its
// own: psql sends each statement as it is, and hears each failure, then a unit
// of work that goes on (no "current transaction is aborted").
TEST_F(TransactionTest, AFailedStatementUndoesOnlyItselfForAPlainClient)
{
    ASSERT_TRUE(m_db->execAll(failingStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    QStringList commands { QStringLiteral("BEGIN"), lib("INSERT INTO %1.T VALUES (1)"),
        QStringLiteral("SELECT NOSUCHFN(1) FROM SYSIBM.SYSDUMMY1") };
    int failing = 1;
    for (const FailingStatement &c : failingStatements()) {
        if (!c.prepared) {
            commands << lib(c.sql);
            ++failing;
        }
    }
    commands << lib("INSERT INTO %1.T VALUES (2)") << lib("SELECT count(*) FROM %1.T") << QStringLiteral("COMMIT");
    const PsqlSession s = PsqlSession::run(commands);
    ASSERT_TRUE(s.ran) << s.err.toStdString();
    EXPECT_EQ(s.err.count(QLatin1String("ERROR:")), failing) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains(QLatin1String("transaction is aborted"))) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QLatin1String("SQL0204 NOSUCHFN"))) << s.err.toStdString();
    EXPECT_EQ(s.out.trimmed(), QStringLiteral("3"));
    EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t")).toString(), "0,1,2");
}

// A statement that sets, releases or goes back to a savepoint, or ends the unit
// of work, and fails undoes only itself, as any other statement: the unit of
// work keeps what came before it and COMMIT commits that. Through the data
// source, whatever the driver does about a failure of its own (nothing, or
// roll back to its own savepoint), and through psql, which sends each
// statement as it is. A procedure that rolls back its own unit of work does so
// where it may, under autocommit: its row is gone and its signal is heard.
TEST_F(TransactionTest, AFailingSavepointReleaseRollbackToOrCommitUndoesOnlyItself)
{
    ASSERT_TRUE(m_db->execAll(failingUnitStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    const QString insert = lib("INSERT INTO %1.T VALUES (%2)");
    int id = 0;
    for (const char *protocol : { "", ";Protocol=7.4-0", ";Protocol=7.4-2" }) {
        for (const FailingUnitStatement &c : failingUnitStatements()) {
            const QString sql = lib(c.sql);
            SCOPED_TRACE(sql.toStdString() + protocol);
            TransactionJob job(connectionString() + QLatin1String(protocol),
                c.autocommit ? TransactionJob::Commit::Autocommit : TransactionJob::Commit::AtEnd);
            ASSERT_TRUE(job.connected());
            const int before = ++id;
            const int after = ++id;
            EXPECT_TRUE(job.exec(insert.arg(before)).ok);
            // Twice, so that the unit of work after a failure holds as well;
            // sent directly, then prepared first (the driver's Parse and Bind).
            for (int i = 0; i < 2; ++i) {
                const TransactionJob::Result r = i == 0 ? job.exec(sql) : job.execPrepared(sql);
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.state, QLatin1String(c.state)) << r.message.toStdString();
                EXPECT_TRUE(r.message.contains(QLatin1String(c.message))) << r.message.toStdString();
            }
            EXPECT_EQ(job.scalar(lib("SELECT ID FROM %1.T WHERE ID = %2").arg(before)), QString::number(before));
            EXPECT_TRUE(job.execPrepared(lib("INSERT INTO %1.T VALUES (?)"), after).ok);
            const TransactionJob::Result committed = job.commitWork();
            EXPECT_TRUE(committed.ok) << committed.message.toStdString();
            EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id in (%2, %3)")
                                       .arg(before)
                                       .arg(after))
                          .toString(),
                QStringLiteral("%1,%2").arg(before).arg(after));
            EXPECT_EQ(m_db->scalar(lib("select count(*) from %1.t where id < 0")).toInt(), 0);
        }
    }

    // psql: one unit of work through every statement of the table, then the
    // ones of autocommit each in a unit of work of its own.
    QStringList commands { QStringLiteral("\\set VERBOSITY verbose"), QStringLiteral("BEGIN"),
        lib("INSERT INTO %1.T VALUES (1001)") };
    QStringList heard;
    for (const FailingUnitStatement &c : failingUnitStatements()) {
        if (!c.autocommit) {
            commands << lib(c.sql);
            heard << QStringLiteral("ERROR:  %1: %2").arg(QLatin1String(c.state), QLatin1String(c.message));
        }
    }
    commands << lib("INSERT INTO %1.T VALUES (1002)") << QStringLiteral("COMMIT");
    for (const FailingUnitStatement &c : failingUnitStatements()) {
        if (c.autocommit) {
            commands << lib(c.sql);
            heard << QStringLiteral("ERROR:  %1: %2").arg(QLatin1String(c.state), QLatin1String(c.message));
        }
    }
    commands << lib("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM %1.T WHERE ID > 1000 OR ID < 0");
    const PsqlSession s = PsqlSession::run(commands);
    ASSERT_TRUE(s.ran) << s.err.toStdString();
    const QStringList errors = s.err.split(u'\n').filter(QStringLiteral("ERROR:"));
    ASSERT_EQ(errors.size(), heard.size()) << s.err.toStdString();
    for (int i = 0; i < heard.size(); ++i)
        EXPECT_TRUE(errors.at(i).startsWith(heard.at(i)))
            << errors.at(i).toStdString() << " / " << heard.at(i).toStdString();
    EXPECT_EQ(s.out.trimmed(), QStringLiteral("1001,1002"));
}

// The savepoint statements that succeed, each beside the front end's guard: a
// savepoint the client set, directly or prepared (the driver's Parse, then
// its Bind and Execute in a request of their own), is there to go back to and
// to release. (ROLLBACK TO and RELEASE go directly: prepared, psqlODBC does not
// take them for the statements that end its own savepoint, which then fails
// its next statement, on any PostgreSQL server.)
TEST_F(TransactionTest, SavepointsSetDirectlyOrPreparedHoldBesideTheGuard)
{
    ASSERT_TRUE(m_db->execAll(failingUnitStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    for (const bool prepared : { false, true }) {
        SCOPED_TRACE(prepared ? "prepared" : "directly");
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        const auto run = [&](const char *sql) { return prepared ? job.execPrepared(lib(sql)) : job.exec(lib(sql)); };
        const int base = prepared ? 20 : 10;
        const QString insert = lib("INSERT INTO %1.T VALUES (%2)");
        EXPECT_TRUE(job.exec(insert.arg(base + 1)).ok);
        EXPECT_TRUE(run("SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS").ok);
        EXPECT_TRUE(job.exec(insert.arg(base + 2)).ok);
        EXPECT_FALSE(run("SAVEPOINT 1S").ok);
        EXPECT_TRUE(run("SAVEPOINT S2").ok);
        EXPECT_TRUE(job.exec(insert.arg(base + 3)).ok);
        const TransactionJob::Result back = job.exec(lib("ROLLBACK TO SAVEPOINT S1"));
        EXPECT_TRUE(back.ok) << back.message.toStdString();
        EXPECT_TRUE(job.exec(insert.arg(base + 4)).ok);
        const TransactionJob::Result released = job.exec(lib("RELEASE SAVEPOINT S1"));
        EXPECT_TRUE(released.ok) << released.message.toStdString();
        EXPECT_TRUE(job.exec(insert.arg(base + 5)).ok);
        EXPECT_TRUE(job.commit());
        EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id > %2 and id < %3")
                                   .arg(base)
                                   .arg(base + 10))
                      .toString(),
            QStringLiteral("%1,%2,%3").arg(base + 1).arg(base + 4).arg(base + 5));
    }
}

// A unit of work that a failure lost all the same (a text of several
// statements, one of which ends or sets a savepoint, is sent as it is, and
// the driver set no savepoint of its own before it): a commit of it says so
// with the host's SQL0918 instead of success, and the job goes on in a new
// unit of work. A commit is every form PostgreSQL's grammar takes as one
// (TransactionStmt in src/backend/parser/gram.y; the COMMIT, END and PREPARE
// TRANSACTION pages of its reference): each one, through the driver's
// SQLEndTran, its statement run directly and prepared, and psql.
TEST_F(TransactionTest, ACommitOfALostUnitOfWorkIsAnError)
{
    ASSERT_TRUE(m_db->execAll(failingUnitStatementsSetup(m_lib))) << m_db->lastError().toStdString();
    const QString lost = lib("INSERT INTO %1.T VALUES (%2); SAVEPOINT 1S");
    const char *const commits[] = {
        "COMMIT",
        "COMMIT WORK",
        "COMMIT TRANSACTION",
        "COMMIT AND NO CHAIN",
        "COMMIT WORK AND CHAIN",
        "END",
        "END WORK",
        "END TRANSACTION",
        "END AND CHAIN",
        "end transaction and no chain;",
        "/* the day's work */ COMMIT",
        "-- the day's work\nEND",
        "PREPARE TRANSACTION 'OMBRIX-1'",
    };
    const QString refused = QStringLiteral("SQL0918 Rollback required.");
    int id = 0;
    for (const int way : { 0, 1, 2 }) {
        for (const char *commit : commits) {
            if (way == 0 && commit != commits[0])
                continue; // SQLEndTran sends the one COMMIT.
            const QString text = QString::fromUtf8(commit);
            SCOPED_TRACE((QStringLiteral("%1 %2").arg(way).arg(text)).toStdString());
            TransactionJob job(connectionString() + QStringLiteral(";Protocol=7.4-0"));
            ASSERT_TRUE(job.connected());
            const int kept = ++id * 10;
            ASSERT_TRUE(job.exec(lib("INSERT INTO %1.T VALUES (%2)").arg(kept + 1)).ok);
            EXPECT_FALSE(job.exec(lost.arg(kept + 2)).ok);
            const TransactionJob::Result committed = way == 0 ? job.commitWork()
                : way == 1                                    ? job.exec(text)
                                                              : job.execPrepared(text);
            EXPECT_FALSE(committed.ok);
            EXPECT_TRUE(committed.message.contains(refused))
                << committed.state.toStdString() << " " << committed.message.toStdString();
            EXPECT_TRUE(job.rollback());
            // The job goes on in a new unit of work.
            ASSERT_TRUE(job.exec(lib("INSERT INTO %1.T VALUES (%2)").arg(kept + 3)).ok);
            EXPECT_TRUE(job.commit());
        }
    }
    for (const char *commit : commits) {
        SCOPED_TRACE(commit);
        const int kept = ++id * 10;
        const PsqlSession s = PsqlSession::run({ QStringLiteral("\\set VERBOSITY verbose"), QStringLiteral("BEGIN"),
            lib("INSERT INTO %1.T VALUES (%2)").arg(kept + 1), lost.arg(kept + 2), QString::fromUtf8(commit),
            QStringLiteral("ROLLBACK"), lib("INSERT INTO %1.T VALUES (%2)").arg(kept + 3) });
        ASSERT_TRUE(s.ran) << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QLatin1String("ERROR:  51021: ") + refused)) << s.err.toStdString();
    }
    // Of each unit of work only what the new one after it kept.
    QStringList kept;
    for (int i = 1; i <= id; ++i)
        kept << QString::number(i * 10 + 3);
    EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t")).toString(),
        kept.join(QLatin1Char(',')));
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

// The front end's own savepoint, portals and prepared statements carry names no
// user statement can write: a user's table, savepoint, cursor and prepared
// statement named with the same letters as each of them are the user's alone,
// beside the front end's work (a failed statement's guard, a procedure's result
// sets, the optimizer's debug messages).
TEST_F(TransactionTest, TheFrontEndsOwnNamesMeetNoUserStatement)
{
    ASSERT_TRUE(m_db->execAll({ lib("create table %1.t (id integer primary key)"),
        lib("CREATE PROCEDURE %1.RS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
            "SELECT ID FROM %1.T ORDER BY ID; OPEN C1; END") }))
        << m_db->lastError().toStdString();
    int id = 0;
    for (const char *name : { "OMB_GUARD", "OMB_RESULT_SETS", "OMB_OPTIMIZER_DEBUG" }) {
        SCOPED_TRACE(name);
        const auto named = [&](const char *sql) { return lib(sql).arg(QLatin1String(name)); };
        const int kept = ++id;
        const int undone = ++id;
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        for (const QString &sql : { named("CREATE TABLE %1.%2 (ID INTEGER)"), named("INSERT INTO %1.%2 VALUES (7)"),
                 lib("INSERT INTO %1.T VALUES (%2)").arg(kept), named("SAVEPOINT %2 ON ROLLBACK RETAIN CURSORS"),
                 lib("INSERT INTO %1.T VALUES (%2)").arg(undone) }) {
            const TransactionJob::Result r = job.exec(sql);
            ASSERT_TRUE(r.ok) << sql.toStdString() << ": " << r.message.toStdString();
        }
        // The front end's guard at work, then the user's savepoint.
        EXPECT_FALSE(job.exec(QStringLiteral("SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1")).ok);
        const TransactionJob::Result back = job.exec(named("ROLLBACK TO SAVEPOINT %2"));
        EXPECT_TRUE(back.ok) << back.message.toStdString();
        // A cursor and a prepared statement of the letters, across a procedure's
        // result sets and a query with the optimizer's debug messages on.
        for (const QString &sql : { named("DECLARE %2 CURSOR WITH HOLD FOR SELECT ID FROM %1.%2"),
                 QStringLiteral("PREPARE %1 AS SELECT 42").arg(QLatin1String(name)), lib("CALL %1.RS()"),
                 hostCommand(QStringLiteral("STRDBG UPDPROD(*YES)")), lib("SELECT COUNT(*) FROM %1.T"),
                 hostCommand(QStringLiteral("ENDDBG")) }) {
            const TransactionJob::Result r = job.exec(sql);
            EXPECT_TRUE(r.ok) << sql.toStdString() << ": " << r.message.toStdString();
        }
        EXPECT_EQ(job.scalar(QStringLiteral("FETCH ALL FROM %1").arg(QLatin1String(name))), QStringLiteral("7"));
        EXPECT_EQ(job.scalar(QStringLiteral("EXECUTE %1").arg(QLatin1String(name))), QStringLiteral("42"));
        ASSERT_TRUE(job.commit());
        EXPECT_EQ(
            m_db->scalar(lib("select string_agg(id::text, ',') from %1.t where id in (%2, %3)").arg(kept).arg(undone))
                .toString(),
            QString::number(kept));
        EXPECT_EQ(m_db->scalar(named("select count(*) from %1.%2")).toInt(), 1);
    }
}

// The guard goes before anything of the client's it does not guard: before a
// savepoint of the client's (else the guard's later release would take that
// savepoint along), and before a text that sets a savepoint after a statement,
// which runs at the unit of work's own level (where PostgreSQL exports a
// snapshot, which it refuses inside a savepoint).
TEST_F(TransactionTest, TheFrontEndsGuardIsReleasedBeforeTheClientGoesOn)
{
    ASSERT_TRUE(m_db->exec(lib("create table %1.t (id integer primary key)"))) << m_db->lastError().toStdString();
    const PsqlSession s = PsqlSession::run(
        { QStringLiteral("BEGIN"), lib("INSERT INTO %1.T VALUES (1)"), lib("INSERT INTO %1.T VALUES (2)"),
            lib("INSERT INTO %1.T VALUES (3)"), QStringLiteral("SELECT pg_export_snapshot() IS NOT NULL; SAVEPOINT S9"),
            lib("INSERT INTO %1.T VALUES (4)"), QStringLiteral("SAVEPOINT S1"), lib("INSERT INTO %1.T VALUES (5)"),
            QStringLiteral("SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1"), lib("INSERT INTO %1.T VALUES (6)"),
            QStringLiteral("ROLLBACK TO SAVEPOINT S1"), lib("INSERT INTO %1.T VALUES (7)"),
            QStringLiteral("RELEASE SAVEPOINT S9"), QStringLiteral("COMMIT") });
    ASSERT_TRUE(s.ran) << s.err.toStdString();
    EXPECT_EQ(s.err.count(QLatin1String("ERROR:")), 1) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QLatin1String("SQL0802"))) << s.err.toStdString();
    EXPECT_EQ(s.out.trimmed(), QStringLiteral("t"));
    EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t")).toString(), "1,2,3,4,7");
}

// A procedure's result sets that fail while the front end reads them (a
// division by zero in a row, a statement timeout) fail the CALL alone, with
// what it did, run directly or prepared with a marker: under autocommit (the
// program's default) and in a unit of work alike, the next statement runs.
TEST_F(TransactionTest, AResultSetCallThatFailsUndoesOnlyItself)
{
    ASSERT_TRUE(m_db->execAll({ lib("create table %1.t (id integer)"), lib("insert into %1.t values (1), (2), (3)"),
        lib("create table %1.log (id integer, what varchar(10))"),
        lib("CREATE PROCEDURE %1.RSDIV () LANGUAGE SQL MODIFIES SQL DATA DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
            "CURSOR WITH RETURN FOR SELECT ID, 10 / (ID - 2) FROM %1.T ORDER BY ID; INSERT INTO %1.LOG VALUES (7401, "
            "'rsdiv'); OPEN C1; END"),
        lib("CREATE PROCEDURE %1.RSDIVP (IN P INTEGER) LANGUAGE SQL MODIFIES SQL DATA DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID, 10 / (ID - P) FROM %1.T ORDER BY ID; INSERT INTO %1.LOG "
            "VALUES (7402, 'rsdivp'); OPEN C1; END") }))
        << m_db->lastError().toStdString();
    for (const auto commit : { TransactionJob::Commit::Autocommit, TransactionJob::Commit::AtEnd }) {
        SCOPED_TRACE(commit == TransactionJob::Commit::Autocommit ? "autocommit" : "unit of work");
        ASSERT_TRUE(m_db->exec(lib("delete from %1.log")));
        TransactionJob job(connectionString(), commit);
        ASSERT_TRUE(job.connected());
        const TransactionJob::Result divided = job.exec(lib("CALL %1.RSDIV()"));
        EXPECT_FALSE(divided.ok);
        EXPECT_TRUE(divided.message.contains(QLatin1String("SQL0802"))) << divided.message.toStdString();
        const TransactionJob::Result next = job.exec(lib("INSERT INTO %1.LOG VALUES (7403, 'x')"));
        EXPECT_TRUE(next.ok) << next.message.toStdString();
        const TransactionJob::Result prepared = job.execPrepared(lib("CALL %1.RSDIVP(?)"), 2);
        EXPECT_FALSE(prepared.ok);
        EXPECT_TRUE(prepared.message.contains(QLatin1String("SQL0802"))) << prepared.message.toStdString();
        const TransactionJob::Result after = job.exec(lib("INSERT INTO %1.LOG VALUES (7404, 'y')"));
        EXPECT_TRUE(after.ok) << after.message.toStdString();
        if (commit == TransactionJob::Commit::AtEnd) {
            ASSERT_TRUE(job.commit());
        }
        EXPECT_EQ(
            m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.log")).toString(), "7403,7404");
    }

    // A statement timeout while the rows are read, under autocommit and in a unit of work.
    ASSERT_TRUE(m_db->execAll({ lib("delete from %1.log"),
        lib("CREATE PROCEDURE %1.RSSLOW () LANGUAGE SQL MODIFIES SQL DATA DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
            "CURSOR WITH RETURN FOR SELECT ID, pg_sleep(0.3) FROM %1.T ORDER BY ID; INSERT INTO %1.LOG VALUES (7405, "
            "'rsslow'); OPEN C1; END") }))
        << m_db->lastError().toStdString();
    const PsqlSession s = PsqlSession::run({ QStringLiteral("SET statement_timeout = 500"), lib("CALL %1.RSSLOW()"),
        lib("INSERT INTO %1.LOG VALUES (7406, 'x')"), QStringLiteral("BEGIN"), lib("CALL %1.RSSLOW()"),
        lib("INSERT INTO %1.LOG VALUES (7407, 'y')"), QStringLiteral("COMMIT") });
    ASSERT_TRUE(s.ran) << s.err.toStdString();
    EXPECT_EQ(s.err.count(QLatin1String("statement timeout")), 2) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains(QLatin1String("transaction is aborted"))) << s.err.toStdString();
    EXPECT_EQ(m_db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.log")).toString(), "7406,7407");
}

// Special registers are the job's, outside commitment control, as on the host:
// CURRENT SCHEMA and CURRENT PATH, however set, stay what the job set them to
// through every way a unit of work is rolled back (the application's ROLLBACK,
// a failed statement and then ROLLBACK, ROLLBACK TO a savepoint set before),
// and the next unqualified statement works in the library the job chose.
TEST_F(TransactionTest, SpecialRegistersOutliveEveryRollback)
{
    struct Register
    {
        const char *set;
        const char *read;
    };
    const Register registers[] = {
        { "SET SCHEMA %1", "VALUES CURRENT SCHEMA" },
        { "SET CURRENT SCHEMA = %1", "VALUES CURRENT SCHEMA" },
        { "SET SCHEMA '%1'", "VALUES CURRENT SCHEMA" },
        { "SET PATH = %1, SYSTEM PATH", "VALUES CURRENT PATH" },
        { "SET CURRENT PATH %1, CURRENT PATH", "VALUES CURRENT PATH" },
    };
    enum class Undo { Rollback, FailedThenRollback, RollbackToSavepoint };
    ASSERT_TRUE(m_db->execAll({ lib("create table %1.log (n integer)") })) << m_db->lastError().toStdString();
    int row = 0;
    for (const Register &r : registers) {
        for (Undo undo : { Undo::Rollback, Undo::FailedThenRollback, Undo::RollbackToSavepoint }) {
            SCOPED_TRACE(std::string(r.set) + " undo " + std::to_string(int(undo)));
            const QString mine = QString::number(++row);
            ASSERT_TRUE(m_db->exec(lib("insert into %1.log values (%2)").arg(mine)));
            TransactionJob job(connectionString());
            ASSERT_TRUE(job.connected());
            const QString before = job.scalar(QLatin1String(r.read));
            if (undo == Undo::RollbackToSavepoint) {
                ASSERT_TRUE(job.exec(QStringLiteral("SAVEPOINT A ON ROLLBACK RETAIN CURSORS")).ok);
            }
            const TransactionJob::Result set = job.exec(lib(r.set));
            ASSERT_TRUE(set.ok) << set.message.toStdString();
            const QString chosen = job.scalar(QLatin1String(r.read));
            ASSERT_NE(chosen, before);
            EXPECT_TRUE(chosen.contains(m_lib.toUpper())) << chosen.toStdString();
            if (undo == Undo::FailedThenRollback) {
                EXPECT_FALSE(job.exec(QStringLiteral("SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1")).ok);
            }
            if (undo == Undo::RollbackToSavepoint) {
                ASSERT_TRUE(job.exec(QStringLiteral("ROLLBACK TO SAVEPOINT A")).ok);
            } else {
                ASSERT_TRUE(job.rollback());
            }
            EXPECT_EQ(job.scalar(QLatin1String(r.read)), chosen);
            if (QByteArray(r.read).contains("SCHEMA")) {
                ASSERT_TRUE(job.exec(QStringLiteral("DELETE FROM LOG WHERE N = %1").arg(mine)).ok);
                ASSERT_TRUE(job.commit());
                EXPECT_EQ(m_db->scalar(lib("select count(*) from %1.log where n = %2").arg(mine)).toInt(), 0);
            }
        }
    }
}

// CURRENT TIMESTAMP and CURRENT TIME read the clock per statement, as on the
// host, not once per unit of work; every reference in one statement reads the
// same value. Sent directly and prepared (the extended protocol).
TEST_F(TransactionTest, TheClockIsReadPerStatement)
{
    const auto at = [](const QString &text) {
        return QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    for (const bool prepared : { false, true }) {
        SCOPED_TRACE(prepared ? "prepared" : "direct");
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        const QString read = QStringLiteral("SELECT CURRENT TIMESTAMP, CURRENT TIME FROM SYSIBM.SYSDUMMY1");
        ASSERT_TRUE(job.exec(lib("CREATE TABLE %1.CLOCK (TS TIMESTAMP, T TIME)")).ok);
        const QString fill
            = lib("INSERT INTO %1.CLOCK SELECT CURRENT TIMESTAMP, CURRENT TIME FROM SYSIBM.SYSDUMMY1 WHERE 1 = ?");
        const QString same = lib("SELECT COUNT(*) FROM %1.CLOCK A, %1.CLOCK B, SYSIBM.SYSDUMMY1 WHERE "
                                 "CURRENT TIMESTAMP = CURRENT_TIMESTAMP AND pg_sleep(0.05) IS NOT NULL");
        ASSERT_TRUE(prepared ? job.execPrepared(fill, 1).ok : job.exec(QString(fill).replace(u'?', u'1')).ok);
        const QString first = job.scalar(read);
        // A TIME column keeps seconds.
        QThread::msleep(1050);
        ASSERT_TRUE(prepared ? job.execPrepared(fill, 1).ok : job.exec(QString(fill).replace(u'?', u'1')).ok);
        const QString second = job.scalar(read);
        ASSERT_TRUE(at(first).isValid()) << first.toStdString();
        EXPECT_GE(at(first).msecsTo(at(second)), 1000) << first.toStdString() << " " << second.toStdString();
        EXPECT_EQ(job.scalar(lib("SELECT COUNT(DISTINCT TS) || ',' || COUNT(DISTINCT T) FROM %1.CLOCK")),
            QStringLiteral("2,2"));
        EXPECT_EQ(job.scalar(same), QStringLiteral("4"));
        job.rollback();
    }
}

// The front end's own names (its guard savepoint, its statements and portals)
// carry a mark drawn for each connection, which no other job reads: after a
// failed statement, whose guard the front end rolled back to, the job's
// statement in pg_stat_activity shows nothing of it to the same user's second
// job. The marks themselves are read from the running front end's own code,
// one connection beside another, with every way a text can write the mark
// (the driver's savepoint statements in front, quoted, in upper case).
TEST_F(TransactionTest, TheFrontEndsMarkIsEachConnectionsOwnUnreadAndRefused)
{
    // (Protocol 7.4-0: the driver sets no savepoint of its own; the front end's guard is the statement's.)
    TransactionJob failing(connectionString() + QStringLiteral(";Protocol=7.4-0"));
    TransactionJob second(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(failing.connected() && second.connected());
    const QString pid = failing.scalar(QStringLiteral("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1"));
    for (const char *sql : { "SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1", "VALUES 1" }) {
        SCOPED_TRACE(sql);
        failing.exec(QLatin1String(sql));
        const QString seen = second.scalar(
            QStringLiteral("SELECT COALESCE(query, '-') FROM pg_stat_activity WHERE pid = %1").arg(pid));
        EXPECT_FALSE(seen.isEmpty());
        EXPECT_FALSE(seen.contains(QLatin1String("omb_"), Qt::CaseInsensitive)) << seen.toStdString();
    }

    QFile pidFile(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DIR")) + QStringLiteral("/dialect.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pidFile.readAll().trimmed())));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    ASSERT_GT(args.size(), 1);
    const QString frontEnd = QFileInfo(QString::fromLocal8Bit(args.at(1))).absolutePath();
    QProcess python;
    python.setWorkingDirectory(frontEnd);
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import frontend.channel\n"
                "one, two = frontend.channel.Channel(), frontend.channel.Channel()\n"
                "print('same' if one.mark == two.mark else 'apart')\n"
                "forms = ['SAVEPOINT omb_guard_{m}', 'RELEASE SAVEPOINT omb_guard_{m}', "
                "'ROLLBACK TO SAVEPOINT omb_guard_{m}', 'SAVEPOINT omb_guard_{m};', 'BEGIN;SAVEPOINT "
                "omb_guard_{m};SELECT 1', 'SAVEPOINT X;ROLLBACK TO omb_guard_{M}', 'SAVEPOINT \"omb_guard_{m}\"', "
                "'DECLARE omb_unit_{M} CURSOR FOR SELECT 1', 'CLOSE omb_result_sets_{m}']\n"
                "for f in forms:\n"
                "    sent = frontend.channel._rewrite_text(f.format(m=one.mark, M=one.mark.upper()), one)\n"
                "    print('refused' if 'SQL0104' in sent and 'omb_' not in sent.lower() else 'sent: ' + sent)\n"
                "print('other' if 'SQL0104' not in frontend.channel._rewrite_text('SAVEPOINT omb_guard_' + two.mark, "
                "one) "
                "else 'refused another')\n"
                // Each statement of the front end's own that names the mark, as
                // sent: the mark starts past what the server keeps of a
                // statement for pg_stat_activity, the shortest statement too,
                // which a second job could read while it runs.
                "import frontend.units\n"
                "g = frontend.units._Guard(one.mark)\n"
                "for s in g.set + g.reset + g.release + g.undo:\n"
                "    at = s.find(one.mark.encode())\n"
                "    print('unseen' if at >= %1 - 1 else 'seen at %d: %s' % (at, s.strip().decode()))\n")
                .arg(second.scalar(QStringLiteral("SELECT setting FROM pg_settings "
                                                  "WHERE name = 'track_activity_query_size'"))) });
    ASSERT_TRUE(python.waitForFinished(eventwait::kLimitMs));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16) << python.readAllStandardError().toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("apart"));
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(lines.at(i), QStringLiteral("refused"));
    EXPECT_EQ(lines.at(10), QStringLiteral("other"));
    for (int i = 11; i < 16; ++i)
        EXPECT_EQ(lines.at(i), QStringLiteral("unseen"));
}

// No function changes its caller's path: another user's function that the
// job's statement reaches (in a view of the guest's, granted to the program
// user) and that sets the session's path, by set_config or SET, leaves the
// job's CURRENT SCHEMA and CURRENT PATH as they were, with the default path and
// after SET SCHEMA, with autocommit on and off.
TEST_F(TransactionTest, NoFunctionChangesItsCallersPath)
{
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString glib = m_lib + QStringLiteral("G");
    guest->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(glib));
    ASSERT_TRUE(guest->execAll({ QStringLiteral("CREATE SCHEMA %1").arg(glib),
        QStringLiteral("CREATE FUNCTION %1.BYCONFIG() RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN PERFORM "
                       "pg_catalog.set_config('search_path', '%1, ' || pg_catalog.current_setting('search_path'), "
                       "false); RETURN 1; END $$")
            .arg(glib),
        QStringLiteral("CREATE FUNCTION %1.BYSET() RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN EXECUTE 'SET "
                       "search_path = %1'; RETURN 2; END $$")
            .arg(glib),
        QStringLiteral("CREATE VIEW %1.PRICES AS SELECT %1.BYCONFIG() AS P UNION ALL SELECT %1.BYSET()").arg(glib),
        QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(glib),
        QStringLiteral("GRANT SELECT ON %1.PRICES TO PUBLIC").arg(glib),
        QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO PUBLIC").arg(glib) }))
        << guest->lastError().toStdString();
    for (const auto commit : { TransactionJob::Commit::Autocommit, TransactionJob::Commit::AtEnd }) {
        for (const bool setSchema : { false, true }) {
            SCOPED_TRACE(std::string(setSchema ? "SET SCHEMA" : "default path")
                + (commit == TransactionJob::Commit::AtEnd ? ", a unit of work" : ", autocommit"));
            TransactionJob job(connectionString(), commit);
            ASSERT_TRUE(job.connected());
            if (setSchema) {
                ASSERT_TRUE(job.exec(lib("SET SCHEMA %1")).ok);
            }
            const QString schema = job.scalar(QStringLiteral("VALUES CURRENT SCHEMA"));
            const QString path = job.scalar(QStringLiteral("VALUES CURRENT PATH"));
            EXPECT_EQ(job.scalar(QStringLiteral("SELECT SUM(P) FROM %1.PRICES").arg(glib)), QStringLiteral("3"));
            EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT SCHEMA")), schema);
            EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT PATH")), path);
            EXPECT_FALSE(path.contains(glib.toUpper()));
        }
    }
    guest->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(glib));
}
