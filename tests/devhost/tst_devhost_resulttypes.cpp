// The host's result data types, read back as a client reads them: the ODBC
// driver's SQLDescribeCol of a query, and QSYS2.SYSCOLUMNS of a view over it
// (the view's columns are stored with the types the statement gave them).
// Each expected type is computed here from IBM's Db2 for i SQL reference:
// - "Decimal arithmetic in SQL" (https://ibm.com/docs/ssw_ibm_i_74/db2/rbafzdecarithmetic.htm):
//   p and s the first operand's precision and scale, p' and s' the second's,
//   mp 63 where either precision passes 31 (else 31), ms 31; addition and
//   subtraction DECIMAL(min(mp, max(p-s, p'-s') + max(s, s') + 1), max(s, s')),
//   multiplication DECIMAL(min(mp, p+p'), min(ms, s+s')), division
//   DECIMAL(p-s+s' + sc, sc) with sc = min(ms, mp - (p-s+s'));
// - "Arithmetic operators": two integers give an INTEGER unless one is a
//   BIGINT, an integer beside a decimal is DECIMAL(5, 0), (11, 0) or (19, 0),
//   a floating-point operand makes the result a DOUBLE (REAL with REAL a REAL;
//   REAL with an integer or a decimal is not kept, docs/host-values.md), -A of a
//   SMALLINT is an INTEGER;
// - "Rules for result data types" (numeric operands, for COALESCE, VALUE,
//   IFNULL and CASE): DECIMAL(w,x) with DECIMAL(y,z) is
//   DECIMAL(min(mp, max(x,z) + max(w-x, y-z)), max(x,z)), an integer as above;
// - each function's "The result": COUNT a large integer; SUM of SMALLINT or
//   INTEGER an INTEGER, of BIGINT a BIGINT, of DECIMAL(p,s) DECIMAL(mp, s), of
//   REAL or DOUBLE a DOUBLE; AVG of DECIMAL(p,s) DECIMAL(mp, min(ms, mp-p+s)),
//   of SMALLINT or INTEGER an INTEGER; MAX, MIN, ABS, LAG, LEAD, FIRST_VALUE
//   the argument's; DECIMAL(x, p, s) DECIMAL(p, s), without p 5, 11, 19 for
//   SMALLINT, INTEGER, BIGINT, else 15; DIGITS CHAR(5), CHAR(10), CHAR(19),
//   CHAR(p) (https://www.ibm.com/support/knowledgecenter/ssw_ibm_i_71/db2/rbafzscadigits.htm).
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

#include <algorithm>

