// The host stand-in's DB2 for i statements that PostgreSQL writes otherwise:
// sequences, global variables, data-change table references and the other
// forms a DB2 for i developer sends. Each statement is either taken and
// answers as the host does, or refused with SQL0104 and a reason that names
// its form. Every statement goes through the data source, as the program
// sends it.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

namespace {

// Fixture for every test in this file; it hands the base the text "STM", and each test then runs
// statements through the base's m_db connection, mostly via runRows, filling the %1 in each
// statement with lib().
class DevhostStatementsTest : public DevhostLibraryTest
{
protected:
    DevhostStatementsTest()
        : DevhostLibraryTest("STM")
    {
    }

    // One statement and what the host answers: the first value of its first
    // row (value), the failure's SQLSTATE and a text its message holds
    // (state, error), or neither: the statement succeeds.
    struct Row
    {
        // The statement text, which may hold %1; it goes through lib() before it is sent, and it
        // is streamed unchanged into each failure message so the row can be found.
        const char *sql;
        // Expected trimmed text of column 0 of row 0; only read when error is null, so a row with
        // both set is checked as a failure only.
        const char *value = nullptr;
        // Five-character SQLSTATE the failure must carry; it is read only when error is set, so a
        // row with a state but no error is run as a plain success check.
        const char *state = nullptr;
        // Text the error message must contain, passed through lib() like the statement; setting it
        // is what makes the row a failure check.
        const char *error = nullptr;
    };

    // Runs the rows in order on one connection (a row may rely on those before it).
    void runRows(std::initializer_list<Row> rows)
    {
        // Rows share m_db and its session, so a failed row does not stop the later ones: EXPECT
        // rather than ASSERT lets every row report.
        for (const Row &r : rows) {
            // The same lib() call is applied to error (41) and value (44), so %1 in an expected
            // text is filled in the same way as in the statement.
            const QString sql = lib(r.sql);
            // The three branches are chosen by the fields in this order: error first, then value,
            // then neither, which means plain success.
            if (r.error) {
                // A failure row must make exec return false; the state and message are then read
                // from lastError, which holds this statement's error only if exec set it.
                EXPECT_FALSE(m_db->exec(sql)) << r.sql;
                const QString error = m_db->lastError();
                // The SQLSTATE is taken as the five characters that start at index 1 of the error
                // text, so the first character is skipped; for example, mid(1, 5) of a text whose
                // characters 1 to 5 are 42601 gives "42601".
                EXPECT_EQ(error.mid(1, 5), QLatin1String(r.state)) << r.sql << ": " << error.toStdString();
                // Matching on contains lets a row give only a prefix of the message, such as
                // "SQL0420" or "SQL0601 TMP in", when the rest varies.
                EXPECT_TRUE(error.contains(lib(r.error))) << r.sql << ": " << error.toStdString();
            } else if (r.value) {
                // query is used instead of exec because the row's first value is needed; an empty
                // result is reported with lastError in the failure message.
                const auto result = m_db->query(sql);
                // trimmed drops the padding a CHAR or fixed-width result may carry, so "10"
                // matches however wide the column is.
                EXPECT_EQ(result.value(0).value(0).toString().trimmed(), lib(r.value))
                    << r.sql << ": " << (result.isEmpty() ? m_db->lastError().toStdString() : std::string());
            } else {
                // A row with neither value nor error only has to succeed; any rows it returns are
                // not inspected.
                EXPECT_TRUE(m_db->exec(sql)) << r.sql << ": " << m_db->lastError().toStdString();
            }
        }
    }
};

} // namespace

// NEXT VALUE FOR and PREVIOUS VALUE FOR a sequence, its name as written
// (delimited names keep their case), in expressions and in INSERT.
TEST_F(DevhostStatementsTest, SequenceValues)
{
    // Traced with START WITH 10 INCREMENT BY 5: PREVIOUS VALUE before any NEXT fails with 51035,
    // then NEXT gives 10, NEXTVAL gives 15, PREVIOUS repeats 15, PREVVAL + 1 gives 16, and the
    // INSERT takes 20. A sequence with no AS type must report integer, and DECIMAL(3, 0) must
    // report 999 as its maximum. The catalog rows look up lowercase schema and sequence names, as
    // PostgreSQL stores ordinary names.
    runRows({
        { "CREATE SEQUENCE %1.SEQ START WITH 10 INCREMENT BY 5 NO ORDER NO CACHE" },
        { "VALUES PREVIOUS VALUE FOR %1.SEQ", nullptr, "51035",
            "SQL0845 PREVIOUS VALUE expression cannot be used before NEXT VALUE expression generates a value in the "
            "current application process for sequence SEQ in %1." },
        { "VALUES NEXT VALUE FOR %1.SEQ", "10" },
        { "SELECT NEXTVAL FOR %1.SEQ FROM SYSIBM.SYSDUMMY1", "15" },
        { "VALUES PREVIOUS VALUE FOR %1.SEQ", "15" },
        { "SELECT PREVVAL FOR %1.SEQ + 1 FROM SYSIBM.SYSDUMMY1", "16" },
        { "CREATE SEQUENCE %1.\"Mixed Seq\"" },
        { "VALUES NEXT VALUE FOR %1.\"Mixed Seq\"", "1" },
        // DB2's default type is INTEGER; DECIMAL(p, 0) ends at p nines.
        { "CREATE SEQUENCE %1.TOP START WITH 2147483647" },
        { "SELECT DATA_TYPE FROM INFORMATION_SCHEMA.SEQUENCES WHERE SEQUENCE_SCHEMA = LOWER('%1') AND "
          "SEQUENCE_NAME = 'top'",
            "integer" },
        { "CREATE SEQUENCE %1.DS AS DECIMAL(3, 0)" },
        { "SELECT MAXIMUM_VALUE FROM INFORMATION_SCHEMA.SEQUENCES WHERE SEQUENCE_SCHEMA = LOWER('%1') AND "
          "SEQUENCE_NAME = 'ds'",
            "999" },
        { "CREATE TABLE %1.T (ID INTEGER, V VARCHAR(5))" },
        { "INSERT INTO %1.T (ID, V) VALUES (NEXT VALUE FOR %1.SEQ, 'a')" },
        { "SELECT ID FROM %1.T", "20" },
        { "VALUES NEXT VALUE FOR %1.NOSEQ", nullptr, "42704", "NOSEQ in %1" },
    });
}

