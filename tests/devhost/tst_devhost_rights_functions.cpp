// What a second user of the AS/400 host stand-in may do through the functions
// that run as their owner: each checks the user's rights to every library it is
// given, however the name is written, and acts on the calling job only.
#include "DevhostTest.h"

#include <QRegularExpression>

#include <memory>
#include <string>

// Every function that runs with its owner's rights (PostgreSQL's list: prosecdef)
// either is not the users' to run, or checks the rights of the user who logged
// on to each library it is given, however it is called: the guest calling it
// directly for a library it may not use (CATDEMO, the program user's) is
// refused with the host's message. Those that are given no library act on the
// caller's own job only: the program user's job and CATDEMO are as they were.
TEST_F(DevhostTest, EveryFunctionRunningAsItsOwnerChecksTheUsersRightsToEachLibrary)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;
    run(QStringLiteral("SNDMSG MSG('SECRET-OTHER-JOB')"));
    run(QStringLiteral("OVRDBF FILE(QDDSSRC) TOFILE(CATDEMO/QDDSSRC) MBR(BIN)"));
    const QString other = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    const QString otherNumber
        = m_db->scalar(QStringLiteral("select jobnumber from qsysjob.jobs where job = %1").arg(other)).toString();
    const QString otherKey = m_db->scalar(QStringLiteral("select max(msgkey) from qsysjob.joblog where job = %1 and "
                                                         "msgtext = 'SECRET-OTHER-JOB'")
                                              .arg(other))
                                 .toString();
    ASSERT_FALSE(otherNumber.isEmpty() || otherKey.isEmpty()) << m_db->lastError().toStdString();
    const QStringList before = jobStore(other);
    auto catdemo = [&] {
        return m_db
            ->scalar(QStringLiteral("select md5(string_agg(x, '|' order by x)) from (select m::text x from "
                                    "qsysjob.members m where lib = 'CATDEMO' union all select d::text from "
                                    "qsysjob.srcdata d where lib = 'CATDEMO' union all select c.relname::text "
                                    "from pg_catalog.pg_class c where c.relnamespace = (select oid from "
                                    "pg_catalog.pg_namespace where nspname = 'catdemo')) s"))
            .toString();
    };
    const QString catdemoBefore = catdemo();
    ASSERT_TRUE(guest.exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)")))) << guest.lastError().toStdString();

    const QString library = QStringLiteral("CPF9820 Not authorized to use library CATDEMO.");
    const QString unknown = QStringLiteral("CPD0030 Command");
    const struct
    {
        const char *function; // as PostgreSQL names it (regprocedure)
        QString call;
        QString refusal; // empty: it runs, on the caller's job
        QString after = QString(); // then read: names nothing of CATDEMO
    } calls[] = {
        { "qsys.cmd_member(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_member('ADDPFM', 'ADDPFM', '{\"FILE\": \"CATDEMO/QDDSSRC\", \"MBR\": "
                           "\"G\"}')"),
            library },
        { "qsys.cmd_member(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_member('RMVM', 'RMVM', '{\"#1\": \"CATDEMO/QDDSSRC\", \"#2\": \"BIN\"}')"),
            library },
        { "qsys.cmd_member(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_member('ADDPFM', 'ADDPFM', '{\"FILE\": \"QDDSSRC\", \"MBR\": \"G\"}')"),
            QStringLiteral("CPF3012 File QDDSSRC in library *LIBL not found.") },
        { "qsys.cmd_member(text,text,jsonb)",
            QStringLiteral(
                "select qsys.cmd_member('RMVM', 'CPYF', '{\"FILE\": \"CATDEMO/QDDSSRC\", \"MBR\": \"BIN\"}')"),
            unknown },
        { "qsys.cmd_crtsrcpf(text,jsonb)",
            QStringLiteral("select qsys.cmd_crtsrcpf('CRTSRCPF', '{\"FILE\": \"CATDEMO/GSRC\"}')"), library },
        { "qsys.cmd_dltf(text,jsonb)",
            QStringLiteral("select qsys.cmd_dltf('DLTF', '{\"FILE\": \"CATDEMO/QDDSSRC\"}')"), library },
        { "qsys.cmd_rtvqm(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_rtvqm('RTVQMQRY', 'RTVQMQRY', '{\"QMQRY\": \"CATDEMO/Q\", \"SRCFILE\": "
                           "\"QTEMP/MINE\", \"ALWQRYDFN\": \"*YES\"}')"),
            library },
        { "qsys.cmd_rtvqm(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_rtvqm('RTVQMFORM', 'RTVQMFORM', '{\"QMFORM\": \"QTEMP/Q\", \"SRCFILE\": "
                           "\"CATDEMO/QDDSSRC\", \"ALWQRYDFN\": \"*YES\"}')"),
            library },
        { "qsys.cmd_rtvqm(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_rtvqm('RTVQMQRY', 'DLTF', '{\"FILE\": \"CATDEMO/Q\"}')"), unknown },
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_override('OVRDBF', 'OVRDBF', '{\"FILE\": \"QDDSSRC\", \"TOFILE\": "
                           "\"CATDEMO/QDDSSRC\", \"MBR\": \"BIN\"}')"),
            library },
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_override('OVRDBF', 'CHGJOB', '{\"TOFILE\": \"CATDEMO/QDDSSRC\"}')"),
            unknown },
        // A name given with a library, which the command reads as its file without TOFILE.
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_override('x', 'OVRDBF', '{\"FILE\": \"CATDEMO/T\"}')"), library },
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral(
                "select qsys.cmd_override('x', 'OVRDBF', '{\"#1\": \"CATDEMO/QDDSSRC\", \"MBR\": \"BIN\"}')"),
            library },
        { "qsys.cmd_member(text,text,jsonb)",
            QStringLiteral(
                "select qsys.cmd_member('x', 'ADDPFM', '{\"FILE\": [\"CATDEMO/QDDSSRC\"], \"MBR\": \"G\"}')"),
            library },
        // The library list holds no library the user may not use.
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral("select qsys.cmd_override('OVRDBF', 'OVRDBF', '{\"FILE\": \"QDDSSRC\", \"MBR\": \"BIN\"}')"),
            QString(), QStringLiteral("select tolib from qsysjob.overrides where job = pg_backend_pid()") },
        { "qsys.cmd_cpyf(text,jsonb)",
            QStringLiteral("select qsys.cmd_cpyf('CPYF', '{\"FROMFILE\": \"CATDEMO/QDDSSRC\", \"TOFILE\": "
                           "\"QTEMP/MINE\", \"FROMMBR\": \"BIN\", \"TOMBR\": \"A\"}')"),
            library },
        { "qsys.cmd_cpyf(text,jsonb)",
            QStringLiteral("select qsys.cmd_cpyf('CPYF', '{\"#1\": \"QTEMP/MINE\", \"#2\": \"CATDEMO/QDDSSRC\", "
                           "\"MBROPT\": \"*REPLACE\"}')"),
            library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('STRDBG', 'STRDBG', '{\"PGM\": \"CATDEMO/P\"}')"), library },
        // A library inside a list, however deep, and every library before an object's name.
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('x', 'STRDBG', '{\"PGM\": [\"CATDEMO/P\"]}')"), library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('x', 'STRDBG', '{\"#1\": {\"a\": [1, \"QTEMP/P CATDEMO/P\"]}}')"),
            library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('x', 'CHGJOB', '{\"OUTQ\": \"QTEMP/CATDEMO/Q\"}')"), library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('x', 'CHGJOB', '{\"OUTQ\": \"CATDEMO/QTEMP/Q\"}')"), library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('x', 'CHGJOB', '{\"OUTQ\": \"QTEMP/CATDEMO/QTEMP/Q\"}')"),
            library },
        { "qsys.cmd_override(text,text,jsonb)",
            QStringLiteral(
                "select qsys.cmd_override('x', 'OVRDBF', '{\"FILE\": \"F\", \"TOFILE\": \"CATDEMO/QTEMP/QDDSSRC\"}')"),
            library },
        // JOB names the job the command acts on: another job is refused, not taken for this one.
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral(
                "select qsys.set_jobattr('x', 'CHGJOB', '{\"JOB\": \"%1/%2/QZDASOINIT\", \"DFTWAIT\": \"5\"}')")
                .arg(otherNumber, user()),
            QStringLiteral("CPF1344 Not authorized to control job") },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral(
                "select qsys.set_jobattr('x', 'CHGQRYA', '{\"#1\": \"%1/%2/QZDASOINIT\", \"QRYTIMLMT\": \"5\"}')")
                .arg(otherNumber, user()),
            QStringLiteral("CPF1344 Not authorized to control job") },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('CHGQRYA', 'CHGQRYA', '{\"QRYOPTLIB\": \"CATDEMO\"}')"), library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('CHGQRYA', 'CHGQRYA', '{\"QRYOPTLIB\": [\"CATDEMO\"]}')"),
            library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('CHGJOB', 'CHGJOB', '{\"OUTQ\": \"CATDEMO/Q\"}')"), library },
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('OVRDBF', 'OVRDBF', '{\"TOFILE\": \"CATDEMO/QDDSSRC\"}')"),
            unknown },
        // Only the command's own keywords are attributes.
        { "qsys.set_jobattr(text,text,jsonb)",
            QStringLiteral("select qsys.set_jobattr('STRDBG', 'STRDBG', '{\"QRYOPTLIB\": \"CATDEMO\", \"UPDPROD\": "
                           "\"*NO\"}')"),
            QString(), QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid()") },
        { "qsys.current_member(text,text)", QStringLiteral("select qsys.current_member('CATDEMO', 'QDDSSRC')"),
            QStringLiteral("SQL0551 Not authorized to object CATDEMO in QSYS type *LIB.") },
        { "qsys.view_text(oid)",
            QStringLiteral("select qsys.view_text(c.oid) from pg_catalog.pg_class c where c.relnamespace = "
                           "(select oid from pg_catalog.pg_namespace where nspname = 'catdemo')"),
            QString() },
        { "qsys.trigger_text(oid)",
            QStringLiteral("select qsys.trigger_text(t.oid) from pg_catalog.pg_trigger t join pg_catalog.pg_class c on "
                           "c.oid = t.tgrelid where c.relnamespace = (select oid from pg_catalog.pg_namespace where "
                           "nspname = 'catdemo')"),
            QString() },
        { "qsys.record_sql_trigger(text,text,text,text[],text,text)",
            QStringLiteral("select qsys.record_sql_trigger('CATDEMO', 'SRCPF_DML', 'DB2ROW', null, null, 'x')"),
            QStringLiteral("SQL0551 Not authorized to object SRCPF_DML in CATDEMO type *TRIGGER.") },
        { "qsys.record_routine_parms(oid,text[],integer[],integer[],text)",
            QStringLiteral("select qsys.record_routine_parms(p.oid, array['CHAR'], array[5], array[0], 'x') from "
                           "pg_catalog.pg_proc p where p.pronamespace = 'demolib'::regnamespace and p.proname = "
                           "'cust_summary'"),
            QStringLiteral("SQL0551 Not authorized to object CUST_SUMMARY in DEMOLIB type *PGM.") },
        { "qiws.qzdgdbpm(character,character,character varying,character,character,character,character,character,"
          "character,character,character,character,character)",
            QStringLiteral("{Call QIWS.QZDGDBPM ('07','GUESTMON','','0000000000000000010','0','CATDEMO','1','',"
                           "'*LRU','2000101 ','101010 ','         ','       ')}"),
            library },
        { "qsys.label_on(text,text,text,text,text,integer,text)",
            QStringLiteral("select qsys.label_on('TABLE', 'catdemo', 'warehouse', null, 'T', null, 'x')"),
            QStringLiteral("SQL0551 Not authorized to object CATDEMO in QSYS type *LIB.") },
        // Given no library: the caller's own job.
        { "qsys.job_init()", QStringLiteral("select qsys.job_init()"), QString() },
        { "qsys.log_message(text,text,integer,text,text,text,boolean)",
            QStringLiteral("select qsys.log_message('CPF9898', '*INFO', 0, 'from the guest')"), QString() },
        { "qsys.qtemp_check(text)", QStringLiteral("select qsys.qtemp_check('MINE')"), QString() },
        { "qsys.qtemp_stub(text)", QStringLiteral("select qsys.qtemp_stub('MINE')"), QString() },
        { "qsys.qtemp_file(text,text,boolean)", QStringLiteral("select qsys.qtemp_file('GSTOUT', 'mbrlist')"),
            QString() },
        { "qsys.qtemp_drop(text)", QStringLiteral("select qsys.qtemp_drop('GSTOUT')"), QString() },
        { "qsys.end_debug()", QStringLiteral("select qsys.end_debug()"), QString() },
        { "kestlib.wykrjobl(character varying,character varying,character varying,integer)",
            QStringLiteral("{CALL KESTLIB.WYKRJOBL('QZDASOINIT', '%1', '%2', 0)}").arg(user(), otherNumber),
            QString() },
        { "kestlib.wykrjobm(character varying,character varying,character varying,integer)",
            QStringLiteral("{CALL KESTLIB.WYKRJOBM('QZDASOINIT', '%1', '%2', %3)}").arg(user(), otherNumber, otherKey),
            QString() },
        { "kestlib.wykrcusp()", QStringLiteral("call kestlib.wykrcusp()"), QString() },
        // Tells only of a routine of the guest's own.
        { "qsys.ends_transaction(oid)",
            QStringLiteral("select qsys.ends_transaction(p.oid)::text || '-' || p.proname from pg_catalog.pg_proc p "
                           "where p.pronamespace = 'demolib'::regnamespace and qsys.ends_transaction(p.oid)"),
            QString() },
        // Not the users' to run.
        { "qsys.create_srcpf(text,text,integer,text)",
            QStringLiteral("select qsys.create_srcpf('CATDEMO', 'GSRC', 92, null)"),
            QStringLiteral("SQL0551 Not authorized to object CREATE_SRCPF in QSYS type *SRVPGM.") },
        { "qsys.add_member(text,text,text,text,text,text[])",
            QStringLiteral("select qsys.add_member('CATDEMO', 'QDDSSRC', 'G', '', 'PF')"),
            QStringLiteral("SQL0551 Not authorized to object ADD_MEMBER in QSYS type *SRVPGM.") },
        { "qsys.srcpf_dml()", QStringLiteral("select qsys.srcpf_dml()"),
            QStringLiteral("SQL0551 Not authorized to object SRCPF_DML in QSYS type *SRVPGM.") },
        { "qsys.guard_object_reach()", QStringLiteral("select qsys.guard_object_reach()"),
            QStringLiteral("SQL0551 Not authorized to object GUARD_OBJECT_REACH in QSYS type *SRVPGM.") },
        { "qsys.note_ddl()", QStringLiteral("select qsys.note_ddl()"),
            QStringLiteral("SQL0551 Not authorized to object NOTE_DDL in QSYS type *SRVPGM.") },
        { "qsys.assign_sysname(oid)", QStringLiteral("select qsys.assign_sysname(0)"),
            QStringLiteral("SQL0551 Not authorized to object ASSIGN_SYSNAME in QSYS type *SRVPGM.") },
        // Writes a routine's rights only within the command that made it.
        { "qsys.give_owner_rights(oid,text,text)",
            QStringLiteral("select qsys.give_owner_rights(p.oid, 'ombrixgst, pg_catalog, pg_temp', 'X') from "
                           "pg_catalog.pg_proc p where p.pronamespace = 'demolib'::regnamespace and p.proname = "
                           "'cust_summary'"),
            QStringLiteral("SQL0551 Not authorized to object GIVE_OWNER_RIGHTS in QSYS type *SRVPGM.") },
        // Keeps what the catalog says of a routine's path, whoever asks.
        { "qsys.note_routine_paths(oid[])",
            QStringLiteral("select qsys.note_routine_paths(array(select p.oid from pg_catalog.pg_proc p where "
                           "p.pronamespace = 'demolib'::regnamespace))"),
            QString() },
        // Closes the caller's own job's cursors of the names given, if open.
        { "qsys.sqlpl_close(text[])", QStringLiteral("select qsys.sqlpl_close(array['SQL_CUR_NONE'])"), QString() },
        // Gives back the text rewritten, touching no library.
        { "qsys.runsqlstm_statements(text)",
            QStringLiteral("select qsys.runsqlstm_statements('SELECT 1 FROM CATDEMO.SHIPMENT; VALUES 2')"), QString() },
        // Gives back an error in the host's words, touching no library.
        { "qsys.host_message(text,text,text,jsonb)",
            QStringLiteral("select qsys.host_message('23505', 'duplicate key value violates unique constraint "
                           "\"shipment_pkey\"', 'INSERT INTO CATDEMO.SHIPMENT VALUES (1)', '{}')"),
            QString() },
        { "qsysjob.dblink_connect_u(text)", QStringLiteral("select qsysjob.dblink_connect_u('dbname=ombrixhost')"),
            QStringLiteral("SQL0551 Not authorized to object DBLINK_CONNECT_U in QSYSJOB type *SRVPGM.") },
        { "qsysjob.dblink_connect_u(text,text)",
            QStringLiteral("select qsysjob.dblink_connect_u('c', 'dbname=ombrixhost')"),
            QStringLiteral("SQL0551 Not authorized to object DBLINK_CONNECT_U in QSYSJOB type *SRVPGM.") },
    };
    QStringList listed;
    for (const auto &c : calls) {
        listed << QString::fromLatin1(c.function);
        const bool ran = guest.exec(c.call);
        const std::string what = std::string(c.function) + ": " + c.call.toStdString() + ": "
            + (ran ? std::string("it ran") : guest.lastError().toStdString());
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(ran) << what;
            QStringList values;
            for (const auto &row : guest.query(c.call))
                for (const QVariant &v : row)
                    values << v.toString();
            EXPECT_FALSE(values.join(QLatin1Char('|'))
                             .contains(QRegularExpression(QStringLiteral("SECRET-|srcdata|srcpf_dml"),
                                 QRegularExpression::CaseInsensitiveOption)))
                << what << " gave " << values.join(QLatin1Char('|')).toStdString();
            if (!c.after.isEmpty()) {
                const QStringList taken = column(guest.query(c.after));
                EXPECT_FALSE(taken.join(QLatin1Char('|')).contains(QLatin1String("CATDEMO")))
                    << what << " left " << taken.join(QLatin1Char('|')).toStdString();
            }
        } else {
            EXPECT_FALSE(ran) << what;
            EXPECT_TRUE(guest.lastError().contains(c.refusal)) << what;
        }
    }
    // The table holds every such function of the stand-in's (the users' own
    // routines run with their owner's rights too, each its owner's business).
    listed.removeDuplicates();
    listed.sort();
    QStringList definers = column(guest.query(
        QStringLiteral("select p.oid::regprocedure::text from pg_catalog.pg_proc p join pg_catalog.pg_roles r on "
                       "r.oid = p.proowner where p.prosecdef and r.rolsuper order by 1")));
    definers.sort();
    EXPECT_EQ(listed, definers);

    // Nothing of the calls reached the program user's job or CATDEMO, nor did
    // the guest's own job take a library of CATDEMO's.
    EXPECT_EQ(jobStore(other), before);
    EXPECT_EQ(catdemo(), catdemoBefore);
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from (select o::text t from qsysjob.overrides o where job = "
                                         "pg_backend_pid() union all select a::text from qsysjob.jobattr a where job = "
                                         "pg_backend_pid() union all select m::text from qusrsys.qaugdbpmd2 m) s "
                                         "where t ~* 'catdemo'"))
                  .toString(),
        "0");
}

