// The host's catalog views and services a developer reads, through the host
// stand-in's data source, in the columns IBM documents them with ("IBM i
// catalog tables and views" of the Db2 for i SQL reference, and the IBM i
// services pages):
//   SYSSCHEMAS   https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_72/db2/rbafzcatsysschemas.htm
//   SYSCST       https://ibm.com/support/knowledgecenter/ssw_ibm_i_73/db2/rbafzcatsyscst.htm
//   SYSINDEXES   https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_72/db2/rbafzcatsysindex.htm
//   SYSTABLESTAT https://ibm.com/support/knowledgecenter/ssw_ibm_i_74/db2/rbafzcatsyststat.htm
//   OBJECT_STATISTICS https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_74/rzajq/rzajqudfobjectstat.htm
//   ACTIVE_JOB_INFO   https://ibm.com/support/knowledgecenter/ssw_ibm_i_74/rzajq/rzajqudfactivejobinfo.htm
// describing the real objects of a library and only to a user who may use it;
// and RUNSQLSTM's failing statement in the words the same statement gets from
// the SQL editor (one error table, frontend/errors.py).
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

class DevhostCatalogViewsTest : public DevhostLibraryTest
{
protected:
    DevhostCatalogViewsTest()
        : DevhostLibraryTest("CTV")
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE TABLE %1.DEPT (DEPTNO CHAR(3) NOT NULL PRIMARY KEY, NAME VARCHAR(20) UNIQUE)"),
            lib("CREATE TABLE %1.EMP (EMPNO INTEGER NOT NULL, DEPTNO CHAR(3) REFERENCES %1.DEPT, "
                "SALARY DECIMAL(9, 2) CONSTRAINT PAID CHECK (SALARY > 0), PRIMARY KEY (EMPNO, DEPTNO))"),
            lib("CREATE INDEX %1.EMPBYSAL ON %1.EMP (SALARY, EMPNO)"),
            lib("CREATE UNIQUE INDEX %1.DEPTBYNAME ON %1.DEPT (NAME)"),
            lib("LABEL ON INDEX %1.EMPBYSAL IS 'Employees by salary'"),
            lib("CREATE VIEW %1.EMPV AS SELECT EMPNO FROM %1.EMP"),
            lib("CREATE PROCEDURE %1.RAISE (IN P INTEGER) LANGUAGE SQL BEGIN END"),
            lib("CREATE FUNCTION %1.TWICE (X INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN X * 2"),
            lib("INSERT INTO %1.DEPT VALUES ('A01', 'Sales'), ('B01', 'Stock')"),
            lib("INSERT INTO %1.EMP VALUES (1, 'A01', 10), (2, 'A01', 20), (3, 'B01', 30)"),
        })) << m_db->lastError().toStdString();
    }
    QStringList rows(OdbcExec &db, const QString &sql)
    {
        QStringList out;
        for (const auto &row : db.query(sql)) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("-") : v.toString().trimmed());
            out << values.join(QLatin1Char(':'));
        }
        return out;
    }
};

} // namespace

