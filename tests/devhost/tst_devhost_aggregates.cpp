// SUM, AVG and COUNT as the host computes them, over every numeric type at
// its limits (above and below the range of the result), with NULLs in the
// input (left out of the sum and the count), as plain and grouped aggregates
// and over a moving window whose leaving values are taken out. The value of
// each is computed here from IBM's Db2 for i SQL reference: "SUM" (of
// SMALLINT and INTEGER an INTEGER, of BIGINT a BIGINT, of DECIMAL(p, s) a
// DECIMAL(mp, s), of REAL and DOUBLE a DOUBLE, of DECFLOAT a DECFLOAT; a sum
// the result cannot hold is SQLSTATE 22003), "AVG" (of integers their type,
// the fraction lost; of DECIMAL(p, s) the scale min(31, mp - p + s), the digits
// past it cut), "COUNT" (the values that are not NULL); "The null values are
// eliminated" for each. AVG as a window function divides as PostgreSQL does
// (docs/host-values.md, not kept), so its value is compared as a number.
#include "DecimalText.h"
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

#include <functional>

#include <limits>
#include <optional>
#include <vector>

namespace {

enum class Kind { Integer, Decimal, Floating, Decfloat };

struct NumericType
{
    const char *sql;
    const char *tag;
    Kind kind;
    int precision, scale; // a decimal's
    __int128 min, max; // an integer's range, or a decimal's in units of its scale
    __int128 resultMin, resultMax; // SUM's result type's, likewise
};

__int128 power10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

const __int128 kInt32Min = std::numeric_limits<qint32>::min(), kInt32Max = std::numeric_limits<qint32>::max();
const __int128 kInt64Min = std::numeric_limits<qint64>::min(), kInt64Max = std::numeric_limits<qint64>::max();

const NumericType kTypes[] = {
    { "SMALLINT", "S", Kind::Integer, 0, 0, -32768, 32767, kInt32Min, kInt32Max },
    { "INTEGER", "I", Kind::Integer, 0, 0, kInt32Min, kInt32Max, kInt32Min, kInt32Max },
    { "BIGINT", "B", Kind::Integer, 0, 0, kInt64Min, kInt64Max, kInt64Min, kInt64Max },
    { "DECIMAL(5, 2)", "D5", Kind::Decimal, 5, 2, -(power10(5) - 1), power10(5) - 1, -(power10(31) - 1),
        power10(31) - 1 },
    { "DECIMAL(31, 2)", "D31", Kind::Decimal, 31, 2, -(power10(31) - 1), power10(31) - 1, -(power10(31) - 1),
        power10(31) - 1 },
    { "REAL", "R", Kind::Floating, 0, 0, 0, 0, 0, 0 },
    { "DOUBLE", "F", Kind::Floating, 0, 0, 0, 0, 0, 0 },
    { "DECFLOAT(16)", "DF", Kind::Decfloat, 0, 0, 0, 0, 0, 0 },
};

// A value as the table holds it: nullopt for NULL.
using Value = std::optional<QString>;

// A value written at its type's scale, in units of that scale.
__int128 units(const QString &v, int scale)
{
    const bool negative = v.startsWith(QLatin1Char('-'));
    QString digits = negative ? v.mid(1) : v;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    digits = (point < 0 ? digits : digits.left(point)) + fraction.leftJustified(scale, QLatin1Char('0')).left(scale);
    __int128 n = 0;
    for (const QChar c : std::as_const(digits))
        n = n * 10 + c.digitValue();
    return negative ? -n : n;
}

// A number's text without trailing fraction zeros, for results compared as numbers.
QString plain(QString v)
{
    if (v.contains(QLatin1Char('.')) && !v.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        while (v.endsWith(QLatin1Char('0')))
            v.chop(1);
        if (v.endsWith(QLatin1Char('.')))
            v.chop(1);
    }
    return v == QLatin1String("-0") ? QStringLiteral("0") : v;
}

// What an aggregate gives: a value (nullopt NULL), or ERROR for SQLSTATE 22003.
struct Expected
{
    bool error = false;
    Value value;
};

bool sameNumber(const NumericType &t, const QString &got, const QString &want)
{
    if (t.kind == Kind::Floating)
        return got.toDouble() == want.toDouble();
    return plain(got) == plain(want);
}

// The values that are not NULL, and their sum: a floating type's in a wider
// double (nullopt where a double cannot hold it), an exact type's in units of
// its scale (a DECFLOAT's of four digits here).
struct Summed
{
    size_t count = 0;
    std::optional<long double> floating;
    __int128 exact = 0;
    int scale = 0;
};

Summed summed(const NumericType &t, const std::vector<Value> &values)
{
    Summed r;
    r.scale = t.kind == Kind::Decfloat ? 4 : t.scale;
    long double f = 0;
    for (const Value &v : values) {
        if (!v)
            continue;
        ++r.count;
        if (t.kind == Kind::Floating)
            f += QByteArray(t.sql) == "REAL" ? (long double)float(v->toDouble()) : v->toDouble();
        else
            r.exact += units(*v, r.scale);
    }
    if (t.kind == Kind::Floating && f <= std::numeric_limits<double>::max() && f >= -std::numeric_limits<double>::max())
        r.floating = f;
    return r;
}

// SUM, AVG and COUNT of values as the host gives them, for a type.
Expected sumOf(const NumericType &t, const std::vector<Value> &values)
{
    const Summed s = summed(t, values);
    if (s.count == 0)
        return {};
    if (t.kind == Kind::Floating)
        return s.floating ? Expected { false, QString::number(double(*s.floating), 'g', 17) } : Expected { true, {} };
    if (t.kind != Kind::Decfloat && (s.exact < t.resultMin || s.exact > t.resultMax))
        return { true, std::nullopt };
    return { false, decimalText(s.exact, s.scale) };
}

Expected avgOf(const NumericType &t, const std::vector<Value> &values)
{
    const Summed s = summed(t, values);
    if (s.count == 0)
        return {};
    if (t.kind == Kind::Floating)
        return s.floating ? Expected { false, QString::number(double(*s.floating / (long double)s.count), 'g', 17) }
                          : Expected { true, {} };
    // AVG of DECIMAL(p, s): the scale min(31, mp - p + s), mp 31 here; of DECFLOAT exact enough here.
    const int keep = t.kind == Kind::Decimal ? std::min(31, 31 - t.precision + t.scale) : s.scale;
    return { false, decimalText(s.exact * power10(keep - s.scale) / __int128(s.count), keep) };
}

Expected countOf(const std::vector<Value> &values)
{
    int n = 0;
    for (const Value &v : values)
        n += v ? 1 : 0;
    return { false, QString::number(n) };
}

// Values of a type: one set after another, each set a group of its own.
std::vector<std::vector<Value>> setsFor(const NumericType &t)
{
    const Value null;
    std::vector<std::vector<Value>> sets = {
        { QStringLiteral("10"), null },
        { null, null },
        { QStringLiteral("7"), QStringLiteral("-2"), null, QStringLiteral("4") },
        { QStringLiteral("-10"), null, QStringLiteral("-3") },
    };
    const auto bound = [&](__int128 v) { return decimalText(v, t.kind == Kind::Decimal ? t.scale : 0); };
    if (t.kind == Kind::Integer || t.kind == Kind::Decimal) {
        const QString least = t.kind == Kind::Integer ? QStringLiteral("1") : decimalText(1, t.scale);
        sets.push_back({ bound(t.max), least });
        sets.push_back({ bound(t.min), QLatin1Char('-') + least });
        sets.push_back({ bound(t.min + 1), QLatin1Char('-') + least, QLatin1Char('-') + least });
        sets.push_back({ bound(t.max), bound(t.max), null });
        sets.push_back({ bound(t.min), bound(t.min) });
    } else if (QByteArray(t.sql) == "REAL") {
        sets.push_back({ QStringLiteral("3.4028235E38"), QStringLiteral("3.4028235E38") });
        sets.push_back({ QStringLiteral("-3.4028235E38"), QStringLiteral("-3.4028235E38"), null });
        sets.push_back({ QStringLiteral("1.25"), QStringLiteral("0.5") });
    } else if (QByteArray(t.sql) == "DOUBLE") {
        sets.push_back({ QStringLiteral("1.7976931348623157E308"), QStringLiteral("1.7976931348623157E308") });
        sets.push_back({ QStringLiteral("-1.7976931348623157E308"), QStringLiteral("-1.7976931348623157E308") });
        sets.push_back({ QStringLiteral("1.7976931348623157E308"), QStringLiteral("-1.7976931348623157E308"), null });
    } else {
        sets.push_back({ QStringLiteral("1.5"), QStringLiteral("2.25"), null });
    }
    return sets;
}

class DevhostAggregatesTest : public DevhostLibraryTest
{
protected:
    DevhostAggregatesTest()
        : DevhostLibraryTest("AGG")
    {
    }
    // A one-column answer of each row, or the failure's SQLSTATE.
    struct Rows
    {
        bool ok = false;
        QString state;
        QString error;
        std::vector<Value> values;
    };
    // Read on the test's own job (statement after statement, as the program sends them).
    Rows rowsOf(const QString &sql)
    {
        Rows r;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_job, &stmt);
        QByteArray q = sql.toUtf8();
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(q.data()), SQL_NTS);
        while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            char buf[128] = { 0 };
            SQLLEN ind = 0;
            SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
            r.values.push_back(ind == SQL_NULL_DATA ? Value() : Value(QString::fromUtf8(buf)));
        }
        r.ok = rc == SQL_NO_DATA;
        if (!r.ok) {
            r.error = odbcDiagnostics(SQL_HANDLE_STMT, stmt);
            r.state = stateOf(r.error);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return r;
    }
    // Runs the test's reads on a job of their own.
    void onJob(const std::function<void()> &reads)
    {
        ASSERT_TRUE(onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT) {
            m_job = dbc;
            reads();
            m_job = SQL_NULL_HDBC;
        }));
    }
    SQLHDBC m_job = SQL_NULL_HDBC;
    void expectAnswer(const NumericType &t, const QString &sql, const std::vector<Expected> &want)
    {
        const Rows got = rowsOf(sql);
        const bool error = !want.empty() && want.front().error;
        if (error) {
            EXPECT_FALSE(got.ok) << sql.toStdString();
            EXPECT_EQ(got.state, QStringLiteral("22003")) << sql.toStdString() << ": " << got.error.toStdString();
            return;
        }
        ASSERT_TRUE(got.ok) << sql.toStdString() << ": " << got.error.toStdString();
        ASSERT_EQ(got.values.size(), want.size()) << sql.toStdString();
        for (size_t i = 0; i < want.size(); ++i) {
            const std::string row = sql.toStdString() + ", row " + std::to_string(i + 1);
            EXPECT_EQ(got.values[i].has_value(), want[i].value.has_value())
                << row << ": " << got.values[i].value_or("NULL").toStdString();
            if (got.values[i] && want[i].value) {
                EXPECT_TRUE(sameNumber(t, *got.values[i], *want[i].value))
                    << row << ": " << got.values[i]->toStdString() << ", the host's " << want[i].value->toStdString();
            }
        }
    }
};

} // namespace

