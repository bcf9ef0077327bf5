// What a second user of the AS/400 host stand-in may do: its commands and the
// functions that run as their owner check that user's own rights, and the job
// store shows and changes only what is the user's.
#include "DevhostTest.h"

#include <QRegularExpression>

#include <memory>
#include <string>

// A second user, who owns nothing of the host's, works in its own library only:
// the commands check the user's rights, not those of the stand-in's superuser.
TEST_F(DevhostTest, CommandsOnALibraryCheckTheUsersOwnRights)
{
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    ASSERT_FALSE(guestUid.isEmpty()) << "devhost/start names no second user in "
                                     << OdbcTestEnv::hostEnvFile().toStdString();
    OdbcExec guest(guestConnectionString());
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    const QString own = m_lib + QLatin1Char('G');
    guest.exec(QStringLiteral("drop schema if exists %1 cascade").arg(own));
    ASSERT_TRUE(guest.exec(QStringLiteral("create schema %1").arg(own))) << guest.lastError().toStdString();
    createObjects();
    // The library is the guest's to use, its files and source files are not:
    // the commands refuse them by the file's rights. A library the guest may
    // not use is refused before any of its files is looked at.
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"").arg(m_lib, guestUid)))
        << m_db->lastError().toStdString();
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    for (const QString &command :
        { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"), QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)") })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();

    const struct
    {
        QString command;
        QString lib;
        QString object;
    } denied[] = {
        { QStringLiteral("CRTSRCPF FILE(QSYS2/GSRC)"), QStringLiteral("QSYS2"), QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(SYSIBM/GSRC) RCDLEN(100)"), QStringLiteral("SYSIBM"), QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(INFORMATION_SCHEMA/GSRC)"), QStringLiteral("INFORMATION_SCHEMA"),
            QStringLiteral("GSRC") },
        { QStringLiteral("CRTSRCPF FILE(%1/GSRC)").arg(m_lib), m_lib, QStringLiteral("GSRC") },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(GUEST)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("RMVM FILE(%1/SRC) MBR(KEEP)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("DLTF FILE(%1/SRC)").arg(m_lib), m_lib, QStringLiteral("SRC") },
        { QStringLiteral("DLTF FILE(%1/ITEM)").arg(m_lib), m_lib, QStringLiteral("ITEM") },
        { QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(%1/SRC) FROMMBR(A) TOMBR(KEEP) MBROPT(*REPLACE)").arg(m_lib),
            m_lib, QStringLiteral("SRC") },
        { QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(QTEMP/MINE) FROMMBR(KEEP) TOMBR(A) MBROPT(*REPLACE)").arg(m_lib),
            m_lib, QStringLiteral("SRC") },
        { QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(GUEST)"), QStringLiteral("DEMOLIB"), QString() },
        { QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"), QStringLiteral("DEMOLIB"), QString() },
        { QStringLiteral("DLTF FILE(DEMOLIB/QCLSRC)"), QStringLiteral("DEMOLIB"), QString() },
    };
    for (const auto &c : denied) {
        EXPECT_FALSE(guest.exec(qcmdexc(c.command))) << c.command.toStdString();
        const QString expected = c.object.isEmpty()
            ? QStringLiteral("CPF9820 Not authorized to use library %1.").arg(c.lib)
            : QStringLiteral("CPF2189 Not authorized to object %1 in library %2 type *FILE.").arg(c.object, c.lib);
        EXPECT_TRUE(guest.lastError().contains(expected))
            << c.command.toStdString() << ": " << guest.lastError().toStdString();
    }
    // Nor do the stand-in's own functions, called directly, create anything for the user.
    EXPECT_FALSE(guest.exec(QStringLiteral("select qsys.create_srcpf('QSYS2', 'GSRC')")));
    EXPECT_FALSE(guest.exec(QStringLiteral("select qsys.add_member('DEMOLIB', 'QSQLSRC', 'GUEST', '', 'SQL')")));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_class where relname = 'gsrc'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.members where mbr = 'GUEST'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from demolib.qsqlsrc")).toInt() > 0, true);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from %1.item").arg(m_lib)).toInt(), 3);
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mbr from qsysjob.members where job = 0 and lib = '%1' and "
                                                "file = 'SRC'")
                                     .arg(m_lib))),
        QStringList({ "KEEP" }));

    // In its own library the user creates, fills and deletes a source file, which it owns.
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(%1/GSRC) TEXT('mine')").arg(own),
             QStringLiteral("ADDPFM FILE(%1/GSRC) MBR(A)").arg(own) })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();
    ASSERT_TRUE(guest.exec(QStringLiteral("insert into %1.gsrc values (1, 0, 'select 1')").arg(own)))
        << guest.lastError().toStdString();
    EXPECT_EQ(guest.scalar(QStringLiteral("select trim(srcdta) from %1.gsrc").arg(own)).toString(), "select 1");
    // Read by the user: the catalog shows a library to those who may use it.
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select trim(table_owner) from qsys2.systables where table_schema = '%1' "
                                         "and table_name = 'GSRC'")
                              .arg(own))
                  .toString(),
        guestUid.toUpper());
    // The library's owner may not change the user's file either, given the library.
    ASSERT_TRUE(guest.exec(QStringLiteral("grant usage on schema %1 to \"%2\"")
                               .arg(own, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID")))))
        << guest.lastError().toStdString();
    EXPECT_FALSE(m_db->exec(qcmdexc(QStringLiteral("RMVM FILE(%1/GSRC) MBR(A)").arg(own))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF2189"))) << m_db->lastError().toStdString();
    for (const QString &command :
        { QStringLiteral("RMVM FILE(%1/GSRC) MBR(A)").arg(own), QStringLiteral("DLTF FILE(%1/GSRC)").arg(own) })
        EXPECT_TRUE(guest.exec(qcmdexc(command))) << command.toStdString() << ": " << guest.lastError().toStdString();
    EXPECT_TRUE(guest.exec(QStringLiteral("drop schema %1 cascade").arg(own))) << guest.lastError().toStdString();
}

// The job store and the catalog tables are the host's own: a user changes them only
// through the commands, which check that user's rights and touch only the user's job.
TEST_F(DevhostTest, AUserWritesTheJobStoreOnlyThroughTheCommandsAndOnlyForItsOwnJob)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;

    // The other job: the program's user, with a log, an attribute and an override of its own.
    run(QStringLiteral("SNDMSG MSG('mine')"));
    run(QStringLiteral("CHGJOB INQMSGRPY(*RQD)"));
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST) OVRSCOPE(*JOB)"));
    const QString other = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(other.isEmpty());
    const QStringList before = jobStore(other);
    ASSERT_FALSE(before.at(0).startsWith(QLatin1String("0:")));
    ASSERT_FALSE(before.at(5).startsWith(QLatin1String("0:")));

    const QString refused[] = {
        // Source members of a library the user may not use.
        QStringLiteral("update qsysjob.srcdata set srcdta = 'drop table demolib.customer' where lib = 'DEMOLIB'"),
        QStringLiteral("insert into qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdta) "
                       "values (0, 'DEMOLIB', 'QSQLSRC', 'CUSTLIST', 99, 'x')"),
        QStringLiteral("delete from qsysjob.members where lib = 'DEMOLIB'"),
        QStringLiteral("delete from qsysjob.srcpf where lib = 'DEMOLIB'"),
        QStringLiteral("insert into demolib.qsqlsrc values (99, 0, 'x')"),
        QStringLiteral("select qsys.cmd_member('ADDPFM', 'ADDPFM', '{\"FILE\": \"DEMOLIB/QSQLSRC\", \"MBR\": \"G\"}')"),
        QStringLiteral("select qsys.cmd_dltf('DLTF', '{\"FILE\": \"DEMOLIB/QSQLSRC\"}')"),
        QStringLiteral("select qsys.cmd_override('OVRDBF', 'OVRDBF', '{\"FILE\": \"QSQLSRC\", \"TOFILE\": "
                       "\"DEMOLIB/QSQLSRC\", \"MBR\": \"ORDSUM\"}')"),
        QStringLiteral("select qsys.add_member('DEMOLIB', 'QSQLSRC', 'G', '', 'SQL')"),
        // A Query/400 definition.
        QStringLiteral("update qsysjob.qrydfn set qmsource = array['SELECT 1']"),
        QStringLiteral("insert into qsysjob.qrydfn (lib, name, qmsource) values ('DEMOLIB', 'EVIL', array['x'])"),
        QStringLiteral("select qsys.cmd_rtvqm('RTVQMQRY', 'RTVQMQRY', '{\"QMQRY\": \"DEMOLIB/CUSTQRY\", "
                       "\"SRCFILE\": \"DEMOLIB/QSQLSRC\", \"SRCMBR\": \"CUSTLIST\", \"ALWQRYDFN\": \"*YES\"}')"),
        // Another job's file override, user, attributes and log.
        QStringLiteral("insert into qsysjob.overrides values (%1, 'CUSTOMER', 'DEMOLIB', 'QSQLSRC', 'ORDSUM')")
            .arg(other),
        QStringLiteral("update qsysjob.overrides set mbr = 'ORDSUM'"),
        QStringLiteral("update qsysjob.jobs set jobuser = 'QSECOFR'"),
        QStringLiteral("delete from qsysjob.jobattr"),
        QStringLiteral("delete from qsysjob.joblog"),
        QStringLiteral("update qsysjob.joblog set msgtext = 'forged'"),
        QStringLiteral("insert into qsysjob.joblog (job, msgid, msgtype, msgtext) "
                       "values (%1, 'CPF9898', '*INFO', 'forged')")
            .arg(other),
        // The catalog's own tables.
        QStringLiteral("insert into qsys.dds_files values ('DEMOLIB', 'CUSTOMER', 'PF')"),
        QStringLiteral("update qsys.routine_attr set result_sets = 9"),
        QStringLiteral("delete from qsys.parm_attr"),
    };
    for (const QString &sql : refused)
        EXPECT_FALSE(guest.exec(sql)) << sql.toStdString();
    // Nor through the commands, into or out of a library the user may not use.
    const QString deniedCommands[] = {
        QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(DEMOLIB/QSQLSRC) ALWQRYDFN(*YES)"),
        QStringLiteral("CPYF FROMFILE(DEMOLIB/QSQLSRC) TOFILE(QTEMP/MINE) FROMMBR(CUSTLIST) TOMBR(A) "
                       "MBROPT(*REPLACE)"),
        QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(DEMOLIB/QSQLSRC) FROMMBR(A) TOMBR(CUSTLIST) "
                       "MBROPT(*REPLACE)"),
        QStringLiteral("OVRDBF FILE(CUSTOMER) TOFILE(DEMOLIB/CUSTOMER)"),
    };
    for (const QString &command :
        { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"), QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)") })
        ASSERT_TRUE(guest.exec(qcmdexc(command))) << guest.lastError().toStdString();
    for (const QString &command : deniedCommands) {
        EXPECT_FALSE(guest.exec(qcmdexc(command))) << command.toStdString();
        EXPECT_TRUE(guest.lastError().contains(QLatin1String("CPF9820 Not authorized to use library DEMOLIB.")))
            << command.toStdString() << ": " << guest.lastError().toStdString();
    }

    // What the user may do, it does to its own job only.
    const QString own[] = {
        QStringLiteral("select qsys.log_message('CPF9898', '*INFO', 0, 'from the guest')"),
        QStringLiteral("select qsys.set_jobattr('STRDBG', 'STRDBG', '{\"UPDPROD\": \"*YES\"}')"),
        QStringLiteral("select qsys.cmd_override('OVRDBF', 'OVRDBF', '{\"FILE\": \"QSQLSRC\", \"TOFILE\": "
                       "\"QTEMP/MINE\", \"MBR\": \"A\"}')"),
        qcmdexc(QStringLiteral("OVRDBF FILE(CUSTOMER) TOFILE(QTEMP/MINE)")),
        qcmdexc(QStringLiteral("CHGJOB INQMSGRPY(*DFT)")),
        qcmdexc(QStringLiteral("DLTOVR FILE(*ALL)")),
        qcmdexc(QStringLiteral("SNDMSG MSG('guest was here')")),
    };
    for (const QString &sql : own)
        EXPECT_TRUE(guest.exec(sql)) << sql.toStdString() << ": " << guest.lastError().toStdString();
    EXPECT_GE(guest
                  .scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() "
                                         "and msgtext in ('from the guest', 'guest was here')"))
                  .toInt(),
        2);

    EXPECT_EQ(jobStore(other), before);
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select jobuser from qsysjob.jobs where job = %1").arg(other)).toString().trimmed(),
        "OMBRIX");
}

