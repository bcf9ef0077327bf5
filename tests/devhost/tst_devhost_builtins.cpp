// DB2 for i's built-in functions and the QSYS2 services a program's SQL
// calls, as the host stand-in keeps them. The stand-in's list is IBM's:
// qsys.db2_builtin_names (devhost/sql/10-builtins.sql), drawn from IBM's Db2
// for i SQL Reference 7.3 to 7.5, chapter "Built-in functions" (the tables of
// aggregate, scalar and table functions, each function's page) and "IBM i
// services" (QSYS2's), each entry with its page, how it is kept and, for one
// not kept, the reason its refusal gives. The test is the table:
// - every entry kept (the stand-in's function, or PostgreSQL's where it
//   computes what IBM's page says) answers its page's examples: the values,
//   and the result type read back through QSYS2.SYSCOLUMNS of a view over the
//   example; an entry kept without an example, or an example of a name the
//   list does not keep, fails;
// - every entry not kept is refused in the host's words with the list's
//   reason (SQL0104, as the front end refuses a form this host does not
//   keep), wherever a statement names it;
// - the list is compared with pg_proc as the server runs: a function of
//   PostgreSQL's under a kept entry's name that a DB2 statement's arguments
//   can reach, and that SYSIBM's of the same argument types does not stand
//   before on the path, is a name left to PostgreSQL's meaning, and fails.
// Where the stand-in gives another result type than IBM's page (docs/host-values.md,
// "Built-in functions": a string function's result is a CLOB here, a decimal
// function's has no precision of its own), the row gives both; the stand-in's
// is checked, so that a change to it shows.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct Example
{
    const char *name; // the entry of qsys.db2_builtin_names
    // exampleQuery leaves text that starts with "SELECT " or "VALUES " as it is, once the library
    // is filled in. Any other text becomes "SELECT <expression> AS X FROM <library>.T". T gets one
    // row in SetUp, so an expression yields one row. For example, "ABS(...)" runs as "SELECT
    // ABS(...) AS X FROM <library>.T".
    const char *sql; // an expression over T's one row, or a whole SELECT of one column X (%1 the library)
    // If the value starts with "SQL", the query must return no rows and the last error must
    // contain the whole string; no view is made for such a row. A nullptr value expects an invalid
    // QVariant. Otherwise the text is compared exactly, or to 12 digits when the type starts with
    // "DOUBLE".
    const char *value; // IBM's value, as the ODBC driver gives it as text; nullptr NULL; "SQLnnnn ..." that error
    // A nullptr type skips the view, and with it the result type check, but the value is still
    // checked. It also turns off the DOUBLE tolerance, so the rand and random rows compare their
    // text exactly.
    const char *type; // IBM's result type as SYSCOLUMNS gives it; nullptr where no view may call it
    // When set, the type read back from SYSCOLUMNS must equal this instead of type, and the
    // failure message also names IBM's type. For example, CEIL(3.5) is DECIMAL(2,0) on IBM's page
    // but DECIMAL(31,0) here.
    const char *standIn = nullptr; // the stand-in's type where it is not IBM's (not kept)
    // It runs with the library filled in, on the same connection the query then reads, so the
    // qcmdexc row reads the lock_timeout that its CHGJOB DFTWAIT(30) set. If it fails, the whole
    // test stops.
    const char *before = nullptr; // a statement run first (the command whose effect the example reads)
};