// Global variables: created, read in expressions, set, replaced and dropped as
// on the host; a variable that does not exist is SQL0206 when read or set.
TEST_F(DevhostStatementsTest, GlobalVariables)
{
    // Traced with DEFAULT 5 and IDs 1 to 4: after SET 2, GV + 1 is 3, two IDs exceed 2, and only
    // ID 2 equals it; times 10 gives 20; SET DEFAULT brings back 5. After it is replaced as
    // VARCHAR(3) with default 'ab', 'abcd' overflows with 22001. G3 is DECIMAL(5, 2), so 1.5 reads
    // as 1.50, and the row-SET from MAX(ID), 'z' gives "z4.00". The failing CREATE VARIABLE, DROP
    // and FOR SYSTEM NAME rows pin the host's exact messages.
    runRows({
        { "CREATE TABLE %1.T (ID INTEGER)" },
        { "INSERT INTO %1.T VALUES 1, 2, 3, 4" },
        { "CREATE VARIABLE %1.GV INTEGER DEFAULT 5" },
        { "SELECT %1.GV FROM SYSIBM.SYSDUMMY1", "5" },
        { "SET %1.GV = 2" },
        { "VALUES %1.GV + 1", "3" },
        { "SELECT COUNT(*) FROM %1.T WHERE ID > %1.GV", "2" },
        { "SELECT T.ID FROM %1.T WHERE T.ID = %1.GV", "2" },
        { "SET %1.GV = %1.GV * 10" },
        { "VALUES %1.GV", "20" },
        { "SET %1.GV = DEFAULT" },
        { "VALUES %1.GV", "5" },
        { "SET %1.GV = 'abc'", nullptr, "22018", "SQL0420" },
        { "SET %1.NOPE = 8", nullptr, "42703", "SQL0206 Column or global variable NOPE not found." },
        { "SELECT %1.NOPE FROM SYSIBM.SYSDUMMY1", nullptr, "42703",
            "SQL0206 Column or global variable NOPE not found." },
        { "CREATE VARIABLE %1.GV INTEGER", nullptr, "42710", "SQL0601 GV in %1 type *SRVPGM already exists." },
        { "CREATE OR REPLACE VARIABLE %1.GV VARCHAR(3) DEFAULT 'ab'" },
        { "VALUES %1.GV CONCAT ']'", "ab]" },
        { "SET %1.GV = 'abcd'", nullptr, "22001", "SQL0404" },
        { "CREATE VARIABLE %1.G2 DATE DEFAULT CURRENT DATE" },
        { "CREATE VARIABLE %1.G3 DECIMAL(5, 2)" },
        { "SET %1.G3 = 1.5, %1.GV = 'xy'" },
        { "VALUES %1.G3", "1.50" },
        { "SET (%1.G3, %1.GV) = (SELECT MAX(ID), 'z' FROM %1.T)" },
        { "VALUES %1.GV CONCAT CHAR(%1.G3)", "z4.00" },
        { "SELECT COUNT(*) FROM SYSIBM.SYSDUMMY1 WHERE %1.G2 = CURRENT DATE", "1" },
        { "SELECT %1.G4 FROM SYSIBM.SYSDUMMY1", nullptr, "42703", "SQL0206 Column or global variable G4 not found." },
        { "DROP VARIABLE %1.GV" },
        { "DROP VARIABLE %1.GV", nullptr, "42704", "SQL0204 GV in %1 type *SRVPGM not found." },
        { "CREATE VARIABLE %1.GB FOR SYSTEM NAME OTHER INTEGER", nullptr, "42601",
            "SQL0104 Token SYSTEM was not valid." },
    });

    // The value is the session's own: another job sees the default.
    ASSERT_TRUE(m_db->exec(lib("SET %1.G3 = 7"))) << m_db->lastError().toStdString();
    // A second connection from the same connectionString is another job with its own session, so a
    // value SET on m_db must not reach it.
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.connected()) << other.lastError().toStdString();
    const auto theirs = other.query(lib("VALUES %1.G3"));
    ASSERT_EQ(theirs.size(), 1) << other.lastError().toStdString();
    // G3 was created with no DEFAULT, so the other job reads one row whose value is expected to be
    // invalid (null), while m_db still reads 7.00.
    EXPECT_FALSE(theirs.first().value(0).isValid());
    EXPECT_EQ(m_db->scalar(lib("VALUES %1.G3")).toString(), "7.00");

    // A variable is made with its creator's rights: a user who may not create
    // in the library makes none there.
    const auto guest = openGuest();
    // openGuest's result is tested before use; when it yields nothing, the authority check is
    // skipped and the test still passes.
    if (guest) {
        ASSERT_TRUE(guest->connected()) << guest->lastError().toStdString();
        EXPECT_FALSE(guest->exec(lib("CREATE VARIABLE %1.GX INTEGER")));
        // The refusal must be authority state 42501 with SQL0551 naming the library, not a syntax
        // error, so the guest's CREATE reached the authority check.
        EXPECT_EQ(guest->lastError().mid(1, 5), QLatin1String("42501")) << guest->lastError().toStdString();
        EXPECT_TRUE(guest->lastError().contains(lib("SQL0551 Not authorized to object %1 in QSYS type *LIB.")))
            << guest->lastError().toStdString();
    }
}

