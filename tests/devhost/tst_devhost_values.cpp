// The host stand-in's values against DB2 for i's rules, computed in the test
// from the rules as IBM's SQL reference states them, through the data source:
// SUBSTR and LEFT bounded by the string's length attribute and padded with
// blanks past a shorter value's end, and date and timestamp arithmetic that
// ends outside 0001-01-01 to 9999-12-31 answered with SQL0183, never a value.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono;

const QString kText = QStringLiteral("HAASHAAS");

// SUBSTR(string, start[, length]) by the reference: start between 1 and the
// length attribute + 1, length between 0 and what the length attribute
// leaves from start, else SQL0138 (nullopt). A CHAR's value is its text
// padded to the length attribute. With a length, the string is padded with
// blanks so that the substring always exists; without one, a CHAR gives the
// rest of its length attribute and a VARCHAR the rest of its value.
std::optional<QString> substrRule(QString value, int declared, bool fixed, int start, std::optional<int> length)
{
    if (fixed)
        value = value.leftJustified(declared, QLatin1Char(' '));
    const int n = length.value_or(fixed ? declared - start + 1 : std::max(0, int(value.size()) - start + 1));
    if (start < 1 || start > declared + 1 || n < 0 || n > declared - start + 1)
        return std::nullopt;
    return value.leftJustified(start - 1 + n, QLatin1Char(' ')).mid(start - 1, n);
}

struct Ymd
{
    int y, m, d;
};
long long serialOf(Ymd v)
{
    return sys_days(year_month_day { year { v.y }, month { unsigned(v.m) }, day { unsigned(v.d) } })
        .time_since_epoch()
        .count();
}
Ymd ymdOf(long long serial)
{
    const year_month_day v { sys_days { days { serial } } };
    return { int(v.year()), int(unsigned(v.month())), int(unsigned(v.day())) };
}
int lastDayOf(int y, int m)
{
    return int(unsigned(year_month_day_last { year { y }, month_day_last { month { unsigned(m) } } }.day()));
}
// Years or months added as the host adds them: a day the new month lacks is its last day.
Ymd byMonths(Ymd v, int n)
{
    const int total = v.y * 12 + (v.m - 1) + n;
    const int y = total >= 0 ? total / 12 : (total - 11) / 12;
    Ymd r { y, total - y * 12 + 1, v.d };
    r.d = std::min(r.d, lastDayOf(r.y, r.m));
    return r;
}
bool inHostRange(Ymd v)
{
    return serialOf(v) >= serialOf({ 1, 1, 1 }) && serialOf(v) <= serialOf({ 9999, 12, 31 });
}
QString iso(Ymd v)
{
    return QString::asprintf("%04d-%02d-%02d", v.y, v.m, v.d);
}

class DevhostValuesTest : public DevhostLibraryTest
{
protected:
    DevhostValuesTest()
        : DevhostLibraryTest("VAL")
    {
    }

    // A statement and what the rule gives: the first column of every row, or
    // (an empty list of values, an error) the refusal.
    struct Case
    {
        QString sql;
        std::vector<std::optional<QString>> expected;
        const char *error;
    };
    // Each case on a statement of its own, all on one job: the answer against
    // the rule's, every row's value, or the error the host gives.
    void expectAnswers(const std::vector<Case> &cases)
    {
        ASSERT_FALSE(cases.empty());
        const bool connected = onFreshConnection(connectionString(), true, [&cases](SQLHDBC dbc, SQLHSTMT) {
            for (const Case &c : cases) {
                SQLHSTMT stmt = SQL_NULL_HSTMT;
                SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
                QByteArray text = c.sql.toUtf8();
                bool ok = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS));
                QStringList values;
                SQLRETURN rc = SQL_SUCCESS;
                while (ok && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
                    char buf[256] = { 0 };
                    SQLLEN ind = 0;
                    SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
                    values << (ind == SQL_NULL_DATA ? QStringLiteral("<NULL>") : QString::fromUtf8(buf));
                }
                ok = ok && rc == SQL_NO_DATA;
                const StatementDiagnostic d = StatementDiagnostic::of(stmt);
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                const bool refused = !c.expected.empty() && !c.expected.front();
                if (refused) {
                    EXPECT_FALSE(ok) << c.sql.toStdString() << " gave " << values.join(',').toStdString()
                                     << ", DB2 gives " << c.error;
                    EXPECT_TRUE(d.message.contains(QLatin1String(c.error)))
                        << c.sql.toStdString() << ": " << d.message.toStdString();
                    continue;
                }
                EXPECT_TRUE(ok) << c.sql.toStdString() << ": " << d.message.toStdString();
                QStringList want;
                for (const auto &e : c.expected)
                    want << *e;
                EXPECT_EQ(values, want) << c.sql.toStdString();
            }
        });
        ASSERT_TRUE(connected);
    }
};

} // namespace