// The examples of each entry's page: IBM's own where its page gives them (the
// values of TRANSLATE, INSERT, ROUND, TRUNCATE, LOCATE, REPLACE, SOUNDEX,
// DIFFERENCE, JULIAN_DAY, MONTHS_BETWEEN, NEXT_DAY, the REGEXP_ functions,
// ROUND_TIMESTAMP, TRUNC_TIMESTAMP, DIGITS ...), else its rules applied to a
// value of the tables below; rows of a CHAR(10) column C10 ('AB') show its
// blanks kept. The DOUBLE results are compared to 12 significant digits.
const Example kExamples[] = {
    { "any_value", "SELECT ANY_VALUE(G) AS X FROM %1.NUMS WHERE N = 2", "A", "CHAR(1)", "CHAR(32740)" },
    { "array_agg", "SELECT CARDINALITY(ARRAY_AGG(N)) AS X FROM %1.NUMS WHERE N IS NOT NULL", "8", "BIGINT(8,0)",
        "INTEGER(4,0)" },
    { "avg", "SELECT AVG(N) AS X FROM %1.NUMS", "5", "INTEGER(4,0)", nullptr },
    { "avg", "SELECT AVG(D) AS X FROM %1.NUMS", "5.00000000000000000000000000", "DECIMAL(31,26)", nullptr },
    { "corr", "SELECT CORR(X, Y) AS X FROM %1.NUMS", "0.9988857935258642", "DOUBLE(8)", nullptr },
    { "correlation", "SELECT CORRELATION(X, Y) AS X FROM %1.NUMS", "0.9988857935258642", "DOUBLE(8)", nullptr },
    { "count", "SELECT COUNT(*) AS X FROM %1.NUMS", "9", "INTEGER(4,0)", nullptr },
    { "count", "SELECT COUNT(DISTINCT N) AS X FROM %1.NUMS", "5", "INTEGER(4,0)", nullptr },
    { "count_big", "SELECT COUNT_BIG(*) AS X FROM %1.NUMS", "9", "BIGINT(8,0)", nullptr },
    { "count_big", "SELECT COUNT_BIG(N) AS X FROM %1.NUMS", "8", "BIGINT(8,0)", nullptr },
    { "covar", "SELECT COVAR(X, Y) AS X FROM %1.NUMS", "10.5", "DOUBLE(8)", nullptr },
    { "covar_pop", "SELECT COVAR_POP(X, Y) AS X FROM %1.NUMS", "10.5", "DOUBLE(8)", nullptr },
    { "covar_samp", "SELECT COVAR_SAMP(X, Y) AS X FROM %1.NUMS", "12", "DOUBLE(8)", nullptr },
    { "covariance", "SELECT COVARIANCE(X, Y) AS X FROM %1.NUMS", "10.5", "DOUBLE(8)", nullptr },
    { "covariance_samp", "SELECT COVARIANCE_SAMP(X, Y) AS X FROM %1.NUMS", "12", "DOUBLE(8)", nullptr },
    { "grouping", "SELECT GROUPING(G) AS X FROM %1.NUMS GROUP BY ROLLUP(G) ORDER BY 1 DESC FETCH FIRST 1 ROW ONLY", "1",
        "SMALLINT(2,0)", "INTEGER(4,0)" },
    { "json_arrayagg", "SELECT JSON_ARRAYAGG(N ORDER BY N) AS X FROM %1.NUMS", "[2,4,4,4,5,5,7,9]", "CLOB(2147483647)",
        "CLOB(1048576)" },
    { "json_objectagg", "SELECT JSON_OBJECTAGG(KEY G VALUE N) AS X FROM %1.NUMS WHERE N = 2", "{\"A\":2}",
        "CLOB(2147483647)", "CLOB(1048576)" },
    { "listagg", "SELECT LISTAGG(G, ',') WITHIN GROUP (ORDER BY G) AS X FROM %1.NUMS", "A,A,A,B,B,B,B,B,B",
        "VARCHAR(4000)", "CLOB(1048576)" },
    { "median", "SELECT MEDIAN(N) AS X FROM %1.NUMS", "4.5", "DOUBLE(8)", nullptr },
    { "percentile_cont", "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY N) AS X FROM %1.NUMS", "4.5", "DOUBLE(8)",
        nullptr },
    { "percentile_disc", "SELECT PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY N) AS X FROM %1.NUMS", "4", "INTEGER(4,0)",
        nullptr },
    { "regr_avgx", "SELECT REGR_AVGX(Y, X) AS X FROM %1.NUMS", "4.5", "DOUBLE(8)", nullptr },
    { "regr_avgy", "SELECT REGR_AVGY(Y, X) AS X FROM %1.NUMS", "9.125", "DOUBLE(8)", nullptr },
    { "regr_count", "SELECT REGR_COUNT(Y, X) AS X FROM %1.NUMS", "8", "INTEGER(4,0)", nullptr },
    { "regr_icpt", "SELECT REGR_ICPT(Y, X) AS X FROM %1.NUMS", "0.125", "DOUBLE(8)", nullptr },
    { "regr_intercept", "SELECT REGR_INTERCEPT(Y, X) AS X FROM %1.NUMS", "0.125", "DOUBLE(8)", nullptr },
    { "regr_r2", "SELECT REGR_R2(Y, X) AS X FROM %1.NUMS", "0.9977728285077951", "DOUBLE(8)", nullptr },
    { "regr_slope", "SELECT REGR_SLOPE(Y, X) AS X FROM %1.NUMS", "2", "DOUBLE(8)", nullptr },
    { "regr_sxx", "SELECT REGR_SXX(Y, X) AS X FROM %1.NUMS", "42", "DOUBLE(8)", nullptr },
    { "regr_sxy", "SELECT REGR_SXY(Y, X) AS X FROM %1.NUMS", "84", "DOUBLE(8)", nullptr },
    { "regr_syy", "SELECT REGR_SYY(Y, X) AS X FROM %1.NUMS", "168.375", "DOUBLE(8)", nullptr },
    { "stddev", "SELECT STDDEV(N) AS X FROM %1.NUMS", "2", "DOUBLE(8)", nullptr },
    { "stddev_pop", "SELECT STDDEV_POP(D) AS X FROM %1.NUMS", "2", "DOUBLE(8)", nullptr },
    { "stddev_samp", "SELECT STDDEV_SAMP(N) AS X FROM %1.NUMS", "2.138089935299395", "DOUBLE(8)", nullptr },
    { "sum", "SELECT SUM(N) AS X FROM %1.NUMS", "40", "INTEGER(4,0)", nullptr },
    { "var", "SELECT VAR(N) AS X FROM %1.NUMS", "4", "DOUBLE(8)", nullptr },
    { "var_pop", "SELECT VAR_POP(N) AS X FROM %1.NUMS", "4", "DOUBLE(8)", nullptr },
    { "var_samp", "SELECT VAR_SAMP(N) AS X FROM %1.NUMS", "4.571428571428571", "DOUBLE(8)", nullptr },
    { "variance", "SELECT VARIANCE(N) AS X FROM %1.NUMS", "4", "DOUBLE(8)", nullptr },
    { "variance_samp", "SELECT VARIANCE_SAMP(N) AS X FROM %1.NUMS", "4.571428571428571", "DOUBLE(8)", nullptr },
    { "abs", "ABS(CAST(-4500.00 AS DECIMAL(6, 2)))", "4500.00", "DECIMAL(6,2)", nullptr },
    { "absval", "ABSVAL(CAST(-4500.00 AS DECIMAL(6, 2)))", "4500.00", "DECIMAL(6,2)", "DECIMAL(31,0)" },
    { "acos", "ACOS(0.9)", "0.45102681179626236", "DOUBLE(8)", nullptr },
    { "antilog", "ANTILOG(2)", "100", "DOUBLE(8)", nullptr },
    { "asin", "ASIN(0.9)", "1.1197695149986342", "DOUBLE(8)", nullptr },
    { "atan", "ATAN(0.9)", "0.7328151017865066", "DOUBLE(8)", nullptr },
    { "atan2", "ATAN2(1, 2)", "0.4636476090008061", "DOUBLE(8)", nullptr },
    { "atanh", "ATANH(0.5)", "0.5493061443340548", "DOUBLE(8)", nullptr },
    { "bigint", "BIGINT('9000000000')", "9000000000", "BIGINT(8,0)", nullptr },
    { "bitand", "BITAND(12, 10)", "8", "INTEGER(4,0)", nullptr },
    { "bitandnot", "BITANDNOT(12, 10)", "4", "INTEGER(4,0)", nullptr },
    { "bitnot", "BITNOT(12)", "-13", "INTEGER(4,0)", nullptr },
    { "bitor", "BITOR(12, 10)", "14", "INTEGER(4,0)", nullptr },
    { "bitxor", "BITXOR(12, 10)", "6", "INTEGER(4,0)", nullptr },
    { "ceil", "CEIL(3.5)", "4", "DECIMAL(2,0)", "DECIMAL(31,0)" },
    { "ceiling", "CEILING(-3.5)", "-3", "DECIMAL(2,0)", "DECIMAL(31,0)" },
    { "cos", "COS(1.5)", "0.0707372016677029", "DOUBLE(8)", nullptr },
    { "cosh", "COSH(1.5)", "2.352409615243247", "DOUBLE(8)", nullptr },
    { "cot", "COT(1.5)", "0.07091484430265245", "DOUBLE(8)", nullptr },
    { "dec", "DEC(F, 7, 2)", "2.50", "DECIMAL(7,2)", nullptr },
    { "decfloat", "DECFLOAT('1.5')", "1.5", "DECFLOAT(34)" },
    { "decfloat_format", "DECFLOAT_FORMAT('-123.45')", "-123.45", "DECFLOAT(34)", "DECIMAL(31,0)" },
    { "decimal", "DECIMAL(I, 5, 2)", "7.00", "DECIMAL(5,2)", nullptr },
    { "degrees", "DEGREES(3.1415926)", "179.99999692953102", "DOUBLE(8)", nullptr },
    { "digits", "DIGITS(DECIMAL(-12.5, 5, 2))", "01250", "CHAR(5)", nullptr },
    { "double", "DOUBLE('1.5')", "1.5", "DOUBLE(8)", nullptr },
    { "double_precision", "DOUBLE_PRECISION(2.5)", "2.5", "DOUBLE(8)", nullptr },
    { "exp", "EXP(3.453789)", "31.61997369908541", "DOUBLE(8)", nullptr },
    { "float", "FLOAT(I)", "7", "DOUBLE(8)", nullptr },
    { "floor", "FLOOR(-3.5)", "-4", "DECIMAL(2,0)", "DECIMAL(31,0)" },
    { "int", "INT('42')", "42", "INTEGER(4,0)", nullptr },
    { "integer", "INTEGER(873.726)", "873", "INTEGER(4,0)", nullptr },
    { "ln", "LN(31.62)", "3.453789831781326", "DOUBLE(8)", nullptr },
    { "log10", "LOG10(31.62)", "1.4999618655961902", "DOUBLE(8)", nullptr },
    { "mod", "MOD(5.5, 2)", "1.5", "DECIMAL(2,1)", "DECIMAL(31,0)" },
    { "mod", "MOD(-7, 3)", "-1", "INTEGER(4,0)", nullptr },
    { "multiply_alt", "MULTIPLY_ALT(1.25, 3.5)", "4.375", "DECIMAL(5,3)", "DECIMAL(31,0)" },
    { "normalize_decfloat", "NORMALIZE_DECFLOAT(DECFLOAT('2.500'))", "2.5", "DECFLOAT(34)", "DECIMAL(31,0)" },
    { "pi", "PI()", "3.141592653589793", "DOUBLE(8)", nullptr },
    { "pow", "POW(2, 3)", "8", "INTEGER(4,0)", nullptr },
    { "power", "POWER(2, 10)", "1024", "INTEGER(4,0)", nullptr },
    { "power", "POWER(2.0, 0.5)", "1.4142135623730951", "DOUBLE(8)", nullptr },
    { "radians", "RADIANS(180)", "3.141592653589793", "DOUBLE(8)", nullptr },
    { "rand", "CASE WHEN RAND() >= 0 AND RAND() < 1 AND RAND(5) = RAND(5) THEN 1 ELSE 0 END", "1", nullptr, nullptr },
    { "random", "CASE WHEN RANDOM() >= 0 AND RANDOM() < 1 THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "real", "REAL(2.5)", "2.5", "REAL(4)", nullptr },
    { "round", "ROUND(873.726, 2)", "873.730", "DECIMAL(7,3)", "DECIMAL(31,0)" },
    { "round", "ROUND(873.726, -3)", "1000.000", "DECIMAL(7,3)", "DECIMAL(31,0)" },
    { "round", "ROUND(-3.5, 0)", "-4.0", "DECIMAL(3,1)", "DECIMAL(31,0)" },
    { "sign", "SIGN(-5.5)", "-1.0", "DECIMAL(2,1)", "DECIMAL(31,0)" },
    { "sin", "SIN(1.5)", "0.9974949866040544", "DOUBLE(8)", nullptr },
    { "sinh", "SINH(1.5)", "2.1292794550948173", "DOUBLE(8)", nullptr },
    { "smallint", "SMALLINT(-3.9)", "-3", "SMALLINT(2,0)", nullptr },
    { "sqrt", "SQRT(9)", "3", "DOUBLE(8)", nullptr },
    { "tan", "TAN(1.5)", "14.101419947171719", "DOUBLE(8)", nullptr },
    { "tanh", "TANH(1.5)", "0.9051482536448664", "DOUBLE(8)", nullptr },
    { "trunc", "TRUNC(873.726, -1)", "870.000", "DECIMAL(6,3)", "DECIMAL(31,0)" },
    { "truncate", "TRUNCATE(873.726, 2)", "873.720", "DECIMAL(6,3)", "DECIMAL(31,0)" },
    { "truncate", "TRUNCATE(873.726, -3)", "0.000", "DECIMAL(6,3)", "DECIMAL(31,0)" },
    { "zoned", "ZONED(873.726, 5, 2)", "873.72", "DECIMAL(5,2)", nullptr },
    { "ascii", "ASCII('A')", "65", "INTEGER(4,0)", nullptr },
    { "base64_decode", "RAWTOHEX(BASE64_DECODE('YWJj'))", "616263", "VARCHAR(6)", "CLOB(1048576)" },
    { "base64_encode", "BASE64_ENCODE(HEXTORAW('616263'))", "YWJj", "VARCHAR(4)", "CLOB(1048576)" },
    { "binary", "RAWTOHEX(BINARY('ab', 4))", "81820000", "VARCHAR(8)", "CLOB(1048576)" },
    { "bit_length", "BIT_LENGTH(C10)", "80", "INTEGER(4,0)", nullptr },
    { "blob", "RAWTOHEX(BLOB('ab'))", "8182", "VARCHAR(4)", "CLOB(1048576)" },
    { "boolean", "CASE WHEN BOOLEAN('TRUE') AND NOT BOOLEAN(0) THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "char", "CHAR(I) || '|'", "7          |", "VARCHAR(12)" },
    { "char_length", "CHAR_LENGTH(C10)", "10", "INTEGER(4,0)", nullptr },
    { "character_length", "CHARACTER_LENGTH('abc')", "3", "INTEGER(4,0)", nullptr },
    { "chr", "CHR(65)", "A", "CHAR(1)", "CLOB(1048576)" },
    { "clob", "CLOB('abc', 2)", "ab", "CLOB(2)", "CLOB(1048576)" },
    { "concat", "CONCAT('ab', 'cd')", "abcd", "VARCHAR(4)" },
    { "concat", "CONCAT(1, 2)", "12", "VARCHAR(22)", "CLOB(1048576)" },
    { "dbclob", "DBCLOB('x')", "x", "DBCLOB(1)", "DBCLOB(1048576)" },
    { "decode", "DECODE(2, 1, 'one', 2, 'two', 'other')", "two", "VARCHAR(5)", "CLOB(1048576)" },
    { "decode", "DECODE(CAST(NULL AS INTEGER), 1, 'one', NULL, 'null', 'other')", "null", "VARCHAR(5)",
        "CLOB(1048576)" },
    // The expression computed once for all the searches: a RAND() computed
    // again for each would miss both in about a quarter of the 729 rows.
    { "decode",
        "SELECT COUNT(*) AS X FROM %1.NUMS A, %1.NUMS B, %1.NUMS C "
        "WHERE DECODE(INTEGER(RAND() * 2), 0, 'a', 1, 'b', 'none') = 'none'",
        "0", nullptr, nullptr },
    // What belongs to the statement's own level stays there: an aggregate, a
    // window function, a grouped expression (read in a subquery of its own,
    // COUNT(*) would count that subquery's one row, ROW_NUMBER() be 1 in every
    // row, and MOD(N, 2) no longer be the grouped expression).
    { "decode", "VALUES DECODE(INTEGER(RAND() * 2), 0, 'a', 1, 'a', 'none')", "a", nullptr, nullptr },
    { "decode", "SELECT DECODE(COUNT(*), 9, 'nine', 'other') AS X FROM %1.NUMS", "nine", nullptr, nullptr },
    { "decode", "SELECT DECODE(COUNT(*) + INTEGER(RAND() * 0), 9, 'nine', 'other') AS X FROM %1.NUMS", "nine", nullptr,
        nullptr },
    { "decode",
        "SELECT COUNT(*) AS X FROM (SELECT DECODE(ROW_NUMBER() OVER (ORDER BY N) + INTEGER(RAND() * 0), 1, 'first', "
        "'other') AS F FROM %1.NUMS) T WHERE F = 'first'",
        "1", nullptr, nullptr },
    { "decode",
        "SELECT COUNT(*) AS X FROM (SELECT DECODE(MOD(N, 2), 0, 'even', 'odd') AS P FROM %1.NUMS "
        "WHERE N IS NOT NULL GROUP BY MOD(N, 2)) T",
        "2", nullptr, nullptr },
    { "difference", "DIFFERENCE('CONSTRAINT', 'CONSTANT')", "4", "INTEGER(4,0)", nullptr },
    { "graphic", "GRAPHIC('ab', 4) || '!'", "ab  !", "VARG(5)", "CLOB(1048576)" },
    { "hash", "RAWTOHEX(HASH('abc', 2))", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
        "VARCHAR(64)", "CLOB(1048576)" },
    { "hash_md5", "RAWTOHEX(HASH_MD5('abc'))", "900150983CD24FB0D6963F7D28E17F72", "VARCHAR(32)", "CLOB(1048576)" },
    { "hash_sha1", "RAWTOHEX(HASH_SHA1('abc'))", "A9993E364706816ABA3E25717850C26C9CD0D89D", "VARCHAR(40)",
        "CLOB(1048576)" },
    { "hash_sha256", "RAWTOHEX(HASH_SHA256('abc'))", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
        "VARCHAR(64)", "CLOB(1048576)" },
    { "hash_sha512", "LENGTH(HASH_SHA512('abc'))", "64", "INTEGER(4,0)", nullptr },
    { "hex", "HEX('ab')", "8182", "VARCHAR(4)", "CLOB(1048576)" },
    { "hextoraw", "RAWTOHEX(HEXTORAW('ABC1'))", "ABC1", "VARCHAR(4)", "CLOB(1048576)" },
    { "insert", "INSERT('INSERTING', 4, 2, 'IS')", "INSISTING", "VARCHAR(11)", "CLOB(1048576)" },
    { "insert", "INSERT('INSERTING', 4, 0, 'IS')", "INSISERTING", "VARCHAR(11)", "CLOB(1048576)" },
    { "insert", "INSERT('INSERTING', 4, 2, '')", "INSTING", "VARCHAR(9)", "CLOB(1048576)" },
    { "instr", "INSTR('abcabc', 'c', 1, 2)", "6", "INTEGER(4,0)", nullptr },
    { "lcase", "LCASE('ABC')", "abc", "VARCHAR(3)", "CLOB(1048576)" },
    { "left", "LEFT('ABCABC', 3)", "ABC", "VARCHAR(6)", "CLOB(1048576)" },
    { "length", "LENGTH(C10)", "10", "INTEGER(4,0)", nullptr },
    { "length", "LENGTH(I)", "4", "INTEGER(4,0)", nullptr },
    { "length", "LENGTH(DT)", "4", "INTEGER(4,0)", nullptr },
    { "locate", "LOCATE('N', 'DINING')", "3", "INTEGER(4,0)", nullptr },
    { "locate", "LOCATE('N', 'DINING', 4)", "5", "INTEGER(4,0)", nullptr },
    { "locate_in_string", "LOCATE_IN_STRING('WINNING', 'IN', 1, 2)", "5", "INTEGER(4,0)", nullptr },
    { "lower", "LOWER('ABC')", "abc", "VARCHAR(3)", "CLOB(1048576)" },
    { "lpad", "LPAD('abc', 6, '*')", "***abc", "VARCHAR(6)", "CLOB(1048576)" },
    { "ltrim", "LTRIM('  ab')", "ab", "VARCHAR(4)", "CLOB(1048576)" },
    { "octet_length", "OCTET_LENGTH(C10)", "10", "INTEGER(4,0)", nullptr },
    { "overlay", "OVERLAY('INSERTING' PLACING 'IS' FROM 4 FOR 2)", "INSISTING", "VARCHAR(11)", "CLOB(1048576)" },
    { "position", "POSITION('N' IN 'DINING')", "3", "INTEGER(4,0)", nullptr },
    { "position", "POSITION(' ' IN C10)", "3", "INTEGER(4,0)", nullptr },
    { "posstr", "POSSTR('DINING', 'N')", "3", "INTEGER(4,0)", nullptr },
    { "rawtohex", "RAWTOHEX('ab')", "8182", "VARCHAR(4)", "CLOB(1048576)" },
    { "repeat", "REPEAT('abc', 2)", "abcabc", "VARCHAR(6)", "CLOB(1048576)" },
    { "replace", "REPLACE('DINING', 'N', 'VID')", "DIVIDIVIDG", "VARCHAR(18)", "CLOB(1048576)" },
    { "replace", "REPLACE('ABCXYZ', 'ABC')", "XYZ", "VARCHAR(6)", "CLOB(1048576)" },
    { "right", "RIGHT('ABCABC', 3)", "ABC", "VARCHAR(6)", "CLOB(1048576)" },
    { "rpad", "RPAD('abc', 6, '*')", "abc***", "VARCHAR(6)", "CLOB(1048576)" },
    { "rtrim", "RTRIM('ab  ') || '|'", "ab|", "VARCHAR(5)", "CLOB(1048576)" },
    { "soundex", "SOUNDEX('CONSTRAINT')", "C523", "CHAR(4)", "CLOB(1048576)" },
    { "space", "SPACE(3) || 'x'", "   x", "VARCHAR(4)", "CLOB(1048576)" },
    { "strip", "STRIP('xxabxx', B, 'x')", "ab", "VARCHAR(6)", "CLOB(1048576)" },
    { "strip", "STRIP(C10, L) || '|'", "AB        |", "VARCHAR(11)", "CLOB(1048576)" },
    { "strleft", "STRLEFT('ABCABC', 2)", "AB", "VARCHAR(6)", "CLOB(1048576)" },
    { "strpos", "STRPOS('DINING', 'N')", "3", "INTEGER(4,0)", nullptr },
    { "strright", "STRRIGHT('ABCABC', 2)", "BC", "VARCHAR(6)", "CLOB(1048576)" },
    { "substr", "SUBSTR('abcdef', 2, 3)", "bcd", "VARCHAR(3)", "CLOB(1048576)" },
    { "substring", "SUBSTRING('abcdef' FROM 0 FOR 3)", "ab", "VARCHAR(6)", "CLOB(1048576)" },
    { "substring", "SUBSTRING(C10, 3) || '|'", "        |", "VARCHAR(11)", "CLOB(1048576)" },
    { "to_clob", "TO_CLOB('abc')", "abc", "CLOB(3)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('abcdef')", "ABCDEF", "VARCHAR(6)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('Hanauma Bay', 'j', 'B')", "Hanauma jay", "VARCHAR(11)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('Hanauma Bay', 'ei', 'aa')", "Heneume Bey", "VARCHAR(11)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('Hanauma Bay', 'bA', 'Bay', '%')", "HAnAumA bA%", "VARCHAR(11)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('Hanauma Bay', 'r', 'Bu')", "Hana ma ray", "VARCHAR(11)", "CLOB(1048576)" },
    { "translate", "TRANSLATE('2024-07-04', '/', '-')", "2024/07/04", "VARCHAR(10)", "CLOB(1048576)" },
    { "translate", "TRANSLATE(C10, '*', ' ')", "AB********", "CHAR(10)", "CLOB(1048576)" },
    { "trim", "TRIM('  ab  ') || '|'", "ab|", "VARCHAR(7)", "CLOB(1048576)" },
    { "trim", "TRIM(LEADING 'x' FROM 'xxab')", "ab", "VARCHAR(4)", "CLOB(1048576)" },
    { "trim", "TRIM(TRAILING FROM C10) || '|'", "AB|", "VARCHAR(11)", "CLOB(1048576)" },
    { "ucase", "UCASE('abc')", "ABC", "VARCHAR(3)", "CLOB(1048576)" },
    { "upper", "UPPER('abc')", "ABC", "VARCHAR(3)", "CLOB(1048576)" },
    { "url_decode", "URL_DECODE('a%20b%26c')", "a b&c", "VARCHAR(9)", "CLOB(1048576)" },
    { "url_encode", "URL_ENCODE('a b&c')", "a%20b%26c", "VARCHAR(15)", "CLOB(1048576)" },
    { "varbinary", "RAWTOHEX(VARBINARY('abc', 2))", "8182", "VARCHAR(4)", "CLOB(1048576)" },
    { "varchar", "VARCHAR(C10) || '|'", "AB        |", "VARCHAR(11)" },
    { "vargraphic", "VARGRAPHIC('abc', 2)", "ab", "VARG(2)", "CLOB(1048576)" },
    { "regexp_count", "REGEXP_COUNT('Steven Jones and Stephen Smith are the best players', 'Ste(v|ph)en')", "2",
        "INTEGER(4,0)", nullptr },
    { "regexp_instr", "REGEXP_INSTR('Steven Jones and Stephen Smith are the best players', 'Ste(v|ph)en', 1, 2)", "18",
        "INTEGER(4,0)", nullptr },
    { "regexp_instr", "REGEXP_INSTR('Steven Jones and Stephen Smith are the best players', 'Ste(v|ph)en', 1, 2, 1)",
        "25", "INTEGER(4,0)", nullptr },
    { "regexp_like", "CASE WHEN REGEXP_LIKE('ABC', 'b', 'i') THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "regexp_like", "CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', 'a.b') THEN 1 ELSE 0 END", "0", "INTEGER(4,0)",
        nullptr },
    { "regexp_replace", "REGEXP_REPLACE('a1b2c3', '[0-9]', 'x')", "axbxcx", "VARCHAR(6)", "CLOB(1048576)" },
    { "regexp_replace", "REGEXP_REPLACE('a1b2c3', '[0-9]', 'x', 1, 2)", "a1bxc3", "VARCHAR(6)", "CLOB(1048576)" },
    { "regexp_replace", "REGEXP_REPLACE('Steven Jones', '(Ste)(v)en', '$1phen')", "Stephen Jones", "VARCHAR(12)",
        "CLOB(1048576)" },
    { "regexp_replace", "REGEXP_REPLACE('ABC abc', 'b', '*', 1, 0, 'i')", "A*C a*c", "VARCHAR(7)", "CLOB(1048576)" },
    { "regexp_substr", "REGEXP_SUBSTR('Steven Jones and Stephen Smith are the best players', 'Ste(v|ph)en', 1, 2)",
        "Stephen", "VARCHAR(51)", "CLOB(1048576)" },
    { "regexp_substr", "REGEXP_SUBSTR('Steven Jones and Stephen Smith', 'Ste(v|ph)en', 1, 2, 'c', 1)", "ph",
        "VARCHAR(30)", "CLOB(1048576)" },
    { "json_array", "JSON_ARRAY(1, 'a', NULL)", "[1,\"a\"]", "CLOB(2147483647)", "JSON(0)" },
    { "json_array", "JSON_ARRAY(1, NULL NULL ON NULL)", "[1,null]", "CLOB(2147483647)", "JSON(0)" },
    { "json_array", "JSON_ARRAY((SELECT N FROM %1.NUMS WHERE N < 5 ORDER BY N))", "[2,4,4,4]", "CLOB(2147483647)",
        "JSON(0)" },
    { "json_object", "JSON_OBJECT(KEY 'a' VALUE 1, 'b' VALUE JSON_ARRAY(2, 3))", "{\"a\":1,\"b\":[2,3]}",
        "CLOB(2147483647)", "CLOB(1048576)" },
    { "json_query", "JSON_QUERY('{\"a\":[1,2]}', '$.a')", "[1,2]", "CLOB(2147483647)", "CLOB(1048576)" },
    { "json_query", "JSON_QUERY('{\"a\":[1,2]}', '$.a[*]' WITH WRAPPER)", "[1,2]", "CLOB(2147483647)",
        "CLOB(1048576)" },
    { "json_query", "JSON_QUERY('{\"a\":\"x\"}', '$.a' OMIT QUOTES)", "x", "CLOB(2147483647)", "CLOB(1048576)" },
    { "json_value", "JSON_VALUE('{\"a\":1}', '$.a')", "1", "CLOB(2147483647)", "CLOB(1048576)" },
    { "coalesce", "COALESCE(NULL, 2)", "2", "INTEGER(4,0)", nullptr },
    { "ifnull", "IFNULL(NULL, 2)", "2", "INTEGER(4,0)", nullptr },
    { "nvl", "NVL(NULL, NULL, 3)", "3", "INTEGER(4,0)", nullptr },
    { "value", "VALUE(NULL, 2)", "2", "INTEGER(4,0)", nullptr },
    { "nullif", "NULLIF(1, 1)", nullptr, "INTEGER(4,0)", nullptr },
    { "greatest", "GREATEST(1, 5, 3)", "5", "INTEGER(4,0)", nullptr },
    { "least", "LEAST(4, 2, 3)", "2", "INTEGER(4,0)", nullptr },
    { "max", "MAX(1, 5, 3)", "5", "INTEGER(4,0)", nullptr },
    { "max", "MAX(1, NULL)", nullptr, "INTEGER(4,0)", nullptr },
    { "min", "MIN('b', 'a')", "a", "VARCHAR(1)", "CLOB(1048576)" },
    { "cardinality", "CARDINALITY(ARRAY[1, 2, 3])", "3", "BIGINT(8,0)", "INTEGER(4,0)" },
    { "trim_array", "CARDINALITY(TRIM_ARRAY(ARRAY[1, 2, 3], 1))", "2", "BIGINT(8,0)", "INTEGER(4,0)" },
    { "array_trim", "CARDINALITY(ARRAY_TRIM(ARRAY[1, 2, 3], 1))", "2", "BIGINT(8,0)", "INTEGER(4,0)" },
    { "land", "CASE WHEN LAND(TRUE, FALSE) THEN 1 ELSE 0 END", "0", "INTEGER(4,0)", nullptr },
    { "lor", "CASE WHEN LOR(TRUE, FALSE) THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "xor", "CASE WHEN XOR(TRUE, TRUE, TRUE) THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "lnot", "CASE WHEN LNOT(FALSE) THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "raise_error", "CASE WHEN K = 1 THEN RAISE_ERROR('70001', 'boom') END", "SQL0438 boom", nullptr, nullptr },
    { "database", "CASE WHEN DATABASE() = CURRENT SERVER THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "table_name", "TABLE_NAME('EMPLOYEE', 'CORPDATA')", "EMPLOYEE", "VARCHAR(128)", "CLOB(1048576)" },
    { "table_schema", "TABLE_SCHEMA('EMPLOYEE', 'CORPDATA')", "CORPDATA", "VARCHAR(128)", "CLOB(1048576)" },
    { "base_table", "SELECT BASE_TABLE_NAME AS X FROM TABLE(SYSIBM.BASE_TABLE('CORPDATA', 'EMPLOYEE')) B", "EMPLOYEE",
        "VARCHAR(128)", "CLOB(1048576)" },
    { "identity_val_local", "IDENTITY_VAL_LOCAL()", "1", nullptr, nullptr },
    { "generate_unique", "LENGTH(GENERATE_UNIQUE())", "13", nullptr, nullptr },
    { "generate_unique_binary", "LENGTH(GENERATE_UNIQUE_BINARY())", "16", nullptr, nullptr },
    { "generate_uuid", "LENGTH(GENERATE_UUID())", "36", "INTEGER(4,0)", nullptr },
    { "generate_uuid_binary", "LENGTH(GENERATE_UUID_BINARY())", "16", "INTEGER(4,0)", nullptr },
    { "add_days", "ADD_DAYS(DATE('2024-02-28'), 2)", "2024-03-01", "DATE(4)", nullptr },
    { "add_hours", "ADD_HOURS(TIMESTAMP('2024-02-28-23.00.00'), 2)", "2024-02-29 01:00:00", "TIMESTMP(10)", nullptr },
    { "add_minutes", "ADD_MINUTES(TIME('23.50.00'), 20)", "00:10:00", "TIME(3)", nullptr },
    { "add_months", "ADD_MONTHS(DATE('2000-01-31'), 1)", "2000-02-29", "DATE(4)", nullptr },
    { "add_seconds", "ADD_SECONDS(TIMESTAMP('2024-07-04-10.00.00'), 1.5)", "2024-07-04 10:00:01.5", "TIMESTMP(10)",
        nullptr },
    { "add_years", "ADD_YEARS(DATE('2020-02-29'), 1)", "2021-02-28", "DATE(4)", nullptr },
    { "curdate", "CASE WHEN CURDATE() = CURRENT DATE THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "curtime", "CASE WHEN CURTIME() = CURRENT TIME THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "now", "CASE WHEN NOW() = CURRENT TIMESTAMP THEN 1 ELSE 0 END", "1", "INTEGER(4,0)", nullptr },
    { "date", "DATE('2024-07-04')", "2024-07-04", "DATE(4)", nullptr },
    { "day", "DAY(DT)", "4", "INTEGER(4,0)", nullptr },
    { "dayname", "DAYNAME(DT)", "Thursday", "VARCHAR(100)", "CLOB(1048576)" },
    { "dayofmonth", "DAYOFMONTH(DT)", "4", "INTEGER(4,0)", nullptr },
    { "dayofweek", "DAYOFWEEK(DT)", "5", "INTEGER(4,0)", nullptr },
    { "dayofweek_iso", "DAYOFWEEK_ISO(DT)", "4", "INTEGER(4,0)", nullptr },
    { "dayofyear", "DAYOFYEAR(DT)", "186", "INTEGER(4,0)", nullptr },
    { "days", "DAYS('0001-01-02')", "2", "INTEGER(4,0)", nullptr },
    { "extract", "EXTRACT(YEAR FROM DT)", "2024", "INTEGER(4,0)", nullptr },
    { "extract", "EXTRACT(SECOND FROM TS)", "12.123456", "DECIMAL(8,6)", "DECIMAL(31,0)" },
    { "first_day", "FIRST_DAY(DATE('2024-02-10'))", "2024-02-01", "DATE(4)", nullptr },
    { "hour", "HOUR(TS)", "10", "INTEGER(4,0)", nullptr },
    { "julian_day", "JULIAN_DAY('1998-01-01')", "2450815", "INTEGER(4,0)", nullptr },
    { "julian_day", "JULIAN_DAY(DT)", "2460496", "INTEGER(4,0)", nullptr },
    { "last_day", "LAST_DAY(DATE('2024-02-10'))", "2024-02-29", "DATE(4)", nullptr },
    { "microsecond", "MICROSECOND(TS)", "123456", "INTEGER(4,0)", nullptr },
    { "midnight_seconds", "MIDNIGHT_SECONDS(TM)", "36672", "INTEGER(4,0)", nullptr },
    { "minute", "MINUTE(TS)", "11", "INTEGER(4,0)", nullptr },
    { "month", "MONTH(DT)", "7", "INTEGER(4,0)", nullptr },
    { "monthname", "MONTHNAME(DT)", "July", "VARCHAR(100)", "CLOB(1048576)" },
    { "months_between", "MONTHS_BETWEEN('2005-02-02', '2005-01-01')", "1.032258064516129", "DECIMAL(31,15)",
        "DECIMAL(31,0)" },
    { "months_between", "MONTHS_BETWEEN('2007-11-01-09.00.00.00000', '2007-12-07-14.30.12.12345')",
        "-1.200945386592741", "DECIMAL(31,15)", "DECIMAL(31,0)" },
    { "months_between", "MONTHS_BETWEEN('2007-02-28', '2007-01-31')", "1.000000000000000", "DECIMAL(31,15)",
        "DECIMAL(31,0)" },
    { "next_day", "NEXT_DAY('2007-04-24-09.20.00.000000', 'TUESDAY')", "2007-05-01 09:20:00", "TIMESTMP(10)", nullptr },
    { "next_day", "NEXT_DAY(DATE('2024-07-04'), 'MON')", "2024-07-08 00:00:00", "TIMESTMP(10)", nullptr },
    { "quarter", "QUARTER(DT)", "3", "INTEGER(4,0)", nullptr },
    { "round_timestamp", "ROUND_TIMESTAMP('2000-03-14-17.30.00', 'YYYY')", "2000-01-01 00:00:00", "TIMESTMP(10)",
        nullptr },
    { "round_timestamp", "ROUND_TIMESTAMP(TIMESTAMP('2024-07-04-10.40.00'), 'HH')", "2024-07-04 11:00:00",
        "TIMESTMP(10)", nullptr },
    { "second", "SECOND(TS)", "12", "INTEGER(4,0)", nullptr },
    { "time", "TIME('10.11.12')", "10:11:12", "TIME(3)", nullptr },
    { "timestamp", "TIMESTAMP('2024-07-04-10.11.12')", "2024-07-04 10:11:12", "TIMESTMP(10)", nullptr },
    { "timestamp_format", "TIMESTAMP_FORMAT('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')", "1999-12-31 23:59:59",
        "TIMESTMP(10)", nullptr },
    { "timestamp_iso", "TIMESTAMP_ISO(DATE('2024-07-04'))", "2024-07-04 00:00:00", "TIMESTMP(10)", nullptr },
    { "timestampdiff", "TIMESTAMPDIFF(2, CHAR(TIMESTAMP('2024-01-01-00.00.10') - TIMESTAMP('2024-01-01-00.00.00')))",
        "10", "INTEGER(4,0)", nullptr },
    { "timestampdiff_big",
        "TIMESTAMPDIFF_BIG(1, CHAR(TIMESTAMP('2024-01-02-00.00.00') - TIMESTAMP('2024-01-01-00.00.00')))",
        "86400000000", "BIGINT(8,0)", nullptr },
    { "to_char", "TO_CHAR(TS, 'YYYY-MM-DD')", "2024-07-04", "VARCHAR(255)", "CLOB(1048576)" },
    { "to_date", "TO_DATE('1999-12-31', 'YYYY-MM-DD')", "1999-12-31 00:00:00", "TIMESTMP(10)", nullptr },
    { "to_number", "TO_NUMBER('1,234.5', '9,999.9')", "1234.5", "DECFLOAT(34)", "DECIMAL(31,0)" },
    { "to_timestamp", "TO_TIMESTAMP('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')", "1999-12-31 23:59:59",
        "TIMESTMP(10)", nullptr },
    { "trunc_timestamp", "TRUNC_TIMESTAMP('2000-03-14-17.30.00', 'YYYY')", "2000-01-01 00:00:00", "TIMESTMP(10)",
        nullptr },
    { "varchar_format", "VARCHAR_FORMAT(TS, 'YYYY-MM-DD HH24:MI:SS')", "2024-07-04 10:11:12", "VARCHAR(255)",
        "CLOB(1048576)" },
    { "week", "WEEK(DT)", "27", "INTEGER(4,0)", nullptr },
    { "week_iso", "WEEK_ISO(DT)", "27", "INTEGER(4,0)", nullptr },
    { "year", "YEAR(DT)", "2024", "INTEGER(4,0)", nullptr },
    { "delimit_name", "QSYS2.DELIMIT_NAME('abc')", "\"abc\"", "VARCHAR(258)", "CLOB(1048576)" },
    { "delimit_name", "QSYS2.DELIMIT_NAME('ABC')", "ABC", "VARCHAR(258)", "CLOB(1048576)" },
    { "object_statistics",
        "SELECT COUNT(*) AS X FROM TABLE(QSYS2.OBJECT_STATISTICS('%1', '*FILE')) S WHERE OBJNAME = 'NUMS'", "1",
        nullptr, nullptr },
    { "active_job_info",
        "SELECT COUNT(*) AS X FROM TABLE(QSYS2.ACTIVE_JOB_INFO()) J WHERE JOB_NAME = (SELECT JOB_NAME FROM "
        "TABLE(QSYS2.ACTIVE_JOB_INFO()) A FETCH FIRST 1 ROW ONLY)",
        "1", nullptr, nullptr },
    { "qcmdexc", "CURRENT_SETTING('lock_timeout')", "30s", nullptr, nullptr,
        "CALL QSYS2.QCMDEXC('CHGJOB DFTWAIT(30)')" },
    { "joblog_info", "SELECT MESSAGE_TEXT AS X FROM TABLE(QSYS2.JOBLOG_INFO('*')) J WHERE MESSAGE_ID = 'CPF8A01'",
        "hello there", nullptr, nullptr, "CALL QSYS2.QCMDEXC('SNDMSG MSG(''hello there'') TOUSR(*SYSOPR)')" },
};

// The fixture holds a library of its own. SetUp fills that library with the tables the examples
// read, entries() reads the list from the server, and exampleQuery turns an example row into the
// statement that is run.
class DevhostBuiltinsTest : public DevhostLibraryTest
{
protected:
    DevhostBuiltinsTest()
        : DevhostLibraryTest("BIF")
    {
    }
    // SetUp creates three tables. T holds one row with a column per type: C10 'AB' padded to ten
    // characters, DT 2024-07-04 (the Thursday DAYNAME reads), and TS with six fraction digits.
    // NUMS holds nine rows. IDT holds one identity row, which the IDENTITY_VAL_LOCAL() row reads
    // back as 1.
    void SetUp() override
    {
        // The base class's SetUp runs first. It can skip the test or fail it, and in both cases it
        // leaves no library or connection to use.
        DevhostLibraryTest::SetUp();
        // An ASSERT or a skip in the base SetUp only returns from that function. Without this
        // check the tables below would be created regardless.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The statements run in order, and one message shows the first failure. In NUMS, N is 2,
        // 4, 4, 4, 5, 5, 7, 9 and NULL. That gives SUM 40, COUNT(*) 9, COUNT(N) 8, AVG 5,
        // COUNT(DISTINCT N) 5 and MEDIAN 4.5. G holds A three times and B six times, so LISTAGG
        // reads "A,A,A,B,B,B,B,B,B". X runs from 1 to 8, with Y being 2X except at 3 and 6, which
        // gives REGR_SLOPE 2.
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE TABLE %1.T (K INTEGER, S SMALLINT, I INTEGER, B BIGINT, D52 DECIMAL(5, 2), "
                "D113 DECIMAL(11, 3), F DOUBLE, C10 CHAR(10), V10 VARCHAR(10), DT DATE, TS TIMESTAMP, TM TIME)"),
            lib("INSERT INTO %1.T VALUES (1, -3, 7, 9000000000, 873.72, 873.726, 2.5, 'AB', 'ab', '2024-07-04', "
                "'2024-07-04-10.11.12.123456', '10.11.12')"),
            lib("CREATE TABLE %1.NUMS (N INTEGER, X DOUBLE, Y DOUBLE, D DECIMAL(7, 2), G CHAR(1))"),
            lib("INSERT INTO %1.NUMS VALUES (2, 1, 2, 2.00, 'A'), (4, 2, 4, 4.00, 'A'), (4, 3, 6.5, 4.00, 'A'), "
                "(4, 4, 8, 4.00, 'B'), (5, 5, 10, 5.00, 'B'), (5, 6, 12.5, 5.00, 'B'), (7, 7, 14, 7.00, 'B'), "
                "(9, 8, 16, 9.00, 'B'), (NULL, NULL, NULL, NULL, 'B')"),
            lib("CREATE TABLE %1.IDT (ID INTEGER GENERATED ALWAYS AS IDENTITY, V INTEGER)"),
            lib("INSERT INTO %1.IDT (V) VALUES (5)"),
        })) << m_db->lastError().toStdString();
    }

    // The list's entries (name: how it is kept), read from the server.
    QMap<QString, QString> entries(const char *columns = "HOW")
    {
        // The map is keyed by NAME. If a name came back on two rows, QMap::insert would keep the
        // later row's value.
        QMap<QString, QString> out;
        for (const auto &row :
            m_db->query(QStringLiteral("SELECT NAME, %1 FROM QSYS.DB2_BUILTIN_NAMES").arg(QLatin1String(columns))))
            out.insert(row.value(0).toString(), row.value(1).toString());
        return out;
    }

    // Builds the statement that one example row runs. The same text is then reused as the body of
    // that example's view.
    QString exampleQuery(const Example &e) const
    {
        // The prefix test below runs on the text after the library is filled in, so a %1 inside a
        // SELECT does not change which branch is taken.
        const QString sql = lib(e.sql);
        // A row already written as a whole query must name its single column X, which makes it the
        // first column that SYSCOLUMNS reports for the view.
        return sql.startsWith(QLatin1String("SELECT ")) || sql.startsWith(QLatin1String("VALUES "))
            ? sql
            : QStringLiteral("SELECT %1 AS X FROM %2.T").arg(sql, m_lib);
    }
};

// Values equal as IBM's page gives them: a DOUBLE to 12 significant digits
// (the host's and PostgreSQL's mathematical libraries differ in the last).
bool sameValue(const QString &got, const QString &want, bool isDouble)
{
    // Any result that is not a DOUBLE must match its text exactly. A DOUBLE whose text matches
    // exactly also returns true here, without being parsed.
    if (!isDouble || got == want)
        return got == want;
    // Both parse flags must be set. Error text or an empty string therefore never counts as equal
    // to a number.
    bool a = false, b = false;
    const double x = got.toDouble(&a), y = want.toDouble(&b);
    // The tolerance is relative to IBM's value, with a floor of 1e-12. For example,
    // 179.99999692953102 allows a difference of about 1.8e-10, while 0.0707372016677029 allows
    // 1e-12.
    return a && b && std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(y));
}

} // namespace

