// The AS/400 host stand-in's command processor refusing what it must and the
// creation and change times its catalog and commands give, seen through ODBC.
#include "DevhostCommandsTest.h"
#include "TransactionJob.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <memory>

// Every command that names a library refuses one the user may not use, as
// the catalog refuses it, before it reads or changes anything there: no
// outfile made, no member, override or file touched. The library's owner runs
// the same commands.
TEST_F(DevhostCommandsTest, CommandsRefuseALibraryTheUserMayNotUse)
{
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("create table %1.part (id integer primary key, note varchar(20))").arg(m_lib),
        QStringLiteral("insert into %1.part values (1, 'theirs')").arg(m_lib),
    })) << m_db->lastError().toStdString();
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into %1.src values (1, 0, 'the owner''s line')").arg(m_lib)))
        << m_db->lastError().toStdString();
    OdbcExec guest(guestConnectionString());
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    ASSERT_TRUE(guest.exec(hostCommand(QStringLiteral("CRTSRCPF FILE(QTEMP/MINE) RCDLEN(92)"))))
        << guest.lastError().toStdString();
    ASSERT_TRUE(guest.exec(hostCommand(QStringLiteral("ADDPFM FILE(QTEMP/MINE) MBR(M)"))))
        << guest.lastError().toStdString();

    const struct
    {
        const char *command;
        bool ownerRuns; // reads only: the owner runs it as well
    } commands[] = {
        { "DSPFD FILE(%1/*ALL) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FDALL)", true },
        { "DSPFD FILE(%1/PART) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/FDPART)", true },
        { "DSPFD FILE(%1/SRC) TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FDMBR)", true },
        { "DSPFD FILE(QSYS2/*ALL) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(%1/FDOUT)", false },
        { "DSPDBR FILE(%1/PART) OUTPUT(*OUTFILE) OUTFILE(QTEMP/DBR)", true },
        { "DSPOBJD OBJ(%1/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/OBJD)", true },
        { "DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(%1/JOBLOG)", false },
        { "OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(KEEP)", true },
        { "ADDPFM FILE(%1/SRC) MBR(GUEST)", false },
        { "RMVM FILE(%1/SRC) MBR(KEEP)", false },
        { "CRTSRCPF FILE(%1/GSRC) RCDLEN(92)", false },
        { "DLTF FILE(%1/PART)", false },
        { "CRTDUPOBJ OBJ(PART) FROMLIB(%1) OBJTYPE(*FILE) TOLIB(QTEMP)", false },
        { "CRTDUPOBJ OBJ(MINE) FROMLIB(QTEMP) OBJTYPE(*FILE) TOLIB(%1)", false },
        { "CHGQRYA QRYOPTLIB(%1)", false },
        { "CHGJOB OUTQ(%1/OUTQ)", true },
        { "CHGJOB JOBQ(%1/JOBQ)", false },
        { "CHGJOB SRTSEQ(%1/SEQ)", false },
        { "STRDBG PGM(%1/PGM)", false },
        { "STRDBG PGM(QTEMP/MINE %1/PGM) UPDPROD(*YES)", true },
        { "STRDBG SRVPGM(%1/SRV)", false },
        { "STRDBG UNMONPGM(%1/PGM)", false },
        { "STRDBG SRCDBGPGM(%1/PGM)", false },
        { "CPYF FROMFILE(%1/SRC) TOFILE(QTEMP/MINE) FROMMBR(KEEP) TOMBR(M) MBROPT(*REPLACE)", false },
        { "CPYF FROMFILE(QTEMP/MINE) TOFILE(%1/SRC) FROMMBR(M) TOMBR(KEEP) MBROPT(*REPLACE)", false },
        { "RTVQMQRY QMQRY(%1/QRY) SRCFILE(QTEMP/MINE) SRCMBR(Q)", false },
        { "RTVQMFORM QMFORM(%1/FRM) SRCFILE(QTEMP/MINE) SRCMBR(F)", false },
        { "RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(KEEP)", false },
        { "CALL PGM(%1/PGM)", false },
    };
    const QString refusal = QStringLiteral("CPF9820 Not authorized to use library %1.").arg(m_lib);
    for (const auto &c : commands) {
        const QString command = QString::fromLatin1(c.command).arg(m_lib);
        EXPECT_FALSE(guest.exec(hostCommand(command))) << command.toStdString();
        EXPECT_TRUE(guest.lastError().contains(refusal))
            << command.toStdString() << ": " << guest.lastError().toStdString();
        if (c.ownerRuns) {
            EXPECT_TRUE(m_db->exec(hostCommand(command)))
                << command.toStdString() << ": " << m_db->lastError().toStdString();
        }
    }
    EXPECT_FALSE(guest.exec(
        hostCommand(QStringLiteral("DSPFD FILE(CATDEMO/*ALL) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/FDCAT)"))));
    EXPECT_TRUE(guest.lastError().contains(QLatin1String("CPF9820 Not authorized to use library CATDEMO.")))
        << guest.lastError().toStdString();
    // The refused commands left nothing behind in the guest's job.
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select string_agg(name, ',' order by name) from qsysjob.qtemp_files where "
                                         "job = pg_backend_pid()"))
                  .toString(),
        "MINE");
    EXPECT_EQ(
        guest.scalar(QStringLiteral("select count(*) from qsysjob.overrides where job = pg_backend_pid()")).toInt(), 0);
    EXPECT_EQ(
        guest.scalar(QStringLiteral("select count(*) from qsysjob.jobattr where job = pg_backend_pid()")).toInt(), 0);
    EXPECT_EQ(
        guest.scalar(QStringLiteral("select count(*) from qsysjob.srcdata where job = pg_backend_pid()")).toInt(), 0);
    // Nor in the library: its file, member and line are as they were.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select note from %1.part").arg(m_lib)).toString(), "theirs");
    EXPECT_EQ(m_db->scalar(QStringLiteral("select string_agg(mbr, ',' order by mbr) from qsysjob.members where job = 0 "
                                          "and lib = '%1'")
                               .arg(m_lib))
                  .toString(),
        "KEEP");
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select trim(srcdta) from %1.src").arg(m_lib)).toString(), "the owner's line");
    // The owner's runs read the library: its files are in the outfile.
    EXPECT_GT(m_db->scalar(QStringLiteral("select count(*) from QTEMP.FDALL")).toInt(), 0)
        << m_db->lastError().toStdString();
    // Given the library, the guest's command goes on to the file's own rights.
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"")
                               .arg(m_lib, OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    EXPECT_FALSE(guest.exec(hostCommand(QStringLiteral("RMVM FILE(%1/SRC) MBR(KEEP)").arg(m_lib))));
    EXPECT_TRUE(guest.lastError().contains(QLatin1String("CPF2189"))) << guest.lastError().toStdString();
}