// SUBSTR and LEFT of VARCHAR and CHAR columns of several declared lengths,
// holding values of every length up to 8 (the empty string among them, each
// cut to what its column takes), for starts and lengths on both sides of each
// bound, and without a length: the bounds are the declared length, even where
// every value is shorter.
TEST_F(DevhostValuesTest, SubstrAndLeftFollowTheLengthAttribute)
{
    const struct
    {
        const char *name;
        int declared;
        bool fixed;
    } columns[]
        = { { "V8", 8, false }, { "C8", 8, true }, { "V15", 15, false }, { "V3", 3, false }, { "C3", 3, true } };
    QStringList definitions, rows;
    for (const auto &c : columns)
        definitions
            << QStringLiteral("%1 %2(%3)").arg(QLatin1String(c.name), c.fixed ? "CHAR" : "VARCHAR").arg(c.declared);
    for (int n = 0; n <= kText.size(); ++n) {
        QStringList values { QString::number(n) };
        for (const auto &c : columns)
            values << QLatin1Char('\'') + kText.left(std::min(n, c.declared)) + QLatin1Char('\'');
        rows << QLatin1Char('(') + values.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.EMP (K INTEGER NOT NULL, ") + definitions.join(QLatin1String(", ")) + QLatin1Char(')'),
        lib("INSERT INTO %1.EMP VALUES ") + rows.join(','),
    })) << m_db->lastError().toStdString();

    std::vector<Case> cases;
    auto expectedOf = [&](const auto &c, int start, std::optional<int> length) {
        std::vector<std::optional<QString>> expected;
        for (int n = 0; n <= kText.size(); ++n) {
            const auto v = substrRule(kText.left(std::min(n, c.declared)), c.declared, c.fixed, start, length);
            expected.push_back(v ? std::optional<QString>(*v + QLatin1Char('|')) : std::nullopt);
        }
        return expected;
    };
    for (const auto &c : columns) {
        const int d = c.declared;
        const QString column = QLatin1String(c.name);
        for (const int start : { -1, 0, 1, 2, d, d + 1, d + 2 })
            for (const std::optional<int> length : { std::optional<int>(), std::optional<int>(-1),
                     std::optional<int>(0), std::optional<int>(1), std::optional<int>(d - start),
                     std::optional<int>(d - start + 1), std::optional<int>(d - start + 2) }) {
                const QString call = length ? QStringLiteral("SUBSTR(%1, %2, %3)").arg(column).arg(start).arg(*length)
                                            : QStringLiteral("SUBSTR(%1, %2)").arg(column).arg(start);
                cases.push_back({ lib("SELECT ") + call + lib(" CONCAT '|' FROM %1.EMP ORDER BY K"),
                    expectedOf(c, start, length), "SQL0138" });
            }
        // LEFT(s, n) is SUBSTR(s, 1, n) (n between 0 and the length attribute).
        for (const int n : { -1, 0, 3, d, d + 1 })
            cases.push_back(
                { QStringLiteral("SELECT LEFT(%1, %2) CONCAT '|' FROM %3.EMP ORDER BY K").arg(column).arg(n).arg(m_lib),
                    expectedOf(c, 1, n), "SQL0138" });
    }
    expectAnswers(cases);
}

// The start and length count characters, not bytes: SUBSTR and LEFT of a
// VARCHAR holding characters of two and three bytes in UTF-8 (every prefix of
// the text, the empty one included), at every start and length within the
// bounds, give the characters the rule gives, padded with blanks.
TEST_F(DevhostValuesTest, SubstrAndLeftCountCharactersNotBytes)
{
    const QString text = QStringLiteral("\u00c4\u20acs\u00df\u00e9\u00a5\u00dc\u20ac");
    QStringList rows;
    for (int n = 0; n <= text.size(); ++n)
        rows << QStringLiteral("(%1, '%2')").arg(n).arg(text.left(n));
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.MB (K INTEGER NOT NULL, V8 VARCHAR(8))"),
        lib("INSERT INTO %1.MB VALUES ") + rows.join(','),
    })) << m_db->lastError().toStdString();
    std::vector<Case> cases;
    auto expectedOf = [&](int start, int length) {
        std::vector<std::optional<QString>> expected;
        for (int n = 0; n <= text.size(); ++n)
            expected.push_back(*substrRule(text.left(n), 8, false, start, length) + QLatin1Char('|'));
        return expected;
    };
    for (int start = 1; start <= 9; ++start)
        for (int length = 0; length <= 9 - start; ++length)
            cases.push_back({ lib("SELECT SUBSTR(V8, %2, %3) CONCAT '|' FROM %1.MB ORDER BY K").arg(start).arg(length),
                expectedOf(start, length), "SQL0138" });
    for (int n = 0; n <= 8; ++n)
        cases.push_back(
            { lib("SELECT LEFT(V8, %2) CONCAT '|' FROM %1.MB ORDER BY K").arg(n), expectedOf(1, n), "SQL0138" });
    expectAnswers(cases);
}