// Global variables in SQL PL: procedures, functions and triggers read and set
// them as a statement at top level does, in the session's own value (also as
// an INTO target); a routine that names a variable no library has is refused
// at CREATE.
TEST_F(DevhostStatementsTest, GlobalVariablesInRoutines)
{
    // Traced with RV default 1 and A = 1, 2, 3. GETRV gives 1; SETRV(3) makes RV 6, so GETRV gives
    // 106. ROWRV(10) sets X = 3 and RV = 13, then inserts 16. Inserting -1 fires TRV, which stores
    // 13 and raises RV to 14. PAIRRV resets RV to 1. INTORV reads MAX(A) = 16. NONERV's SELECT
    // INTO finds no row and leaves RV at 16. FETCHRV gives MIN = 1, and VALUESRV gives 42. The
    // NOPE routines must be refused at CREATE, and the last row checks that neither reached the
    // catalog.
    runRows({
        { "CREATE TABLE %1.T (A INTEGER)" },
        { "INSERT INTO %1.T VALUES 1, 2, 3" },
        { "CREATE VARIABLE %1.RV INTEGER DEFAULT 1" },
        { "CREATE PROCEDURE %1.SETRV (IN N INTEGER) LANGUAGE SQL BEGIN SET %1.RV = N * 2; END" },
        { "CREATE PROCEDURE %1.ROWRV (IN N INTEGER) LANGUAGE SQL BEGIN DECLARE X INTEGER; SET (X, %1.RV) = (SELECT "
          "MAX(A), MAX(A) + N FROM %1.T); INSERT INTO %1.T VALUES (%1.RV + X); END" },
        { "CREATE PROCEDURE %1.PAIRRV () LANGUAGE SQL BEGIN SET (%1.RV) = (DEFAULT); END" },
        { "CREATE FUNCTION %1.GETRV () RETURNS INTEGER LANGUAGE SQL BEGIN IF %1.RV > 5 THEN RETURN %1.RV + 100; END "
          "IF; RETURN %1.RV; END" },
        { "CREATE TRIGGER %1.TRV BEFORE INSERT ON %1.T REFERENCING NEW AS N FOR EACH ROW WHEN (N.A < 0 AND %1.RV > 0) "
          "BEGIN SET "
          "N.A = %1.RV; SET %1.RV = %1.RV + 1; END" },
        { "VALUES %1.GETRV()", "1" },
        { "CALL %1.SETRV(3)" },
        { "VALUES %1.RV", "6" },
        { "VALUES %1.GETRV()", "106" },
        { "CALL %1.ROWRV(10)" },
        { "VALUES %1.RV", "13" },
        { "SELECT MAX(A) FROM %1.T", "16" },
        { "INSERT INTO %1.T VALUES (-1)" },
        { "SELECT COUNT(*) FROM %1.T WHERE A = 13", "1" },
        { "VALUES %1.RV", "14" },
        { "CALL %1.PAIRRV()" },
        { "VALUES %1.RV", "1" },
        { "CREATE PROCEDURE %1.INTORV () LANGUAGE SQL BEGIN DECLARE X INTEGER; SELECT MAX(A), MIN(A) INTO %1.RV, X "
          "FROM %1.T; END" },
        { "CALL %1.INTORV()" },
        { "VALUES %1.RV", "16" },
        { "CREATE PROCEDURE %1.NONERV () LANGUAGE SQL BEGIN SELECT A INTO %1.RV FROM %1.T WHERE A = -99; END" },
        { "CALL %1.NONERV()" },
        { "VALUES %1.RV", "16" },
        { "CREATE PROCEDURE %1.FETCHRV () LANGUAGE SQL BEGIN DECLARE C CURSOR FOR SELECT MIN(A) FROM %1.T; OPEN C; "
          "FETCH C INTO %1.RV; CLOSE C; END" },
        { "CALL %1.FETCHRV()" },
        { "VALUES %1.RV", "1" },
        { "CREATE PROCEDURE %1.VALUESRV () LANGUAGE SQL BEGIN VALUES 42 INTO %1.RV; END" },
        { "CALL %1.VALUESRV()" },
        { "VALUES %1.RV", "42" },
        { "CREATE PROCEDURE %1.NOPERV () LANGUAGE SQL BEGIN SET %1.NOPE = 1; END", nullptr, "42703",
            "SQL0206 Column or global variable NOPE not found." },
        { "CREATE FUNCTION %1.NOPEF () RETURNS INTEGER LANGUAGE SQL BEGIN RETURN %1.NOPE; END", nullptr, "42703",
            "SQL0206 Column or global variable NOPE not found." },
        { "SELECT COUNT(*) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME LIKE 'NOPE%'", "0" },
    });

    // The value a procedure set is the session's own: another job reads the default.
    ASSERT_TRUE(m_db->exec(lib("CALL %1.SETRV(4)"))) << m_db->lastError().toStdString();
    // SETRV(4) doubles to 8 in this session only.
    EXPECT_EQ(m_db->scalar(lib("VALUES %1.RV")).toString(), "8");
    OdbcExec other(connectionString());
    ASSERT_TRUE(other.connected()) << other.lastError().toStdString();
    // The other job never called SETRV, so it reads the default 1.
    EXPECT_EQ(other.scalar(lib("VALUES %1.RV")).toString(), "1") << other.lastError().toStdString();
    // GETRV run in the other job uses that job's RV of 1, which is not above 5, so it returns 1
    // unchanged.
    EXPECT_EQ(other.scalar(lib("VALUES %1.GETRV()")).toString(), "1") << other.lastError().toStdString();
    // In m_db, RV is 8, which is above 5, so the same function returns 8 + 100 = 108: the function
    // reads the caller's session value.
    EXPECT_EQ(m_db->scalar(lib("VALUES %1.GETRV()")).toString(), "108");
}

