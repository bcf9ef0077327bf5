// The host stand-in's SQL routines: each SQL PL form a DB2 for i developer
// writes either runs as the host runs it, or is refused when the routine is
// created (SQL0104 with a reason that names the form). None is created and
// then fails when it is called. Every statement goes through the data source,
// as the program sends it.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QRegularExpression>

namespace {

// The fixture adds no member of its own and only fixes the string its base is built with; every
// test below works through the inherited m_db connection, m_lib and lib().
class DevhostSqlPlTest : public DevhostLibraryTest
{
protected:
    // The string "SPL" is handed unchanged to DevhostLibraryTest; nothing in this file reads it
    // again.
    DevhostSqlPlTest()
        : DevhostLibraryTest("SPL")
    {
    }
};

} // namespace

TEST_F(DevhostSqlPlTest, EachFormRunsOrIsRefusedWhenCreated)
{
    // These are the tables every case below shares. T's rows (1,'a'), (2,'bb') and (100,'ccc')
    // feed most worked results: a FOR loop that adds each ID to P_OUT = 1 gives 1 + 1 + 2 + 100 =
    // 104. LOG takes rows under a different ID per case (1, 2, 3, 4, 50), and K takes different
    // keys (1, 2, 7, 8), so no case reads another's rows; U is the one table two cases change in
    // turn. ASSERT ends the test here if any setup statement fails, since no case could then be
    // judged.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (100, 'ccc')"),
        lib("CREATE TABLE %1.LOG (ID INTEGER, N INTEGER)"),
        lib("CREATE TABLE %1.U (ID INTEGER, Q INTEGER)"),
        lib("INSERT INTO %1.U VALUES (1, 10), (2, 20)"),
        lib("CREATE TABLE %1.K (ID INTEGER PRIMARY KEY)"),
        lib("CREATE TYPE %1.INTS AS INTEGER ARRAY[10]"),
    })) << m_db->lastError().toStdString();
    // Procedures for the row of the return status, which fails without them.
    EXPECT_TRUE(m_db->execAll({
        lib("CREATE PROCEDURE %1.STATUS5 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = P_OUT + 1; RETURN 5; "
            "END"),
        lib("CREATE PROCEDURE %1.NOSTATUS (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN CALL %1.STATUS5(P_OUT); END"),
    })) << m_db->lastError().toStdString();

    // There is one row per SQL PL form. Cases run in array order against the same tables, and that
    // order matters where they share U. The declared-cursor case raises Q of ID 1 from 10 to 11.
    // The FOR loop case after it starts from that value and adds ID * 100 to each row: (11 + 100)
    // + (20 + 200) = 331. Moving or dropping the first case changes the second's expected sum.
    const struct
    {
        // This label is printed with every failed expectation; it is never sent to the host.
        const char *form;
        // The loop fills this with m_lib and the routine's name, so %1 serves both as the
        // routine's schema and in the tables it uses. A case may add to %2, as "%2f" does, giving
        // a delimited name such as "R16f".
        const char *create; // %2 is the routine's name
        // A procedure case leaves this null and the loop builds a CALL with the argument 1, so
        // P_OUT starts at 1 in every procedure case. A function's call is a full SELECT or
        // TABLE(...) query; the first column of its one row is the result.
        const char *call; // a procedure's is CALL %1.%2(1), a function's a SELECT
        // This is compared as text after trimming. The PREPARE case inserts P_OUT = 1 and (1 + 20)
        // * 2 = 42 under ID 3, so SUM gives 43. The array case sets P_OUT = 1 + 10, then adds A[3]
        // = 3 and CARDINALITY(A) = 3, for 17. The dotted time '13.05.09' gives MINUTE 5 and the
        // date '14.12.2026' gives DAY 14, so 1 + 5 + 14 = 20.
        const char *result; // what the call gives back, else:
        // Only a substring of the error text is checked. It is either a message number such as
        // SQL0811 or, for RESIGNAL with SET MESSAGE_TEXT, the message itself. The routine must
        // still have been created, and the call must return no rows.
        const char *callError; // what the call fails with, else:
        // The loop reads refused first, then callError, then result, so each case sets just one of
        // the three. A refused case must fail at CREATE, and its call, whether given or built,
        // must then find no routine.
        const char *refused; // the reason CREATE gives (SQL0104 and this text)
    } cases[] = {
        // Forms that run.
        { "EXECUTE IMMEDIATE of a variable",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE STMT VARCHAR(200); "
            "SET STMT = 'INSERT INTO %1.LOG VALUES (1, 7)'; EXECUTE IMMEDIATE STMT; "
            "SET P_OUT = (SELECT SUM(N) FROM %1.LOG WHERE ID = 1); END",
            nullptr, "7", nullptr, nullptr },
        { "EXECUTE IMMEDIATE of an expression",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "EXECUTE IMMEDIATE 'INSERT INTO %1.LOG VALUES (2, ' || (P_OUT + 10) || ')'; "
            "SET P_OUT = (SELECT N FROM %1.LOG WHERE ID = 2); END",
            nullptr, "11", nullptr, nullptr },
        // IBM's array example (CREATE TYPE ... ARRAY, "SET A = ARRAY[1, 2, 3]"):
        // the commas inside the brackets are the array's, not SET's.
        { "SET of an array constructor beside another assignment",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE A %1.INTS; "
            "SET A = ARRAY[1, 2, 3], P_OUT = P_OUT + 10; SET P_OUT = P_OUT + A[3] + CARDINALITY(A); END",
            nullptr, "17", nullptr, nullptr },
        // A string a variable holds, given a TIME or DATE, is read in the host's
        // forms (the dotted ones too), as a string constant is.
        { "a dotted time and a EUR date in VARCHAR variables given a TIME and a DATE",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE S VARCHAR(10) DEFAULT '13.05.09'; "
            "DECLARE E CHAR(10) DEFAULT '14.12.2026'; DECLARE T TIME; DECLARE D DATE; SET T = S; SET D = E; "
            "SET P_OUT = P_OUT + MINUTE(T) + DAY(D); END",
            nullptr, "20", nullptr, nullptr },
        { "PREPARE and EXECUTE USING",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE S VARCHAR(100); "
            "SET S = 'INSERT INTO %1.LOG VALUES (3, ?), (3, ? * 2)'; PREPARE ST FROM S; "
            "EXECUTE ST USING P_OUT, P_OUT + 20; SET P_OUT = (SELECT SUM(N) FROM %1.LOG WHERE ID = 3); END",
            nullptr, "43", nullptr, nullptr },
        { "a cursor over a prepared statement, OPEN USING",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
            "DECLARE C1 CURSOR FOR ST; PREPARE ST FROM 'SELECT COUNT(*) FROM %1.T WHERE ID > ? AND NAME <> ''?'''; "
            "OPEN C1 USING P_OUT; FETCH C1 INTO V; CLOSE C1; SET P_OUT = V; END",
            nullptr, "2", nullptr, nullptr },
        { "FOR: a bare column name",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "FOR R AS C1 CURSOR FOR SELECT ID FROM %1.T DO SET P_OUT = P_OUT + ID; END FOR; END",
            nullptr, "104", nullptr, nullptr },
        { "FOR: qualified and aliased columns, in conditions and statements",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "FOR R AS SELECT X.ID, LENGTH(X.NAME) AS L FROM %1.T X DO "
            "IF L > 1 THEN INSERT INTO %1.LOG (ID, N) VALUES (4, ID * L); END IF; END FOR; "
            "SET P_OUT = (SELECT SUM(N) FROM %1.LOG WHERE ID = 4); END",
            nullptr, "304", nullptr, nullptr },
        { "RETURN n in a procedure",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = 7; RETURN -1; "
            "SET P_OUT = 8; END",
            nullptr, "7", nullptr, nullptr },
        { "GET DIAGNOSTICS RETURN_STATUS after CALL",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE RC, RC2 INTEGER; "
            "CALL %1.STATUS5(P_OUT); GET DIAGNOSTICS RC = RETURN_STATUS; "
            "CALL %1.NOSTATUS(P_OUT); GET DIAGNOSTICS RC2 = DB2_RETURN_STATUS; "
            "SET P_OUT = P_OUT * 100 + RC * 10 + RC2; END",
            nullptr, "350", nullptr, nullptr },
        { "RESIGNAL in an EXIT handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE EXIT HANDLER FOR SQLEXCEPTION RESIGNAL; SET P_OUT = 1 / 0; END",
            nullptr, nullptr, "SQL0802", nullptr },
        { "RESIGNAL SQLSTATE with a message",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION "
            "RESIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'resignalled'; SET P_OUT = 1 / 0; END",
            nullptr, nullptr, "resignalled", nullptr },
        { "GET DIAGNOSTICS EXCEPTION 1 in a handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE M VARCHAR(200); "
            "DECLARE S CHAR(5); DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN "
            "GET DIAGNOSTICS EXCEPTION 1 M = MESSAGE_TEXT, S = RETURNED_SQLSTATE; "
            "SET P_OUT = CASE WHEN LENGTH(M) > 0 THEN INTEGER(S) ELSE -1 END; END; SET P_OUT = 1 / 0; END",
            nullptr, "22012", nullptr, nullptr },
        { "SET OPTION COMMIT = *NONE",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL SET OPTION COMMIT = *NONE "
            "BEGIN SET P_OUT = P_OUT + 2; END",
            nullptr, "3", nullptr, nullptr },
        { "SET OPTION of several options",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL SPECIFIC %1.%2 "
            "SET OPTION DBGVIEW = *SOURCE, COMMIT = *CHG, USRPRF = *USER, DATFMT = *ISO SET P_OUT = P_OUT + 3",
            nullptr, "4", nullptr, nullptr },
        { "a function with a delimited name",
            "CREATE FUNCTION %1.\"%2f\" (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN DECLARE R INTEGER; "
            "SET R = X + 1; RETURN R; END",
            "SELECT %1.\"%2f\"(1) FROM SYSIBM.SYSDUMMY1", "2", nullptr, nullptr },
        { "a procedure with a delimited name",
            "CREATE PROCEDURE %1.\"%2p\" (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = P_OUT + 5; END",
            "CALL %1.\"%2p\"(1)", "6", nullptr, nullptr },
        { "a procedure without LANGUAGE SQL",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) BEGIN DECLARE A INTEGER DEFAULT 2; SET P_OUT = P_OUT + A; "
            "END",
            nullptr, "3", nullptr, nullptr },
        { "a function without LANGUAGE SQL",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS INTEGER DETERMINISTIC RETURN X * 3",
            "SELECT %1.%2(2) FROM SYSIBM.SYSDUMMY1", "6", nullptr, nullptr },
        { "a declared cursor FOR UPDATE OF a column, WHERE CURRENT OF it",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
            "DECLARE C1 CURSOR FOR SELECT ID FROM %1.U WHERE ID = P_OUT FOR UPDATE OF Q; OPEN C1; FETCH C1 INTO V; "
            "UPDATE %1.U SET Q = Q + 1 WHERE CURRENT OF C1; CLOSE C1; SET P_OUT = (SELECT Q FROM %1.U WHERE ID = 1); "
            "END",
            nullptr, "11", nullptr, nullptr },
        { "a FOR loop's cursor FOR UPDATE OF a column, WHERE CURRENT OF it",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "FOR R AS C2 CURSOR FOR SELECT ID, Q FROM %1.U FOR UPDATE OF Q DO "
            "UPDATE %1.U SET Q = Q + ID * 100 WHERE CURRENT OF C2; END FOR; "
            "SET P_OUT = (SELECT SUM(Q) FROM %1.U); END",
            nullptr, "331", nullptr, nullptr },
        { "SQLCODE in an EXIT handler after a duplicate key",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE SQLCODE INTEGER DEFAULT 0; "
            "DECLARE EXIT HANDLER FOR SQLEXCEPTION SET P_OUT = SQLCODE; "
            "INSERT INTO %1.K VALUES (1); INSERT INTO %1.K VALUES (1); END",
            nullptr, "-803", nullptr, nullptr },
        { "SQLSTATE in an EXIT handler after a duplicate key",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE SQLSTATE CHAR(5) DEFAULT '00000'; "
            "DECLARE EXIT HANDLER FOR SQLEXCEPTION SET P_OUT = INTEGER(SQLSTATE); "
            "INSERT INTO %1.K VALUES (2); INSERT INTO %1.K VALUES (2); END",
            nullptr, "23505", nullptr, nullptr },
        { "SQLCODE after a FETCH that finds nothing",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE SQLCODE INTEGER DEFAULT 0; "
            "DECLARE V INTEGER; DECLARE C1 CURSOR FOR SELECT ID FROM %1.T WHERE ID < 0; "
            "OPEN C1; FETCH C1 INTO V; SET P_OUT = SQLCODE; CLOSE C1; END",
            nullptr, "100", nullptr, nullptr },
        { "SQLCODE and SQLSTATE after a statement that ends well",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE SQLCODE INTEGER DEFAULT -1; "
            "DECLARE SQLSTATE CHAR(5) DEFAULT 'xxxxx'; DECLARE V INTEGER; "
            "SELECT ID INTO V FROM %1.T WHERE ID = 1; "
            "IF SQLCODE = 0 AND SQLSTATE = '00000' THEN SET P_OUT = 42; END IF; END",
            nullptr, "42", nullptr, nullptr },
        { "VALUES (e, f) INTO two variables",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE A, B INTEGER; "
            "VALUES (P_OUT + 1, 20) INTO A, B; SET P_OUT = A + B; END",
            nullptr, "22", nullptr, nullptr },
        { "a variable named RESULT",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE RESULT INTEGER; "
            "SET RESULT = P_OUT * 3; SET P_OUT = RESULT; END",
            nullptr, "3", nullptr, nullptr },
        { "a CONTINUE handler for SQLSTATE '02000'",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
            "DECLARE AT_END INTEGER DEFAULT 0; DECLARE C1 CURSOR FOR SELECT ID FROM %1.T; "
            "DECLARE CONTINUE HANDLER FOR SQLSTATE VALUE '02000' SET AT_END = 1; OPEN C1; FETCH C1 INTO V; "
            "WHILE AT_END = 0 DO SET P_OUT = P_OUT + V; FETCH C1 INTO V; END WHILE; CLOSE C1; END",
            nullptr, "104", nullptr, nullptr },
        { "a CONTINUE handler for a condition named for '02000'",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
            "DECLARE EOF CONDITION FOR SQLSTATE '02000'; DECLARE CONTINUE HANDLER FOR EOF SET P_OUT = -P_OUT; "
            "SELECT ID INTO V FROM %1.T WHERE ID < 0; END",
            nullptr, "-1", nullptr, nullptr },
        { "NOT SECURED",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS INTEGER LANGUAGE SQL NOT SECURED DETERMINISTIC RETURN X + 1",
            "SELECT %1.%2(1) FROM SYSIBM.SYSDUMMY1", "2", nullptr, nullptr },
        { "comments between a function's clauses",
            "CREATE FUNCTION %1.%2 /* one more */ (X INTEGER) -- the result\n RETURNS INTEGER /* SQL */ "
            "LANGUAGE SQL\n-- no SQL data\nNOT DETERMINISTIC NO EXTERNAL ACTION /* the body */ BEGIN DECLARE R "
            "INTEGER; "
            "SET R = X + 1; RETURN R; END",
            "SELECT %1.%2(1) FROM SYSIBM.SYSDUMMY1", "2", nullptr, nullptr },
        { "a table function of RETURN SELECT, READS SQL DATA, DETERMINISTIC",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TABLE (ID INTEGER, NAME VARCHAR(10)) LANGUAGE SQL "
            "READS SQL DATA DETERMINISTIC RETURN SELECT ID, NAME FROM %1.T WHERE ID > X",
            "SELECT SUM(F.ID) FROM TABLE(%1.%2(1)) AS F", "102", nullptr, nullptr },
        { "a table function with a BEGIN ... END body",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TABLE (ID INTEGER, NAME VARCHAR(10)) LANGUAGE SQL "
            "READS SQL DATA BEGIN DECLARE M INTEGER; SET M = X * 2; RETURN SELECT ID, NAME FROM %1.T WHERE ID > M; "
            "END",
            "SELECT SUM(ID) FROM TABLE(%1.%2(1)) T", "100", nullptr, nullptr },
        { "a table function that PIPEs its rows",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TABLE (N INTEGER, S VARCHAR(10)) LANGUAGE SQL "
            "NOT DETERMINISTIC NO EXTERNAL ACTION BEGIN DECLARE I INTEGER DEFAULT 0; "
            "WHILE I < X DO SET I = I + 1; PIPE (I, 'n' CONCAT VARCHAR(I)); END WHILE; RETURN; END",
            "SELECT SUM(N) || MAX(S) FROM TABLE(%1.%2(4)) AS T", "10n4", nullptr, nullptr },
        { "a CASE expression in IF and CASE conditions",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "IF CASE WHEN P_OUT > 0 THEN 1 ELSE 0 END = 1 THEN SET P_OUT = P_OUT + 10; END IF; "
            "CASE WHEN CASE P_OUT WHEN 11 THEN 'Y' END = 'Y' THEN SET P_OUT = P_OUT + 100; END CASE; END",
            nullptr, "111", nullptr, nullptr },
        // SELECT INTO of more than one row (SQL0811, SQLSTATE 21000).
        { "SELECT INTO of several rows",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SELECT ID INTO P_OUT FROM %1.T; END",
            nullptr, nullptr, "SQL0811", nullptr },
        { "SET (v, w) = (SELECT ...) of several rows",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE A, B INTEGER; "
            "SET (A, B) = (SELECT ID, ID FROM %1.T); SET P_OUT = A; END",
            nullptr, nullptr, "SQL0811", nullptr },
        { "SELECT INTO of several rows in a function",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN DECLARE R INTEGER; "
            "SELECT ID INTO R FROM %1.T WHERE ID > X; RETURN R; END",
            "SELECT %1.%2(0) FROM SYSIBM.SYSDUMMY1", nullptr, "SQL0811", nullptr },
        { "SQLCODE and SQLSTATE of SQL0811 in a handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE SQLCODE INTEGER DEFAULT 0; "
            "DECLARE SQLSTATE CHAR(5) DEFAULT '00000'; DECLARE V INTEGER; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
            "SET P_OUT = -SQLCODE * 100000 + INTEGER(SQLSTATE); SELECT ID INTO V FROM %1.T; END",
            nullptr, "81121000", nullptr, nullptr },
        { "GET DIAGNOSTICS RETURNED_SQLSTATE of SQL0811",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE S CHAR(5); "
            "DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN GET DIAGNOSTICS EXCEPTION 1 S = RETURNED_SQLSTATE; "
            "SET P_OUT = INTEGER(S); END; SELECT ID INTO P_OUT FROM %1.T; END",
            nullptr, "21000", nullptr, nullptr },
        { "a CONTINUE handler for SQLSTATE '21000' after SELECT INTO of several rows",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLSTATE '21000' SET P_OUT = P_OUT + 10; SELECT ID INTO P_OUT FROM %1.T; "
            "SET P_OUT = P_OUT + 1; END",
            nullptr, "12", nullptr, nullptr },
        // CONTINUE handlers: the handler's action, then the statement after the one that failed.
        { "a CONTINUE handler for SQLEXCEPTION",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; SET P_OUT = 1 / 0; "
            "SET P_OUT = P_OUT + 1; END",
            nullptr, "12", nullptr, nullptr },
        { "a CONTINUE handler for an SQLSTATE before one for SQLEXCEPTION",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 100; "
            "DECLARE CONTINUE HANDLER FOR SQLSTATE '22012' SET P_OUT = P_OUT + 10; SET P_OUT = 1 / 0; "
            "INSERT INTO %1.K VALUES (NULL); SET P_OUT = P_OUT + 1; END",
            nullptr, "112", nullptr, nullptr },
        { "a CONTINUE handler for a condition named for an SQLSTATE; the statement it took is undone",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE DUP CONDITION FOR SQLSTATE '23505'; DECLARE CONTINUE HANDLER FOR DUP SET P_OUT = P_OUT + 10; "
            "INSERT INTO %1.K VALUES (7); INSERT INTO %1.K VALUES (8), (7); "
            "SET P_OUT = P_OUT + (SELECT COUNT(*) FROM %1.K WHERE ID IN (7, 8)); END",
            nullptr, "12", nullptr, nullptr },
        { "a CONTINUE handler: a failing IF condition goes on after the IF",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "IF 1 / (P_OUT - 1) > 0 THEN SET P_OUT = -1; ELSEIF P_OUT = 1 THEN SET P_OUT = -2; ELSE SET P_OUT = -3; "
            "END IF; SET P_OUT = P_OUT + 1; END",
            nullptr, "12", nullptr, nullptr },
        { "a CONTINUE handler: a failing ELSEIF condition goes on after the IF",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "IF P_OUT > 5 THEN SET P_OUT = -1; ELSEIF 1 / (P_OUT - 1) > 0 THEN SET P_OUT = -2; ELSE SET P_OUT = -3; "
            "END IF; SET P_OUT = P_OUT + 1; END",
            nullptr, "12", nullptr, nullptr },
        { "a CONTINUE handler: a failing WHILE condition ends the loop",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "WHILE 10 / (4 - P_OUT) > 0 DO SET P_OUT = P_OUT + 1; END WHILE; SET P_OUT = P_OUT + 100; END",
            nullptr, "114", nullptr, nullptr },
        { "a CONTINUE handler: a failing REPEAT condition ends the loop",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "REPEAT SET P_OUT = P_OUT + 1; UNTIL 10 / (4 - P_OUT) < 0 END REPEAT; SET P_OUT = P_OUT + 100; END",
            nullptr, "114", nullptr, nullptr },
        { "a CONTINUE handler for a CASE no WHEN takes, without ELSE (SQLSTATE 20000)",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLSTATE '20000' SET P_OUT = P_OUT + 10; "
            "CASE P_OUT WHEN 5 THEN SET P_OUT = 50; END CASE; SET P_OUT = P_OUT + 1; END",
            nullptr, "12", nullptr, nullptr },
        { "an inner block's EXIT handler before an outer block's CONTINUE handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 100; SET P_OUT = 1 / 0; "
            "SET P_OUT = P_OUT + 1000; END; SET P_OUT = P_OUT + 1; END",
            nullptr, "102", nullptr, nullptr },
        { "an outer block's CONTINUE handler for an inner block's statement",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = P_OUT + 10; "
            "BEGIN SET P_OUT = 1 / 0; SET P_OUT = P_OUT + 1000; END; SET P_OUT = P_OUT + 1; END",
            nullptr, "1012", nullptr, nullptr },
        // Handlers for NOT FOUND.
        { "an EXIT handler for NOT FOUND leaves its block",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V, N INTEGER DEFAULT 0; "
            "DECLARE C1 CURSOR FOR SELECT ID FROM %1.T; OPEN C1; "
            "BEGIN DECLARE EXIT HANDLER FOR NOT FOUND SET P_OUT = P_OUT + 1000; "
            "L1: LOOP SET N = N + 1; IF N > 10 THEN LEAVE L1; END IF; FETCH C1 INTO V; SET P_OUT = P_OUT + V; "
            "END LOOP; END; CLOSE C1; SET P_OUT = P_OUT + 1; END",
            nullptr, "1105", nullptr, nullptr },
        { "the nearest block's handler for NOT FOUND, not one around it",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
            "DECLARE CONTINUE HANDLER FOR NOT FOUND SET P_OUT = P_OUT + 100; "
            "BEGIN DECLARE CONTINUE HANDLER FOR NOT FOUND SET P_OUT = P_OUT + 10; "
            "SELECT ID INTO V FROM %1.T WHERE ID < 0; END; END",
            nullptr, "11", nullptr, nullptr },
        // A recursive common table expression, which DB2 writes without RECURSIVE.
        { "a recursive WITH in SELECT INTO",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE S INTEGER; "
            "WITH R (N) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT SUM(N) INTO S FROM R; SET P_OUT = S; END",
            nullptr, "15", nullptr, nullptr },
        { "a recursive WITH in a scalar subquery",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "SET P_OUT = (WITH R (N) AS (SELECT P_OUT FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R "
            "WHERE N < 5) SELECT SUM(N) FROM R); END",
            nullptr, "15", nullptr, nullptr },
        { "a recursive WITH in a cursor",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE C1 CURSOR FOR "
            "WITH R (N) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT SUM(N) FROM R; OPEN C1; FETCH C1 INTO P_OUT; CLOSE C1; END",
            nullptr, "15", nullptr, nullptr },
        { "a recursive WITH in a FOR loop",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN FOR X AS "
            "WITH R (N) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT N FROM R DO SET P_OUT = P_OUT + N; END FOR; END",
            nullptr, "16", nullptr, nullptr },
        { "a recursive WITH in INSERT",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN INSERT INTO %1.LOG (ID, N) "
            "WITH R (N) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT 50, N FROM R; SET P_OUT = (SELECT SUM(N) FROM %1.LOG WHERE ID = 50); END",
            nullptr, "15", nullptr, nullptr },
        { "a recursive WITH as a table function's query",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TABLE (N INTEGER) LANGUAGE SQL READS SQL DATA "
            "RETURN WITH R (N) AS (SELECT X FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT N FROM R",
            "SELECT SUM(N) FROM TABLE(%1.%2(1)) AS F", "15", nullptr, nullptr },
        // Forms refused when the routine is created.
        { "SELECT without INTO in a procedure",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SELECT ID FROM %1.T; SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "SELECT without INTO is not taken" },
        { "VALUES without INTO in a procedure",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN VALUES P_OUT + 1; END", nullptr, nullptr,
            nullptr, "VALUES without INTO is not taken" },
        // Cursors WITH RETURN and SET RESULT SETS: tst_devhost_resultsets.cpp.
        { "PIPE in a function that returns a value",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN PIPE (X); RETURN X; END",
            "SELECT %1.%2(1) FROM SYSIBM.SYSDUMMY1", nullptr, nullptr,
            "PIPE is taken only in a function that RETURNS" },
        { "a handler for SQLWARNING",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLWARNING SET P_OUT = 0; SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "handler for SQLWARNING is not taken" },
        { "DECLARE GLOBAL TEMPORARY TABLE",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE GLOBAL TEMPORARY TABLE SESSION.X (A INTEGER) WITH REPLACE; SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "DECLARE GLOBAL TEMPORARY TABLE is not taken" },
        { "DECLARE GLOBAL TEMPORARY TABLE after a statement",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = 1; "
            "DECLARE GLOBAL TEMPORARY TABLE X (A INTEGER); END",
            nullptr, nullptr, nullptr, "DECLARE GLOBAL TEMPORARY TABLE is not taken" },
        { "SET OPTION USRPRF = *OWNER",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL SET OPTION USRPRF = *OWNER "
            "BEGIN SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "SET OPTION USRPRF = *OWNER is not taken" },
        { "SET OPTION of an option this host does not know",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL SET OPTION NOSUCH = *YES "
            "BEGIN SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "SET OPTION NOSUCH is not taken" },
        { "RESIGNAL outside a handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = 1; RESIGNAL; END", nullptr,
            nullptr, nullptr, "RESIGNAL outside the action of an EXIT or UNDO handler" },
        { "GET DIAGNOSTICS EXCEPTION outside a handler",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE M VARCHAR(100); "
            "GET DIAGNOSTICS EXCEPTION 1 M = MESSAGE_TEXT; END",
            nullptr, nullptr, nullptr, "GET DIAGNOSTICS EXCEPTION outside the action" },
        { "GET DIAGNOSTICS EXCEPTION of an item this host does not keep",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION "
            "GET DIAGNOSTICS EXCEPTION 1 P_OUT = DB2_RETURNED_SQLCODE; SET P_OUT = 1 / 0; END",
            nullptr, nullptr, nullptr, "item DB2_RETURNED_SQLCODE is not taken" },
        { "GET DIAGNOSTICS of a statement item this host does not keep",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN GET DIAGNOSTICS P_OUT = DB2_NUMBER_ROWS; "
            "END",
            nullptr, nullptr, nullptr, "item DB2_NUMBER_ROWS is not taken" },
        { "EXECUTE of a statement no PREPARE names",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN EXECUTE NOSTMT; END", nullptr, nullptr,
            nullptr, "EXECUTE of NOSTMT, which no PREPARE" },
        { "PREPARE with ATTRIBUTES",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE A, S VARCHAR(100); "
            "PREPARE ST ATTRIBUTES A FROM S; EXECUTE ST; END",
            nullptr, nullptr, nullptr, "PREPARE ST ATTRIBUTES is not taken" },
        { "GOTO", "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN GOTO L1; L1: SET P_OUT = 1; END",
            nullptr, nullptr, nullptr, "GOTO is not taken" },
        { "a body of one statement this host does not take",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL GOTO L1", nullptr, nullptr, nullptr,
            "GOTO is not taken" },
        { "SAVEPOINT",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS; "
            "END",
            nullptr, nullptr, nullptr, "SAVEPOINT is not taken" },
        { "SET PATH", "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET PATH = %1; END", nullptr,
            nullptr, nullptr, "SET PATH is not taken" },
        { "COMMIT in a function",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN COMMIT; RETURN X; END",
            "SELECT %1.%2(1) FROM SYSIBM.SYSDUMMY1", nullptr, nullptr, "COMMIT is not taken in a function" },
        { "a statement the front end rewrites, named as written",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN CURRENT DATE; END", nullptr, nullptr,
            nullptr, "CURRENT is not a statement this host takes" },
        { "a statement this host does not know",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = 1; FROB P_OUT; END", nullptr,
            nullptr, nullptr, "FROB is not a statement this host takes" },
    };
    // This pulls the offending token out of the host's message. The captured run of non-blank
    // characters must appear in the CREATE text as written, compared without case. A token that
    // only a rewritten form of the statement holds would not match, which is the point of the
    // "CURRENT DATE" case.
    const QRegularExpression token(QStringLiteral("Token (\\S+) was not valid\\."));
    // Routines are numbered R1, R2, ... in array order, so each case has a name no other case
    // uses, whether or not it is created. A refused case's name therefore stays free, which the
    // 42704 check relies on.
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("R%1").arg(++n);
        // QString::arg with two strings fills %1 with m_lib and every %2 with the name in one
        // pass, so text put in for %1 is not scanned again for %2.
        const QString create = QString::fromUtf8(c.create).arg(m_lib, name);
        // A procedure case gets CALL <lib>.R<n>(1). In the RETURN case, for example, P_OUT is set
        // to 7, and RETURN -1 ends the body before SET P_OUT = 8, so the call gives 7.
        const QString call
            = c.call ? QString::fromUtf8(c.call).arg(m_lib, name) : QStringLiteral("CALL %1.%2(1)").arg(m_lib, name);
        // The error is read at once because the call below overwrites lastError, and the refused
        // branch needs this CREATE's own message.
        const bool created = m_db->exec(create);
        const QString createError = m_db->lastError();
        // For refused forms the host must reject the whole CREATE rather than create a routine
        // that fails when called. The SQLSTATE, the reason text and the token are checked in turn,
        // then the absence of the routine.
        if (c.refused) {
            EXPECT_FALSE(created) << c.form;
            // 42601 is the SQLSTATE that goes with SQL0104. A success, or a refusal under any
            // other state, fails here.
            EXPECT_EQ(stateOf(createError), QLatin1String("42601")) << c.form << ": " << createError.toStdString();
            // The reason is matched as a plain substring, so it may be just the start of a longer
            // message, as "GET DIAGNOSTICS EXCEPTION outside the action" is.
            EXPECT_TRUE(createError.contains(QLatin1String(c.refused))) << c.form << ": " << createError.toStdString();
            // The token named is one the statement holds as written.
            const auto m = token.match(createError);
            // hasMatch is tested first, so a message with no "Token ... was not valid." sentence
            // fails the check outright instead of comparing an empty capture.
            EXPECT_TRUE(m.hasMatch() && create.contains(m.captured(1), Qt::CaseInsensitive))
                << c.form << ": " << createError.toStdString();
            // Nothing was created that a call could reach.
            EXPECT_FALSE(m_db->exec(call)) << c.form;
            // 42704 is the state for an object that is not found. The failed CREATE must leave
            // nothing under this name, not even a routine that exists and then errors. For the
            // PIPE and COMMIT function cases, the given SELECT is the call that must fail this
            // way.
            EXPECT_EQ(stateOf(m_db->lastError()), QLatin1String("42704"))
                << c.form << ": " << m_db->lastError().toStdString();
            // A refused case has nothing more to check; its call has already run.
            continue;
        }
        // Every form outside the refused group must be created. A failed CREATE is reported with
        // the host's message, and the case is skipped, since a call would only add a second,
        // misleading failure.
        EXPECT_TRUE(created) << c.form << ": " << createError.toStdString();
        if (!created)
            continue;
        // The result checks below expect a CALL with an INOUT parameter to come back as one row
        // holding P_OUT's final value. They expect a function's SELECT to come back as its single
        // row.
        const auto rows = m_db->query(call);
        // In the failing case, SELECT ID INTO P_OUT FROM T meets three rows, so the call must fail
        // with SQL0811 and return nothing. With a CONTINUE handler for '21000', the same statement
        // leaves P_OUT at 1; the handler adds 10 and the next statement adds 1, giving 12.
        if (c.callError) {
            // A failed call must not come back with partial rows; the row list has to be empty.
            EXPECT_TRUE(rows.isEmpty()) << c.form;
            EXPECT_TRUE(m_db->lastError().contains(QLatin1String(c.callError)))
                << c.form << ": " << m_db->lastError().toStdString();
            continue;
        }
        // Exactly one row is expected. The SQLSTATE-before-SQLEXCEPTION case traces as follows: 1
        // / 0 is taken by the '22012' handler (+10 gives 11), the NULL key insert is taken by
        // SQLEXCEPTION (+100 gives 111), then +1 gives 112. In the WHILE case P_OUT goes 1, 2, 3,
        // 4; then 10 / 0 fails the condition, the handler makes 14, the loop ends and +100 gives
        // 114.
        EXPECT_EQ(rows.size(), 1) << c.form << ": " << m_db->lastError().toStdString();
        // Trimming lets a padded value still match. QList::value gives an empty value when there
        // is no row, so a missing row fails the comparison rather than indexing past the end. The
        // SQL0811 handler case gives -(-811) * 100000 + 21000 = 81121000. The PIPE table function
        // yields N = 1..4 and 'n1'..'n4', so SUM(N) || MAX(S) is '10n4'.
        EXPECT_EQ(rows.value(0).value(0).toString().trimmed(), QLatin1String(c.result)) << c.form;
    }
}

