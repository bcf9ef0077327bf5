// The host's values where PostgreSQL's own rules give another, each computed
// in the test from the rule as IBM's SQL reference for DB2 for i states it,
// through the data source: a TIME of 24:00:00 is the end of the day and stays
// so; a decimal fitted to a scale loses the digits past it (truncated, never
// rounded); AVG of integers is an integer; character strings compare as if
// the shorter were padded with blanks; LENGTH of a CHAR(n) is n.
#include "DecimalText.h"
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

#include <optional>
#include <vector>

namespace {

// A decimal's text cut to s digits after the point, as the host fits it:
// truncated towards zero, a zero without a sign.
QString truncated(const QString &value, int scale)
{
    const bool negative = value.startsWith(QLatin1Char('-'));
    const QString digits = negative ? value.mid(1) : value;
    const int point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    fraction = fraction.left(scale).leftJustified(scale, QLatin1Char('0'));
    const QString unsignedText = scale ? whole + QLatin1Char('.') + fraction : whole;
    const bool zero = !unsignedText.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + unsignedText;
}

// Two strings compared as the host compares them: the shorter padded with
// blanks to the other's length, then byte by byte.
int paddedCompare(QByteArray a, QByteArray b)
{
    const int n = std::max(a.size(), b.size());
    a = a.leftJustified(n, ' ');
    b = b.leftJustified(n, ' ');
    return a < b ? -1 : (a == b ? 0 : 1);
}

class DevhostHostValuesTest : public DevhostLibraryTest
{
protected:
    DevhostHostValuesTest()
        : DevhostLibraryTest("HVL")
    {
    }
    // The first column of a one-row answer: its value as text (nullopt for
    // NULL) and the ODBC type the driver describes.
    struct Answer
    {
        bool ok = false;
        std::optional<QString> value;
        SQLSMALLINT type = 0;
        QString error;
    };
    Answer answer(const QString &sql)
    {
        Answer a;
        onFreshStatement(connectionString(), [&](SQLHSTMT stmt) {
            QByteArray text = sql.toUtf8();
            if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS))) {
                a.error = StatementDiagnostic::of(stmt).message;
                return;
            }
            SQLCHAR name[64];
            SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(stmt, 1, name, sizeof name, &nameLength, &a.type, &size, &digits, &nullable);
            if (!SQL_SUCCEEDED(SQLFetch(stmt))) {
                a.error = StatementDiagnostic::of(stmt).message;
                return;
            }
            char buf[128] = { 0 };
            SQLLEN ind = 0;
            SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (ind != SQL_NULL_DATA)
                a.value = QString::fromUtf8(buf);
            a.ok = true;
        });
        return a;
    }
};

} // namespace

// 24:00:00 (written 24.00.00 as well) is the host's end of the day: a TIME
// given it keeps it in every way a TIME gets a value, and HOUR, MINUTE and
// MIDNIGHT_SECONDS read it as such (24, 0, 86400); the other ends of the day
// beside it for comparison.
TEST_F(DevhostHostValuesTest, EndOfDayTimeStaysAsItIs)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TM (K INTEGER NOT NULL, T TIME)"),
        lib("CREATE PROCEDURE %1.SETT (IN N INTEGER, IN S VARCHAR(8)) LANGUAGE SQL BEGIN DECLARE V TIME; "
            "SET V = S; INSERT INTO %1.TM (K, T) VALUES (N, V); END"),
        lib("CREATE FUNCTION %1.TOT (S VARCHAR(8)) RETURNS TIME LANGUAGE SQL RETURN TIME(S)"),
    })) << m_db->lastError().toStdString();
    const char *times[] = { "24:00:00", "23:59:59", "00:00:00", "12:30:15" };
    // {t} the time as hh:mm:ss, {e} as hh.mm.ss, {k} the row's key.
    const struct
    {
        QStringList make;
        const char *value; // the time itself, given {x} the reading function
    } ways[] = {
        { { "INSERT INTO {lib}.TM VALUES ({k}, '{t}')" }, nullptr },
        { { "INSERT INTO {lib}.TM VALUES ({k}, '{e}')" }, nullptr },
        { { "INSERT INTO {lib}.TM VALUES ({k}, TIME('{e}'))" }, nullptr },
        { { "INSERT INTO {lib}.TM VALUES ({k}, CAST('{t}' AS TIME))" }, nullptr },
        { { "INSERT INTO {lib}.TM VALUES ({k}, NULL)", "UPDATE {lib}.TM SET T = '{e}' WHERE K = {k}" }, nullptr },
        { { "INSERT INTO {lib}.TM SELECT {k}, T FROM {lib}.TM WHERE K = 1" }, nullptr },
        { { "CALL {lib}.SETT({k}, '{t}')" }, nullptr },
        { {}, "VALUES {x}(TIME('{e}'))" },
        { {}, "VALUES {x}(CAST('{t}' AS TIME))" },
        { {}, "VALUES {x}({lib}.TOT('{e}'))" },
        { {}, "VALUES {x}('{e}')" },
    };
    int key = 0;
    for (const char *time : times) {
        const QString t = QLatin1String(time);
        const QStringList hms = t.split(QLatin1Char(':'));
        const int h = hms[0].toInt(), m = hms[1].toInt(), s = hms[2].toInt();
        // The first way makes row 1 of this time, which the sixth copies.
        m_db->exec(lib("DELETE FROM %1.TM"));
        key = 0;
        for (const auto &way : ways) {
            ++key;
            auto fill = [&](QString text, const QString &x) {
                return text.replace(QLatin1String("{lib}"), m_lib)
                    .replace(QLatin1String("{k}"), QString::number(key))
                    .replace(QLatin1String("{t}"), t)
                    .replace(QLatin1String("{e}"), QString(t).replace(QLatin1Char(':'), QLatin1Char('.')))
                    .replace(QLatin1String("{x}"), x);
            };
            QStringList make;
            for (const QString &sql : way.make)
                make << fill(sql, QString());
            ASSERT_TRUE(m_db->execAll(make))
                << make.join("; ").toStdString() << ": " << m_db->lastError().toStdString();
            const QString read
                = way.value ? QLatin1String(way.value) : QStringLiteral("SELECT {x}(T) FROM {lib}.TM WHERE K = {k}");
            const struct
            {
                const char *function;
                QString expected;
            } reads[] = {
                { "", t },
                { "HOUR", QString::number(h) },
                { "MINUTE", QString::number(m) },
                { "SECOND", QString::number(s) },
                { "MIDNIGHT_SECONDS", QString::number(h * 3600 + m * 60 + s) },
                { "CHAR", t },
            };
            for (const auto &r : reads) {
                // A string is no TIME: only the functions of a time read it as one.
                const QByteArray function(r.function);
                if ((function.isEmpty() || function == "CHAR") && read.contains(QLatin1String("('{e}')")))
                    continue;
                const QString sql = fill(read, QLatin1String(r.function));
                const QVariant got = m_db->scalar(sql);
                EXPECT_EQ(got.toString(), r.expected) << sql.toStdString() << " " << m_db->lastError().toStdString();
            }
        }
    }
}