// The command processor refuses what the host's would, with the host's
// message, before the command changes anything; the good forms still run.
TEST_F(DevhostCommandsTest, BadCommandsAreRefusedWithTheHostsMessageAndChangeNothing)
{
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(KEEP)").arg(m_lib));
    run(QStringLiteral("CHGJOB INQMSGRPY(*DFT)"));
    // A second job of the same user.
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.connected()) << other.lastError().toStdString();
    ASSERT_TRUE(other.exec(hostCommand(QStringLiteral("CHGJOB INQMSGRPY(*SYSRPYL)"))))
        << other.lastError().toStdString();
    const QString theirs = qualifiedJob(other);
    const QString mine = qualifiedJob(*m_db);
    ASSERT_EQ(theirs.count(QLatin1Char('/')), 2) << theirs.toStdString();
    ASSERT_NE(theirs, mine);
    const QString theirPid = other.scalar(QStringLiteral("select pg_backend_pid()")).toString();

    // What a refused command must leave as it was: this job's attributes,
    // QTEMP files and members, the library's source file, and the other job's
    // attributes and log. (This job's log gets the refusal, as on the host.)
    auto state = [&] {
        return m_db
            ->scalar(QStringLiteral(
                "select concat_ws(' | ', "
                "(select string_agg(attr || '=' || value, ',' order by attr) from qsysjob.jobattr where job = "
                "pg_backend_pid()), "
                "(select string_agg(name || ':' || fmt, ',' order by name) from qsysjob.qtemp_files where job = "
                "pg_backend_pid()), "
                "(select string_agg(lib || '/' || file || '(' || mbr || ')' || changed, ',' order by lib, file, mbr) "
                "from qsysjob.members where job = pg_backend_pid() or lib = '%1'), "
                "(select string_agg(lib || '/' || file || ':' || rcdlen, ',' order by lib, file) from qsysjob.srcpf "
                "where job = pg_backend_pid() or lib = '%1'), "
                "(select string_agg(attr || '=' || value, ',' order by attr) from qsysjob.jobattr where job = %2), "
                "(select count(*) || ':' || max(msgkey) from qsysjob.joblog where job = %2))")
                         .arg(m_lib, theirPid))
            .toString();
    };
    const QString before = state();
    ASSERT_FALSE(before.isEmpty()) << m_db->lastError().toStdString();

    const struct
    {
        QString command;
        QString message;
    } refused[] = {
        // Each keyword once: the last one does not win.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/TWICE) RCDLEN(92) RCDLEN(200)"),
            QStringLiteral("CPD0012 Keyword RCDLEN appears more than once.") },
        { QStringLiteral("CHGJOB INQMSGRPY(*RQD) INQMSGRPY(*DFT)"),
            QStringLiteral("CPD0012 Keyword INQMSGRPY appears more than once.") },
        { QStringLiteral("RMVM %1/SRC KEEP MBR(KEEP)").arg(m_lib),
            QStringLiteral("CPD0012 Keyword MBR appears more than once.") },
        // Names.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/..)"),
            QStringLiteral("CPD0074 Value '..' for parameter FILE not a valid name.") },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/A B)"),
            QStringLiteral("CPD0074 Value 'A B' for parameter FILE not a valid name.") },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/)"),
            QStringLiteral("CPD0074 Value '' for parameter FILE not a valid name.") },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/ABCDEFGHIJK)"),
            QStringLiteral("CPD0031 Value 'ABCDEFGHIJK' for parameter FILE longer than 10 characters.") },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(MEMBER45678X)").arg(m_lib),
            QStringLiteral("CPD0031 Value 'MEMBER45678X' for parameter MBR longer than 10 characters.") },
        { QStringLiteral("DSPFD FILE(%1/SRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/1LIST)").arg(m_lib),
            QStringLiteral("CPD0074 Value '1LIST' for parameter OUTFILE not a valid name.") },
        // A library and an object: no third qualifier is dropped.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/T24/EXTRA)"),
            QStringLiteral("CPD0074 Value 'QTEMP/T24/EXTRA' for parameter FILE not a valid name.") },
        // A quoted name keeps its case in the message; this host keeps no such files.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/\"a b\")"),
            QStringLiteral("CPD0074 Value '\"a b\"' for parameter FILE not a valid name.") },
        // A file is created in a library or *CURLIB, never in the library list.
        { QStringLiteral("CRTSRCPF FILE(*LIBL/T11)"),
            QStringLiteral("CPD0084 Value *LIBL for FILE not valid (use a name or *CURLIB).") },
        // Texts of at most 50 characters.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/T51) TEXT('%1')").arg(QString(51, QLatin1Char('x'))),
            QStringLiteral("CPD0031 Value '%1' for parameter TEXT longer than 50 characters.")
                .arg(QString(51, QLatin1Char('x'))) },
        { QStringLiteral("ADDPFM FILE(%1/SRC) MBR(T51) TEXT('%2''s')").arg(m_lib, QString(49, QLatin1Char('x'))),
            QStringLiteral("CPD0031 Value '%1''s' for parameter TEXT longer than 50 characters.")
                .arg(QString(49, QLatin1Char('x'))) },
        // Numbers.
        { QStringLiteral("CRTSRCPF FILE(QTEMP/NEG) RCDLEN(-5)"),
            QStringLiteral("CPD0085 Value -5 for parameter RCDLEN not in range 13 to 32766.") },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/ZERO) RCDLEN(0)"),
            QStringLiteral("CPD0085 Value 0 for parameter RCDLEN not in range 13 to 32766.") },
        { QStringLiteral("CRTSRCPF FILE(QTEMP/WORD) RCDLEN(abc)"),
            QStringLiteral("CPD0058 Value 'ABC' for parameter RCDLEN not a valid number.") },
        { QStringLiteral("CHGJOB DFTWAIT(0)"),
            QStringLiteral("CPD0085 Value 0 for parameter DFTWAIT not in range 1 to 9999999.") },
        { QStringLiteral("RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(KEEP) ERRLVL(41)").arg(m_lib),
            QStringLiteral("CPD0085 Value 41 for parameter ERRLVL not in range 0 to 40.") },
        // Special values.
        { QStringLiteral("CHGJOB DFTWAIT(*IMMED)"), QStringLiteral("CPD0084 Value *IMMED for DFTWAIT not valid.") },
        { QStringLiteral("CHGJOB INQMSGRPY(*BOGUS)"),
            QStringLiteral("CPD0084 Value *BOGUS for INQMSGRPY not valid (use *SAME, *RQD, *DFT, *SYSRPYL).") },
        { QStringLiteral("RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(KEEP) COMMIT(*YES)").arg(m_lib),
            QStringLiteral(
                "CPD0084 Value *YES for COMMIT not valid (use *CHG, *UR, *CS, *ALL, *RS, *NONE, *NC, *RR).") },
        // Another job is not this one.
        { QStringLiteral("CHGJOB JOB(%1) INQMSGRPY(*RQD)").arg(theirs),
            QStringLiteral("CPF1344 Not authorized to control job %1").arg(theirs) },
        { QStringLiteral("DSPJOBLOG JOB(%1) OUTPUT(*OUTFILE) OUTFILE(QTEMP/THEIRLOG)").arg(theirs),
            QStringLiteral("CPF1344 Not authorized to control job %1").arg(theirs) },
        { QStringLiteral("CHGJOB JOB(999999/NOBODY/QZDASOINIT) INQMSGRPY(*RQD)"),
            QStringLiteral("CPF1070 Job 999999/NOBODY/QZDASOINIT not found.") },
        { QStringLiteral("DSPJOBLOG JOB(12/A/B) OUTPUT(*OUTFILE) OUTFILE(QTEMP/LOG)"),
            QStringLiteral("CPD0074 Value '12' for parameter JOB not a valid job number.") },
    };
    // This job's log lines of one message (id and the text's start).
    auto logged = [&](const QString &message) {
        return m_db
            ->scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                                    "starts_with(msgid || ' ' || msgtext, '%1')")
                         .arg(QString(message).replace(QLatin1Char('\''), QStringLiteral("''"))))
            .toInt();
    };
    for (const auto &c : refused) {
        const int beforeLogged = logged(c.message);
        EXPECT_FALSE(m_db->exec(hostCommand(c.command))) << c.command.toStdString();
        // The refusal goes into this job's log, as the host's escape message.
        EXPECT_EQ(logged(c.message), beforeLogged + 1) << c.command.toStdString();
        EXPECT_TRUE(m_db->lastError().contains(c.message))
            << c.command.toStdString() << ": " << m_db->lastError().toStdString();
        EXPECT_FALSE(m_db->lastError().contains(QLatin1String("invalid input syntax")))
            << "the host's words, not PostgreSQL's: " << m_db->lastError().toStdString();
        EXPECT_EQ(state(), before) << c.command.toStdString() << " changed something";
    }
    // The refusal is in this job's log, as the host's escape message.
    EXPECT_GE(m_db->scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                                          "msgid = 'CPD0012' and msgtext = 'Keyword RCDLEN appears more than once.'"))
                  .toInt(),
        1);

    // The good forms run and do what they say.
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/SHORT) RCDLEN(13)"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/LONGEST) RCDLEN(32766)"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select string_agg(file || ':' || rcdlen, ',' order by file) from "
                                          "qsysjob.srcpf where job = pg_backend_pid() and lib = 'QTEMP'"))
                  .toString(),
        "LONGEST:32766,SHORT:13");
    run(QStringLiteral("RMVM %1/SRC KEEP").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M$#@_.9)").arg(m_lib));
    run(QStringLiteral("CHGJOB JOB(%1) INQMSGRPY(*RQD)").arg(mine));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = "
                                          "'INQMSGRPY'"))
                  .toString(),
        "*RQD");
    run(QStringLiteral("CHGJOB JOB(*) INQMSGRPY(*SYSRPYL)"));
    run(QStringLiteral("CHGQRYA JOB(*) QRYTIMLMT(*NOMAX)"));
    // JOB names the job to change, it is none of its attributes.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select string_agg(attr || '=' || value, ',' order by attr) from "
                                          "qsysjob.jobattr where job = pg_backend_pid()"))
                  .toString(),
        "INQMSGRPY=*SYSRPYL,QRYTIMLMT=*NOMAX");
    run(QStringLiteral("DSPJOBLOG JOB(%1) OUTPUT(*OUTFILE) OUTFILE(QTEMP/MYLOG)").arg(mine));
    const auto jobs = m_db->query(QStringLiteral("select distinct qmhjob from qtemp.mylog"));
    ASSERT_EQ(jobs.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(jobs[0][0].toString(), m_db->scalar(QStringLiteral("select qsys.job_ident()")).toString());
    // The other job's attribute is still its own.
    EXPECT_EQ(other
                  .scalar(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = "
                                         "'INQMSGRPY'"))
                  .toString(),
        "*SYSRPYL");
}

