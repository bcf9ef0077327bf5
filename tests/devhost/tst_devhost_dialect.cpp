// The host stand-in's DB2 dialect front end answering as the host does:
// errors in the host's words, DB2 column types and literals, SQL PL routines.
// Every statement goes through the data source, as the program sends it.
#include "tst_devhost_dialect_helpers.h"

// The everyday errors come back in the host's words: its SQLSTATE and its
// message id and text, one row of the front end's error table each.
TEST_F(DevhostDialectTest, EverydayErrorsComeBackInTheHostsWords)
{
    ASSERT_TRUE(m_db->execAll({
        lib("create table %1.p (k integer primary key, v varchar(3) not null, d decimal(3, 1))"),
        lib("create table %1.c (k integer references %1.p)"),
        lib("create index %1.pi on %1.p (v)"),
        lib("insert into %1.p values (1, 'a', 1)"),
        lib("insert into %1.c values (1)"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        QString sql;
        const char *state;
        QString message;
    } cases[] = {
        { lib("insert into %1.p values (1, 'b', 1)"), "23505", "SQL0803 Duplicate key value specified." },
        { lib("insert into %1.c values (9)"), "23503",
            lib("SQL0530 Operation not allowed by referential constraint C_K_FKEY in %1.") },
        { lib("delete from %1.p"), "23504", lib("SQL0532 Delete prevented by referential constraint C_K_FKEY in %1.") },
        { lib("insert into %1.p values (2, null, 1)"), "23502",
            "SQL0407 Null values not allowed in column or variable V." },
        { lib("insert into %1.p values (2, 'abcd', 1)"), "22001", "SQL0404 Value for column or variable" },
        { "select 1 / 0 from sysibm.sysdummy1", "22012", "SQL0802 Data conversion or data mapping error." },
        { lib("select nope from %1.p"), "42703", "SQL0206 Column or global variable NOPE not found." },
        { lib("select %1.nofunc(1) from sysibm.sysdummy1"), "42704", lib("SQL0204 NOFUNC in %1 type *N not found.") },
        { lib("call %1.noproc(1)"), "42704", lib("SQL0204 NOPROC in %1 type *N not found.") },
        { lib("drop table %1.nope"), "42704", lib("SQL0204 NOPE in %1 type *FILE not found.") },
        { lib("drop index %1.nope"), "42704", lib("SQL0204 NOPE in %1 type *FILE not found.") },
        { lib("update %1.nope set a = 1"), "42704", lib("SQL0204 NOPE in %1 type *FILE not found.") },
        { lib("create table %1.p (a integer)"), "42710", lib("SQL0601 P in %1 type *FILE already exists.") },
        { lib("create index %1.pi on %1.p (v)"), "42710", lib("SQL0601 PI in %1 type *FILE already exists.") },
        { lib("create schema %1"), "42710", lib("SQL0601 %1 in QSYS type *LIB already exists.") },
        { "select cast('abc' as integer) from sysibm.sysdummy1", "22018",
            "SQL0420 Character in CAST argument not valid." },
        { "select cast('2020-13-01' as date) from sysibm.sysdummy1", "22007",
            "SQL0181 Value in date, time, or timestamp string not valid." },
        { "select cast('xx' as date) from sysibm.sysdummy1", "22007",
            "SQL0181 Value in date, time, or timestamp string not valid." },
        { lib("insert into %1.p values (3, 'a', 12345)"), "22003", "SQL0406 Conversion error on assignment to column" },
        { "select 2147483647 + 1 from sysibm.sysdummy1", "22003", "SQL0802 Data conversion or data mapping error." },
        { lib("select \"Y\".k from %1.p x"), "42703", "SQL0206 Column or global variable K not found." },
        { lib("select * from %1.p fetch first -1 rows only"), "42601", "SQL0104 Token - was not valid." },
        { "select chr(0) from sysibm.sysdummy1", "22023", "SQL0171 Argument 1 of function CHR not valid." },
        // The forms answered in the host's words before, from the same table.
        { lib("select * from %1.nope"), "42704", lib("SQL0204 NOPE in %1 type *FILE not found.") },
        { lib("create table %1NO.x (a integer)"), "42704", lib("SQL0204 %1NO in QSYS type *LIB not found.") },
        { "selec 1", "42601", "SQL0104 Token selec was not valid." },
        { "select 'abc", "42603", "SQL0010 String constant beginning 'abc not delimited." },
        // The stand-in's own functions fail in the host's words, never as a
        // routine's SIGNAL (SQL0438): a value past DECIMAL's precision, a day
        // number out of DATE's range, a string no date or time, SUBSTR and LEFT
        // outside the string, a duration the value has not, a format after a number.
        { "values decimal(12345.6, 3, 0)", "22003", "SQL0406 Conversion error on assignment to column *N." },
        { "values dec('12345', 3)", "22003", "SQL0406 Conversion error on assignment to column *N." },
        { "values decimal(99.99, 3, 2)", "22003", "SQL0406 Conversion error on assignment to column *N." },
        { "values date(0)", "22008", "SQL0171 Argument 1 of function DATE not valid." },
        { "values date(3652060)", "22008", "SQL0171 Argument 1 of function DATE not valid." },
        { "values date('2026999')", "22007", "SQL0181 Value in date, time, or timestamp string not valid." },
        { "values time('13 PM')", "22007", "SQL0181 Value in date, time, or timestamp string not valid." },
        { "values substr('abc', 5, 2)", "22011", "SQL0138 Argument of SUBSTR or SUBSTRING not valid." },
        { "values substr('abc', 2, 3)", "22011", "SQL0138 Argument of SUBSTR or SUBSTRING not valid." },
        { "values left('abc', -1)", "22011", "SQL0138 Argument of LEFT not valid." },
        { "values date('2026-12-14') + 1 hour", "42816", "SQL0182 A date, time, or timestamp expression not valid." },
        { "values time('13:05:09') - 1 days", "42816", "SQL0182 A date, time, or timestamp expression not valid." },
        { "values char(5, ISO)", "42815", "SQL0171 Argument 2 of function CHAR not valid." },
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(m_db->exec(c.sql)) << c.sql.toStdString();
        const QString error = m_db->lastError();
        EXPECT_EQ(stateOf(error), QLatin1String(c.state)) << c.sql.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.message)) << c.sql.toStdString() << ": " << error.toStdString();
    }
}

// DB2 column types are taken and stored as the closest PostgreSQL type, and
// the catalog (QSYS2.SYSCOLUMNS, the driver's SQLColumns) gives the DB2 type back.
TEST_F(DevhostDialectTest, Db2ColumnTypesAreTakenAndGivenBack)
{
    const struct
    {
        const char *type;
        const char *value; // the constant inserted
        const char *selected; // what the column gives back, as text (case aside)
        const char *dataType; // QSYS2.SYSCOLUMNS DATA_TYPE
        const char *typeName; // SQLColumns TYPE_NAME
    } cases[] = {
        { "BLOB(1M)", "X'00FF10'", "00ff10", "BLOB", "blob" },
        { "CLOB(100K)", "'abc'", "abc", "CLOB", "clob" },
        { "DBCLOB(10K)", "'abc'", "abc", "DBCLOB", "dbclob" },
        { "GRAPHIC(10)", "'abc'", "abc", "GRAPHIC", "graphic" },
        { "VARGRAPHIC(20)", "'abc'", "abc", "VARG", "vargraphic" },
        { "BINARY(3)", "X'010203'", "010203", "BINARY", "binary" },
        { "VARBINARY(20)", "X'00FF10'", "00ff10", "VARBIN", "varbinary" },
        { "CHAR(3) FOR BIT DATA", "X'414243'", "414243", "CHAR", "char_for_bit_data" },
        { "VARCHAR(10) FOR BIT DATA", "X'41'", "41", "VARCHAR", "varchar_for_bit_data" },
        { "DECFLOAT(34)", "1.5", "1.5", "DECFLOAT", "decfloat" },
        { "TIMESTMP", "'2020-01-02 03:04:05'", "2020-01-02 03:04:05", "TIMESTMP", "timestamp" },
        { "DOUBLE", "1.5", "1.5", "DOUBLE", "float8" },
        { "VARCHAR(10) CCSID 37", "'abc'", "abc", "VARCHAR", "varchar" },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString table = QStringLiteral("T%1").arg(++n);
        const QString what = QString::fromLatin1(c.type);
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1.%2 (A %3, K INTEGER)").arg(m_lib, table, what)))
            << c.type << ": " << m_db->lastError().toStdString();
        EXPECT_TRUE(m_db->exec(
            QStringLiteral("INSERT INTO %1.%2 (A, K) VALUES (%3, 1)").arg(m_lib, table, QString::fromLatin1(c.value))))
            << c.type << ": " << m_db->lastError().toStdString();
        EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT A FROM %1.%2").arg(m_lib, table)).toString().trimmed().toLower(),
            QString::fromLatin1(c.selected).toLower())
            << c.type;
        EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT DATA_TYPE FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND "
                                              "TABLE_NAME = '%2' AND COLUMN_NAME = 'A'")
                                   .arg(m_lib, table))
                      .toString(),
            QString::fromLatin1(c.dataType))
            << c.type;
        EXPECT_EQ(columnTypeNames(table).value(QStringLiteral("A")), QString::fromLatin1(c.typeName)) << c.type;
    }

    // A ROWID is made for each row by the database.
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.TR (R ROWID GENERATED ALWAYS, K INTEGER)")))
        << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.TR (K) VALUES (1), (2)"))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(DISTINCT R) FROM %1.TR")).toString(), "2");
    EXPECT_EQ(m_db->scalar(lib("SELECT DATA_TYPE FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = "
                               "'TR' AND COLUMN_NAME = 'R'"))
                  .toString(),
        "ROWID");

    // The fraction digits each date and time column keeps, as the host's catalog gives them.
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.TD (D DATE, T TIME, S TIMESTAMP, S0 TIMESTAMP(0), S3 TIMESTAMP(3), "
                               "N INTEGER)")))
        << m_db->lastError().toStdString();
    QStringList precisions;
    for (const auto &row :
        m_db->query(lib("SELECT COALESCE(CHAR(DATETIME_PRECISION), '-') FROM QSYS2.SYSCOLUMNS "
                        "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'TD' ORDER BY ORDINAL_POSITION")))
        precisions << row.value(0).toString().trimmed();
    EXPECT_EQ(precisions.join(','), QStringLiteral("0,0,6,0,3,-")) << m_db->lastError().toStdString();

    // A routine's parameters of these types keep their DB2 type and declared size in SYSPARMS.
    ASSERT_TRUE(m_db->exec(lib("CREATE PROCEDURE %1.PT (IN A CLOB(1K), IN B BLOB(2M), IN C GRAPHIC(5), IN D "
                               "BINARY(4), IN E DECFLOAT(16), INOUT F TIMESTMP) LANGUAGE SQL SET F = F")))
        << m_db->lastError().toStdString();
    const auto parms = m_db->query(lib("SELECT PARAMETER_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION "
                                       "FROM QSYS2.SYSPARMS WHERE SPECIFIC_SCHEMA = '%1' AND SPECIFIC_NAME = 'PT' "
                                       "ORDER BY ORDINAL_POSITION"));
    QStringList got;
    for (const auto &r : parms)
        got << QStringLiteral("%1 %2 %3 %4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
    EXPECT_EQ(got,
        QStringList(
            { "A CLOB 1024 ", "B BLOB 2097152 ", "C GRAPHIC 5 ", "D BINARY 4 ", "E DECFLOAT  16", "F TIMESTMP  " }))
        << m_db->lastError().toStdString();

    // VALUES takes rows without parentheses, a value a row.
    EXPECT_EQ(m_db->scalar(QStringLiteral("VALUES 1")).toString(), "1") << m_db->lastError().toStdString();
    const auto rows = m_db->query(QStringLiteral("VALUES 1, 2"));
    ASSERT_EQ(rows.size(), 2) << m_db->lastError().toStdString();
    EXPECT_EQ(rows[1][0].toString(), "2");
    // The type names stay what they are where they name a function.
    EXPECT_EQ(m_db->scalar(lib("SELECT HEX(A) FROM %1.T1")).toString().toUpper(), "00FF10")
        << m_db->lastError().toStdString();
}

