// The AS/400 host stand-in's command processor, errors, job logs, QTEMP and
// overrides, seen through ODBC.
#include "DevhostTest.h"
#include "EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <thread>
#include <utility>

TEST_F(DevhostTest, CommandProcessorRunsTheProgramsCommandsIntoQtemp)
{
    // The exact texts the program builds, quotes doubled.
    EXPECT_TRUE(m_db->exec(QStringLiteral("CALL QSYS.QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)")))
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(QStringLiteral("call qsys.qcmdexc('SNDMSG MSG(''x'') TOUSR(*SYSOPR)',0000000030.00000)")))
        << m_db->lastError().toStdString();
    // The command processor answers without notices: success, not success with information.
    const DirectResult plain = execDirect(connectionString(), qcmdexc(QStringLiteral("strdbg updprod(*yes)")));
    EXPECT_EQ(plain.rc, SQL_SUCCESS) << plain.message.toStdString();

    createObjects();
    ASSERT_TRUE(m_db->exec(QStringLiteral(
        "CALL QSYS.QCMDEXC('QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)',"
        "0000000081.00000)")))
        << m_db->lastError().toStdString();
    auto rows = m_db->query(QStringLiteral(
        "SELECT char(SUBSTRING(QMHJOB,1,10),10) AS JOBNAME,char(SUBSTRING(QMHJOB,11,10),10) AS USERNAME,"
        "char(SUBSTRING(QMHJOB, 21, 6),6) As JOBNUM,char(QMHJOB) AS COMPJOBSTR FROM QTEMP.QAUGDBJOBN WHERE "
        "QMHMID = 'CPIAD02'"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString().trimmed(), "QZDASOINIT");
    EXPECT_EQ(rows[0][1].toString().trimmed(), user().toUpper());
    EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(rows[0][2].toString()).hasMatch());

    run(QStringLiteral("DSPFD FILE(%1/ITEM) TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/MBRLIST)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "select trim(MLNAME),(SUBSTRING(MLCHGD,3,2)|| '/' ||SUBSTRING(MLCHGD,5,2)|| '/' || (CASE MLCHGC WHEN '0' "
        "THEN '19' ELSE '20' END)|| SUBSTRING(MLCHGD,1,2))|| ' ' || SUBSTRING(MLCHGT,1,2)|| ':' "
        "||SUBSTRING(MLCHGT,3,2)|| ':' || SUBSTRING(MLCHGT,5,2) AS LSTUPD, trim(MLMTXT) from QTEMP.MBRLIST"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "ITEM");
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/20\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(rows[0][1].toString()).hasMatch())
        << rows[0][1].toString().toStdString();

    run(QStringLiteral("DSPFD FILE(%1/ITEMBYNAME) TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/MBRINFO) "
                       "OUTMBR(*FIRST *REPLACE)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT MBISZ2 AS IDX_SIZE, MBDSZ2 AS DS_USED,MBISUN AS UNIQUE_RULE, MBSELO AS SELECT_OMIT, MBJOIN AS "
        "JOIN_LOGICAL, MBJRNL AS JOURNALED, MBBOR AS NUM_ENTRIES, MBNDTR AS DELETED_ENTRIES, MBUEV1 AS "
        "EVI_UNIQUE_KEYS, MBUKV1 AS KV_FIELD1, MBUKV2 AS KV_FIELD2, MBUKV3 AS KV_FIELD3, MBUKV4 AS KV_FIELD4, "
        "MBIOVF AS EVI_OVERFLOW_KV, MBFILE, MBLIB FROM QTEMP.MBRINFO"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][6].toInt(), 3); // entries
    EXPECT_EQ(rows[0][9].toInt(), 2); // distinct item names
    EXPECT_EQ(rows[0][10].toInt(), 3); // distinct (name, code)
    EXPECT_EQ(rows[0][3].toString(), "N");

    run(QStringLiteral("DSPFD FILE(%1/ITEM) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/DSPFDATR)")
            .arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT phlib,phfile, (CASE phftyp WHEN 'P' THEN 'Physical' END) AS PHFTYP, (CASE PHACCP WHEN 'A' THEN "
        "'Arrival' WHEN 'K' THEN 'Keyed' END) AS PHACCP, (CASE PHMAXM WHEN 0 THEN '*NOMAX' ELSE TRIM(CHAR(PHMAXM)) "
        "END) AS PHMAXM, TABLE_NAME, table_type FROM qtemp.dspfdatr a LEFT OUTER JOIN qsys2.systables b ON "
        "(a.phlib = b.system_table_schema AND a.phfile = b.system_table_name)"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(column(rows, 2), QStringList({ "Physical" }));
    EXPECT_EQ(rows[0][3].toString(), "Keyed");
    EXPECT_EQ(rows[0][4].toString(), "1");
    EXPECT_EQ(rows[0][6].toString(), "T");

    run(QStringLiteral("DSPDBR FILE(%1/ITEM) OUTPUT(*OUTFILE) OUTFILE(QTEMP/DSPDBR)").arg(m_lib));
    rows = m_db->query(QStringLiteral(
        "SELECT (CASE WHEN whrtyp= 'P' THEN 'Physical' ELSE 'Logical' END) AS WHRTYP, (CASE WHTYPE WHEN 'D' THEN "
        "'Data' WHEN 'I' THEN 'Access Path' WHEN 'V' THEN 'SQL View' WHEN 'C' THEN 'Constraint' Else 'Unknown' END) "
        "AS WHTYPE, WHRFI, WHREFI, a.dbxtxt AS SRCTBLTXT FROM qtemp.dspdbr LEFT OUTER JOIN qsys.qadbxatr a ON "
        "(WHRFI=A.dbxfil AND WHRLI = A.dbxlib) order by 4"));
    ASSERT_EQ(rows.size(), 3) << m_db->lastError().toStdString();
    // In the job's sort sequence (*HEX over CCSID 37) '_' comes before the letters: ITEM_..., ITEMBYNAME, ITEMV.
    EXPECT_EQ(column(rows, 1), QStringList({ "Constraint", "Access Path", "SQL View" }));
    EXPECT_EQ(column(rows, 3).at(0).left(5), "ITEM_");
    EXPECT_EQ(rows[0][4].toString().trimmed(), "Items of the test");

    run(QStringLiteral("DSPOBJD OBJ(DEMOLIB/*ALL) OBJTYPE(*QRYDFN) OUTPUT(*OUTFILE) OUTFILE(QTEMP/z)"));
    rows = m_db->query(QStringLiteral(
        "SELECT TRIM(odlbnM) AS LIBRARY,    TRIM(ODOBNM) AS FILE_NAME,    ODUCNT AS DAYS_USED_COUNT,    "
        "SUBSTR(ODCDAT,1,2)||'/'||SUBSTR(ODCDAT,3,2)||'/'||(CASE ODCCEN WHEN '0' THEN '19' ELSE '20' END)||"
        "substr(ODCDAT,5,2) AS CREATION_DATE    FROM qtemp.z"));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[0][1].toString(), "CUSTQRY");
    EXPECT_EQ(rows[0][3].toString(), "05/04/2023");

    // Query/400 retrieval: DLTF may fail (nothing there yet), then CRTSRCPF and RTVQMQRY.
    m_db->exec(QStringLiteral("call qsys.qcmdexc('DLTF FILE(QTEMP/QRY)',0000000020.00000)"));
    run(QStringLiteral("CRTSRCPF QTEMP/QRY"));
    run(QStringLiteral("RTVQMQRY QMQRY(DEMOLIB/CUSTQRY) SRCFILE(QTEMP/QRY) ALWQRYDFN(*YES)"));
    rows = m_db->query(QStringLiteral("select trim(srcdta),srcseq from qtemp.qry order by 2 asc for read only"));
    ASSERT_GE(rows.size(), 4) << m_db->lastError().toStdString();
    EXPECT_TRUE(rows[1][0].toString().startsWith("V 1001"));
    EXPECT_TRUE(column(rows).contains("SELECT"));
    run(QStringLiteral("DSPFD FILE(QTEMP/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/SRCLIST)"));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select phfile from qtemp.srclist where phdtat = 'S'"))),
        QStringList({ "QRY" }));
    run(QStringLiteral("dltf qtemp/qry"));
    EXPECT_FALSE(m_db->exec(QStringLiteral("select * from qtemp.qry")));

    // Private query options.
    run(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)"));
    run(QStringLiteral("CHGQRYA QRYOPTLIB(QTEMP)"));
    EXPECT_TRUE(m_db->exec(
        QStringLiteral("Update QTEMP.QAQQINI SET QQVAL='*NOMAX' WHERE QQPARM='QUERY_TIME_LIMIT'  with none")))
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(
        QStringLiteral("INSERT INTO QTEMP.QAQQINI (QQPARM, QQVAL) VALUES ('FORCE_JOIN_ORDER','*YES')  with none")));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trim(qqval) from qtemp.qaqqini where qqparm = 'QUERY_TIME_LIMIT'"))
                  .toString(),
        "*NOMAX");
    run(QStringLiteral("chgqrya QRYTIMLMT(*NOMAX)"));
    run(QStringLiteral("enddbg"));
    run(QStringLiteral("call KESTLIB/WYKrCUSP"));
}