// The column's table found however the statement names it: qualified by its
// correlation name or its table's name, beside another table, in a list of
// tables, in a subquery, in UPDATE.
TEST_F(DevhostValuesTest, SubstrFindsTheColumnsTableInEveryForm)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.EMP (EMPNO INTEGER, LASTNAME VARCHAR(15))"),
        lib("CREATE TABLE %1.DEPT (DEPTNO INTEGER, DEPTNAME VARCHAR(36), LASTNAME VARCHAR(40))"),
        lib("INSERT INTO %1.EMP VALUES (1, 'HAAS')"),
        lib("INSERT INTO %1.DEPT VALUES (1, 'PLANNING', 'HAAS')"),
        // Another statement of the body names a table with a longer LASTNAME:
        // the SUBSTR's own statement is the one whose tables count.
        lib("CREATE FUNCTION %1.SUBF (N INTEGER) RETURNS VARCHAR(60) LANGUAGE SQL BEGIN DECLARE C INTEGER; "
            "SELECT COUNT(*) INTO C FROM %1.DEPT WHERE LASTNAME <> ''; "
            "RETURN (SELECT SUBSTR(LASTNAME, 1, N) CONCAT '|' FROM %1.EMP); END"),
        lib("CREATE FUNCTION %1.SUBG (N INTEGER) RETURNS VARCHAR(60) LANGUAGE SQL BEGIN DECLARE C VARCHAR(60); "
            "DECLARE K INTEGER; SET C = (SELECT SUBSTR(LASTNAME, 1, N) CONCAT '|' FROM %1.EMP); "
            "SELECT COUNT(*) INTO K FROM %1.DEPT WHERE LASTNAME <> ''; RETURN C; END"),
    })) << m_db->lastError().toStdString();
    const QString haas5 = QStringLiteral("HAAS |"), haas16 = QStringLiteral("HAAS") + QString(12, ' ') + '|';
    const struct
    {
        const char *sql; // %1 the library, %2 the length asked for
        int length;
        std::optional<QString> value; // nullopt: SQL0138
    } forms[] = {
        { "SELECT SUBSTR(LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP", 5, haas5 },
        { "SELECT SUBSTR(LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP", 16, std::nullopt },
        { "SELECT SUBSTR(E.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP E", 16, std::nullopt },
        { "SELECT SUBSTR(EMP.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP", 16, std::nullopt },
        { "SELECT SUBSTR(E.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP E JOIN %1.DEPT D ON D.DEPTNO = E.EMPNO", 16,
            std::nullopt },
        { "SELECT SUBSTR(D.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP E JOIN %1.DEPT D ON D.DEPTNO = E.EMPNO", 16,
            haas16 },
        { "SELECT SUBSTR(E.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP AS E, %1.DEPT AS D WHERE D.DEPTNO = E.EMPNO", 16,
            std::nullopt },
        { "SELECT SUBSTR(DEPTNAME, 1, %2) CONCAT '|' FROM %1.EMP E, %1.DEPT D WHERE D.DEPTNO = E.EMPNO", 37,
            std::nullopt },
        { "SELECT EMPNO FROM %1.EMP WHERE SUBSTR(LASTNAME, 1, %2) = 'HAAS'", 16, std::nullopt },
        { "SELECT (SELECT SUBSTR(E.LASTNAME, 1, %2) CONCAT '|' FROM %1.EMP E) FROM %1.DEPT", 16, std::nullopt },
        { "VALUES %1.SUBF(%2)", 5, haas5 },
        { "VALUES %1.SUBF(%2)", 16, std::nullopt },
        { "VALUES %1.SUBG(%2)", 16, std::nullopt },
    };
    std::vector<Case> cases;
    for (const auto &f : forms)
        cases.push_back({ QString::fromLatin1(f.sql).arg(m_lib).arg(f.length), { f.value }, "SQL0138" });
    expectAnswers(cases);
    EXPECT_FALSE(m_db->exec(lib("UPDATE %1.EMP SET LASTNAME = SUBSTR(LASTNAME, 1, 16)")));
    EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0138"))) << m_db->lastError().toStdString();
}

// A date or timestamp moved past either end of the host's range, by every
// kind of duration the stand-in takes (labeled durations, a date duration,
// ADD_MONTHS, a number of days), is SQL0183; one that stays inside gives the
// date the rule gives.
TEST_F(DevhostValuesTest, DateArithmeticOutsideTheRangeIsSql0183)
{
    const Ymd bases[] = { { 1, 1, 1 }, { 1, 1, 31 }, { 1, 2, 28 }, { 1, 12, 31 }, { 2024, 2, 29 }, { 9999, 1, 31 },
        { 9999, 11, 30 }, { 9999, 12, 1 }, { 9999, 12, 31 } };
    struct Move
    {
        const char *text; // %1 the date expression
        int years, months, days;
    };
    const Move moves[] = {
        { "%1 + 1 DAY", 0, 0, 1 },
        { "%1 - 1 DAY", 0, 0, -1 },
        { "%1 + 31 DAYS", 0, 0, 31 },
        { "%1 - 31 DAYS", 0, 0, -31 },
        { "%1 + 1 MONTH", 0, 1, 0 },
        { "%1 - 1 MONTH", 0, -1, 0 },
        { "%1 + 1 YEAR", 1, 0, 0 },
        { "%1 - 1 YEAR", -1, 0, 0 },
        { "%1 + DEC(100, 8, 0)", 0, 1, 0 },
        { "%1 - DEC(10000, 8, 0)", -1, 0, 0 },
        { "ADD_MONTHS(%1, 1)", 0, 1, 0 },
        { "ADD_MONTHS(%1, -1)", 0, -1, 0 },
        { "%1 + 1", 0, 0, 1 },
        { "%1 - 1", 0, 0, -1 },
        // A number of days in a column of each integer type, read from a one-row table.
        { "%1 + S1", 0, 0, 1 },
        { "%1 - S1", 0, 0, -1 },
        { "%1 + S31", 0, 0, 31 },
        { "%1 - S31", 0, 0, -31 },
        { "%1 + I1", 0, 0, 1 },
        { "%1 - I1", 0, 0, -1 },
        { "%1 + I31", 0, 0, 31 },
        { "%1 - I31", 0, 0, -31 },
        { "%1 + B1", 0, 0, 1 },
        { "%1 - B1", 0, 0, -1 },
        { "%1 + B31", 0, 0, 31 },
        { "%1 - B31", 0, 0, -31 },
    };
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.OPS (S1 SMALLINT, S31 SMALLINT, I1 INTEGER, I31 INTEGER, "
                                    "B1 BIGINT, B31 BIGINT)"),
        lib("INSERT INTO %1.OPS VALUES (1, 31, 1, 31, 1, 31)") }))
        << m_db->lastError().toStdString();
    const QRegularExpression column(QStringLiteral("[SIB]\\d+$"));
    std::vector<Case> cases;
    for (const Ymd &b : bases)
        for (const Move &mv : moves) {
            Ymd r = ymdOf(serialOf(byMonths(b, mv.years * 12 + mv.months)) + mv.days);
            const int monthIndex = b.y * 12 + b.m - 1 + mv.years * 12 + mv.months;
            const bool out = (mv.years || mv.months) ? monthIndex < 12 || monthIndex >= 10000 * 12 : !inHostRange(r);
            // ADD_MONTHS of a month's last day gives the new month's last day.
            if (QByteArray(mv.text).startsWith("ADD_MONTHS") && !out && b.d == lastDayOf(b.y, b.m))
                r.d = lastDayOf(r.y, r.m);
            const QString expr = QString::fromLatin1(mv.text).arg(QStringLiteral("DATE('%1')").arg(iso(b)));
            const QString sql = column.match(QLatin1String(mv.text)).hasMatch()
                ? lib("SELECT CHAR(%2, ISO) FROM %1.OPS").arg(expr)
                : QStringLiteral("VALUES CHAR(%1, ISO)").arg(expr);
            cases.push_back({ sql, { out ? std::nullopt : std::optional<QString>(iso(r)) }, "SQL0183" });
        }

    // Timestamps a microsecond, a second and a day either side of the ends.
    struct StampCase
    {
        const char *sql;
        const char *value; // nullptr: SQL0183
    };
    const StampCase stamps[] = {
        { "TIMESTAMP('9999-12-31-23.59.59.999999') + 1 MICROSECOND", nullptr },
        { "TIMESTAMP('9999-12-31-23.59.59.999998') + 1 MICROSECOND", "9999-12-31-23.59.59.999999" },
        { "TIMESTAMP('9999-12-31-23.59.59.000000') + 1 SECOND", nullptr },
        { "TIMESTAMP('9999-12-31-00.00.00.000000') + 1 DAY", nullptr },
        { "TIMESTAMP('9999-12-31-00.00.00.000000') + DEC(1, 8, 0)", nullptr },
        { "TIMESTAMP('0001-01-01-00.00.00.000000') - 1 MICROSECOND", nullptr },
        { "TIMESTAMP('0001-01-01-00.00.00.000001') - 1 MICROSECOND", "0001-01-01-00.00.00.000000" },
        { "TIMESTAMP('0001-01-01-00.00.00.000000') - 1 HOUR", nullptr },
        { "TIMESTAMP('0001-01-01-12.00.00.000000') - DEC(1000000.000000, 20, 6)", nullptr },
    };
    for (const StampCase &s : stamps)
        cases.push_back({ QStringLiteral("VALUES CHAR(%1)").arg(QLatin1String(s.sql)),
            { s.value ? std::optional<QString>(QLatin1String(s.value)) : std::nullopt }, "SQL0183" });
    expectAnswers(cases);
}

