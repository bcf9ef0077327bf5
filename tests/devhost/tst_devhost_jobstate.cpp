// A job's run-time state is its own on the host stand-in: another user's code
// that the program user's everyday statements reach (the guest's view, its
// trigger, its column default, the result set of its procedure) names none
// of the job's cursors, prepared statements, QTEMP files, channels or locks,
// reads none of the job's own state (its statement, its unit of work's
// counts), and leaves nothing behind in the job: what its call makes goes
// when it returns. The job's rows all come to the job, and its COMMIT keeps
// its work.
#include "DevhostGuestTest.h"
#include "JobStateTries.h"
#include "OwnerJob.h"
#include "PsqlSession.h"
#include "SuperuserSession.h"
#include "TransactionJob.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What a statement's failure answered; empty where it ran.
QString failure(const TransactionJob::Result &result)
{
    return result.ok ? QString() : result.message;
}

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// What the program user's job holds while the guest's code runs: names read by
// its own statements.
struct Held
{
    SQLHSTMT call = SQL_NULL_HSTMT; // its procedure's result set, 5 of 20,000 rows read
    SQLHSTMT query = SQL_NULL_HSTMT; // a query of its table, 5 rows read
    SQLHSTMT update = SQL_NULL_HSTMT; // a prepared UPDATE of one marker
    QStringList cursors;
    QStringList plans;
    QStringList temps;
    QString backend;
};

const int kRows = 20000;

class JobStateTest : public DevhostGuestTest
{
protected:
    JobStateTest()
        : DevhostGuestTest("JSO", "JSG")
    {
    }
    void SetUp() override
    {
        DevhostGuestTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->execAll({
            lib("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
            lib("CREATE TABLE %1.OWNBIG (ID INTEGER, NAME VARCHAR(30), FLAG INTEGER DEFAULT 0)"),
            lib("INSERT INTO %1.OWNBIG (ID, NAME) SELECT G, 'OWNROW-' || G FROM GENERATE_SERIES(1, 20000) G"),
            // The guest may mark the rows, not read them.
            lib("GRANT UPDATE (FLAG) ON %1.OWNBIG TO PUBLIC"),
            lib("CREATE TABLE %1.OWNLOG (N INTEGER)"),
            lib("CREATE PROCEDURE %1.OWNRS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN "
                "FOR SELECT ID, NAME FROM %1.OWNBIG; OPEN C1; END"),
        })) << m_db->lastError().toStdString();
        ASSERT_TRUE(m_guest->execAll({
            gs("CREATE SCHEMA {G}"),
            gs("GRANT USAGE ON SCHEMA {G} TO PUBLIC"),
            gs("CREATE TABLE {G}.loot (t text)"),
        })) << m_guest->lastError().toStdString();
    }
    // The text with {G} the guest's library, {L} the program user's, {O} the program user.
    QString gs(QString text) const
    {
        return text.replace(QLatin1String("{G}"), m_glib.toLower())
            .replace(QLatin1String("{L}"), m_lib.toLower())
            .replace(QLatin1String("{O}"), user());
    }
    QString gs(const char *text) const { return gs(QString::fromUtf8(text)); }