// Every entry the stand-in keeps answers its page's examples; the result
// types are read back through QSYS2.SYSCOLUMNS of a view over each.
TEST_F(DevhostBuiltinsTest, EveryEntryKeptAnswersTheExamplesOfItsPage)
{
    // The HOW of every entry, read once and checked against all the example rows.
    const QMap<QString, QString> how = entries();
    // This guard stops an empty or failed read from making both checks below pass with nothing in
    // them.
    ASSERT_GT(how.size(), 300) << m_db->lastError().toStdString();
    // Names that have at least one example row; the loop over the list below checks against this
    // set.
    QSet<QString> exampled;
    for (const Example &e : kExamples) {
        const QString name = QString::fromLatin1(e.name);
        exampled.insert(name);
        // A name missing from the list reads as an empty string, which fails here and shows empty
        // inside the parentheses.
        EXPECT_TRUE(how.value(name) == QLatin1String("stand-in") || how.value(name) == QLatin1String("postgresql"))
            << e.name << ": an example of an entry the list does not keep (" << how.value(name).toStdString() << ")";
    }
    // Entries the list keeps, collected from the server's side, that no row of kExamples names.
    QStringList unexampled;
    for (auto it = how.cbegin(); it != how.cend(); ++it)
        if ((it.value() == QLatin1String("stand-in") || it.value() == QLatin1String("postgresql"))
            && !exampled.contains(it.key()))
            unexampled << it.key();
    EXPECT_TRUE(unexampled.isEmpty()) << "kept without an example from IBM's page: "
                                      << unexampled.join(QLatin1String(", ")).toStdString();

    // Maps each view name to the index of its example row, so the types read back later can be
    // matched to the row that expects them.
    QMap<QString, int> views;
    // The index gives each view a unique name, V0, V1 and so on, even when several rows share a
    // function name.
    for (int i = 0; i < int(std::size(kExamples)); ++i) {
        const Example &e = kExamples[i];
        const QString query = exampleQuery(e);
        const std::string row = std::string(e.name) + ": " + query.toStdString();
        // Because this is an ASSERT, a failed earlier statement stops the whole test rather than
        // just this row.
        if (e.before) {
            ASSERT_TRUE(m_db->exec(lib(e.before))) << row << ": " << m_db->lastError().toStdString();
        }
        // want is only read after e.value has been checked. A nullptr value takes the NULL branch
        // below.
        const QString want = QString::fromLatin1(e.value);
        const auto rows = m_db->query(query);
        // An expected error ends the row here, before any view is made. The raise_error row also
        // has no type.
        if (e.value && want.startsWith(QLatin1String("SQL"))) {
            EXPECT_TRUE(rows.isEmpty() && m_db->lastError().contains(want))
                << row << ": " << m_db->lastError().toStdString();
            continue;
        }
        // A row that does not return exactly one row is reported and skipped, and no view is made
        // for it, so its type is not checked either.
        if (rows.size() != 1) {
            ADD_FAILURE() << row << ": " << rows.size() << " rows, " << m_db->lastError().toStdString();
            continue;
        }
        // The single column of the single row. An invalid QVariant here stands for SQL NULL, as
        // the branch below expects.
        const QVariant got = rows[0].value(0);
        if (!e.value)
            EXPECT_FALSE(got.isValid()) << row << ": " << got.toString().toStdString() << " for NULL";
        else
            EXPECT_TRUE(sameValue(got.toString(), want, e.type && QByteArray(e.type).startsWith("DOUBLE")))
                << row << ": " << got.toString().toStdString() << " for " << e.value;
        // Only rows with a type get a view. If the CREATE VIEW fails, the view stays in the map
        // and reads back as an empty type, which gives a second failure for the same row.
        if (e.type) {
            const QString view = QStringLiteral("V%1").arg(i);
            EXPECT_TRUE(m_db->exec(QStringLiteral("CREATE VIEW %1.%2 AS %3").arg(m_lib, view, query)))
                << row << ": " << m_db->lastError().toStdString();
            views.insert(view, i);
        }
    }
    // Builds a type text for the first column of each table in the library, such as
    // "DECIMAL(6,2)". DATA_TYPE gives the name and LENGTH the size; DECFLOAT uses
    // NUMERIC_PRECISION instead, giving DECFLOAT(34). COALESCE drops the scale when it is NULL,
    // giving "DOUBLE(8)". T, NUMS and IDT also show up here, but the loop below looks up views
    // only.
    QMap<QString, QString> types;
    for (const auto &r : m_db->query(lib("SELECT TABLE_NAME, TRIM(DATA_TYPE) || '(' || "
                                         "CASE WHEN DATA_TYPE = 'DECFLOAT' THEN NUMERIC_PRECISION ELSE LENGTH END || "
                                         "COALESCE(',' || NUMERIC_SCALE, '') || ')' FROM QSYS2.SYSCOLUMNS "
                                         "WHERE TABLE_SCHEMA = '%1' AND ORDINAL_POSITION = 1")))
        types.insert(r.value(0).toString().trimmed(), r.value(1).toString());
    // A view that SYSCOLUMNS does not list reads as an empty string and fails.
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        const Example &e = kExamples[it.value()];
        EXPECT_EQ(types.value(it.key()), QString::fromLatin1(e.standIn ? e.standIn : e.type))
            << e.name << ": " << e.sql << (e.standIn ? " (not kept: IBM's page gives " : "")
            << (e.standIn ? e.type : "") << (e.standIn ? ")" : "");
    }
}