// Routines, triggers, files and members tell when they were made and last
// changed, not when they were read.
TEST_F(DevhostCommandsTest, CreationAndChangeTimesAreKeptNotTheTimeOfReading)
{
    const QDateTime before = serverNow();
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("create table %1.parts (id integer, name varchar(20))").arg(m_lib),
        QStringLiteral("CREATE PROCEDURE %1.PARTSET (IN N INTEGER) LANGUAGE SQL MODIFIES SQL DATA BEGIN ATOMIC "
                       "UPDATE %1.PARTS SET ID = N; END")
            .arg(m_lib),
        QStringLiteral("CREATE FUNCTION %1.PARTNO (X INTEGER) RETURNS INTEGER LANGUAGE SQL DETERMINISTIC RETURN X + 1")
            .arg(m_lib),
        QStringLiteral("CREATE TRIGGER %1.PARTTRG AFTER INSERT ON %1.PARTS REFERENCING NEW AS N FOR EACH ROW "
                       "BEGIN ATOMIC UPDATE %1.PARTS SET NAME = UPPER(N.NAME) WHERE ID = N.ID; END")
            .arg(m_lib),
    })) << m_db->lastError().toStdString();
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(EDITED)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(UNTOUCHED)").arg(m_lib));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/MYSRC)"));
    const QDateTime made = serverNow();

    // Every time the stand-in gives, in one list: routines, trigger, the
    // Basic Attributes creation of the table and of a QTEMP source file, and
    // the member lists.
    auto times = [&] {
        QStringList out;
        const auto routines = m_db->query(
            QStringLiteral("select routine_name, routine_created, last_altered from qsys2.sysroutines where "
                           "routine_schema = '%1' order by routine_name")
                .arg(m_lib));
        for (const auto &r : routines)
            out << r[0].toString() + QStringLiteral(" created ") + r[1].toString() + QStringLiteral(" changed ")
                    + r[2].toString();
        out << QStringLiteral("PARTSET sysprocs ")
                + m_db->scalar(QStringLiteral("select routine_created from qsys2.sysprocs where routine_schema = "
                                              "'%1'")
                                   .arg(m_lib))
                      .toString();
        out << QStringLiteral("PARTNO syscat ")
                + m_db->scalar(
                          QStringLiteral("select create_time from syscat.functions where funcschema = '%1'").arg(m_lib))
                      .toString();
        const auto trigger = m_db->query(
            QStringLiteral("select created, last_altered from qsys2.systriggers where trigger_schema = '%1'")
                .arg(m_lib));
        for (const auto &r : trigger)
            out << QStringLiteral("PARTTRG created ") + r[0].toString() + QStringLiteral(" changed ") + r[1].toString();
        EXPECT_TRUE(
            m_db->exec(hostCommand(QStringLiteral("DSPFD FILE(%1/PARTS) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) "
                                                  "OUTFILE(QTEMP/DSPFDATR)")
                                       .arg(m_lib))))
            << m_db->lastError().toStdString();
        for (const auto &r : m_db->query(QStringLiteral("select phfccn, phfcdt, phfctm from qtemp.dspfdatr")))
            out << QStringLiteral("PARTS created ") + outfileTime(r[0], r[1], r[2]).toString(Qt::ISODate);
        // A source file of the job's QTEMP as well.
        EXPECT_TRUE(m_db->exec(hostCommand(QStringLiteral(
            "DSPFD FILE(QTEMP/MYSRC) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/QTEMPATR)"))))
            << m_db->lastError().toStdString();
        for (const auto &r : m_db->query(QStringLiteral("select phfccn, phfcdt, phfctm from qtemp.qtempatr")))
            out << QStringLiteral("MYSRC created ") + outfileTime(r[0], r[1], r[2]).toString(Qt::ISODate);
        for (const QString &file : { QStringLiteral("SRC"), QStringLiteral("PARTS") }) {
            EXPECT_TRUE(
                m_db->exec(hostCommand(QStringLiteral("DSPFD FILE(%1/%2) TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) "
                                                      "OUTFILE(QTEMP/MBRLIST)")
                                           .arg(m_lib, file))))
                << m_db->lastError().toStdString();
            for (const auto &r : m_db->query(QStringLiteral("select rtrim(mlname), mlccen, mlcdat, mlctim, mlchgc, "
                                                            "mlchgd, mlchgt from qtemp.mbrlist order by mlname")))
                out << file + QLatin1Char('(') + r[0].toString() + QStringLiteral(") created ")
                        + outfileTime(r[1], r[2], r[3]).toString(Qt::ISODate) + QStringLiteral(" changed ")
                        + outfileTime(r[4], r[5], r[6]).toString(Qt::ISODate);
        }
        return out;
    };

    QThread::msleep(2100);
    const QDateTime firstRead = serverNow();
    const QStringList first = times();
    ASSERT_EQ(first.size(), 10) << first.join(QLatin1Char('\n')).toStdString() << m_db->lastError().toStdString();
    // Each time is between the start of the test and the end of the making,
    // so at least two seconds before it was read.
    const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d"));
    for (const QString &line : first) {
        auto it = stamp.globalMatch(line);
        int n = 0;
        while (it.hasNext()) {
            const QString text = it.next().captured(0);
            const QDateTime t = QDateTime::fromString(text.left(10) + QLatin1Char('T') + text.mid(11), Qt::ISODate);
            ASSERT_TRUE(t.isValid()) << line.toStdString();
            EXPECT_GE(t, before) << line.toStdString();
            EXPECT_LE(t, made) << line.toStdString();
            EXPECT_LT(t, firstRead.addSecs(-1)) << line.toStdString();
            ++n;
        }
        EXPECT_GE(n, 1) << line.toStdString();
    }
    // Read again later, nothing moves.
    QThread::msleep(1100);
    EXPECT_EQ(times(), first);

    // Changes move the change times, and only those of what changed.
    QThread::msleep(1100);
    const QDateTime changedFrom = serverNow();
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("comment on procedure %1.partset is 'Sets the part number'").arg(m_lib),
        QStringLiteral("create or replace function %1.partno(x integer) returns integer language sql immutable "
                       "as $$ select x + 2 $$")
            .arg(m_lib),
        QStringLiteral("comment on trigger parttrg on %1.parts is 'Names in upper case'").arg(m_lib),
        QStringLiteral("alter table %1.parts add column qty integer").arg(m_lib),
    })) << m_db->lastError().toStdString();
    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(EDITED) OVRSCOPE(*JOB)").arg(m_lib));
    ASSERT_TRUE(
        m_db->exec(QStringLiteral("insert into %1.src (srcseq, srcdat, srcdta) values (1, 0, 'select 1')").arg(m_lib)))
        << m_db->lastError().toStdString();
    const QStringList second = times();
    ASSERT_EQ(second.size(), first.size()) << second.join(QLatin1Char('\n')).toStdString();
    auto field = [&](const QStringList &lines, const QString &start, const QString &word) {
        for (const QString &line : lines) {
            if (line.startsWith(start)) {
                const int at = line.indexOf(word + QLatin1Char(' '));
                return at < 0
                    ? QDateTime()
                    : timestamp(line.mid(at + word.size() + 1, 19).replace(QLatin1Char('T'), QLatin1Char(' ')));
            }
        }
        return QDateTime();
    };
    const struct
    {
        QString start;
        bool changes;
    } expected[] = {
        { QStringLiteral("PARTSET created"), true },
        { QStringLiteral("PARTNO created"), true },
        { QStringLiteral("PARTTRG created"), true },
        { QStringLiteral("PARTS(PARTS) created"), true },
        { QStringLiteral("SRC(EDITED) created"), true },
        { QStringLiteral("SRC(UNTOUCHED) created"), false },
    };
    for (const auto &e : expected) {
        const QDateTime created = field(first, e.start, QStringLiteral("created"));
        ASSERT_TRUE(created.isValid()) << e.start.toStdString() << "\n" << first.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(field(second, e.start, QStringLiteral("created")), created) << e.start.toStdString();
        const QDateTime was = field(first, e.start, QStringLiteral("changed"));
        const QDateTime now = field(second, e.start, QStringLiteral("changed"));
        ASSERT_TRUE(was.isValid() && now.isValid()) << e.start.toStdString();
        if (e.changes)
            EXPECT_GE(now, changedFrom) << e.start.toStdString() << "\n"
                                        << second.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(now, was) << e.start.toStdString();
    }
    // The files' creation in their Basic Attributes stays what it was.
    for (const QString &file : { QStringLiteral("PARTS created"), QStringLiteral("MYSRC created") })
        EXPECT_EQ(field(second, file, QStringLiteral("created")), field(first, file, QStringLiteral("created")))
            << file.toStdString();
}