// DECLARE GLOBAL TEMPORARY TABLE: the job's own table in QTEMP, named SESSION.T
// or QTEMP.T, made of columns, LIKE a table or AS a query, replaced WITH
// REPLACE, emptied at COMMIT unless ON COMMIT PRESERVE ROWS; another job sees
// none of it. The forms this host cannot keep are refused with the reason.
TEST_F(DevhostStatementsTest, DeclaredTemporaryTables)
{
    // Traced: A is NOT NULL WITH DEFAULT, so inserting only B = 'x' gives "0x". Declaring TMP
    // again without WITH REPLACE fails with 42710, and the same declaration with NOT LOGGED is
    // refused. WITH REPLACE leaves an empty TMP. With 5 inserted, CP holds 10; after DEFINITION
    // ONLY it holds no rows. LIKE keeps SRC's default 7, giving "7v", but EXCLUDING COLUMN
    // DEFAULTS leaves K NOT NULL with no default, so the insert fails with 23502. DR loses its row
    // because each statement here is committed, and a qualifier other than SESSION or QTEMP is
    // refused.
    runRows({
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.TMP (A INTEGER NOT NULL WITH DEFAULT, B CHAR(3)) ON COMMIT "
          "PRESERVE ROWS" },
        { "INSERT INTO SESSION.TMP (B) VALUES ('x')" },
        { "SELECT COUNT(*) FROM QTEMP.TMP", "1" },
        { "SELECT A CONCAT B FROM SESSION.TMP", "0x" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.TMP (C INTEGER)", nullptr, "42710", "SQL0601 TMP in" },
        { "DECLARE GLOBAL TEMPORARY TABLE QTEMP.TMP (C INTEGER) WITH REPLACE ON COMMIT PRESERVE ROWS NOT LOGGED",
            nullptr, "42601", "SQL0104 Token LOGGED was not valid. This host logs a temporary table as any other" },
        { "DECLARE GLOBAL TEMPORARY TABLE QTEMP.TMP (C INTEGER) WITH REPLACE ON COMMIT PRESERVE ROWS" },
        { "SELECT COUNT(*) FROM SESSION.TMP", "0" },
        { "INSERT INTO SESSION.TMP VALUES 5" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.CP AS (SELECT C * 2 AS D FROM SESSION.TMP) WITH DATA ON COMMIT "
          "PRESERVE ROWS" },
        { "SELECT D FROM SESSION.CP", "10" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.CP AS (SELECT C FROM QTEMP.TMP) DEFINITION ONLY WITH REPLACE" },
        { "SELECT COUNT(*) FROM SESSION.CP WHERE C IS NULL", "0" },
        { "CREATE TABLE %1.SRC (K INTEGER NOT NULL WITH DEFAULT 7, V VARCHAR(5))" },
        { "DECLARE GLOBAL TEMPORARY TABLE LK LIKE %1.SRC ON COMMIT PRESERVE ROWS" },
        { "INSERT INTO SESSION.LK (V) VALUES ('v')" },
        { "SELECT K CONCAT V FROM QTEMP.LK", "7v" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.LN LIKE %1.SRC EXCLUDING COLUMN DEFAULTS ON COMMIT PRESERVE ROWS" },
        { "INSERT INTO SESSION.LN (V) VALUES ('w')", nullptr, "23502", "SQL0407" },
        // Without ON COMMIT PRESERVE ROWS the rows go at each commit (here every statement's).
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.DR (A INTEGER)" },
        { "INSERT INTO SESSION.DR VALUES 1" },
        { "SELECT COUNT(*) FROM SESSION.DR", "0" },
        { "DECLARE GLOBAL TEMPORARY TABLE %1.TMP (A INTEGER)", nullptr, "42601",
            "SQL0104 Token %1 was not valid. A declared temporary table is the job's own, in QTEMP" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.X (A INTEGER) NOT LOGGED ON ROLLBACK PRESERVE ROWS", nullptr, "42601",
            "SQL0104 Token LOGGED was not valid." },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.X (A INTEGER) IN TS1", nullptr, "42601",
            "SQL0104 Token IN was not valid." },
    });

    // Another job has none of this job's tables, and makes its own of the same name.
    OdbcExec other(connectionString());
    // A new job is opened only after the rows above, so it starts with none of this job's declared
    // tables.
    ASSERT_TRUE(other.connected()) << other.lastError().toStdString();
    // SESSION.TMP declared by m_db must be unknown here: SQL0204, not an empty table.
    EXPECT_FALSE(other.exec(QStringLiteral("SELECT COUNT(*) FROM SESSION.TMP")));
    EXPECT_TRUE(other.lastError().contains(QLatin1String("SQL0204 TMP in"))) << other.lastError().toStdString();
    // The same name is free for this job; its TMP has a different column (Z), so it cannot be
    // m_db's table.
    ASSERT_TRUE(other.exec(QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.TMP (Z VARCHAR(2)) ON COMMIT "
                                          "PRESERVE ROWS")))
        << other.lastError().toStdString();
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO SESSION.TMP VALUES ('a'), ('b')")))
        << other.lastError().toStdString();
    // This job's two rows are counted through the QTEMP name, which reaches the same table as
    // SESSION.
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.TMP")).toString(), "2");
    // m_db's TMP still holds only its single C = 5 row, so the other job's declaration neither
    // replaced it nor added to it.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT SUM(C) FROM SESSION.TMP")).toString(), "5")
        << m_db->lastError().toStdString();
}

// SELECT FROM FINAL TABLE, NEW TABLE and OLD TABLE of a data-change statement.
TEST_F(DevhostStatementsTest, DataChangeTableReferences)
{
    // Traced with an identity from 1: inserting 'a' and 'b' gives IDs 1 and 2, and ORDER BY INPUT
    // SEQUENCE puts 1 first; 'c' gets 3. The UPDATE touches IDs 1 and 2, so NEW TABLE has 2 rows;
    // OLD TABLE of the DELETE gives the removed 'c', leaving 2 rows. OLD TABLE of an UPDATE and an
    // INCLUDE column are refused with SQL0104.
    runRows({
        { "CREATE TABLE %1.F (ID INTEGER GENERATED ALWAYS AS IDENTITY, V VARCHAR(5))" },
        { "SELECT ID FROM FINAL TABLE (INSERT INTO %1.F (V) VALUES ('a'), ('b')) ORDER BY INPUT SEQUENCE", "1" },
        { "SELECT MAX(X.ID) FROM FINAL TABLE (INSERT INTO %1.F (V) VALUES ('c')) AS X", "3" },
        { "SELECT COUNT(*) FROM NEW TABLE (UPDATE %1.F SET V = 'u' WHERE ID < 3)", "2" },
        { "SELECT MIN(V) FROM OLD TABLE (DELETE FROM %1.F WHERE ID = 3)", "c" },
        { "SELECT COUNT(*) FROM %1.F", "2" },
        { "SELECT * FROM OLD TABLE (UPDATE %1.F SET V = 'w')", nullptr, "42601",
            "SQL0104 Token OLD was not valid. This host gives an UPDATE's rows only as they are after it" },
        { "SELECT * FROM FINAL TABLE (INSERT INTO %1.F (V) INCLUDE (Z INTEGER) VALUES ('d', 1))", nullptr, "42601",
            "SQL0104 Token INCLUDE was not valid." },
    });
}