namespace {

// A type as the host names it: SMALLINT, INTEGER, BIGINT, DECIMAL(p, s),
// REAL, DOUBLE or CHAR(p).
struct HostType
{
    QString kind;
    int p = 0, s = 0;
    bool operator==(const HostType &o) const { return kind == o.kind && p == o.p && s == o.s; }
    QString text() const
    {
        return kind == QLatin1String("DECIMAL") ? QStringLiteral("DECIMAL(%1, %2)").arg(p).arg(s)
            : sized()                           ? QStringLiteral("%1(%2)").arg(kind).arg(p)
                                                : kind;
    }
    bool integer() const { return kind == "SMALLINT" || kind == "INTEGER" || kind == "BIGINT"; }
    bool sized() const { return kind == "CHAR" || kind == "VARCHAR" || kind == "DECFLOAT"; }
    bool floating() const { return kind == "REAL" || kind == "DOUBLE"; }
};

HostType decimal(int p, int s)
{
    return { QStringLiteral("DECIMAL"), p, s };
}

// An integer as the decimal an operation with a decimal takes it for.
HostType asDecimal(const HostType &t)
{
    if (t.kind == "SMALLINT")
        return decimal(5, 0);
    if (t.kind == "INTEGER")
        return decimal(11, 0);
    if (t.kind == "BIGINT")
        return decimal(19, 0);
    return t;
}

int maxPrecision(const HostType &a, const HostType &b)
{
    return a.p > 31 || b.p > 31 ? 63 : 31;
}

// a op b, or kind "ERROR" where the host refuses the division (SQL0419), or
// "NOT KEPT" where the stand-in gives another type (docs/host-values.md: a REAL with
// an integer or a decimal is PostgreSQL's REAL).
HostType arithmetic(char op, const HostType &a, const HostType &b)
{
    if ((a.kind == "REAL") != (b.kind == "REAL") && !(a.kind == "DOUBLE" || b.kind == "DOUBLE"))
        return { QStringLiteral("NOT KEPT") };
    if (a.floating() || b.floating())
        return { a.kind == "REAL" && b.kind == "REAL" ? QStringLiteral("REAL") : QStringLiteral("DOUBLE") };
    if (a.integer() && b.integer())
        return { a.kind == "BIGINT" || b.kind == "BIGINT" ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER") };
    const HostType x = asDecimal(a), y = asDecimal(b);
    const int mp = maxPrecision(x, y);
    switch (op) {
    case '+':
    case '-':
        return decimal(std::min(mp, std::max(x.p - x.s, y.p - y.s) + std::max(x.s, y.s) + 1), std::max(x.s, y.s));
    case '*':
        return decimal(std::min(mp, x.p + y.p), std::min(31, x.s + y.s));
    default: {
        const int whole = x.p - x.s + y.s;
        if (mp - whole < 0)
            return { QStringLiteral("ERROR") };
        const int scale = std::min(31, mp - whole);
        return decimal(whole + scale, scale);
    }
    }
}

// The common type of COALESCE, VALUE, IFNULL and CASE.
HostType common(const HostType &a, const HostType &b)
{
    if (a.integer() && b.integer())
        return a.kind == "BIGINT" || b.kind == "BIGINT"  ? HostType { "BIGINT" }
            : a.kind == "INTEGER" || b.kind == "INTEGER" ? HostType { "INTEGER" }
                                                         : HostType { "SMALLINT" };
    const HostType x = asDecimal(a), y = asDecimal(b);
    return decimal(
        std::min(maxPrecision(x, y), std::max(x.s, y.s) + std::max(x.p - x.s, y.p - y.s)), std::max(x.s, y.s));
}

class DevhostResultTypesTest : public DevhostLibraryTest
{
protected:
    DevhostResultTypesTest()
        : DevhostLibraryTest("RTY")
    {
    }

    // Each expression as a column of a query of table T (one row) and of a
    // view over that query, read back as the client's driver describes it
    // and as SYSCOLUMNS gives it.
    void expectTypes(const QString &view, const QString &tail, const QList<QPair<QString, HostType>> &rows)
    {
        QStringList items;
        for (int i = 0; i < rows.size(); ++i)
            items << QStringLiteral("%1 AS X%2").arg(rows[i].first).arg(i + 1);
        const QString query = QStringLiteral("SELECT %1 FROM %2.T %3").arg(items.join(", "), m_lib, tail);
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE VIEW %1.%2 AS %3").arg(m_lib, view, query)))
            << query.toStdString() << ": " << m_db->lastError().toStdString();
        const auto catalog = m_db->query(QStringLiteral(
            "SELECT DATA_TYPE, LENGTH, COALESCE(NUMERIC_SCALE, 0), NUMERIC_PRECISION FROM QSYS2.SYSCOLUMNS "
            "WHERE TABLE_SCHEMA = '%1' "
            "AND TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION")
                                             .arg(m_lib, view));
        ASSERT_EQ(catalog.size(), rows.size()) << m_db->lastError().toStdString();
        onFreshStatement(connectionString(), [&](SQLHSTMT stmt) {
            QByteArray text = query.toUtf8();
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)))
                << odbcDiagnostics(SQL_HANDLE_STMT, stmt).toStdString();
            for (int i = 0; i < rows.size(); ++i) {
                const HostType &want = rows[i].second;
                const std::string row = (rows[i].first + QStringLiteral(" is ") + want.text()).toStdString();
                SQLCHAR name[64];
                SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeCol(
                    stmt, SQLUSMALLINT(i + 1), name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
                // the driver's description
                const QString kind = want.kind;
                if (kind == "DECIMAL") {
                    EXPECT_TRUE(type == SQL_DECIMAL || type == SQL_NUMERIC) << row << ": ODBC type " << type;
                    EXPECT_EQ(int(size), want.p) << row << ": described precision";
                    EXPECT_EQ(int(digits), want.s) << row << ": described scale";
                } else if (kind == "CHAR" || kind == "VARCHAR") {
                    const bool described = kind == "CHAR" ? type == SQL_CHAR || type == SQL_WCHAR
                                                          : type == SQL_VARCHAR || type == SQL_WVARCHAR;
                    EXPECT_TRUE(described) << row << ": ODBC type " << type;
                    EXPECT_EQ(int(size), want.p) << row << ": described length";
                } else if (kind == "DECFLOAT") {
                    // The driver knows no decimal floating point: a decimal of the precision's digits.
                    EXPECT_TRUE(type == SQL_DECIMAL || type == SQL_NUMERIC) << row << ": ODBC type " << type;
                } else {
                    const int odbc = kind == "SMALLINT" ? SQL_SMALLINT
                        : kind == "INTEGER"             ? SQL_INTEGER
                        : kind == "BIGINT"              ? SQL_BIGINT
                        : kind == "REAL"                ? SQL_REAL
                                                        : SQL_DOUBLE;
                    EXPECT_TRUE(type == odbc || (odbc == SQL_DOUBLE && type == SQL_FLOAT))
                        << row << ": ODBC type " << type;
                }
                // the view's column in the catalog
                const auto &c = catalog[i];
                EXPECT_EQ(c[0].toString().trimmed(), kind == "DOUBLE" ? QStringLiteral("DOUBLE") : kind)
                    << row << ": SYSCOLUMNS DATA_TYPE";
                if (kind == "DECIMAL" || kind == "CHAR" || kind == "VARCHAR") {
                    EXPECT_EQ(c[1].toString().trimmed(), QString::number(want.p)) << row << ": SYSCOLUMNS LENGTH";
                }
                if (kind == "DECFLOAT") {
                    // its bytes, 16 or 8, and its digits
                    EXPECT_EQ(c[1].toString().trimmed(), QString::number(want.p == 34 ? 16 : 8))
                        << row << ": SYSCOLUMNS LENGTH";
                    EXPECT_EQ(c[3].toString().trimmed(), QString::number(want.p)) << row << ": SYSCOLUMNS precision";
                }
                if (kind == "DECIMAL") {
                    EXPECT_EQ(c[2].toString().trimmed(), QString::number(want.s)) << row << ": SYSCOLUMNS scale";
                }
            }
        });
    }
};