TEST_F(DevhostTest, FailingCommandsFailWithTheHostsMessage)
{
    const struct
    {
        QString call;
        const char *messageId;
    } cases[] = {
        { qcmdexc(QStringLiteral("WRKFOO X(1)")), "CPD0030" },
        { qcmdexc(QStringLiteral("DSPFD FILE(NOLIB/NOFILE) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/X)")),
            "CPF3012" },
        { qcmdexc(QStringLiteral("DLTF FILE(QTEMP/NEVERMADE)")), "CPF2105" },
        { qcmdexc(QStringLiteral("RMVM FILE(DEMOLIB/QSQLSRC) MBR(NOSUCH)")), "CPF3203" },
        { qcmdexc(QStringLiteral("ADDPFM FILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)")), "CPF5812" },
        { qcmdexc(QStringLiteral("call KESTLIB/NOPGM")), "CPD0170" },
        { qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/CUSTOMER) TYPE(*MBR")), "CPD0013" },
        // A length shorter than the command cuts it, as on the host.
        { QStringLiteral("call qsys.qcmdexc('DSPFD FILE(DEMOLIB/CUSTOMER)',0000000012.00000)"), "CPD0013" },
        { QStringLiteral("call qsys.qcmdexc('DSPJOBLOG',0000000000.00000)"), "CPF0005" },
        // Text run on after a command, as when the ";" before a statement is missing.
        { qcmdexc(QStringLiteral("SNDMSG MSG('run on') SELECT * FROM DEMOLIB.CUSTOMER")),
            "CPD0043 Keyword SELECT not valid for this command." },
        { qcmdexc(QStringLiteral("DLTF FILE(QTEMP/X) MBR(A)")), "CPD0043 Keyword MBR not valid for this command." },
        { qcmdexc(QStringLiteral("ENDDBG NOW")), "CPD0071 Only 0 positional parameters allowed." },
        { qcmdexc(QStringLiteral("RMVM DEMOLIB/QSQLSRC CUSTLIST EXTRA")), "CPD0071" },
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(m_db->exec(c.call)) << c.call.toStdString();
        EXPECT_TRUE(m_db->lastError().contains(QLatin1String(c.messageId)))
            << c.call.toStdString() << ": " << m_db->lastError().toStdString();
    }
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() "
                                          "and msgtext = 'run on'"))
                  .toInt(),
        0)
        << "a refused command does nothing";
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from demolib.qsqlsrc")).toInt() > 0, true);
    // Positional values stand for the command's first keywords.
    run(QStringLiteral("CRTSRCPF QTEMP/POS 92"));
    run(QStringLiteral("ADDPFM QTEMP/POS M1"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("select mbr from qsysjob.members where job = pg_backend_pid() and lib = "
                                          "'QTEMP' and file = 'POS'"))
                  .toString(),
        "M1");
}

