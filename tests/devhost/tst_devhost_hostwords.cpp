// Every refusal in the host's words: a failing statement of each class of
// error the stand-in can raise (PostgreSQL's list of error codes, by their
// first two characters, and the stand-in's own refusals), each answered with
// the host's SQLSTATE and message (IBM's Db2 for i SQL messages: the message
// id first), and nothing of PostgreSQL's: no internal name (pg_catalog, a
// sequence PostgreSQL made, PL/pgSQL, the stand-in's own functions), no
// DETAIL, HINT or CONTEXT in its words, as the program shows the diagnostic
// the driver reads.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// What no message of the host's holds: PostgreSQL's and the stand-in's own names, and PostgreSQL's
// parts of a message besides its text.
const QRegularExpression kInternal(QStringLiteral("pg_catalog|pg_temp|plpgsql|PL/pgSQL|_seq\\b|sysibm\\.db2_|\\bqsys\\."
                                                  "|\"omb |HINT:|CONTEXT:|QUERY:|relation \"|\" does not exist"
                                                  "|syntax error|violates|Failing row|Key \\("),
    QRegularExpression::CaseInsensitiveOption);
// A host message: its id (SQLnnnn, CPFnnnn, CPDnnnn) first.
const QRegularExpression kHostMessage(QStringLiteral("^(?:SQL|CP[DFI])[0-9A-F]{4,5} "));

// The message as the driver words it ("ERROR: text;\nError while executing the query"): its text.
QString messageText(const QString &diagnostic)
{
    QString text = diagnostic;
    text.remove(QRegularExpression(QStringLiteral("^(?:ERROR|FATAL):\\s*")));
    text.remove(QRegularExpression(QStringLiteral(";?\\s*Error while executing the query\\s*$")));
    return text;
}

class DevhostHostWordsTest : public DevhostLibraryTest
{
protected:
    DevhostHostWordsTest()
        : DevhostLibraryTest("HWD")
    {
    }
};

} // namespace