// The rest of the everyday DB2 statements: a library before a constraint's
// name, materialized query tables, TABLE(subselect) after LATERAL, a recursive
// common table expression, RENAME to
// a qualified name and BEGIN ATOMIC sent alone are taken; temporal tables, SET
// ENCRYPTION PASSWORD and another compound statement sent alone are refused
// with their reason.
TEST_F(DevhostStatementsTest, Db2StatementsAreTakenOrRefusedWithTheirReason)
{
    // Traced with A = 1, 2, 3: the delimited "c1" is found in pg_constraint as C1, and dropping it
    // leaves none. The check C2 refuses -1 with 23513. After 4 is inserted, M keeps 3 rows until
    // REFRESH brings 4, so LATERAL sums B = 2 * (1 + 2 + 3 + 4) = 20. The CTE sums 1 to 5 to 15.
    // MD starts empty, 0 rows, then holds 4. The first BEGIN ATOMIC inserts 2 * 10 = 20, while
    // SIGNAL inside the second undoes its insert of 30. Targets in QGPL or in another library are
    // refused, as is a plain BEGIN.
    runRows({
        { "CREATE TABLE %1.T (A INTEGER NOT NULL, CONSTRAINT %1.\"c1\" PRIMARY KEY (A))" },
        { "INSERT INTO %1.T VALUES 1, 2, 3" },
        // PostgreSQL keeps the delimited "c1" in the other case, as C1 (the
        // ordinary C1 would be its c1).
        { "SELECT COUNT(*) FROM pg_catalog.pg_constraint WHERE conname = 'C1'", "1" },
        { "ALTER TABLE %1.T ADD CONSTRAINT %1.C2 CHECK (A > 0)" },
        { "INSERT INTO %1.T VALUES -1", nullptr, "23513", "SQL0545" },
        { "ALTER TABLE %1.T DROP CONSTRAINT %1.\"c1\"" },
        { "SELECT COUNT(*) FROM pg_catalog.pg_constraint WHERE conname = 'C1'", "0" },
        { "ALTER TABLE %1.T ADD CONSTRAINT QGPL.C3 UNIQUE (A)", nullptr, "42601",
            "SQL0104 Token QGPL was not valid. This host keeps a constraint in the library of its table" },
        { "CREATE TABLE %1.M AS (SELECT A, A * 2 AS B FROM %1.T) DATA INITIALLY IMMEDIATE REFRESH DEFERRED "
          "MAINTAINED BY USER" },
        { "INSERT INTO %1.T VALUES 4" },
        { "SELECT COUNT(*) FROM %1.M", "3" },
        { "REFRESH TABLE %1.M" },
        { "SELECT COUNT(*) FROM %1.M", "4" },
        { "SELECT SUM(X.B) FROM %1.T, LATERAL TABLE(SELECT B FROM %1.M WHERE M.A = T.A) AS X", "20" },
        { "WITH R (N) AS (SELECT 1 FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) SELECT SUM(N) FROM "
          "R",
            "15" },
        { "CREATE TABLE %1.MD AS (SELECT A FROM %1.T) DATA INITIALLY DEFERRED REFRESH DEFERRED" },
        { "SELECT COUNT(*) FROM %1.MD", "0" },
        { "REFRESH TABLE %1.MD" },
        { "SELECT COUNT(*) FROM %1.MD", "4" },
        { "RENAME TABLE %1.T TO %1.T2" },
        { "SELECT COUNT(*) FROM %1.T2", "4" },
        { "RENAME TABLE %1.T2 TO QGPL.T3", nullptr, "42601",
            "SQL0104 Token QGPL was not valid. RENAME keeps an object in its library" },
        // RENAME's names in every form a name takes: delimited (mixed case, a
        // blank, lower case, a quote), the library delimited too, an index's.
        { "CREATE TABLE %1.\"Mixed\" (A INTEGER)" },
        { "INSERT INTO %1.\"Mixed\" VALUES 7" },
        { "RENAME TABLE %1.\"Mixed\" TO \"With blank\"" },
        { "SELECT A FROM %1.\"With blank\"", "7" },
        { "RENAME TABLE \"%1\".\"With blank\" TO \"%1\".PLAIN" },
        { "SELECT A FROM %1.PLAIN", "7" },
        { "RENAME %1.PLAIN TO %1.\"lower\"\"q\"" },
        { "SELECT A FROM %1.\"lower\"\"q\"", "7" },
        { "CREATE INDEX %1.\"Ix\" ON %1.\"lower\"\"q\" (A)" },
        { "RENAME INDEX %1.\"Ix\" TO \"Ix 2\"" },
        { "SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relname = 'Ix 2'", "1" },
        { "RENAME TABLE %1.\"lower\"\"q\" TO \"Other\".X", nullptr, "42601",
            "was not valid. RENAME keeps an object in its library" },
        { "SET ENCRYPTION PASSWORD = 'secret'", nullptr, "42601",
            "SQL0104 Token ENCRYPTION was not valid. This host has no ENCRYPT_RC2" },
        { "BEGIN ATOMIC DECLARE X INTEGER DEFAULT 0; SET X = 2; INSERT INTO %1.T2 VALUES (X * 10); END" },
        { "SELECT COUNT(*) FROM %1.T2 WHERE A = 20", "1" },
        { "BEGIN ATOMIC INSERT INTO %1.T2 VALUES (30); SIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'undone'; END",
            nullptr, "75001", "SQL0438 Application raised error with diagnostic text: undone." },
        { "SELECT COUNT(*) FROM %1.T2 WHERE A = 30", "0" },
        { "BEGIN DECLARE X INTEGER; SET X = 1; END", nullptr, "42601",
            "SQL0104 Token BEGIN was not valid. This host runs a compound statement only as BEGIN ATOMIC" },
        { "BEGIN ATOMIC GOTO L1; END", nullptr, "42601", "SQL0104 Token GOTO was not valid." },
        { "CREATE TABLE %1.H (A INTEGER, S TIMESTAMP(12) NOT NULL GENERATED ALWAYS AS ROW BEGIN, E TIMESTAMP(12) "
          "NOT NULL GENERATED ALWAYS AS ROW END, PERIOD SYSTEM_TIME (S, E))",
            nullptr, "42601", "SQL0104 Token ROW was not valid. This host keeps no system-period temporal tables" },
        { "CREATE TABLE %1.H (A INTEGER, X TIMESTAMP(12) GENERATED ALWAYS AS TRANSACTION START ID)", nullptr, "42601",
            "SQL0104 Token TRANSACTION was not valid. This host keeps no system-period temporal tables" },
        { "ALTER TABLE %1.T2 ADD PERIOD SYSTEM_TIME (S, E)", nullptr, "42601",
            "SQL0104 Token PERIOD was not valid. This host keeps no system-period temporal tables" },
        { "ALTER TABLE %1.T2 ADD VERSIONING USE HISTORY TABLE %1.T2H", nullptr, "42601",
            "SQL0104 Token VERSIONING was not valid. This host keeps no system-period temporal tables" },
        { "SELECT * FROM %1.T2 FOR SYSTEM_TIME AS OF CURRENT TIMESTAMP", nullptr, "42601",
            "SQL0104 Token SYSTEM_TIME was not valid. This host keeps no system-period temporal tables" },
    });
}