// A decimal given a DECIMAL(p, s) keeps the digits up to s and drops the
// rest, rounding nothing, in every way a decimal is fitted: a column on
// INSERT and UPDATE, CAST, DECIMAL(), an SQL PL variable; from a decimal
// constant, a string and a floating-point constant.
TEST_F(DevhostHostValuesTest, DecimalsAreTruncatedToTheirScale)
{
    const struct
    {
        int precision, scale;
    } types[] = { { 5, 2 }, { 7, 0 }, { 9, 4 } };
    const char *values[] = { "1.239", "-1.239", "0.999", "-0.001", "2.5", "123.455", "7", "99.99999" };
    std::vector<QString> made;
    for (const auto &t : types) {
        const QString type = QStringLiteral("DECIMAL(%1, %2)").arg(t.precision).arg(t.scale);
        const QString tag = QStringLiteral("%1_%2").arg(t.precision).arg(t.scale);
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE TABLE %1.D%2 (K INTEGER, V %3)").arg(tag, type),
            lib("CREATE PROCEDURE %1.SETD%2 (IN N INTEGER, IN X DECIMAL(20, 10)) LANGUAGE SQL "
                "BEGIN DECLARE V %3; SET V = X; INSERT INTO %1.D%2 VALUES (N, V); END")
                .arg(tag, type),
        })) << m_db->lastError().toStdString();
        int key = 0;
        for (const char *value : values) {
            const QString v = QLatin1String(value);
            const QString want = truncated(v, t.scale);
            const QString forms[] = {
                QStringLiteral("INSERT INTO {lib}.D{tag} VALUES ({k}, {v})"),
                QStringLiteral("INSERT INTO {lib}.D{tag} VALUES ({k}, {v}E0)"),
                QStringLiteral("INSERT INTO {lib}.D{tag} VALUES ({k}, '{v}')"),
                QStringLiteral("UPDATE {lib}.D{tag} SET V = {v} WHERE K = {k}"),
                QStringLiteral("CALL {lib}.SETD{tag}({k}, {v})"),
                QStringLiteral("VALUES CAST({v} AS {type})"),
                QStringLiteral("VALUES CAST({v}E0 AS {type})"),
                QStringLiteral("VALUES DECIMAL({v}, {p}, {s})"),
            };
            for (QString form : forms) {
                ++key;
                form.replace(QLatin1String("{lib}"), m_lib)
                    .replace(QLatin1String("{tag}"), tag)
                    .replace(QLatin1String("{type}"), type)
                    .replace(QLatin1String("{p}"), QString::number(t.precision))
                    .replace(QLatin1String("{s}"), QString::number(t.scale))
                    .replace(QLatin1String("{k}"), QString::number(key))
                    .replace(QLatin1String("{v}"), v);
                QString read = form;
                if (!form.startsWith(QLatin1String("VALUES"))) {
                    if (form.startsWith(QLatin1String("UPDATE"))) {
                        ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.D%2 VALUES (%3, 0)").arg(tag).arg(key)));
                    }
                    ASSERT_TRUE(m_db->exec(form)) << form.toStdString() << ": " << m_db->lastError().toStdString();
                    read = lib("SELECT V FROM %1.D%2 WHERE K = %3").arg(tag).arg(key);
                }
                const QVariant got = m_db->scalar(read);
                EXPECT_EQ(got.toString(), want) << form.toStdString() << " " << m_db->lastError().toStdString();
            }
        }
    }
}

