// The host stand-in's procedures that return result sets: a CALL returns the
// cursors the procedure declared WITH RETURN and left open, in the order it
// opened them, one result per cursor, the first one first, through the data
// source (SQLExecDirect, then SQLMoreResults), with autocommit on and off; a
// CALL with parameter markers returns the one result the driver reads, and
// its OUT and INOUT values through the bound parameters.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "PsqlSession.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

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
    QString warning; // "[SQLSTATE] text" of the execution's warning, else empty
    QStringList values; // the bound parameters' values after the execution ("NULL" for none)
};

// A parameter bound to a CALL's marker: its direction and the text it carries in.
struct Bound
{
    SQLSMALLINT direction;
    const char *value; // nullptr: NULL
};

Result readResult(SQLHSTMT stmt)
{
    Result result;
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    for (SQLSMALLINT c = 1; c <= count; ++c)
        result.columns << odbcColumnName(stmt, c).toUpper();
    while (count > 0 && SQL_SUCCEEDED(SQLFetch(stmt)))
        result.rows << odbcRowValues(stmt, count, QStringLiteral("NULL")).join(QLatin1Char(','));
    return result;
}

// Every result of one statement, walked with SQLMoreResults, with its
// parameters bound as text.
Outcome runAll(SQLHSTMT stmt, const QString &sql, bool prepared, const QList<Bound> &bound = {})
{
    Outcome out;
    std::vector<std::array<char, 256>> buffers(size_t(bound.size()));
    std::vector<SQLLEN> indicators(size_t(bound.size()));
    for (int i = 0; i < bound.size(); ++i) {
        buffers[size_t(i)].fill(0);
        if (bound[i].value)
            std::strncpy(buffers[size_t(i)].data(), bound[i].value, 255);
        indicators[size_t(i)] = bound[i].value ? SQL_NTS : SQL_NULL_DATA;
        SQLBindParameter(stmt, SQLUSMALLINT(i + 1), bound[i].direction, SQL_C_CHAR, SQL_VARCHAR, 100, 0,
            buffers[size_t(i)].data(), 256, &indicators[size_t(i)]);
    }
    const QByteArray text = sql.toUtf8();
    auto *chars = reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData()));
    SQLRETURN rc = prepared ? SQLPrepare(stmt, chars, SQL_NTS) : SQLExecDirect(stmt, chars, SQL_NTS);
    if (prepared && SQL_SUCCEEDED(rc))
        rc = SQLExecute(stmt);
    if (rc == SQL_SUCCESS_WITH_INFO)
        out.warning = odbcDiagnostics(SQL_HANDLE_STMT, stmt);
    for (int i = 0; i < bound.size(); ++i)
        out.values << (indicators[size_t(i)] == SQL_NULL_DATA ? QStringLiteral("NULL")
                                                              : QString::fromUtf8(buffers[size_t(i)].data()));
    while (SQL_SUCCEEDED(rc)) {
        out.results << readResult(stmt);
        rc = SQLMoreResults(stmt);
    }
    if (rc != SQL_NO_DATA)
        out.error = odbcDiagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    return out;
}

// "SQLSTATE SQLnnnn" of an outcome's warning, "" for none.
QString warningOf(const Outcome &outcome)
{
    static const QRegularExpression re(QStringLiteral(R"(^\[(\w{5})\].*\b(SQL\d{4})\b)"));
    const auto m = re.match(outcome.warning);
    return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : outcome.warning;
}