TEST_F(DevhostHostWordsTest, EveryErrorClassIsAnsweredInTheHostsWords)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (K INTEGER PRIMARY KEY, V VARCHAR(5), D DATE)"),
        lib("INSERT INTO %1.T VALUES (1, 'a', CURRENT DATE), (2, 'b', CURRENT DATE)"),
        lib("CREATE VIEW %1.TV AS SELECT * FROM %1.T WHERE K > 0 WITH CHECK OPTION"),
        lib("CREATE TABLE %1.IDS (ID INTEGER GENERATED ALWAYS AS IDENTITY (MAXVALUE 2), X INTEGER)"),
        lib("INSERT INTO %1.IDS (X) VALUES (1), (2)"),
        lib("CREATE SEQUENCE %1.SEQ"),
        lib("CREATE FUNCTION %1.NORET (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN IF X > 0 THEN RETURN 1; END IF; "
            "END"),
        lib("CREATE PROCEDURE %1.NOCASE (IN X INTEGER) LANGUAGE SQL BEGIN CASE X WHEN 1 THEN SET X = 2; END CASE; END"),
        lib("CREATE PROCEDURE %1.SIG () LANGUAGE SQL BEGIN SIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'Too late'; END"),
        lib("CREATE PROCEDURE %1.RBK () LANGUAGE SQL BEGIN ROLLBACK; END"),
        lib("CREATE PROCEDURE %1.MSIG () LANGUAGE SQL BEGIN MERGE INTO %1.T X USING (VALUES (1)) S (K) ON X.K = S.K "
            "WHEN NOT MATCHED THEN INSERT (K) VALUES (S.K) WHEN MATCHED THEN SIGNAL SQLSTATE '75003' ('Key ' CONCAT "
            "S.K); "
            "END"),
    })) << m_db->lastError().toStdString();
    QStringList wide;
    for (int i = 1; i <= 1601; ++i)
        wide << QStringLiteral("C%1 INTEGER").arg(i);
    const bool autocommit = true;
    const struct
    {
        const char *pgClass; // PostgreSQL's class the statement meets
        bool autocommit;
        QStringList before; // run first on the same job
        QString sql;
        const char *state; // the host's SQLSTATE
        const char *message; // the host's message, or its start
    } rows[] = {
        { "0A", autocommit, {}, lib("SELECT COUNT(*) FROM %1.T FOR UPDATE"), "42601", "SQL0104 Token " },
        { "20", autocommit, {}, lib("CALL %1.NOCASE(5)"), "20000", "SQL0773 Case not found for CASE statement." },
        { "21", autocommit, {}, lib("SELECT (SELECT K FROM %1.T) FROM SYSIBM.SYSDUMMY1"), "21000",
            "SQL0811 Result of SELECT INTO statement or subquery more than one row." },
        { "21", autocommit, {},
            lib("MERGE INTO %1.T X USING (VALUES (1, 'c'), (1, 'd')) S (K, V) ON X.K = S.K "
                "WHEN MATCHED THEN UPDATE SET V = S.V"),
            "21506",
            "SQL0788 Same row of target table T in %1 was identified more than once for an update, delete, or insert "
            "operation of the MERGE statement." },
        { "22", autocommit, {}, QStringLiteral("VALUES SQRT(-1)"), "22023",
            "SQL0802 Data conversion or data mapping error." },
        { "22", autocommit, {}, QStringLiteral("VALUES 1 / 0"), "22012",
            "SQL0802 Data conversion or data mapping error." },
        { "22", autocommit, {}, QStringLiteral("VALUES 'a' LIKE 'a' ESCAPE 'xx'"), "22025",
            "SQL0130 ESCAPE character or LIKE pattern not valid." },
        // an identity that runs out, and a sequence
        { "22", autocommit, {}, lib("INSERT INTO %1.IDS (X) VALUES (3)"), "23522",
            "SQL0359 Value for identity column or sequence not available." },
        { "23", autocommit, {}, lib("INSERT INTO %1.T VALUES (1, 'x', CURRENT DATE)"), "23505",
            "SQL0803 Duplicate key value specified." },
        { "24", !autocommit, { lib("DECLARE C1 CURSOR FOR SELECT K FROM %1.T FOR UPDATE") },
            lib("UPDATE %1.T SET V = 'z' WHERE CURRENT OF C1"), "24504", "SQL0508 Cursor C1 not positioned on a" },
        { "25", !autocommit, { QStringLiteral("SET TRANSACTION READ ONLY") }, lib("DELETE FROM %1.T"), "25006",
            "SQL0817 Update operation not allowed." },
        { "26", autocommit, {}, QStringLiteral("EXECUTE NOSUCH"), "26501",
            "SQL0514 Prepared statement NOSUCH not found." },
        { "2B", autocommit, {}, lib("DROP TABLE %1.T"), "42893",
            "SQL0478 DROP, ALTER, TRANSFER OWNERSHIP or REVOKE on object type *FILE cannot be processed." },
        // a procedure's ROLLBACK in its caller's unit of work
        { "2D", !autocommit, {}, lib("CALL %1.RBK()"), "2D528",
            "SQL0751 COMMIT or ROLLBACK not allowed in a procedure called inside a unit of work" },
        { "2F", autocommit, {}, lib("VALUES %1.NORET(-1)"), "2F005",
            "SQL0578 RETURN statement not executed for SQL function NORET in %1." },
        { "34", !autocommit, {}, QStringLiteral("FETCH NEXT FROM NOSUCH"), "34000",
            "SQL0504 Cursor NOSUCH not declared." },
        { "38", autocommit, {}, QStringLiteral("CALL QSYS.QCMDEXC('NOSUCHCMD', 0000000009.00000)"), "38501",
            "CPD0030 " },
        { "3B", autocommit, {}, QStringLiteral("ROLLBACK TO SAVEPOINT NOSUCH"), "3B001",
            "SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context." },
        { "3F", autocommit, {}, lib("CREATE TABLE %1NO.X (A INTEGER)"), "42704",
            "SQL0204 %1NO in QSYS type *LIB not found." },
        { "42", autocommit, {}, lib("SELECT NOSUCH FROM %1.T"), "42703",
            "SQL0206 Column or global variable NOSUCH not found." },
        { "42", autocommit, {}, lib("INSERT INTO %1.T (K, D) VALUES (9, 5)"), "42821",
            "SQL0408 Value for column or variable D not compatible." },
        { "42", autocommit, {}, lib("ALTER TABLE %1.T ADD COLUMN V INTEGER"), "42711",
            "SQL0612 V is a duplicate column name." },
        { "42", autocommit, {}, lib("SELECT RANK() FROM %1.T"), "42601", "SQL0104 Token RANK was not valid." },
        { "42", autocommit, {}, lib("INSERT INTO %1.IDS (ID, X) VALUES (7, 1)"), "428C9",
            "SQL0798 Value cannot be specified for GENERATED ALWAYS column ID." },
        { "42", autocommit, {}, QStringLiteral("VALUES CAST(CURRENT DATE AS INTEGER)"), "42846",
            "SQL0461 Value of type DATE cannot be cast to type INTEGER." },
        { "44", autocommit, {}, lib("INSERT INTO %1.TV VALUES (-1, 'x', CURRENT DATE)"), "44000",
            "SQL0161 INSERT or UPDATE not allowed because a resulting row does not satisfy view definition TV in %1." },
        { "54", autocommit, {}, QStringLiteral("VALUES REPEAT('x', 2000000000)"), "54006", "SQL0137 Result too long." },
        { "54", autocommit, {}, lib("CREATE TABLE %1.WIDE (") + wide.join(", ") + QStringLiteral(")"), "54011",
            "SQL0680 Too many columns specified for a table, view, or table function." },
        { "55", autocommit, {}, lib("VALUES PREVIOUS VALUE FOR %1.SEQ"), "51035",
            "SQL0845 PREVIOUS VALUE expression cannot be used before NEXT VALUE expression generates a value in the "
            "current application process for sequence SEQ in %1." },
        { "P0", autocommit, {}, lib("CALL %1.SIG()"), "75001",
            "SQL0438 Application raised error with diagnostic text: Too late." },
        // the host's SIGNAL as a MERGE's clause
        { "P0", autocommit, {},
            lib("MERGE INTO %1.T X USING (VALUES (2, 'q')) S (K, V) ON X.K = S.K "
                "WHEN MATCHED AND X.V = 'b' THEN SIGNAL SQLSTATE '75002' SET MESSAGE_TEXT = 'Matched ' CONCAT S.V "
                "WHEN MATCHED THEN UPDATE SET V = S.V"),
            "75002", "SQL0438 Application raised error with diagnostic text: Matched q." },
        { "P0", autocommit, {}, lib("CALL %1.MSIG()"), "75003",
            "SQL0438 Application raised error with diagnostic text: Key 1." },
    };
    for (const auto &r : rows) {
        TransactionJob job(
            connectionString(), r.autocommit ? TransactionJob::Commit::Autocommit : TransactionJob::Commit::AtEnd);
        ASSERT_TRUE(job.connected());
        for (const QString &before : r.before) {
            const TransactionJob::Result b = job.exec(before);
            ASSERT_TRUE(b.ok) << before.toStdString() << ": " << b.message.toStdString();
        }
        const TransactionJob::Result got = job.exec(r.sql);
        const std::string row = QStringLiteral("%1 (class %2)").arg(r.sql.left(120), r.pgClass).toStdString();
        ASSERT_FALSE(got.ok) << row << " succeeded";
        const QString text = messageText(got.message);
        EXPECT_EQ(got.state, QLatin1String(r.state)) << row << ": " << text.toStdString();
        EXPECT_TRUE(text.startsWith(lib(r.message))) << row << ": " << text.toStdString();
        EXPECT_TRUE(kHostMessage.match(text).hasMatch()) << row << ": " << text.toStdString();
        EXPECT_FALSE(kInternal.match(got.message).hasMatch()) << row << ": " << got.message.toStdString();
    }
}