// VARCHAR_FORMAT's fractions of a second, FF1 to FF6 their number of digits
// and FF six; date strings outside the host's range refused as no date; and
// CURRENT TIME in whole seconds.
TEST_F(DevhostValuesTest, FractionsAndDateStringsAsTheHostReadsThem)
{
    const QString micro = QStringLiteral("909989");
    std::vector<Case> cases;
    for (int n = 1; n <= 6; ++n)
        cases.push_back(
            { QStringLiteral("VALUES VARCHAR_FORMAT(TIMESTAMP('2026-01-02-07.28.29.%1'), 'HH24:MI:SS.FF%2')")
                    .arg(micro)
                    .arg(n),
                { QStringLiteral("07:28:29.") + micro.left(n) }, nullptr });
    cases.push_back(
        { QStringLiteral("VALUES VARCHAR_FORMAT(TIMESTAMP('2026-01-02-07.28.29.%1'), 'HH24:MI:SS.FF')").arg(micro),
            { QStringLiteral("07:28:29.") + micro }, nullptr });
    for (const char *text : { "10000-01-01", "0000-12-31" })
        cases.push_back(
            { QStringLiteral("VALUES CHAR(DATE('%1'), ISO)").arg(QLatin1String(text)), { std::nullopt }, "SQL0181" });
    cases.push_back(
        { QStringLiteral("VALUES CHAR(DATE('9999-12-31'), ISO)"), { QStringLiteral("9999-12-31") }, nullptr });
    expectAnswers(cases);

    // CURRENT TIME is a time of day in whole seconds, without a zone, as is what a TIME column keeps of it.
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.TM (T TIME)"), lib("INSERT INTO %1.TM VALUES (CURRENT TIME)") }))
        << m_db->lastError().toStdString();
    const QRegularExpression wholeSeconds(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (const char *sql : { "VALUES CURRENT TIME", "SELECT T FROM %1.TM" }) {
        const auto rows = m_db->query(lib(sql));
        ASSERT_FALSE(rows.isEmpty()) << sql << ": " << m_db->lastError().toStdString();
        EXPECT_TRUE(wholeSeconds.match(rows[0].value(0).toString()).hasMatch())
            << sql << " gave " << rows[0].value(0).toString().toStdString();
    }
}

// A TIME has whole seconds on the host: whatever fraction the value it is
// given brings (a timestamp's, a time string's, CURRENT TIMESTAMP's) is cut
// off, never rounded, in every way a TIME gets a value: INSERT, INSERT from a
// SELECT, UPDATE, a column's default, CAST, TIME(), an SQL PL variable, a
// procedure's OUT parameter, a function's result.
TEST_F(DevhostValuesTest, TimeValuesKeepWholeSecondsCutNotRounded)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TM (K INTEGER NOT NULL, T TIME, D TIME DEFAULT CURRENT TIMESTAMP, W TIME WITH DEFAULT)"),
        lib("CREATE PROCEDURE %1.SETT (IN N INTEGER, IN TS TIMESTAMP) LANGUAGE SQL BEGIN DECLARE V TIME; "
            "SET V = TS; INSERT INTO %1.TM (K, T) VALUES (N, V); END"),
        lib("CREATE PROCEDURE %1.OUTT (IN TS TIMESTAMP, OUT Q TIME) LANGUAGE SQL BEGIN SET Q = TS; END"),
        lib("CREATE FUNCTION %1.TOT (TS TIMESTAMP) RETURNS TIME LANGUAGE SQL RETURN TS"),
    })) << m_db->lastError().toStdString();
    // {t} the time with its fraction, {ts} a timestamp of it, {k} the row's key.
    const char *fractions[] = { "10:11:12.987654", "23:59:59.999999", "00:00:00.500000", "07:08:09.000001" };
    const struct
    {
        QStringList make; // the statements that give row {k} its T
        const char *read; // the value's text
    } ways[] = {
        { { "INSERT INTO {lib}.TM (K, T) VALUES ({k}, {ts})" }, nullptr },
        { { "INSERT INTO {lib}.TM (K, T) VALUES ({k}, TIME('{t}'))" }, nullptr },
        { { "INSERT INTO {lib}.TM (K, T) VALUES ({k}, '{t}')" }, nullptr },
        { { "INSERT INTO {lib}.TM (K, T) VALUES ({k}, CAST({ts} AS TIME))" }, nullptr },
        { { "INSERT INTO {lib}.TM (K, T) SELECT {k}, {ts} FROM SYSIBM.SYSDUMMY1" }, nullptr },
        { { "INSERT INTO {lib}.TM (K) VALUES ({k})", "UPDATE {lib}.TM SET T = {ts} WHERE K = {k}" }, nullptr },
        { { "CALL {lib}.SETT({k}, {ts})" }, nullptr },
        { {}, "VALUES TIME({ts})" },
        { {}, "VALUES TIME('{t}')" },
        { {}, "VALUES CAST({ts} AS TIME)" },
        { {}, "VALUES CHAR(TIME({ts}))" },
        { {}, "CALL {lib}.OUTT({ts}, NULL)" },
        { {}, "VALUES {lib}.TOT({ts})" },
    };
    int key = 0;
    for (const char *fraction : fractions)
        for (const auto &way : ways) {
            ++key;
            const QString t = QLatin1String(fraction);
            auto fill = [&](QString text) {
                return text.replace(QLatin1String("{lib}"), m_lib)
                    .replace(QLatin1String("{k}"), QString::number(key))
                    .replace(QLatin1String("{ts}"),
                        QStringLiteral("TIMESTAMP('2026-01-02-%1')").arg(QString(t).replace(QLatin1Char(':'), '.')))
                    .replace(QLatin1String("{t}"), t);
            };
            QStringList make;
            for (const QString &sql : way.make)
                make << fill(sql);
            const QString read = fill(QLatin1String(way.read ? way.read : "SELECT T FROM {lib}.TM WHERE K = {k}"));
            ASSERT_TRUE(m_db->execAll(make))
                << make.join("; ").toStdString() << ": " << m_db->lastError().toStdString();
            const QVariant got = m_db->scalar(read);
            EXPECT_EQ(got.toString(), t.left(8))
                << (make.isEmpty() ? read : make.join("; ")).toStdString() << " " << m_db->lastError().toStdString();
        }

    // CURRENT TIMESTAMP given to a TIME, and the defaults of the current time.
    ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.TM (K, T) VALUES (0, CURRENT TIMESTAMP)")))
        << m_db->lastError().toStdString();
    const QRegularExpression wholeSeconds(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const auto rows = m_db->query(lib("SELECT K, T, D, W FROM %1.TM"));
    ASSERT_FALSE(rows.isEmpty()) << m_db->lastError().toStdString();
    for (const auto &row : rows)
        for (int c = 1; c <= 3; ++c)
            if (!row[c].isNull()) {
                EXPECT_TRUE(wholeSeconds.match(row[c].toString()).hasMatch())
                    << "row " << row[0].toString().toStdString() << " column " << c << ": "
                    << row[c].toString().toStdString();
            }
}