// Definitions and clauses of DB2 for i that PostgreSQL writes otherwise, each
// taken as the host takes it, and those this host does not keep, refused with
// the reason.
TEST_F(DevhostStatementsTest, Db2DefinitionsAndClauses)
{
    // Traced: the defaults in A give K 0, C three blanks, the given V 'y' and N 0.00, with D as
    // today, and E adds a default 0. L LIKE A keeps V's default 'x', so K + E concat V is "0x".
    // G's identity starts at 1, and its two indexes are counted under lowercase names. Dropping
    // F's unique, check and foreign key lets (-1, 1) go in twice, and MERGE adds (5, 6) for 3
    // rows. The index UNIQUE WHERE NOT NULL takes two NULLs but not a second 1. CREATE OR REPLACE
    // SEQUENCE restarts at 9, and ALTER restarts at 20. %1C is a second library that DROP
    // COLLECTION CASCADE removes again. SET SCHEMA USER leaves unqualified T unresolved, and after
    // the schema is set to DEFAULT an unqualified GV is not found.
    runRows({
        { "CREATE TABLE %1.P (K INTEGER NOT NULL PRIMARY KEY) RCDFMT PR" },
        { "INSERT INTO %1.P VALUES 1" },
        { "CREATE TABLE %1.A (K INTEGER NOT NULL WITH DEFAULT, C CHAR(3) NOT NULL WITH DEFAULT, D DATE NOT NULL WITH "
          "DEFAULT, V VARCHAR(5) WITH DEFAULT 'x', N DECIMAL(5, 2) NOT NULL WITH DEFAULT)" },
        { "INSERT INTO %1.A (V) VALUES ('y')" },
        { "SELECT K CONCAT '|' CONCAT C CONCAT '|' CONCAT V CONCAT '|' CONCAT N FROM %1.A", "0|   |y|0.00" },
        { "SELECT COUNT(*) FROM %1.A WHERE D = CURRENT DATE", "1" },
        { "ALTER TABLE %1.A ADD COLUMN E SMALLINT NOT NULL WITH DEFAULT" },
        { "SELECT E FROM %1.A", "0" },
        { "CREATE TABLE %1.L LIKE %1.A" },
        { "INSERT INTO %1.L (D) VALUES (CURRENT DATE)" },
        { "SELECT K + E CONCAT V FROM %1.L", "0x" },
        { "CREATE TABLE %1.W (A INTEGER NOT NULL WITH DEFAULT CONSTRAINT %1.W_C CHECK (A >= 0)) RCDFMT WR" },
        { "INSERT INTO %1.W VALUES (DEFAULT)" },
        { "SELECT A FROM %1.W", "0" },
        { "INSERT INTO %1.W VALUES (-1)", nullptr, "23513", "SQL0545" },
        { "CREATE TABLE %1.G (LONG_NAME FOR COLUMN LNAME CHAR(10) CCSID 37 NOT NULL DEFAULT '', ID INTEGER GENERATED "
          "ALWAYS AS IDENTITY (START WITH 1 INCREMENT BY 1 NO MINVALUE NO MAXVALUE NO CYCLE NO ORDER CACHE 20), V "
          "VARCHAR(100) ALLOCATE(20)) NOT VOLATILE RCDFMT GR" },
        { "INSERT INTO %1.G (V) VALUES ('a')" },
        { "SELECT ID FROM %1.G", "1" },
        { "CREATE INDEX %1.GI ON %1.G (V) PAGESIZE(64)" },
        { "CREATE ENCODED VECTOR INDEX %1.GE ON %1.G (ID) WITH 256 DISTINCT VALUES" },
        { "SELECT COUNT(*) FROM pg_catalog.pg_indexes WHERE schemaname = LOWER('%1') AND tablename = 'g'", "2" },
        { "GRANT ALTER, DELETE, INDEX, INSERT, REFERENCES, SELECT, UPDATE ON %1.G TO PUBLIC" },
        { "GRANT ALTER, INDEX ON %1.G TO PUBLIC", nullptr, "42601",
            "SQL0104 Token ALTER was not valid. Only a table's owner alters it and makes its indexes here" },
        { "CREATE TABLE %1.HC (A INTEGER IMPLICITLY HIDDEN)", nullptr, "42601",
            "SQL0104 Token HIDDEN was not valid. This host keeps no hidden columns" },
        { "CREATE INDEX %1.AI ON %1.A (K) RCDFMT AIR" },
        { "CREATE VIEW %1.AV AS SELECT K FROM %1.A RCDFMT AVR" },
        { "CREATE TABLE %1.F (A INTEGER NOT NULL, B INTEGER, CONSTRAINT F_U UNIQUE (B), CONSTRAINT F_C CHECK (A > 0), "
          "CONSTRAINT F_F FOREIGN KEY (A) REFERENCES %1.P (K))" },
        { "ALTER TABLE %1.F DROP UNIQUE F_U" },
        { "ALTER TABLE %1.F DROP CHECK F_C" },
        { "ALTER TABLE %1.F DROP FOREIGN KEY F_F" },
        { "INSERT INTO %1.F VALUES (-1, 1), (-1, 1)" },
        { "ALTER TABLE %1.P DROP PRIMARY KEY" },
        { "INSERT INTO %1.P VALUES 1" },
        { "ALTER TABLE %1.P DROP PRIMARY KEY", nullptr, "42888",
            "SQL0539 Table P in %1 does not have a primary or unique key." },
        { "COMMENT ON %1.F (A IS 'col a', B IS 'col b')" },
        { "SELECT LONG_COMMENT FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'F' AND COLUMN_NAME = "
          "'B'",
            "col b" },
        { "SELECT COUNT(*) FROM %1.F FOR READ ONLY", "2" },
        { "SELECT COUNT(*) FROM %1.F FOR FETCH ONLY", "2" },
        { "SELECT COUNT(*) FROM %1.F WITH RS USE AND KEEP EXCLUSIVE LOCKS", "2" },
        { "SELECT COUNT(*) FROM %1.F USE CURRENTLY COMMITTED", "2" },
        { "SELECT COUNT(*) FROM %1.F WITH CS WAIT FOR OUTCOME", "2" },
        { "LOCK TABLE %1.F IN EXCLUSIVE MODE ALLOW READ" },
        { "MERGE INTO %1.F T USING (VALUES (5, 6)) AS S (A, B) ON T.A = S.A WHEN NOT MATCHED THEN INSERT VALUES (S.A, "
          "S.B) ELSE IGNORE" },
        { "SELECT COUNT(*) FROM %1.F", "3" },
        { "CREATE TABLE %1.UN (A INTEGER)" },
        { "CREATE UNIQUE WHERE NOT NULL INDEX %1.UNI ON %1.UN (A)" },
        { "INSERT INTO %1.UN VALUES NULL, NULL, 1" },
        { "INSERT INTO %1.UN VALUES 1", nullptr, "23505", "SQL0803" },
        { "CREATE TYPE %1.IA AS INTEGER ARRAY[100]" },
        { "CREATE DISTINCT TYPE %1.MONEY AS DECIMAL(11, 2) WITH COMPARISONS" },
        { "CREATE TABLE %1.M (AMT %1.MONEY)" },
        { "INSERT INTO %1.M VALUES 1.5" },
        { "SELECT AMT FROM %1.M", "1.50" },
        { "COMMENT ON DISTINCT TYPE %1.MONEY IS 'money'" },
        { "GRANT USAGE ON DISTINCT TYPE %1.MONEY TO PUBLIC" },
        { "CREATE DISTINCT TYPE %1.M2 AS INTEGER" },
        { "DROP DISTINCT TYPE %1.M2" },
        { "CREATE OR REPLACE SEQUENCE %1.S START WITH 5" },
        { "VALUES NEXT VALUE FOR %1.S", "5" },
        { "CREATE OR REPLACE SEQUENCE %1.S START WITH 9 NO ORDER" },
        { "VALUES NEXT VALUE FOR %1.S", "9" },
        { "ALTER SEQUENCE %1.S RESTART WITH 20 NO ORDER NO CACHE" },
        { "VALUES NEXT VALUE FOR %1.S", "20" },
        { "CREATE VARIABLE %1.GV INTEGER" },
        { "COMMENT ON VARIABLE %1.GV IS 'a variable'" },
        { "GRANT READ, WRITE ON VARIABLE %1.GV TO PUBLIC" },
        { "REVOKE ALL ON VARIABLE %1.GV FROM PUBLIC" },
        { "SET CURRENT DEGREE = 'ANY'" },
        { "COMMIT HOLD" },
        { "ROLLBACK HOLD" },
        { "CREATE OR REPLACE VIEW %1.V2 AS SELECT 1 AS X FROM SYSIBM.SYSDUMMY1" },
        { "CREATE OR REPLACE VIEW %1.V2 AS SELECT 'b' AS Y FROM SYSIBM.SYSDUMMY1" },
        { "SELECT Y FROM %1.V2", "b" },
        { "CREATE COLLECTION %1C" },
        { "CREATE TABLE %1C.T (A INTEGER, CONSTRAINT %1C.CC CHECK (A > 0))" },
        { "COMMENT ON CONSTRAINT %1C.CC IS 'positive'" },
        { "COMMENT ON CONSTRAINT %1C.NOCC IS 'x'", nullptr, "42704", "SQL0204 NOCC in %1C type *N not found." },
        { "CREATE TRIGGER %1C.TR AFTER INSERT ON %1C.T FOR EACH ROW BEGIN END" },
        { "COMMENT ON TRIGGER %1C.TR IS 'after insert'" },
        { "SELECT LONG_COMMENT FROM QSYS2.SYSTRIGGERS WHERE TRIGGER_SCHEMA = '%1C' AND TRIGGER_NAME = 'TR'",
            "after insert" },
        { "CREATE PROCEDURE %1C.PR (IN A INTEGER) LANGUAGE SQL BEGIN END" },
        { "COMMENT ON SPECIFIC PROCEDURE %1C.PR IS 'a procedure'" },
        { "GRANT EXECUTE ON SPECIFIC PROCEDURE %1C.PR TO PUBLIC" },
        { "GRANT EXECUTE ON SPECIFIC PROCEDURE %1C.NOPR TO PUBLIC", nullptr, "42704",
            "SQL0204 NOPR in %1C type *N not found." },
        { "SET SCHEMA = '%1C'" },
        { "SELECT COUNT(*) FROM T", "0" },
        { "SET SCHEMA USER" },
        { "SELECT COUNT(*) FROM T", nullptr, "42704", "SQL0204 T in *LIBL type *FILE not found." },
        { "SET CURRENT SCHEMA = DEFAULT" },
        { "SET GV = 5", nullptr, "42703", "SQL0206 Column or global variable GV not found." },
        { "DROP COLLECTION %1C CASCADE" },
        { "SET CURRENT DECFLOAT ROUNDING MODE = ROUND_HALF_EVEN", nullptr, "42601",
            "SQL0104 Token DECFLOAT was not valid. This host keeps no such special register" },
        { "CREATE TABLE %1.R (A INTEGER, TS TIMESTAMP NOT NULL GENERATED ALWAYS FOR EACH ROW ON UPDATE AS ROW CHANGE "
          "TIMESTAMP)",
            nullptr, "42601", "SQL0104 Token ROW was not valid. This host keeps no row change timestamp columns" },
        { "DECLARE GLOBAL TEMPORARY TABLE SESSION.TMP (A INTEGER) WITH REPLACE" },
        { "SELECT * FROM %1.F EXCEPTION JOIN %1.P ON F.A = P.K", nullptr, "42601",
            "SQL0104 Token EXCEPTION was not valid. This host has no EXCEPTION JOIN" },
        { "SELECT * FROM JSON_TABLE('{\"a\":1}', '$' COLUMNS(A INTEGER PATH '$.a')) AS X", nullptr, "42601",
            "SQL0104 Token JSON_TABLE was not valid." },
        { "CREATE MASK %1.M1 ON %1.F FOR COLUMN A RETURN A ENABLE", nullptr, "42601",
            "SQL0104 Token MASK was not valid. This host keeps no row and column access control" },
        { "CREATE PERMISSION %1.P1 ON %1.F FOR ROWS WHERE A > 0 ENFORCED FOR ALL ACCESS ENABLE", nullptr, "42601",
            "SQL0104 Token PERMISSION was not valid. This host keeps no row and column access control" },
        { "ALTER TABLE %1.F ACTIVATE ROW ACCESS CONTROL", nullptr, "42601",
            "SQL0104 Token ACTIVATE was not valid. This host keeps no row and column access control" },
        { "ALTER TABLE %1.F ADD COLUMN Z INTEGER BEFORE A", nullptr, "42601",
            "SQL0104 Token BEFORE was not valid. This host adds a column after the table's other columns" },
    });
}