// The list against PostgreSQL's functions as the server has them: every
// PostgreSQL function of a name the stand-in keeps that a DB2 statement's
// arguments can reach (numbers, strings, dates, times, timestamps, binary
// strings, booleans, any type) has SYSIBM's of the same argument types before
// it on every user's path, or is one the list names as computing IBM's value
// (AVG of a DOUBLE); every entry not kept has its stand-in of its name, which
// every call of the name finds.
TEST_F(DevhostBuiltinsTest, NoNameOfTheListIsLeftToPostgreSQLsMeaning)
{
    const auto reached = m_db->query(QStringLiteral(
        "SELECT B.NAME || ': ' || CAST(CAST(P.OID AS REGPROCEDURE) AS VARCHAR(200)) "
        "FROM QSYS.DB2_BUILTIN_NAMES B JOIN PG_CATALOG.PG_PROC P ON P.PRONAME = B.NAME "
        "AND P.PRONAMESPACE = CAST('pg_catalog' AS REGNAMESPACE) "
        "AND P.PROKIND = CASE B.KIND WHEN 'aggregate' THEN 'a' WHEN 'procedure' THEN 'p' ELSE 'f' END "
        "WHERE B.HOW = 'stand-in' "
        "AND NOT EXISTS (SELECT 1 FROM UNNEST(CAST(P.PROARGTYPES AS OID[])) A(T) WHERE A.T NOT IN "
        "(CAST('int2' AS REGTYPE), CAST('int4' AS REGTYPE), CAST('int8' AS REGTYPE), CAST('numeric' AS REGTYPE), "
        "CAST('float4' AS REGTYPE), CAST('float8' AS REGTYPE), CAST('text' AS REGTYPE), CAST('varchar' AS REGTYPE), "
        "CAST('bpchar' AS REGTYPE), CAST('date' AS REGTYPE), CAST('time' AS REGTYPE), "
        "CAST('timestamp' AS REGTYPE), CAST('timestamptz' AS REGTYPE), CAST('bytea' AS REGTYPE), "
        "CAST('bool' AS REGTYPE), CAST('\"any\"' AS REGTYPE), CAST('anyelement' AS REGTYPE), "
        "CAST('anycompatible' AS REGTYPE), CAST('anynonarray' AS REGTYPE), "
        "CAST('anycompatiblenonarray' AS REGTYPE), CAST('unknown' AS REGTYPE))) "
        "AND P.OID NOT IN (SELECT C.CASTFUNC FROM PG_CATALOG.PG_CAST C WHERE C.CASTSOURCE = C.CASTTARGET) "
        "AND NOT CAST(CAST(P.OID AS REGPROCEDURE) AS VARCHAR(200)) = ANY (B.POSTGRESQL_FORMS) "
        "AND NOT EXISTS (SELECT 1 FROM PG_CATALOG.PG_PROC S WHERE S.PRONAME = B.NAME "
        "AND S.PRONAMESPACE = CAST(LOWER(B.LIBRARY) AS REGNAMESPACE) AND S.PROKIND = P.PROKIND "
        "AND S.PROARGTYPES = P.PROARGTYPES) ORDER BY 1"));
    // The message shows the last error, and each row left over is reported separately below.
    EXPECT_TRUE(reached.isEmpty()) << m_db->lastError().toStdString();
    // One failure per reachable function, naming its full signature, so that a single run lists
    // every such function.
    for (const auto &r : reached)
        ADD_FAILURE() << "PostgreSQL's function under a host's name: " << r.value(0).toString().toStdString();
    // Every refused entry must have either a function or a relation with its exact name in its
    // library's schema, lowercased. A relation covers views; kind does not matter here.
    const auto unfound
        = m_db->query(QStringLiteral("SELECT B.NAME FROM QSYS.DB2_BUILTIN_NAMES B WHERE B.HOW = 'refused' "
                                     "AND NOT EXISTS (SELECT 1 FROM PG_CATALOG.PG_PROC P WHERE P.PRONAME = B.NAME "
                                     "AND P.PRONAMESPACE = CAST(LOWER(B.LIBRARY) AS REGNAMESPACE)) "
                                     "AND NOT EXISTS (SELECT 1 FROM PG_CATALOG.PG_CLASS C WHERE C.RELNAME = B.NAME "
                                     "AND C.RELNAMESPACE = CAST(LOWER(B.LIBRARY) AS REGNAMESPACE))"));
    // The message carries the last error, and the entries found are each reported below.
    EXPECT_TRUE(unfound.isEmpty()) << m_db->lastError().toStdString();
    for (const auto &r : unfound)
        ADD_FAILURE() << "refused with no stand-in of its name: " << r.value(0).toString().toStdString();
}