// AVG of SMALLINT and INTEGER is an INTEGER, of BIGINT a BIGINT, the
// fraction of the average lost (towards zero); of no rows NULL. Over sets
// whose average has a fraction, of either sign, and BIGINT values whose sum
// is past the type's range; as a plain aggregate, with DISTINCT and grouped.
TEST_F(DevhostHostValuesTest, AverageOfIntegersIsAnIntegerOfTheirType)
{
    const struct
    {
        const char *type;
        SQLSMALLINT resultType;
    } types[] = { { "SMALLINT", SQL_INTEGER }, { "INTEGER", SQL_INTEGER }, { "BIGINT", SQL_BIGINT } };
    const std::vector<std::vector<qint64>> sets = {
        { 1, 2 },
        { -1, -2 },
        { 1, 2, 2 },
        { 7 },
        { -7, 2 },
        { 32767, 32766 },
        {},
        { 9223372036854775807LL, 9223372036854775805LL },
        { -9223372036854775807LL, -9223372036854775806LL },
    };
    for (const auto &t : types) {
        const bool big = QByteArray(t.type) == "BIGINT";
        int set = 0;
        for (const auto &values : sets) {
            ++set;
            if (!big && std::any_of(values.begin(), values.end(), [](qint64 v) { return v > 32767 || v < -32768; }))
                continue;
            const QString table = lib("%1.A%2_%3").arg(QLatin1String(t.type)).arg(set);
            ASSERT_TRUE(
                m_db->exec(QStringLiteral("CREATE TABLE %1 (G INTEGER, V %2)").arg(table, QLatin1String(t.type))))
                << m_db->lastError().toStdString();
            __int128 sum = 0;
            for (qint64 v : values) {
                sum += v;
                ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO %1 VALUES (1, %2)").arg(table).arg(v)))
                    << m_db->lastError().toStdString();
            }
            const std::optional<QString> want = values.empty()
                ? std::nullopt
                : std::optional<QString>(QString::number(qint64(sum / __int128(values.size()))));
            for (const char *form : { "SELECT AVG(V) FROM %1", "SELECT AVG(ALL V) FROM %1 GROUP BY G",
                     "SELECT MAX(A) FROM (SELECT AVG(V) OVER () AS A FROM %1) X" }) {
                const QString sql = QString::fromLatin1(form).arg(table);
                const Answer a = answer(sql);
                if (values.empty() && QByteArray(form).contains("GROUP BY"))
                    continue; // no group, no row
                ASSERT_TRUE(a.ok) << sql.toStdString() << ": " << a.error.toStdString();
                EXPECT_EQ(a.value, want) << sql.toStdString();
                EXPECT_EQ(a.type, t.resultType) << sql.toStdString();
            }
        }
    }
    // DISTINCT averages each value once: 1, 2, 2 is 1 (3 / 2), not 5 / 3.
    const Answer distinct = answer(lib("SELECT AVG(DISTINCT V) FROM %1.AINTEGER_3"));
    ASSERT_TRUE(distinct.ok) << distinct.error.toStdString();
    EXPECT_EQ(distinct.value, std::optional<QString>(QStringLiteral("1")));
}

// AVG, SUM and COUNT over a moving window's frame: each row's frame is the
// values it reaches, a value leaving the frame taken out of the average, the
// sum and the count (10, 20, 30 over the row before and the row itself: 10,
// 15, 25), of each integer type, as the host gives them (AVG and SUM of
// SMALLINT and INTEGER an INTEGER, of BIGINT a BIGINT; COUNT an INTEGER).
TEST_F(DevhostHostValuesTest, MovingWindowsTakeLeavingValuesOut)
{
    const std::vector<qint64> values = { 10, 20, 30, -7, 5, 9223372036854775807LL, 9223372036854775805LL };
    for (const char *type : { "SMALLINT", "INTEGER", "BIGINT" }) {
        const bool big = QByteArray(type) == "BIGINT";
        const QString table = lib("%1.W%2").arg(QLatin1String(type));
        ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1 (K INTEGER, V %2)").arg(table, QLatin1String(type))))
            << m_db->lastError().toStdString();
        std::vector<qint64> held;
        for (qint64 v : values) {
            if (!big && (v > 32767 || v < -32768))
                continue;
            held.push_back(v);
            ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO %1 VALUES (%2, %3)").arg(table).arg(held.size()).arg(v)))
                << m_db->lastError().toStdString();
        }
        QStringList avg, count, sum;
        for (size_t i = 0; i < held.size(); ++i) {
            const __int128 frame = __int128(held[i]) + (i > 0 ? held[i - 1] : 0);
            const int n = i > 0 ? 2 : 1;
            avg << QString::number(qint64(frame / n));
            count << QString::number(n);
            sum << (frame > std::numeric_limits<qint64>::max() ? QStringLiteral("ERROR")
                                                               : QString::number(qint64(frame)));
        }
        const QString frame = QStringLiteral("OVER (ORDER BY K ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)");
        for (const auto &[function, want] : { std::pair { "AVG(V)", avg }, std::pair { "COUNT(V)", count } }) {
            const QString sql
                = QStringLiteral("SELECT %1 %2 FROM %3 ORDER BY K").arg(QLatin1String(function), frame, table);
            QStringList got;
            for (const auto &row : m_db->query(sql))
                got << row.value(0).toString();
            EXPECT_EQ(got, want) << sql.toStdString() << " " << m_db->lastError().toStdString();
        }
        if (!sum.contains(QStringLiteral("ERROR"))) {
            const QString sql = QStringLiteral("SELECT SUM(V) %1 FROM %2 ORDER BY K").arg(frame, table);
            QStringList got;
            for (const auto &row : m_db->query(sql))
                got << row.value(0).toString();
            EXPECT_EQ(got, sum) << sql.toStdString() << " " << m_db->lastError().toStdString();
        } else {
            // The two largest BIGINTs' sum is past the type: the host's SUM fails.
            EXPECT_TRUE(m_db->query(QStringLiteral("SELECT SUM(V) %1 FROM %2").arg(frame, table)).isEmpty());
            EXPECT_EQ(stateOf(m_db->lastError()), "22003") << m_db->lastError().toStdString();
        }
    }
}