// A trigger's options before its condition and action are the host's own
// business: each is taken and the trigger runs.
TEST_F(DevhostSqlPlTest, TriggerOptionsAreTaken)
{
    // V is the table the triggers fire on. VLOG gets one row per firing, and its BY_TRIGGER column
    // holds the number of the trigger that wrote it.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.V (ID INTEGER)"),
        lib("CREATE TABLE %1.VLOG (ID INTEGER, BY_TRIGGER INTEGER)"),
    })) << m_db->lastError().toStdString();
    // These option clauses go between MODE DB2ROW and WHEN. The %1 in the last one is filled with
    // the library by lib() before the option enters the statement, so it names <lib>/TRGPGM.
    const char *options[] = {
        "NOT SECURED",
        "SECURED",
        "PROGRAM NAME TRGPGM",
        "SET OPTION COMMIT = *NONE, DBGVIEW = *SOURCE",
        "NOT SECURED PROGRAM NAME %1/TRGPGM SET OPTION DATFMT = *ISO",
    };
    int n = 0;
    // n is counted before the statement is built, so the first option makes TRG1 and the insert of
    // 1 is what fires it.
    for (const char *option : options) {
        ++n;
        // lib() fills %1 first. Then .arg(n) fills every %2, and .arg(lib(option)) fills %3. For n
        // = 5 the trigger is TRG5, fires only WHEN N.ID = 5, and logs (5, 5). Triggers from
        // earlier turns stay on V and fire on this insert too, but their WHEN clauses turn the row
        // away, so each BY_TRIGGER value gets at most one row.
        const QString create = lib("CREATE TRIGGER %1.TRG%2 AFTER INSERT ON %1.V REFERENCING NEW AS N FOR EACH ROW "
                                   "MODE DB2ROW %3 WHEN (N.ID = %2) BEGIN INSERT INTO %1.VLOG VALUES (N.ID, %2); END")
                                   .arg(n)
                                   .arg(lib(option));
        // If the host refuses an option, that is reported here, and the count below then fails
        // too, since no trigger logs n.
        EXPECT_TRUE(m_db->exec(create)) << option << ": " << m_db->lastError().toStdString();
        // Without the inserted row there is nothing to count, so a failed insert stops the test.
        ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.V VALUES (%2)").arg(n))) << m_db->lastError().toStdString();
        const auto rows = m_db->query(lib("SELECT COUNT(*) FROM %1.VLOG WHERE BY_TRIGGER = %2").arg(n));
        // A count other than "1" means the trigger carrying this option did not run once for the
        // one row inserted.
        EXPECT_EQ(rows.value(0).value(0).toString(), QLatin1String("1")) << option;
    }
}