// DB2 writes no RECURSIVE: a common table expression that reads itself is
// taken wherever a query stands, not only as the statement's first word. A
// parenthesis that closes nothing is the host's SQL0104 for it.
TEST_F(DevhostStatementsTest, RecursiveCommonTableExpressionsWhereverAQueryStands)
{
    // Traced: the first INSERT adds 1, 2, 3 and the second adds 10, 20, 30, so the sum is 6 + 60 =
    // 66. The table made AS a CTE holds 1 to 4 (sum 10), the view holds 1 to 5 (sum 15), and the
    // CTE nested in a scalar subquery gives 6. Each of the last three rows has one closing
    // parenthesis with no match, which must be refused with SQL0104.
    runRows({
        { "CREATE TABLE %1.N (I INTEGER)" },
        { "INSERT INTO %1.N WITH N (I) AS (VALUES 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) SELECT I FROM N" },
        { "INSERT INTO %1.N (I) WITH A (X) AS (VALUES 10), N (I) AS (SELECT X FROM A UNION ALL SELECT I + 10 FROM N "
          "WHERE I < 30) SELECT I FROM N" },
        { "SELECT SUM(I) FROM %1.N", "66" },
        { "CREATE TABLE %1.M AS (WITH N (I) AS (VALUES 1 UNION ALL SELECT I + 1 FROM N WHERE I < 4) SELECT I FROM N) "
          "WITH DATA" },
        { "SELECT SUM(I) FROM %1.M", "10" },
        { "CREATE VIEW %1.V AS WITH N (I) AS (VALUES 1 UNION ALL SELECT I + 1 FROM N WHERE I < 5) SELECT I FROM N" },
        { "SELECT SUM(I) FROM %1.V", "15" },
        { "SELECT (SELECT MAX(I) FROM (WITH N (I) AS (VALUES 1 UNION ALL SELECT I + 1 FROM N WHERE I < 6) SELECT I "
          "FROM N) AS Q) FROM SYSIBM.SYSDUMMY1",
            "6" },
        { "SELECT 1 FROM SYSIBM.SYSDUMMY1 )", nullptr, "42601", "SQL0104 Token ) was not valid." },
        { "SELECT %1.N.I FROM %1.N WHERE (I = 1))", nullptr, "42601", "SQL0104 Token ) was not valid." },
        { "UPDATE %1.N SET I = I) WHERE I = 1", nullptr, "42601", "SQL0104 Token ) was not valid." },
    });
}