// The functions that run as the stand-in's superuser must not take a user's
// temporary views for the catalog: a guest with its own pg_stat_activity,
// pg_class and pg_namespace still purges no other job, changes no library it
// has no rights on, and does to its own job what the commands promise.
TEST_F(DevhostTest, FunctionsRunningAsTheirOwnerIgnoreTheUsersTemporaryCatalogViews)
{
    // Every such function in SQL names the temporary schema last on its path;
    // those in C (dblink's) look no names up, and no user may call them.
    EXPECT_EQ(column(m_db->query(QStringLiteral(
                  "select p.oid::regprocedure::text from pg_catalog.pg_proc p join pg_catalog.pg_language l on "
                  "l.oid = p.prolang where p.prosecdef and l.lanname in ('sql', 'plpgsql') and not exists "
                  "(select 1 from unnest(p.proconfig) c where c ~ '^search_path=.*pg_temp$') order by 1"))),
        QStringList())
        << m_db->lastError().toStdString();
    EXPECT_EQ(column(m_db->query(QStringLiteral("select p.oid::regprocedure::text from pg_catalog.pg_proc p where "
                                                "p.prosecdef and has_function_privilege(session_user, p.oid, "
                                                "'EXECUTE') and p.prolang not in (select oid from "
                                                "pg_catalog.pg_language where lanname in ('sql', 'plpgsql'))"))),
        QStringList())
        << m_db->lastError().toStdString();

    // The program user's job, with a log, an override, a QTEMP source file and an attribute.
    run(QStringLiteral("SNDMSG MSG('mine')"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/KEEP)"));
    run(QStringLiteral("ADDPFM FILE(QTEMP/KEEP) MBR(A)"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into QTEMP.KEEP values (1, 0, 'kept')")));
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(ORDSUM) OVRSCOPE(*JOB)"));
    run(QStringLiteral("CHGJOB INQMSGRPY(*RQD)"));
    // A library the guest may use, with a source file it may not change.
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"")
                               .arg(m_lib, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    const QString other = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    const QStringList before = jobStore(other);
    const QString library = m_db->scalar(QStringLiteral("select count(*) || ':' || md5(string_agg(x::text, '|' order "
                                                        "by x::text)) from qsysjob.members x where job = 0 and lib = "
                                                        "'%1'")
                                             .arg(m_lib))
                                .toString();

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString own = m_lib + QLatin1Char('G');
    m_extraLibs << own;
    guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(own));
    ASSERT_TRUE(guest->exec(QStringLiteral("create schema %1").arg(own))) << guest->lastError().toStdString();
    // Before the guest's job starts: a pg_stat_activity that lists only the guest,
    // a pg_namespace in which the guest's own library has the name of the
    // program user's (which the guest may use but not change) and DEMOLIB's,
    // and a pg_class in which the guest owns every file.
    const QStringList views = {
        QStringLiteral("create temp view pg_stat_activity as select pg_backend_pid() as pid, "
                       "(select backend_start from pg_catalog.pg_stat_activity where pid = pg_backend_pid()) "
                       "as backend_start"),
        QStringLiteral("create temp view pg_namespace as select oid, case when nspname = lower('%1') then "
                       "lower('%2')::name when nspname in (lower('%2'), 'demolib') then (nspname || '_hidden')::name "
                       "else nspname end as nspname, nspowner, nspacl from pg_catalog.pg_namespace")
            .arg(own, m_lib),
        QStringLiteral("create temp view pg_class as select oid, relname, relnamespace, relkind, relacl, "
                       "(select oid from pg_catalog.pg_roles where rolname = current_user) as relowner "
                       "from pg_catalog.pg_class"),
    };
    ASSERT_TRUE(guest->execAll(views)) << guest->lastError().toStdString();

    // Nothing of DEMOLIB (which the guest may not use) or of the program
    // user's library changes, through any command that checks rights.
    const struct
    {
        QString command;
        const char *message;
    } denied[] = {
        { QStringLiteral("CRTSRCPF FILE(DEMOLIB/EVIL)"), "CPF9820 Not authorized to use library DEMOLIB." },
        { QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(EVIL)"), "CPF9820" },
        { QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"), "CPF9820" },
        { QStringLiteral("DLTF FILE(DEMOLIB/QCLSRC)"), "CPF9820" },
        { QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(DEMOLIB/QSQLSRC) SRCMBR(CUSTLIST) ALWQRYDFN(*YES)"),
            "CPF9820" },
        { QStringLiteral("CPYF FROMFILE(DEMOLIB/QSQLSRC) TOFILE(QTEMP/MINE) FROMMBR(CUSTLIST) TOMBR(A) "
                         "MBROPT(*REPLACE)"),
            "CPF9820" },
        { QStringLiteral("CRTSRCPF FILE(%1/EVIL)").arg(m_lib), "CPF2189" },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(EVIL)").arg(m_lib), "CPF2189" },
        { QStringLiteral("RMVM FILE(%1/SRC) MBR(KEEP)").arg(m_lib), "CPF2189" },
        { QStringLiteral("DLTF FILE(%1/SRC)").arg(m_lib), "CPF2189" },
        { QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(QTEMP/MINE) FROMMBR(KEEP) TOMBR(A) MBROPT(*REPLACE)").arg(m_lib),
            "CPF2189" },
    };
    ASSERT_TRUE(guest->exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)")))) << guest->lastError().toStdString();
    for (const auto &c : denied) {
        EXPECT_FALSE(guest->exec(qcmdexc(c.command))) << c.command.toStdString();
        EXPECT_TRUE(guest->lastError().contains(QLatin1String(c.message)))
            << c.command.toStdString() << ": " << guest->lastError().toStdString();
    }
    EXPECT_FALSE(guest->exec(QStringLiteral("select qsys.create_srcpf('DEMOLIB', 'EVIL')")));
    EXPECT_FALSE(guest->exec(QStringLiteral("select qsys.create_srcpf('%1', 'EVIL')").arg(m_lib)));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) || ':' || md5(string_agg(x::text, '|' order by x::text)) "
                                          "from qsysjob.members x where job = 0 and lib = '%1'")
                               .arg(m_lib))
                  .toString(),
        library);

    // What the guest may do it does, to its own job only.
    const QString commands[] = {
        QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)"),
        QStringLiteral("OVRDBF FILE(MINE) TOFILE(QTEMP/MINE) MBR(A) OVRSCOPE(*JOB)"),
        QStringLiteral("CPYF FROMFILE(QTEMP/MINE) TOFILE(QTEMP/MINE) FROMMBR(A) TOMBR(B) MBROPT(*REPLACE)"),
        QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/LOG)"),
        QStringLiteral("CHGJOB INQMSGRPY(*DFT)"),
        QStringLiteral("STRDBG UPDPROD(*YES)"),
        QStringLiteral("ENDDBG"),
        QStringLiteral("DLTOVR FILE(*ALL)"),
        QStringLiteral("DLTF FILE(QTEMP/LOG)"),
        QStringLiteral("call KESTLIB/WYKrCUSP"),
    };
    for (const QString &command : commands)
        EXPECT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    EXPECT_TRUE(guest->exec(QStringLiteral("insert into QTEMP.MINE values (1, 0, 'guest line')")))
        << guest->lastError().toStdString();
    EXPECT_EQ(guest->scalar(QStringLiteral("select trim(srcdta) from QTEMP.MINE")).toString(), "guest line");
    EXPECT_FALSE(guest->query(QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','x','000000',0)}")).isEmpty())
        << guest->lastError().toStdString();

    EXPECT_EQ(jobStore(other), before) << "the guest changed the program user's job or DEMOLIB";
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_class where relname = 'evil'")).toInt(), 0);
    // A save through the override still goes into the member it names.
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into QTEMP.KEEP values (2, 0, 'saved')")));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select rtrim(srcdta) from QTEMP.KEEP order by srcseq"))),
        QStringList({ "kept", "saved" }));
}

