// Numbers as the host assigns them, through the data source as a client sends
// them. IBM's Db2 for i SQL reference, "Numeric assignments"
// (https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_73/db2/rbafznumass.htm):
// "When assigning to an exact numeric data type, overflow occurs if any digit
// of the whole part of the number would be eliminated. If necessary, the
// fractional part of a number is truncated" (a floating-point number's too:
// "Floating-point or decimal to integer ... the fractional part of the number
// is eliminated"); overflow is SQLSTATE 22003. The table below is every target
// the host assigns a number to, by every numeric source type, with values at
// each target type's ends; the value each gets is computed here from the rule.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A target type: its SQL, its range (an integer's) or its precision and scale.
struct TargetType
{
    const char *sql;
    const char *tag;
    bool integer;
    qint64 min, max; // an integer's range
    int precision, scale; // a decimal's
};

const TargetType kTypes[] = {
    { "SMALLINT", "S", true, -32768, 32767, 0, 0 },
    { "INTEGER", "I", true, -2147483648LL, 2147483647LL, 0, 0 },
    { "BIGINT", "B", true, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, 0 },
    { "DECIMAL(5, 2)", "D", false, 0, 0, 5, 2 },
};

// A source type: how a constant of it is written, and the type a routine's
// parameter of it is declared with.
struct SourceKind
{
    const char *name;
    const char *form; // {v} the value
    const char *parameter;
};

const SourceKind kKinds[] = {
    { "decimal", "{v}", "DECIMAL(31, 6)" },
    { "double", "{v}E0", "DOUBLE" },
    { "real", "CAST({v}E0 AS REAL)", "REAL" },
    { "string", "'{v}'", "VARCHAR(40)" },
    { "bigint", "CAST({v} AS BIGINT)", "BIGINT" },
};

// The values given each type: fractions of either sign, and each end of its range
// with a fraction past it, then just outside it (a decimal's also written at its
// own scale, which takes no cut and must still be refused).
QStringList valuesFor(const TargetType &t)
{
    QStringList values = { "2.9", "-2.9", "0.999", "-0.001", "1.239", "7" };
    if (t.integer) {
        values << QString::number(t.max) + ".9" << QString::number(t.min) + ".9";
        // one past each end, written as a decimal (a BIGINT's is past qint64)
        values << (t.max == std::numeric_limits<qint64>::max() ? QStringLiteral("9223372036854775808")
                                                               : QString::number(t.max + 1));
        values << (t.min == std::numeric_limits<qint64>::min() ? QStringLiteral("-9223372036854775809")
                                                               : QString::number(t.min - 1));
    } else {
        values << "999.999"
               << "-999.999"
               << "1000"
               << "-1000"
               << "1000.00"
               << "-1000.00";
    }
    return values;
}

// A decimal's text without its fraction (towards zero).
QString wholePart(const QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    if (whole == QLatin1String("-0") || whole == QLatin1String("-"))
        whole = QStringLiteral("0");
    return whole;
}

// A decimal's text cut to s digits after the point, a zero without a sign.
QString truncatedTo(const QString &value, int scale)
{
    const bool negative = value.startsWith(QLatin1Char('-'));
    const QString digits = negative ? value.mid(1) : value;
    const int point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    whole.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString fraction = (point < 0 ? QString() : digits.mid(point + 1)).left(scale).leftJustified(scale, '0');
    const QString text = scale ? whole + QLatin1Char('.') + fraction : whole;
    const bool zero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + text;
}