// Every entry the stand-in does not keep is refused in the host's words with
// the list's reason, called as its kind is (a function in a query, an
// aggregate over rows, a table function in FROM, a procedure by CALL, a view
// read), whatever its arguments; a statement over no rows, a view, an SQL
// routine's statement and PostgreSQL's own function of the name are refused alike,
// and so are the XML functions' forms PostgreSQL's grammar would read its own way.
TEST_F(DevhostBuiltinsTest, EveryEntryNotKeptIsRefusedInTheHostsWords)
{
    // Each row holds name, kind, library and reason. The reason must appear in each refusal's
    // text.
    const auto refused = m_db->query(
        QStringLiteral("SELECT NAME, KIND, LIBRARY, REASON FROM QSYS.DB2_BUILTIN_NAMES WHERE HOW = 'refused'"));
    // This guard stops an empty or failed read from letting every check below pass with nothing in
    // them.
    ASSERT_GT(refused.size(), 50) << m_db->lastError().toStdString();
    // The statement must fail with SQLSTATE 42601. Its text must contain the SQL0104 wording with
    // the name in upper case, and must also contain the list's reason anywhere in it.
    const auto refusedAs = [this](const QString &sql, const QString &name, const QString &reason) {
        EXPECT_FALSE(m_db->exec(sql)) << sql.toStdString();
        const QString error = m_db->lastError();
        EXPECT_EQ(stateOf(error), QStringLiteral("42601")) << sql.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("SQL0104 Token %1 was not valid. This host does not keep ").arg(name))
            && error.contains(reason))
            << sql.toStdString() << ": " << error.toStdString();
    };
    for (const auto &r : refused) {
        // The name is upper-cased to match the token that the refusal names.
        const QString name = r.value(0).toString().toUpper(), kind = r.value(1).toString();
        // SYSIBM entries are called without a qualifier, as a statement finds them by its path.
        // Any other entry is called as LIBRARY.NAME, with the library trimmed.
        const QString qualified = r.value(2).toString().trimmed() == QLatin1String("SYSIBM")
            ? name
            : r.value(2).toString().trimmed() + QLatin1Char('.') + name;
        // The text that the refusal must carry for this entry.
        const QString reason = r.value(3).toString();
        QStringList statements;
        // How each kind is called. An aggregate runs over V10 of T, a table function in FROM
        // TABLE(), and a procedure both with one argument and with none. A view is read with
        // SELECT *. Anything else is called with one, zero and three arguments of mixed types, the
        // last over no rows, so the refusal must come before any row is evaluated.
        if (kind == QLatin1String("aggregate"))
            statements << lib("SELECT %2(V10) FROM %1.T").arg(qualified);
        else if (kind == QLatin1String("table"))
            statements << lib("SELECT * FROM TABLE(%2('x')) AS X").arg(qualified);
        else if (kind == QLatin1String("procedure"))
            statements << QStringLiteral("CALL %1('x')").arg(qualified) << QStringLiteral("CALL %1()").arg(qualified);
        else if (kind == QLatin1String("view"))
            statements << QStringLiteral("SELECT * FROM %1").arg(qualified);
        else
            statements << QStringLiteral("VALUES %1('x')").arg(qualified)
                       << QStringLiteral("VALUES %1()").arg(qualified)
                       << lib("SELECT %2(V10, 1, DT) FROM %1.T WHERE 1 = 0").arg(qualified);
        // Each statement is checked on its own, so one entry can fail several times.
        for (const QString &sql : statements)
            refusedAs(sql, name, reason);
    }
    // The reasons that the statements below are checked against.
    const QString encryption = QStringLiteral("it keeps no encrypted values and no encryption password");
    const QString xml = QStringLiteral("it keeps no XML values");
    // Creating the view must already be refused; a refusal that waited until the view is read
    // would fail here.
    refusedAs(
        lib("CREATE VIEW %1.VE AS SELECT ENCRYPT_AES(V10) AS E FROM %1.T"), QStringLiteral("ENCRYPT_AES"), encryption);
    // An SQL function's body that names ENCRYPT_AES must still be created. The refusal is then
    // checked when the function is called.
    ASSERT_TRUE(
        m_db->exec(lib("CREATE FUNCTION %1.FE(X VARCHAR(10)) RETURNS VARCHAR(100) LANGUAGE SQL RETURN ENCRYPT_AES(X)")))
        << m_db->lastError().toStdString();
    // The refusal must come from inside the SQL routine's statement, yet still name ENCRYPT_AES.
    refusedAs(lib("VALUES %1.FE('x')"), QStringLiteral("ENCRYPT_AES"), encryption);
    // XMLSERIALIZE and XMLELEMENT are written the way PostgreSQL's grammar also accepts. The
    // refusal must name the outer one.
    refusedAs(QStringLiteral("VALUES XMLSERIALIZE(XMLELEMENT(NAME \"Emp\", 'Haas') AS CLOB)"),
        QStringLiteral("XMLSERIALIZE"), xml);
    refusedAs(QStringLiteral("VALUES XMLCOMMENT('a comment')"), QStringLiteral("XMLCOMMENT"), xml);
    // An XMLTABLE in FROM must be refused as XMLTABLE, even though it contains XMLPARSE.
    refusedAs(lib("SELECT X.A FROM XMLTABLE('/a' PASSING XMLPARSE(DOCUMENT '<a/>') COLUMNS A INTEGER PATH '.') AS X"),
        QStringLiteral("XMLTABLE"), xml);
    // An aggregate over XMLELEMENT must be refused as XMLAGG.
    refusedAs(lib("SELECT XMLAGG(XMLELEMENT(NAME \"x\", V10)) FROM %1.T"), QStringLiteral("XMLAGG"), xml);
}