QString describe(const QList<Result> &results)
{
    QStringList parts;
    for (const Result &r : results)
        parts << (r.columns.isEmpty()
                ? QStringLiteral("-")
                : r.columns.join(QLatin1Char(',')) + QStringLiteral(" | ") + r.rows.join(QLatin1Char(';')));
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
        const char *warning = ""; // "SQLSTATE SQLnnnn" of the CALL's warning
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
            "CALL %1.%2(2, NULL)", "FLAG | X || ID | 2;3" },
        { "a cursor opened only when asked, beside IN and OUT parameters (not opened)",
            "CREATE PROCEDURE %1.%2 (IN P_MIN INTEGER, OUT P_COUNT INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 2 "
            "BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= P_MIN ORDER BY ID; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'X' AS FLAG FROM SYSIBM.SYSDUMMY1; "
            "SET P_COUNT = (SELECT COUNT(*) FROM %1.T WHERE ID >= P_MIN); IF P_MIN > 1 THEN OPEN C2; END IF; "
            "OPEN C1; END",
            "CALL %1.%2(1, NULL)", "ID | 1;2;3" },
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
            "CALL %1.%2()", "A | 1", "0100E SQL0464" },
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
            "CALL %1.%2(NULL)", "P | 8", "0100E SQL0464" },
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
                    EXPECT_EQ(warningOf(got), QString::fromUtf8(c.warning))
                        << c.form << ": " << got.warning.toStdString();
                }
            }
            if (!autocommit) {
                // The unit of work is the application's: still open, and ends as it asks.
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)))
                    << odbcDiagnostics(SQL_HANDLE_DBC, dbc).toStdString();
            }
        });
        ASSERT_TRUE(connected);
    }
}

// A procedure that only CALLs others returns the cursors they return TO
// CLIENT, past it and its own RESULT SETS (0 here), in the order opened; those
// returned TO CALLER stay with it. One that ends its own unit of work (its own
// COMMIT) passes nothing on, the cursors ending with it, and still runs.
TEST_F(DevhostResultSetsTest, CursorsReturnedToClientPassACallerThatOnlyCalls)
{
    const char *inner = "CREATE PROCEDURE %1.%2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
                        "DECLARE C1 CURSOR WITH RETURN%3 FOR SELECT '%2' AS V FROM SYSIBM.SYSDUMMY1; "
                        "DECLARE C2 CURSOR WITH RETURN%3 FOR SELECT 2 AS W FROM SYSIBM.SYSDUMMY1; %4 END";
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.LOG (N INTEGER)"),
        QString::fromLatin1(inner).arg(
            m_lib, QStringLiteral("ICLIENT"), QStringLiteral(" TO CLIENT"), QStringLiteral("OPEN C1;")),
        QString::fromLatin1(inner).arg(
            m_lib, QStringLiteral("ICLIENT2"), QStringLiteral(" TO CLIENT"), QStringLiteral("OPEN C2; OPEN C1;")),
        QString::fromLatin1(inner).arg(m_lib, QStringLiteral("ICALLER"), QString(), QStringLiteral("OPEN C1;")),
        lib("CREATE PROCEDURE %1.ONLYCALL () LANGUAGE SQL BEGIN CALL %1.ICLIENT(); END"),
        lib("CREATE PROCEDURE %1.ONLYCALL2 () LANGUAGE SQL BEGIN CALL %1.ICLIENT2(); END"),
        lib("CREATE PROCEDURE %1.TWOCALLS () LANGUAGE SQL BEGIN CALL %1.ICLIENT2(); CALL %1.ICALLER(); "
            "CALL %1.ICLIENT(); END"),
        lib("CREATE PROCEDURE %1.TOCALLER () LANGUAGE SQL BEGIN CALL %1.ICALLER(); END"),
        lib("CREATE PROCEDURE %1.MIDDLE () LANGUAGE SQL BEGIN INSERT INTO %1.LOG VALUES (1); CALL %1.ICLIENT(); END"),
        lib("CREATE PROCEDURE %1.OUTER () LANGUAGE SQL BEGIN CALL %1.MIDDLE(); END"),
        lib("CREATE PROCEDURE %1.OWNCOMMIT () LANGUAGE SQL BEGIN CALL %1.ICLIENT(); INSERT INTO %1.LOG VALUES (2); "
            "COMMIT; END"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *call;
        const char *results; // describe() of the CALL's results
    } cases[] = {
        { "CALL %1.ONLYCALL()", "V | ICLIENT" },
        { "CALL %1.ONLYCALL2()", "W | 2 || V | ICLIENT2" },
        { "CALL %1.TWOCALLS()", "W | 2 || V | ICLIENT2 || V | ICLIENT" },
        { "CALL %1.TOCALLER()", "-" },
        { "CALL %1.OUTER()", "V | ICLIENT" },
    };
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            for (const auto &c : cases) {
                const Outcome got = runAll(stmt, lib(c.call), false);
                EXPECT_EQ(got.error, QString()) << c.call;
                EXPECT_EQ(describe(got.results), QString::fromUtf8(c.results))
                    << c.call << (autocommit ? " (autocommit)" : "");
            }
            if (autocommit) {
                // One that ends its own unit of work runs as it did, its work
                // committed, and passes nothing on.
                const Outcome got = runAll(stmt, lib("CALL %1.OWNCOMMIT()"), false);
                EXPECT_EQ(got.error, QString());
                EXPECT_EQ(describe(got.results), QStringLiteral("-"));
                EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.LOG WHERE N = 2")).toInt(), 1);
            } else {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)));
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