// The value a target of type t gets from the value v written as a source of
// kind k, as the rule gives it; nullopt where it overflows (22003).
std::optional<QString> assigned(const TargetType &t, const SourceKind &k, const QString &v)
{
    const QByteArray kind(k.name);
    QString exact = v; // the source's value as a decimal text
    if (kind == "double" || kind == "real") {
        const double d = kind == "real" ? double(v.toFloat()) : v.toDouble();
        if (t.integer) {
            const double whole = std::trunc(d);
            if (whole < double(t.min) || whole >= -double(t.min))
                return std::nullopt;
            if (whole > double(t.max))
                return std::nullopt;
            return QString::number(qint64(whole));
        }
        // A double's or a real's decimal value has 15 or 6 significant digits.
        exact = QString::number(d, 'g', kind == "real" ? 6 : 15);
        if (exact.contains(QLatin1Char('e')))
            return std::nullopt; // none of this table's values
    }
    if (t.integer) {
        bool ok = false;
        const qint64 whole = wholePart(exact).toLongLong(&ok);
        if (!ok || whole < t.min || whole > t.max)
            return std::nullopt;
        return QString::number(whole);
    }
    const QString fitted = truncatedTo(exact, t.scale);
    if (wholePart(fitted).remove(QLatin1Char('-')).size() > t.precision - t.scale && wholePart(fitted) != "0")
        return std::nullopt;
    return fitted;
}

// What a statement answered: its first value (nullopt for NULL or none), or
// its failure's SQLSTATE and message.
struct Outcome
{
    bool ok = false;
    std::optional<QString> value;
    QString state;
    QString error;
};

Outcome runOn(SQLHDBC dbc, const QString &sql)
{
    Outcome o;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    QByteArray text = sql.toUtf8();
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    o.ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    SQLSMALLINT columns = 0;
    if (o.ok && SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) && columns > 0) {
        const SQLRETURN fetched = SQLFetch(stmt);
        if (SQL_SUCCEEDED(fetched)) {
            char buf[256] = { 0 };
            SQLLEN ind = 0;
            if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind)) && ind != SQL_NULL_DATA)
                o.value = QString::fromUtf8(buf);
        } else if (fetched != SQL_NO_DATA) {
            o.ok = false;
        }
    }
    if (!o.ok) {
        o.error = odbcDiagnostics(SQL_HANDLE_STMT, stmt);
        o.state = stateOf(o.error);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return o;
}

class DevhostNumbersTest : public DevhostLibraryTest
{
protected:
    DevhostNumbersTest()
        : DevhostLibraryTest("NUM")
    {
    }
};

// Every target IBM's reference names an assignment for, each a row: a value is
// given it and read back ({make} once per target type and source kind, then
// {give}, then {read}, or {give}'s last statement answers it).
// {t} the target type, {tag} its tag, {k} the row's key, {x} the source value
// as written, {kind} the source kind's name, {p} a parameter of the source type,
// {fn} and {fn2} the target type's casting functions.
struct Target
{
    const char *target;
    QStringList make; // once per target type and source kind
    QStringList give; // the assignment
    const char *read; // the value it gave (else: the last statement of give answers it)
    bool expressions = true; // takes a source written as an expression (CAST(... AS REAL))
};