// Each view and service describes the library's objects in the host's columns.
TEST_F(DevhostCatalogViewsTest, EachViewAndServiceDescribesTheLibrarysObjects)
{
    const struct
    {
        const char *sql;
        QStringList want;
    } cases[] = {
        { "SELECT SCHEMA_NAME, SCHEMA_OWNER, SYSTEM_SCHEMA_NAME, SCHEMA_TEXT, IASP_NUMBER FROM QSYS2.SYSSCHEMAS "
          "WHERE SCHEMA_NAME = '%1'",
            { "%1:OMBRIX:%1:-:0" } },
        { "SELECT CONSTRAINT_SCHEMA, CONSTRAINT_TYPE, TABLE_NAME, CONSTRAINT_KEYS, IS_DEFERRABLE, "
          "INITIALLY_DEFERRED, SYSTEM_TABLE_NAME, SYSTEM_TABLE_SCHEMA, CONSTRAINT_STATE, ENABLED, CHECK_PENDING "
          "FROM QSYS2.SYSCST WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME, CONSTRAINT_TYPE",
            { "%1:PRIMARY KEY:DEPT:1:NO:NO:DEPT:%1:ESTABLISHED:YES:NO",
                "%1:UNIQUE:DEPT:1:NO:NO:DEPT:%1:ESTABLISHED:YES:NO", "%1:CHECK:EMP:-:NO:NO:EMP:%1:ESTABLISHED:YES:NO",
                "%1:FOREIGN KEY:EMP:1:NO:NO:EMP:%1:ESTABLISHED:YES:NO",
                "%1:PRIMARY KEY:EMP:2:NO:NO:EMP:%1:ESTABLISHED:YES:NO" } },
        { "SELECT CONSTRAINT_NAME FROM QSYS2.SYSCST WHERE TABLE_SCHEMA = '%1' AND CONSTRAINT_TYPE = 'CHECK'",
            { "PAID" } },
        { "SELECT INDEX_NAME, INDEX_OWNER, TABLE_NAME, TABLE_SCHEMA, IS_UNIQUE, COLUMN_COUNT, INDEX_SCHEMA, "
          "SYSTEM_INDEX_NAME, SYSTEM_TABLE_NAME, INDEX_TEXT FROM QSYS2.SYSINDEXES WHERE TABLE_SCHEMA = '%1' "
          "ORDER BY INDEX_NAME",
            { "DEPTBYNAME:OMBRIX:DEPT:%1:U:1:%1:DEPTBYNAME:DEPT:-",
                "EMPBYSAL:OMBRIX:EMP:%1:D:2:%1:EMPBYSAL:EMP:Employees by salary" } },
        { "SELECT TABLE_NAME, NUMBER_ROWS, NUMBER_PARTITIONS, SYSTEM_TABLE_NAME FROM QSYS2.SYSTABLESTAT "
          "WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME",
            { "DEPT:2:1:DEPT", "EMP:3:1:EMP" } },
        { "SELECT OBJNAME, OBJTYPE, OBJATTRIBUTE, SQL_OBJECT_TYPE, OBJLONGSCHEMA FROM "
          "TABLE(QSYS2.OBJECT_STATISTICS('%1', '*FILE *PGM SRVPGM')) X ORDER BY OBJTYPE, OBJNAME",
            { "DEPT:*FILE:PF:TABLE:%1", "DEPTBYNAME:*FILE:LF:INDEX:%1", "EMP:*FILE:PF:TABLE:%1",
                "EMPBYSAL:*FILE:LF:INDEX:%1", "EMPV:*FILE:LF:VIEW:%1", "RAISE:*PGM:CLE:PROCEDURE:%1",
                "TWICE:*SRVPGM:CLE:FUNCTION:%1" } },
        { "SELECT OBJNAME, OBJTYPE, OBJTEXT FROM TABLE(QSYS2.OBJECT_STATISTICS('%1', 'FILE', 'EMPBYSAL')) X",
            { "EMPBYSAL:*FILE:Employees by salary" } },
        { "SELECT OBJNAME, OBJTYPE, OBJLIB FROM TABLE(QSYS2.OBJECT_STATISTICS('*ALLUSR', '*LIB')) X "
          "WHERE OBJNAME = '%1'",
            { "%1:*LIB:QSYS" } },
    };
    for (const auto &c : cases) {
        QStringList want;
        for (const QString &w : c.want)
            want << QString(w).replace(QLatin1String("%1"), m_lib);
        EXPECT_EQ(rows(*m_db, lib(c.sql)), want) << c.sql << " " << m_db->lastError().toStdString();
    }
    // The job's own row: its qualified name as the job store keeps it.
    const QString ident = m_db->scalar(QStringLiteral("select qsys.job_ident()")).toString();
    const QString job = ident.mid(20, 6) + QLatin1Char('/') + ident.mid(10, 10).trimmed() + QLatin1Char('/')
        + ident.left(10).trimmed();
    EXPECT_EQ(
        rows(*m_db,
            QStringLiteral("SELECT JOB_NAME_SHORT, JOB_USER, JOB_NUMBER, AUTHORIZATION_NAME, SUBSYSTEM, JOB_STATUS "
                           "FROM TABLE(QSYS2.ACTIVE_JOB_INFO()) X WHERE JOB_NAME = '%1'")
                .arg(job)),
        QStringList { QStringLiteral("%1:%2:%3:%2:QUSRWRK:RUN")
                          .arg(ident.left(10).trimmed(), ident.mid(10, 10).trimmed(), ident.mid(20, 6)) })
        << m_db->lastError().toStdString();
}