// AVG of DECIMAL(p, s) is a DECIMAL of scale min(31, 31 - p + s) on the host
// (63 for mp past a precision of 31), the digits past it cut off: the
// average of each set computed in the test from the values' digits, as a
// plain aggregate, grouped and with DISTINCT; of no rows NULL.
TEST_F(DevhostHostValuesTest, AverageOfDecimalsKeepsTheHostsScale)
{
    const struct
    {
        int precision, scale;
        std::vector<std::vector<qint64>> sets; // values times 10^scale
    } types[] = {
        { 5, 2, { { 100, 200, 200 }, { -101, -200 }, { 1, 2, 2 }, { 99999, 99998 }, { 7 }, {} } },
        { 9, 4, { { 10000, 20000, 20000 }, { -1, -2, -2 }, { 999999999, 1 } } },
        { 31, 5, { { 100000, 200000, 200000 }, { -3, 1 } } },
        // past 31 digits mp is 63: 1.00 and 2.00 are 1.5 at 25 digits
        { 40, 2, { { 100, 200 }, { -100, -200, -200 } } },
        { 7, 0, { { 1, 2 }, { 10, 20, 21 } } },
    };
    const auto text = decimalText;
    int table = 0;
    for (const auto &t : types) {
        const int keep = std::max(0, std::min(31, (t.precision > 31 ? 63 : 31) - t.precision + t.scale));
        for (const auto &values : t.sets) {
            const QString name = lib("%1.DA%2").arg(++table);
            ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE TABLE %1 (G INTEGER, V DECIMAL(%2, %3))")
                                       .arg(name)
                                       .arg(t.precision)
                                       .arg(t.scale)))
                << m_db->lastError().toStdString();
            __int128 sum = 0;
            for (qint64 v : values) {
                sum += v;
                ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO %1 VALUES (1, %2)").arg(name, text(v, t.scale))))
                    << m_db->lastError().toStdString();
            }
            __int128 shift = 1;
            for (int i = t.scale; i < keep; ++i)
                shift *= 10;
            const std::optional<QString> want = values.empty()
                ? std::nullopt
                : std::optional<QString>(text(sum * shift / __int128(values.size()), keep));
            for (const char *form : { "SELECT AVG(V) FROM %1", "SELECT AVG(V) FROM %1 GROUP BY G" }) {
                if (values.empty() && QByteArray(form).contains("GROUP BY"))
                    continue; // no group, no row
                const QString sql = QString::fromLatin1(form).arg(name);
                const Answer a = answer(sql);
                ASSERT_TRUE(a.ok) << sql.toStdString() << ": " << a.error.toStdString();
                EXPECT_EQ(a.value, want) << sql.toStdString();
            }
        }
    }
    // DISTINCT averages each value once: 1.00, 2.00, 2.00 is 1.5 at 28 digits.
    const Answer distinct = answer(lib("SELECT AVG(DISTINCT V) FROM %1.DA1"));
    ASSERT_TRUE(distinct.ok) << distinct.error.toStdString();
    EXPECT_EQ(distinct.value, std::optional<QString>(QStringLiteral("1.5") + QString(27, QLatin1Char('0'))));
}

// Strings compare as the host compares them, the shorter padded with blanks:
// a VARCHAR and a CHAR column, each holding values with and without trailing
// blanks, against constants with and without them, by every comparison
// operator, and the two columns against each other in a join; the rows each
// finds are the rows the rule finds.
TEST_F(DevhostHostValuesTest, StringsCompareWithTheShorterPaddedWithBlanks)
{
    const QByteArray stored[] = { "HAAS", "HAAS  ", "HAA", "HAAT", "", " HAAS", "HAAS\t" };
    ASSERT_TRUE(m_db->execAll(
        { lib("CREATE TABLE %1.V (K INTEGER, S VARCHAR(15))"), lib("CREATE TABLE %1.C (K INTEGER, S CHAR(15))") }))
        << m_db->lastError().toStdString();
    int key = 0;
    for (const QByteArray &s : stored) {
        ++key;
        for (const char *table : { "V", "C" })
            ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.%2 VALUES (%3, '%4')")
                                       .arg(QLatin1String(table))
                                       .arg(key)
                                       .arg(QString::fromLatin1(s))))
                << m_db->lastError().toStdString();
    }
    const char *constants[] = { "HAAS", "HAAS  ", "HAAS ", "HAA", " HAAS", "HAASA", "" };
    const char *operators[] = { "=", "<>", "<", "<=", ">", ">=" };
    for (const char *table : { "V", "C" })
        for (const char *op : operators)
            for (const char *constant : constants) {
                QStringList want;
                int k = 0;
                for (const QByteArray &s : stored) {
                    ++k;
                    // A CHAR(15) holds the value padded to 15: the same order by the rule.
                    const int c = paddedCompare(s, constant);
                    const QByteArray o(op);
                    const bool found = o == "=" ? c == 0
                        : o == "<>"             ? c != 0
                        : o == "<"              ? c < 0
                        : o == "<="             ? c <= 0
                        : o == ">"              ? c > 0
                                                : c >= 0;
                    if (found)
                        want << QString::number(k);
                }
                const QString sql = lib("SELECT K FROM %1.%2 WHERE S %3 '%4' ORDER BY K")
                                        .arg(QLatin1String(table), QLatin1String(op), QLatin1String(constant));
                QStringList got;
                for (const auto &row : m_db->query(sql))
                    got << row.value(0).toString();
                EXPECT_EQ(got, want) << sql.toStdString() << " " << m_db->lastError().toStdString();
            }
    // The two columns against each other: each value meets every value the rule calls equal.
    QStringList want;
    for (int a = 0; a < int(std::size(stored)); ++a)
        for (int b = 0; b < int(std::size(stored)); ++b)
            if (paddedCompare(stored[a], stored[b]) == 0)
                want << QStringLiteral("%1-%2").arg(a + 1).arg(b + 1);
    for (const char *sql : { "SELECT V.K, C.K FROM %1.V V JOIN %1.C C ON V.S = C.S ORDER BY 1, 2",
             "SELECT A.K, B.K FROM %1.V A JOIN %1.V B ON A.S = B.S ORDER BY 1, 2",
             "SELECT A.K, B.K FROM %1.V A, %1.V B WHERE A.S = B.S AND A.K IN (SELECT K FROM %1.V) ORDER BY 1, 2" }) {
        QStringList got;
        for (const auto &row : m_db->query(lib(sql)))
            got << row.value(0).toString() + QLatin1Char('-') + row.value(1).toString();
        EXPECT_EQ(got, want) << sql << " " << m_db->lastError().toStdString();
    }
}