// A function whose result is one of the types the front end names by their
// schema (DATE, TIME, CLOB) is made as any other: its body as written is what
// the catalog gives back, and it answers in the host's form.
TEST_F(DevhostValuesTest, FunctionsOfEveryResultTypeAreMadeByTheFrontEnd)
{
    const struct
    {
        const char *name, *returns, *body, *value;
    } functions[] = {
        { "F_DATE", "DATE", "RETURN DATE(TS)", "2026-01-02" },
        { "F_TIME", "TIME", "RETURN TS", "10:11:12" },
        { "F_TS", "TIMESTAMP", "RETURN TS", "2026-01-02 10:11:12.987654" },
        { "F_CLOB", "CLOB(100)", "RETURN CHAR(DATE(TS), ISO)", "2026-01-02" },
        { "F_INT", "INTEGER", "RETURN YEAR(TS)", "2026" },
    };
    for (const auto &f : functions) {
        const QString create = QStringLiteral("CREATE FUNCTION %1.%2 (TS TIMESTAMP) RETURNS %3 LANGUAGE SQL %4")
                                   .arg(m_lib, QLatin1String(f.name), QLatin1String(f.returns), QLatin1String(f.body));
        ASSERT_TRUE(m_db->exec(create)) << create.toStdString() << ": " << m_db->lastError().toStdString();
        EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT ROUTINE_DEFINITION FROM QSYS2.SYSFUNCS WHERE ROUTINE_SCHEMA = "
                                              "'%1' AND ROUTINE_NAME = '%2'")
                                   .arg(m_lib, QLatin1String(f.name)))
                      .toString(),
            QString::fromLatin1(f.body))
            << f.returns;
        EXPECT_EQ(m_db->scalar(QStringLiteral("VALUES %1.%2(TIMESTAMP('2026-01-02-10.11.12.987654'))")
                                   .arg(m_lib, QLatin1String(f.name)))
                      .toString(),
            QString::fromLatin1(f.value))
            << f.returns << ": " << m_db->lastError().toStdString();
    }
}