// Routines as DB2 writes them: each SQL PL statement wherever it stands
// (after a comment, a label, in a nested block), compiled through the front
// end and run.
TEST_F(DevhostDialectTest, SqlPlRoutinesCompileAndRun)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE PROCEDURE %1.PHELP (INOUT X INTEGER) LANGUAGE SQL SET X = X + 40")))
        << m_db->lastError().toStdString();
    const struct
    {
        const char *what;
        const char *body; // of a procedure (INOUT P_OUT INTEGER), called with 1
        const char *result;
    } cases[] = {
        { "SET after a line comment", "BEGIN -- c\n SET P_OUT = P_OUT + 1; END", "2" },
        { "SET after a block comment", "BEGIN /* c */ SET P_OUT = P_OUT + 1; -- d\n SET P_OUT = P_OUT * 5; END", "10" },
        { "SET alone", "SET P_OUT = P_OUT + 3", "4" },
        { "SET of two targets", "BEGIN DECLARE A, B INTEGER DEFAULT 2; SET A = 3, B = 4; SET P_OUT = A * B; END",
            "12" },
        { "SET of a row", "BEGIN DECLARE A, B INTEGER; SET (A, B) = (5, 6); SET P_OUT = A + B; END", "11" },
        { "SET of a row from a query",
            "BEGIN DECLARE A, B INTEGER; SET (A, B) = (SELECT 2, 3 FROM SYSIBM.SYSDUMMY1); SET P_OUT = A * B; END",
            "6" },
        { "DECLARE with DEFAULT", "BEGIN DECLARE V INTEGER DEFAULT 0; SET V = P_OUT * 3; SET P_OUT = V; END", "3" },
        { "DECLARE of DB2 types",
            "BEGIN DECLARE T TIMESTMP; DECLARE D DOUBLE DEFAULT 2.5; DECLARE C CLOB(1M) DEFAULT 'ab'; "
            "SET P_OUT = LENGTH(C) + D * 2; END",
            "7" },
        { "labelled block and LEAVE", "BEGIN L1: BEGIN SET P_OUT = 5; LEAVE L1; SET P_OUT = 6; END L1; END", "5" },
        { "nested block with its own DECLARE",
            "BEGIN DECLARE A INTEGER DEFAULT 1; BEGIN DECLARE B INTEGER DEFAULT 2; SET P_OUT = A + B; END; END", "3" },
        { "IF, ELSEIF, ELSE",
            "BEGIN IF P_OUT = 0 THEN SET P_OUT = 10; ELSEIF P_OUT = 1 THEN SET P_OUT = 20; ELSE SET P_OUT = 30; "
            "END IF; END",
            "20" },
        { "labelled WHILE, ITERATE",
            "BEGIN DECLARE I INTEGER DEFAULT 0; W1: WHILE I < 5 DO SET I = I + 1; IF MOD(I, 2) = 0 THEN ITERATE W1; "
            "END IF; SET P_OUT = P_OUT + I; END WHILE W1; END",
            "10" },
        { "REPEAT", "BEGIN REPEAT SET P_OUT = P_OUT * 2; UNTIL P_OUT > 10 END REPEAT; END", "16" },
        { "LOOP and LEAVE", "BEGIN L: LOOP SET P_OUT = P_OUT + 1; IF P_OUT >= 4 THEN LEAVE L; END IF; END LOOP L; END",
            "4" },
        { "FOR over a query",
            "BEGIN FOR R AS SELECT K FROM (VALUES 1, 2, 3) AS X(K) DO SET P_OUT = P_OUT + R.K; END FOR; END", "7" },
        { "cursor with a CONTINUE handler for NOT FOUND",
            "BEGIN DECLARE DONE INTEGER DEFAULT 0; DECLARE V INTEGER; "
            "DECLARE C1 CURSOR FOR SELECT K FROM (VALUES 1, 2, 3) AS X(K); "
            "DECLARE CONTINUE HANDLER FOR NOT FOUND SET DONE = 1; "
            "OPEN C1; FETCH C1 INTO V; WHILE DONE = 0 DO SET P_OUT = P_OUT + V; FETCH C1 INTO V; END WHILE; "
            "CLOSE C1; END",
            "7" },
        { "SIGNAL and an EXIT handler",
            "BEGIN DECLARE EXIT HANDLER FOR SQLSTATE '75001' SET P_OUT = -1; "
            "SIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'stop'; SET P_OUT = 99; END",
            "-1" },
        { "a condition name",
            "BEGIN DECLARE STOP CONDITION FOR SQLSTATE '75002'; "
            "DECLARE EXIT HANDLER FOR STOP SET P_OUT = -2; SIGNAL STOP; END",
            "-2" },
        { "an EXIT handler for SQLEXCEPTION",
            "BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SET P_OUT = -3; SET P_OUT = 1 / 0; END", "-3" },
        { "CASE", "BEGIN CASE P_OUT WHEN 1 THEN SET P_OUT = 100; ELSE SET P_OUT = 0; END CASE; END", "100" },
        { "CALL", "BEGIN CALL %1.PHELP(P_OUT); END", "41" },
        { "VALUES INTO", "BEGIN VALUES P_OUT + 7 INTO P_OUT; END", "8" },
        { "RETURN", "BEGIN SET P_OUT = 2; RETURN; SET P_OUT = 3; END", "2" },
        { "BEGIN ATOMIC", "BEGIN ATOMIC SET P_OUT = P_OUT - 1; END", "0" },
        { "statement words inside strings and comments",
            "BEGIN DECLARE S VARCHAR(20) DEFAULT 'x; END; SET'; /* SET P_OUT = 9; END */ SET P_OUT = LENGTH(S); "
            "-- SET P_OUT = 8; END\n END",
            "11" },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("P%1").arg(++n);
        const QString create = QStringLiteral("CREATE PROCEDURE %1.%2 (INOUT P_OUT INTEGER) LANGUAGE SQL %3")
                                   .arg(m_lib, name, lib(c.body));
        ASSERT_TRUE(m_db->exec(create)) << c.what << ": " << m_db->lastError().toStdString();
        const auto rows = m_db->query(QStringLiteral("CALL %1.%2(1)").arg(m_lib, name));
        ASSERT_EQ(rows.size(), 1) << c.what << ": " << m_db->lastError().toStdString();
        EXPECT_EQ(rows[0][0].toString(), QLatin1String(c.result)) << c.what;
    }

    // A function's body and a trigger's action are translated alike.
    ASSERT_TRUE(m_db->exec(lib("CREATE FUNCTION %1.TWICE (X INTEGER) RETURNS INTEGER LANGUAGE SQL BEGIN -- c\n "
                               "DECLARE R INTEGER DEFAULT 0; SET R = X * 2; RETURN R; END")))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT %1.TWICE(21) FROM SYSIBM.SYSDUMMY1")).toString(), "42");
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TT (A INTEGER, B INTEGER)"),
        lib("CREATE TRIGGER %1.TG BEFORE INSERT ON %1.TT REFERENCING NEW AS N FOR EACH ROW MODE DB2ROW "
            "BEGIN ATOMIC /* c */ DECLARE V INTEGER DEFAULT 5; SET N.B = N.A + V; END"),
        lib("INSERT INTO %1.TT (A) VALUES (1)"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT B FROM %1.TT")).toString(), "6");

    // A statement with no translation here is refused when it is compiled, in the host's words.
    EXPECT_FALSE(m_db->exec(lib("CREATE PROCEDURE %1.PBAD (INOUT P_OUT INTEGER) LANGUAGE SQL BEGIN "
                                "DECLARE CONTINUE HANDLER FOR SQLWARNING SET P_OUT = 0; SET P_OUT = 1; END")));
    EXPECT_TRUE(m_db->lastError().startsWith(QLatin1String("[42601]"))) << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0104"))) << m_db->lastError().toStdString();
}