// An operand of an arithmetic expression (a column or a constant) and its type.
struct Operand
{
    const char *expression;
    HostType type;
};

// One operand of each numeric type (columns, a decimal and an integer constant).
const Operand kOperands[] = {
    { "S", { "SMALLINT" } },
    { "I", { "INTEGER" } },
    { "B", { "BIGINT" } },
    { "D52", { "DECIMAL", 5, 2 } },
    { "D92", { "DECIMAL", 9, 2 } },
    { "N73", { "DECIMAL", 7, 3 } },
    { "D402", { "DECIMAL", 40, 2 } },
    { "2.5", { "DECIMAL", 2, 1 } },
    { "3", { "INTEGER" } },
    { "R", { "REAL" } },
    { "F", { "DOUBLE" } },
};

// Decimal digit strings without a sign or leading zeros ("" is zero), and the
// schoolbook steps of a long division over them.
QString withoutLeadingZeros(const QString &digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

bool notLess(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() > b.size() : a >= b;
}

QString minus(const QString &a, const QString &b)
{
    QString out(a.size(), QLatin1Char('0'));
    int borrow = 0;
    for (int i = a.size() - 1, j = b.size() - 1; i >= 0; --i, --j) {
        int d = a[i].digitValue() - borrow - (j >= 0 ? b[j].digitValue() : 0);
        borrow = d < 0;
        out[i] = QChar(u'0' + (d + 10) % 10);
    }
    return withoutLeadingZeros(out);
}

// a / b (decimal texts) with the quotient's digits past `scale` cut, as
// PostgreSQL writes a numeric of that scale: the exact reference, by long
// division of the digits, whatever the operands' widths.
QString cutQuotient(const QString &a, const QString &b, int scale)
{
    const auto digits = [](const QString &v, int &fraction) {
        QString d = v;
        d.remove(QLatin1Char('-'));
        const qsizetype point = d.indexOf(QLatin1Char('.'));
        fraction = point < 0 ? 0 : int(d.size() - point - 1);
        d.remove(QLatin1Char('.'));
        return withoutLeadingZeros(d);
    };
    int fa = 0, fb = 0;
    QString x = digits(a, fa), y = digits(b, fb);
    const int shift = scale - fa + fb; // a / b * 10^scale = x * 10^shift / y
    if (shift >= 0)
        x += QString(shift, QLatin1Char('0'));
    else
        y += QString(-shift, QLatin1Char('0'));
    QString q, rest;
    for (const QChar c : std::as_const(x)) {
        rest = withoutLeadingZeros(rest + c);
        int n = 0;
        while (!rest.isEmpty() && notLess(rest, y)) {
            rest = minus(rest, y);
            ++n;
        }
        if (n > 0 || !q.isEmpty())
            q += QChar(u'0' + n);
    }
    q = q.rightJustified(scale + 1, QLatin1Char('0'));
    QString text = q.left(q.size() - scale);
    if (scale > 0)
        text += QLatin1Char('.') + q.right(scale);
    const bool zero = withoutLeadingZeros(q).isEmpty();
    return !zero && a.startsWith(QLatin1Char('-')) != b.startsWith(QLatin1Char('-')) ? QLatin1Char('-') + text : text;
}

} // namespace

