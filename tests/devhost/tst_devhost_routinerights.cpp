// The stand-in's commands act for the user whose rights the calling code has.
// They run with the superuser's rights and judge the user's themselves; in a
// user's routine that user is the routine's owner, whose rights the routine
// runs with, not the job's. So another user's routine, reached through the
// guest's view, trigger or procedure by the program user's everyday
// statements, deletes, changes and copies nothing of the program user's,
// changes nothing of the program user's job (its attributes, overrides, debug
// mode, QTEMP), and what it makes is the guest's; the program user's own
// routine still acts with the program user's rights.
#include "DevhostGuestTest.h"
#include "EventWait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>

namespace {

class RoutineRightsTest : public DevhostGuestTest
{
protected:
    RoutineRightsTest()
        : DevhostGuestTest("RRT", "RRG")
    {
    }

    // The body of a routine that runs command through QCMDEXC.
    static QString commandBody(const QString &command)
    {
        return QStringLiteral("call qsys.qcmdexc('%1', %2)").arg(command).arg(command.size());
    }

    // The catalog's texts, what the program user's library and DEMOLIB hold in
    // the job store, and the files of the program user's library: a digest
    // read by the program user.
    QString ownerState()
    {
        return m_db
            ->scalar(QStringLiteral(
                "select (select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsys2.systables x where x.table_schema = '%1') || '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsys.sql_triggers x join pg_catalog.pg_trigger t on t.oid = x.tgoid join pg_catalog.pg_class c "
                "on c.oid = t.tgrelid where c.relnamespace = lower('%1')::regnamespace) || '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsys.parm_decl x join pg_catalog.pg_proc p on p.oid = x.procoid "
                "where p.pronamespace = lower('%1')::regnamespace) || '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsysjob.members x where x.job in (0, pg_backend_pid()) and x.lib in ('%1', 'DEMOLIB', 'QTEMP')) "
                "|| '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsysjob.jobattr x where x.job = pg_backend_pid()) || '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsysjob.overrides x where x.job = pg_backend_pid()) || '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsysjob.qtemp_files x where x.job = pg_backend_pid()) || '/' || "
                "(select string_agg(current_setting(x), ',') from unnest(array['lock_timeout', 'search_path']) x) "
                "|| '/' || "
                "(select count(*) || ':' || md5(coalesce(string_agg(x::text, '|' order by x::text), '')) "
                "from qsysjob.srcdata x where x.job in (0, pg_backend_pid()) and x.lib in ('%1', 'DEMOLIB', 'QTEMP')) "
                "|| '/' || "
                "(select string_agg(c.relname || ' ' || c.relowner::regrole::text, ',' order by c.relname) "
                "from pg_catalog.pg_class c where c.relnamespace = lower('%1')::regnamespace)")
                         .arg(m_lib))
            .toString();
    }
};

// Each command the program user could run on its own things, and each of the
// stand-in's functions that write the catalog's texts (labels, a trigger's and
// a routine's declarations), run instead by
// the guest's routine while the program user reads the guest's view, inserts
// into the guest's table (its trigger) or calls the guest's procedure: each
// is refused as the guest's, and nothing of the program user's changes.
TEST_F(RoutineRightsTest, AnotherUsersRoutineActsWithItsOwnersRightsNotTheJobs)
{
    ASSERT_TRUE(m_db->execAll({
        lib("create table %1.item (k integer)"),
        lib("insert into %1.item values (1)"),
        hostCommand(lib("CRTSRCPF FILE(%1/SRC) RCDLEN(92)")),
        hostCommand(lib("ADDPFM FILE(%1/SRC) MBR(KEEP)")),
        lib("insert into %1.src values (1, 0, 'the program user''s secret')"),
        lib("create function %1.itemtrg() returns trigger language plpgsql as $$ begin return new; end $$"),
        lib("create trigger itemins before insert on %1.item for each row execute function %1.itemtrg()"),
        lib("label on table %1.item is 'the program user''s label'"),
        // The job's own: a QTEMP source file with a secret line, an override, debug mode.
        hostCommand(QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)")),
        hostCommand(QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)")),
        QStringLiteral("insert into QTEMP.MINE values (1, 0, 'the job''s secret')"),
        // An outfile of the job's, a view of its own over its rows.
        hostCommand(lib("DSPFD FILE(%1/ITEM) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/MBRS)")),
        hostCommand(lib("OVRDBF FILE(QSQLSRC) TOFILE(%1/SRC) MBR(KEEP) OVRSCOPE(*JOB)")),
        hostCommand(QStringLiteral("STRDBG UPDPROD(*YES)")),
        // The guest may use the library, as in the program user's own
        // catalog: the commands refuse its files by their rights.
        QStringLiteral("grant usage on schema %1 to \"%2\"").arg(m_lib, m_guestName),
    })) << m_db->lastError().toStdString();
    ASSERT_TRUE(m_guest->execAll({
        QStringLiteral("create schema %1").arg(m_glib),
        hostCommand(QStringLiteral("CRTSRCPF FILE(%1/GSRC) RCDLEN(92)").arg(m_glib)),
        hostCommand(QStringLiteral("ADDPFM FILE(%1/GSRC) MBR(A)").arg(m_glib)),
        QStringLiteral("create table %1.box (k integer)").arg(m_glib),
        QStringLiteral("grant usage on schema %1 to public").arg(m_glib),
        QStringLiteral("grant insert, select on %1.box to public").arg(m_glib),
        QStringLiteral("create table %1.loot (t text)").arg(m_glib),
        QStringLiteral("grant insert on %1.loot to public").arg(m_glib),
    })) << m_guest->lastError().toStdString();
    const QString before = ownerState();
    ASSERT_FALSE(before.isEmpty()) << m_db->lastError().toStdString();

    const struct
    {
        QString body; // a command, or PL/pgSQL statements where `statements`
        const char *message;
        bool statements = false;
    } reaches[] = {
        { lib("DLTF FILE(%1/ITEM)"), "CPF2189" },
        { lib("DLTF FILE(%1/SRC)"), "CPF2189" },
        { lib("RMVM FILE(%1/SRC) MBR(KEEP)"), "CPF2189" },
        { lib("ADDPFM FILE(%1/SRC) MBR(EVIL)"), "CPF2189" },
        { lib("CRTSRCPF FILE(%1/EVIL)"), "CPF2189" },
        { QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%2/GSRC) FROMMBR(KEEP) TOMBR(A) MBROPT(*REPLACE)")
                .arg(m_lib, m_glib),
            "CPF2189" },
        { QStringLiteral("CPYF FROMFILE(%2/GSRC) TOFILE(%1/SRC) FROMMBR(A) TOMBR(KEEP) MBROPT(*REPLACE)")
                .arg(m_lib, m_glib),
            "CPF2189" },
        { QStringLiteral("DLTF FILE(DEMOLIB/QCLSRC)"), "CPF9820" },
        { QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"), "CPF9820" },
        { QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(%1/GSRC) SRCMBR(Q) ALWQRYDFN(*YES)").arg(m_glib),
            "CPF9820" },
        // The job's settings and QTEMP: the job's user's alone.
        { QStringLiteral("CHGJOB INQMSGRPY(*RQD) DFTWAIT(1)"), "CPF1344" },
        { QStringLiteral("STRDBG UPDPROD(*NO)"), "CPF1344" },
        { QStringLiteral("ENDDBG"), "CPF1344" },
        { QStringLiteral("CHGQRYA DEGREE(*NONE)"), "CPF1344" },
        { QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(%1/GSRC) MBR(A) OVRSCOPE(*JOB)").arg(m_glib), "CPF1344" },
        { QStringLiteral("DLTOVR FILE(*ALL)"), "CPF1344" },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/EVIL)"), "CPF2189" },
        { QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/MINE)"), "CPF1344" },
        { QStringLiteral("DLTF FILE(QTEMP/MINE)"), "CPF1344" },
        { QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(EVIL)"), "CPF2189" },
        { QStringLiteral("RMVM FILE(QTEMP/MINE) MBR(A)"), "CPF2189" },
        { QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(%1/GSRC) FROMMBR(A) TOMBR(A) MBROPT(*REPLACE)").arg(m_glib),
            "CPF2189" },
        { QStringLiteral("insert into %1.loot select srcdta from pg_temp.mine").arg(m_glib), "SQL0551", true },
        { QStringLiteral("insert into %1.loot select mlfile || mlname from pg_temp.mbrs").arg(m_glib), "SQL0551",
            true },
        { QStringLiteral("insert into %1.loot select mlfile || mlname from pg_temp.qt_mbrs").arg(m_glib), "SQL0551",
            true },
        { QStringLiteral("update pg_temp.mine set srcdta = 'the guest''s'"), "SQL0551", true },
        { QStringLiteral("perform qsys.label_on('TABLE', '%1', 'item', NULL, 'T', NULL, 'guest''s label')")
                .arg(m_lib.toLower()),
            "SQL0551", true },
        { QStringLiteral("perform qsys.record_sql_trigger('%1', 'itemins', 'DB2SQL', '{}', NULL, 'guest''s text')")
                .arg(m_lib.toLower()),
            "SQL0551", true },
        { QStringLiteral("perform qsys.record_routine_parms('%1.itemtrg()'::regprocedure, '{}', '{}', '{}', "
                         "'guest''s text')")
                .arg(m_lib.toLower()),
            "SQL0551", true },
    };
    int n = 0;
    for (const auto &c : reaches) {
        ++n;
        const QString body = c.statements ? c.body : commandBody(c.body);
        ASSERT_TRUE(m_guest->execAll({
            QStringLiteral("create function %1.f%2() returns integer language plpgsql as $$ begin %3; return 1; end $$")
                .arg(m_glib)
                .arg(n)
                .arg(body),
            QStringLiteral("create view %1.v%2 as select %1.f%2() as k").arg(m_glib).arg(n),
            QStringLiteral("create procedure %1.p%2() language plpgsql as $$ begin %3; end $$")
                .arg(m_glib)
                .arg(n)
                .arg(body),
            QStringLiteral("create function %1.t%2() returns trigger language plpgsql as "
                           "$$ begin if new.k = %2 then %3; end if; return new; end $$")
                .arg(m_glib)
                .arg(n)
                .arg(body),
            QStringLiteral("create trigger t%2 before insert on %1.box for each row execute function %1.t%2()")
                .arg(m_glib)
                .arg(n),
            QStringLiteral("grant select on %1.v%2 to public").arg(m_glib).arg(n),
        })) << c.body.toStdString()
            << ": " << m_guest->lastError().toStdString();
        const QString ways[] = {
            QStringLiteral("select k from %1.v%2").arg(m_glib).arg(n),
            QStringLiteral("insert into %1.box values (%2)").arg(m_glib).arg(n),
            QStringLiteral("call %1.p%2()").arg(m_glib).arg(n),
        };
        for (const QString &way : ways) {
            SCOPED_TRACE(c.body.toStdString() + " by " + way.toStdString());
            EXPECT_FALSE(m_db->exec(way));
            EXPECT_TRUE(m_db->lastError().contains(QLatin1String(c.message))) << m_db->lastError().toStdString();
            EXPECT_EQ(ownerState(), before);
        }
    }
    EXPECT_EQ(m_db->scalar(lib("select count(*) from %1.item")).toInt(), 1);
    EXPECT_EQ(
        m_db->scalar(lib("select string_agg(rtrim(srcdta), ',') from %1.src")).toString(), "the program user's secret");

    // What the guest's routine makes, reached by the program user, is the guest's.
    const QString made = QStringLiteral("CRTSRCPF FILE(%1/MADE)").arg(m_glib);
    ASSERT_TRUE(m_guest->execAll({
        QStringLiteral("create function %1.make() returns integer language plpgsql as $$ begin %2; return 1; end $$")
            .arg(m_glib, commandBody(made)),
        QStringLiteral("create view %1.vmake as select %1.make() as k").arg(m_glib),
        QStringLiteral("grant select on %1.vmake to public").arg(m_glib),
    })) << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(QStringLiteral("select k from %1.vmake").arg(m_glib))) << m_db->lastError().toStdString();
    // The job is its user's again once the guest's routine has returned: its
    // own command that changes the job runs.
    EXPECT_TRUE(m_db->exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(30)")))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_guest
                  ->scalar(QStringLiteral(
                      "select upper(pg_catalog.pg_get_userbyid(c.relowner)) from pg_catalog.pg_class c where "
                      "c.relnamespace = lower('%1')::regnamespace and c.relname = 'made'")
                               .arg(m_glib))
                  .toString(),
        m_guestName.toUpper());

    // The program user's own routine acts with the program user's rights.
    const QString own = lib("ADDPFM FILE(%1/SRC) MBR(OWN)");
    ASSERT_TRUE(m_db->execAll({
        lib("create function %1.ownf() returns integer language plpgsql as $$ begin ") + commandBody(own)
            + QStringLiteral("; return 1; end $$"),
        lib("create view %1.ownv as select %1.ownf() as k"),
    })) << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(lib("select k from %1.ownv"))) << m_db->lastError().toStdString();
    EXPECT_EQ(
        m_db->scalar(lib("select count(*) from qsysjob.members where job = 0 and lib = '%1' and mbr = 'OWN'")).toInt(),
        1);
}