// QSYS2.QCMDEXC runs a command string of its own length, or of the length
// given, as QSYS.QCMDEXC does, in the caller's unit of work and path; a
// command the host refuses fails with its CPF message.
TEST_F(DevhostBuiltinsTest, QSYS2sQCMDEXCRunsACommandAsQSYSsDoes)
{
    // Reads lock_timeout as text. The tests below expect "30s" after DFTWAIT(30) and "45s" after
    // DFTWAIT(45).
    const auto wait
        = [this]() { return m_db->scalar(QStringLiteral("VALUES CURRENT_SETTING('lock_timeout')")).toString(); };
    // With no length given, the whole string runs as the command.
    ASSERT_TRUE(m_db->exec(QStringLiteral("CALL QSYS2.QCMDEXC('CHGJOB DFTWAIT(30)')")))
        << m_db->lastError().toStdString();
    EXPECT_EQ(wait(), QStringLiteral("30s"));
    // "CHGJOB DFTWAIT(45)" is 18 characters long, so with the length 18 the trailing " NOTHING" is
    // never part of the command. The wait therefore reads 45s, not an error.
    ASSERT_TRUE(m_db->exec(QStringLiteral("CALL QSYS2.QCMDEXC('CHGJOB DFTWAIT(45) NOTHING', 18)")))
        << m_db->lastError().toStdString();
    EXPECT_EQ(wait(), QStringLiteral("45s"));
    // A command name the host does not know makes the CALL fail.
    EXPECT_FALSE(m_db->exec(QStringLiteral("CALL QSYS2.QCMDEXC('NOSUCH CMD')")));
    // The text names the missing command and *LIBL.
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("CPD0030 Command NOSUCH in library *LIBL not found.")))
        << m_db->lastError().toStdString();
    // The command creates a source file in the test's library. SYSTABLES must then list SRC there
    // exactly once.
    ASSERT_TRUE(m_db->exec(lib("CALL QSYS2.QCMDEXC('CRTSRCPF FILE(%1/SRC) RCDLEN(92)')")))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'SRC'"))
                  .toInt(),
        1);
}