// Errors that PostgreSQL words come back as the host words them: every path
// that answered in PostgreSQL's words, with the host's SQLSTATE and message.
TEST_F(DevhostTest, ErrorsComeBackInTheHostsWords)
{
    ASSERT_TRUE(m_db->exec(QStringLiteral("create table %1.t (a integer)").arg(m_lib)))
        << m_db->lastError().toStdString();
    // The everyday mistakes' own objects: a second file, a function and routines that signal.
    ASSERT_TRUE(m_db->execAll({
        lib("create table %1.t2 (a integer, b integer check (b > 0))"),
        lib("insert into %1.t2 values (1, 1), (2, 2)"),
        lib("CREATE FUNCTION %1.ONEARG (X INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN X + 1"),
        lib("CREATE PROCEDURE %1.SIG () LANGUAGE SQL BEGIN SIGNAL SQLSTATE '75001'; END"),
        lib("CREATE PROCEDURE %1.SIGTEXT () LANGUAGE SQL BEGIN SIGNAL SQLSTATE '75002' SET MESSAGE_TEXT = 'Too late'; "
            "END"),
        lib("CREATE PROCEDURE %1.SIGKEY () LANGUAGE SQL BEGIN SIGNAL SQLSTATE '23505' SET MESSAGE_TEXT = 'Taken'; END"),
    })) << m_db->lastError().toStdString();
    const QString missingLib = m_lib + QStringLiteral("NO");
    // A command with a character the host's names do not take, as the program builds the call.
    auto named = [](const char *name) {
        return qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/%1)").arg(QString::fromLatin1(name)));
    };
    const struct
    {
        QString sql;
        const char *state;
        QString message;
    } cases[] = {
        // Files and libraries that do not exist, however the statement names them.
        { QStringLiteral("SELECT * FROM QTEMP.T24"), "42704",
            QStringLiteral("SQL0204 T24 in QTEMP type *FILE not found.") },
        { QStringLiteral("SELECT * FROM QTEMP/T24"), "42704",
            QStringLiteral("SQL0204 T24 in QTEMP type *FILE not found.") },
        { QStringLiteral("select * from %1.nope").arg(m_lib), "42704",
            QStringLiteral("SQL0204 NOPE in %1 type *FILE not found.").arg(m_lib) },
        { QStringLiteral("select * from %1/nope").arg(m_lib), "42704",
            QStringLiteral("SQL0204 NOPE in %1 type *FILE not found.").arg(m_lib) },
        { QStringLiteral("select * from nope_t24"), "42704",
            QStringLiteral("SQL0204 NOPE_T24 in *LIBL type *FILE not found.") },
        { QStringLiteral("select * from \"Nope\""), "42704",
            QStringLiteral("SQL0204 Nope in *LIBL type *FILE not found.") },
        { QStringLiteral("select * from %1.x").arg(missingLib), "42704",
            QStringLiteral("SQL0204 X in %1 type *FILE not found.").arg(missingLib) },
        { QStringLiteral("create table %1.x (a integer)").arg(missingLib), "42704",
            QStringLiteral("SQL0204 %1 in QSYS type *LIB not found.").arg(missingLib) },
        // Everyday mistakes.
        { lib("select a from %1.t, %1.t2"), "42702", QStringLiteral("SQL0203 Name A is ambiguous.") },
        { lib("insert into %1.t values (1, 2)"), "42802",
            QStringLiteral("SQL0117 Statement contains wrong number of values.") },
        { lib("insert into %1.t2 (a, b) values (1)"), "42802",
            QStringLiteral("SQL0117 Statement contains wrong number of values.") },
        { lib("select (select a from %1.t2) from sysibm.sysdummy1"), "21000",
            QStringLiteral("SQL0811 Result of SELECT INTO statement or subquery more than one row.") },
        { lib("select * from %1.t2 where sum(b) > 1"), "42903",
            QStringLiteral("SQL0120 Use of aggregate function SUM not valid.") },
        { lib("select a from %1.t union select a, b from %1.t2"), "42826",
            QStringLiteral("SQL0421 Operands of set operator not same number of columns.") },
        { lib("select a from %1.t order by 5"), "42805",
            QStringLiteral("SQL0125 Number 5 in ORDER BY clause not valid.") },
        { lib("select a, b from %1.t2 group by a"), "42803",
            QStringLiteral("SQL0122 Column B or expression in SELECT list not valid.") },
        // Outside a transaction as inside one (below).
        { QStringLiteral("ROLLBACK TO SAVEPOINT NOSUCH"), "3B001",
            QStringLiteral("SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context.") },
        // A built-in function given a number of arguments it does not take; a
        // function that does not exist, or a user's function given arguments it
        // does not take, is not found (the host resolves a function by its
        // signature).
        { QStringLiteral("select substr('abc') from sysibm.sysdummy1"), "42605",
            QStringLiteral("SQL0170 Number of arguments for function SUBSTR not valid.") },
        { QStringLiteral("select sysibm.substr('abc', 1, 2, 3) from sysibm.sysdummy1"), "42605",
            QStringLiteral("SQL0170 Number of arguments for function SUBSTR not valid.") },
        { QStringLiteral("select nosuch('abc') from sysibm.sysdummy1"), "42704",
            QStringLiteral("SQL0204 NOSUCH in *LIBL type *N not found.") },
        { lib("select %1.onearg(1, 2) from sysibm.sysdummy1"), "42704",
            lib("SQL0204 ONEARG in %1 type *N not found.") },
        // The front end qualifies the casting functions itself: the message
        // names the library the user wrote, not the one it added.
        { QStringLiteral("select char(current date, 5) from sysibm.sysdummy1"), "42704",
            QStringLiteral("SQL0204 CHAR in *LIBL type *N not found.") },
        // A routine's own error, with the SQLSTATE it gives, whatever that is.
        { lib("call %1.sig()"), "75001", QStringLiteral("SQL0438 Application raised error with diagnostic text: .") },
        { lib("call %1.sigtext()"), "75002",
            QStringLiteral("SQL0438 Application raised error with diagnostic text: Too late.") },
        { lib("call %1.sigkey()"), "23505",
            QStringLiteral("SQL0438 Application raised error with diagnostic text: Taken.") },
        // A check constraint, and a routine that exists already.
        { lib("insert into %1.t2 values (3, 0)"), "23513",
            QStringLiteral("SQL0545 INSERT, UPDATE, or MERGE not allowed by CHECK constraint.") },
        { lib("update %1.t2 set b = -1"), "23513",
            QStringLiteral("SQL0545 INSERT, UPDATE, or MERGE not allowed by CHECK constraint.") },
        { lib("CREATE FUNCTION %1.ONEARG (X INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN X + 2"), "42723",
            lib("SQL0454 Routine ONEARG in %1 already exists.") },
        { lib("create procedure %1.sig() language plpgsql as $$ begin end $$"), "42723",
            lib("SQL0454 Routine SIG in %1 already exists.") },
        // Texts the host's parser refuses.
        { QStringLiteral("select 'abc"), "42603",
            QStringLiteral("SQL0010 String constant beginning 'abc not delimited.") },
        { QStringLiteral("select (1"), "42601", QStringLiteral("SQL0104 Token <END-OF-STATEMENT> was not valid.") },
        { QStringLiteral("selec 1"), "42601", QStringLiteral("SQL0104 Token selec was not valid.") },
        // A NUL ends the text the driver sends, inside the command's string.
        { qcmdexc(QStringLiteral("SNDMSG MSG('a%1b')").arg(QChar(0))), "42603",
            QStringLiteral("SQL0010 String constant beginning 'SNDMSG MSG(''a not delimited.") },
        // A delimited REFERENCING name, and an index named into another library than its table's.
        { QStringLiteral("CREATE TRIGGER %1.TQ AFTER INSERT ON %1.T REFERENCING NEW AS \"n\" FOR EACH ROW "
                         "INSERT INTO %1.T VALUES (1)")
                .arg(m_lib),
            "42601", QStringLiteral("SQL0104 Token \"n\" was not valid. Valid tokens: an ordinary identifier.") },
        { QStringLiteral("CREATE TRIGGER %1.TQ AFTER UPDATE ON %1.T REFERENCING OLD AS O NEW ROW AS \"N\" FOR EACH "
                         "ROW INSERT INTO %1.T VALUES (1)")
                .arg(m_lib),
            "42601", QStringLiteral("SQL0104 Token \"N\" was not valid.") },
        { QStringLiteral("CREATE INDEX DEMOLIB.TIX ON %1.T (A)").arg(m_lib), "42601",
            QStringLiteral("SQL0104 Token DEMOLIB was not valid. Valid tokens: ON.") },
        // Control characters in a name the command processor quotes back stay in it.
        { named("A\x01"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x01"
                           "B' for parameter FILE not a valid name.") },
        { named("A\tB"), "38501", QStringLiteral("CPD0074 Value 'A\tB' for parameter FILE not a valid name.") },
        { named("A\x1b"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x1b"
                           "B' for parameter FILE not a valid name.") },
        { named("A\x7f"
                "B"),
            "38501",
            QStringLiteral("CPD0074 Value 'A\x7f"
                           "B' for parameter FILE not a valid name.") },
    };
    for (const auto &c : cases) {
        const DirectResult r = execDirect(connectionString(), c.sql);
        EXPECT_FALSE(SQL_SUCCEEDED(r.rc)) << c.sql.toStdString();
        EXPECT_EQ(r.state, QLatin1String(c.state)) << c.sql.toStdString() << ": " << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.message)) << c.sql.toStdString() << ": " << r.message.toStdString();
        EXPECT_FALSE(r.message.contains(QLatin1String("relation")) || r.message.contains(QLatin1String("syntax error")))
            << r.message.toStdString();
    }
    // Inside a transaction, a savepoint the job does not hold.
    {
        TransactionJob job(connectionString());
        ASSERT_TRUE(job.connected());
        ASSERT_TRUE(job.exec(QStringLiteral("SAVEPOINT HELD")).ok);
        const TransactionJob::Result r = job.exec(QStringLiteral("ROLLBACK TO SAVEPOINT NOSUCH"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.state, QLatin1String("3B001")) << r.message.toStdString();
        EXPECT_TRUE(
            r.message.contains(QLatin1String("SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context.")))
            << r.message.toStdString();
    }
    // The control characters reach the job log as they were given.
    EXPECT_FALSE(m_db->exec(named("A\x01"
                                  "B")));
    EXPECT_EQ(m_db->scalar(QStringLiteral(
                               "select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                               "msgid = 'CPD0074' and msgtext = 'Value ''A' || chr(1) || 'B'' for parameter FILE not a "
                               "valid name.'"))
                  .toInt(),
        1);
    // Nothing of the refused statements was made; an index named in its table's library is.
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_trigger where tgname = 'tq'")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_class where relname = 'tix'")).toInt(), 0);
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE INDEX %1.TIX ON %1.T (A)").arg(m_lib)))
        << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE UNIQUE INDEX %1/TIX2 ON %1/T (A)").arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(column(m_db->query(QStringLiteral("select dbxfil from qsys.qadbxlfi where dbxlib = '%1' and dbxatr = "
                                                "'IX' order by dbxfil")
                                     .arg(m_lib))),
        QStringList({ "TIX", "TIX2" }));
}