// A statement the program's query time limit ends: the host's SQL0952
// (SQLSTATE 57014), with what ended it (a cancel's: tests/odbc/tst_odbc_ending.cpp).
TEST_F(DevhostHostWordsTest, AStatementItsTimeLimitEndsIsInTheHostsWords)
{
    // The program's query time limit (SQL_ATTR_QUERY_TIMEOUT) over a query of many seconds.
    ASSERT_TRUE(onFreshStatement(connectionString(), [](SQLHSTMT stmt) {
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
        QByteArray text("WITH R (N) AS (VALUES 1 UNION ALL SELECT N + 1 FROM R WHERE N < 1000000000) "
                        "SELECT COUNT(*) FROM R");
        ASSERT_FALSE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)));
        const StatementDiagnostic d = StatementDiagnostic::of(stmt);
        EXPECT_EQ(d.state, QStringLiteral("57014")) << d.message.toStdString();
        EXPECT_TRUE(messageText(d.message).startsWith(
            QLatin1String("SQL0952 Processing of the SQL statement ended: the job's query time limit was reached.")))
            << d.message.toStdString();
        EXPECT_FALSE(kInternal.match(d.message).hasMatch()) << d.message.toStdString();
    }));
}

// What the host takes that the stand-in refused in PostgreSQL's words:
// INSERT ... OVERRIDING USER VALUE (the identity's own value, the one given
// ignored), and a name that is a column and an SQL variable or parameter of a
// routine both, which the host takes for the column (IBM's "References to SQL
// parameters and SQL variables": a name is checked first as a column of the
// tables the statement names), in a procedure, a function and a trigger.
TEST_F(DevhostHostWordsTest, WhatTheHostTakesIsTaken)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.GEN (ID INTEGER GENERATED ALWAYS AS IDENTITY, X INTEGER)"),
        lib("INSERT INTO %1.GEN OVERRIDING USER VALUE VALUES (99, 1)"),
        lib("INSERT INTO %1.GEN (ID, X) OVERRIDING USER VALUE SELECT 77, 2 FROM SYSIBM.SYSDUMMY1"),
        lib("CREATE TABLE %1.T (K INTEGER, V VARCHAR(8))"),
        lib("INSERT INTO %1.T VALUES (1, 'a'), (2, 'b')"),
        lib("CREATE TABLE %1.LOG (K INTEGER, V VARCHAR(8))"),
        lib("CREATE PROCEDURE %1.BUMP (IN K INTEGER) LANGUAGE SQL BEGIN DECLARE V VARCHAR(8) DEFAULT 'var'; "
            "UPDATE %1.T SET V = V CONCAT '!' WHERE K = K; END"),
        lib("CREATE FUNCTION %1.PICK (K INTEGER) RETURNS VARCHAR(8) LANGUAGE SQL BEGIN DECLARE V VARCHAR(8); "
            "SELECT MAX(V) INTO V FROM %1.T WHERE K = K; RETURN V; END"),
        lib("CREATE TRIGGER %1.TLOG AFTER INSERT ON %1.LOG REFERENCING NEW AS N FOR EACH ROW BEGIN DECLARE K INTEGER "
            "DEFAULT 5; UPDATE %1.T SET V = 'trg' WHERE K = N.K; END"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *sql;
        const char *query;
        QStringList rows;
    } rows[] = {
        { nullptr, "SELECT ID, X FROM %1.GEN ORDER BY X", { "1 1", "2 2" } },
        // every row: K = K of the column is true for each, V the row's own
        { "CALL %1.BUMP(1)", "SELECT K, V FROM %1.T ORDER BY K", { "1 a!", "2 b!" } },
        { nullptr, "VALUES %1.PICK(1)", { "b!" } },
        // the trigger's K is the table's column: the row of K 2, the inserted row's
        { "INSERT INTO %1.LOG VALUES (2, 'x')", "SELECT K, V FROM %1.T ORDER BY K", { "1 a!", "2 trg" } },
    };
    for (const auto &r : rows) {
        if (r.sql) {
            ASSERT_TRUE(m_db->exec(lib(r.sql))) << r.sql << ": " << m_db->lastError().toStdString();
        }
        QStringList got;
        for (const auto &row : m_db->query(lib(r.query))) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString().trimmed();
            got << values.join(' ');
        }
        EXPECT_EQ(got, r.rows) << r.query << " " << m_db->lastError().toStdString();
    }
}