// LENGTH of a CHAR(n) is n whatever it holds (its blanks are part of the
// value); of a VARCHAR the length of what it holds, trailing blanks counted.
TEST_F(DevhostHostValuesTest, LengthOfAFixedLengthStringIsItsLength)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.L (K INTEGER, C8 CHAR(8), C1 CHAR(1), V8 VARCHAR(8))")))
        << m_db->lastError().toStdString();
    const char *held[] = { "PRES", "", "PRES  ", "ABCDEFGH", "é" };
    int key = 0;
    for (const char *h : held) {
        ++key;
        const QString v = QString::fromUtf8(h);
        ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.L VALUES (%2, '%3', '%4', '%3')").arg(key).arg(v, v.left(1))))
            << m_db->lastError().toStdString();
        const struct
        {
            const char *expression;
            int length;
        } rows[] = { { "LENGTH(C8)", 8 }, { "LENGTH(C1)", 1 }, { "LENGTH(V8)", int(v.size()) },
            { "LENGTH(CAST(V8 AS CHAR(10)))", 10 } };
        for (const auto &r : rows) {
            const QString sql = lib("SELECT %2 FROM %1.L WHERE K = %3").arg(QLatin1String(r.expression)).arg(key);
            EXPECT_EQ(m_db->scalar(sql).toString(), QString::number(r.length))
                << sql.toStdString() << " holding '" << h << "' " << m_db->lastError().toStdString();
        }
    }
}