// FOR UPDATE OF names the columns to update on the host: a query outside a
// routine takes it as a routine's cursor does, the rows locked for update.
TEST_F(DevhostSqlPlTest, ForUpdateOfColumnsOutsideRoutines)
{
    // W holds one row (1, 10, 7). "Odd" is a delimited, mixed-case column name, which must be
    // matched as written in FOR UPDATE OF.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.W (ID INTEGER, Q INTEGER, \"Odd\" INTEGER)"),
        lib("INSERT INTO %1.W VALUES (1, 10, 7)"),
    })) << m_db->lastError().toStdString();
    // Each query runs outside any routine and must return its row with the FOR UPDATE clause
    // accepted. Q + ID under the alias X gives 10 + 1 = 11 with two columns named. The last query
    // holds the words FOR UPDATE OF Q inside a string constant; that text must come back as the
    // selected value, with only the bare FOR UPDATE after FROM acting as the clause.
    const struct
    {
        // lib() fills %1 with the library before the query is sent.
        const char *query;
        // This is the first column of the first row, compared after trimming.
        const char *value;
    } cases[] = {
        { "SELECT Q FROM %1.W WHERE ID = 1 FOR UPDATE OF Q", "10" },
        { "SELECT Q + ID FROM %1.W X WHERE ID = 1 FOR UPDATE OF Q, ID", "11" },
        { "SELECT \"Odd\" FROM %1.W WHERE ID = 1 FOR UPDATE OF \"Odd\"", "7" },
        { "SELECT 'FOR UPDATE OF Q' FROM %1.W FOR UPDATE", "FOR UPDATE OF Q" },
    };
    for (const auto &c : cases) {
        // A query that fails leaves rows empty. value(0) then yields an empty string, and the
        // message printed is the host's error.
        const auto rows = m_db->query(lib(c.query));
        EXPECT_EQ(rows.value(0).value(0).toString().trimmed(), QLatin1String(c.value))
            << c.query << ": " << m_db->lastError().toStdString();
    }
}

