// A CALL's result sets through the data source devhost/start writes: in the
// application's unit of work the driver reads the procedure's cursors itself,
// a block at a time, so they are open on the server while it reads them; they
// are closed when the host closes a statement's result sets (the statement
// closed, a COMMIT or ROLLBACK), whether the application read them whole,
// partly or not at all. Under autocommit the front end reads them and closes
// them before the CALL ends. A first block that fails fails the CALL and
// undoes its work; the columns are named by the cursor's query.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

#include <sql.h>
#include <sqlext.h>

namespace {

QString diagnostics(SQLHSTMT stmt)
{
    return odbcDiagnostics(SQL_HANDLE_STMT, stmt);
}

// The cursors open on the server for this connection, but the counting
// query's own (which the driver declares under a name it chooses).
int openCursors(SQLHDBC dbc)
{
    SQLHSTMT other = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other)))
        return -1;
    int count = -1;
    const char *sql = "SELECT COUNT(*) FROM pg_catalog.pg_cursors WHERE statement NOT LIKE '%pg_catalog.pg_cursors%'";
    if (SQL_SUCCEEDED(SQLExecDirect(other, (SQLCHAR *)sql, SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(other))) {
        SQLINTEGER value = -1;
        SQLLEN indicator = 0;
        SQLGetData(other, 1, SQL_C_SLONG, &value, 0, &indicator);
        count = int(value);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, other);
    return count;
}

bool execDirect(SQLHSTMT stmt, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    return SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)text.constData(), SQL_NTS));
}

// Rows fetched from the current result, at most `most` (-1: all).
int fetchRows(SQLHSTMT stmt, int most)
{
    int rows = 0;
    while ((most < 0 || rows < most) && SQL_SUCCEEDED(SQLFetch(stmt)))
        ++rows;
    return rows;
}

// What a statement gives: its first result (columns, rows) or its error.
QString outcome(SQLHSTMT stmt, const QString &sql)
{
    QStringList out;
    if (!execDirect(stmt, sql)) {
        out << QStringLiteral("error ") + diagnostics(stmt);
    } else {
        SQLSMALLINT count = 0;
        SQLNumResultCols(stmt, &count);
        QStringList names;
        for (SQLSMALLINT i = 1; i <= count; ++i)
            names << odbcColumnName(stmt, i).toUpper();
        out << names.join(QLatin1Char(','));
        while (count > 0 && SQL_SUCCEEDED(SQLFetch(stmt)))
            out << odbcRowValues(stmt, count, QStringLiteral("NULL")).join(QLatin1Char(','));
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    return out.join(QLatin1Char(';'));
}

enum class Read { Whole, Partly, Not };
enum class End { Commit, Rollback, Close, NextCall };

const char *readName(Read r)
{
    return r == Read::Whole ? "read whole" : r == Read::Partly ? "read partly" : "not read";
}

const char *endName(End e)
{
    return e == End::Commit  ? "COMMIT"
        : e == End::Rollback ? "ROLLBACK"
        : e == End::Close    ? "statement closed"
                             : "next CALL";
}

class DevhostClientCursorsTest : public DevhostLibraryTest
{
protected:
    DevhostClientCursorsTest()
        : DevhostLibraryTest("RCC")
    {
    }
};

} // namespace