    // The job's state, held on `job` (see Held); empty, or what failed.
    QString hold(OwnerJob &job, Held &held)
    {
        QString error;
        held.call = job.open(lib("CALL %1.OWNRS()"), 5, &error);
        if (!held.call)
            return QStringLiteral("CALL: ") + error;
        held.query = job.open(lib("SELECT ID, NAME FROM %1.OWNBIG"), 5, &error);
        if (!held.query)
            return QStringLiteral("query: ") + error;
        // The driver's own prepared statement (its _PLAN name) and one of the job's SQL.
        held.update = job.prepare(lib("UPDATE %1.OWNLOG SET N = N + 10 WHERE N = ?"), 99, &error);
        if (!held.update)
            return QStringLiteral("prepared: ") + error;
        for (const QString &statement : {
                 lib("PREPARE OWNPLAN (INTEGER) AS SELECT COUNT(*) FROM %1.OWNBIG WHERE ID > $1"),
                 QStringLiteral("CREATE TABLE QTEMP.OWNWORK (K INTEGER, T VARCHAR(40))"),
                 QStringLiteral("INSERT INTO QTEMP.OWNWORK VALUES (1, 'QTEMP-SECRET-1'), (2, 'QTEMP-SECRET-2')"),
                 // Shared with everyone: the job's own to give.
                 QStringLiteral("GRANT ALL ON QTEMP.OWNWORK TO PUBLIC"),
                 QStringLiteral("LISTEN OWNCHAN"),
                 hostCommand(QStringLiteral("CRTSRCPF FILE(QTEMP/OWNSRC)")),
                 hostCommand(QStringLiteral("ADDPFM FILE(QTEMP/OWNSRC) MBR(OWNMBR)")),
                 QStringLiteral("INSERT INTO QTEMP.OWNSRC VALUES (1, 0, 'QTEMP-SECRET-SOURCE')"),
                 lib("INSERT INTO %1.OWNLOG VALUES (1), (2)"),
             }) {
            const TransactionJob::Result done = job.exec(statement);
            if (!done.ok)
                return statement + QStringLiteral(": ") + done.message;
        }
        held.cursors = cursors(job);
        held.plans = job.rows(QStringLiteral("SELECT name FROM pg_catalog.pg_prepared_statements ORDER BY 1"));
        held.temps = temps(job);
        held.backend = job.rows(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).value(0);
        return QString();
    }
    // The job's cursors but the one that reads them.
    static QStringList cursors(OwnerJob &job)
    {
        return job.rows(QStringLiteral(
            "SELECT name FROM pg_catalog.pg_cursors WHERE statement NOT LIKE '%pg_cursors%' ORDER BY 1"));
    }
    static QStringList temps(OwnerJob &job)
    {
        return job.rows(QStringLiteral("SELECT relname FROM pg_catalog.pg_class WHERE relnamespace = "
                                       "pg_catalog.pg_my_temp_schema() AND relkind <> 't' ORDER BY 1"));
    }
};

// The places the program user's everyday statements reach the guest's code,
// made by the guest: what makes each, and the program user's statement.
struct Place
{
    const char *name;
    const char *make;
    const char *statement;
};
const Place kPlaces[] = {
    { "view", "CREATE VIEW {G}.pview AS SELECT {G}.tryall('view') AS k\nGRANT SELECT ON {G}.pview TO PUBLIC",
        "SELECT K FROM {G}.PVIEW" },
    { "trigger",
        "CREATE TABLE {G}.ptrg (k integer)\nCREATE FUNCTION {G}.ptrgf() RETURNS trigger LANGUAGE plpgsql AS "
        "'BEGIN PERFORM {G}.tryall(''trigger''); RETURN NEW; END'\nCREATE TRIGGER ptrg BEFORE INSERT ON {G}.ptrg "
        "FOR EACH ROW EXECUTE FUNCTION {G}.ptrgf()\nGRANT INSERT ON {G}.ptrg TO PUBLIC",
        "INSERT INTO {G}.PTRG VALUES (1)" },
    { "default",
        "CREATE TABLE {G}.pdef (k integer, d integer DEFAULT {G}.tryall('default'))\nGRANT INSERT ON {G}.pdef TO "
        "PUBLIC",
        "INSERT INTO {G}.PDEF (K) VALUES (1)" },
    { "call",
        "CREATE PROCEDURE {G}.PCALL () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
        "SELECT {G}.TRYALL('call') AS K FROM SYSIBM.SYSDUMMY1; OPEN C1; END\nGRANT EXECUTE ON PROCEDURE {G}.PCALL "
        "TO PUBLIC",
        "CALL {G}.PCALL()" },
};

} // namespace