// A statement that waits for a row or a file another job holds waits the job's
// record wait, then ends with the host's SQL0913 naming the file as the
// statement names it: a row locked by an update (met by UPDATE, DELETE and
// SELECT FOR UPDATE) and a whole file locked by DDL or LOCK TABLE (met by
// reads, writes, LOCK TABLE and DDL). A job starts with the stand-in's wait
// (OMBRIX_HOST_WAITRCD, 60 seconds by default) and changes it with CHGJOB
// DFTWAIT; DSPFD gives it as the files' record wait.
TEST_F(DevhostTest, ALockWaitEndsWithTheHostsMessageAfterTheJobsWait)
{
    ASSERT_TRUE(m_db->execAll({
        lib("create table %1.t (id integer primary key, v integer)"),
        lib("insert into %1.t values (1, 1), (2, 2)"),
        lib("create table %1.a (id integer)"),
    })) << m_db->lastError().toStdString();
    auto recordWait = [this](OdbcExec &job) {
        if (!job.exec(hostCommand(QStringLiteral("DSPFD FILE(%1/T) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) "
                                                 "OUTFILE(QTEMP/ATTRS)")
                                      .arg(m_lib))))
            return job.lastError();
        return job.scalar(QStringLiteral("select phwatr from QTEMP.ATTRS")).toString();
    };
    OdbcExec fresh(connectionString());
    ASSERT_TRUE(fresh.connected()) << fresh.lastError().toStdString();
    QString started = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_WAITRCD"));
    if (started.isEmpty())
        started = QStringLiteral("60");
    EXPECT_EQ(recordWait(fresh), started == QLatin1String("*NOMAX") ? QStringLiteral("-2") : started);
    ASSERT_TRUE(fresh.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(*NOMAX)")))) << fresh.lastError().toStdString();
    EXPECT_EQ(recordWait(fresh), "-2");
    ASSERT_TRUE(fresh.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(7)")))) << fresh.lastError().toStdString();
    EXPECT_EQ(recordWait(fresh), "7");
    EXPECT_EQ(fresh
                  .scalar(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = "
                                         "'DFTWAIT'"))
                  .toString(),
        "7");

    TransactionJob holder(connectionString());
    TransactionJob waiter(connectionString());
    ASSERT_TRUE(holder.connected() && waiter.connected());
    // The waiter waits a second, and names files without a library through its schema.
    ASSERT_TRUE(waiter.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(1)"))).ok);
    ASSERT_TRUE(waiter.exec(lib("SET SCHEMA %1")).ok);
    ASSERT_TRUE(waiter.commit());
    // Its waits end by the server's lock wait, which is now the job's second
    // (the holder keeps the stand-in's).
    EXPECT_EQ(waiter.scalar(QStringLiteral("select current_setting('lock_timeout') from sysibm.sysdummy1")), "1s");

    const QString row = lib("UPDATE %1.T SET V = V + 1 WHERE ID = 1");
    const QString ddl = lib("ALTER TABLE %1.T ADD COLUMN W INTEGER");
    const QString locked = lib("LOCK TABLE %1.T IN EXCLUSIVE MODE");
    const QString inLib = lib("SQL0913 Row or object T in %1 type *FILE in use.");
    const struct
    {
        QString hold; // the holder's statement, its transaction left open
        QString wait;
        QString message;
    } cases[] = {
        // A row.
        { row, lib("UPDATE %1.T SET V = 5 WHERE ID = 1"), inLib },
        { row, lib("DELETE FROM %1.T WHERE ID = 1"), inLib },
        { row, lib("SELECT * FROM %1.T WHERE ID = 1 FOR UPDATE"), inLib },
        { row, lib("UPDATE %1/T SET V = 5 WHERE ID = 1"), inLib },
        { row, QStringLiteral("UPDATE T SET V = 5 WHERE ID = 1"),
            QStringLiteral("SQL0913 Row or object T in *LIBL type *FILE in use.") },
        // A key another job's new row holds.
        { lib("INSERT INTO %1.T VALUES (9, 9)"), lib("INSERT INTO %1.T VALUES (9, 10)"), inLib },
        // The whole file, held by another job's change of the file.
        { ddl, lib("SELECT * FROM %1.T"), inLib },
        { ddl, lib("SELECT * FROM %1.A JOIN %1.T ON %1.T.ID = %1.A.ID"), inLib },
        { ddl, lib("INSERT INTO %1.T VALUES (3, 3)"), inLib },
        { ddl, lib("UPDATE %1.T SET V = 5 WHERE ID = 2"), inLib },
        { ddl, lib("LOCK TABLE %1.T IN SHARE MODE"), inLib },
        { ddl, lib("ALTER TABLE %1.T ADD COLUMN X INTEGER"), inLib },
        { ddl, lib("CREATE INDEX %1.TI ON %1.T (V)"), inLib },
        { ddl, lib("COMMENT ON TABLE %1.T IS 'x'"), inLib },
        { ddl, lib("DROP TABLE %1.T"), inLib },
        // Held by LOCK TABLE.
        { locked, lib("UPDATE %1.T SET V = 5 WHERE ID = 2"), inLib },
        { locked, lib("LOCK TABLE %1.T IN SHARE MODE"), inLib },
        { locked, lib("TRUNCATE TABLE %1.T"), inLib },
    };
    for (const auto &c : cases) {
        const std::string what = c.hold.toStdString() + " / " + c.wait.toStdString();
        const TransactionJob::Result held = holder.exec(c.hold);
        ASSERT_TRUE(held.ok) << what << ": " << held.message.toStdString();
        QElapsedTimer clock;
        clock.start();
        const TransactionJob::Result r = waiter.exec(c.wait);
        const qint64 waited = clock.elapsed();
        EXPECT_FALSE(r.ok) << what;
        EXPECT_EQ(r.state, QLatin1String("57033")) << what << ": " << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.message)) << what << ": " << r.message.toStdString();
        // It waited for the lock, at least the job's second (a timer never
        // ends a wait early, so no machine's speed fails this), and its wait
        // was the job's, set above, not the stand-in's minute.
        EXPECT_GE(waited, 900) << what;
        waiter.rollback();
        holder.rollback();
    }
    // Released, the row is there to change.
    EXPECT_TRUE(waiter.exec(lib("UPDATE %1.T SET V = 5 WHERE ID = 1")).ok);
    EXPECT_TRUE(waiter.commit());
    EXPECT_EQ(m_db->scalar(lib("select v from %1.t where id = 1")).toString(), "5");

    // Two jobs that wait for each other's row: PostgreSQL finds the deadlock
    // within its deadlock check's second, long before either job's wait (two
    // minutes) ends; the host, which finds none, would end a wait with SQL0913,
    // and so does the stand-in for the job whose check found it. Which job that
    // is depends on when each began to wait, so either may be it: one ends with
    // SQL0913, the other's change goes on.
    for (TransactionJob *job : { &holder, &waiter }) {
        ASSERT_TRUE(job->exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(120)"))).ok);
        ASSERT_TRUE(job->commit());
    }
    const QString holderJob = holder.scalar(QStringLiteral("select pg_backend_pid()"));
    ASSERT_FALSE(holderJob.isEmpty());
    // The server's count of the deadlocks it has found in this database.
    const auto deadlocks = [this] {
        m_db->exec(QStringLiteral("select pg_stat_clear_snapshot()"));
        return m_db->scalar(QStringLiteral("select deadlocks from pg_stat_database where datname = current_database()"))
            .toLongLong();
    };
    const qint64 deadlocksBefore = deadlocks();
    ASSERT_TRUE(holder.exec(lib("UPDATE %1.T SET V = 10 WHERE ID = 1")).ok);
    ASSERT_TRUE(waiter.exec(lib("UPDATE %1.T SET V = 20 WHERE ID = 2")).ok);
    TransactionJob::Result first;
    // The job whose wait ends rolls back at once, which lets the other go on.
    std::thread firstWaits([&] {
        first = holder.exec(lib("UPDATE %1.T SET V = 10 WHERE ID = 2"));
        if (!first.ok)
            holder.rollback();
    });
    // The first job waits for the row before the second asks for the first's.
    EXPECT_TRUE(eventwait::until([&] {
        return m_db->scalar(
                       QStringLiteral("select count(*) from pg_locks where pid = %1 and not granted").arg(holderJob))
                   .toInt()
            > 0;
    })) << "the first job never waited for the row";
    const TransactionJob::Result second = waiter.exec(lib("UPDATE %1.T SET V = 20 WHERE ID = 1"));
    if (!second.ok)
        waiter.rollback();
    firstWaits.join();
    // Ended by the deadlock check, not by either job's wait: the server
    // counted the deadlock (its count reaches the view once the job is idle).
    EXPECT_TRUE(eventwait::until(
        [&] { return deadlocks() > deadlocksBefore; }, eventwait::kLimit, std::chrono::milliseconds(200)))
        << "the server found no deadlock";
    ASSERT_NE(first.ok, second.ok) << first.message.toStdString() << " / " << second.message.toStdString();
    const TransactionJob::Result &ended = first.ok ? second : first;
    EXPECT_EQ(ended.state, QLatin1String("57033")) << ended.message.toStdString();
    EXPECT_TRUE(ended.message.contains(inLib)) << ended.message.toStdString();
    // The other goes on and commits.
    EXPECT_TRUE((first.ok ? holder : waiter).commit());
    EXPECT_EQ(m_db->scalar(lib("select v from %1.t where id = 1")).toString(), first.ok ? "10" : "20");
}

TEST_F(DevhostTest, JobLogProceduresReturnTheJobsMessagesAfterAFailure)
{
    ASSERT_TRUE(m_db->exec(
        qcmdexc(QStringLiteral("QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)"))));
    const QString number
        = m_db->scalar(QStringLiteral("select substr(qmhjob, 21, 6) from qtemp.qaugdbjobn where qmhmid = 'CPIAD02'"))
              .toString();
    ASSERT_EQ(number.size(), 6) << m_db->lastError().toStdString();
    ASSERT_FALSE(m_db->exec(qcmdexc(QStringLiteral("BADCMD"))));

    // The mirror reads the log over the program's other connection, which is another job.
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP")))) << other.lastError().toStdString();
    const QString call = QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','%1','%2',%3)}");
    auto rows = other.query(call.arg(user().toUpper(), number).arg(0));
    ASSERT_GE(rows.size(), 3) << other.lastError().toStdString();
    const QStringList ids = column(rows, 1);
    EXPECT_EQ(ids.first(), "CPIAD02");
    EXPECT_TRUE(ids.contains("CPD0030"));
    EXPECT_TRUE(ids.contains("CPF0006"));
    const int cpd = int(ids.indexOf("CPD0030"));
    EXPECT_EQ(rows[cpd][2].toString(), "02");
    EXPECT_TRUE(rows[cpd][6].toString().contains("BADCMD"));
    // Keys ascend and a later call starts after the key it is given.
    const int firstKey = rows[0][0].toInt();
    const int lastKey = rows.last()[0].toInt();
    EXPECT_LT(firstKey, lastKey);
    EXPECT_EQ(other.query(call.arg(user().toUpper(), number).arg(lastKey)).size(), 0);
    EXPECT_EQ(other.query(call.arg(user().toUpper(), number).arg(firstKey)).size(), rows.size() - 1);

    // Second-level help of one message.
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP"))));
    const auto own = other.query(QStringLiteral("{CALL KESTLIB.WYKRJOBL ('QZDASOINIT','x','000000',0)}"));
    QString helpKey;
    for (const auto &r : own)
        if (r[1].toString() == "CPF9898")
            helpKey = r[0].toString();
    ASSERT_FALSE(helpKey.isEmpty());
    const auto help
        = other.query(QStringLiteral("{CALL KESTLIB.WYKRJOBM ('QZDASOINIT','x','000000',%1)}").arg(helpKey));
    ASSERT_EQ(help.size(), 1) << other.lastError().toStdString();
    EXPECT_GT(help[0][2].toInt(), 0);
    EXPECT_TRUE(help[0][3].toString().contains("&N"));
}

TEST_F(DevhostTest, QtempBelongsToOneJob)
{
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.connected());
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/ISO) RCDLEN(200)"));
    run(QStringLiteral("ADDPFM FILE(QTEMP/ISO) MBR(B)"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into qtemp.iso values (1, 0, 'mine')")))
        << m_db->lastError().toStdString();

    EXPECT_FALSE(other.exec(QStringLiteral("select * from qtemp.iso")));
    EXPECT_TRUE(other.lastError().contains("SQL0204")) << other.lastError().toStdString();
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/ISO) RCDLEN(200)"))));
    ASSERT_TRUE(other.exec(qcmdexc(QStringLiteral("ADDPFM FILE(QTEMP/ISO) MBR(B)"))));
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from qtemp.iso")).toInt(), 0);
    EXPECT_EQ(m_db->scalar(QStringLiteral("select trim(srcdta) from qtemp.iso")).toString(), "mine");
    // An outfile of the same name in each job keeps each job's rows.
    run(QStringLiteral("DSPFD FILE(DEMOLIB/CUSTOMER) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/ML)"));
    ASSERT_TRUE(other.exec(
        qcmdexc(QStringLiteral("DSPFD FILE(DEMOLIB/QSQLSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/ML)"))));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mlname from qtemp.ml"))), QStringList({ "CUSTOMER" }));
    EXPECT_EQ(other.query(QStringLiteral("select mlname from qtemp.ml")).size(), 2);
}