// CURRENT SCHEMA as the host gives it: an ordinary library name in upper case,
// a delimited one as written.
TEST_F(DevhostStatementsTest, CurrentSchemaIsTheLibraryAsTheHostNamesIt)
{
    // The delimited library that the rows create with CREATE SCHEMA is added to m_extraLibs first,
    // written with its quotes, as m_lib followed by Mx.
    m_extraLibs << QLatin1Char('"') + m_lib + QLatin1String("Mx\"");
    // CURRENT SCHEMA starts as OMBRIX; SET SCHEMA to the ordinary test library reads back upper
    // case, and the delimited "%1Mx" reads back as written, mixed case kept. A quoted string in
    // SET SCHEMA is taken as the name, which brings OMBRIX back.
    runRows({
        { "VALUES CURRENT SCHEMA", "OMBRIX" },
        { "SELECT CURRENT_SCHEMA FROM SYSIBM.SYSDUMMY1", "OMBRIX" },
        { "SET SCHEMA %1" },
        { "SELECT CURRENT SCHEMA FROM SYSIBM.SYSDUMMY1", "%1" },
        { "CREATE SCHEMA \"%1Mx\"" },
        { "SET CURRENT SCHEMA = \"%1Mx\"" },
        { "VALUES CURRENT SCHEMA", "%1Mx" },
        { "SET SCHEMA 'OMBRIX'" },
        { "VALUES CURRENT SCHEMA", "OMBRIX" },
    });
}

// ODBC's SQLTables names a library as the host does (OMBRIX) and finds the
// tables of the library by that name, also where psqlodbc tries the pattern in
// lower case after it.
TEST_F(DevhostStatementsTest, OdbcTableListNamesLibrariesAsTheHost)
{
    // Two tables, one with # in its name, so a pattern must not treat # as special and the exact
    // name TL# must match only itself.
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.TL1 (A INT)"), lib("CREATE TABLE %1.TL# (A INT)") }))
        << m_db->lastError().toStdString();
    // Raw ODBC handles are used here instead of OdbcExec so that SQLTables, the catalog call
    // psqlodbc serves, is called directly.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // SQL_OV_ODBC3 is set on the environment before the connection handle is allocated, as ODBC
    // requires.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QByteArray text = connectionString().toUtf8();
    // SQL_DRIVER_NOPROMPT makes the driver connect from the text alone; without success, the test
    // stops here.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(
        dbc, nullptr, (SQLCHAR *)text.constData(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    // Lists each table SQLTables finds for a schema and a table pattern as "library.NAME"; each
    // call gets and frees its own statement handle on the one connection.
    const auto tables = [&](const QByteArray &schema, const QByteArray &table) {
        QStringList out;
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        // Null catalog and table-type arguments leave those unfiltered, and SQL_NTS marks the
        // schema and table texts as null-terminated.
        if (SQL_SUCCEEDED(SQLTables(st, nullptr, 0, (SQLCHAR *)schema.constData(), SQL_NTS,
                (SQLCHAR *)table.constData(), SQL_NTS, nullptr, 0))) {
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                // The zeroed 256-byte buffers give an empty string if SQLGetData writes nothing;
                // this lib array hides the fixture's lib() inside the loop.
                char lib[256] = { 0 }, name[256] = { 0 };
                SQLLEN ind = 0;
                // Columns 2 and 3 of the SQLTables result are TABLE_SCHEM and TABLE_NAME; ind
                // receives each length and is not read.
                SQLGetData(st, 2, SQL_C_CHAR, lib, sizeof lib, &ind);
                SQLGetData(st, 3, SQL_C_CHAR, name, sizeof name, &ind);
                // Only the table name is upper-cased, so the library must come back exactly as the
                // host writes it for the comparison to hold.
                out << QString::fromUtf8(lib) + QLatin1Char('.') + QString::fromUtf8(name).toUpper();
            }
        }
        // Freed whether or not SQLTables succeeded; a failed call just returns an empty list.
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return out;
    };
    // The test library's name as bytes, used both as the schema argument and to build the OMBRIX
    // table name below.
    const QByteArray l = m_lib.toUtf8();
    // Each case pairs a schema and a table pattern with the exact list expected; QStringList
    // equality is order-sensitive, so "%" must give TL# before TL1.
    const struct
    {
        QByteArray schema, table;
        QStringList found;
    } cases[] = {
        { l, "%", { m_lib + ".TL#", m_lib + ".TL1" } },
        { l, "TL1", { m_lib + ".TL1" } },
        { l, "TL#", { m_lib + ".TL#" } },
        { "OMBRIX", "NO_SUCH_TABLE", {} },
    };
    // EXPECT rather than ASSERT runs every case and streams the schema and pattern of any that
    // fails.
    for (const auto &c : cases)
        EXPECT_EQ(tables(c.schema, c.table), c.found) << c.schema.constData() << "." << c.table.constData();
    // The table in OMBRIX is named with m_lib in front, so its name belongs to this test's run and
    // can be looked up exactly.
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE OMBRIX.%1TLO (A INT)").arg(m_lib)))
        << m_db->lastError().toStdString();
    // The mixed pattern, the library name followed by TLO, must find the table under OMBRIX, named
    // as the host names it.
    EXPECT_EQ(tables("OMBRIX", l + "TLO"), QStringList({ "OMBRIX." + m_lib + "TLO" }));
    // EXPECT lets the handles below still be released if the drop fails.
    EXPECT_TRUE(m_db->exec(QStringLiteral("DROP TABLE OMBRIX.%1TLO").arg(m_lib)));
    // Teardown runs in the reverse order of setup: disconnect, then free the connection, then the
    // environment.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}
