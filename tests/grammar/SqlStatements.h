/*
 * Holds the SQL test corpus as four lists, each built on the first call of its accessor and
 * returned by const reference, so every caller shares one vector. accepted() gives statements the
 * grammar must parse. rejected() pairs bad statements with the line and token where the engine
 * stops. fromTrees() and constructs() pair statements with the string
 * FromClauseReader::Element::describe() should give for the tree read from their FROM clause, and
 * constructs() also labels each case by construct. Nothing here parses or compares; the lists are
 * plain data.
 */
#pragma once

// DB2 for i statements for the SQL grammar tests. Shared by the tests on the table
// alone and the tests through the engine.

#include <string>
#include <vector>

namespace SqlStatements {

// Statements the grammar must accept.
inline const std::vector<std::string> &accepted()
{
    // Built once and kept as a function-local static. The entries run from plain selects through
    // joins, nested table expressions, set operations, predicates, expressions, comments and other
    // statements. The KEY and NESTED entries use both words as file, field and correlation names,
    // and also inside JSON_OBJECT and JSON_TABLE, so both the identifier use and those keyword-led
    // clauses must parse. The comment entries rely on block comments nesting and on CR LF line
    // breaks. The semicolon entries expect one statement, several statements and trailing empty
    // ones all to be accepted.
    static const std::vector<std::string> list = {
        // plain selects and every clause of a subselect
        "SELECT * FROM EMPLOYEE",
        // KEY and NESTED are not reserved in DB2 for i: they name files, fields and correlations
        "SELECT * FROM T AS KEY",
        "SELECT * FROM T KEY WHERE KEY.COL = 1",
        "SELECT KEY.COL, KEY FROM T KEY ORDER BY KEY",
        "SELECT KEY, NESTED FROM T WHERE KEY = NESTED GROUP BY KEY, NESTED",
        "SELECT * FROM NESTED.KEY AS NESTED",
        "SELECT NESTED.KEY FROM LIB.NESTED",
        "SELECT * FROM T AS X (KEY, NESTED)",
        "SELECT KEY AS NESTED, NESTED AS KEY FROM KEY",
        "INSERT INTO KEY (KEY, NESTED) VALUES (1, 2)",
        "UPDATE NESTED SET KEY = KEY + 1 WHERE NESTED = 0",
        "DELETE FROM KEY NESTED WHERE NESTED.KEY = 1",
        "CREATE VIEW NESTED (KEY) AS SELECT KEY FROM T",
        "WITH KEY AS (SELECT NESTED FROM T) SELECT NESTED FROM KEY",
        "SELECT JSON_OBJECT(KEY 'k' VALUE KEY, KEY 'n' VALUE NESTED) FROM T",
        "SELECT * FROM JSON_TABLE(D, '$' COLUMNS(KEY INT PATH '$.k', NESTED PATH '$.n' COLUMNS(N INT))) AS KEY",
        "select * from employee",
        "SELECT EMPNO, LASTNAME FROM CORPDATA.EMPLOYEE WHERE WORKDEPT = 'D11'",
        "SELECT DISTINCT WORKDEPT FROM EMPLOYEE",
        "SELECT ALL WORKDEPT AS DEPT, COUNT(*) AS N FROM EMPLOYEE GROUP BY WORKDEPT HAVING COUNT(*) > 3",
        "SELECT E.* FROM EMPLOYEE E",
        "SELECT CORPDATA.EMPLOYEE.LASTNAME FROM CORPDATA.EMPLOYEE",
        "SELECT WORKDEPT, SUM(SALARY) FROM EMPLOYEE GROUP BY ROLLUP(WORKDEPT, JOB) ORDER BY 1",
        "SELECT WORKDEPT, JOB, SUM(SALARY) FROM EMPLOYEE GROUP BY GROUPING SETS ((WORKDEPT, JOB), (WORKDEPT), ())",
        "SELECT * FROM EMPLOYEE ORDER BY LASTNAME DESC NULLS LAST, FIRSTNME ASC",
        "SELECT * FROM EMPLOYEE ORDER BY SALARY DESC FETCH FIRST 10 ROWS ONLY",
        "SELECT * FROM EMPLOYEE FETCH FIRST ROW ONLY",
        "SELECT * FROM EMPLOYEE ORDER BY EMPNO OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY",
        "SELECT * FROM EMPLOYEE LIMIT 10 OFFSET 5",
        "SELECT * FROM EMPLOYEE OPTIMIZE FOR 20 ROWS",
        "SELECT * FROM EMPLOYEE FOR READ ONLY",
        "SELECT * FROM EMPLOYEE FOR FETCH ONLY WITH NC",
        "SELECT * FROM EMPLOYEE FOR UPDATE OF SALARY, BONUS",
        "SELECT * FROM EMPLOYEE WITH UR",
        "SELECT * FROM EMPLOYEE WITH RS USE AND KEEP EXCLUSIVE LOCKS",
        "SELECT * FROM EMPLOYEE WITH CS KEEP LOCKS",
        "SELECT LASTNAME INTO :NAME FROM EMPLOYEE WHERE EMPNO = :EMP",
        // system naming with "/", three-part names, quoted identifiers
        "SELECT * FROM QSYS2/SYSTABLES",
        "SELECT * FROM MYLIB/CUSTMAST C WHERE C.CUSNO > 100",
        "SELECT * FROM S1040.QSYS2.SYSCOLUMNS",
        "SELECT \"Order Id\", \"a\"\"b\" FROM \"My Lib\".\"Order Lines\" AS \"ol\"",
        "SELECT * FROM #LIB/$FILE@1",
        // joins of every kind
        "SELECT * FROM A INNER JOIN B ON A.K = B.K",
        "SELECT * FROM A JOIN B ON A.K = B.K",
        "SELECT * FROM A LEFT JOIN B ON A.K = B.K",
        "SELECT * FROM A LEFT OUTER JOIN B ON A.K = B.K",
        "SELECT * FROM A RIGHT JOIN B ON A.K = B.K",
        "SELECT * FROM A RIGHT OUTER JOIN B ON A.K = B.K",
        "SELECT * FROM A FULL OUTER JOIN B ON A.K = B.K",
        "SELECT * FROM A FULL JOIN B ON A.K = B.K",
        "SELECT * FROM A EXCEPTION JOIN B ON A.K = B.K",
        "SELECT * FROM A LEFT EXCEPTION JOIN B ON A.K = B.K",
        "SELECT * FROM A RIGHT EXCEPTION JOIN B ON A.K = B.K",
        "SELECT * FROM A CROSS JOIN B",
        "SELECT * FROM A, B, C WHERE A.K = B.K AND B.K = C.K",
        "SELECT * FROM A JOIN B USING (K1, K2)",
        "SELECT * FROM A X JOIN B Y ON X.K = Y.K LEFT JOIN C Z ON Z.K = Y.K AND Z.T = 'A'",
        "SELECT * FROM (A JOIN B ON A.K = B.K) JOIN C ON C.K = A.K",
        "SELECT * FROM A JOIN (B JOIN C ON B.K = C.K) ON A.K = B.K",
        "SELECT * FROM A JOIN B ON A.K = B.K CROSS JOIN C",
        "SELECT * FROM A CROSS JOIN B JOIN C ON B.K = C.K, D",
        // nested table expressions, table functions, common table expressions
        "SELECT * FROM (SELECT WORKDEPT, AVG(SALARY) AS AVGSAL FROM EMPLOYEE GROUP BY WORKDEPT) AS DEPTAVG",
        "SELECT * FROM (SELECT * FROM EMPLOYEE) E JOIN DEPARTMENT D ON E.WORKDEPT = D.DEPTNO",
        "SELECT * FROM DEPARTMENT D JOIN (SELECT WORKDEPT, COUNT(*) N FROM EMPLOYEE GROUP BY WORKDEPT) AS C ON "
        "C.WORKDEPT = D.DEPTNO",
        "SELECT * FROM (VALUES (1, 'A'), (2, 'B')) AS T (N, S)",
        "SELECT * FROM TABLE(QSYS2.OBJECT_STATISTICS('MYLIB', '*FILE')) AS X",
        "SELECT * FROM A, LATERAL (SELECT * FROM B WHERE B.K = A.K) AS L",
        "SELECT * FROM A, TABLE (SELECT * FROM B WHERE B.K = A.K) L",
        "WITH D AS (SELECT WORKDEPT, SUM(SALARY) S FROM EMPLOYEE GROUP BY WORKDEPT) SELECT * FROM D WHERE S > 100000",
        "WITH A (X) AS (VALUES 1), B AS (SELECT X + 1 AS X FROM A) SELECT * FROM A, B",
        // set operations
        "SELECT A FROM T1 UNION SELECT A FROM T2",
        "SELECT A FROM T1 UNION ALL SELECT A FROM T2 EXCEPT SELECT A FROM T3 INTERSECT SELECT A FROM T4 ORDER BY 1",
        "(SELECT A FROM T1) UNION (SELECT A FROM T2) ORDER BY A",
        "VALUES 1, 2, 3",
        "VALUES (1, 2), (3, 4)",
        // predicates and subqueries
        "SELECT * FROM T WHERE A BETWEEN 1 AND 10 AND B NOT BETWEEN 'A' AND 'C' OR NOT C LIKE 'X%' ESCAPE '\\'",
        "SELECT * FROM T WHERE A IN (1, 2, 3) AND B NOT IN (SELECT B FROM U) AND C IS NULL AND D IS NOT NULL",
        "SELECT * FROM T WHERE EXISTS (SELECT 1 FROM U WHERE U.K = T.K) AND NOT EXISTS (SELECT * FROM V)",
        "SELECT * FROM T WHERE A > ALL (SELECT A FROM U) AND B = ANY (SELECT B FROM U) AND C <> SOME (SELECT C FROM U)",
        "SELECT * FROM T WHERE (A, B) IN (SELECT A, B FROM U) AND (A = 1 OR (B = 2 AND C = 3))",
        "SELECT * FROM T WHERE A ^= 1 AND B != 2 AND C <= 3 AND D >= 4 AND E < 5 AND F > 6 AND G ¬= 7",
        "SELECT * FROM T WHERE A IS DISTINCT FROM B AND C IS NOT DISTINCT FROM D",
        "SELECT (SELECT MAX(B) FROM U) AS M, ((SELECT MIN(B) FROM U)) FROM T",
        "SELECT * FROM T WHERE A = ? AND B = :HOSTVAR",
        // expressions, CASE, CAST, functions, special registers, literals
        "SELECT A + B * C - D / E, A || B CONCAT C, -A, +B FROM T",
        "SELECT CASE WHEN A > 0 THEN 'P' WHEN A < 0 THEN 'N' ELSE 'Z' END, CASE B WHEN 1 THEN 'ONE' END FROM T",
        "SELECT CAST(A AS DECIMAL(11, 2)), CAST(B AS VARCHAR(50) CCSID 37), CAST(C AS CHAR(10) FOR BIT DATA), "
        "CAST(NULL AS INTEGER) FROM T",
        "SELECT CURRENT DATE, CURRENT_TIMESTAMP, CURRENT TIME, CURRENT SERVER, CURRENT SCHEMA, USER, SESSION_USER FROM "
        "SYSIBM.SYSDUMMY1",
        "SELECT CURRENT DATE - 30 DAYS, CURRENT TIMESTAMP + 1 HOUR + 30 MINUTES, DATE(TS) + 1 MONTH FROM T",
        "SELECT YEAR(D), MONTH(D), DAY(D), HOUR(T), CHAR(D, ISO), DECIMAL(X, 9, 2), INTEGER(Y), LEFT(S, 3), RIGHT(S, "
        "2) FROM T",
        "SELECT SUBSTR(A, 1, 3), SUBSTRING(A FROM 2 FOR 3), TRIM(A), TRIM(LEADING '0' FROM B), TRIM(BOTH FROM C), "
        "POSITION('x' IN A) FROM T",
        "SELECT COUNT(DISTINCT A), SUM(ALL B), COALESCE(C, 0), VALUE(D, ''), IFNULL(E, 1), NULLIF(F, 0) FROM T",
        "SELECT ROW_NUMBER() OVER (PARTITION BY A ORDER BY B DESC), RANK() OVER (ORDER BY C) FROM T",
        "SELECT 'It''s', X'C1C2', GX'0041', N'text', BX'FF', 12, 12.5, .5, 1.5E3, 2e-4 FROM T",
        "SELECT DATE '2024-02-29', TIME '12:00:00', TIMESTAMP '2024-02-29-12.00.00.000000' FROM T",
        "SELECT EXTRACT(YEAR FROM D), QSYS2.MYFUNC(A), NEXT VALUE FOR MYSEQ FROM T",
        "SELECT DATA, NAME, TYPE, TEXT FROM T",
        "SELECT DATE, TIME, TIMESTAMP, ROWS, NEXT FROM T WHERE DATE > CURRENT DATE - 1 DAY ORDER BY DATE DESC",
        "SELECT CAST(TS AS DATE), CAST(TS AS TIME), CAST(X AS TIMESTAMP(6)), CAST(Y AS MYLIB.MONEY), VALUE(A, 0) FROM "
        "T",
        // comments
        "-- leading comment\r\nSELECT * /* all columns */ FROM T -- trailing\r\nWHERE A = 1",
        "SELECT * FROM T /* don't stop at the apostrophe */ WHERE A = 'x'",
        "SELECT * /* outer /* nested */ still comment */ FROM T",
        "SELECT * FROM T;",
        "SELECT * FROM T; SELECT * FROM U;;",
        // other statements
        "INSERT INTO MYLIB.T (A, B) VALUES (1, 'X')",
        "INSERT INTO MYLIB/T VALUES (1, 'X'), (2, 'Y')",
        "INSERT INTO T (A, B) SELECT A, B FROM U WHERE A > 0 WITH NC",
        "INSERT INTO T SELECT * FROM U",
        "INSERT INTO T (SELECT * FROM U)",
        "INSERT INTO T WITH C AS (SELECT * FROM U) SELECT * FROM C",
        "INSERT INTO T DEFAULT VALUES",
        "UPDATE EMPLOYEE SET SALARY = SALARY * 1.05, BONUS = DEFAULT WHERE WORKDEPT = 'D11'",
        "UPDATE MYLIB/EMPLOYEE E SET (SALARY, BONUS) = (SELECT S, B FROM RAISES R WHERE R.EMPNO = E.EMPNO) WITH CHG",
        "DELETE FROM EMPLOYEE WHERE EMPNO IN (SELECT EMPNO FROM TERMINATED)",
        "DELETE FROM MYLIB/EMPLOYEE E WHERE NOT EXISTS (SELECT * FROM DEPARTMENT D WHERE D.DEPTNO = E.WORKDEPT)",
        "CREATE VIEW MYLIB.EMPDEPT (EMPNO, DEPTNAME) AS SELECT E.EMPNO, D.DEPTNAME FROM EMPLOYEE E JOIN DEPARTMENT D "
        "ON E.WORKDEPT = D.DEPTNO",
        "CREATE OR REPLACE VIEW V AS SELECT * FROM T WHERE A > 0 WITH CASCADED CHECK OPTION",
    };
    // The reference stays valid for the rest of the program because the vector is a function-local
    // static.
    return list;
}

// One statement the grammar must reject, with the place where the engine reports the failure.
struct Rejected
{
    // Any line breaks in it are written as CR LF, because the line counter in TableParser::parse
    // counts carriage returns.
    std::string text;
    // Entries without a line break expect 1. "SELECT A,\r\nB,\r\nFROM T" fails on 3 after two
    // carriage returns. A line comment alone still reaches 2, because the comment handling skips
    // and counts its line break.
    int line; // the engine's line at the error (carriage returns counted)
    // Empty where the input ends before the statement is complete, as in "SELECT * FROM" or
    // "SELECT * FROM LIB/", since the failing token is then the end of input and has no text.
    std::string token; // the offending token's data
};

// Statements the grammar must reject, with the line and token of the error.
inline const std::vector<Rejected> &rejected()
{
    // Each entry fails on a misspelled or misplaced keyword, a missing operand, an unclosed
    // parenthesis or a trailing qualifier, and the expected token is the first one the grammar
    // cannot take. In "SELECT * FROM T T2 T3", T2 is taken as the correlation and T3 is the error.
    // In "SELECT JSON_OBJECT(KEY A VALUE B) FROM T" the error falls on A, because after KEY the
    // grammar takes a string literal, as the accepted entries show, and not a name.
    static const std::vector<Rejected> list = {
        { "SELECT * FORM T", 1, "FORM" },
        { "SELECT * FROM", 1, "" },
        { "SELECT FROM T", 1, "FROM" },
        { "SELECT * FROM T WHERE", 1, "" },
        { "SELECT * FROM T\r\nWHERE A = = 1", 2, "=" },
        { "SELECT A,\r\nB,\r\nFROM T", 3, "FROM" },
        { "SELECT * FROM A JOIN B WHERE A.K = B.K", 1, "WHERE" },
        { "SELECT * FROM A LEFT OUTER B ON A.K = B.K", 1, "B" },
        { "SELECT * FROM (SELECT * FROM T", 1, "" },
        { "SELECT * FROM TABLE(F(A => ))", 1, ")" },
        { "SELECT * FROM A CROSS JOIN B ON A.K = B.K", 1, "ON" },
        { "SELECT JSON_OBJECT(KEY A VALUE B) FROM T", 1, "A" },
        { "SELECT * FROM T ORDER A", 1, "A" },
        { "SELECT * FROM T GROUP BY", 1, "" },
        { "SELECT (A FROM T", 1, "FROM" },
        { "SELECT * FROM T WHERE A IN ()", 1, ")" },
        { "SELECT CASE WHEN A THEN 1 END FROM T", 1, "THEN" },
        { "SELECT * FROM T T2 T3", 1, "T3" },
        { "INSERT INTO T (A, B) (1, 2)", 1, "1" },
        { "UPDATE T WHERE A = 1", 1, "WHERE" },
        { "DELETE T WHERE A = 1", 1, "T" },
        { "SELECT * FROM LIB/", 1, "" },
        { "SELECT * FROM LIB.T.", 1, "" },
        { "-- only a comment\r\n", 2, "" },
        { "SELECT *\r\n  FROM T\r\n WHERE A = 1\r\n   AND B = 'x' 'y'", 4, "'y'" },
    };
    // Shared the same way as accepted(); the same vector comes back on every call.
    return list;
}

// A statement paired with the describe() text of the FROM tree the diagram reads from it.
struct FromTree
{
    // The statement passed whole to the parser, which may include clauses after FROM or several
    // statements.
    std::string text;
    // Tables print as schema.table followed by the correlation, joins as J<type>(left, right), and
    // nested table expressions as N<correlation>(inner).
    std::string tree; // FromClauseReader::Element::describe()
};

// The FROM-clause tree that the statement diagram reads out of the parse.
inline const std::vector<FromTree> &fromTrees()
{
    // The expected trees show the reading rules. "/" system names come back with ".", as in
    // QSYS2.SYSTABLES, and AS before a correlation is dropped. A comma list nests to the right, so
    // "A, B, C" gives J4(A, J4(B, C)), while chained JOINs nest to the left, and parentheses
    // override either. Join numbers depend on wording: LEFT OUTER gives J2 but LEFT gives J6,
    // RIGHT OUTER gives J3 but RIGHT gives J7, every EXCEPTION form gives J5, and FULL with or
    // without OUTER gives J10. Only the first FROM found is read, so a UNION branch or a second
    // statement adds nothing.
    static const std::vector<FromTree> list = {
        { "SELECT * FROM EMPLOYEE", "EMPLOYEE" },
        { "SELECT * FROM CORPDATA.EMPLOYEE E", "CORPDATA.EMPLOYEE E" },
        { "SELECT * FROM QSYS2/SYSTABLES AS T", "QSYS2.SYSTABLES T" },
        { "SELECT * FROM S1040.QSYS2.SYSCOLUMNS", "S1040.QSYS2.SYSCOLUMNS" },
        { "SELECT * FROM T1 a INNER JOIN T2 b ON a.k = b.k", "J1(T1 a, T2 b)" },
        { "SELECT * FROM LIB1.A, LIB2.B", "J4(LIB1.A, LIB2.B)" },
        { "SELECT * FROM A, B, C", "J4(A, J4(B, C))" },
        { "SELECT * FROM A LEFT OUTER JOIN B ON 1 = 1", "J2(A, B)" },
        { "SELECT * FROM A LEFT JOIN B ON 1 = 1", "J6(A, B)" },
        { "SELECT * FROM A RIGHT OUTER JOIN B ON 1 = 1", "J3(A, B)" },
        { "SELECT * FROM A RIGHT JOIN B ON 1 = 1", "J7(A, B)" },
        { "SELECT * FROM A EXCEPTION JOIN B ON 1 = 1", "J5(A, B)" },
        { "SELECT * FROM A LEFT EXCEPTION JOIN B ON 1 = 1", "J5(A, B)" },
        { "SELECT * FROM A RIGHT EXCEPTION JOIN B ON 1 = 1", "J5(A, B)" },
        { "SELECT * FROM A CROSS JOIN B", "J4(A, B)" },
        { "SELECT * FROM A X JOIN B Y ON X.K = Y.K LEFT OUTER JOIN C Z ON Z.K = Y.K", "J2(J1(A X, B Y), C Z)" },
        { "SELECT * FROM A INNER JOIN (B INNER JOIN C ON B.K = C.K) ON A.K = B.K", "J1(A, J1(B, C))" },
        { "SELECT * FROM (A INNER JOIN B ON A.K = B.K) INNER JOIN C ON C.K = A.K", "J1(J1(A, B), C)" },
        { "SELECT * FROM A INNER JOIN B ON A.K = B.K CROSS JOIN C", "J4(J1(A, B), C)" },
        { "SELECT * FROM A CROSS JOIN B INNER JOIN C ON B.K = C.K", "J1(J4(A, B), C)" },
        { "SELECT * FROM A JOIN B ON 1 = 1", "J1(A, B)" },
        { "SELECT * FROM A FULL OUTER JOIN B ON 1 = 1", "J10(A, B)" },
        { "SELECT * FROM A FULL JOIN B ON 1 = 1", "J10(A, B)" },
        { "SELECT * FROM (SELECT * FROM LIB.T) AS Q", "NQ(LIB.T)" },
        { "SELECT * FROM (SELECT * FROM LIB.T) Q", "NQ(LIB.T)" },
        { "SELECT * FROM (SELECT * FROM T) AS Q (A, B)", "NQ(T)" },
        { "SELECT * FROM D INNER JOIN (SELECT * FROM E JOIN F ON 1 = 1) AS X ON X.K = D.K", "J1(D, NX(J1(E, F)))" },
        { "SELECT * FROM (SELECT * FROM E) X INNER JOIN D ON X.K = D.K", "J1(NX(E), D)" },
        { "SELECT A FROM T1 UNION SELECT A FROM T2", "T1" },
        { "INSERT INTO T SELECT * FROM U INNER JOIN V ON U.K = V.K", "J1(U, V)" },
        { "CREATE VIEW V AS SELECT * FROM LIB/T1 A, LIB/T2 B", "J4(LIB.T1 A, LIB.T2 B)" },
        { "SELECT * FROM \"My Lib\".\"Order Lines\" \"ol\"", "\"My Lib\".\"Order Lines\" \"ol\"" },
        { "SELECT * FROM T; SELECT * FROM U", "T" },
        { "SELECT KEY.A FROM KEY.NESTED AS KEY", "KEY.NESTED KEY" },
        { "SELECT * FROM NESTED N INNER JOIN KEY K ON N.KEY = K.NESTED", "J1(NESTED N, KEY K)" },
    };
    // Returned by reference to the same static vector on every call.
    return list;
}

// A fromTrees()-style case that also carries a group label, used for DB2 for i forms found in user
// code.
struct Construct
{
    // Group label; several consecutive entries share one value.
    std::string construct;
    // The statement text, split across adjacent literals where it is long; the compiler joins
    // these into one string.
    std::string text;
    std::string tree; // FromClauseReader::Element::describe(); empty for a statement without FROM
};

// DB2 for i that users write, by construct, with the FROM-clause tree the diagram reads.
inline const std::vector<Construct> &constructs()
{
    // Cases grouped by their first field. A table function reduces to its function name and
    // correlation, and its arguments, named or not, are left out. JSON_TABLE and XMLTABLE appear
    // under that word. A nested table expression without a correlation is named NTE plus a counter
    // that build() resets for each statement and that counts only unnamed ones, so "(SELECT * FROM
    // A) AS X, (SELECT * FROM B)" gives NX(A) and then NNTE1(B). Statements with no FROM, such as
    // VALUES, UPDATE or INSERT with VALUES, expect no tree.
    static const std::vector<Construct> list = {
        { "named arguments",
            "SELECT JOB_NAME, AUTHORIZATION_NAME FROM TABLE(QSYS2.ACTIVE_JOB_INFO(DETAILED_INFO => 'ALL', "
            "SUBSYSTEM_LIST_FILTER => 'QBATCH')) X WHERE JOB_TYPE = 'BCH'",
            "QSYS2.ACTIVE_JOB_INFO X" },
        { "named arguments",
            "SELECT * FROM TABLE(QSYS2.OBJECT_STATISTICS(OBJECT_SCHEMA => 'QSYS2', OBJTYPELIST => "
            "'*FILE', OBJECT_NAME => '*ALL')) AS O ORDER BY OBJNAME",
            "QSYS2.OBJECT_STATISTICS O" },
        { "named arguments",
            "SELECT * FROM TABLE(QSYS2.JOBLOG_INFO('*')) A JOIN TABLE(QSYS2.ACTIVE_JOB_INFO("
            "JOB_NAME_FILTER => '*ALL', DETAILED_INFO => 'NONE')) B ON A.FROM_JOB = B.JOB_NAME",
            "J1(QSYS2.JOBLOG_INFO A, QSYS2.ACTIVE_JOB_INFO B)" },
        { "named arguments", "SELECT SYSTOOLS.LPRINTF(FMT => 'x', VAL => CURRENT DATE), F(1, B => 2) FROM T", "T" },
        { "named arguments", "VALUES QSYS2.QCMDEXC(COMMAND => 'DSPLIB QGPL')", "" },
        { "no correlation name", "SELECT * FROM (SELECT * FROM QSYS2.SYSTABLES)", "NNTE1(QSYS2.SYSTABLES)" },
        { "no correlation name", "SELECT * FROM A, LATERAL (SELECT * FROM B WHERE B.K = A.K)", "J4(A, NNTE1(B))" },
        { "no correlation name", "SELECT * FROM (SELECT * FROM A) JOIN (SELECT * FROM B) ON 1 = 1",
            "J1(NNTE1(A), NNTE2(B))" },
        { "no correlation name", "SELECT * FROM (SELECT * FROM A) AS X, (SELECT * FROM B)", "J4(NX(A), NNTE1(B))" },
        { "JSON_TABLE",
            "SELECT T.* FROM JSON_TABLE(:DOC, 'lax $' COLUMNS(ID INTEGER PATH 'lax $.id', NAME VARCHAR(50) "
            "PATH 'lax $.name' NULL ON EMPTY)) AS T",
            "JSON_TABLE T" },
        { "JSON_TABLE",
            "SELECT * FROM JSON_TABLE(SYSTOOLS.HTTPGETCLOB('http://x', NULL), '$.items[*]' AS ITEMS "
            "COLUMNS(SEQ FOR ORDINALITY, ITEM CLOB(1M) FORMAT JSON PATH '$.item' DEFAULT 'none' ON ERROR, "
            "NESTED PATH '$.tags[*]' COLUMNS(TAG VARCHAR(20) PATH '$')) ERROR ON ERROR) X",
            "JSON_TABLE X" },
        { "JSON_TABLE",
            "SELECT * FROM CUSTOMER C CROSS JOIN JSON_TABLE(C.DOC, '$' COLUMNS(A INT PATH '$.a', "
            "NESTED '$.b' COLUMNS(B INT))) J",
            "J4(CUSTOMER C, JSON_TABLE J)" },
        { "XMLTABLE",
            "SELECT X.* FROM XMLTABLE('$d/emps/emp' PASSING DOC AS \"d\" COLUMNS EMPNO CHAR(6) PATH '@id', "
            "NAME VARCHAR(30) DEFAULT '' PATH 'name', SEQ FOR ORDINALITY) AS X",
            "XMLTABLE X" },
        { "JSON_OBJECT", "SELECT JSON_OBJECT('id' : EMPNO, 'name' : TRIM(LASTNAME)) FROM EMPLOYEE", "EMPLOYEE" },
        { "JSON_OBJECT",
            "SELECT JSON_OBJECT(KEY 'id' VALUE EMPNO, KEY 'dept' VALUE WORKDEPT FORMAT JSON ABSENT ON "
            "NULL), JSON_OBJECT() FROM EMPLOYEE E",
            "EMPLOYEE E" },
        { "host variables", "SELECT * FROM EMPLOYEE WHERE EMPNO = :EMPREC.EMPNO AND WORKDEPT = :DEPT:DEPTIND",
            "EMPLOYEE" },
        { "host variables",
            "SELECT LASTNAME INTO :EMPREC.LASTNAME :IND FROM EMPLOYEE WHERE BONUS > :MINBONUS INDICATOR "
            ":MININD",
            "EMPLOYEE" },
        { "host variables", "UPDATE EMPLOYEE SET BONUS = :BONUS :BONUSIND WHERE EMPNO = :DS.EMPNO", "" },
        { "FOR SYSTEM NAME",
            "CREATE VIEW MYLIB.CUSTOMER_ORDERS FOR SYSTEM NAME CUSTORD AS SELECT * FROM MYLIB.CUSTOMER "
            "C JOIN MYLIB.ORDERS O ON O.CUSNO = C.CUSNO",
            "J1(MYLIB.CUSTOMER C, MYLIB.ORDERS O)" },
        { "FOR SYSTEM NAME", "CREATE OR REPLACE VIEW V FOR SYSTEM NAME VSHORT (A, B) AS SELECT A, B FROM T", "T" },
        { "keyword names", "SELECT J.USER, J.TYPE, J.VALUE, J.YEAR, LIB.J.KEY FROM JOBS J", "JOBS J" },
        { "keyword names", "SELECT A AS USER, B AS KEY, C AS POSITION, D AS CURRENT_DATE, TYPE, DATA FROM T", "T" },
        { "keyword names", "INSERT INTO T (USER, YEAR, MONTH, VALUE, SYSTEM) VALUES (USER, 2024, 1, 'X', 'S')", "" },
        { "keyword names", "SELECT * FROM T X (USER, TYPE) WHERE X.USER = CURRENT USER", "T" },
        { "cross join nesting", "SELECT * FROM A CROSS JOIN B JOIN C ON A.K = C.K", "J1(J4(A, B), C)" },
        { "cross join nesting", "SELECT * FROM A CROSS JOIN B CROSS JOIN C", "J4(J4(A, B), C)" },
        { "cross join nesting", "SELECT * FROM A CROSS JOIN B LEFT OUTER JOIN C ON C.X = A.X AND C.Y = B.Y, D",
            "J4(J2(J4(A, B), C), D)" },
        { "cross join nesting", "SELECT * FROM A JOIN B ON A.K = B.K CROSS JOIN C", "J4(J1(A, B), C)" },
    };
    // CROSS JOIN chains to the left like the other joins, and a trailing comma wraps everything
    // before it, as in J4(J2(J4(A, B), C), D).
    return list;
}

} // namespace SqlStatements