// A library or source file dropped by SQL takes its source files and members
// with it: a later library or file of the name, of the same user or another,
// gets its QSQLSRC and members afresh, holding none of the old records.
TEST_F(DevhostCommandsTest, ADroppedLibraryOrSourceFileLeavesNoSourceRowsBehind)
{
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString lib = m_lib + QLatin1Char('D');
    m_extraLibs << lib;
    struct Row
    {
        const char *what;
        const char *drop;
        bool byGuest;
    };
    const Row rows[] = {
        { "the library dropped, made again by its user", "DROP SCHEMA %1 CASCADE", false },
        { "the library dropped, made again by another user", "DROP SCHEMA %1 CASCADE", true },
        { "the source file's view dropped", "DROP VIEW %1.QSQLSRC", false },
    };
    bool exists = false;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (!exists) {
            ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE SCHEMA ") + lib)) << m_db->lastError().toStdString();
        }
        ASSERT_TRUE(m_db->execAll({ hostCommand(QStringLiteral("CRTSRCPF FILE(%1/QSQLSRC) RCDLEN(92)").arg(lib)),
            hostCommand(QStringLiteral("ADDPFM FILE(%1/QSQLSRC) MBR(OLD)").arg(lib)),
            QStringLiteral("INSERT INTO %1.QSQLSRC (SRCSEQ, SRCDTA) VALUES (1, 'old')").arg(lib) }))
            << m_db->lastError().toStdString();
        ASSERT_TRUE(m_db->exec(QString::fromLatin1(row.drop).arg(lib))) << m_db->lastError().toStdString();
        exists = QString::fromLatin1(row.drop).startsWith(QLatin1String("DROP VIEW"));
        OdbcExec &maker = row.byGuest ? *guest : *m_db;
        if (!exists) {
            ASSERT_TRUE(maker.exec(QStringLiteral("CREATE SCHEMA ") + lib)) << maker.lastError().toStdString();
        }
        EXPECT_TRUE(maker.execAll({ hostCommand(QStringLiteral("CRTSRCPF FILE(%1/QSQLSRC) RCDLEN(92)").arg(lib)),
            hostCommand(QStringLiteral("ADDPFM FILE(%1/QSQLSRC) MBR(NEW)").arg(lib)),
            hostCommand(
                QStringLiteral("DSPFD FILE(%1/QSQLSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/ML)").arg(lib)) }))
            << maker.lastError().toStdString();
        QStringList members;
        for (const QList<QVariant> &r : maker.query(QStringLiteral("SELECT MLNAME, MLNRCD FROM QTEMP.ML ORDER BY 1")))
            members << r.value(0).toString().trimmed() + QLatin1Char(':') + r.value(1).toString();
        EXPECT_EQ(members, QStringList { "NEW:0" });
        ASSERT_TRUE(maker.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(lib))) << maker.lastError().toStdString();
        exists = false;
    }
}