// Every arithmetic operator on every pair of operand types.
TEST_F(DevhostResultTypesTest, ArithmeticHasTheHostsResultTypes)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (K INTEGER, S SMALLINT, I INTEGER, B BIGINT, D52 DECIMAL(5, 2), D92 DECIMAL(9, 2), "
            "N73 NUMERIC(7, 3), D402 DECIMAL(40, 2), R REAL, F DOUBLE)"),
        lib("INSERT INTO %1.T VALUES (1, 3, 7, 11, 1.25, 2.50, 4.125, 8.75, 1.5, 2.5)"),
    })) << m_db->lastError().toStdString();
    QList<QPair<QString, HostType>> rows;
    for (const char op : { '+', '-', '*', '/' })
        for (const auto &a : kOperands)
            for (const auto &b : kOperands) {
                const HostType t = arithmetic(op, a.type, b.type);
                if (t.kind == "ERROR" || t.kind == "NOT KEPT")
                    continue; // the refusal below; what is not kept in docs/host-values.md
                rows.append({ QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(a.expression))
                                  .arg(QLatin1Char(op))
                                  .arg(QLatin1String(b.expression)),
                    t });
            }
    for (const auto &a : kOperands)
        rows.append({ QStringLiteral("-%1").arg(QLatin1String(a.expression)),
            a.type.kind == "SMALLINT" ? HostType { "INTEGER" } : a.type });
    expectTypes(QStringLiteral("ARITH"), QString(), rows);

    // The values: decimal division keeps the quotient's digits to its scale,
    // cut (CAST(1 AS DECIMAL(5, 2)) / 3 is DECIMAL(31, 28)).
    const struct
    {
        const char *expression;
        const char *value;
    } values[] = {
        { "CAST(1 AS DECIMAL(5, 2)) / 3", "0.3333333333333333333333333333" },
        { "D52 / 3", "0.4166666666666666666666666666" },
        { "-D52 / 3", "-0.4166666666666666666666666666" },
        { "D92 / D52", "2.0000000000000000000000" },
        { "2.5 / 3", "0.833333333333333333333333333333" },
        { "3 / D52", "2.400000000000000000" },
        { "S / S", "1" },
        { "D402 / 7", "1.2500000000000000000000000" },
    };
    for (const auto &v : values) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2.T").arg(QLatin1String(v.expression), m_lib);
        EXPECT_EQ(m_db->scalar(sql).toString(), QLatin1String(v.value))
            << sql.toStdString() << " " << m_db->lastError().toStdString();
    }
    // A division whose scale would be negative: the host's SQL0419.
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.W (D310 DECIMAL(31, 0))")));
    ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.W VALUES (1)")));
    EXPECT_FALSE(m_db->exec(lib("SELECT D310 / 2.25 FROM %1.W")));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0419"))) << m_db->lastError().toStdString();
}