// Each set a table of its own, read by SUM, AVG and COUNT as a plain
// aggregate and grouped; an exact type's value compared as written (a
// DECIMAL with its scale), a floating one's as a number.
TEST_F(DevhostAggregatesTest, SumAvgAndCountOfEveryTypeAtItsLimitsLeaveNullsOut)
{
    onJob([&] {
        int table = 0;
        for (const NumericType &t : kTypes) {
            for (const std::vector<Value> &values : setsFor(t)) {
                const QString name = lib("%1.A%2").arg(++table);
                ASSERT_TRUE(
                    m_db->exec(QStringLiteral("CREATE TABLE %1 (G INTEGER, V %2)").arg(name, QLatin1String(t.sql))))
                    << m_db->lastError().toStdString();
                for (const Value &v : values)
                    ASSERT_TRUE(
                        m_db->exec(QStringLiteral("INSERT INTO %1 VALUES (1, %2)").arg(name, v.value_or("NULL"))))
                        << m_db->lastError().toStdString();
                const struct
                {
                    const char *function;
                    Expected want;
                } aggregates[] = {
                    { "SUM", sumOf(t, values) },
                    { "AVG", avgOf(t, values) },
                    { "COUNT", countOf(values) },
                };
                for (const auto &a : aggregates) {
                    const auto want = [&](const Expected &e) { return std::vector<Expected> { e }; };
                    expectAnswer(
                        t, QStringLiteral("SELECT %1(V) FROM %2").arg(QLatin1String(a.function), name), want(a.want));
                    expectAnswer(t,
                        QStringLiteral("SELECT %1(V) FROM %2 GROUP BY G").arg(QLatin1String(a.function), name),
                        want(a.want));
                }
            }
        }
    });
}