const Target kTargets[] = {
    { "a column by INSERT", {}, { "INSERT INTO {lib}.C{tag} VALUES ({k}, {x})" },
        "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "a column by UPDATE", {},
        { "INSERT INTO {lib}.C{tag} VALUES ({k}, NULL)", "UPDATE {lib}.C{tag} SET V = {x} WHERE K = {k}" },
        "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "a column by INSERT ... SELECT", {}, { "INSERT INTO {lib}.C{tag} SELECT {k}, {x} FROM SYSIBM.SYSDUMMY1" },
        "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "a column by MERGE", {},
        { "MERGE INTO {lib}.C{tag} T USING SYSIBM.SYSDUMMY1 S ON T.K = {k} "
          "WHEN NOT MATCHED THEN INSERT (K, V) VALUES ({k}, {x})" },
        "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "CAST", {}, {}, "VALUES CAST({x} AS {t})" },
    { "the casting function", {}, {}, "VALUES {fn}" },
    { "ZONED (a decimal) or INT (an integer)", {}, {}, "VALUES {fn2}" },
    { "an SQL PL variable",
        { "CREATE PROCEDURE {lib}.V{tag}{kind} (IN K INTEGER, IN X {p}) LANGUAGE SQL BEGIN DECLARE V {t}; "
          "SET V = X; INSERT INTO {lib}.C{tag} VALUES (K, V); END" },
        { "CALL {lib}.V{tag}{kind}({k}, {x})" }, "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "an SQL PL variable by SELECT INTO",
        { "CREATE PROCEDURE {lib}.S{tag}{kind} (IN K INTEGER, IN X {p}) LANGUAGE SQL BEGIN DECLARE V {t}; "
          "SELECT X INTO V FROM SYSIBM.SYSDUMMY1; INSERT INTO {lib}.C{tag} VALUES (K, V); END" },
        { "CALL {lib}.S{tag}{kind}({k}, {x})" }, "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "an SQL PL variable by VALUES INTO",
        { "CREATE PROCEDURE {lib}.U{tag}{kind} (IN K INTEGER, IN X {p}) LANGUAGE SQL BEGIN DECLARE V {t}; "
          "VALUES X INTO V; INSERT INTO {lib}.C{tag} VALUES (K, V); END" },
        { "CALL {lib}.U{tag}{kind}({k}, {x})" }, "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    { "an SQL PL variable by FETCH INTO",
        { "CREATE PROCEDURE {lib}.H{tag}{kind} (IN K INTEGER, IN X {p}) LANGUAGE SQL BEGIN DECLARE V {t}; "
          "DECLARE C1 CURSOR FOR SELECT X FROM SYSIBM.SYSDUMMY1; OPEN C1; FETCH C1 INTO V; CLOSE C1; "
          "INSERT INTO {lib}.C{tag} VALUES (K, V); END" },
        { "CALL {lib}.H{tag}{kind}({k}, {x})" }, "SELECT V FROM {lib}.C{tag} WHERE K = {k}" },
    // A CALL's argument is assigned to its parameter: a constant as the
    // host does; an expression of a type PostgreSQL does not take
    // implicitly for the parameter's finds no procedure here (docs/host-values.md).
    // (the parameter's value as its text, which no column fits again)
    { "a procedure's IN parameter",
        { "CREATE PROCEDURE {lib}.I{tag}{kind} (IN K INTEGER, IN X {t}) LANGUAGE SQL "
          "INSERT INTO {lib}.TEXTS VALUES (K, VARCHAR(X))" },
        { "CALL {lib}.I{tag}{kind}({k}, {x})" }, "SELECT V FROM {lib}.TEXTS WHERE K = {k}", false },
    { "a procedure's OUT parameter",
        { "CREATE PROCEDURE {lib}.O{tag}{kind} (IN X {p}, OUT Y {t}) LANGUAGE SQL BEGIN SET Y = X; END" }, {},
        "CALL {lib}.O{tag}{kind}({x}, NULL)" },
    { "a procedure's INOUT parameter, in and out",
        { "CREATE PROCEDURE {lib}.B{tag}{kind} (INOUT Y {t}) LANGUAGE SQL BEGIN END" }, {},
        "CALL {lib}.B{tag}{kind}({x})", false },
    { "a function's result", { "CREATE FUNCTION {lib}.F{tag}{kind} (X {p}) RETURNS {t} LANGUAGE SQL RETURN X" }, {},
        "VALUES {lib}.F{tag}{kind}({x})" },
    { "a global variable", { "CREATE VARIABLE {lib}.G{tag}{kind} {t}" }, { "SET {lib}.G{tag}{kind} = {x}" },
        "VALUES {lib}.G{tag}{kind}" },
    { "a transition variable",
        { "CREATE TABLE {lib}.T{tag}{kind} (K INTEGER, X {p}, V {t})",
            "CREATE TRIGGER {lib}.R{tag}{kind} NO CASCADE BEFORE INSERT ON {lib}.T{tag}{kind} "
            "REFERENCING NEW AS N FOR EACH ROW MODE DB2ROW SET N.V = N.X" },
        { "INSERT INTO {lib}.T{tag}{kind} (K, X) VALUES ({k}, {x})" },
        "SELECT V FROM {lib}.T{tag}{kind} WHERE K = {k}" },
};

// A target's statement for one row of the table: its placeholders filled.
struct Fill
{
    QString lib, tag, kind, type, parameter, fn, fn2;
    QString operator()(QString text, int key, const QString &x) const
    {
        return text.replace("{fn}", fn)
            .replace("{fn2}", fn2)
            .replace("{lib}", lib)
            .replace("{tag}", tag)
            .replace("{kind}", kind)
            .replace("{t}", type)
            .replace("{p}", parameter)
            .replace("{k}", QString::number(key))
            .replace("{x}", x);
    }
};

// The target's value after its row, or the statement's failure.
Outcome assign(SQLHDBC dbc, const Target &target, const Fill &fill, int key, const QString &x)
{
    Outcome o { true, std::nullopt, QString(), QString() };
    for (const QString &give : target.give)
        if (o.ok)
            o = runOn(dbc, fill(give, key, x));
    if (o.ok)
        o = runOn(dbc, fill(QLatin1String(target.read), key, x));
    return o;
}

// Makes each target's routines, tables and variables for a target type and source kind.
void makeTargets(SQLHDBC dbc, const Fill &fill)
{
    for (const Target &target : kTargets)
        for (const QString &make : target.make) {
            const Outcome made = runOn(dbc, fill(make, 0, QString()));
            ASSERT_TRUE(made.ok) << fill(make, 0, QString()).toStdString() << ": " << made.error.toStdString();
        }
}

} // namespace