// The library check reads a qualified name as the command that uses it does
// (qsys.cl_qual_parts): each way of writing one, given to OVRDBF's TOFILE by
// the guest, is refused when it names a library the guest may not use, and is
// otherwise recorded as the check read it, naming no such library.
TEST_F(DevhostTest, TheLibraryCheckReadsEveryWayOfWritingAQualifiedNameAsTheCommandDoes)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;
    const struct
    {
        const char *tofile; // as JSON text
        const char *reads; // empty: refused with CPF9820; else the override's library/file
    } cases[] = {
        { "CATDEMO/STOCK", "" },
        { " CATDEMO / STOCK ", "" },
        { "CATDEMO /STOCK", "" },
        { "CATDEMO/ STOCK", "" },
        { "catdemo/stock", "" },
        { "CatDemo/Stock", "" },
        { "CATDEMO/", "" },
        { "CATDEMO//STOCK", "" },
        { "CATDEMO/QTEMP/STOCK", "" },
        { "QTEMP/CATDEMO/STOCK", "" },
        { "QTEMP/CATDEMO/QTEMP/STOCK", "" },
        { "*LIBL/CATDEMO/STOCK", "" },
        { "QTEMP/STOCK CATDEMO/STOCK", "" },
        { "CATDEMO\\n/\\tSTOCK", "" },
        { "*LIBL/STOCK", "*LIBL/STOCK" },
        { "STOCK", "*LIBL/STOCK" },
        { " QTEMP / STOCK ", "QTEMP/STOCK" },
        { "/STOCK", "/STOCK" },
        { "\\\"CATDEMO\\\"/STOCK", "\"CATDEMO\"/STOCK" },
        { "CATDEMOX/STOCK", "CATDEMOX/STOCK" },
    };
    for (const auto &c : cases) {
        const QString call
            = QStringLiteral("select qsys.cmd_override('x', 'OVRDBF', '{\"FILE\": \"F\", \"TOFILE\": \"%1\"}')")
                  .arg(QString::fromLatin1(c.tofile));
        const bool ran = guest.exec(call);
        const std::string what = call.toStdString() + ": " + (ran ? "it ran" : guest.lastError().toStdString());
        if (!*c.reads) {
            EXPECT_FALSE(ran) << what;
            EXPECT_TRUE(guest.lastError().contains(QLatin1String("CPF9820 Not authorized to use library"))) << what;
            continue;
        }
        EXPECT_TRUE(ran) << what;
        const auto rows = guest.query(QStringLiteral("select tolib || '/' || tofile, qsys.lib_refused(tolib) from "
                                                     "qsysjob.overrides where job = pg_backend_pid() and file = 'F'"));
        ASSERT_EQ(rows.size(), 1) << what;
        EXPECT_EQ(rows.constFirst().value(0).toString(), QString::fromLatin1(c.reads)) << what;
        EXPECT_FALSE(rows.constFirst().value(1).toBool()) << what;
        EXPECT_TRUE(guest.exec(QStringLiteral("select qsys.cmd_override('x', 'DLTOVR', '{\"FILE\": \"F\"}')")))
            << guest.lastError().toStdString();
    }
}