// A column's default of the current date or time reads the clock when the
// statement runs, as the host's does, not when the unit of work began: two
// INSERTs over a second apart in one unit of work get values as far apart, by
// every form of such a default.
TEST_F(DevhostValuesTest, CurrentTimeDefaultsReadTheClockPerStatement)
{
    const struct
    {
        const char *column;
        bool time; // a time of day, else a timestamp
    } defaults[] = {
        { "S TIMESTAMP WITH DEFAULT", false },
        { "C TIMESTAMP DEFAULT CURRENT TIMESTAMP", false },
        { "T TIME WITH DEFAULT", true },
        { "U TIME DEFAULT CURRENT TIME", true },
        { "V TIME NOT NULL WITH DEFAULT", true },
    };
    QStringList columns, names;
    for (const auto &d : defaults) {
        columns << QLatin1String(d.column);
        names << QString::fromLatin1(d.column).section(QLatin1Char(' '), 0, 0);
    }
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.DF (K INTEGER, ") + columns.join(", ") + QLatin1Char(')')))
        << m_db->lastError().toStdString();
    TransactionJob job(connectionString());
    ASSERT_TRUE(job.connected());
    ASSERT_TRUE(job.exec(lib("INSERT INTO %1.DF (K) VALUES (1)")).ok);
    QThread::msleep(1300);
    ASSERT_TRUE(job.exec(lib("INSERT INTO %1.DF (K) VALUES (2)")).ok);
    for (int i = 0; i < int(std::size(defaults)); ++i) {
        const QString read = QStringLiteral("SELECT CHAR(%1) FROM %2.DF WHERE K = %3").arg(names[i], m_lib);
        const QString first = job.scalar(read.arg(1)), second = job.scalar(read.arg(2));
        const auto seconds = [&](const QString &v) {
            // CHAR of a time in the job's format (hh:mm:ss or hh.mm.ss), of a timestamp in the host's one.
            if (defaults[i].time)
                return QTime::fromString(
                           QString(v).replace(QLatin1Char(':'), QLatin1Char('.')), QStringLiteral("HH.mm.ss"))
                           .msecsSinceStartOfDay()
                    / 1000.0;
            return QDateTime::fromString(v.left(23), QStringLiteral("yyyy-MM-dd-HH.mm.ss.zzz")).toMSecsSinceEpoch()
                / 1000.0;
        };
        EXPECT_GE(seconds(second) - seconds(first), 1.0)
            << defaults[i].column << ": " << first.toStdString() << " then " << second.toStdString();
    }
}

// IDENTITY_VAL_LOCAL with an audit trigger that inserts into a table with an
// identity of its own: a trigger runs at a level of its own, so inside it the
// value is NULL until it inserts itself, and after the INSERT that fired it
// the value is the inserted row's, at top level and inside a procedure.
TEST_F(DevhostValuesTest, IdentityValLocalIsTheRowsNotItsTriggers)
{
    // The job's value is ID5's 500 when IDA's first row (1001) fires the trigger.
    constexpr int kFirst = 1001, kAudit = 9000;
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.ID5 (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 500), N VARCHAR(10))"),
        lib("CREATE TABLE %1.IDA (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1001), N VARCHAR(10))"),
        lib("CREATE TABLE %1.AUDIT (AID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 9000), N VARCHAR(10), "
            "SEEN DECIMAL(31, 0), OWN DECIMAL(31, 0))"),
        lib("CREATE TABLE %1.LOG (V DECIMAL(31, 0))"),
        lib("CREATE TRIGGER %1.IDA_AUDIT AFTER INSERT ON %1.IDA REFERENCING NEW AS NR FOR EACH ROW MODE DB2SQL "
            "BEGIN ATOMIC DECLARE V DECIMAL(31, 0); SET V = IDENTITY_VAL_LOCAL(); "
            "INSERT INTO %1.AUDIT (N, SEEN) VALUES (NR.N, V); "
            "UPDATE %1.AUDIT SET OWN = IDENTITY_VAL_LOCAL() WHERE N = NR.N; END"),
        lib("CREATE PROCEDURE %1.ADDROW () LANGUAGE SQL BEGIN INSERT INTO %1.IDA (N) VALUES ('p'); "
            "INSERT INTO %1.LOG VALUES (IDENTITY_VAL_LOCAL()); END"),
        lib("INSERT INTO %1.ID5 (N) VALUES ('x')"),
        lib("INSERT INTO %1.IDA (N) VALUES ('a')"),
    })) << m_db->lastError().toStdString();
    auto first = [this](const char *sql) {
        const auto rows = m_db->query(lib(sql));
        return rows.isEmpty() ? QStringLiteral("<no row: %1>").arg(m_db->lastError()) : rows[0].value(0).toString();
    };
    EXPECT_EQ(first("VALUES IDENTITY_VAL_LOCAL()"), QString::number(kFirst));
    // Inside the trigger: NULL before its own insert, its own row's after it.
    EXPECT_EQ(first("SELECT COALESCE(CHAR(SEEN), 'NULL') FROM %1.AUDIT WHERE N = 'a'"), QStringLiteral("NULL"));
    EXPECT_EQ(first("SELECT OWN FROM %1.AUDIT WHERE N = 'a'"), QString::number(kAudit));
    ASSERT_TRUE(m_db->exec(lib("CALL %1.ADDROW()"))) << m_db->lastError().toStdString();
    EXPECT_EQ(first("SELECT V FROM %1.LOG"), QString::number(kFirst + 1));
    EXPECT_EQ(first("SELECT COALESCE(CHAR(SEEN), 'NULL') FROM %1.AUDIT WHERE N = 'p'"), QStringLiteral("NULL"));
}