// A DB2 for i developer's everyday expressions through the front end: CONCAT,
// the casting functions with their DB2 arguments and the host's string forms
// of dates, times and timestamps, each with the value the host returns. Blanks
// count: CHAR pads, VARCHAR does not.
TEST_F(DevhostDialectTest, EverydayExpressionsReturnTheHostsValues)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER, QTY INTEGER, NAME VARCHAR(10), CODE CHAR(4), D DATE, TS TIMESTAMP, "
            "TM TIME, DBL DOUBLE, AMT DECIMAL(9, 3), SI SMALLINT, BI BIGINT)"),
        lib("INSERT INTO %1.T VALUES (1, 5, 'bolt', 'B', '2026-12-14', '2026-12-14 12:34:56.5', '13:05:09', 1.5, "
            "-12.345, 7, 9007199254740993)"),
        lib("CREATE FUNCTION %1.TF (N INTEGER) RETURNS TABLE (K INTEGER) LANGUAGE sql AS "
            "$$ SELECT generate_series(1, N) $$"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *expression; // selected FROM %1.T
        const char *value;
    } cases[] = {
        // CONCAT between operands, as a function, with a column, in a function, before a cast.
        { "'a' CONCAT 'b'", "ab" },
        { "NAME CONCAT 'x'", "boltx" },
        { "UPPER(NAME CONCAT 'b')", "BOLTB" },
        { "'n=' CONCAT CHAR(ID)", "n=1          " },
        { "'n=' CONCAT VARCHAR(ID) CONCAT '.'", "n=1." },
        { "CONCAT(NAME, '!')", "bolt!" },
        { "COALESCE(CONCAT(NAME, NULL), 'null')", "null" },
        { "'a'/* CONCAT */CONCAT'b'", "ab" },
        { "'CONCAT CHAR(5)' CONCAT NAME", "CONCAT CHAR(5)bolt" },
        { "'[' CONCAT CODE CONCAT ']' || NAME", "[B   ]bolt" },
        // CHAR: a number left-aligned in its type's length, a string padded or cut, dates and times.
        { "'[' CONCAT CHAR(5) CONCAT ']'", "[5          ]" },
        { "'[' CONCAT CHAR(SI) CONCAT ']'", "[7     ]" },
        { "'[' CONCAT CHAR(BI) CONCAT ']'", "[9007199254740993    ]" },
        { "CHAR(AMT)", "-12.345" },
        { "CHAR(1.50)", "1.50" },
        { "'[' CONCAT CHAR(DBL) CONCAT ']'", "[1.5E0                   ]" },
        { "'[' CONCAT CHAR(CODE) CONCAT ']'", "[B   ]" },
        { "'[' CONCAT CHAR(NAME, 6) CONCAT ']'", "[bolt  ]" },
        { "CHAR('abcdef', 3)", "abc" },
        { "CHAR(D)", "12/14/26" },
        { "CHAR(D, ISO)", "2026-12-14" },
        { "CHAR(D, USA)", "12/14/2026" },
        { "CHAR(D, EUR)", "14.12.2026" },
        { "CHAR(D, JIS)", "2026-12-14" },
        { "CHAR(TM)", "13:05:09" },
        { "CHAR(TM, ISO)", "13.05.09" },
        { "CHAR(TM, USA)", "01:05 PM" },
        { "CHAR(TS)", "2026-12-14-12.34.56.500000" },
        // VARCHAR: the same without padding; a length cuts.
        { "VARCHAR(ID)", "1" },
        { "VARCHAR(NAME, 2)", "bo" },
        { "VARCHAR(AMT)", "-12.345" },
        { "VARCHAR(D, EUR)", "14.12.2026" },
        { "VARCHAR(TS)", "2026-12-14-12.34.56.500000" },
        // DECIMAL / DEC: cut (not rounded) to the scale; without a precision 15, 0.
        { "DECIMAL(QTY, 7, 2)", "5.00" },
        { "DECIMAL(AMT, 7, 2)", "-12.34" },
        { "DECIMAL(1.999, 5, 2)", "1.99" },
        { "DEC(AMT)", "-12" },
        { "DECIMAL(' 12.5 ', 5, 1)", "12.5" },
        { "DEC(DBL, 3, 1)", "1.5" },
        { "DECIMAL(BI)", "9007199254740993" },
        // INTEGER / INT, SMALLINT, BIGINT: the fraction cut; strings read as numbers.
        { "INTEGER(AMT)", "-12" },
        { "INT('  42 ')", "42" },
        { "INTEGER('12.7')", "12" },
        { "SMALLINT(QTY)", "5" },
        { "BIGINT(BI)", "9007199254740993" },
        { "BIGINT(' -3 ')", "-3" },
        // DOUBLE / FLOAT, REAL.
        { "DOUBLE(QTY) / 2", "2.5" },
        { "DOUBLE('1.25')", "1.25" },
        { "FLOAT(AMT)", "-12.345" },
        { "REAL('0.5')", "0.5" },
        // DATE: of a timestamp, each string form, a day number.
        { "DATE(TS)", "2026-12-14" },
        { "DATE('2026-12-14')", "2026-12-14" },
        { "DATE('12/14/2026')", "2026-12-14" },
        { "DATE('14.12.2026')", "2026-12-14" },
        { "DATE('12/14/26')", "2026-12-14" },
        { "DATE('2026348')", "2026-12-14" },
        { "DATE('2026-12-14-12.00.00')", "2026-12-14" },
        { "DATE(1)", "0001-01-01" },
        { "EXTRACT(YEAR FROM DATE('14.12.2026')) + POSITION('1' IN CHAR(ID))", "2027" },
        { "DAYS(DATE(739599))", "739599" },
        // TIME: of a timestamp and each string form.
        { "TIME(TS)", "12:34:56" },
        { "TIME('12.00.00')", "12:00:00" },
        { "TIME('13:05')", "13:05:00" },
        { "TIME('1:30 PM')", "13:30:00" },
        { "TIME('12 AM')", "00:00:00" },
        { "TIME('2026-12-14-07.08.09')", "07:08:09" },
        // TIMESTAMP: the host's form, ISO's, 14 digits, a date; a date and a time; a precision.
        { "TIMESTAMP('2026-12-14 12:00:00')", "2026-12-14 12:00:00" },
        { "TIMESTAMP('2026-12-14-12.00.00')", "2026-12-14 12:00:00" },
        { "TIMESTAMP('2026-12-14-12.00.00.123456789012')", "2026-12-14 12:00:00.123456" },
        { "TIMESTAMP('20261214120000')", "2026-12-14 12:00:00" },
        { "TIMESTAMP('2026-12-14')", "2026-12-14 00:00:00" },
        { "TIMESTAMP(D, TM)", "2026-12-14 13:05:09" },
        { "TIMESTAMP('14.12.2026', '12.00.00')", "2026-12-14 12:00:00" },
        { "TIMESTAMP(TS, 0)", "2026-12-14 12:34:56" },
        { "CAST('2026-12-14-12.00.00' AS TIMESTAMP)", "2026-12-14 12:00:00" },
        { "TIMESTAMP '2026-12-14-12.00.00'", "2026-12-14 12:00:00" },
        { "CAST('12.30.00' AS TIME)", "12:30:00" },
        { "DATE '14.12.2026'", "2026-12-14" },
        // The host's timestamp string where a timestamp is wanted, and as a string where a string is.
        { "CASE WHEN TS > '2026-12-14-12.00.00' THEN 'after' ELSE 'before' END", "after" },
        { "COALESCE(NULL, TS, '2026-12-14-12.00.00')", "2026-12-14 12:34:56.5" },
        { "'2026-12-14-12.00.00' CONCAT 'x'", "2026-12-14-12.00.00x" },
        { "LENGTH('2026-12-14-12.00.00')", "19" },
        // Special registers and JSON_OBJECT in the host's forms.
        { "CURRENT USER", "" }, // filled in below: the user
        { "USER", "" },
        { "SESSION_USER", "" },
        { "SYSTEM_USER", "" },
        { "CASE WHEN USER = SESSION_USER THEN 'ok' END", "ok" },
        { "CURRENT TIMEZONE", "0" }, // the stand-in runs in UTC
        { "CURRENT_TIMEZONE + 1", "1" },
        { "CASE WHEN CHAR(CURRENT TIMESTAMP) LIKE '____-__-__-__.__.__.______' THEN 'ok' END", "ok" },
        { "CASE WHEN DATE(CURRENT TIMESTAMP) = CURRENT DATE THEN 'ok' END", "ok" },
        { "json_object('k': NAME, KEY 'id' VALUE ID, 'n' VALUE NULL)", "{\"k\":\"bolt\",\"id\":1,\"n\":null}" },
        { "json_object('k' VALUE NAME, 'n' : NULL ABSENT ON NULL)", "{\"k\":\"bolt\"}" },
        { "json_object('o' VALUE json_object('a' : 1), 'j' VALUE '[1, 2]' FORMAT JSON)",
            "{\"o\":{\"a\":1},\"j\":[1,2]}" },
        { "json_object('c': CHAR(ID))", "{\"c\":\"1          \"}" },
        { "(SELECT SUM(K) FROM TABLE(%1.TF(QTY)) AS F)", "15" },
        // PostgreSQL's own x::type keeps its type.
        { "VARCHAR(QTY::DECIMAL(5, 2))", "5.00" },
        { "(SELECT COUNT(*) FROM TABLE(SELECT K FROM %1.TF(3) AS G(K) WHERE K > ID) AS S)", "2" },
    };
    const QString user = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID"));
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2.T").arg(lib(c.expression), m_lib);
        const QVariant got = m_db->scalar(sql);
        const QString expected = *c.value ? QString::fromUtf8(c.value) : user;
        EXPECT_EQ(got.toString(), expected) << sql.toStdString() << ": " << m_db->lastError().toStdString();
    }

    // The host's timestamp string assigned to and compared with columns: a
    // timestamp's gets the time, a string's keeps the text as written.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.S (TS TIMESTAMP, V VARCHAR(30), C CHAR(20))"),
        lib("INSERT INTO %1.S VALUES ('2026-12-14-12.00.00', '2026-12-14-12.00.00', '2026-12-14-12.00.00')"),
        lib("UPDATE %1.S SET TS = '2026-12-15-01.02.03.5' WHERE TS = '2026-12-14-12.00.00'"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT CHAR(TS) CONCAT '|' CONCAT V CONCAT '|' CONCAT C FROM %1.S WHERE V = "
                               "'2026-12-14-12.00.00' AND TS BETWEEN '2026-12-15-00.00.00' AND '2026-12-16-00.00.00'"))
                  .toString(),
        "2026-12-15-01.02.03.500000|2026-12-14-12.00.00|2026-12-14-12.00.00 ")
        << m_db->lastError().toStdString();

    // CHAR(10), DECIMAL(7, 2) and TIMESTAMP(6) stay types where a type stands:
    // a column's, CAST's, a routine's signature.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TY (A CHAR(3), B DECIMAL(7, 2), C TIMESTAMP(0), E VARCHAR(5))"),
        lib("INSERT INTO %1.TY VALUES ('x', CAST(1.239 AS DECIMAL(7, 2)), '2026-12-14-12.00.00', CHAR(5))"),
        lib("CREATE FUNCTION %1.FD (P CHAR(3), Q DECIMAL(7, 2)) RETURNS INTEGER LANGUAGE SQL RETURN INTEGER(Q) + "
            "LENGTH(P)"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT A CONCAT '|' CONCAT CHAR(B) CONCAT '|' CONCAT CHAR(C) CONCAT '|' CONCAT E FROM "
                               "%1.TY"))
                  .toString(),
        "x  |1.23|2026-12-14-12.00.00.000000|5    ")
        << m_db->lastError().toStdString();
    // The CHAR(3) parameter holds 'a' and two blanks (LENGTH 3), the DECIMAL(7, 2) 2.50.
    EXPECT_EQ(m_db->scalar(lib("SELECT %1.FD('a', 2.5) FROM SYSIBM.SYSDUMMY1")).toString(), "5")
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(lib("DROP FUNCTION %1.FD(CHAR(3), DECIMAL(7, 2))"))) << m_db->lastError().toStdString();
}

