// The host stand-in's SQL routines: each SQL PL form a DB2 for i developer
// writes either runs as the host runs it, or is refused when the routine is
// created (SQL0104 with a reason that names the form). None is created and
// then fails when it is called. Every statement goes through the data source,
// as the program sends it.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QRegularExpression>

namespace {

class DevhostSqlPlTest : public DevhostLibraryTest
{
protected:
    DevhostSqlPlTest()
        : DevhostLibraryTest("SPL")
    {
    }
};

} // namespace

TEST_F(DevhostSqlPlTest, EachFormRunsOrIsRefusedWhenCreated)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (100, 'ccc')"),
        lib("CREATE TABLE %1.LOG (ID INTEGER, N INTEGER)"),
        lib("CREATE TABLE %1.U (ID INTEGER, Q INTEGER)"),
        lib("INSERT INTO %1.U VALUES (1, 10), (2, 20)"),
        lib("CREATE TABLE %1.K (ID INTEGER PRIMARY KEY)"),
    })) << m_db->lastError().toStdString();
    // Procedures for the row of the return status, which fails without them.
    EXPECT_TRUE(m_db->execAll({
        lib("CREATE PROCEDURE %1.STATUS5 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN SET P_OUT = P_OUT + 1; RETURN 5; "
            "END"),
        lib("CREATE PROCEDURE %1.NOSTATUS (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN CALL %1.STATUS5(P_OUT); END"),
    })) << m_db->lastError().toStdString();

    const struct
    {
        const char *form;
        const char *create; // %2 is the routine's name
        const char *call; // a procedure's is CALL %1.%2(1), a function's a SELECT
        const char *result; // what the call gives back, else:
        const char *callError; // what the call fails with, else:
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
        { "a CONTINUE handler for SQLEXCEPTION",
            "CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET P_OUT = 0; SET P_OUT = 1 / 0; END",
            nullptr, nullptr, nullptr, "CONTINUE handler for other than NOT FOUND" },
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
    const QRegularExpression token(QStringLiteral("Token (\\S+) was not valid\\."));
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("R%1").arg(++n);
        const QString create = QString::fromUtf8(c.create).arg(m_lib, name);
        const QString call
            = c.call ? QString::fromUtf8(c.call).arg(m_lib, name) : QStringLiteral("CALL %1.%2(1)").arg(m_lib, name);
        const bool created = m_db->exec(create);
        const QString createError = m_db->lastError();
        if (c.refused) {
            EXPECT_FALSE(created) << c.form;
            EXPECT_EQ(stateOf(createError), QLatin1String("42601")) << c.form << ": " << createError.toStdString();
            EXPECT_TRUE(createError.contains(QLatin1String(c.refused))) << c.form << ": " << createError.toStdString();
            // The token named is one the statement holds as written.
            const auto m = token.match(createError);
            EXPECT_TRUE(m.hasMatch() && create.contains(m.captured(1), Qt::CaseInsensitive))
                << c.form << ": " << createError.toStdString();
            // Nothing was created that a call could reach.
            EXPECT_FALSE(m_db->exec(call)) << c.form;
            EXPECT_EQ(stateOf(m_db->lastError()), QLatin1String("42704"))
                << c.form << ": " << m_db->lastError().toStdString();
            continue;
        }
        EXPECT_TRUE(created) << c.form << ": " << createError.toStdString();
        if (!created)
            continue;
        const auto rows = m_db->query(call);
        if (c.callError) {
            EXPECT_TRUE(rows.isEmpty()) << c.form;
            EXPECT_TRUE(m_db->lastError().contains(QLatin1String(c.callError)))
                << c.form << ": " << m_db->lastError().toStdString();
            continue;
        }
        EXPECT_EQ(rows.size(), 1) << c.form << ": " << m_db->lastError().toStdString();
        EXPECT_EQ(rows.value(0).value(0).toString().trimmed(), QLatin1String(c.result)) << c.form;
    }
}

// A trigger's options before its condition and action are the host's own
// business: each is taken and the trigger runs.
TEST_F(DevhostSqlPlTest, TriggerOptionsAreTaken)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.V (ID INTEGER)"),
        lib("CREATE TABLE %1.VLOG (ID INTEGER, BY_TRIGGER INTEGER)"),
    })) << m_db->lastError().toStdString();
    const char *options[] = {
        "NOT SECURED",
        "SECURED",
        "PROGRAM NAME TRGPGM",
        "SET OPTION COMMIT = *NONE, DBGVIEW = *SOURCE",
        "NOT SECURED PROGRAM NAME %1/TRGPGM SET OPTION DATFMT = *ISO",
    };
    int n = 0;
    for (const char *option : options) {
        ++n;
        const QString create = lib("CREATE TRIGGER %1.TRG%2 AFTER INSERT ON %1.V REFERENCING NEW AS N FOR EACH ROW "
                                   "MODE DB2ROW %3 WHEN (N.ID = %2) BEGIN INSERT INTO %1.VLOG VALUES (N.ID, %2); END")
                                   .arg(n)
                                   .arg(lib(option));
        EXPECT_TRUE(m_db->exec(create)) << option << ": " << m_db->lastError().toStdString();
        ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.V VALUES (%2)").arg(n))) << m_db->lastError().toStdString();
        const auto rows = m_db->query(lib("SELECT COUNT(*) FROM %1.VLOG WHERE BY_TRIGGER = %2").arg(n));
        EXPECT_EQ(rows.value(0).value(0).toString(), QLatin1String("1")) << option;
    }
}

// FOR UPDATE OF names the columns to update on the host: a query outside a
// routine takes it as a routine's cursor does, the rows locked for update.
TEST_F(DevhostSqlPlTest, ForUpdateOfColumnsOutsideRoutines)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.W (ID INTEGER, Q INTEGER, \"Odd\" INTEGER)"),
        lib("INSERT INTO %1.W VALUES (1, 10, 7)"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *query;
        const char *value;
    } cases[] = {
        { "SELECT Q FROM %1.W WHERE ID = 1 FOR UPDATE OF Q", "10" },
        { "SELECT Q + ID FROM %1.W X WHERE ID = 1 FOR UPDATE OF Q, ID", "11" },
        { "SELECT \"Odd\" FROM %1.W WHERE ID = 1 FOR UPDATE OF \"Odd\"", "7" },
        { "SELECT 'FOR UPDATE OF Q' FROM %1.W FOR UPDATE", "FOR UPDATE OF Q" },
    };
    for (const auto &c : cases) {
        const auto rows = m_db->query(lib(c.query));
        EXPECT_EQ(rows.value(0).value(0).toString().trimmed(), QLatin1String(c.value))
            << c.query << ": " << m_db->lastError().toStdString();
    }
}