// IDENTITY_VAL_LOCAL at each level: a procedure and a function start a level
// of their own, where the value is NULL until they insert a row themselves;
// their inserts are not seen by their caller, whose value is back when they
// return, at top level and inside a procedure that calls another.
TEST_F(DevhostValuesTest, IdentityValLocalHasALevelPerRoutine)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.ID5 (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 500), N VARCHAR(10))"),
        lib("CREATE TABLE %1.IDA (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1001), N VARCHAR(10))"),
        lib("CREATE TABLE %1.LOG (STEP VARCHAR(20), V DECIMAL(31, 0))"),
        lib("CREATE PROCEDURE %1.INNER () LANGUAGE SQL BEGIN "
            "INSERT INTO %1.LOG VALUES ('inner start', IDENTITY_VAL_LOCAL()); "
            "INSERT INTO %1.IDA (N) VALUES ('inner'); "
            "INSERT INTO %1.LOG VALUES ('inner own', IDENTITY_VAL_LOCAL()); END"),
        lib("CREATE PROCEDURE %1.OUTER () LANGUAGE SQL BEGIN "
            "INSERT INTO %1.IDA (N) VALUES ('outer'); CALL %1.INNER(); "
            "INSERT INTO %1.LOG VALUES ('outer after', IDENTITY_VAL_LOCAL()); END"),
        lib("CREATE FUNCTION %1.ADDS () RETURNS DECIMAL(31, 0) LANGUAGE SQL MODIFIES SQL DATA BEGIN "
            "INSERT INTO %1.IDA (N) VALUES ('f'); RETURN IDENTITY_VAL_LOCAL(); END"),
        lib("CREATE FUNCTION %1.READS () RETURNS DECIMAL(31, 0) LANGUAGE SQL RETURN IDENTITY_VAL_LOCAL()"),
        lib("INSERT INTO %1.ID5 (N) VALUES ('top')"),
    })) << m_db->lastError().toStdString();
    auto value = [this](const QString &sql) {
        const auto rows = m_db->query(sql);
        if (rows.isEmpty())
            return QStringLiteral("<no row: %1>").arg(m_db->lastError());
        return rows[0].value(0).isNull() ? QStringLiteral("NULL") : rows[0].value(0).toString();
    };
    const struct
    {
        const char *run; // at top level; its value read by VALUES when `logged` is empty
        QStringList logged; // STEP=value rows the routines log, in the order logged
        const char *result; // what `run` gives, when it is a query
    } steps[] = {
        { "CALL %1.INNER()", { "inner start=NULL", "inner own=1001" }, nullptr },
        { "CALL %1.OUTER()", { "inner start=NULL", "inner own=1003", "outer after=1002" }, nullptr },
        { "VALUES %1.ADDS()", {}, "1004" },
        { "VALUES %1.READS()", {}, "NULL" },
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(m_db->exec(lib("DELETE FROM %1.LOG"))) << m_db->lastError().toStdString();
        if (step.result) {
            EXPECT_EQ(value(lib(step.run)), QString::fromLatin1(step.result)) << step.run;
        } else {
            ASSERT_TRUE(m_db->exec(lib(step.run))) << step.run << ": " << m_db->lastError().toStdString();
        }
        QStringList logged;
        for (const auto &row : m_db->query(lib("SELECT STEP, V FROM %1.LOG")))
            logged << row[0].toString() + QLatin1Char('=')
                    + (row[1].isNull() ? QStringLiteral("NULL") : row[1].toString());
        EXPECT_EQ(logged.join(QLatin1String("; ")), step.logged.join(QLatin1String("; "))) << step.run;
        // The caller's value is the one it had before the routine ran.
        EXPECT_EQ(value(QStringLiteral("VALUES IDENTITY_VAL_LOCAL()")), QStringLiteral("500")) << "after " << step.run;
    }
    ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.IDA (N) VALUES ('top')"))) << m_db->lastError().toStdString();
    EXPECT_EQ(value(QStringLiteral("VALUES IDENTITY_VAL_LOCAL()")), QStringLiteral("1005"));
}

// A cursor WITH RETURN (TO CALLER, the default) of a procedure that another
// procedure calls goes to that procedure, not to the client: the client gets
// the outer procedure's own result set. WITH RETURN TO CLIENT goes past the
// caller to the client, before the caller's own (the order opened).
TEST_F(DevhostValuesTest, NestedCallsReturnCursorsToTheirCaller)
{
    const char *inner = "CREATE PROCEDURE %1.INNER%2 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                        "DECLARE C1 CURSOR WITH RETURN%3 FOR SELECT 'inner' FROM SYSIBM.SYSDUMMY1; OPEN C1; END";
    const char *outer = "CREATE PROCEDURE %1.OUTER%2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
                        "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'outer' FROM SYSIBM.SYSDUMMY1; "
                        "CALL %1.INNER%2(); OPEN C2; END";
    const struct
    {
        const char *to;
        QStringList sets; // the first value of each result set the client gets
    } kinds[] = {
        { "", { QStringLiteral("outer") } },
        { " TO CALLER", { QStringLiteral("outer") } },
        { " TO CLIENT", { QStringLiteral("inner"), QStringLiteral("outer") } },
    };
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(m_db->execAll({ QString::fromLatin1(inner).arg(m_lib).arg(k).arg(QLatin1String(kinds[k].to)),
            QString::fromLatin1(outer).arg(m_lib).arg(k) }))
            << m_db->lastError().toStdString();
    ASSERT_TRUE(onFreshConnection(connectionString(), true, [&](SQLHDBC, SQLHSTMT stmt) {
        for (int k = 0; k < 3; ++k) {
            QByteArray call = QStringLiteral("CALL %1.OUTER%2()").arg(m_lib).arg(k).toUtf8();
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(call.data()), SQL_NTS)))
                << call.constData() << ": " << StatementDiagnostic::of(stmt).message.toStdString();
            QStringList sets;
            do {
                SQLSMALLINT cols = 0;
                SQLNumResultCols(stmt, &cols);
                if (cols == 0)
                    continue;
                QStringList values;
                while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                    char buf[64] = { 0 };
                    SQLLEN ind = 0;
                    SQLGetData(stmt, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
                    values << QString::fromUtf8(buf);
                }
                sets << values.join(QLatin1Char(','));
            } while (SQL_SUCCEEDED(SQLMoreResults(stmt)));
            SQLFreeStmt(stmt, SQL_CLOSE);
            EXPECT_EQ(sets, kinds[k].sets) << call.constData() << kinds[k].to;
        }
    }));
}