// The everyday statements the host takes: each run through the front end and
// its effect read back.
TEST_F(DevhostDialectTest, EverydayStatementsRunAsOnTheHost)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.R (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, V INTEGER)"),
        lib("INSERT INTO %1.R (V) VALUES 1, 2"),
        lib("RENAME %1/R TO R2"),
        lib("CREATE INDEX %1.RI ON %1.R2 (V)"),
        lib("RENAME INDEX %1.RI TO RI2"),
        lib("CREATE TABLE %1.SN FOR SYSTEM NAME SN (A INTEGER)"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.R2")).toString(), "2");
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME IN "
                               "('R2', 'SN')"))
                  .toString(),
        "2");
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = lower('%1') AND indexname = 'ri2'"))
                  .toString(),
        "1");

    // TRUNCATE with the host's clauses empties the table; RESTART IDENTITY starts the numbers again.
    ASSERT_TRUE(m_db->exec(lib("TRUNCATE %1/R2 IMMEDIATE"))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.R2")).toString(), "0");
    ASSERT_TRUE(m_db->execAll({
        lib("INSERT INTO %1.R2 (V) VALUES 3"),
        lib("TRUNCATE TABLE %1.R2 DROP STORAGE IGNORE DELETE TRIGGERS RESTART IDENTITY IMMEDIATE"),
        lib("INSERT INTO %1.R2 (V) VALUES 4"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT ID FROM %1.R2")).toString(), "1");

    // A savepoint with the host's clauses, rolled back to.
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("BEGIN"),
        lib("INSERT INTO %1.R2 (V) VALUES 5"),
        QStringLiteral("SAVEPOINT SP1 ON ROLLBACK RETAIN CURSORS"),
        lib("INSERT INTO %1.R2 (V) VALUES 6"),
        QStringLiteral("ROLLBACK TO SAVEPOINT SP1"),
        QStringLiteral("SAVEPOINT SP2 UNIQUE ON ROLLBACK RETAIN CURSORS ON ROLLBACK RETAIN LOCKS"),
        QStringLiteral("RELEASE TO SAVEPOINT SP2"),
        QStringLiteral("COMMIT"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(
        m_db->scalar(lib("SELECT MIN(V) CONCAT ',' CONCAT MAX(V) CONCAT ',' CONCAT COUNT(*) FROM %1.R2")).toString(),
        "4,5,2")
        << m_db->lastError().toStdString();

    // SET PATH finds unqualified functions in the libraries it names; CURRENT PATH gives them.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE FUNCTION %1.PF (X INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN X * 3"),
        lib("SET PATH = %1, SYSTEM PATH, USER"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT PF(2) FROM SYSIBM.SYSDUMMY1")).toString(), "6")
        << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->scalar(QStringLiteral("SELECT CURRENT PATH FROM SYSIBM.SYSDUMMY1"))
                    .toString()
                    .contains(lib("\"%1\",\"SYSIBM\"")))
        << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(QStringLiteral("SET CURRENT PATH = SYSTEM PATH"))) << m_db->lastError().toStdString();
    EXPECT_FALSE(m_db->exec(QStringLiteral("SELECT PF(2) FROM SYSIBM.SYSDUMMY1")));
}

// What this host does not keep is refused at once, SQL0104 naming a word the
// statement has, with the reason; no refusal names a word the statement does
// not have (a name the front end writes, such as SYSIBM).
TEST_F(DevhostDialectTest, StatementsThisHostDoesNotKeepAreRefusedWithTheReason)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.T (A INTEGER)"))) << m_db->lastError().toStdString();
    const struct
    {
        const char *sql;
        const char *token;
        const char *reason;
    } cases[] = {
        { "LABEL ON ALIAS %1.T IS 'Label'", "ALIAS", "This host keeps no aliases" },
        { "CREATE ALIAS %1.AL FOR %1.T", "ALIAS", "keeps no aliases" },
        { "DROP ALIAS %1.AL", "ALIAS", "keeps no aliases" },
        { "CREATE OR REPLACE TABLE %1.T (A INTEGER)", "REPLACE", "does not replace a table" },
        { "CREATE TABLE %1.CUSTOMER_STATISTICS FOR SYSTEM NAME CUSTSTAT (A INTEGER)", "SYSTEM",
            "the system name its SQL name makes" },
        { "RENAME TABLE %1.T TO LONGER_NAME FOR SYSTEM NAME LONGER", "SYSTEM", "the system name its SQL name makes" },
        { "TRUNCATE %1.T RESTRICT WHEN DELETE TRIGGERS IMMEDIATE", "RESTRICT", "delete triggers" },
        { "SELECT json_object('k' VALUE 1 WITH UNIQUE KEYS) FROM SYSIBM.SYSDUMMY1", "UNIQUE", "WITH UNIQUE KEYS" },
    };
    for (const auto &c : cases) {
        const QString sql = lib(c.sql);
        EXPECT_FALSE(m_db->exec(sql)) << c.sql;
        const QString error = m_db->lastError();
        EXPECT_EQ(stateOf(error), QLatin1String("42601")) << c.sql << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("SQL0104 Token %1 was not valid.").arg(QLatin1String(c.token))))
            << c.sql << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.sql << ": " << error.toStdString();
    }
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1'")).toString(), "1");

    // A text that is wrong beside a casting function or CONCAT names its own word.
    const struct
    {
        const char *sql;
        const char *token;
    } wrong[] = {
        { "SELECT ID CHAR(ID) FROM %1.T", "CHAR" },
        { "SELECT 'a' CONCAT FROM %1.T", "FROM" },
        { "SELECT CHAR(A,) FROM %1.T", ")" },
        { "SELECT DECIMAL(A 7, 2) FROM %1.T", "7" },
    };
    for (const auto &c : wrong) {
        EXPECT_FALSE(m_db->exec(lib(c.sql))) << c.sql;
        EXPECT_TRUE(m_db->lastError().contains(QStringLiteral("SQL0104 Token %1 was not valid.").arg(c.token)))
            << c.sql << ": " << m_db->lastError().toStdString();
    }
}