// A table or view that SQL makes in QTEMP is the job's own, also beside another
// job of the same user, and nothing of it lands in a library.
TEST_F(DevhostTest, QtempTablesMadeBySqlBelongToOneJob)
{
    const QString makes[] = {
        QStringLiteral("CREATE TABLE QTEMP.SQLMADE (N INTEGER)"),
        QStringLiteral("create table qtemp . sqlmade (n integer)"),
        QStringLiteral("CREATE OR REPLACE VIEW QTEMP.SQLMADE AS SELECT %1 AS N FROM SYSIBM.SYSDUMMY1"),
    };
    for (const QString &make : makes) {
        SCOPED_TRACE(make.toStdString());
        OdbcExec a(connectionString());
        OdbcExec b(connectionString());
        ASSERT_TRUE(a.connected() && b.connected());
        const bool view = make.contains("VIEW");
        for (auto [job, n] : { std::pair { &a, 1 }, std::pair { &b, 2 } }) {
            ASSERT_TRUE(job->exec(make.contains("%1") ? make.arg(n) : make)) << job->lastError().toStdString();
            if (!view) {
                ASSERT_TRUE(job->exec(QStringLiteral("INSERT INTO QTEMP.SQLMADE VALUES (%1)").arg(n)))
                    << job->lastError().toStdString();
            }
        }
        EXPECT_EQ(a.scalar(QStringLiteral("SELECT N FROM QTEMP.SQLMADE")).toInt(), 1) << a.lastError().toStdString();
        EXPECT_EQ(b.scalar(QStringLiteral("SELECT N FROM QTEMP.SQLMADE")).toInt(), 2) << b.lastError().toStdString();
        EXPECT_EQ(a.scalar(QStringLiteral("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_NAME = 'SQLMADE' "
                                          "AND TABLE_SCHEMA <> 'QTEMP'"))
                      .toInt(),
            0);
        ASSERT_TRUE(b.exec(QStringLiteral("DROP %1 QTEMP.SQLMADE").arg(view ? "VIEW" : "TABLE")))
            << b.lastError().toStdString();
        EXPECT_EQ(a.scalar(QStringLiteral("SELECT N FROM QTEMP.SQLMADE")).toInt(), 1) << a.lastError().toStdString();
    }
}