// CREATE INDEX with a library before the index's name, each name ordinary,
// with #, or delimited (the library too): the index is made, under the name
// the host gives it (a delimited name as written, an ordinary one in upper case).
TEST_F(DevhostValuesTest, IndexNamesOfEveryFormAreMade)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.EMP (LASTNAME VARCHAR(15), FIRSTNME VARCHAR(12))")))
        << m_db->lastError().toStdString();
    const struct
    {
        const char *lib; // %1 the library
        const char *name;
        const char *host;
    } indexes[] = {
        { "%1", "\"MYIDX\"", "MYIDX" },
        { "%1", "MY#IDX", "MY#IDX" },
        { "\"%1\"", "BYNAME", "BYNAME" },
        { "%1", "\"my idx\"", "my idx" },
        { "\"%1\"", "\"Mixed\"", "Mixed" },
    };
    QStringList made;
    for (const auto &ix : indexes) {
        const QString sql = QStringLiteral("CREATE INDEX %1.%2 ON %3.EMP (LASTNAME)")
                                .arg(QString::fromLatin1(ix.lib).arg(m_lib), QLatin1String(ix.name), m_lib);
        EXPECT_TRUE(m_db->exec(sql)) << sql.toStdString() << ": " << m_db->lastError().toStdString();
        made << QLatin1String(ix.host);
    }
    made.sort();
    QStringList listed;
    for (const auto &row : m_db->query(lib("SELECT DBXLFI FROM QSYS.QADBXLFI WHERE DBXLIB = '%1' AND DBXATR = 'IX'")))
        listed << row.value(0).toString().trimmed();
    listed.sort();
    EXPECT_EQ(listed, made);
}

// Refusals in the host's words, not PostgreSQL's: a procedure named in a
// query, CALL of a function, a date compared with a number, and a table
// with a column named twice.
TEST_F(DevhostValuesTest, RefusalsAreInTheHostsWords)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.DT (D DATE)"),
        lib("CREATE PROCEDURE %1.P (IN A INTEGER) LANGUAGE SQL BEGIN END"),
        lib("CREATE FUNCTION %1.F (A INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN A + 1"),
    })) << m_db->lastError().toStdString();
    const std::vector<Case> cases {
        { lib("SELECT * FROM %1.P(1) X"), { std::nullopt }, "SQL0204 P in " },
        { lib("CALL %1.F(1)"), { std::nullopt }, "SQL0204 F in " },
        { lib("SELECT D FROM %1.DT WHERE D = 5"), { std::nullopt },
            "SQL0401 Comparison operator = operands not compatible." },
        { lib("SELECT D FROM %1.DT WHERE D > 5"), { std::nullopt },
            "SQL0401 Comparison operator > operands not compatible." },
        { lib("CREATE TABLE %1.DUP (X INTEGER, Y INTEGER, X INTEGER)"), { std::nullopt },
            "SQL0612 X is a duplicate column name." },
    };
    expectAnswers(cases);
}

// SQLProcedures lists a library's procedures, never the program of one of its
// triggers (which PostgreSQL keeps as a function returning trigger).
TEST_F(DevhostValuesTest, SqlProceduresLeavesTriggerProgramsOut)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("CREATE TABLE %1.TLOG (N INTEGER)"),
        lib("CREATE TRIGGER %1.T_AUDIT AFTER INSERT ON %1.T REFERENCING NEW AS NR FOR EACH ROW MODE DB2SQL "
            "BEGIN ATOMIC INSERT INTO %1.TLOG VALUES (NR.N); END"),
        lib("CREATE PROCEDURE %1.P (IN A INTEGER) LANGUAGE SQL BEGIN END"),
    })) << m_db->lastError().toStdString();
    QStringList names;
    ASSERT_TRUE(onFreshConnection(connectionString(), true, [&](SQLHDBC, SQLHSTMT stmt) {
        QByteArray schema = m_lib.toUtf8();
        QByteArray all("%");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLProcedures(stmt, nullptr, 0, reinterpret_cast<SQLCHAR *>(schema.data()), SQL_NTS,
            reinterpret_cast<SQLCHAR *>(all.data()), SQL_NTS)))
            << StatementDiagnostic::of(stmt).message.toStdString();
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            char buf[130] = { 0 };
            SQLLEN ind = 0;
            SQLGetData(stmt, 3, SQL_C_CHAR, buf, sizeof buf, &ind);
            names << QString::fromUtf8(buf);
        }
    }));
    EXPECT_TRUE(names.contains(QLatin1String("P"))) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains(QLatin1String("T_AUDIT"))) << names.join(',').toStdString();
}