// A user's tables named like every type on the path (PostgreSQL's own types
// and the stand-in's, read from the catalog), in the library first on the
// user's path, change nothing of what the front end writes into the user's
// statements and routines: each type it writes is the system's, whatever the
// path finds first under the name. Every form that makes the front end write
// a type: a procedure's and a function's parameters, results and variables,
// cursors, prepared statements, SELECT INTO a global variable and the
// routine's check of it, identity levels, TIME variables cut to whole
// seconds, a trigger's REFERENCING names, global variables and the
// statements on them, and the casts and registers of plain statements.
TEST_F(DevhostHostValuesTest, TablesNamedLikeTypesChangeNoStatementTheFrontEndWrites)
{
    QStringList types;
    for (const auto &row : m_db->query(QStringLiteral(
             "SELECT t.typname FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace "
             "WHERE n.nspname IN ('pg_catalog', 'sysibm') AND t.typtype <> 'c' AND t.typcategory <> 'A' "
             "ORDER BY 1")))
        types << row.value(0).toString();
    // The catalog's own list holds the names the front end writes.
    ASSERT_FALSE(types.isEmpty()) << m_db->lastError().toStdString();
    for (const char *name : { "text", "int4", "date", "time", "record", "refcursor", "clob", "numeric" })
        ASSERT_TRUE(types.contains(QLatin1String(name))) << name << " not among " << types.join(',').toStdString();
    // Undelimited, so that the server folds each to the type's own (lower-case) name.
    for (const QString &type : types)
        ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.%2 (X INTEGER)").arg(type)))
            << type.toStdString() << ": " << m_db->lastError().toStdString();

    const QStringList made = {
        lib("CREATE TABLE %1.ITEM (ID INTEGER GENERATED ALWAYS AS IDENTITY, NAME VARCHAR(20), D DATE, T TIME, "
            "TS TIMESTAMP, AMOUNT DECIMAL(7, 2), NOTE CLOB(1K), X XML)"),
        lib("CREATE TABLE %1.ITEMLOG (NAME VARCHAR(20), WHEN_MADE TIMESTAMP)"),
        lib("CREATE VARIABLE %1.GV VARCHAR(20) DEFAULT 'none'"),
        lib("COMMENT ON VARIABLE %1.GV IS 'the last name'"),
        lib("SET %1.GV = 'set'"),
        lib("CREATE PROCEDURE %1.ADDITEM (IN P_NAME VARCHAR(20), IN P_D DATE, IN P_TS TIMESTAMP, "
            "IN P_AMOUNT DECIMAL(7, 2), OUT P_ID INTEGER, OUT P_T TIME, INOUT P_NOTE CLOB(1K)) "
            "LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
            "DECLARE V_T TIME; DECLARE V_D DATE; DECLARE V_S VARCHAR(200); "
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT NAME, D, T FROM %1.ITEM ORDER BY ID; "
            "DECLARE C2 CURSOR FOR S2; "
            "SET V_T = P_TS; SET V_D = P_D; "
            "INSERT INTO %1.ITEM (NAME, D, T, TS, AMOUNT, NOTE) VALUES (P_NAME, V_D, V_T, P_TS, P_AMOUNT, P_NOTE); "
            "SET P_ID = IDENTITY_VAL_LOCAL(); SET P_T = V_T; SET P_NOTE = P_NOTE CONCAT '!'; "
            "SELECT NAME INTO %1.GV FROM %1.ITEM WHERE ID = P_ID; "
            "SET V_S = 'SELECT NAME FROM %1.ITEM WHERE ID = ?'; PREPARE S2 FROM V_S; OPEN C2 USING P_ID; CLOSE C2; "
            "OPEN C1; END"),
        lib("CREATE FUNCTION %1.DAYOF (TS TIMESTAMP) RETURNS DATE LANGUAGE SQL RETURN DATE(TS)"),
        lib("CREATE FUNCTION %1.TIMEOF (TS TIMESTAMP) RETURNS TIME LANGUAGE SQL BEGIN DECLARE V TIME; "
            "SET V = TS; RETURN V; END"),
        lib("CREATE FUNCTION %1.NOTEOF (N INTEGER) RETURNS CLOB(1K) LANGUAGE SQL RETURN (SELECT NOTE FROM %1.ITEM "
            "WHERE ID = N)"),
        lib("CREATE FUNCTION %1.ITEMS () RETURNS TABLE (NAME VARCHAR(20), D DATE, T TIME) LANGUAGE SQL "
            "RETURN SELECT NAME, D, T FROM %1.ITEM"),
        lib("CREATE FUNCTION %1.LASTNAME () RETURNS VARCHAR(20) LANGUAGE SQL RETURN %1.GV"),
        lib("CREATE TRIGGER %1.ITEMNEW AFTER INSERT ON %1.ITEM REFERENCING NEW AS N FOR EACH ROW MODE DB2SQL "
            "INSERT INTO %1.ITEMLOG VALUES (N.NAME, CURRENT TIMESTAMP)"),
        lib("CREATE TRIGGER %1.ITEMNAME NO CASCADE BEFORE INSERT ON %1.ITEM REFERENCING NEW AS N FOR EACH ROW "
            "MODE DB2ROW SET N.NAME = UPPER(N.NAME)"),
    };
    // With the library first on the path, as the owner works in it.
    ASSERT_TRUE(m_db->exec(lib("SET SCHEMA %1"))) << m_db->lastError().toStdString();
    for (const QString &sql : made)
        EXPECT_TRUE(m_db->exec(sql)) << sql.toStdString() << ": " << m_db->lastError().toStdString();

    // Each form then answers as it does without those tables.
    const struct
    {
        QString sql;
        QString value;
    } reads[] = {
        { lib("CALL %1.ADDITEM('pen', DATE('2026-03-04'), TIMESTAMP('2026-03-04-10.11.12.987654'), 1.239, NULL, "
              "NULL, 'note')"),
            QStringLiteral("PEN") }, // its result set's first row: the name as the trigger made it
        { lib("SELECT CHAR(D, ISO) CONCAT ' ' CONCAT CHAR(T) FROM %1.ITEM WHERE ID = 1"),
            QStringLiteral("2026-03-04 10:11:12") },
        { lib("SELECT AMOUNT FROM %1.ITEM WHERE ID = 1"), QStringLiteral("1.23") },
        { lib("VALUES %1.GV"), QStringLiteral("PEN") },
        { lib("VALUES %1.LASTNAME()"), QStringLiteral("PEN") },
        { lib("SELECT COUNT(*) FROM %1.ITEMLOG WHERE NAME = 'PEN'"), QStringLiteral("1") },
        { lib("VALUES CHAR(%1.DAYOF(TIMESTAMP('2026-03-04-23.59.59')), ISO)"), QStringLiteral("2026-03-04") },
        { lib("VALUES CHAR(%1.TIMEOF(TIMESTAMP('2026-03-04-23.59.59.999999')))"), QStringLiteral("23:59:59") },
        { lib("VALUES %1.NOTEOF(1)"), QStringLiteral("note") },
        { lib("SELECT NAME FROM TABLE(%1.ITEMS()) X"), QStringLiteral("PEN") },
        { QStringLiteral("VALUES CHAR(CAST('2026-05-06' AS DATE), ISO)"), QStringLiteral("2026-05-06") },
        { QStringLiteral("VALUES CHAR(CAST('10.11.12' AS TIME))"), QStringLiteral("10:11:12") },
        { QStringLiteral("VALUES CASE WHEN DATE(CURRENT TIMESTAMP) = CURRENT DATE THEN 'same' END"),
            QStringLiteral("same") },
        { QStringLiteral("VALUES LENGTH(CHAR(CURRENT TIME))"), QStringLiteral("8") },
    };
    for (const auto &r : reads) {
        const QVariant got = m_db->scalar(r.sql);
        EXPECT_EQ(got.toString(), r.value) << r.sql.toStdString() << " " << m_db->lastError().toStdString();
    }
    EXPECT_TRUE(m_db->exec(lib("GRANT READ ON VARIABLE %1.GV TO PUBLIC"))) << m_db->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(lib("DROP VARIABLE %1.GV"))) << m_db->lastError().toStdString();
}