// Every command function that takes JOB (qsys.cl_values, kind 'job') acts on
// the calling job only: given another job, by keyword or by position, it
// refuses it as QCMDEXC does, also when the user calls it directly.
TEST_F(DevhostTest, ACommandFunctionGivenAnotherJobRefusesIt)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;
    ASSERT_TRUE(m_db->exec(qcmdexc(QStringLiteral("SNDMSG MSG('the other job')")))) << m_db->lastError().toStdString();
    const QString other = m_db->scalar(QStringLiteral("select jobnumber || '/' || rtrim(jobuser) || '/' || "
                                                      "rtrim(jobname) from qsysjob.jobs where job = pg_backend_pid()"))
                              .toString();
    ASSERT_EQ(other.count(QLatin1Char('/')), 2) << m_db->lastError().toStdString();
    ASSERT_TRUE(guest.exec(qcmdexc(QStringLiteral("SNDMSG MSG('the guest''s job')"))))
        << guest.lastError().toStdString();
    const QString refusal = QStringLiteral("CPF1344 Not authorized to control job %1").arg(other);
    const struct
    {
        const char *call; // %1 the other job
        QString refusal;
    } cases[] = {
        { "select qsys.set_jobattr('x', 'CHGJOB', '{\"JOB\": \"%1\", \"DFTWAIT\": \"5\"}')", refusal },
        { "select qsys.set_jobattr('x', 'CHGJOB', '{\"#1\": \"%1\", \"DFTWAIT\": \"5\"}')", refusal },
        { "select qsys.set_jobattr('x', 'CHGQRYA', '{\"JOB\": \"%1\", \"QRYTIMLMT\": \"5\"}')", refusal },
        { "select qsys.set_jobattr('x', 'CHGQRYA', '{\"#1\": \"%1\", \"QRYTIMLMT\": \"5\"}')", refusal },
        { "select qsys.cmd_dspjoblog('x', '{\"JOB\": \"%1\", \"OUTPUT\": \"*OUTFILE\", \"OUTFILE\": \"QTEMP/GJL\"}')",
            refusal },
        { "select qsys.cmd_dspjoblog('x', '{\"#1\": \"%1\", \"OUTPUT\": \"*OUTFILE\", \"OUTFILE\": \"QTEMP/GJL\"}')",
            refusal },
        { "select qsys.set_jobattr('x', 'CHGJOB', '{\"JOB\": \"999999/NOONE/NOJOB\", \"DFTWAIT\": \"5\"}')",
            QStringLiteral("CPF1070 Job 999999/NOONE/NOJOB not found.") },
        // The caller's own job, by "*" or by its name.
        { "select qsys.set_jobattr('x', 'CHGJOB', '{\"JOB\": \"*\", \"DFTWAIT\": \"60\"}')", QString() },
        { "select qsys.cmd_dspjoblog('x', '{\"JOB\": \"*\", \"OUTPUT\": \"*OUTFILE\", \"OUTFILE\": \"QTEMP/GJL\"}')",
            QString() },
    };
    for (const auto &c : cases) {
        const QString call = QString::fromLatin1(c.call).contains(QLatin1String("%1"))
            ? QString::fromLatin1(c.call).arg(other)
            : QString::fromLatin1(c.call);
        const bool ran = guest.exec(call);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(ran) << call.toStdString() << ": " << guest.lastError().toStdString();
        } else {
            EXPECT_FALSE(ran) << call.toStdString();
            EXPECT_TRUE(guest.lastError().contains(c.refusal))
                << call.toStdString() << ": " << guest.lastError().toStdString();
        }
    }
    // Nothing of the refused calls was taken for the guest's own job.
    EXPECT_EQ(column(guest.query(QStringLiteral("select attr || '=' || value from qsysjob.jobattr where job = "
                                                "pg_backend_pid() order by 1"))),
        QStringList({ QStringLiteral("DFTWAIT=60") }));
    const QStringList log = column(guest.query(QStringLiteral("select qmhmsg from gjl")));
    EXPECT_TRUE(log.contains(QLatin1String("the guest's job"))) << guest.lastError().toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("the other job")));
}

