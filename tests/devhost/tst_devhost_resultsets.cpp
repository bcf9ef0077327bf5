// The host stand-in's procedures that return result sets: a CALL returns the
// cursors the procedure declared WITH RETURN and left open, in the order it
// opened them, one result per cursor after the row of OUT values, through the
// data source (SQLExecDirect, then SQLMoreResults), with autocommit on and off.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

#include <functional>

#include <sql.h>
#include <sqlext.h>

namespace {

// One result of a statement: its column names (upper case) and its rows,
// each value as text and the row's values joined by ",", rows by ";".
struct Result
{
    QStringList columns;
    QStringList rows;
};

struct Outcome
{
    QList<Result> results;
    QString error; // "[SQLSTATE] text" of a failure, else empty
};

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        return QStringLiteral("[?????] no diagnostics");
    return QStringLiteral("[%1] %2").arg(
        QString::fromLatin1(reinterpret_cast<char *>(state)), QString::fromUtf8(reinterpret_cast<char *>(text)));
}

Result readResult(SQLHSTMT stmt)
{
    Result result;
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[128] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, c, name, sizeof name, &length, &type, &size, &digits, &nullable);
        result.columns << QString::fromUtf8(reinterpret_cast<char *>(name)).toUpper();
    }
    while (count > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
        QStringList values;
        for (SQLSMALLINT c = 1; c <= count; ++c) {
            char value[256] = {};
            SQLLEN indicator = 0;
            SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
            values << (indicator == SQL_NULL_DATA ? QStringLiteral("NULL") : QString::fromUtf8(value));
        }
        result.rows << values.join(QLatin1Char(','));
    }
    return result;
}

// Every result of one statement, walked with SQLMoreResults.
Outcome runAll(SQLHSTMT stmt, const QString &sql, bool prepared)
{
    Outcome out;
    const QByteArray text = sql.toUtf8();
    auto *chars = reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData()));
    SQLRETURN rc = prepared ? SQLPrepare(stmt, chars, SQL_NTS) : SQLExecDirect(stmt, chars, SQL_NTS);
    if (prepared && SQL_SUCCEEDED(rc))
        rc = SQLExecute(stmt);
    while (SQL_SUCCEEDED(rc)) {
        out.results << readResult(stmt);
        rc = SQLMoreResults(stmt);
    }
    if (rc != SQL_NO_DATA)
        out.error = diagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeStmt(stmt, SQL_CLOSE);
    return out;
}

QString describe(const QList<Result> &results)
{
    QStringList parts;
    for (const Result &r : results)
        parts << r.columns.join(QLatin1Char(',')) + QStringLiteral(" | ") + r.rows.join(QLatin1Char(';'));
    return parts.join(QStringLiteral(" || "));
}

class DevhostResultSetsTest : public DevhostLibraryTest
{
protected:
    DevhostResultSetsTest()
        : DevhostLibraryTest("RSS")
    {
    }
    // Runs work on a connection of its own with autocommit on or off; false
    // when the driver refused the connection.
    static bool onConnection(bool autocommit, const std::function<void(SQLHDBC, SQLHSTMT)> &work)
    {
        return onFreshConnection(connectionString(), autocommit, work);
    }
};

} // namespace