// JSON_ARRAYAGG and JSON_VALUE ... RETURNING are taken, answering as the
// host does (a compact JSON text; the scalar in the type asked for);
// hierarchical queries (CONNECT BY) and VARCHAR_FORMAT of a number are
// refused with a message that names what to write instead.
TEST_F(DevhostHostValuesTest, JsonAggregatesTakenHierarchiesAndNumberFormatsRefusedByName)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.J (K INTEGER, N VARCHAR(10), G INTEGER)"),
        lib("INSERT INTO %1.J VALUES (1, 'a', 1), (2, NULL, 1), (3, 'c', 1), (4, NULL, 2)") }))
        << m_db->lastError().toStdString();
    const struct
    {
        const char *sql;
        const char *value; // nullptr: NULL
        const char *error = nullptr; // the refusal's words, where refused
    } rows[] = {
        { "SELECT JSON_ARRAYAGG(N) FROM %1.J", "[\"a\",\"c\"]" },
        { "SELECT JSON_ARRAYAGG(N ORDER BY K DESC) FROM %1.J", "[\"c\",\"a\"]" },
        { "SELECT JSON_ARRAYAGG(N ABSENT ON NULL) FROM %1.J", "[\"a\",\"c\"]" },
        { "SELECT JSON_ARRAYAGG(N ORDER BY K NULL ON NULL) FROM %1.J WHERE G = 1", "[\"a\",null,\"c\"]" },
        { "SELECT JSON_ARRAYAGG(K ORDER BY K RETURNING CLOB(1K)) FROM %1.J", "[1,2,3,4]" },
        { "SELECT JSON_ARRAYAGG(N) FROM %1.J WHERE G = 2", "[]" },
        { "SELECT JSON_ARRAYAGG(N) FROM %1.J WHERE G = 3", nullptr },
        { "SELECT JSON_ARRAYAGG(JSON_OBJECT('k' VALUE K) ORDER BY K) FROM %1.J WHERE G = 1",
            "[{\"k\":1},{\"k\":2},{\"k\":3}]" },
        { "SELECT G CONCAT ':' CONCAT JSON_ARRAYAGG(K ORDER BY K) FROM %1.J GROUP BY G ORDER BY G", "1:[1,2,3]" },
        // Clauses one after another, each taken.
        { "SELECT JSON_ARRAYAGG(N ORDER BY K DESC NULL ON NULL RETURNING CLOB(1K)) FROM %1.J WHERE G = 1",
            "[\"c\",null,\"a\"]" },
        { "VALUES JSON_VALUE('{\"a\":12,\"b\":\"x\"}', '$.a' RETURNING INTEGER) + 1", "13" },
        { "VALUES JSON_VALUE('{\"a\":12.5}', '$.a' RETURNING DECIMAL(5, 2))", "12.50" },
        { "VALUES JSON_VALUE('{\"a\":\"2026-03-04\"}', '$.a' RETURNING DATE)", "2026-03-04" },
        { "VALUES JSON_VALUE('{\"b\":\"x\"}', '$.b')", "x" },
        { "VALUES JSON_VALUE('{\"b\":\"x\"}', '$.c')", nullptr },
        { "VALUES JSON_VALUE('{\"b\":\"x\"}', '$.c' DEFAULT 'none' ON EMPTY)", "none" },
        { "VALUES JSON_VALUE('{\"b\":{\"c\":1}}', '$.b')", nullptr },
        { "VALUES JSON_VALUE('{\"b\":[1,2]}', '$.b[1]' RETURNING INTEGER)", "2" },
        { "VALUES JSON_VALUE('{\"b\":\"x\"}', '$.c' RETURNING INTEGER DEFAULT 7 ON EMPTY)", "7" },
        { "VALUES JSON_VALUE('{\"a\":12}', '$.a' RETURNING INTEGER NULL ON EMPTY NULL ON ERROR) + 1", "13" },
        { "VALUES JSON_VALUE('{\"b\":1}', '$.c' ERROR ON EMPTY)", nullptr, "NULL or DEFAULT ON EMPTY" },
        { "SELECT K FROM %1.J START WITH K = 1 CONNECT BY PRIOR K = K - 1", nullptr,
            "recursive common table expression" },
        { "SELECT K FROM %1.J CONNECT BY NOCYCLE PRIOR K = K - 1", nullptr, "recursive common table expression" },
        { "VALUES VARCHAR_FORMAT(1234.5, '9,999.99')", nullptr, "for a number write CHAR, VARCHAR or DIGITS" },
        { "SELECT VARCHAR_FORMAT(K) FROM %1.J", nullptr, "for a number write CHAR, VARCHAR or DIGITS" },
        { "VALUES VARCHAR_FORMAT(TIMESTAMP('2026-03-04-05.06.07'), 'YYYY-MM-DD HH24:MI')", "2026-03-04 05:06" },
    };
    for (const auto &r : rows) {
        const QString sql = lib(r.sql);
        const Answer a = answer(sql);
        if (r.error) {
            EXPECT_FALSE(a.ok) << sql.toStdString() << " gave " << a.value.value_or("<NULL>").toStdString();
            EXPECT_TRUE(a.error.contains(QLatin1String(r.error))) << sql.toStdString() << ": " << a.error.toStdString();
            continue;
        }
        EXPECT_TRUE(a.ok) << sql.toStdString() << ": " << a.error.toStdString();
        if (a.ok) {
            EXPECT_EQ(a.value, r.value ? std::optional<QString>(QString::fromUtf8(r.value)) : std::nullopt)
                << sql.toStdString();
        }
    }
}