// Every routine of the stand-in's libraries is the users' to run only where
// qsys.user_routines lists it (QCMDEXC and its commands, the front end's
// entries, the catalog views' helpers ...): the guest may run exactly those,
// by their grants, whoever would call them; none of the stand-in's helpers
// that run a text, look into the catalog for the guards or claim a name, nor
// dblink. The list names no routine that is not there.
TEST_F(DevhostTest, EveryRoutineOfTheStandInIsTheUsersOnlyWhereListed)
{
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const auto rows = guest->query(QStringLiteral(
        "select p.oid::regprocedure::text, pg_catalog.has_function_privilege(p.oid, 'EXECUTE'), exists (select 1 "
        "from qsys.user_routines u where u.lib = n.nspname and u.name in (p.proname, '*')) from pg_catalog.pg_proc p "
        "join pg_catalog.pg_namespace n on n.oid = p.pronamespace where n.nspname in ('qsys', 'qsys2', 'qtemp', "
        "'qiws', 'qusrsys', 'sysibm', 'syscat', 'kestlib', 'qsysjob', 'public') order by 1"));
    ASSERT_GT(rows.size(), 500) << guest->lastError().toStdString();
    QStringList unlisted;
    QStringList withheld;
    int runnable = 0;
    for (const auto &row : rows) {
        const bool may = row.value(1).toBool() || row.value(1).toString() == QLatin1String("1");
        const bool listed = row.value(2).toBool() || row.value(2).toString() == QLatin1String("1");
        runnable += may ? 1 : 0;
        if (may && !listed)
            unlisted << row.value(0).toString();
        if (!may && listed)
            withheld << row.value(0).toString();
    }
    EXPECT_EQ(unlisted, QStringList()) << "the guest may run routines the list leaves out";
    EXPECT_EQ(withheld, QStringList()) << "the guest may not run listed routines";
    EXPECT_GT(runnable, 400);
    // The helpers of the reach guard, the claim on a system name and dblink among them.
    for (const char *helper :
        { "qsys.object_trees(oid,oid)", "qsys.claim_sysname(oid,text)", "qsysjob.dblink_exec(text,text)" }) {
        bool found = false;
        for (const auto &row : rows)
            if (row.value(0).toString() == QLatin1String(helper)) {
                found = true;
                EXPECT_FALSE(row.value(1).toBool() || row.value(1).toString() == QLatin1String("1")) << helper;
            }
        EXPECT_TRUE(found) << helper;
    }
    EXPECT_EQ(
        guest
            ->scalar(QStringLiteral("select count(*) from qsys.user_routines u where u.name <> '*' and not exists "
                                    "(select 1 from pg_catalog.pg_proc p where p.pronamespace = "
                                    "u.lib::regnamespace and p.proname = u.name)"))
            .toInt(),
        0);
}