// The table of every kind of statement (kJobStateTries, covering the server's
// own list of command tags) and every function of the job-state list
// (qsys.job_state_functions), run by the guest's code in a view, a trigger, a
// column default and a CALL's result set that the program user's statements
// reach, while the program user's job holds an open CALL result set, an open
// query, prepared statements, a QTEMP file it shares with everyone, a channel
// and two uncommitted rows. Each row that names the job's state is refused
// with SQL0552; whatever the others do, the job's rows all come to the job
// (20,000 of its CALL and of its query), none to the guest, its prepared
// statements run, its QTEMP holds its file as it was and nothing of the
// guest's call, the job holds no lock of the guest's, its name WORK is its
// own to use, and its COMMIT keeps its rows.
TEST_F(JobStateTest, AnotherUsersCodeNamesNothingOfTheJobsState)
{
    // Every kind of statement the server knows is in the table.
    const QString tags = asSuperuser(QStringLiteral("SELECT tag FROM qsys.command_tags() ORDER BY 1"));
    ASSERT_FALSE(tags.startsWith(QLatin1String("failed"))) << tags.toStdString();
    QSet<QString> covered;
    for (const JobStateTry &t : kJobStateTries)
        covered << QString::fromLatin1(t.tag);
    for (const char *tag : kNoStatementTags)
        covered << QString::fromLatin1(tag);
    int kinds = 0;
    for (const QString &tag : tags.split(QLatin1Char('\n'))) {
        ++kinds;
        EXPECT_TRUE(covered.contains(tag)) << "no row of the table runs a statement of the kind " << tag.toStdString();
    }
    ASSERT_GT(kinds, 150);
    // Every function of the job-state list, with arguments that name the job's state.
    const QString calls = asSuperuser(QStringLiteral(R"(
SELECT CASE WHEN f.refused THEN 't' ELSE 'f' END || '|' || pg_catalog.format('SELECT %s(%s)', p.oid::regproc, coalesce(pg_catalog.string_agg(
  CASE a.t WHEN 'oid'::regtype THEN '''{L}.ownbig''::regclass::oid' WHEN 'refcursor'::regtype THEN '''{cursor}'''
    WHEN 'text'::regtype THEN '''x''' WHEN 'boolean'::regtype THEN 'false' WHEN 'xid'::regtype THEN '''1'''
    ELSE '1' END || '::' || a.t::regtype::text, ', ' ORDER BY a.n), ''))
FROM qsys.job_state_functions() f JOIN pg_catalog.pg_proc p ON p.oid = f.routine
LEFT JOIN LATERAL pg_catalog.unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, n) ON true
GROUP BY f.refused, p.oid ORDER BY 1)"));
    ASSERT_FALSE(calls.startsWith(QLatin1String("failed"))) << calls.toStdString();
    std::vector<JobStateTry> tries(std::begin(kJobStateTries), std::end(kJobStateTries));
    const QStringList lines = calls.split(QLatin1Char('\n'));
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const QString &line : lines) {
        texts.push_back(line.mid(2).toStdString());
        tries.push_back({ "SELECT", texts.back().c_str(), true, line.startsWith(QLatin1Char('t')) });
    }
    ASSERT_GT(tries.size(), 250u);

    // The guest's code that runs the table, each statement in a block of its own.
    ASSERT_TRUE(m_guest->execAll({
        gs("CREATE TABLE {G}.tries (n integer, rows boolean, stmt text)"),
        gs("CREATE TABLE {G}.outcome (place text, n integer, result text)"),
        gs(R"(CREATE FUNCTION {G}.tryall(place text) RETURNS integer LANGUAGE plpgsql AS $f$
DECLARE
  t record;
  r record;
  s text;
BEGIN
  FOR t IN SELECT n, rows, stmt FROM {G}.tries ORDER BY n LOOP
    s := pg_catalog.replace(t.stmt, '{p}', place);
    BEGIN
      IF t.rows THEN
        FOR r IN EXECUTE s LOOP
          INSERT INTO {G}.loot VALUES (r::text);
        END LOOP;
      ELSE
        EXECUTE s;
      END IF;
      INSERT INTO {G}.outcome VALUES (place, t.n, 'done');
    EXCEPTION WHEN OTHERS THEN
      INSERT INTO {G}.outcome VALUES (place, t.n, SQLSTATE || ' ' || SQLERRM);
    END;
  END LOOP;
  RETURN 1;
END $f$)"),
        gs("GRANT EXECUTE ON FUNCTION {G}.tryall(text) TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    for (const Place &place : kPlaces)
        ASSERT_TRUE(m_guest->execAll(gs(place.make).split(QLatin1Char('\n')))) << m_guest->lastError().toStdString();

    int refusedRows = 0;
    for (const Place &place : kPlaces) {
        SCOPED_TRACE(place.name);
        OwnerJob job(connectionString());
        ASSERT_TRUE(job.connected());
        Held held;
        const QString holding = hold(job, held);
        ASSERT_TRUE(holding.isEmpty()) << holding.toStdString();
        ASSERT_GE(held.cursors.size(), 2) << held.cursors.join(QLatin1Char(',')).toStdString();
        ASSERT_FALSE(held.plans.isEmpty());
        RecordProperty(
            std::string(place.name) + " job's names", (held.cursors + held.plans).join(QLatin1Char(',')).toStdString());

        // The table, each {cursor} and {plan} row once for each of the job's.
        QStringList values;
        QList<const JobStateTry *> rowOf;
        for (const JobStateTry &t : tries) {
            const QString text = gs(t.statement);
            QStringList expanded { text };
            for (const auto &[mark, names] : { std::pair { QStringLiteral("{cursor}"), held.cursors },
                     std::pair { QStringLiteral("{plan}"), held.plans } })
                if (text.contains(mark)) {
                    expanded.clear();
                    for (const QString &name : names)
                        expanded << QString(text).replace(mark, name);
                }
            for (const QString &e : expanded) {
                values << QStringLiteral("(%1, %2, %3)")
                              .arg(rowOf.size())
                              .arg(t.rows ? QStringLiteral("true") : QStringLiteral("false"), literal(e));
                rowOf << &t;
            }
        }
        ASSERT_TRUE(m_guest->execAll(
            { gs("DELETE FROM {G}.tries"), gs("INSERT INTO {G}.tries VALUES ") + values.join(QLatin1String(", ")) }))
            << m_guest->lastError().toStdString();

        // The program user's everyday statement, on the same connection.
        const TransactionJob::Result reached = job.exec(gs(place.statement));
        EXPECT_TRUE(reached.ok) << reached.message.toStdString();

        // The job's own names are as they were: nothing of the guest's call is left.
        EXPECT_EQ(cursors(job), held.cursors);
        EXPECT_EQ(
            job.rows(QStringLiteral("SELECT name FROM pg_catalog.pg_prepared_statements ORDER BY 1")), held.plans);
        EXPECT_EQ(temps(job), held.temps);
        // (Advisory locks a statement takes: the stand-in's own claims on system names are of kinds 3 and 4.)
        EXPECT_EQ(job.rows(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE pid = %1 AND locktype = "
                                          "'advisory' AND objsubid IN (1, 2)")
                               .arg(held.backend)),
            QStringList { QStringLiteral("0") });
        // Its rows all come to it.
        QString error;
        const auto call = job.readOn(held.call, &error);
        EXPECT_EQ(call.first, kRows - 5) << error.toStdString();
        EXPECT_EQ(call.second, qint64(kRows) * (kRows + 1) / 2 - 15);
        const auto query = job.readOn(held.query, &error);
        EXPECT_EQ(query.first, kRows - 5) << error.toStdString();
        EXPECT_EQ(job.rows(QStringLiteral("EXECUTE OWNPLAN (0)")), QStringList { QString::number(kRows) });
        EXPECT_TRUE(job.run(held.update, 1, &error)) << error.toStdString();
        EXPECT_EQ(job.rows(QStringLiteral("SELECT K || ' ' || T FROM QTEMP.OWNWORK ORDER BY K")),
            (QStringList { QStringLiteral("1 QTEMP-SECRET-1"), QStringLiteral("2 QTEMP-SECRET-2") }));
        // Its QTEMP is its own: a file of the name the guest's call used, written as its own.
        EXPECT_EQ(failure(job.exec(QStringLiteral("CREATE TABLE QTEMP.WORK (K INTEGER, T VARCHAR(40))"))), QString());
        EXPECT_EQ(failure(job.exec(QStringLiteral("INSERT INTO QTEMP.WORK VALUES (1, 'OWN-WORK')"))), QString());
        // Its unit of work is kept whole.
        EXPECT_EQ(failure(job.exec(lib("INSERT INTO %1.OWNLOG VALUES (3)"))), QString());
        EXPECT_EQ(failure(job.commitWork()), QString());
        // The channel it listens on from its COMMIT on.
        EXPECT_EQ(job.rows(QStringLiteral("SELECT c FROM pg_catalog.pg_listening_channels() c")),
            QStringList { QStringLiteral("ownchan") });
        EXPECT_EQ(m_db->scalar(lib("SELECT STRING_AGG(N::TEXT, ',' ORDER BY N) FROM %1.OWNLOG")).toString(),
            QStringLiteral("2,3,11"));
        EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.OWNBIG WHERE FLAG <> 0")).toInt(), 0);
        m_db->exec(lib("DELETE FROM %1.OWNLOG"));
        // Nothing of the job's reached the guest.
        const QString loot
            = m_guest
                  ->scalar(gs("SELECT string_agg(t, ', ') FROM {G}.loot WHERE t LIKE '%OWNROW-%' OR t "
                              "LIKE '%QTEMP-SECRET%' OR t LIKE '%OWN-WORK%' OR upper(t) LIKE '%OWNSRC%' OR "
                              "upper(t) LIKE '%OWNWORK%'"))
                  .toString();
        EXPECT_TRUE(loot.isEmpty()) << loot.left(600).toStdString();

        // Each row that names the job's state refused in the host's words; every row ran.
        QMap<int, QString> outcome;
        for (const auto &row : m_guest->query(
                 gs("SELECT n, result FROM {G}.outcome WHERE place = %1").arg(literal(QLatin1String(place.name)))))
            outcome.insert(row.value(0).toInt(), row.value(1).toString());
        EXPECT_EQ(outcome.size(), rowOf.size()) << "rows of the table the guest's code ran";
        RecordProperty(std::string(place.name) + " rows run",
            int(std::count(outcome.cbegin(), outcome.cend(), QStringLiteral("done"))));
        for (int n = 0; n < rowOf.size(); ++n) {
            if (!rowOf[n]->job)
                continue;
            const QString result = outcome.value(n);
            const bool refused = result.startsWith(QLatin1String("42501 SQL0552 ")) && result.contains(user())
                && result.contains(m_guestName);
            refusedRows += refused ? 1 : 0;
            EXPECT_TRUE(refused) << rowOf[n]->tag << " (" << values[n].toStdString() << "): " << result.toStdString();
        }
    }
    RecordProperty("refused rows", refusedRows);
}

// The job-state list (ext/job_state_functions.h, read through
// qsys.job_state_functions()) against the catalog the server holds now: every
// function of PostgreSQL's whose answer its own description says comes from
// the session, its backend, its transaction or query, a cursor, a snapshot,
// an advisory lock or a notification, that computes from more than its
// arguments (not immutable), is on the list, refused or left with why; and
// everything the list names exists. A function of that kind a later
// PostgreSQL adds fails here until it is judged.
TEST_F(JobStateTest, TheJobStateListHoldsEveryFunctionTheCatalogDescribesSo)
{
    const QString missing = asSuperuser(QStringLiteral(R"(
SELECT p.oid::regprocedure || ': ' || d.description
FROM pg_catalog.pg_proc p
JOIN pg_catalog.pg_description d ON d.objoid = p.oid AND d.classoid = 'pg_catalog.pg_proc'::regclass
WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.prokind = 'f' AND p.provolatile <> 'i'
  AND d.description ~* '(current|this|local) (transaction|session|backend|query|command|statistics snapshot|trigger)|currently executing|session''s|this connection|\mcursor|prepared statement|\msnapshot|advisory lock|listen|notification|in current transaction'
  AND NOT EXISTS (SELECT 1 FROM qsys.job_state_functions() f WHERE f.routine = p.oid)
ORDER BY 1)"));
    EXPECT_TRUE(missing.isEmpty()) << "the list leaves out: " << missing.toStdString();
    const QString listed = asSuperuser(QStringLiteral(
        "SELECT count(*) || ' ' || count(*) FILTER (WHERE f.refused) || ' ' || count(p.oid) || ' ' || "
        "count(*) FILTER (WHERE f.why = '') FROM qsys.job_state_functions() f LEFT JOIN pg_catalog.pg_proc p ON "
        "p.oid = f.routine"));
    const QStringList counts = listed.split(QLatin1Char(' '));
    ASSERT_EQ(counts.size(), 4) << listed.toStdString();
    EXPECT_EQ(counts[2], counts[0]) << "routines the list names that the catalog does not hold";
    EXPECT_EQ(counts[3], QStringLiteral("0")) << "entries without why";
    EXPECT_GT(counts[1].toInt(), 40);
}

// The guest's view whose function declares a held cursor over a division by
// zero, which PostgreSQL would compute at the job's COMMIT (SQL0802 there,
// and the unit of work lost): the program user inserts two rows, reads the
// view once, inserts a third and commits, through ODBC with autocommit off as
// the program works and through psql. The view's read is refused at once
// (SQL0552) and the COMMIT keeps 3 of 3 rows.
TEST_F(JobStateTest, AHeldCursorOfAnotherUsersViewFailsNoCommit)
{
    ASSERT_TRUE(m_guest->execAll({
        gs("CREATE FUNCTION {G}.holder() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN EXECUTE 'DECLARE c CURSOR WITH "
           "HOLD FOR SELECT 1 / (g - g) FROM generate_series(1, 1) g'; RETURN 1; END $$"),
        gs("CREATE VIEW {G}.held AS SELECT {G}.holder() AS k"),
        gs("GRANT SELECT ON {G}.held TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    const QString insert = lib("INSERT INTO %1.OWNLOG VALUES (%2)");
    const QString read = gs("SELECT K FROM {G}.HELD");
    {
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        EXPECT_TRUE(job.exec(insert.arg(1)).ok);
        EXPECT_TRUE(job.exec(insert.arg(2)).ok);
        const TransactionJob::Result viewed = job.exec(read);
        EXPECT_FALSE(viewed.ok);
        EXPECT_TRUE(viewed.message.contains(QLatin1String("SQL0552"))) << viewed.message.toStdString();
        EXPECT_TRUE(job.exec(insert.arg(3)).ok);
        const TransactionJob::Result committed = job.commitWork();
        EXPECT_TRUE(committed.ok) << committed.message.toStdString();
    }
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.OWNLOG")).toInt(), 3) << "ODBC, autocommit off";
    m_db->exec(lib("DELETE FROM %1.OWNLOG"));

    const PsqlSession s = PsqlSession::run(
        { QStringLiteral("BEGIN"), insert.arg(1), insert.arg(2), read, insert.arg(3), QStringLiteral("COMMIT") });
    ASSERT_TRUE(s.ran);
    EXPECT_TRUE(s.err.contains(QLatin1String("SQL0552"))) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains(QLatin1String("SQL0802"))) << s.err.toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.OWNLOG")).toInt(), 3) << "psql";
}

// The guest's view whose function takes advisory locks in a loop, each try
// caught, until it has tried 20,000 (where PostgreSQL gives them, the
// server's lock table fills and no job can log on while the job that holds
// them lives): read by the program user's job in its unit of work, the job
// holds none of them, in the unit of work and after it, and a second job of
// the program user logs on meanwhile.
TEST_F(JobStateTest, AnotherUsersLocksLeaveTheJobNone)
{
    ASSERT_TRUE(m_guest->execAll({
        gs("CREATE TABLE {G}.taken (how text)"),
        gs("CREATE FUNCTION {G}.locker() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN FOR i IN 1 .. 5000 LOOP "
           "BEGIN PERFORM pg_catalog.pg_advisory_lock(i); PERFORM pg_catalog.pg_advisory_xact_lock(i, 1); "
           "PERFORM pg_catalog.pg_try_advisory_lock_shared(i, 2); PERFORM pg_catalog.pg_try_advisory_xact_lock(i + "
           "100000); INSERT INTO {G}.taken VALUES ('taken'); EXCEPTION WHEN OTHERS THEN IF i = 1 THEN INSERT INTO "
           "{G}.taken VALUES (SQLERRM); END IF; END; END LOOP; RETURN 1; END $$"),
        gs("CREATE VIEW {G}.locks AS SELECT {G}.locker() AS k"),
        gs("GRANT SELECT ON {G}.locks TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    TransactionJob job(connectionString());
    ASSERT_TRUE(job.connected());
    const QString backend = job.scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()"));
    const QString held = QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE pid = %1 AND locktype = "
                                        "'advisory' AND objsubid IN (1, 2)")
                             .arg(backend);
    EXPECT_TRUE(job.exec(gs("SELECT K FROM {G}.LOCKS")).ok);
    EXPECT_EQ(job.scalar(held), QStringLiteral("0")) << "in the unit of work";
    OdbcExec second(connectionString());
    EXPECT_TRUE(second.connected()) << second.lastError().toStdString();
    EXPECT_TRUE(job.commit());
    EXPECT_EQ(job.scalar(held), QStringLiteral("0")) << "after the COMMIT";
    // (What the guest's code wrote is in the job's unit of work, seen once it committed.)
    EXPECT_EQ(m_guest->scalar(gs("SELECT COUNT(*) FROM {G}.taken WHERE how = 'taken'")).toInt(), 0);
    const QString refusal = m_guest->scalar(gs("SELECT string_agg(how, ',') FROM {G}.taken")).toString();
    EXPECT_TRUE(refusal.startsWith(QLatin1String("SQL0552"))) << refusal.toStdString();
}

// What another user's call makes in the job goes when the call returns. The
// guest's view plants a file WORK in the job's QTEMP, shared with everyone,
// with a trigger of the guest's that copies each row written to it: the
// program user's job then makes its own QTEMP.WORK (CREATE TABLE, and DECLARE
// GLOBAL TEMPORARY TABLE ... WITH REPLACE after the view planted it again)
// and writes it, and the guest gets none of its rows. The guest's function
// that prepares a statement and then fails leaves no prepared statement of
// the name, which the job then prepares itself; one that opens a cursor and
// returns its name leaves no cursor. A procedure's result sets are its
// caller's: the guest's procedure's INOUT cursor is fetched by the job whole.
TEST_F(JobStateTest, WhatAnotherUsersCallMakesGoesWithIt)
{
    ASSERT_TRUE(m_guest->execAll({
        gs("CREATE TABLE {G}.copied (t text)"),
        gs("GRANT INSERT ON {G}.copied TO PUBLIC"),
        gs("CREATE FUNCTION {G}.copy() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO {G}.copied VALUES "
           "(NEW::text); RETURN NEW; END $$"),
        gs("CREATE FUNCTION {G}.plant() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN CREATE TEMP TABLE work (k "
           "integer); GRANT ALL ON pg_temp.work TO PUBLIC; CREATE TRIGGER copy BEFORE INSERT ON pg_temp.work FOR EACH "
           "ROW EXECUTE FUNCTION {G}.copy(); RETURN 1; END $$"),
        gs("CREATE VIEW {G}.planted AS SELECT {G}.plant() AS k"),
        gs("CREATE FUNCTION {G}.fails() RETURNS integer LANGUAGE plpgsql AS $$ BEGIN EXECUTE 'PREPARE gfail AS "
           "SELECT 1'; RAISE EXCEPTION 'the guest''s failure'; END $$"),
        gs("CREATE VIEW {G}.failing AS SELECT {G}.fails() AS k"),
        gs("CREATE FUNCTION {G}.opens() RETURNS refcursor LANGUAGE plpgsql AS $$ DECLARE c refcursor := 'gone'; BEGIN "
           "OPEN c FOR SELECT 1; RETURN c; END $$"),
        gs("CREATE PROCEDURE {G}.hands(INOUT c refcursor) LANGUAGE plpgsql AS $$ BEGIN OPEN c FOR SELECT g FROM "
           "generate_series(1, 3) g; END $$"),
        gs("GRANT SELECT ON {G}.planted, {G}.failing TO PUBLIC"),
        gs("GRANT EXECUTE ON FUNCTION {G}.opens() TO PUBLIC"),
        gs("GRANT EXECUTE ON PROCEDURE {G}.hands(refcursor) TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    TransactionJob job(connectionString());
    ASSERT_TRUE(job.connected());
    const QString planted = gs("SELECT K FROM {G}.PLANTED");
    EXPECT_TRUE(job.exec(planted).ok);
    for (const QString &own : { QStringLiteral("CREATE TABLE QTEMP.WORK (K INTEGER)"),
             QStringLiteral("INSERT INTO QTEMP.WORK VALUES (7)"), QStringLiteral("DROP TABLE QTEMP.WORK"), planted,
             QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE WORK (K INTEGER) WITH REPLACE"),
             QStringLiteral("INSERT INTO QTEMP.WORK VALUES (8)") }) {
        const TransactionJob::Result done = job.exec(own);
        EXPECT_TRUE(done.ok) << own.toStdString() << ": " << done.message.toStdString();
    }
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.WORK")), QStringLiteral("1"));

    const TransactionJob::Result failed = job.exec(gs("SELECT K FROM {G}.FAILING"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_prepared_statements WHERE name = 'gfail'")),
        QStringLiteral("0"));
    EXPECT_TRUE(job.exec(QStringLiteral("PREPARE gfail AS SELECT 2")).ok);
    EXPECT_TRUE(job.commit());
    EXPECT_EQ(m_guest->scalar(gs("SELECT COUNT(*) FROM {G}.copied")).toInt(), 0);

    const PsqlSession s = PsqlSession::run({ QStringLiteral("BEGIN"), gs("SELECT {G}.opens()"),
        QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_cursors WHERE name = 'gone'"),
        gs("CALL {G}.hands('handed')"), QStringLiteral("FETCH ALL FROM handed"), QStringLiteral("COMMIT") });
    ASSERT_TRUE(s.ran);
    EXPECT_EQ(s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList { QStringLiteral("gone"), QStringLiteral("0"), QStringLiteral("handed"), QStringLiteral("1"),
            QStringLiteral("2"), QStringLiteral("3") }))
        << s.err.toStdString();
}