// The host's decimal division over operands of every width, each dividend
// and divisor at its type's extremes (the most digits, the least unit), its
// quotient held to the exact one cut to the scale IBM's rule gives (the
// widest pass the 128-bit arithmetic the quotient is first tried in).
TEST_F(DevhostResultTypesTest, DivisionCutsEveryQuotientAtItsScale)
{
    const Operand operands[] = {
        { "S", { "SMALLINT" } },
        { "I", { "INTEGER" } },
        { "B", { "BIGINT" } },
        { "D52", decimal(5, 2) },
        { "D113", decimal(11, 3) },
        { "D310", decimal(31, 0) },
        { "D3110", decimal(31, 10) },
        { "D402", decimal(40, 2) },
        { "D6310", decimal(63, 10) },
    };
    const int count = int(std::size(operands));
    // Row r of each column: the type's largest, its negative, its least unit,
    // 7, -3, and (dividends only) 0.
    const auto value = [](const HostType &t, int row) -> QString {
        const QString extreme = t.kind == "SMALLINT" ? QStringLiteral("32767")
            : t.kind == "INTEGER"                    ? QStringLiteral("2147483647")
            : t.kind == "BIGINT"                     ? QStringLiteral("9223372036854775807")
            : t.s == 0                               ? QString(t.p, QLatin1Char('9'))
                       : QString(t.p - t.s, QLatin1Char('9')) + QLatin1Char('.') + QString(t.s, QLatin1Char('9'));
        switch (row) {
        case 0:
            return extreme;
        case 1:
            return t.integer() ? QString::number(-extreme.toLongLong() - 1) : QLatin1Char('-') + extreme;
        case 2:
            return t.s == 0 ? QStringLiteral("1") : QStringLiteral("0.") + QString(t.s - 1, QLatin1Char('0')) + "1";
        case 3:
            return QStringLiteral("7");
        case 4:
            return QStringLiteral("-3");
        default:
            return QStringLiteral("0");
        }
    };
    QStringList columns;
    for (const auto &o : operands)
        columns << QStringLiteral("%1 %2").arg(
            QLatin1String(o.expression), o.type.integer() ? o.type.kind : o.type.text());
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE TABLE %1.DIVIDEND (K INTEGER, %2)").arg(m_lib, columns.join(", ")),
        QStringLiteral("CREATE TABLE %1.DIVISOR (K INTEGER, %2)").arg(m_lib, columns.join(", ")),
    })) << m_db->lastError().toStdString();
    for (int row = 0; row < 6; ++row) {
        QStringList values;
        for (const auto &o : operands)
            values << value(o.type, row);
        for (const char *table : { "DIVIDEND", "DIVISOR" }) {
            if (row == 5 && QLatin1String(table) == "DIVISOR")
                continue;
            ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO %1.%2 VALUES (%3, %4)")
                                       .arg(m_lib, QLatin1String(table))
                                       .arg(row)
                                       .arg(values.join(", "))))
                << m_db->lastError().toStdString();
        }
    }
    int compared = 0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            const HostType t = arithmetic('/', operands[i].type, operands[j].type);
            if (t.kind == "ERROR")
                continue; // SQL0419, above
            const QString sql
                = QStringLiteral("SELECT A.K, B.K, A.%1 / B.%2 FROM %3.DIVIDEND A, %3.DIVISOR B "
                                 "ORDER BY A.K, B.K")
                      .arg(QLatin1String(operands[i].expression), QLatin1String(operands[j].expression), m_lib);
            const auto rows = m_db->query(sql);
            ASSERT_EQ(rows.size(), 30) << sql.toStdString() << ": " << m_db->lastError().toStdString();
            for (const auto &r : rows) {
                const QString a = value(operands[i].type, r[0].toInt()), b = value(operands[j].type, r[1].toInt());
                EXPECT_EQ(r[2].toString(), cutQuotient(a, b, t.kind == "DECIMAL" ? t.s : 0))
                    << operands[i].expression << " " << a.toStdString() << " / " << operands[j].expression << " "
                    << b.toStdString() << " as " << t.text().toStdString();
                ++compared;
            }
        }
    EXPECT_GT(compared, 2000);
}