// A CALL with parameter markers goes through the driver's extended protocol,
// which reads one result of an execution and fills the OUT and INOUT
// parameters from that result's first row: the answer is the row of those
// values where the procedure has them, else its first result set, and a
// warning names what is not returned. Run directly and prepared alike.
TEST_F(DevhostResultSetsTest, CallWithMarkersReturnsTheResultTheDriverReads)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (3, 'ccc')"),
    })) << m_db->lastError().toStdString();
    const char *c1 = "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= 2 ORDER BY ID; ";
    const char *c2 = "DECLARE C2 CURSOR WITH RETURN FOR SELECT NAME FROM %1.T WHERE ID = 1; ";
    const SQLSMALLINT in = SQL_PARAM_INPUT, out = SQL_PARAM_OUTPUT, inout = SQL_PARAM_INPUT_OUTPUT;
    const struct
    {
        const char *form;
        const char *parameters; // of the CREATE
        const char *body; // after the cursors' declarations
        int opened; // cursors opened: none, C1, C1 and C2
        QList<Bound> bound;
        const char *results; // describe() of the CALL's results
        QStringList values; // the parameters' values after the CALL
        const char *warning; // "SQLSTATE SQLnnnn" of its warning
    } cases[] = {
        { "IN, no cursor opened", "IN P INTEGER", "", 0, { { in, "2" } }, "-", { "2" }, "" },
        { "IN, one cursor", "IN P INTEGER", "", 1, { { in, "2" } }, "ID | 2;3", { "2" }, "" },
        { "IN, two cursors", "IN P INTEGER", "", 2, { { in, "2" } }, "ID | 2;3", { "2" }, "0100C SQL0466" },
        { "IN and OUT, no cursor opened", "IN P INTEGER, OUT N INTEGER", "SET N = P * 10; ", 0,
            { { in, "2" }, { out, nullptr } }, "N | 20", { "2", "20" }, "" },
        { "IN and OUT, one cursor", "IN P INTEGER, OUT N INTEGER", "SET N = P * 10; ", 1,
            { { in, "2" }, { out, nullptr } }, "N | 20", { "2", "20" }, "0100C SQL0466" },
        { "INOUT, one cursor", "INOUT P INTEGER", "SET P = P + 1; ", 1, { { inout, "2" } }, "P | 3", { "3" },
            "0100C SQL0466" },
        { "IN, OUT and INOUT, two cursors", "IN A INTEGER, OUT B INTEGER, INOUT C INTEGER",
            "SET B = A * 2; SET C = C + A; ", 2, { { in, "3" }, { out, nullptr }, { inout, "10" } }, "B,C | 6,13",
            { "3", "6", "13" }, "0100C SQL0466" },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString opens
            = QStringList({ QString(), QStringLiteral("OPEN C1; "), QStringLiteral("OPEN C1; OPEN C2; ") })
                  .at(c.opened);
        const QString create = QStringLiteral("CREATE PROCEDURE %1.M%2 (%3) LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN ")
                                   .arg(m_lib)
                                   .arg(++n)
                                   .arg(QString::fromUtf8(c.parameters))
            + lib(c1) + lib(c2) + QString::fromUtf8(c.body) + opens + QStringLiteral("END");
        ASSERT_TRUE(m_db->exec(create)) << c.form << ": " << m_db->lastError().toStdString();
    }
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            n = 0;
            for (const auto &c : cases) {
                QStringList markers;
                for (int i = 0; i < c.bound.size(); ++i)
                    markers << QStringLiteral("?");
                const QString plain
                    = QStringLiteral("CALL %1.M%2(%3)").arg(m_lib).arg(++n).arg(markers.join(QStringLiteral(", ")));
                // A comment in front is no part of the statement.
                for (const QString &call : { plain, QStringLiteral("/* c */ -- d\n") + plain }) {
                    for (const bool prepared : { false, true }) {
                        const std::string how = std::string(c.form) + (prepared ? ", prepared" : ", direct")
                            + (call == plain ? "" : ", after comments") + (autocommit ? ", autocommit" : "");
                        const Outcome got = runAll(stmt, call, prepared, c.bound);
                        EXPECT_EQ(got.error, QString()) << how;
                        EXPECT_EQ(describe(got.results), QString::fromUtf8(c.results)) << how;
                        // The driver fills the parameters only from a text that starts with CALL.
                        if (call == plain) {
                            EXPECT_EQ(got.values, c.values) << how;
                        }
                        EXPECT_EQ(warningOf(got), QString::fromUtf8(c.warning))
                            << how << ": " << got.warning.toStdString();
                    }
                }
            }
            if (!autocommit) {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)))
                    << odbcDiagnostics(SQL_HANDLE_DBC, dbc).toStdString();
            }
        });
        ASSERT_TRUE(connected);
    }
}