// The numeric assignment table: each target by each numeric source, a value
// it holds read back, one it cannot hold failing with SQLSTATE 22003.
TEST_F(DevhostNumbersTest, EveryTargetTruncatesAndRefusesWhatItCannotHold)
{
    int key = 0;
    const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT) {
        const Outcome texts = runOn(dbc, lib("CREATE TABLE %1.TEXTS (K INTEGER, V VARCHAR(40))"));
        ASSERT_TRUE(texts.ok) << texts.error.toStdString();
        for (const TargetType &t : kTypes) {
            const Outcome table = runOn(dbc, lib("CREATE TABLE %1.C%2 (K INTEGER, V %3)").arg(t.tag, t.sql));
            ASSERT_TRUE(table.ok) << table.error.toStdString();
            for (const SourceKind &k : kKinds) {
                const QByteArray kind(k.name);
                const Fill fill { m_lib, QLatin1String(t.tag), QString::fromLatin1(kind.left(2).toUpper()),
                    QLatin1String(t.sql), QLatin1String(k.parameter),
                    t.integer ? QLatin1String(t.sql) + "({x})" : QStringLiteral("DECIMAL({x}, 5, 2)"),
                    t.integer
                        ? (QByteArray(t.sql) == "INTEGER" ? QStringLiteral("INT({x})") : QLatin1String(t.sql) + "({x})")
                        : QStringLiteral("ZONED({x}, 5, 2)") };
                makeTargets(dbc, fill);
                for (const QString &v : valuesFor(t)) {
                    if (kind == "bigint" && v.contains(QLatin1Char('.')))
                        continue; // an integer source holds no fraction
                    const QString x = QString::fromLatin1(k.form).replace("{v}", v);
                    const std::optional<QString> want = assigned(t, k, v);
                    for (const Target &target : kTargets) {
                        if (!target.expressions && !QString::fromLatin1(k.form).startsWith("{v}")
                            && !QString::fromLatin1(k.form).startsWith("'"))
                            continue;
                        ++key;
                        const QString row = QStringLiteral("%1, %2 of %3 (%4): ")
                                                .arg(QLatin1String(target.target), QLatin1String(t.sql), x,
                                                    fill(QLatin1String(target.read), key, x));
                        const Outcome o = assign(dbc, target, fill, key, x);
                        if (want) {
                            EXPECT_TRUE(o.ok) << row.toStdString() << o.error.toStdString();
                            EXPECT_EQ(o.value.value_or("<NULL>"), *want) << row.toStdString();
                        } else {
                            EXPECT_FALSE(o.ok)
                                << row.toStdString() << "gave " << o.value.value_or("<NULL>").toStdString();
                            EXPECT_EQ(o.state, "22003") << row.toStdString() << o.error.toStdString();
                        }
                    }
                }
            }
        }
    });
    ASSERT_TRUE(connected);
}