// Aggregates, window functions and scalar functions.
TEST_F(DevhostResultTypesTest, FunctionsAndAggregatesHaveTheHostsResultTypes)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (K INTEGER, S SMALLINT, I INTEGER, B BIGINT, D52 DECIMAL(5, 2), D92 DECIMAL(9, 2), "
            "D112 DECIMAL(11, 2), N73 NUMERIC(7, 3), D402 DECIMAL(40, 2), R REAL, F DOUBLE)"),
        lib("INSERT INTO %1.T VALUES (1, 3, 7, 11, 1.25, 2.50, 3.75, 4.125, 8.75, 1.5, 2.5)"),
        lib("INSERT INTO %1.T VALUES (2, 4, 8, 12, 2.25, 3.50, 4.75, 5.125, 9.75, 2.5, 3.5)"),
    })) << m_db->lastError().toStdString();
    const HostType smallint { "SMALLINT" }, integer { "INTEGER" }, bigint { "BIGINT" }, real { "REAL" },
        dbl { "DOUBLE" };
    expectTypes(QStringLiteral("AGGS"), QString(),
        {
            { "COUNT(*)", integer },
            { "COUNT(D52)", integer },
            { "COUNT(DISTINCT I)", integer },
            { "SUM(S)", integer },
            { "SUM(I)", integer },
            { "SUM(B)", bigint },
            { "SUM(D112)", decimal(31, 2) },
            { "SUM(N73)", decimal(31, 3) },
            { "SUM(D402)", decimal(63, 2) },
            { "SUM(R)", dbl },
            { "SUM(F)", dbl },
            { "AVG(S)", integer },
            { "AVG(I)", integer },
            { "AVG(B)", bigint },
            { "AVG(D52)", decimal(31, 28) },
            { "AVG(D112)", decimal(31, 22) },
            { "AVG(D402)", decimal(63, 25) },
            { "AVG(D52 * 2)", decimal(31, 17) }, // of a DECIMAL(16, 2)
            { "AVG(F)", dbl },
            { "MAX(D52)", decimal(5, 2) },
            { "MIN(N73)", decimal(7, 3) },
            { "MAX(S)", smallint },
            { "MAX(D52 + I)", decimal(14, 2) },
        });
    expectTypes(QStringLiteral("WINS"), QString(),
        {
            { "LAG(D92, 1, 0) OVER (ORDER BY K)", decimal(9, 2) },
            { "LEAD(D92) OVER (ORDER BY K)", decimal(9, 2) },
            { "LAG(N73, 2, 1.5) OVER (ORDER BY K)", decimal(7, 3) },
            { "FIRST_VALUE(D52) OVER (ORDER BY K)", decimal(5, 2) },
            { "SUM(D112) OVER (ORDER BY K)", decimal(31, 2) },
            { "COUNT(*) OVER ()", integer },
            { "MAX(D52) OVER ()", decimal(5, 2) },
        });
    expectTypes(QStringLiteral("FNS"), QString(),
        {
            { "DECIMAL(S)", decimal(5, 0) },
            { "DECIMAL(I)", decimal(11, 0) },
            { "DECIMAL(B)", decimal(19, 0) },
            { "DECIMAL(D92)", decimal(15, 0) },
            { "DECIMAL(F)", decimal(15, 0) },
            { "DECIMAL(D92, 7)", decimal(7, 0) },
            { "DECIMAL(D92, 7, 1)", decimal(7, 1) },
            { "DEC(I, 12, 2)", decimal(12, 2) },
            { "DECIMAL('1.5', 6, 3)", decimal(6, 3) },
            { "ZONED(D92, 7, 2)", decimal(7, 2) },
            { "INTEGER(D92)", integer },
            { "SMALLINT(D92)", smallint },
            { "BIGINT(F)", bigint },
            { "DOUBLE(I)", dbl },
            { "REAL(I)", real },
            { "DIGITS(D92)", { "CHAR", 9 } },
            { "DIGITS(N73)", { "CHAR", 7 } },
            { "DIGITS(S)", { "CHAR", 5 } },
            { "DIGITS(I)", { "CHAR", 10 } },
            { "DIGITS(B)", { "CHAR", 19 } },
            { "ABS(D52)", decimal(5, 2) },
            { "ABS(S)", smallint },
            { "COALESCE(D52, D92)", common(decimal(5, 2), decimal(9, 2)) },
            { "COALESCE(D52, N73)", common(decimal(5, 2), decimal(7, 3)) },
            { "VALUE(D52, I)", common(decimal(5, 2), integer) },
            { "IFNULL(N73, D92)", common(decimal(7, 3), decimal(9, 2)) },
            { "IFNULL(I, S)", integer },
            { "CASE WHEN K = 1 THEN D52 ELSE N73 END", common(decimal(5, 2), decimal(7, 3)) },
            { "CASE WHEN K = 1 THEN D52 END", decimal(5, 2) },
        });
    // Values that show the types: LAG's default assigned to the argument's
    // type, COALESCE's values to the common one, SUM and MAX keep the scale.
    const struct
    {
        const char *query;
        QStringList values;
    } values[] = {
        { "SELECT LAG(D92, 1, 0) OVER (ORDER BY K) FROM %1.T ORDER BY K", { "0.00", "2.50" } },
        { "SELECT LAG(D52, 1, 1.239) OVER (ORDER BY K) FROM %1.T ORDER BY K", { "1.23", "1.25" } },
        { "SELECT COALESCE(D52, N73) FROM %1.T ORDER BY K", { "1.250", "2.250" } },
        { "SELECT CASE WHEN K = 1 THEN D52 ELSE N73 END FROM %1.T ORDER BY K", { "1.250", "5.125" } },
        { "SELECT SUM(D112) FROM %1.T", { "8.50" } },
        { "SELECT S + S FROM %1.T ORDER BY K", { "6", "8" } },
        { "SELECT -S FROM %1.T ORDER BY K", { "-3", "-4" } },
    };
    for (const auto &v : values) {
        QStringList got;
        for (const auto &row : m_db->query(lib(v.query)))
            got << row.value(0).toString();
        EXPECT_EQ(got, v.values) << v.query << " " << m_db->lastError().toStdString();
    }
}