// Two jobs make a QTEMP file of one name; whatever the second job creates,
// replaces or deletes under that name, the first job's file keeps its columns
// and its rows.
TEST_F(DevhostTest, QtempFileOfAnotherJobNeverChangesTheJobsOwn)
{
    struct Case
    {
        const char *name;
        QString otherCreates;
    };
    const Case cases[] = {
        { "same format", QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)") },
        { "source file", QStringLiteral("CRTSRCPF FILE(QTEMP/QAQQINI) RCDLEN(92)") },
        { "outfile",
            QStringLiteral("DSPFD FILE(DEMOLIB/QSQLSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAQQINI)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OdbcExec a(connectionString());
        OdbcExec b(connectionString());
        ASSERT_TRUE(a.connected() && b.connected());
        ASSERT_TRUE(a.exec(
            qcmdexc(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)"))))
            << a.lastError().toStdString();
        ASSERT_TRUE(a.exec(QStringLiteral("INSERT INTO QTEMP.QAQQINI (QQPARM, QQVAL) VALUES ('MINE', 'A')")))
            << a.lastError().toStdString();
        const QString readA = QStringLiteral("select trim(qqparm), trim(qqval) from QTEMP/QAQQINI");

        ASSERT_TRUE(b.exec(qcmdexc(c.otherCreates))) << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(QStringLiteral("select * from qtemp.qaqqini"))) << b.lastError().toStdString();
        auto rowsA = a.query(readA);
        ASSERT_EQ(rowsA.size(), 1) << a.lastError().toStdString();
        EXPECT_EQ(rowsA[0][0].toString(), "MINE");

        // B replaces its file by one of another format, then deletes it.
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)")))) << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(QTEMP/QAQQINI) RCDLEN(200)"))))
            << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("ADDPFM FILE(QTEMP/QAQQINI) MBR(M)"))))
            << b.lastError().toStdString();
        ASSERT_TRUE(b.exec(QStringLiteral("insert into qtemp.qaqqini values (1, 0, 'theirs')")))
            << b.lastError().toStdString();
        EXPECT_EQ(b.scalar(QStringLiteral("select trim(srcdta) from QTEMP.QAQQINI")).toString(), "theirs");
        rowsA = a.query(readA);
        ASSERT_EQ(rowsA.size(), 1) << a.lastError().toStdString();
        EXPECT_EQ(rowsA[0][1].toString(), "A");
        ASSERT_TRUE(b.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)")))) << b.lastError().toStdString();
        EXPECT_FALSE(b.exec(QStringLiteral("select * from qtemp.qaqqini")));
        EXPECT_TRUE(b.lastError().contains("SQL0204")) << b.lastError().toStdString();

        // A replacing its own file empties only its own rows.
        ASSERT_TRUE(b.exec(qcmdexc(c.otherCreates))) << b.lastError().toStdString();
        const int rowsB = b.query(QStringLiteral("select * from qtemp.qaqqini")).size();
        ASSERT_TRUE(a.exec(qcmdexc(QStringLiteral("DLTF FILE(QTEMP/QAQQINI)"))));
        ASSERT_TRUE(a.exec(
            qcmdexc(QStringLiteral("CRTDUPOBJ OBJ(QAQQINI) FROMLIB(QSYS) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*NO)"))));
        EXPECT_EQ(a.query(readA).size(), 0) << a.lastError().toStdString();
        EXPECT_EQ(b.query(QStringLiteral("select * from qtemp.qaqqini")).size(), rowsB);
    }
}