// The ODBC call escape {call l.p(...)} runs the procedure, as on the host:
// each row's escape and its plain CALL give the same results, OUT values and
// warning, run directly and prepared, with autocommit on and off. Prepared,
// a CALL goes through the extended protocol, of which the driver reads one
// result (CallWithMarkersReturnsTheResultTheDriverReads).
TEST_F(DevhostResultSetsTest, CallEscapeRunsTheProcedure)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (3, 'ccc')"),
        lib("CREATE PROCEDURE %1.E0 (IN P INTEGER) LANGUAGE SQL BEGIN DELETE FROM %1.T WHERE ID = P + 100; END"),
        lib("CREATE PROCEDURE %1.E1 (IN P INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= P ORDER BY ID; OPEN C1; END"),
        lib("CREATE PROCEDURE %1.E2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT NAME FROM %1.T WHERE ID = 1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID > 1 ORDER BY ID; OPEN C1; OPEN C2; END"),
        lib("CREATE PROCEDURE %1.E3 (IN P INTEGER, OUT N INTEGER) LANGUAGE SQL BEGIN SET N = P * 10; END"),
        lib("CREATE PROCEDURE %1.E4 (IN P INTEGER, OUT N INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T WHERE ID >= P ORDER BY ID; "
            "SET N = P * 10; OPEN C1; END"),
        lib("CREATE PROCEDURE %1.E5 (IN P INTEGER) LANGUAGE SQL BEGIN INSERT INTO %1.T VALUES (P, 'e'); COMMIT; END"),
        lib("CREATE PROCEDURE %1.E6 () LANGUAGE SQL BEGIN UPDATE %1.T SET NAME = NAME WHERE ID = 1; END"),
        // A table and a procedure of one name: SELECT * FROM it is the table's query.
        lib("CREATE TABLE %1.E7 (K INTEGER)"),
        lib("INSERT INTO %1.E7 VALUES (70)"),
        lib("CREATE PROCEDURE %1.E7 () LANGUAGE SQL BEGIN DELETE FROM %1.E7; END"),
    })) << m_db->lastError().toStdString();
    const SQLSMALLINT in = SQL_PARAM_INPUT, out = SQL_PARAM_OUTPUT;
    const struct
    {
        const char *escape; // %1 is the library
        const char *call; // the same CALL as written on the host
        QList<Bound> bound;
        const char *results; // describe() of the results
        QStringList values; // the parameters' values after the execution
        const char *warning = ""; // "SQLSTATE SQLnnnn" of its warning
        const char *preparedResults = nullptr; // prepared, where they differ
        const char *preparedWarning = "";
    } cases[] = {
        { "{call %1.E0(1)}", "CALL %1.E0(1)", {}, "-", {} },
        { "{call %1.E1(2)}", "CALL %1.E1(2)", {}, "ID | 2;3", {} },
        { "{ call %1.e1 (2) }", "call %1.e1 (2)", {}, "ID | 2;3", {} },
        { "/* two rows */ {call %1.E1(2)}", "/* two rows */ CALL %1.E1(2)", {}, "ID | 2;3", {} },
        { "{Call %1.E2 ()}", "CALL %1.E2()", {}, "NAME | a || ID | 2;3", {}, "", "NAME | a", "0100C SQL0466" },
        { "{call %1.E3(2, NULL)}", "CALL %1.E3(2, NULL)", {}, "N | 20", {} },
        { "{call %1.E4(2, NULL)}", "CALL %1.E4(2, NULL)", {}, "ID | 2;3", {}, "", "N | 20", "0100C SQL0466" },
        { "{call %1.E1(?)}", "CALL %1.E1(?)", { { in, "3" } }, "ID | 3", { "3" } },
        { "{call %1.E3(?, ?)}", "CALL %1.E3(?, ?)", { { in, "4" }, { out, nullptr } }, "N | 40", { "4", "40" } },
        { "{call %1.E4(?, ?)}", "CALL %1.E4(?, ?)", { { in, "2" }, { out, nullptr } }, "N | 20", { "2", "20" },
            "0100C SQL0466" },
        // Named without parentheses: the driver sends SELECT * FROM l.p.
        { "{call %1.E2}", "CALL %1.E2", {}, "NAME | a || ID | 2;3", {}, "", "NAME | a", "0100C SQL0466" },
        { "{ Call %1.e2 }", "call %1.e2", {}, "NAME | a || ID | 2;3", {}, "", "NAME | a", "0100C SQL0466" },
        { "{call %1.E6}", "CALL %1.E6", {}, "-", {} },
    };
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            for (const auto &c : cases) {
                for (const char *text : { c.escape, c.call }) {
                    for (const bool prepared : { false, true }) {
                        const std::string how = std::string(text) + (prepared ? ", prepared" : ", direct")
                            + (autocommit ? ", autocommit" : "");
                        const Outcome got = runAll(stmt, lib(text), prepared, c.bound);
                        const bool apart = prepared && c.preparedResults;
                        EXPECT_EQ(got.error, QString()) << how;
                        EXPECT_EQ(describe(got.results), QString::fromUtf8(apart ? c.preparedResults : c.results))
                            << how;
                        EXPECT_EQ(got.values, c.values) << how;
                        EXPECT_EQ(warningOf(got), QString::fromUtf8(apart ? c.preparedWarning : c.warning))
                            << how << ": " << got.warning.toStdString();
                    }
                }
            }
            if (!autocommit) {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)))
                    << odbcDiagnostics(SQL_HANDLE_DBC, dbc).toStdString();
            }
        });
        ASSERT_TRUE(connected);
    }
    // A procedure that ends its own unit of work: the escape runs it as its CALL does, under autocommit.
    const bool connected = onConnection(true, [&](SQLHDBC, SQLHSTMT stmt) {
        const QString byCall = runAll(stmt, lib("CALL %1.E5(7)"), false).error;
        EXPECT_EQ(runAll(stmt, lib("{call %1.E5(8)}"), false).error, byCall);
    });
    ASSERT_TRUE(connected);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.T WHERE ID = 8")).toInt(),
        m_db->scalar(lib("SELECT COUNT(*) FROM %1.T WHERE ID = 7")).toInt());
    // The escape's text where it is a table's query: sent by a client that
    // is no ODBC driver (psql), and by the driver for a query of the user's
    // own where it sends that bare (without UseDeclareFetch); a procedure
    // named like the table does not run, nor one named like no table.
    const PsqlSession bare = PsqlSession::run(
        { lib("SELECT * FROM %1.E7"), lib("SELECT * FROM %1.E7;"), lib("SELECT COUNT(*) FROM %1.T WHERE ID = 1") });
    ASSERT_TRUE(bare.ran) << bare.err.toStdString();
    EXPECT_EQ(bare.out, QStringLiteral("70\n70\n1\n")) << bare.err.toStdString();
    EXPECT_FALSE(PsqlSession::run({ lib("SELECT * FROM %1.E6") }).err.isEmpty());
    const bool bareConnected = onFreshConnection(
        connectionString() + QStringLiteral(";UseDeclareFetch=0"), true, [&](SQLHDBC, SQLHSTMT stmt) {
            for (const bool prepared : { false, true }) {
                EXPECT_EQ(
                    describe(runAll(stmt, lib("SELECT * FROM %1.E7"), prepared).results), QStringLiteral("K | 70"));
            }
        });
    ASSERT_TRUE(bareConnected);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.E7")).toInt(), 1);
}