// The types reach a query's columns through its subqueries and common table
// expressions, as the host's do.
TEST_F(DevhostResultTypesTest, TypesPassThroughSubqueries)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (K INTEGER, D112 DECIMAL(11, 2))"),
        lib("INSERT INTO %1.T VALUES (1, 3.75)"),
    })) << m_db->lastError().toStdString();
    expectTypes(QStringLiteral("SUBS"), QString(),
        {
            { lib("(SELECT SUM(D112) FROM %1.T)"), decimal(31, 2) },
            { lib("(SELECT MAX(X) FROM (SELECT D112 * 2 AS X FROM %1.T) Y)"), decimal(22, 2) },
            { lib("(WITH C (N) AS (SELECT COUNT(*) FROM %1.T) SELECT N FROM C)"), HostType { "INTEGER" } },
        });
}

// Character strings and DECFLOAT (IBM's "With the concatenation operator":
// CHAR(x) || CHAR(y) a CHAR(x + y), with a VARCHAR or a string constant a
// VARCHAR(x + y); "CHAR": of an INTEGER CHAR(11), of a SMALLINT CHAR(6), of a
// BIGINT CHAR(20), of a DOUBLE CHAR(24), of a string with a length that
// length; "VARCHAR" alike; "SUM" and "AVG" of a DECFLOAT(n) a DECFLOAT(34),
// MAX of one its own type), with the values that show them.
TEST_F(DevhostResultTypesTest, StringsAndDecfloatHaveTheHostsResultTypes)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (K INTEGER, C10 CHAR(10), V10 VARCHAR(10), I INTEGER, S SMALLINT, B BIGINT, F DOUBLE, "
            "DF16 DECFLOAT(16), DF34 DECFLOAT(34), DF DECFLOAT)"),
        lib("INSERT INTO %1.T VALUES (1, 'AB', 'xy', 5, 6, 7, 1.5, 1.5, 2.5, 3.5)"),
    })) << m_db->lastError().toStdString();
    const auto sized = [](const char *kind, int length) { return HostType { QLatin1String(kind), length }; };
    expectTypes(QStringLiteral("STRS"), QStringLiteral("GROUP BY K, C10, V10, I, S, B, F"),
        {
            { "C10 || V10", sized("VARCHAR", 20) },
            { "C10 || C10", sized("CHAR", 20) },
            { "V10 CONCAT 'x'", sized("VARCHAR", 11) },
            { "CONCAT(C10, C10)", sized("CHAR", 20) },
            { "C10 CONCAT V10 CONCAT 'abc'", sized("VARCHAR", 23) },
            { "'ab' || 'c'", sized("VARCHAR", 3) },
            { "CHAR(I)", sized("CHAR", 11) },
            { "CHAR(S)", sized("CHAR", 6) },
            { "CHAR(B)", sized("CHAR", 20) },
            { "CHAR(F)", sized("CHAR", 24) },
            { "CHAR(V10, 4)", sized("CHAR", 4) },
            { "VARCHAR(C10)", sized("VARCHAR", 10) },
            { "VARCHAR(V10, 5)", sized("VARCHAR", 5) },
            { "VARCHAR(I)", sized("VARCHAR", 11) },
            { "SUM(DF16)", sized("DECFLOAT", 34) },
            { "AVG(DF16)", sized("DECFLOAT", 34) },
            { "SUM(DF34)", sized("DECFLOAT", 34) },
            { "SUM(DF)", sized("DECFLOAT", 34) },
            { "MAX(DF16)", sized("DECFLOAT", 16) },
        });
    const struct
    {
        const char *query;
        const char *value;
    } values[] = {
        { "SELECT C10 || V10 FROM %1.T", "AB        xy" },
        { "SELECT C10 || C10 FROM %1.T", "AB        AB        " },
        { "SELECT CHAR(I) || ']' FROM %1.T", "5          ]" },
        { "SELECT CHAR(V10, 4) || ']' FROM %1.T", "xy  ]" },
        { "SELECT SUM(DF16) + SUM(DF34) FROM %1.T", "4.0" },
    };
    for (const auto &v : values) {
        const QVariant got = m_db->scalar(lib(v.query));
        EXPECT_EQ(got.toString(), QLatin1String(v.value)) << v.query << " " << m_db->lastError().toStdString();
    }
}