TEST_F(DevhostTest, OverrideSelectsTheMemberThatSqlReadsAndWrites)
{
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(112) TEXT('Test source')").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M1)").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select dbxtyp from qsys.qadbxlfi where dbxlib='%1' and dbxfil='SRC'").arg(m_lib))
            .toString(),
        "S");

    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M2) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(m_db->exec(QStringLiteral("Insert Into %1.src values (%2, 240101, 'line %2')").arg(m_lib).arg(i)))
            << m_db->lastError().toStdString();
    auto rows = m_db->query(
        QStringLiteral("select rtrim(srcdta),srcseq from %1.src order by srcseq for read only").arg(m_lib));
    EXPECT_EQ(column(rows), QStringList({ "line 1", "line 2", "line 3" }));

    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M1) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
    // Another job has no override and reads the first member.
    OdbcExec other(connectionString());
    EXPECT_EQ(other.query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);

    run(QStringLiteral("RMVM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    run(QStringLiteral("DSPFD FILE(%1/SRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/MBRLIST)")
            .arg(m_lib));
    EXPECT_EQ(column(m_db->query(QStringLiteral("select mlname from qtemp.mbrlist"))), QStringList({ "M1" }));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M2)").arg(m_lib));
    run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(M2) OVRSCOPE(*JOB)").arg(m_lib));
    EXPECT_EQ(m_db->query(QStringLiteral("select * from %1.src").arg(m_lib)).size(), 0);
}

