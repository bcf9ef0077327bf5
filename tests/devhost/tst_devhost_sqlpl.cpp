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

// OdbcExec's last error is "[SQLSTATE] text".
QString stateOf(const QString &error)
{
    return error.mid(1, 5);
}

} // namespace

TEST_F(DevhostSqlPlTest, EachFormRunsOrIsRefusedWhenCreated)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb'), (100, 'ccc')"),
        lib("CREATE TABLE %1.LOG (ID INTEGER, N INTEGER)"),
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
        // Forms refused when the routine is created.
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
