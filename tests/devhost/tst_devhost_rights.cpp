// What a second user of the AS/400 host stand-in may do: its commands and the
// functions that run as their owner check that user's own rights, and the job
// store shows and changes only what is the user's.
#include "DevhostTest.h"

#include <memory>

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
    // In the libraries refused above: other tests make a GSRC of their own in their own libraries meanwhile.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                          "on n.oid = c.relnamespace where c.relname = 'gsrc' and n.nspname in "
                                          "('qsys2', 'sysibm', 'information_schema', 'demolib', lower('%1'))")
                               .arg(m_lib))
                  .toInt(),
        0);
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
    // The guest's library is the guest's to drop.
    EXPECT_TRUE(guest->exec(QStringLiteral("drop schema %1 cascade").arg(own))) << guest->lastError().toStdString();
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