// A moving window over each type (the row before and the row itself): each
// row's SUM, AVG and COUNT are those of the values it reaches, a value that
// left the frame taken out and a NULL left out, as the host gives them.
TEST_F(DevhostAggregatesTest, MovingWindowsOfEveryTypeTakeLeavingValuesOut)
{
    onJob([&] {
        const Value null;
        const std::vector<Value> values = { QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("25"), null,
            QStringLiteral("-5"), QStringLiteral("7"), null, null, QStringLiteral("3") };
        const QString frame = QStringLiteral("OVER (ORDER BY K ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)");
        for (const NumericType &t : kTypes) {
            const QString name = lib("%1.W%2").arg(QLatin1String(t.tag));
            ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1 (K INTEGER, V %2)").arg(name, QLatin1String(t.sql))))
                << m_db->lastError().toStdString();
            std::vector<Expected> sums, avgs, counts;
            for (size_t i = 0; i < values.size(); ++i) {
                ASSERT_TRUE(m_db->exec(
                    QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(name).arg(i).arg(values[i].value_or("NULL"))))
                    << m_db->lastError().toStdString();
                const std::vector<Value> reached(values.begin() + (i > 0 ? i - 1 : 0), values.begin() + i + 1);
                sums.push_back(sumOf(t, reached));
                counts.push_back(countOf(reached));
                Expected avg = avgOf(t, reached);
                // A window's AVG of a DECIMAL divides as PostgreSQL's does: compared as a number.
                if (t.kind == Kind::Decimal && avg.value) {
                    const __int128 n = __int128(countOf(reached).value->toInt());
                    __int128 s = 0;
                    for (const Value &v : reached)
                        s += v ? units(*v, t.scale) : 0;
                    avg.value = decimalText(s * 1000 / n, t.scale + 3);
                }
                avgs.push_back(avg);
            }
            for (const auto &[function, want] :
                { std::pair { "SUM", sums }, std::pair { "AVG", avgs }, std::pair { "COUNT", counts } })
                expectAnswer(t,
                    QStringLiteral("SELECT %1(V) %2 FROM %3 ORDER BY K").arg(QLatin1String(function), frame, name),
                    want);
        }
    });
}