// The same targets given a CHAR(10) value 'AB' where they are VARCHAR(20):
// IBM's "String assignments" keep a fixed-length string's characters, its
// blanks included, in a varying-length target (LENGTH 10), by every target,
// from a CHAR constant, a CHAR column read by a subquery (not a CALL's
// argument here, which PostgreSQL takes no subquery for) and a CHAR
// parameter's value.
TEST_F(DevhostNumbersTest, EveryTargetKeepsAFixedLengthStringsBlanks)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TEXTS (K INTEGER, V VARCHAR(40))"),
        lib("CREATE TABLE %1.CV (K INTEGER, V VARCHAR(20))"),
        lib("CREATE TABLE %1.CH (C CHAR(10))"),
        lib("INSERT INTO %1.CH VALUES ('AB')"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *kind;
        const char *form;
        bool inCall; // may be given as a CALL's argument
    } sources[] = {
        { "CC", "CAST('AB' AS CHAR(10))", true },
        { "CO", "(SELECT C FROM {lib}.CH)", false },
    };
    const QString want = QStringLiteral("AB") + QString(8, QLatin1Char(' '));
    int key = 0;
    const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT) {
        for (const auto &source : sources) {
            const Fill fill { m_lib, QStringLiteral("V"), QLatin1String(source.kind), QStringLiteral("VARCHAR(20)"),
                QStringLiteral("CHAR(10)"), QStringLiteral("VARCHAR({x})"), QStringLiteral("VARCHAR({x}, 20)") };
            makeTargets(dbc, fill);
            const QString x = QString::fromLatin1(source.form).replace("{lib}", m_lib);
            for (const Target &target : kTargets) {
                const QString statements = (target.give + QStringList { QLatin1String(target.read) }).join("; ");
                if (!source.inCall && statements.contains(QLatin1String("CALL ")))
                    continue;
                ++key;
                const Outcome o = assign(dbc, target, fill, key, x);
                const std::string row = QStringLiteral("%1 of %2 (%3)")
                                            .arg(QLatin1String(target.target), x, fill(statements, key, x))
                                            .toStdString();
                EXPECT_TRUE(o.ok) << row << ": " << o.error.toStdString();
                EXPECT_EQ(o.value.value_or("<NULL>"), want) << row;
            }
        }
    });
    ASSERT_TRUE(connected);
}