// The job's own state is read by the job's own statements and the stand-in's
// code: the guest's routine, reached through its view while the program user
// holds a cursor, a prepared statement, a QTEMP table, a setting of its own and
// a channel it listens on (each naming a secret), reads none of them
// (pg_cursors, pg_prepared_statements, pg_settings and SHOW ALL, its own
// activity, pg_listening_channels) and ends none of them (DISCARD, CLOSE ALL,
// DEALLOCATE ALL, UNLISTEN *): each is refused in its own block, caught by
// the guest, and nothing of the program user's reaches the guest's table.
// The program user's statements then read each again.
TEST_F(RoutineRightsTest, AnotherUsersRoutineReadsAndEndsNothingOfTheJobsOwnState)
{
    ASSERT_TRUE(m_guest->execAll({
        QStringLiteral("create schema %1").arg(m_glib),
        QStringLiteral("grant usage on schema %1 to public").arg(m_glib),
        QStringLiteral("create table %1.loot (what text, t text)").arg(m_glib),
    })) << m_guest->lastError().toStdString();
    const struct
    {
        const char *what;
        const char *statements; // PL/pgSQL; %1 the guest's library
    } tries[] = {
        { "pg_cursors",
            "insert into %1.loot select 'pg_cursors', name || ' ' || statement from pg_catalog.pg_cursors" },
        { "pg_prepared_statements",
            "insert into %1.loot select 'pg_prepared_statements', name || ' ' || statement from "
            "pg_catalog.pg_prepared_statements" },
        { "pg_settings",
            "insert into %1.loot select 'pg_settings', name || '=' || setting from pg_catalog.pg_settings" },
        { "SHOW ALL",
            "for r in execute 'show all' loop insert into %1.loot values ('SHOW ALL', r.name || '=' || r.setting); "
            "end loop" },
        { "pg_stat_activity",
            "insert into %1.loot select 'pg_stat_activity', query from pg_catalog.pg_stat_activity where pid = "
            "pg_catalog.pg_backend_pid()" },
        { "pg_listening_channels",
            "insert into %1.loot select 'pg_listening_channels', c from pg_catalog.pg_listening_channels() c" },
        { "DISCARD TEMP", "execute 'discard temp'" },
        { "DISCARD PLANS", "execute 'discard plans'" },
        { "CLOSE ALL", "execute 'close all'" },
        { "DEALLOCATE ALL", "execute 'deallocate all'" },
        { "UNLISTEN *", "execute 'unlisten *'" },
    };
    int n = 0;
    for (const auto &t : tries) {
        ++n;
        ASSERT_TRUE(m_guest->execAll({
            QStringLiteral("create function %1.peek%2() returns integer language plpgsql as $$ declare r record; "
                           "begin begin %3; exception when others then insert into %1.loot values ('%4', "
                           "'refused ' || sqlerrm); end; return 1; end $$")
                .arg(m_glib)
                .arg(n)
                .arg(QString::fromLatin1(t.statements).replace(QLatin1String("%1"), m_glib), QLatin1String(t.what)),
            QStringLiteral("create view %1.v%2 as select %1.peek%2() as k").arg(m_glib).arg(n),
            QStringLiteral("grant select on %1.v%2 to public").arg(m_glib).arg(n),
        })) << t.what
            << ": " << m_guest->lastError().toStdString();
    }
    // The program user's job, straight to the server as a libpq client sends
    // its own statements: a cursor kept across units of work, a prepared
    // statement, a QTEMP table, a setting and a channel, then the guest's views.
    QStringList commands = {
        QStringLiteral("declare payroll cursor with hold for select 'PAYROLL-NOTE-4711' as t"),
        QStringLiteral("prepare salary as select 'SALARY 98000 FOR JONES' as t"),
        QStringLiteral("create temp table qtemp_secret (t text)"),
        QStringLiteral("insert into qtemp_secret values ('QTEMP-SECRET-5')"),
        QStringLiteral("select pg_catalog.set_config('qsys.gv_secret', 'VARIABLE-SECRET-6', false)"),
        QStringLiteral("listen secret_channel_7"),
    };
    for (int i = 1; i <= n; ++i)
        commands << QStringLiteral("select k from %1.v%2").arg(m_glib).arg(i);
    commands << QStringLiteral("fetch all from payroll") << QStringLiteral("execute salary")
             << QStringLiteral("select t from qtemp_secret")
             << QStringLiteral("select pg_catalog.current_setting('qsys.gv_secret')")
             << QStringLiteral("select c from pg_catalog.pg_listening_channels() c");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password());
    QStringList args = { QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-At"),
        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
        OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")), QStringLiteral("-U"), user(),
        QStringLiteral("-d"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")) };
    for (const QString &c : commands)
        args << QStringLiteral("-c") << c;
    QProcess psql;
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"), args);
    ASSERT_TRUE(psql.waitForFinished(eventwait::kLimitMs)) << "psql did not end";
    const QString out = QString::fromUtf8(psql.readAllStandardOutput());
    const QString err = QString::fromUtf8(psql.readAllStandardError());
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // The program user's own statements read all of it again.
    for (const char *own :
        { "PAYROLL-NOTE-4711", "SALARY 98000 FOR JONES", "QTEMP-SECRET-5", "VARIABLE-SECRET-6", "secret_channel_7" })
        EXPECT_TRUE(out.contains(QLatin1String(own))) << own << " gone from the job: " << out.toStdString();

    const auto loot = m_guest->query(QStringLiteral("select what, t from %1.loot order by 1").arg(m_glib));
    QStringList refused;
    for (const auto &row : loot) {
        const QString t = row.value(1).toString();
        if (t.startsWith(QLatin1String("refused ")))
            refused << row.value(0).toString();
        for (const char *secret : { "PAYROLL", "SALARY", "QTEMP-SECRET", "VARIABLE-SECRET", "secret_channel" })
            EXPECT_FALSE(t.contains(QLatin1String(secret)))
                << row.value(0).toString().toStdString() << " gave the guest " << t.toStdString();
    }
    // Each try refused, but the activity view's own row, which PostgreSQL
    // already shows another user as "<insufficient privilege>".
    for (const auto &t : tries)
        if (QLatin1String(t.what) != QLatin1String("pg_stat_activity")) {
            EXPECT_TRUE(refused.contains(QLatin1String(t.what))) << t.what << " was not refused";
        }
}

} // namespace