// Each CALL (0 to 3 result sets) with autocommit on and off, its results read
// whole, partly or not at all, then the unit of work or the statement ended:
// the rows seen, the cursors on the server after the CALL and after the end,
// and the CALL's own work.
TEST_F(DevhostClientCursorsTest, ResultSetsOpenWhileReadAndClosedWhenTheHostClosesThem)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("INSERT INTO %1.T SELECT G FROM pg_catalog.generate_series(1, 2500) G"),
        lib("CREATE TABLE %1.LOG (K INTEGER)"),
        lib("CREATE PROCEDURE %1.RS0 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.T; INSERT INTO %1.LOG VALUES (0); END"),
        lib("CREATE PROCEDURE %1.RS1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.T ORDER BY N; INSERT INTO %1.LOG VALUES (1); "
            "OPEN C1; END"),
        lib("CREATE PROCEDURE %1.RS2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.T ORDER BY N; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT N FROM %1.T WHERE N <= 3; INSERT INTO %1.LOG VALUES (2); "
            "OPEN C1; OPEN C2; END"),
        lib("CREATE PROCEDURE %1.RS3 () LANGUAGE SQL DYNAMIC RESULT SETS 3 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.T ORDER BY N; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT N FROM %1.T WHERE N <= 3; "
            "DECLARE C3 CURSOR WITH RETURN FOR SELECT 'x' AS X FROM SYSIBM.SYSDUMMY1; "
            "INSERT INTO %1.LOG VALUES (3); OPEN C1; OPEN C2; OPEN C3; END"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *call;
        int results; // cursors returned
        const char *whole; // rows of each result, read whole
    } calls[] = {
        { "CALL %1.RS0()", 0, "" },
        { "CALL %1.RS1()", 1, "2500" },
        { "CALL %1.RS2()", 2, "2500,3" },
        { "CALL %1.RS3()", 3, "2500,3,1" },
    };
    const QString logged = lib("SELECT COUNT(*) FROM %1.LOG");
    for (const auto &c : calls) {
        for (const bool autocommit : { false, true }) {
            for (const Read read : { Read::Whole, Read::Partly, Read::Not }) {
                for (const End end : { End::Commit, End::Rollback, End::Close, End::NextCall }) {
                    const std::string how = std::string(c.call) + (autocommit ? ", autocommit, " : ", unit of work, ")
                        + readName(read) + ", " + endName(end);
                    ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.LOG")));
                    const bool connected
                        = onFreshConnection(connectionString(), autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
                              ASSERT_TRUE(execDirect(stmt, lib(c.call)))
                                  << how << ": " << diagnostics(stmt).toStdString();
                              // In the unit of work the cursors stay open for the driver to read.
                              EXPECT_EQ(openCursors(dbc), autocommit ? 0 : c.results) << how;
                              QStringList seen;
                              if (c.results > 0 && read != Read::Not) {
                                  SQLRETURN rc = SQL_SUCCESS;
                                  while (SQL_SUCCEEDED(rc)) {
                                      seen << QString::number(fetchRows(stmt, read == Read::Whole ? -1 : 5));
                                      rc = read == Read::Whole ? SQLMoreResults(stmt) : SQL_NO_DATA;
                                  }
                                  EXPECT_EQ(rc, SQL_NO_DATA) << how << ": " << diagnostics(stmt).toStdString();
                              }
                              EXPECT_EQ(seen.join(QLatin1Char(',')),
                                  read == Read::Whole                         ? QString::fromLatin1(c.whole)
                                      : read == Read::Partly && c.results > 0 ? QStringLiteral("5")
                                                                              : QString())
                                  << how;
                              int after = -1;
                              if (end == End::Commit || end == End::Rollback) {
                                  EXPECT_TRUE(SQL_SUCCEEDED(
                                      SQLEndTran(SQL_HANDLE_DBC, dbc, end == End::Commit ? SQL_COMMIT : SQL_ROLLBACK)))
                                      << how;
                                  after = openCursors(dbc);
                                  SQLFreeStmt(stmt, SQL_CLOSE);
                              } else {
                                  SQLFreeStmt(stmt, SQL_CLOSE);
                                  if (end == End::NextCall) {
                                      // The statement run again: the first CALL's cursors are gone, the second's open.
                                      EXPECT_TRUE(execDirect(stmt, lib(c.call)))
                                          << how << ": " << diagnostics(stmt).toStdString();
                                      after = openCursors(dbc) - (autocommit ? 0 : c.results);
                                      SQLFreeStmt(stmt, SQL_CLOSE);
                                      EXPECT_EQ(openCursors(dbc), 0) << how << ", the second closed";
                                  } else {
                                      after = openCursors(dbc);
                                  }
                                  EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) << how;
                              }
                              EXPECT_EQ(after, 0) << how << ": cursors left";
                          });
                    ASSERT_TRUE(connected) << how;
                    // The CALL's work (twice for the next CALL), undone only by the ROLLBACK.
                    const int times = end == End::NextCall ? 2 : 1;
                    EXPECT_EQ(m_db->scalar(logged).toInt(), end == End::Rollback && !autocommit ? 0 : times) << how;
                }
            }
        }
    }
}