// A parameter marker's value, which the ODBC driver sends as the text the
// client bound (a C string or a C double) for the server to read as the
// column's type: assigned as the host assigns a number (a decimal bound to an
// INTEGER column's marker is its whole part, never a refusal).
TEST_F(DevhostNumbersTest, ParameterMarkersAreAssignedAsTheHostAssigns)
{
    const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT stmt) {
        int key = 0;
        for (const TargetType &t : kTypes) {
            const Outcome made = runOn(dbc, lib("CREATE TABLE %1.M%2 (K INTEGER, V %3)").arg(t.tag, t.sql));
            ASSERT_TRUE(made.ok) << made.error.toStdString();
            QByteArray insert = lib("INSERT INTO %1.M%2 (K, V) VALUES (?, ?)").arg(t.tag).toUtf8();
            for (const QString &v : valuesFor(t)) {
                for (const bool asDouble : { false, true }) {
                    // A C double the driver sends with 17 digits (2.8999999999999999),
                    // which a decimal holds as written: not kept for a DECIMAL
                    // (docs/host-values.md); an integer holds the double's whole part.
                    if (asDouble && !t.integer)
                        continue;
                    ++key;
                    SQLFreeStmt(stmt, SQL_CLOSE);
                    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
                    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(insert.data()), SQL_NTS)));
                    SQLINTEGER k = key;
                    SQLLEN kind = 0, vind = SQL_NTS;
                    QByteArray text = v.toUtf8();
                    double d = v.toDouble();
                    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &k, 0, &kind);
                    if (asDouble) {
                        vind = 0;
                        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &d, 0, &vind);
                    } else {
                        SQLBindParameter(
                            stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 40, 10, text.data(), 0, &vind);
                    }
                    const bool ok = SQL_SUCCEEDED(SQLExecute(stmt));
                    const QString error = ok ? QString() : odbcDiagnostics(SQL_HANDLE_STMT, stmt);
                    const std::optional<QString> want = assigned(t, kKinds[asDouble ? 1 : 0], v);
                    const std::string row = QStringLiteral("%1 bound as %2 to a %3 column's marker")
                                                .arg(v, asDouble ? "a double" : "a string", t.sql)
                                                .toStdString();
                    if (!want) {
                        EXPECT_FALSE(ok) << row;
                        EXPECT_EQ(stateOf(error), "22003") << row << ": " << error.toStdString();
                        continue;
                    }
                    ASSERT_TRUE(ok) << row << ": " << error.toStdString();
                    const Outcome read = runOn(dbc, lib("SELECT V FROM %1.M%2 WHERE K = %3").arg(t.tag).arg(key));
                    EXPECT_EQ(read.value.value_or("<NULL>"), *want) << row;
                }
            }
        }
    });
    ASSERT_TRUE(connected);
}

// SET of a global variable answers no result, as the host's SET does (the
// program opens a data window for a statement with columns), whatever value
// it assigns, NULL included; the value is the variable's afterwards, also when
// a procedure set it (the job's variable outlives the routine's return) and
// through a function that reads it.
TEST_F(DevhostNumbersTest, SetOfAGlobalVariableAnswersNoResultAndKeepsItsValue)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE VARIABLE %1.GV DECIMAL(5, 2)"),
        lib("CREATE VARIABLE %1.GW INTEGER DEFAULT 4"),
        lib("CREATE PROCEDURE %1.SETGV (IN X DECIMAL(9, 4)) LANGUAGE SQL BEGIN SET %1.GV = X; SET %1.GW = X; END"),
        lib("CREATE FUNCTION %1.GVNOW () RETURNS DECIMAL(5, 2) LANGUAGE SQL RETURN %1.GV"),
    })) << m_db->lastError().toStdString();
    // Each on a job of its own, where GV is 0.00 and GW 9 before it.
    const struct
    {
        const char *sql;
        const char *gv; // the variable's value after it (nullptr: NULL)
        const char *gw;
    } rows[] = {
        { "SET %1.GV = 1.239", "1.23", "9" },
        { "SET %1.GV = NULL", nullptr, "9" },
        { "SET %1.GV = -7.5, %1.GW = 2.9", "-7.50", "2" },
        { "SET (%1.GV, %1.GW) = (SELECT 3.999, 8.9 FROM SYSIBM.SYSDUMMY1)", "3.99", "8" },
        { "SET %1.GW = DEFAULT", "0.00", "4" },
        { "CALL %1.SETGV(12.3456)", "12.34", "12" },
    };
    for (const auto &r : rows) {
        const QString sql = lib(r.sql);
        SQLSMALLINT columns = -1;
        const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT stmt) {
            for (const char *before : { "SET %1.GV = 0", "SET %1.GW = 9" })
                ASSERT_TRUE(runOn(dbc, lib(before)).ok);
            QByteArray text = sql.toUtf8();
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)))
                << sql.toStdString() << ": " << odbcDiagnostics(SQL_HANDLE_STMT, stmt).toStdString();
            SQLNumResultCols(stmt, &columns);
            SQLFreeStmt(stmt, SQL_CLOSE);
            const std::optional<QString> gv = r.gv ? std::optional<QString>(QLatin1String(r.gv)) : std::nullopt;
            EXPECT_EQ(runOn(dbc, lib("VALUES %1.GV")).value, gv) << sql.toStdString();
            EXPECT_EQ(runOn(dbc, lib("VALUES %1.GW")).value.value_or("<NULL>"), QLatin1String(r.gw))
                << sql.toStdString();
            EXPECT_EQ(runOn(dbc, lib("VALUES %1.GVNOW()")).value, gv) << sql.toStdString();
        });
        ASSERT_TRUE(connected);
        // A CALL of a procedure without OUT parameters answers no result either.
        EXPECT_EQ(columns, 0) << sql.toStdString() << " answered a result of " << columns << " columns";
    }
}