// The routine views list each routine once, under its kind: SYSPROCS the
// procedures, SYSFUNCS the functions. A routine whose name no other routine of
// the library has is its own specific name; each routine of an overloaded name
// gets one of its own, by which SYSPARMS lists that routine's parameters alone.
TEST_F(DevhostCatalogViewsTest, TheRoutineViewsListEachRoutineByKindAndSpecificName)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE FUNCTION %1.TWICE (X DECIMAL(9, 2)) RETURNS DECIMAL(11, 2) LANGUAGE SQL RETURN X * 2"),
    })) << m_db->lastError().toStdString();
    const char *specific = "CASE WHEN SPECIFIC_NAME = ROUTINE_NAME THEN 'SAME' ELSE LEFT(SPECIFIC_NAME, 6) END";
    const struct
    {
        QString sql;
        QStringList want;
    } cases[] = {
        { QStringLiteral("SELECT ROUTINE_NAME, %2, IN_PARMS FROM QSYS2.SYSPROCS WHERE SPECIFIC_SCHEMA = '%1'"),
            { "RAISE:SAME:1" } },
        { QStringLiteral("SELECT ROUTINE_NAME, %2, IN_PARMS FROM QSYS2.SYSFUNCS WHERE SPECIFIC_SCHEMA = '%1' "
                         "ORDER BY ROUTINE_NAME"),
            { "TWICE:TWICE_:1", "TWICE:TWICE_:1" } },
        { QStringLiteral("SELECT ROUTINE_TYPE, ROUTINE_NAME, %2 FROM QSYS2.SYSROUTINES WHERE SPECIFIC_SCHEMA = '%1' "
                         "ORDER BY ROUTINE_TYPE, ROUTINE_NAME"),
            { "FUNCTION:TWICE:TWICE_", "FUNCTION:TWICE:TWICE_", "PROCEDURE:RAISE:SAME" } },
        { QStringLiteral("SELECT COUNT(DISTINCT SPECIFIC_NAME) FROM QSYS2.SYSROUTINES WHERE SPECIFIC_SCHEMA = '%1'"),
            { "3" } },
        { QStringLiteral("SELECT R.ROUTINE_NAME, P.DATA_TYPE FROM QSYS2.SYSFUNCS R JOIN QSYS2.SYSPARMS P "
                         "ON P.SPECIFIC_SCHEMA = R.SPECIFIC_SCHEMA AND P.SPECIFIC_NAME = R.SPECIFIC_NAME "
                         "AND P.ROW_TYPE = 'P' WHERE R.SPECIFIC_SCHEMA = '%1' ORDER BY P.DATA_TYPE"),
            { "TWICE:DECIMAL", "TWICE:INTEGER" } },
    };
    for (const auto &c : cases) {
        const QString sql = lib(QString(c.sql).replace(QLatin1String("%2"), QLatin1String(specific)).toUtf8());
        EXPECT_EQ(rows(*m_db, sql), c.want) << sql.toStdString() << " " << m_db->lastError().toStdString();
    }
}