// A cursor whose first block fails fails the CALL, as when the front end read
// it: the CALL's work is undone with it and the unit of work goes on, whether
// the CALL began the unit of work or came after other work, behind the
// driver's savepoint (its default) or none (Protocol=7.4-0).
TEST_F(DevhostClientCursorsTest, AFirstBlockThatFailsFailsTheCall)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("INSERT INTO %1.T VALUES (1), (2), (3)"),
        lib("CREATE TABLE %1.LOG (K INTEGER)"),
        lib("CREATE PROCEDURE %1.BAD () LANGUAGE SQL MODIFIES SQL DATA DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
            "CURSOR WITH RETURN FOR SELECT N, 10 / (N - 2) FROM %1.T ORDER BY N; INSERT INTO %1.LOG VALUES (99); "
            "OPEN C1; END"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *form;
        const char *options; // added to the connection string
        int before; // INSERTs before the CALL in its unit of work
    } cases[] = {
        { "the CALL begins the unit of work", "", 0 },
        { "after other work", "", 1 },
        // The driver releases and sets its savepoint in a request of its own.
        { "after more work", "", 2 },
        { "without the driver's savepoints, the CALL first", ";Protocol=7.4-0", 0 },
        { "without the driver's savepoints, after other work", ";Protocol=7.4-0", 1 },
        { "without the driver's savepoints, after more work", ";Protocol=7.4-0", 2 },
    };
    const QString logged = lib("SELECT COALESCE(STRING_AGG(CAST(K AS VARCHAR(10)), ',' ORDER BY K), '') FROM %1.LOG");
    // The call escape goes as its CALL, behind the front end's own savepoint.
    for (const char *call : { "CALL %1.BAD()", "{call %1.BAD()}" }) {
        for (const auto &c : cases) {
            const std::string how = std::string(call) + ", " + c.form;
            ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.LOG")));
            const bool connected = onFreshConnection(
                connectionString() + QString::fromLatin1(c.options), false, [&](SQLHDBC dbc, SQLHSTMT stmt) {
                    for (int i = 1; i <= c.before; ++i) {
                        EXPECT_TRUE(execDirect(stmt, lib("INSERT INTO %1.LOG VALUES (%2)").arg(-i))) << how;
                        SQLFreeStmt(stmt, SQL_CLOSE);
                    }
                    EXPECT_FALSE(execDirect(stmt, lib(call))) << how;
                    EXPECT_TRUE(diagnostics(stmt).contains(QLatin1String("SQL0802")))
                        << how << ": " << diagnostics(stmt).toStdString();
                    SQLFreeStmt(stmt, SQL_CLOSE);
                    EXPECT_EQ(openCursors(dbc), 0) << how;
                    EXPECT_TRUE(execDirect(stmt, lib("INSERT INTO %1.LOG VALUES (2)")))
                        << how << ": " << diagnostics(stmt).toStdString();
                    SQLFreeStmt(stmt, SQL_CLOSE);
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) << how;
                });
            ASSERT_TRUE(connected) << how;
            EXPECT_EQ(m_db->scalar(logged).toString(),
                QString::fromLatin1(c.before == 2 ? "-2,-1,2"
                        : c.before                ? "-1,2"
                                                  : "2"))
                << how;
        }
    }
}

// The columns of a cursor the driver reads are named by the cursor's query, as
// the host names them: a column the query does not name by its position.
TEST_F(DevhostClientCursorsTest, ColumnsAreNamedByTheCursorsQuery)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a')"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *query;
        const char *columns;
    } cases[] = {
        { "SELECT UPPER(NAME), UPPER(NAME) FROM %1.T", "00001,00002" },
        { "SELECT ID, CAST(ID AS CHAR(5)) FROM %1.T", "ID,00002" },
        { "SELECT NAME AS N, ID + 1, NAME CONCAT 'x' FROM %1.T", "N,00002,00003" },
        { "SELECT T.ID, COUNT(*) C FROM %1.T T GROUP BY T.ID", "ID,C" },
        { "SELECT 1, \"my col\" FROM (SELECT ID AS \"my col\" FROM %1.T) Q", "00001,my col" },
    };
    int n = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE PROCEDURE %1.N%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                                              "DECLARE C1 CURSOR WITH RETURN FOR %3; OPEN C1; END")
                                   .arg(m_lib)
                                   .arg(++n)
                                   .arg(lib(c.query))))
            << c.query << ": " << m_db->lastError().toStdString();
    }
    const bool connected = onFreshConnection(connectionString(), false, [&](SQLHDBC dbc, SQLHSTMT stmt) {
        n = 0;
        for (const auto &c : cases) {
            ASSERT_TRUE(execDirect(stmt, QStringLiteral("CALL %1.N%2()").arg(m_lib).arg(++n)))
                << c.query << ": " << diagnostics(stmt).toStdString();
            // The driver reads the cursor itself.
            EXPECT_EQ(openCursors(dbc), 1) << c.query;
            SQLSMALLINT count = 0;
            SQLNumResultCols(stmt, &count);
            QStringList names;
            for (SQLSMALLINT i = 1; i <= count; ++i)
                names << odbcColumnName(stmt, i).toUpper();
            EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.columns).toUpper()) << c.query;
            EXPECT_EQ(fetchRows(stmt, -1), 1) << c.query;
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    });
    ASSERT_TRUE(connected);
}