// The host reads CURRENT DATE, TIME and TIMESTAMP when an SQL statement runs,
// every reference in one statement alike (IBM's SQL reference, "CURRENT
// TIMESTAMP"): each statement of a routine, trigger or function is one, not
// the CALL or query that started it. Each routine answers 1 where the clock
// was read so, 0 where not.
TEST_F(DevhostSqlPlTest, EachStatementOfARoutineReadsTheClockWhenItRuns)
{
    // CLOCKS receives the timestamps of the multi-row insert. THREE gives three rows to multiply
    // or to call a function over. STAMPED is filled by the trigger case.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.CLOCKS (ID INTEGER, TS TIMESTAMP)"),
        lib("CREATE TABLE %1.THREE (ID INTEGER)"),
        lib("INSERT INTO %1.THREE VALUES (1), (2), (3)"),
        lib("CREATE TABLE %1.STAMPED (ID INTEGER, T1 TIMESTAMP, T2 TIMESTAMP)"),
    })) << m_db->lastError().toStdString();
    // A statement that takes 50 ms, between two readings.
    const char *wait = "SELECT COUNT(*) INTO W FROM (SELECT PG_SLEEP(0.05) FROM SYSIBM.SYSDUMMY1) S; ";
    // Each case is a routine, function or trigger whose answer is 1 only when the clock was read
    // per statement. TIMESTAMPDIFF with 1 counts microseconds, so >= 50000 means at least the 50
    // ms of the wait lay between two readings. In the WHILE case T_END is 50 ms after the start
    // and each turn sleeps 10 ms, so re-reading the clock ends the loop after about five turns. A
    // clock fixed for the whole CALL never reaches T_END, so N stops the loop at 100 and the
    // answer is 0.
    const struct
    {
        const char *form;
        // %3 is written straight against the next keyword, as in "%3SET", because the wait text
        // already ends in "; ".
        const char *create; // %2 the routine's name, %3 the wait
        // Only the trigger case uses this: the INSERT that fires the trigger, run before the query
        // that reads what the trigger stamped.
        const char *before; // a statement run before the call, else none
        // This is given for functions and the trigger. Procedures get CALL ...(0), whose P_OUT the
        // procedure overwrites with 1 or 0.
        const char *call; // a procedure's is CALL %1.%2(0)
    } cases[] = {
        { "two statements around a wait",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE W INTEGER; "
            "DECLARE T1, T2 TIMESTAMP; SET T1 = CURRENT TIMESTAMP; %3SET T2 = CURRENT TIMESTAMP; "
            "SET P_OUT = CASE WHEN TIMESTAMPDIFF(1, CHAR(T2 - T1)) >= 50000 THEN 1 ELSE 0 END; END",
            nullptr, nullptr },
        { "one reading for every row of a statement",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "INSERT INTO %1.CLOCKS (ID, TS) SELECT 2, CURRENT TIMESTAMP FROM %1.THREE, "
            "(SELECT PG_SLEEP(0.01) FROM %1.THREE) S; "
            "SET P_OUT = CASE WHEN (SELECT COUNT(DISTINCT TS) FROM %1.CLOCKS WHERE ID = 2) = 1 THEN 1 ELSE 0 END; "
            "END",
            nullptr, nullptr },
        { "a cursor's query reads it when the cursor is opened",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE W INTEGER; "
            "DECLARE T0, T1 TIMESTAMP; DECLARE C1 CURSOR FOR SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1; "
            "SET T0 = CURRENT TIMESTAMP; %3OPEN C1; FETCH C1 INTO T1; CLOSE C1; "
            "SET P_OUT = CASE WHEN TIMESTAMPDIFF(1, CHAR(T1 - T0)) >= 50000 THEN 1 ELSE 0 END; END",
            nullptr, nullptr },
        { "a WHILE condition reads it at each turn",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN DECLARE W INTEGER; "
            "DECLARE N INTEGER DEFAULT 0; DECLARE T_END TIMESTAMP; SET T_END = CURRENT TIMESTAMP + 50000 MICROSECONDS; "
            "WHILE CURRENT TIMESTAMP < T_END AND N < 100 DO "
            "SELECT COUNT(*) INTO W FROM (SELECT PG_SLEEP(0.01) FROM SYSIBM.SYSDUMMY1) S; SET N = N + 1; END WHILE; "
            "SET P_OUT = CASE WHEN N < 100 THEN 1 ELSE 0 END; END",
            nullptr, nullptr },
        { "a function reads it at each call",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TIMESTAMP LANGUAGE SQL BEGIN DECLARE W INTEGER; %3"
            "RETURN CURRENT TIMESTAMP; END",
            nullptr, "SELECT CASE WHEN COUNT(DISTINCT %1.%2(ID)) = 3 THEN 1 ELSE 0 END FROM %1.THREE" },
        { "a table function of one query reads it when called",
            "CREATE FUNCTION %1.%2 (X INTEGER) RETURNS TABLE (TS TIMESTAMP) LANGUAGE SQL READS SQL DATA "
            "RETURN SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1 WHERE X >= 0",
            nullptr,
            "SELECT CASE WHEN TIMESTAMPDIFF(1, CHAR(MAX(F.TS) - CURRENT TIMESTAMP)) >= 50000 THEN 1 ELSE 0 END "
            "FROM TABLE(%1.%2(INTEGER((SELECT COUNT(*) FROM (SELECT PG_SLEEP(0.05) FROM SYSIBM.SYSDUMMY1) S)))) AS F" },
        { "a trigger's statements",
            "CREATE TRIGGER %1.%2 NO CASCADE BEFORE INSERT ON %1.STAMPED REFERENCING NEW AS N FOR EACH ROW "
            "MODE DB2ROW BEGIN DECLARE W INTEGER; SET N.T1 = CURRENT TIMESTAMP; %3SET N.T2 = CURRENT TIMESTAMP; END",
            "INSERT INTO %1.STAMPED (ID) VALUES (7)",
            "SELECT CASE WHEN TIMESTAMPDIFF(1, CHAR(T2 - T1)) >= 50000 THEN 1 ELSE 0 END FROM %1.STAMPED "
            "WHERE ID = 7" },
    };
    // Routines are named K1, K2, ..., apart from the R names of the first test.
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("K%1").arg(++n);
        // Placeholders are filled by literal replacement rather than QString::arg, so a statement
        // without %3, or without %2, is left as it is while every occurrence of the others is
        // filled. In the function case the three rows of THREE make three calls, each waiting 50
        // ms, so three distinct timestamps are expected. The multi-row insert must give one
        // timestamp for all 3 × 3 rows.
        const auto fill = [&](const char *sql) {
            return QString::fromUtf8(sql)
                .replace(QLatin1String("%1"), m_lib)
                .replace(QLatin1String("%2"), name)
                .replace(QLatin1String("%3"), QLatin1String(wait));
        };
        // A failed create stops the whole test with the form's name, and later cases do not run.
        ASSERT_TRUE(m_db->exec(fill(c.create))) << c.form << ": " << m_db->lastError().toStdString();
        if (c.before) {
            ASSERT_TRUE(m_db->exec(fill(c.before))) << c.form << ": " << m_db->lastError().toStdString();
        }
        // For the table function, the outer CURRENT TIMESTAMP is read when the SELECT starts. The
        // argument's subquery sleeps 50 ms before the function's own query reads the clock, so
        // MAX(F.TS) must lie at least 50000 microseconds later.
        const auto rows = m_db->query(c.call ? fill(c.call) : QStringLiteral("CALL %1.%2(0)").arg(m_lib, name));
        // Every case must answer 1. A 0, or an empty value from a failed call, is reported with
        // the host's error.
        EXPECT_EQ(rows.value(0).value(0).toString().trimmed(), QLatin1String("1"))
            << c.form << ": " << m_db->lastError().toStdString();
    }
}