// A user who may not use the library finds none of its objects in any view or
// service; given USAGE, finds them.
TEST_F(DevhostCatalogViewsTest, AUserSeesOnlyTheLibrariesItMayUse)
{
    auto guest = openGuest();
    if (!guest)
        GTEST_SKIP() << "the stand-in has no second user";
    ASSERT_TRUE(guest->connected()) << guest->lastError().toStdString();
    const QStringList counts = {
        lib("SELECT COUNT(*) FROM QSYS2.SYSSCHEMAS WHERE SCHEMA_NAME = '%1'"),
        lib("SELECT COUNT(*) FROM QSYS2.SYSCST WHERE TABLE_SCHEMA = '%1'"),
        lib("SELECT COUNT(*) FROM QSYS2.SYSINDEXES WHERE TABLE_SCHEMA = '%1'"),
        lib("SELECT COUNT(*) FROM QSYS2.SYSTABLESTAT WHERE TABLE_SCHEMA = '%1'"),
        lib("SELECT COUNT(*) FROM TABLE(QSYS2.OBJECT_STATISTICS('%1', '*ALL')) X"),
        lib("SELECT COUNT(*) FROM TABLE(QSYS2.OBJECT_STATISTICS('*ALL', '*LIB', '%1')) X"),
    };
    for (const QString &sql : counts)
        EXPECT_EQ(guest->scalar(sql).toString(), QStringLiteral("0"))
            << sql.toStdString() << " " << guest->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(
        lib("GRANT USAGE ON SCHEMA %1 TO \"%2\"").arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    for (const QString &sql : counts)
        EXPECT_NE(guest->scalar(sql).toString(), QStringLiteral("0"))
            << sql.toStdString() << " " << guest->lastError().toStdString();
    // The library's tables are listed with their rows though the guest may
    // read none of them: the planner's figures, not an error for the view.
    const QString stat = lib("SELECT TABLE_NAME, CASE WHEN NUMBER_ROWS >= 0 THEN 'n' END FROM QSYS2.SYSTABLESTAT "
                             "WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME");
    EXPECT_EQ(rows(*guest, stat), (QStringList { QStringLiteral("DEPT:n"), QStringLiteral("EMP:n") }))
        << guest->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(
        lib("GRANT SELECT ON %1.EMP TO \"%2\"").arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
        << m_db->lastError().toStdString();
    EXPECT_EQ(rows(*guest,
                  lib("SELECT NUMBER_ROWS FROM QSYS2.SYSTABLESTAT WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'EMP'")),
        QStringList { QStringLiteral("3") })
        << guest->lastError().toStdString();
}

// A statement RUNSQLSTM runs fails in the words the same statement gets from
// the SQL editor: the command's SQL9010 and the job log carry the statement's
// host message, not PostgreSQL's, for each kind of failure.
TEST_F(DevhostCatalogViewsTest, RunSqlStmGivesTheFailingStatementsHostMessage)
{
    ASSERT_TRUE(m_db->exec(hostCommand(lib("CRTSRCPF FILE(%1/SRC) RCDLEN(112)")))) << m_db->lastError().toStdString();
    const char *statements[] = {
        "INSERT INTO %1.DEPT VALUES ('A01', 'Other')", // duplicate key: SQL0803
        "INSERT INTO %1.NOSUCH VALUES (1)", // SQL0204
        "INSERT INTO %1.EMP VALUES (NULL, 'A01', 1)", // SQL0407
        "INSERT INTO %1.EMP VALUES (9, 'A01', -1)", // SQL0545
        "INSERT INTO %1.EMP VALUES (9, 'Z99', 1)", // SQL0530
        "INSERT INTO %1.DEPT VALUES ('C0123', 'x')", // SQL0404
        "SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1", // SQL0802
        "SELECT NOSUCHCOL FROM %1.DEPT", // SQL0206
    };
    const QRegularExpression hostMessage(QStringLiteral("SQL[0-9]{4} [^;\\n]*"));
    int member = 0;
    for (const char *statement : statements) {
        SCOPED_TRACE(statement);
        EXPECT_FALSE(m_db->exec(lib(statement)));
        const QString direct = hostMessage.match(m_db->lastError()).captured(0);
        ASSERT_FALSE(direct.isEmpty()) << m_db->lastError().toStdString();
        const QString mbr = QStringLiteral("F%1").arg(++member);
        ASSERT_TRUE(m_db->execAll({ hostCommand(lib("ADDPFM FILE(%1/SRC) MBR(") + mbr + ")"),
            hostCommand(lib("OVRDBF FILE(SRC) TOFILE(%1/SRC) MBR(") + mbr + ") OVRSCOPE(*JOB)"),
            lib("INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (1, 0, '")
                + lib(statement).replace('\'', QStringLiteral("''")) + "')",
            hostCommand(QStringLiteral("DLTOVR FILE(SRC)")) }))
            << m_db->lastError().toStdString();
        EXPECT_FALSE(m_db->exec(hostCommand(lib("RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(") + mbr + ") COMMIT(*NONE)")));
        EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL9010 RUNSQLSTM command failed: ") + direct))
            << m_db->lastError().toStdString() << " beside " << direct.toStdString();
        const QString logged
            = m_db->scalar(QStringLiteral("SELECT msgtext FROM qsysjob.joblog WHERE job = "
                                          "pg_backend_pid() AND msgid = 'SQL9010' AND msgtype = '*DIAG' "
                                          "ORDER BY msgkey DESC FETCH FIRST 1 ROW ONLY"))
                  .toString();
        EXPECT_TRUE(logged.endsWith(QStringLiteral(": ") + direct)) << logged.toStdString();
    }
}

// The catalog describes itself, as the host's does ("SYSTABLES: one row for
// each table and view ... including the tables and views of the SQL
// catalog"): QSYS2's and SYSIBM's views are rows of SYSTABLES, owned by QSYS,
// with their columns in SYSCOLUMNS in the types a query of them is described
// with, and files of their libraries in the cross-reference list the
// explorer reads (QADBXLFI), to every user; a user's library stays its own.
TEST_F(DevhostCatalogViewsTest, TheCatalogViewsAreRowsOfTheCatalog)
{
    auto guest = openGuest();
    if (!guest)
        GTEST_SKIP() << "the stand-in has no second user";
    ASSERT_TRUE(guest->connected()) << guest->lastError().toStdString();
    for (OdbcExec *db : { m_db.get(), guest.get() }) {
        const QStringList views = rows(*db,
            QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_OWNER, TABLE_TYPE FROM QSYS2.SYSTABLES "
                           "WHERE TABLE_SCHEMA IN ('QSYS2', 'SYSIBM') AND TABLE_NAME IN ('SYSTABLES', 'SYSCOLUMNS', "
                           "'SYSROUTINES', 'SYSDUMMY1') ORDER BY TABLE_NAME"));
        EXPECT_EQ(views,
            (QStringList { QStringLiteral("QSYS2:SYSCOLUMNS:QSYS:V"), QStringLiteral("SYSIBM:SYSDUMMY1:QSYS:V"),
                QStringLiteral("QSYS2:SYSROUTINES:QSYS:V"), QStringLiteral("QSYS2:SYSTABLES:QSYS:V") }))
            << db->lastError().toStdString();
        // the explorer's list of a library's files
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM QSYS.QADBXLFI WHERE DBXLIB = 'QSYS2' AND "
                                            "DBXATR = 'VW' AND DBXLFI IN ('SYSTABLES', 'SYSCOLUMNS', 'SYSPARMS')"))
                      .toString(),
            QStringLiteral("3"))
            << db->lastError().toStdString();
        EXPECT_EQ(db->scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1'")).toString(),
            db == m_db.get() ? QStringLiteral("3") : QStringLiteral("0"))
            << db->lastError().toStdString();
    }
    // A catalog view's columns as SYSCOLUMNS gives them are those a query of it answers, in order and type.
    const QStringList columns = rows(*m_db,
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, LENGTH FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = 'QSYS2' "
                       "AND TABLE_NAME = 'SYSTABLES' ORDER BY ORDINAL_POSITION"));
    ASSERT_GE(columns.size(), 4) << m_db->lastError().toStdString();
    EXPECT_EQ(columns.mid(0, 4),
        (QStringList { QStringLiteral("TABLE_NAME:VARCHAR:128"), QStringLiteral("TABLE_OWNER:VARCHAR:128"),
            QStringLiteral("TABLE_TYPE:CHAR:1"), QStringLiteral("COLUMN_COUNT:INTEGER:4") }));
    ASSERT_TRUE(onFreshStatement(connectionString(), [&](SQLHSTMT stmt) {
        QByteArray text("SELECT * FROM QSYS2.SYSTABLES FETCH FIRST 1 ROW ONLY");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)));
        SQLSMALLINT count = 0;
        SQLNumResultCols(stmt, &count);
        ASSERT_EQ(count, columns.size());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(odbcColumnName(stmt, i + 1), columns[i].section(QLatin1Char(':'), 0, 0)) << i + 1;
    }));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COLUMN_COUNT FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = 'QSYS2' AND "
                                          "TABLE_NAME = 'SYSTABLES'"))
                  .toString(),
        QString::number(columns.size()));
}