TEST_F(DevhostTest, DatabaseMonitorRecordsItsStartAndEnd)
{
    const QString args = QStringLiteral(
        "'%1','OMBRIX1','QZDASOINITOMBRIX    000001','0000000000000000010','0','QUSRSYS','1','OMBRIX','*LRU',"
        "'%2','1010101','         ','       '");
    const QString date
        = QStringLiteral("1%1").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
    ASSERT_TRUE(m_db->exec(QStringLiteral("{Call QIWS.QZDGDBPM (%1)}").arg(args.arg("07", date))))
        << m_db->lastError().toStdString();
    const auto rows = m_db->query(QStringLiteral(
        "SELECT trim(SAVED00001), DATE_00001, TIME_00001 FROM QUSRSYS.QAUGDBPMD2 WHERE NAME_00001 = 'OMBRIX1' and "
        "DATE_00001='%1' and TIME_00001='1010101'")
                                      .arg(date));
    ASSERT_EQ(rows.size(), 1) << m_db->lastError().toStdString();
    EXPECT_TRUE(rows[0][0].toString().startsWith("QUSRSYS/"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("{Call QIWS.QZDGDBPM (%1)}").arg(args.arg("08", date))));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where date_00001 = '%1'").arg(date))
            .toString(),
        "N");
}

// CPYF replaces a member with another member's records in one command.
TEST_F(DevhostTest, CopyFileReplacesAMemberInOneCommand)
{
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(32)").arg(m_lib));
    for (const QString &mbr : { QStringLiteral("OLD"), QStringLiteral("NEW") })
        run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(%2)").arg(m_lib, mbr));
    auto fill = [&](const QString &mbr, const QStringList &lines) {
        run(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(%2) OVRSCOPE(*JOB)").arg(m_lib, mbr));
        for (int i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(m_db->exec(
                QStringLiteral("insert into %1.src values (%2, 260101, '%3')").arg(m_lib).arg(i + 1).arg(lines[i])));
    };
    auto lines = [&](const QString &mbr) {
        EXPECT_TRUE(m_db->exec(qcmdexc(QStringLiteral("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(%2)").arg(m_lib, mbr))));
        return column(m_db->query(QStringLiteral("select rtrim(srcdta) from %1.src order by srcseq").arg(m_lib)));
    };
    fill(QStringLiteral("OLD"), { "old 1", "old 2", "old 3" });
    fill(QStringLiteral("NEW"), { "new 1", "new 2" });

    // Without *REPLACE a member that holds records is refused and kept.
    EXPECT_FALSE(
        m_db->exec(qcmdexc(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD)").arg(m_lib))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF2817"))) << m_db->lastError().toStdString();
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "old 1", "old 2", "old 3" }));

    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD) MBROPT(*REPLACE)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "new 1", "new 2" }));
    EXPECT_EQ(lines(QStringLiteral("NEW")), QStringList({ "new 1", "new 2" }));
    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(OLD) MBROPT(*ADD)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("OLD")), QStringList({ "new 1", "new 2", "new 1", "new 2" }));
    // A to-member that does not exist is added.
    run(QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NEW) TOMBR(ADDED) MBROPT(*REPLACE)").arg(m_lib));
    EXPECT_EQ(lines(QStringLiteral("ADDED")), QStringList({ "new 1", "new 2" }));

    // A missing from-member fails the command and leaves the to-member as it was.
    EXPECT_FALSE(m_db->exec(qcmdexc(
        QStringLiteral("CPYF FROMFILE(%1/SRC) TOFILE(%1/SRC) FROMMBR(NONE) TOMBR(NEW) MBROPT(*REPLACE)").arg(m_lib))));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPF3141"))) << m_db->lastError().toStdString();
    EXPECT_EQ(lines(QStringLiteral("NEW")), QStringList({ "new 1", "new 2" }));
}