// DIGITS: IBM's DIGITS (https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_71/db2/rbafzscadigits.htm):
// the absolute value's digits without sign or point, "including, if necessary,
// leading zeros to fill out the string", whose length is 5 for a SMALLINT, 10
// an INTEGER, 19 a BIGINT, p a DECIMAL(p, s); the reference's own example,
// -6.28 in a DECIMAL(6, 2), is '000628'.
TEST_F(DevhostNumbersTest, DigitsFillToThePrecisionOfTheType)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.DG (K INTEGER, SALARY DECIMAL(9, 2), C DECIMAL(6, 2), F DECIMAL(4, 4), S SMALLINT, "
            "I INTEGER, B BIGINT, W DECIMAL(31, 0))"),
        lib("INSERT INTO %1.DG VALUES (1, 49250.00, -6.28, -0.5, -32768, -2147483648, -9223372036854775808, "
            "9999999999999999999999999999999)"),
        lib("INSERT INTO %1.DG VALUES (2, 0, 0, 0, 0, 0, 0, 0)"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *expression;
        const char *one; // of row 1
        const char *two; // of row 2
    } rows[] = {
        { "DIGITS(SALARY)", "004925000", "000000000" },
        { "DIGITS(C)", "000628", "000000" },
        { "DIGITS(F)", "5000", "0000" },
        { "DIGITS(S)", "32768", "00000" },
        { "DIGITS(I)", "2147483648", "0000000000" },
        { "DIGITS(B)", "9223372036854775808", "0000000000000000000" },
        { "DIGITS(W)", "9999999999999999999999999999999", "0000000000000000000000000000000" },
        { "DIGITS(DEC(-12.5, 5, 2))", "01250", "01250" },
        { "DIGITS(DECIMAL(K, 7, 3))", "0001000", "0002000" },
        { "DIGITS(ZONED(SALARY, 11, 1))", "00000492500", "00000000000" },
        { "DIGITS(CAST(SALARY AS DECIMAL(12, 3)))", "000049250000", "000000000000" },
        // an expression's type as the host gives it: DECIMAL(9, 2) + INTEGER (DECIMAL(11, 0)) is
        // DECIMAL(min(31, max(7, 11) + 2 + 1), 2) = DECIMAL(14, 2), DECIMAL(9, 2) * INTEGER DECIMAL(20, 2)
        { "DIGITS(SALARY + K)", "00000004925100", "00000000000200" },
        { "DIGITS(SALARY * 2)", "00000000000009850000", "00000000000000000000" },
        { "DIGITS(3.4512432)", "34512432", "34512432" },
    };
    for (const auto &r : rows) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2.DG ORDER BY K").arg(QLatin1String(r.expression), m_lib);
        QStringList got;
        for (const auto &row : m_db->query(sql))
            got << row.value(0).toString();
        EXPECT_EQ(got, QStringList({ QLatin1String(r.one), QLatin1String(r.two) }))
            << sql.toStdString() << " " << m_db->lastError().toStdString();
    }
}