// What a trigger's action does as the host's: a SELECT INTO of several rows
// fails the triggering statement (SQL0811), a CONTINUE handler goes on after
// the statement it took. Each row's trigger on a table of its own, then one
// INSERT; the table's rows after it.
TEST_F(DevhostSqlPlTest, TriggerActionsRunAsTheHostsDo)
{
    // SRC holds two rows, so a SELECT INTO over it without a WHERE meets too many rows.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.SRC (ID INTEGER)"),
        lib("INSERT INTO %1.SRC VALUES (1), (2)"),
    })) << m_db->lastError().toStdString();
    // Each case is one BEFORE INSERT trigger action, judged by whether the triggering INSERT fails
    // and by what row it leaves. In the handler case V starts at 5; SELECT INTO fails with 21000
    // and leaves V unchanged, the handler makes it 15, and SET N.V stores 15.
    const struct
    {
        const char *form;
        // lib() fills %1. N is the new row, whose V the action sets before the row is stored.
        const char *action; // of a BEFORE INSERT trigger; N the new row
        // If this is null, the INSERT must succeed.
        const char *insertError; // what the INSERT fails with, else:
        // These are the values of V left in the table, joined by commas. The string is empty when
        // the failed INSERT stored nothing.
        const char *rows; // the table's rows of V after it
    } cases[] = {
        { "SELECT INTO of several rows", "BEGIN DECLARE V INTEGER; SELECT ID INTO V FROM %1.SRC; SET N.V = V; END",
            "SQL0811", "" },
        { "SELECT INTO of one row",
            "BEGIN DECLARE V INTEGER; SELECT ID INTO V FROM %1.SRC WHERE ID = 2; SET N.V = V; END", nullptr, "2" },
        { "a CONTINUE handler for SQL0811",
            "BEGIN DECLARE V INTEGER DEFAULT 5; DECLARE CONTINUE HANDLER FOR SQLSTATE '21000' SET V = V + 10; "
            "SELECT ID INTO V FROM %1.SRC; SET N.V = V; END",
            nullptr, "15" },
    };
    int n = 0;
    for (const auto &c : cases) {
        ++n;
        // Each case gets its own table TT<n> and trigger TG<n>, so one case's trigger never fires
        // on another's insert; for n = 2 the table is <lib>.TT2.
        const QString table = lib("%1.TT%2").arg(n);
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER, V INTEGER)").arg(table)))
            << m_db->lastError().toStdString();
        // .arg(m_lib) fills %1 and .arg(n) fills %2. Then the two-string arg fills %3 with the
        // table and %4 with the action, whose own %1 lib() has already filled.
        const QString create
            = QStringLiteral("CREATE TRIGGER %1.TG%2 NO CASCADE BEFORE INSERT ON %3 REFERENCING NEW AS "
                             "N FOR EACH ROW MODE DB2ROW %4")
                  .arg(m_lib)
                  .arg(n)
                  .arg(table, lib(c.action));
        ASSERT_TRUE(m_db->exec(create)) << c.form << ": " << m_db->lastError().toStdString();
        // Only ID is given, so any V in the stored row comes from the trigger's SET N.V.
        const bool inserted = m_db->exec(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(table));
        if (c.insertError) {
            // The failure must come from the INSERT itself, and the error must name the expected
            // message, such as SQL0811.
            EXPECT_TRUE(!inserted && m_db->lastError().contains(QLatin1String(c.insertError)))
                << c.form << ": " << m_db->lastError().toStdString();
        } else {
            EXPECT_TRUE(inserted) << c.form << ": " << m_db->lastError().toStdString();
        }
        // This reads back whatever the INSERT left. After a failed insert it must be nothing, as
        // the SQL0811 case expects.
        const auto rows = m_db->query(QStringLiteral("SELECT V FROM %1").arg(table));
        QStringList values;
        for (const auto &row : rows)
            values << row.value(0).toString();
        // An empty list joins to "", matching the failing case. A single row gives its value
        // alone, such as "2" or "15".
        EXPECT_EQ(values.join(QLatin1Char(',')), QLatin1String(c.rows)) << c.form;
    }
}