TEST_F(DevhostResultSetsTest, CallReturnsEachOpenCursorInTheOrderOpened)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (3, 'ccc')"),
    })) << m_db->lastError().toStdString();

    const struct
    {
        const char *form;
        const char *create; // %1 is the library, %2 the procedure
        const char *call;
        const char *results; // describe() of the CALL's results
    } cases[] = {
        { "a cursor WITH RETURN",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
            "SELECT 1 FROM SYSIBM.SYSDUMMY1; OPEN C1; END",
            "CALL %1.%2()", "00001 | 1" },
        { "WITH RETURN TO CLIENT",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN TO "
            "CLIENT FOR SELECT ID, NAME FROM %1.T ORDER BY ID; OPEN C1; END",
            "CALL %1.%2()", "ID,NAME | 1,a;2,bb;3,ccc" },
        { "WITH RETURN TO CALLER",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN TO "
            "CALLER FOR SELECT NAME FROM %1.T WHERE ID = 2; OPEN C1; END",
            "CALL %1.%2()", "NAME | bb" },
        { "WITH HOLD WITH RETURN TO CALLER",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH HOLD WITH "
            "RETURN TO CALLER FOR SELECT COUNT(*) AS N FROM %1.T; OPEN C1; END",
            "CALL %1.%2()", "N | 3" },
        { "two cursors, in the order opened",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID < 3 ORDER BY ID; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT NAME FROM %1.T WHERE ID = 3; OPEN C2; OPEN C1; END",
            "CALL %1.%2()", "NAME | ccc || ID | 1;2" },
        { "a cursor opened only when asked, beside IN and OUT parameters (opened)",
            "CREATE PROCEDURE %1.%2 (IN P_MIN INTEGER, OUT P_COUNT INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 2 "
            "BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= P_MIN ORDER BY ID; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'X' AS FLAG FROM SYSIBM.SYSDUMMY1; "
            "SET P_COUNT = (SELECT COUNT(*) FROM %1.T WHERE ID >= P_MIN); IF P_MIN > 1 THEN OPEN C2; END IF; "
            "OPEN C1; END",
            "CALL %1.%2(2, NULL)", "P_COUNT | 2 || FLAG | X || ID | 2;3" },
        { "a cursor opened only when asked, beside IN and OUT parameters (not opened)",
            "CREATE PROCEDURE %1.%2 (IN P_MIN INTEGER, OUT P_COUNT INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 2 "
            "BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= P_MIN ORDER BY ID; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'X' AS FLAG FROM SYSIBM.SYSDUMMY1; "
            "SET P_COUNT = (SELECT COUNT(*) FROM %1.T WHERE ID >= P_MIN); IF P_MIN > 1 THEN OPEN C2; END IF; "
            "OPEN C1; END",
            "CALL %1.%2(1, NULL)", "P_COUNT | 3 || ID | 1;2;3" },
        { "a cursor closed again is not returned",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; CLOSE C1; END",
            "CALL %1.%2()", "B | 2" },
        { "rows already fetched by the procedure are not returned",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE V INTEGER; "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T ORDER BY ID; OPEN C1; FETCH C1 INTO V; END",
            "CALL %1.%2()", "ID | 2;3" },
        { "no more than DYNAMIC RESULT SETS",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; END",
            "CALL %1.%2()", "A | 1" },
        { "SET RESULT SETS CURSOR names the cursors and their order",
            "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; "
            "SET RESULT SETS CURSOR C2; END",
            "CALL %1.%2()", "B | 2" },
        { "SET RESULT SETS NONE",
            "CREATE PROCEDURE %1.%2 (OUT P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; OPEN C1; SET P = 7; "
            "SET RESULT SETS NONE; END",
            "CALL %1.%2(NULL)", "P | 7" },
        { "without DYNAMIC RESULT SETS the cursors stay the procedure's",
            "CREATE PROCEDURE %1.%2 (OUT P INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; OPEN C1; SET P = 8; END",
            "CALL %1.%2(NULL)", "P | 8" },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString proc = QStringLiteral("RS%1").arg(++n);
        ASSERT_TRUE(m_db->exec(QString::fromUtf8(c.create).arg(m_lib, proc)))
            << c.form << ": " << m_db->lastError().toStdString();
    }
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            n = 0;
            for (const auto &c : cases) {
                const QString call = QString::fromUtf8(c.call).arg(m_lib, QStringLiteral("RS%1").arg(++n));
                // Twice: the first CALL's cursors are gone when the second opens them.
                for (int time = 0; time < 2; ++time) {
                    const Outcome got = runAll(stmt, call, false);
                    EXPECT_EQ(got.error, QString()) << c.form << (autocommit ? " (autocommit)" : "");
                    EXPECT_EQ(describe(got.results), QString::fromUtf8(c.results))
                        << c.form << (autocommit ? " (autocommit)" : "") << " call " << time + 1;
                }
            }
            if (!autocommit) {
                // The unit of work is the application's: still open, and ends as it asks.
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)))
                    << diagnostics(SQL_HANDLE_DBC, dbc).toStdString();
            }
        });
        ASSERT_TRUE(connected);
    }
}

TEST_F(DevhostResultSetsTest, UnitOfWorkAroundTheCall)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.LOG (N INTEGER)"),
        lib("CREATE PROCEDURE %1.ADDLOG (IN P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.LOG WHERE N = P; "
            "INSERT INTO %1.LOG VALUES (P); OPEN C1; END"),
    })) << m_db->lastError().toStdString();
    const QString count = lib("SELECT COUNT(*) FROM %1.LOG");
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            const int before = m_db->scalar(count).toInt();
            const int value = autocommit ? 5 : 6;
            const Outcome got = runAll(stmt, lib("CALL %1.ADDLOG(%2)").arg(value), false);
            EXPECT_EQ(got.error, QString());
            EXPECT_EQ(describe(got.results), QStringLiteral("N | %1").arg(value));
            // Under autocommit the CALL's work is committed with it; otherwise
            // it waits for the application's COMMIT or ROLLBACK.
            EXPECT_EQ(m_db->scalar(count).toInt(), autocommit ? before + 1 : before)
                << (autocommit ? "autocommit" : "");
            if (!autocommit) {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)));
                EXPECT_EQ(m_db->scalar(count).toInt(), before);
            }
        });
        ASSERT_TRUE(connected);
    }
}