// RUNSQLSTM reads its member as the SQL editor's statements are read: DB2's
// CONCAT, labeled durations and built-ins, statements split by DB2's rules
// (a ";" in a string, a comment or a compound statement splits nothing). A
// failing statement fails the command unless ERRLVL takes its severity (30,
// 20 for a DROP of what is not there); then the others' work stays. Each row: the member's lines, the command's
// options, whether it succeeds, and the rows of T afterwards.
TEST_F(DevhostCommandsTest, RunSqlStmReadsTheMemberAsDb2Sql)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.T (N INT, S VARCHAR(40), D DATE)"),
        hostCommand(lib("CRTSRCPF FILE(%1/SRC) RCDLEN(112)")) }))
        << m_db->lastError().toStdString();
    struct Row
    {
        const char *what;
        QStringList lines;
        const char *options;
        bool succeeds;
        const char *rows;
    };
    const Row rows[] = {
        { "CONCAT and a labeled duration",
            { "INSERT INTO %1.T VALUES (1, 'a' CONCAT 'b',", "  CURRENT DATE - 1 DAY);" }, "COMMIT(*NONE)", true,
            "1:ab:1" },
        { "DB2 functions, a ';' in a string and in comments",
            { "-- first; the insert",
                "INSERT INTO %1.T VALUES (2, 'x;y' CONCAT CHAR(7), DATE('2026-01-31') + 1 MONTH);",
                "/* two; */ INSERT INTO %1.T SELECT 3, SUBSTR(S, 1, 1), D FROM %1.T WHERE N = 2;" },
            "COMMIT(*CHG)", true, "2:x;y7:0|3:x:0" },
        { "a compound statement's own semicolons",
            { "CREATE PROCEDURE %1.P () LANGUAGE SQL BEGIN", "  DECLARE X INT DEFAULT 4;",
                "  IF X = 4 THEN INSERT INTO %1.T VALUES (X, 'p', NULL); END IF;", "END;", "CALL %1.P();" },
            "COMMIT(*NONE)", true, "4:p:0" },
        { "a failing statement in the middle fails the command and undoes it",
            { "INSERT INTO %1.T VALUES (5, 'a', NULL);", "INSERT INTO %1.NOSUCH VALUES (1);",
                "INSERT INTO %1.T VALUES (6, 'b', NULL);" },
            "COMMIT(*CHG)", false, "" },
        { "one ERRLVL takes: the others' rows stay",
            { "INSERT INTO %1.T VALUES (7, 'a', NULL);", "INSERT INTO %1.NOSUCH VALUES (1);",
                "INSERT INTO %1.T VALUES (8, 'b', NULL);" },
            "COMMIT(*NONE) ERRLVL(30)", true, "7:a:0|8:b:0" },
        { "a DROP of what is not there is of severity 20, which ERRLVL(20) passes over",
            { "DROP TABLE %1.NOSUCH;", "DROP VIEW %1.NOVIEW;", "DROP TRIGGER %1.NOTRIG;", "DROP PROCEDURE %1.NOPROC;",
                "INSERT INTO %1.T VALUES (9, 'd', NULL);" },
            "COMMIT(*NONE) ERRLVL(20)", true, "9:d:0" },
        { "any other failing statement is of severity 30",
            { "INSERT INTO %1.T VALUES (10, 'e', NULL);", "INSERT INTO %1.NOSUCH VALUES (1);",
                "INSERT INTO %1.T VALUES (11, 'f', NULL);" },
            "COMMIT(*NONE) ERRLVL(20)", false, "10:e:0" },
    };
    int member = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString mbr = QStringLiteral("M%1").arg(++member);
        QStringList make { lib("DELETE FROM %1.T"), hostCommand(lib("ADDPFM FILE(%1/SRC) MBR(") + mbr + ")"),
            hostCommand(lib("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(") + mbr + ") OVRSCOPE(*JOB)") };
        int seq = 0;
        for (const QString &line : row.lines)
            make << lib("INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (") + QString::number(++seq) + ", 0, '"
                    + lib(line.toUtf8().constData()).replace('\'', "''") + "')";
        make << hostCommand(QStringLiteral("DLTOVR FILE(SRC)"));
        ASSERT_TRUE(m_db->execAll(make)) << m_db->lastError().toStdString();
        const bool ran = m_db->exec(
            hostCommand(lib("RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(") + mbr + ") " + QLatin1String(row.options)));
        EXPECT_EQ(ran, row.succeeds) << m_db->lastError().toStdString();
        if (!row.succeeds) {
            EXPECT_TRUE(m_db->lastError().contains("SQL9010")) << m_db->lastError().toStdString();
        }
        QStringList got;
        for (const QList<QVariant> &r :
            m_db->query(lib("SELECT N, S, CASE WHEN D = CURRENT DATE - 1 DAY THEN 1 ELSE 0 END FROM %1.T ORDER BY N")))
            got << r.value(0).toString() + ':' + r.value(1).toString().trimmed() + ':'
                    + (r.value(2).isNull() ? QString() : r.value(2).toString());
        EXPECT_EQ(got.join('|'), QLatin1String(row.rows));
    }
}