// A result set goes to the client as it is read, a batch at a time: one longer
// than a batch arrives whole and in order, and the next result follows it.
TEST_F(DevhostResultSetsTest, ResultSetLongerThanABatchArrivesWhole)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.BIG (I INTEGER)"),
        lib("INSERT INTO %1.BIG SELECT A.X * 50 + B.Y FROM (VALUES 0, 1, 2, 3, 4, 5, 6, 7, 8, 9) A (X), "
            "(VALUES 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, "
            "27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50) B (Y)"),
        lib("INSERT INTO %1.BIG SELECT I + 500 FROM %1.BIG"),
        lib("INSERT INTO %1.BIG SELECT I + 1000 FROM %1.BIG"),
        lib("INSERT INTO %1.BIG SELECT I + 2000 FROM %1.BIG WHERE I <= 500"),
        lib("CREATE PROCEDURE %1.BIGRS () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT I FROM %1.BIG ORDER BY I; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT COUNT(*) AS N FROM %1.BIG; OPEN C1; OPEN C2; END"),
    })) << m_db->lastError().toStdString();
    QStringList all;
    for (int i = 1; i <= 2500; ++i)
        all << QString::number(i);
    for (const bool autocommit : { true, false }) {
        const bool connected = onConnection(autocommit, [&](SQLHDBC, SQLHSTMT stmt) {
            const Outcome got = runAll(stmt, lib("CALL %1.BIGRS()"), false);
            EXPECT_EQ(got.error, QString());
            ASSERT_EQ(got.results.size(), 2);
            EXPECT_EQ(got.results[0].columns, QStringList({ QStringLiteral("I") }));
            EXPECT_EQ(got.results[0].rows, all);
            EXPECT_EQ(describe({ got.results[1] }), QStringLiteral("N | 2500"));
        });
        ASSERT_TRUE(connected);
    }
}