// PREVIOUS VALUE FOR a sequence is the value NEXT VALUE FOR it generated for
// a previous statement of the job (IBM's "Sequence reference"): beside NEXT
// VALUE in one statement the value before it, in every row of a query and
// through the driver's cursor, in a statement prepared once and run twice,
// and in an SQL procedure's statements; before any statement drew one,
// SQL0845. One job, statement after statement, the values counted here.
TEST_F(DevhostHostValuesTest, PreviousValueIsTheValueOfAPreviousStatement)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE SEQUENCE %1.S"),
        lib("CREATE TABLE %1.SEEN (A BIGINT, B BIGINT, C BIGINT, D BIGINT)"),
        lib("CREATE PROCEDURE %1.DRAWS () LANGUAGE SQL BEGIN DECLARE A, B, C, D BIGINT; "
            "SET A = NEXT VALUE FOR %1.S; SET B = PREVIOUS VALUE FOR %1.S; "
            "VALUES (NEXT VALUE FOR %1.S, PREVIOUS VALUE FOR %1.S) INTO C, D; INSERT INTO %1.SEEN VALUES (A, B, C, D); "
            "END"),
    })) << m_db->lastError().toStdString();
    const QString both = lib("VALUES (NEXT VALUE FOR %1.S, PREVIOUS VALUE FOR %1.S)");
    const struct
    {
        QString sql;
        bool prepared;
        QStringList rows; // each row's values; empty: SQL0845
    } steps[] = {
        { both, false, {} },
        // the value the failed statement drew (a sequence's values are not undone)
        { both, false, { "2 1" } },
        { lib("VALUES PREVIOUS VALUE FOR %1.S"), false, { "2" } },
        { lib("SELECT NEXT VALUE FOR %1.S, PREVIOUS VALUE FOR %1.S FROM (VALUES 1, 2, 3) X (N) ORDER BY 1"), false,
            { "3 2", "4 2", "5 2" } },
        { both, true, { "6 5" } },
        { both, true, { "7 6" } },
        { lib("CALL %1.DRAWS()"), false, {} },
        { lib("SELECT A, B, C, D FROM %1.SEEN"), false, { "8 8 9 8" } },
    };
    const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT) {
        for (const auto &step : steps) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            QByteArray text = step.sql.toUtf8();
            const SQLRETURN rc = step.prepared
                ? (SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)) ? SQLExecute(stmt)
                                                                                                      : SQL_ERROR)
                : SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
            SQLSMALLINT columns = 0;
            QStringList rows;
            if (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) && columns > 0)
                while (SQL_SUCCEEDED(SQLFetch(stmt)))
                    rows << odbcRowValues(stmt, columns, QStringLiteral("<NULL>")).join(' ');
            const StatementDiagnostic d = StatementDiagnostic::of(stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            if (step.sql.startsWith(QLatin1String("CALL"))) {
                EXPECT_TRUE(SQL_SUCCEEDED(rc)) << step.sql.toStdString() << ": " << d.message.toStdString();
                continue;
            }
            if (step.rows.isEmpty()) {
                EXPECT_FALSE(SQL_SUCCEEDED(rc)) << step.sql.toStdString() << " gave " << rows.join(", ").toStdString();
                EXPECT_TRUE(d.message.contains(QLatin1String("SQL0845"))) << d.message.toStdString();
                continue;
            }
            EXPECT_TRUE(SQL_SUCCEEDED(rc)) << step.sql.toStdString() << ": " << d.message.toStdString();
            EXPECT_EQ(rows, step.rows) << step.sql.toStdString();
        }
    });
    ASSERT_TRUE(connected);
}

// A routine's parameters and a function's result are assigned to their
// declared types as a column is (IBM's "Assignments and comparisons"): a TIME
// keeps whole seconds and a TIMESTAMP(n) n fraction digits, the rest cut off;
// a CHAR(n) and a GRAPHIC(n) hold their blanks up to n; a DECIMAL(p, s) its
// scale. Each type as an IN parameter (its value stored as text), an OUT
// parameter set from a string, and a function's result.
TEST_F(DevhostHostValuesTest, ARoutinesParametersOfEveryTypeAreFitted)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.PV (K INTEGER, V VARCHAR(40))"))) << m_db->lastError().toStdString();
    const struct
    {
        const char *type;
        const char *given; // a string constant's text
        const char *value; // the value the type holds
        bool text; // a string: shown with a ']' after its blanks
    } types[] = {
        { "TIME", "12:30:45.5", "12:30:45", false },
        { "TIMESTAMP(0)", "2026-01-02-03.04.05.678", "2026-01-02 03:04:05", false },
        { "TIMESTAMP(3)", "2026-01-02-03.04.05.678999", "2026-01-02 03:04:05.678", false },
        { "TIMESTAMP", "2026-01-02-03.04.05.123456", "2026-01-02 03:04:05.123456", false },
        { "CHAR(5)", "ab", "ab   ", true },
        { "GRAPHIC(5)", "ab", "ab   ", true },
        { "VARCHAR(5)", "ab ", "ab ", true },
        { "DECIMAL(5, 2)", "1.239", "1.23", false },
    };
    int n = 0;
    for (const auto &t : types) {
        ++n;
        const QString type = QLatin1String(t.type);
        const QString show = t.text ? QStringLiteral("X CONCAT ']'") : QStringLiteral("CAST(X AS VARCHAR(40))");
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE PROCEDURE %1.PI%2 (IN K INTEGER, IN X %3) LANGUAGE SQL INSERT INTO %1.PV VALUES (K, %4)")
                .arg(n)
                .arg(type, show),
            lib("CREATE PROCEDURE %1.PO%2 (IN S VARCHAR(40), OUT X %3) LANGUAGE SQL BEGIN SET X = S; END")
                .arg(n)
                .arg(type),
            lib("CREATE FUNCTION %1.PF%2 (S VARCHAR(40)) RETURNS %3 LANGUAGE SQL RETURN S").arg(n).arg(type),
        })) << t.type
            << ": " << m_db->lastError().toStdString();
        const QString given = QStringLiteral("'%1'").arg(QLatin1String(t.given));
        const QString value = QLatin1String(t.value);
        ASSERT_TRUE(m_db->exec(lib("CALL %1.PI%2(%2, %3)").arg(n).arg(given))) << m_db->lastError().toStdString();
        const struct
        {
            const char *way;
            QString sql;
            QString want;
        } reads[] = {
            { "an IN parameter", lib("SELECT V FROM %1.PV WHERE K = %2").arg(n), t.text ? value + ']' : value },
            { "an OUT parameter", lib("CALL %1.PO%2(%3, NULL)").arg(n).arg(given), value },
            { "a function's result", lib("VALUES %1.PF%2(%3)").arg(n).arg(given), value },
        };
        for (const auto &r : reads) {
            const Answer a = answer(r.sql);
            EXPECT_TRUE(a.ok) << t.type << " as " << r.way << ": " << a.error.toStdString();
            EXPECT_EQ(a.value.value_or("<NULL>"), r.want) << t.type << " as " << r.way << ": " << r.sql.toStdString();
        }
    }
}