// A procedure's RESULT SETS bound its own cursors, whatever a procedure it
// CALLs after opening them declares: with autocommit on and off (where no look-up
// of the catalog tells the front end the caller's, only what the caller noted).
TEST_F(DevhostClientCursorsTest, ACalledProcedureLeavesTheCallersResultSetsItsOwn)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE PROCEDURE %1.INNER1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C9 CURSOR WITH RETURN TO CALLER FOR SELECT 9 AS Z FROM SYSIBM.SYSDUMMY1; OPEN C9; END"),
        lib("CREATE PROCEDURE %1.OUTER2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; "
            "OPEN C1; OPEN C2; CALL %1.INNER1(); END"),
    })) << m_db->lastError().toStdString();
    for (const bool autocommit : { false, true }) {
        const bool connected = onFreshConnection(connectionString(), autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            const char *how = autocommit ? "autocommit" : "unit of work";
            const QByteArray call = lib("CALL %1.OUTER2()").toUtf8();
            const SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR *)call.constData(), SQL_NTS);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << how << ": " << diagnostics(stmt).toStdString();
            // No warning: two cursors of its own, as its RESULT SETS allow.
            EXPECT_EQ(rc, SQL_SUCCESS) << how << ": " << diagnostics(stmt).toStdString();
            QStringList results;
            SQLRETURN more = SQL_SUCCESS;
            while (SQL_SUCCEEDED(more)) {
                results << odbcColumnName(stmt, 1).toUpper() + QStringLiteral(":%1").arg(fetchRows(stmt, -1));
                more = SQLMoreResults(stmt);
            }
            EXPECT_EQ(results.join(QLatin1Char(',')), QStringLiteral("A:1,B:1")) << how;
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        });
        ASSERT_TRUE(connected);
    }
}