// The front end never holds a result set whole: it passes it on a FETCH at a
// time. Its peak memory while a client reads 400,000 rows of a CALL (some 80
// MB on the wire) grows by far less than the rows, whether psql reads them or
// the ODBC driver by the call escape.
TEST_F(DevhostResultSetsTest, ALargeResultSetIsNeverHeldWholeInTheFrontEnd)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE PROCEDURE %1.HUGERS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                                    "DECLARE C1 CURSOR WITH RETURN FOR SELECT G.I, REPEAT('x', 200) AS PAD FROM "
                                    "pg_catalog.generate_series(1, 400000) G (I); OPEN C1; END") }))
        << m_db->lastError().toStdString();
    QFile pidFile(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DIR")) + QStringLiteral("/dialect.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString proc = QStringLiteral("/proc/%1/").arg(QString::fromLatin1(pidFile.readAll().trimmed()));
    const auto peakKb = [&] {
        QFile status(proc + QStringLiteral("status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1LL;
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
        return m.hasMatch() ? m.captured(1).toLongLong() : -1LL;
    };
    // Each reader of the CALL's rows, and how many it read.
    const struct
    {
        const char *reader;
        std::function<long long()> read;
    } readers[] = {
        { "psql, CALL",
            [&] {
                const PsqlSession s = PsqlSession::run({ QStringLiteral("\\o /dev/null"), lib("CALL %1.HUGERS()"),
                    QStringLiteral("\\o"), QStringLiteral("SELECT 'read'") });
                EXPECT_TRUE(s.ran && s.out.trimmed() == QStringLiteral("read")) << s.err.toStdString();
                return s.ran ? 400000LL : 0LL;
            } },
        // The driver holds the rows itself before they reach the client; the front end passes them on.
        { "ODBC, the call escape",
            [&] {
                long long rows = 0;
                const bool connected = onConnection(true, [&](SQLHDBC, SQLHSTMT stmt) {
                    const QByteArray text = lib("{call %1.HUGERS()}").toUtf8();
                    if (SQL_SUCCEEDED(SQLExecDirect(
                            stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.data())), SQL_NTS))) {
                        while (SQL_SUCCEEDED(SQLFetch(stmt)))
                            ++rows;
                    }
                    SQLFreeStmt(stmt, SQL_CLOSE);
                });
                EXPECT_TRUE(connected);
                return rows;
            } },
    };
    for (const auto &r : readers) {
        // The peak from now on (the kernel's reset of the high-water mark), else from the peak so far.
        QFile clear(proc + QStringLiteral("clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const long long before = peakKb();
        ASSERT_GT(before, 0);
        EXPECT_EQ(r.read(), 400000) << r.reader;
        EXPECT_LT(peakKb() - before, 30 * 1024)
            << r.reader << ": front end peak " << peakKb() << " kB, before " << before << " kB";
    }
}

// A column the query does not name takes its position in the result, as on
// the host, wherever the result comes from: a statement, or a procedure's
// cursor returned to a CALL.
TEST_F(DevhostResultSetsTest, UnnamedColumnsAreNamedByTheirPosition)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a')"),
        lib("CREATE FUNCTION %1.TF () RETURNS TABLE (ID INTEGER, NAME VARCHAR(10), DATE DATE, TEXT CHAR(1)) "
            "LANGUAGE SQL READS SQL DATA RETURN SELECT ID, NAME, CURRENT DATE, 'x' FROM %1.T"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *query;
        const char *columns;
    } cases[] = {
        // Columns named like PostgreSQL's types are still the function's.
        { "SELECT * FROM TABLE(%1.TF()) F", "ID,NAME,DATE,TEXT" },
        { "SELECT * FROM (SELECT CAST(1 AS VARCHAR(5)), NAME FROM %1.T) Q", "00001,NAME" },
        { "SELECT ID, CAST(ID AS CHAR(5)) FROM %1.T", "ID,00002" },
        { "SELECT UPPER(NAME), UPPER(NAME) FROM %1.T", "00001,00002" },
        { "SELECT NAME AS N, ID + 1, 'a' CONCAT 'b', NAME CONCAT 'x' FROM %1.T", "N,00002,00003,00004" },
        { "SELECT T.ID, COUNT(*) C FROM %1.T T GROUP BY T.ID", "ID,C" },
        { "SELECT DATE('2026-01-31') + 1 MONTH F, CURRENT DATE + 2 DAYS FROM %1.T", "F,00002" },
        { "SELECT X.ID, X.NAME FROM (SELECT ID + 1 AS ID, NAME FROM %1.T) X", "ID,NAME" },
        { "SELECT * FROM %1.T", "ID,NAME" },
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
    const bool connected = onConnection(true, [&](SQLHDBC, SQLHSTMT stmt) {
        n = 0;
        for (const auto &c : cases) {
            const QString expected = QString::fromUtf8(c.columns).toUpper();
            for (const QString &statement : { lib(c.query), lib("CALL %1.N%2()").arg(++n) }) {
                const Outcome got = runAll(stmt, statement, false);
                EXPECT_EQ(got.error, QString()) << statement.toStdString();
                ASSERT_EQ(got.results.size(), 1) << statement.toStdString();
                EXPECT_EQ(got.results[0].columns.join(QLatin1Char(',')), expected) << statement.toStdString();
            }
        }
    });
    ASSERT_TRUE(connected);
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

// A client that reads refcursors itself (FetchRefcursors=1, and says so with
// omb.client_refcursors) gets, in its own unit of work, a CALL's cursors left
// open for it: the same result sets, the first row while the cursor is still
// open on the server (the driver fetches it a block at a time). Under
// autocommit the front end reads them as for any client.
TEST_F(DevhostResultSetsTest, ClientThatReadsRefcursorsFetchesTheCursorsItself)
{
    QStringList values;
    for (int i = 1; i <= 3000; ++i)
        values << QStringLiteral("(%1)").arg(i);
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (3, 'ccc')"),
        lib("CREATE TABLE %1.BIG (N INTEGER)"),
        lib("INSERT INTO %1.BIG VALUES ") + values.join(QLatin1Char(',')),
        lib("CREATE PROCEDURE %1.TWO () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT ID FROM %1.T ORDER BY ID; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT NAME FROM %1.T WHERE ID = 2; OPEN C1; OPEN C2; END"),
        lib("CREATE PROCEDURE %1.BIGONE () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT N FROM %1.BIG ORDER BY N; OPEN C1; END"),
    })) << m_db->lastError().toStdString();
    const QString reads
        = connectionString() + QStringLiteral(";FetchRefcursors=1;ConnSettings=SET omb.client_refcursors TO 'on'");
    for (const bool autocommit : { false, true }) {
        const bool connected = onConnection(autocommit, [](SQLHDBC, SQLHSTMT) {
        }) && onFreshConnection(reads, autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            const Outcome two = runAll(stmt, lib("CALL %1.TWO()"), false);
            EXPECT_EQ(two.error, QString());
            EXPECT_EQ(describe(two.results).section(QStringLiteral(" | "), 1), QStringLiteral("1;2;3 || NAME | bb"))
                << describe(two.results).toStdString() << (autocommit ? " (autocommit)" : "");
            const QByteArray call = lib("CALL %1.BIGONE()").toUtf8();
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)call.constData(), SQL_NTS)));
            ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
            SQLHSTMT other = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other);
            const Result open = readResult(
                (SQLExecDirect(other,
                     (SQLCHAR *)"SELECT COUNT(*) FROM pg_catalog.pg_cursors WHERE statement NOT LIKE '%pg_cursors%'",
                     SQL_NTS),
                    other));
            SQLFreeHandle(SQL_HANDLE_STMT, other);
            // The procedure's cursor, open while the client reads it.
            EXPECT_EQ(open.rows.value(0).toInt() > 0, !autocommit) << open.rows.join(QLatin1Char(';')).toStdString();
            int rows = 1;
            while (SQL_SUCCEEDED(SQLFetch(stmt)))
                ++rows;
            EXPECT_EQ(rows, 3000);
            SQLFreeStmt(stmt, SQL_CLOSE);
            if (!autocommit) {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK)));
            }
        });
        ASSERT_TRUE(connected);
    }
}