// What a RUNSQLSTM that stops at a failing statement keeps. Under COMMIT(*NONE)
// each statement's change is permanent as it is made: the statements before
// the failure keep their work, as on the host. Under commitment control (*CHG,
// the default) the host rolls the command's work back. A client with
// autocommit off holds the command in its own unit of work, which no server
// statement can end: the command's work is then the client's to commit or
// roll back, and a failure undoes all of it and says so, leaving the client's
// own work. Each row: the member, the command's options, the client's
// autocommit and how it then ends its unit of work; whether the command
// succeeds and what its error says; the rows of T (the client's own 9 written
// before the command) that the client sees, that a second job sees, and that
// the second job sees once the client has ended its unit of work.
TEST_F(DevhostCommandsTest, RunSqlStmKeepsWhatTheHostKeepsWhenAStatementFails)
{
    const struct
    {
        const char *name;
        QStringList lines;
    } members[] = {
        { "GOOD", { "INSERT INTO %1.T VALUES (1);", "INSERT INTO %1.T VALUES (2);", "INSERT INTO %1.T VALUES (3);" } },
        { "FIRST", { "INSERT INTO %1.NOSUCH VALUES (1);", "INSERT INTO %1.T VALUES (2);" } },
        { "THIRD",
            { "INSERT INTO %1.T VALUES (1);", "INSERT INTO %1.T VALUES (2);", "INSERT INTO %1.NOSUCH VALUES (3);",
                "INSERT INTO %1.T VALUES (4);" } },
    };
    QStringList make { lib("CREATE TABLE %1.T (N INT)"), hostCommand(lib("CRTSRCPF FILE(%1/SRC) RCDLEN(112)")) };
    for (const auto &m : members) {
        const QString mbr = QString::fromLatin1(m.name);
        make << hostCommand(lib("ADDPFM FILE(%1/SRC) MBR(") + mbr + ")")
             << hostCommand(lib("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(") + mbr + ") OVRSCOPE(*JOB)");
        int seq = 0;
        for (const QString &line : m.lines)
            make << lib("INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (") + QString::number(++seq) + ", 0, '"
                    + lib(line.toUtf8().constData()) + "')";
        make << hostCommand(QStringLiteral("DLTOVR FILE(SRC)"));
    }
    ASSERT_TRUE(m_db->execAll(make)) << m_db->lastError().toStdString();

    enum End { Autocommit, Commit, Rollback };
    const struct
    {
        const char *member;
        const char *options;
        End end;
        const char *said; // in the error; nullptr: the command succeeds
        const char *client, *other, *after;
        // The CALL prepared with its length as a parameter (the extended protocol).
        bool prepared = false;
    } rows[] = {
        { "THIRD", "COMMIT(*NONE)", Autocommit, "SQL9010", "1,2,9", "1,2,9", "1,2,9" },
        { "THIRD", "COMMIT(*NONE)", Autocommit, "SQL9010", "1,2,9", "1,2,9", "1,2,9", true },
        { "FIRST", "COMMIT(*NC)", Autocommit, "SQL9010", "9", "9", "9" },
        { "THIRD", "COMMIT(*CHG)", Autocommit, "SQL9010", "9", "9", "9" },
        { "THIRD", "", Autocommit, "SQL9010", "9", "9", "9" },
        { "THIRD", "COMMIT(*NONE) ERRLVL(30)", Autocommit, nullptr, "1,2,4,9", "1,2,4,9", "1,2,4,9" },
        { "GOOD", "COMMIT(*NONE)", Autocommit, nullptr, "1,2,3,9", "1,2,3,9", "1,2,3,9" },
        { "GOOD", "", Autocommit, nullptr, "1,2,3,9", "1,2,3,9", "1,2,3,9" },
        { "THIRD", "COMMIT(*NONE)", Commit, "the work of the 2 statements before it is undone", "9", "", "9" },
        { "THIRD", "COMMIT(*NONE)", Rollback, "the work of the 2 statements before it is undone", "9", "", "" },
        { "FIRST", "COMMIT(*NONE)", Commit, "SQL9010", "9", "", "9" },
        { "THIRD", "COMMIT(*CHG)", Commit, "SQL9010", "9", "", "9" },
        { "THIRD", "COMMIT(*NONE) ERRLVL(30)", Rollback, nullptr, "1,2,4,9", "", "" },
        { "GOOD", "COMMIT(*NONE)", Commit, nullptr, "1,2,3,9", "", "1,2,3,9" },
        { "GOOD", "COMMIT(*CHG)", Rollback, nullptr, "1,2,3,9", "", "" },
    };
    const QString list = lib("SELECT STRING_AGG(CAST(N AS VARCHAR(9)), ',' ORDER BY N) FROM %1.T");
    for (const auto &row : rows) {
        const QString command
            = lib("RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(") + QLatin1String(row.member) + ") " + QLatin1String(row.options);
        SCOPED_TRACE(command.toStdString()
            + (row.end == Autocommit    ? " autocommit"
                    : row.end == Commit ? " then COMMIT"
                                        : " then ROLLBACK"));
        ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.T"))) << m_db->lastError().toStdString();
        TransactionJob job(connectionString(),
            row.end == Autocommit ? TransactionJob::Commit::Autocommit : TransactionJob::Commit::AtEnd);
        ASSERT_TRUE(job.connected());
        ASSERT_TRUE(job.exec(lib("INSERT INTO %1.T VALUES (9)")).ok);
        const QString call = hostCommand(command);
        const TransactionJob::Result ran = row.prepared
            ? job.execPrepared(call.left(call.lastIndexOf(QLatin1Char(','))) + ", ?)", int(command.size()))
            : job.exec(call);
        EXPECT_EQ(ran.ok, row.said == nullptr) << ran.message.toStdString();
        if (row.said) {
            EXPECT_TRUE(ran.message.contains(QLatin1String(row.said))) << ran.message.toStdString();
        }
        EXPECT_EQ(job.scalar(list), QLatin1String(row.client));
        EXPECT_EQ(m_db->scalar(list).toString(), QLatin1String(row.other));
        if (row.end == Commit) {
            EXPECT_TRUE(job.commit());
        } else if (row.end == Rollback) {
            EXPECT_TRUE(job.rollback());
        }
        EXPECT_EQ(m_db->scalar(list).toString(), QLatin1String(row.after));
    }
}