TEST_F(DevhostResultSetsTest, FailedCallLeavesTheJobAsItWas)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE PROCEDURE %1.BAD (IN P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                               "DECLARE C1 CURSOR WITH RETURN FOR SELECT P AS V FROM SYSIBM.SYSDUMMY1; OPEN C1; "
                               "IF P > 1 THEN SIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'bad'; END IF; END")))
        << m_db->lastError().toStdString();
    for (const bool autocommit : { true, false }) {
        for (const bool prepared : { false, true }) {
            const bool connected = onConnection(autocommit, [&](SQLHDBC, SQLHSTMT stmt) {
                const Outcome bad = runAll(stmt, lib("CALL %1.BAD(2)"), prepared);
                EXPECT_TRUE(bad.error.startsWith(QStringLiteral("[75001]"))) << bad.error.toStdString();
                EXPECT_TRUE(bad.error.contains(QStringLiteral("SQL0438"))) << bad.error.toStdString();
                // The failed CALL's cursor is gone and the job goes on.
                const Outcome good = runAll(stmt, lib("CALL %1.BAD(1)"), prepared);
                EXPECT_EQ(good.error, QString());
                EXPECT_EQ(describe(good.results), QStringLiteral("V | 1"))
                    << (autocommit ? "autocommit " : "") << (prepared ? "prepared" : "");
            });
            ASSERT_TRUE(connected);
        }
    }
}

TEST_F(DevhostResultSetsTest, PreparedCallReturnsItsOneResultOrSaysWhy)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE PROCEDURE %1.ONE (IN P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT P + 1 AS NEXT FROM SYSIBM.SYSDUMMY1; OPEN C1; END"),
        lib("CREATE TABLE %1.LOG (N INTEGER)"),
        lib("CREATE PROCEDURE %1.TWO () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; "
            "INSERT INTO %1.LOG VALUES (1); OPEN C1; OPEN C2; END"),
    })) << m_db->lastError().toStdString();
    const QString count = lib("SELECT COUNT(*) FROM %1.LOG");
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            const int before = m_db->scalar(count).toInt();
            const Outcome one = runAll(stmt, lib("CALL %1.ONE(41)"), true);
            EXPECT_EQ(one.error, QString());
            EXPECT_EQ(describe(one.results), QStringLiteral("NEXT | 42"));
            // The driver reads a single result of a prepared statement's execution.
            const Outcome two = runAll(stmt, lib("CALL %1.TWO()"), true);
            EXPECT_TRUE(two.error.startsWith(QStringLiteral("[0A000]"))) << two.error.toStdString();
            EXPECT_TRUE(two.error.contains(QStringLiteral("SQL0464"))) << two.error.toStdString();
            // It failed as a statement fails: its work undone with it.
            EXPECT_EQ(m_db->scalar(count).toInt(), before);
            // ... and the same CALL run directly returns both.
            EXPECT_EQ(describe(runAll(stmt, lib("CALL %1.TWO()"), false).results), QStringLiteral("A | 1 || B | 2"));
            if (!autocommit) {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)));
            }
            EXPECT_EQ(m_db->scalar(count).toInt(), before + 1) << (autocommit ? "autocommit" : "");
        });
        ASSERT_TRUE(connected);
    }
}

TEST_F(DevhostResultSetsTest, FormsRefusedWithTheirReason)
{
    const struct
    {
        const char *create;
        const char *reason;
    } cases[] = {
        { "CREATE PROCEDURE %1.R1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
          "SELECT 1 FROM SYSIBM.SYSDUMMY1; OPEN C1; COMMIT; END",
            "SQL0104 Token COMMIT was not valid. COMMIT is not taken in a procedure that returns result sets" },
        { "CREATE PROCEDURE %1.R2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
          "SELECT 1 FROM SYSIBM.SYSDUMMY1; OPEN C1; SET RESULT SETS CURSOR C9; END",
            "SQL0104 Token C9 was not valid. SET RESULT SETS of C9, which the routine declares as no cursor" },
        { "CREATE FUNCTION %1.R3 () RETURNS INTEGER LANGUAGE SQL BEGIN SET RESULT SETS NONE; RETURN 1; END",
            "SQL0104 Token RESULT was not valid. SET RESULT SETS is taken only in a procedure" },
        { "CREATE PROCEDURE %1.R4 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
          "SELECT 1 FROM SYSIBM.SYSDUMMY1; OPEN C1; SET RESULT SETS WITH RETURN CURSOR C1 ALLOCATE; END",
            "SQL0104 Token ALLOCATE was not valid." },
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(m_db->exec(lib(c.create))) << c.create;
        EXPECT_TRUE(m_db->lastError().contains(QString::fromUtf8(c.reason)))
            << c.create << ": " << m_db->lastError().toStdString();
    }
}