// The guest, with no rights on DEMOLIB, reads neither its source lines and
// members nor the program user's job log; each user still reads its own.
TEST_F(DevhostTest, AUserReadsOnlySourceItMayUseAndTheLogsOfItsOwnJobs)
{
    run(QStringLiteral("SNDMSG MSG('private to the program user')"));
    const QString number = m_db->scalar(QStringLiteral("select jobnumber from qsysjob.jobs where job = "
                                                       "pg_backend_pid()"))
                               .toString();
    const QString key = m_db->scalar(QStringLiteral("select max(msgkey) from qsysjob.joblog where job = "
                                                    "pg_backend_pid() and msgtext = 'private to the program user'"))
                            .toString();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_FALSE(key.isEmpty());

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString none[] = {
        QStringLiteral("select count(*) from qsysjob.srcdata where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.members where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.qrydfn where lib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'private to the program user'"),
        QStringLiteral("select count(*) from kestlib.wykrjobl('QZDASOINIT', '%1', '%2', 0) "
                       "where msghelp = 'private to the program user'")
            .arg(user().toUpper(), number),
        QStringLiteral("select count(*) from kestlib.wykrjobm('QZDASOINIT', '%1', '%2', %3)")
            .arg(user().toUpper(), number, key),
    };
    for (const QString &sql : none)
        EXPECT_EQ(guest->scalar(sql).toString(), "0") << sql.toStdString() << " " << guest->lastError().toStdString();
    EXPECT_FALSE(guest->exec(
        qcmdexc(QStringLiteral("RUNSQLSTM SRCFILE(DEMOLIB/QSQLSRC) SRCMBR(CUSTLIST) COMMIT(*NONE) NAMING(*SYS)"))));
    // Its own QTEMP source and log it reads.
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"),
             QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(A)"), QStringLiteral("SNDMSG MSG('the guest''s own')") })
        ASSERT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    ASSERT_TRUE(guest->exec(QStringLiteral("insert into QTEMP.MINE values (1, 0, 'own line')")));
    EXPECT_EQ(
        guest->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where job = pg_backend_pid()")).toString(),
        "1");
    EXPECT_EQ(guest->scalar(QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'the guest''s own'"))
                  .toString(),
        "1");
    // Nor does the program user read the guest's QTEMP or log.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where srcdta = 'own line'")).toString(), "0");
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.joblog where msgtext = 'the guest''s own'"))
                  .toString(),
        "0");

    // The program user reads DEMOLIB's lines, and the log of its other connection.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select count(*) from qsysjob.srcdata where lib = 'DEMOLIB'")).toInt() > 0, true);
    EXPECT_EQ(
        column(m_db->query(QStringLiteral("select rtrim(srcdta) from demolib.qsqlsrc order by srcseq"))).size(), 3);
    OdbcExec second(connectionString());
    EXPECT_EQ(second
                  .scalar(QStringLiteral("select count(*) from kestlib.wykrjobl('QZDASOINIT', '%1', '%2', 0) "
                                         "where msghelp = 'private to the program user'")
                              .arg(user().toUpper(), number))
                  .toString(),
        "1")
        << second.lastError().toStdString();
    EXPECT_EQ(second.scalar(QStringLiteral("select count(*) from kestlib.wykrjobm('QZDASOINIT', '', '', %1)").arg(key))
                  .toString(),
        "1");
}