// The call escape in the application's unit of work: its CALL goes at once,
// without the look-up that tells a procedure's name from a function's. Where
// the name is no procedure's, or the CALL fails before the procedure's body
// ran, the escape gives what it gives under autocommit (where the look-up
// comes first): a function's rows, the error of no such routine or of a wrong
// argument, with the unit of work's earlier work kept; where the body ran and
// failed, its error, the body run once. Each as the unit's first statement
// and after other work.
TEST_F(DevhostClientCursorsTest, CallEscapeOfWhatIsNoProcedureGivesWhatTheLookUpWould)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("INSERT INTO %1.T VALUES (1), (2), (3)"),
        lib("CREATE TABLE %1.LOG (K INTEGER)"),
        lib("CREATE SEQUENCE %1.SEQ START WITH 1"),
        lib("CREATE FUNCTION %1.TF (P INTEGER) RETURNS TABLE (N INTEGER) LANGUAGE SQL READS SQL DATA "
            "RETURN SELECT N FROM %1.T WHERE N >= P"),
        lib("CREATE FUNCTION %1.SF (P INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN P * 7"),
        lib("CREATE PROCEDURE %1.RS (IN P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.T WHERE N >= P ORDER BY N; OPEN C1; END"),
        lib("CREATE PROCEDURE %1.BOOM () LANGUAGE SQL MODIFIES SQL DATA BEGIN DECLARE V INTEGER; "
            "SET V = NEXT VALUE FOR %1.SEQ; SET V = V / 0; END"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *escape; // %1 is the library
        bool body; // the procedure's body runs (and draws the sequence once a run)
    } cases[] = {
        { "{call %1.TF(2)}", false },
        { "{call %1.SF(3)}", false },
        { "{call %1.RS(2)}", false },
        { "{call %1.NOSUCH(1)}", false },
        { "{call NOSUCHLIB.P(1)}", false },
        { "{call %1.RS('x')}", false },
        { "{call %1.RS(1, 2)}", false },
        { "{call %1.BOOM()}", true },
    };
    int draws = 0;
    for (const auto &c : cases) {
        QString expected;
        ASSERT_TRUE(onFreshConnection(connectionString(), true, [&](SQLHDBC, SQLHSTMT stmt) {
            expected = outcome(stmt, lib(c.escape));
        })) << c.escape;
        EXPECT_FALSE(expected.isEmpty()) << c.escape;
        for (const int before : { 0, 1 }) {
            ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.LOG")));
            const std::string how = std::string(c.escape) + (before ? ", after other work" : ", first in the unit");
            ASSERT_TRUE(onFreshConnection(connectionString(), false, [&](SQLHDBC dbc, SQLHSTMT stmt) {
                if (before) {
                    EXPECT_TRUE(execDirect(stmt, lib("INSERT INTO %1.LOG VALUES (1)"))) << how;
                    SQLFreeStmt(stmt, SQL_CLOSE);
                }
                EXPECT_EQ(outcome(stmt, lib(c.escape)), expected) << how;
                EXPECT_TRUE(execDirect(stmt, lib("INSERT INTO %1.LOG VALUES (2)")))
                    << how << ": " << diagnostics(stmt).toStdString();
                SQLFreeStmt(stmt, SQL_CLOSE);
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT))) << how;
            })) << how;
            EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.LOG")).toInt(), before + 1) << how;
        }
        // The sequence, whose draws no rollback undoes, counts the runs of
        // the body: once under autocommit and once in each unit of work.
        draws += (c.body ? 3 : 0) + 1;
        EXPECT_EQ(m_db->scalar(lib("VALUES NEXT VALUE FOR %1.SEQ")).toInt(), draws) << c.escape;
    }
}

// A CALL returns its own procedure's result sets only: those of an earlier CALL
// of the unit of work, on another statement and still open (the host closes a
// statement's result sets only with it), are not returned again, and stay open.
TEST_F(DevhostClientCursorsTest, ACallReturnsNoEarlierCallsResultSets)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("INSERT INTO %1.T SELECT G FROM pg_catalog.generate_series(1, 2500) G"),
        lib("CREATE PROCEDURE %1.ONE () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N AS A FROM %1.T ORDER BY N; OPEN C1; END"),
        lib("CREATE PROCEDURE %1.TWO () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N AS B FROM %1.T WHERE N < 3; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT N AS C FROM %1.T WHERE N < 4; OPEN C1; OPEN C2; END"),
    })) << m_db->lastError().toStdString();
    for (const int firstRead : { 0, 1 }) {
        const std::string how = firstRead ? "the first read partly" : "the first not read";
        ASSERT_TRUE(onFreshConnection(connectionString(), false, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            ASSERT_TRUE(execDirect(stmt, lib("CALL %1.ONE()"))) << how << ": " << diagnostics(stmt).toStdString();
            EXPECT_EQ(fetchRows(stmt, firstRead), firstRead) << how;
            SQLHSTMT second = SQL_NULL_HSTMT;
            ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &second)));
            const QByteArray call = lib("CALL %1.TWO()").toUtf8();
            const SQLRETURN rc = SQLExecDirect(second, (SQLCHAR *)call.constData(), SQL_NTS);
            EXPECT_EQ(rc, SQL_SUCCESS) << how << ": " << diagnostics(second).toStdString();
            QStringList results;
            for (SQLRETURN more = rc; SQL_SUCCEEDED(more); more = SQLMoreResults(second)) {
                results << odbcColumnName(second, 1).toUpper() + QStringLiteral(":%1").arg(fetchRows(second, -1));
            }
            EXPECT_EQ(results.join(QLatin1Char(',')), QStringLiteral("B:2,C:3")) << how;
            SQLFreeHandle(SQL_HANDLE_STMT, second);
            // The first CALL's cursor is still open, and reads on.
            EXPECT_EQ(openCursors(dbc), 1) << how;
            EXPECT_EQ(fetchRows(stmt, -1), 2500 - firstRead) << how;
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        })) << how;
    }
}