// Nor does a user see another user's file overrides, job attributes or QTEMP
// files, while each sees those of its own jobs.
TEST_F(DevhostTest, AUserSeesTheOverridesAttributesAndQtempFilesOfItsOwnJobsOnly)
{
    // One line naming what the job store shows the connection of a job's state;
    // "seen:" alone when it shows nothing, empty when the query failed.
    auto seen = [](OdbcExec &db, const QString &job) {
        return db
            .scalar(QStringLiteral(
                "select 'seen:' || coalesce(string_agg(x, ', ' order by x), '') from ("
                "select 'override ' || file || ' ' || tolib || '/' || tofile || ' ' || coalesce(mbr, '') as x "
                "from qsysjob.overrides where job = %1 "
                "union all select 'attribute ' || attr || ' ' || coalesce(value, '') from qsysjob.jobattr "
                "where job = %1 "
                "union all select 'qtemp ' || name || ' ' || fmt from qsysjob.qtemp_files where job = %1 "
                "union all select 'source file ' || lib || '/' || file from qsysjob.srcpf where job = %1) s")
                        .arg(job))
            .toString();
    };
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(ORDSUM) OVRSCOPE(*JOB)"));
    run(QStringLiteral("CHGQRYA QRYTIMLMT(77)"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/PRIVSRC)"));
    const QString mine = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(mine.isEmpty());
    const QString programJob = QStringLiteral("seen:attribute QRYTIMLMT 77, override QSQLSRC DEMOLIB/QSQLSRC "
                                              "ORDSUM, qtemp PRIVSRC src, source file QTEMP/PRIVSRC");
    EXPECT_EQ(seen(*m_db, mine), programJob) << m_db->lastError().toStdString();

    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    for (const QString &command : { QStringLiteral("CRTSRCPF FILE(QTEMP/MINE)"),
             QStringLiteral("OVRDBF FILE(MINE) TOFILE(QTEMP/MINE) MBR(A) OVRSCOPE(*JOB)"),
             QStringLiteral("CHGJOB INQMSGRPY(*DFT)") })
        ASSERT_TRUE(guest->exec(qcmdexc(command))) << command.toStdString() << ": " << guest->lastError().toStdString();
    const QString theirs = guest->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    ASSERT_FALSE(theirs.isEmpty());

    EXPECT_EQ(seen(*guest, mine), "seen:") << guest->lastError().toStdString();
    EXPECT_EQ(seen(*m_db, theirs), "seen:") << m_db->lastError().toStdString();
    EXPECT_EQ(seen(*guest, theirs),
        "seen:attribute INQMSGRPY *DFT, override MINE QTEMP/MINE A, qtemp MINE src, source file QTEMP/MINE")
        << guest->lastError().toStdString();
    // The program user's other connection is another job of the same user.
    OdbcExec second(connectionString());
    EXPECT_EQ(seen(second, mine), programJob) << second.lastError().toStdString();
    // And the commands of the job still find its own override and QTEMP files.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select rtrim(srcdta) from demolib.qsqlsrc order by srcseq limit 1")).toString(),
        "SELECT ORDER_NO, SUM(AMOUNT)");
    run(QStringLiteral("DSPFD FILE(QTEMP/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/ATTRS)"));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select rtrim(phfile) from QTEMP.ATTRS order by 1"))),
        QStringList({ "PRIVSRC" }))
        << m_db->lastError().toStdString();
}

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
        // Gives back the text rewritten, touching no library.
        { "qsys.runsqlstm_statements(text)",
            QStringLiteral("select qsys.runsqlstm_statements('SELECT 1 FROM CATDEMO.SHIPMENT; VALUES 2')"), QString() },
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
