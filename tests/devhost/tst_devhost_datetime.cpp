// The host stand-in's date and time functions and its date and time
// arithmetic against DB2 for i's rules, over every day of a year (2026) and of
// a leap year (2024), month ends among them: the test computes each value
// itself from the rules as the host's SQL reference states them (week 1 holds
// January 1 and weeks begin on Sunday; a date subtraction borrows the days of
// the subtrahend's month, then twelve months; a timestamp subtraction borrows
// down from microseconds to hours, then subtracts the dates; TIMESTAMPDIFF's
// 30-day months and 365-day years), and compares what the stand-in answers
// through the data source, at top level and inside SQL PL routines.
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

struct Date
{
    int y, m, d;
};

year_month_day ymd(Date d)
{
    return year_month_day { year { d.y }, month { static_cast<unsigned>(d.m) }, day { static_cast<unsigned>(d.d) } };
}
Date fromYmd(year_month_day v)
{
    return { int(v.year()), int(unsigned(v.month())), int(unsigned(v.day())) };
}
long long serial(Date d)
{
    return sys_days(ymd(d)).time_since_epoch().count();
}
int lastDay(int y, int m)
{
    return int(
        unsigned(year_month_day_last { year { y }, month_day_last { month { static_cast<unsigned>(m) } } }.day()));
}
QString isoText(Date d)
{
    return QString::asprintf("%04d-%02d-%02d", d.y, d.m, d.d);
}
int dayOfYear(Date d)
{
    return int(serial(d) - serial({ d.y, 1, 1 })) + 1;
}
// Sunday 0 ... Saturday 6.
int weekday0(Date d)
{
    return int(weekday(sys_days(ymd(d))).c_encoding());
}

// A timestamp: a date and the microseconds of its day.
struct Stamp
{
    Date date;
    long long us;
};
int hourOf(const Stamp &t)
{
    return int(t.us / 3600000000LL);
}
int minuteOf(const Stamp &t)
{
    return int(t.us / 60000000LL % 60);
}
int secondOf(const Stamp &t)
{
    return int(t.us / 1000000 % 60);
}
int microOf(const Stamp &t)
{
    return int(t.us % 1000000);
}
bool before(const Stamp &a, const Stamp &b)
{
    return serial(a.date) != serial(b.date) ? serial(a.date) < serial(b.date) : a.us < b.us;
}
QString hostText(const Stamp &t)
{
    return isoText(t.date).replace(4, 1, '-')
        + QString::asprintf("-%02d.%02d.%02d.%06d", hourOf(t), minuteOf(t), secondOf(t), microOf(t));
}

// The date subtraction rule for DATE1 not before DATE2, DAY(DATE2) given
// apart (a timestamp's hours may have incremented it by one).
long long dateRule(Date d1, Date d2, int day2)
{
    int y2 = d2.y;
    int m2 = d2.m;
    int days = 0;
    if (day2 <= d1.d) {
        days = d1.d - day2;
    } else {
        days = lastDay(d2.y, d2.m) + d1.d - day2; // N: the last day of MONTH(DATE2)
        ++m2;
    }
    int months = 0;
    if (m2 <= d1.m) {
        months = d1.m - m2;
    } else {
        months = 12 + d1.m - m2;
        ++y2;
    }
    return (d1.y - y2) * 10000LL + months * 100LL + days;
}
// DATE1 - DATE2: a date duration yyyymmdd, negative when DATE1 is the earlier.
long long dateDuration(Date a, Date b)
{
    return serial(a) >= serial(b) ? dateRule(a, b, b.d) : -dateRule(b, a, a.d);
}
// TIME1 - TIME2 in seconds of the day: a time duration hhmmss.
long long timeDuration(int t1, int t2)
{
    if (t1 < t2)
        return -timeDuration(t2, t1);
    int h2 = t2 / 3600;
    int m2 = t2 / 60 % 60;
    int s2 = t2 % 60;
    const int h1 = t1 / 3600, m1 = t1 / 60 % 60, s1 = t1 % 60;
    int s = s1 - s2;
    if (s2 > s1) {
        s = 60 + s1 - s2;
        ++m2;
    }
    int m = m1 - m2;
    if (m2 > m1) {
        m = 60 + m1 - m2;
        ++h2;
    }
    return (h1 - h2) * 10000LL + m * 100LL + s;
}
// TS1 - TS2: a timestamp duration as its sign, yyyymmddhhmmss and microseconds.
struct Duration
{
    int sign;
    long long whole;
    int micro;
    int part(long long place, int modulus) const { return int(whole / place % modulus); }
    QString text() const { return QString::asprintf("%s%lld.%06d", sign < 0 ? "-" : "", whole, micro); }
};
Duration timestampDuration(const Stamp &t1, const Stamp &t2)
{
    if (before(t1, t2)) {
        Duration d = timestampDuration(t2, t1);
        d.sign = -1;
        return d;
    }
    int s2 = secondOf(t2), mi2 = minuteOf(t2), h2 = hourOf(t2), day2 = t2.date.d;
    int u = microOf(t1) - microOf(t2);
    if (microOf(t2) > microOf(t1)) {
        u += 1000000;
        ++s2;
    }
    int s = secondOf(t1) - s2;
    if (s2 > secondOf(t1)) {
        s += 60;
        ++mi2;
    }
    int mi = minuteOf(t1) - mi2;
    if (mi2 > minuteOf(t1)) {
        mi += 60;
        ++h2;
    }
    int h = hourOf(t1) - h2;
    if (h2 > hourOf(t1)) {
        h += 24;
        ++day2;
    }
    return { 1, dateRule(t1.date, t2.date, day2) * 1000000LL + h * 10000LL + mi * 100LL + s, u };
}
// TIMESTAMPDIFF(n, CHAR(duration)): the host's estimate from the duration's parts.
long long timestampDiff(int n, const Duration &d)
{
    const long long years = d.part(10000000000LL, 10000), months = d.part(100000000, 100), days = d.part(1000000, 100),
                    hours = d.part(10000, 100), minutes = d.part(100, 100), seconds = d.part(1, 100);
    const long long allDays = days + months * 30 + years * 365;
    long long r = 0;
    switch (n) {
    case 1:
        r = d.micro + (seconds + minutes * 60) * 1000000;
        break;
    case 2:
        r = seconds + (minutes + (hours + allDays * 24) * 60) * 60;
        break;
    case 4:
        r = minutes + (hours + allDays * 24) * 60;
        break;
    case 8:
        r = hours + allDays * 24;
        break;
    case 16:
        r = allDays;
        break;
    case 32:
        r = (days + months * 30) / 7 + years * 52;
        break;
    case 64:
        r = months + years * 12;
        break;
    case 128:
        r = (months + years * 12) / 3;
        break;
    default:
        r = years;
        break;
    }
    return d.sign * r;
}
// A date moved by a date duration: years, months (a day past the month's
// end is its last day), then days when added; days, months, then years when
// taken away (a negative duration added is one taken away).
Date moveDate(Date x, long long duration)
{
    const long long a = std::llabs(duration);
    const int years = int(a / 10000), months = int(a / 100 % 100), days = int(a % 100);
    auto byMonths = [](Date v, int n) {
        const int total = v.y * 12 + (v.m - 1) + n;
        Date r { total / 12, total % 12 + 1, v.d };
        r.d = std::min(r.d, lastDay(r.y, r.m));
        return r;
    };
    auto byDays = [](Date v, int n) { return fromYmd(year_month_day { sys_days(ymd(v)) + std::chrono::days { n } }); };
    if (duration >= 0)
        return byDays(byMonths(byMonths(x, years * 12), months), days);
    return byMonths(byMonths(byDays(x, -days), -months), -years * 12);
}
// DB2's WEEK, read straight from its definition: January 1 is in week 1, and
// each Sunday after it starts the next week.
int week(Date d)
{
    int w = 1;
    for (Date v { d.y, 1, 2 }; serial(v) <= serial(d); v = fromYmd(year_month_day { sys_days(ymd(v)) + days { 1 } }))
        w += weekday0(v) == 0 ? 1 : 0;
    return w;
}
// ISO 8601's week: the week (Monday to Sunday) counted in the year of its Thursday.
int weekIso(Date d)
{
    const int isoDay = weekday0(d) == 0 ? 7 : weekday0(d);
    const Date thursday = fromYmd(year_month_day { sys_days(ymd(d)) + days { 4 - isoDay } });
    return (dayOfYear(thursday) - 1) / 7 + 1;
}

// A timestamp moved by a timestamp duration: added, its years, months and
// days as a date's (moveDate), then its hours, minutes and seconds; taken
// away (a negative one added), its seconds, minutes and hours first, then its
// days, months and years.
Stamp moveStamp(const Stamp &t, const Duration &d)
{
    const long long timePart = (d.whole % 1000000 / 10000) * 3600000000LL + (d.whole / 100 % 100) * 60000000LL
        + (d.whole % 100) * 1000000LL + d.micro;
    const long long datePart = d.whole / 1000000;
    auto carried = [](Date date, long long us) {
        const long long shift = us >= 0 ? us / 86400000000LL : -((-us + 86399999999LL) / 86400000000LL);
        return Stamp { fromYmd(year_month_day { sys_days(ymd(date)) + days { shift } }), us - shift * 86400000000LL };
    };
    if (d.sign > 0)
        return carried(moveDate(t.date, datePart), t.us + timePart);
    const Stamp earlier = carried(t.date, t.us - timePart);
    return { moveDate(earlier.date, -datePart), earlier.us };
}

std::vector<Date> everyDayOf(std::initializer_list<int> years)
{
    std::vector<Date> out;
    for (int y : years)
        for (Date d { y, 1, 1 }; d.y == y; d = fromYmd(year_month_day { sys_days(ymd(d)) + days { 1 } }))
            out.push_back(d);
    return out;
}

class DevhostDateTimeTest : public DevhostLibraryTest
{
protected:
    DevhostDateTimeTest()
        : DevhostLibraryTest("DTM")
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_days = everyDayOf({ 2024, 2026 });
        m_stamps.clear();
        m_near.clear();
        QStringList days, stamps;
        for (size_t i = 0; i < m_days.size(); ++i) {
            // A time of day and a nearby timestamp (within 35 minutes, either side) for each day.
            const long long us
                = (static_cast<long long>(i) * 7919 % 86400) * 1000000 + static_cast<long long>(i) * 123457 % 1000000;
            const Stamp t { m_days[i], us };
            const long long offset
                = (static_cast<long long>(i) * 97 % 4201 - 2100) * 1000000 + static_cast<long long>(i) * 31 % 1000000;
            long long nearUs = us + offset;
            Date nearDate = m_days[i];
            if (nearUs < 0 || nearUs >= 86400000000LL) {
                nearDate
                    = fromYmd(year_month_day { sys_days(ymd(nearDate)) + std::chrono::days { nearUs < 0 ? -1 : 1 } });
                nearUs += nearUs < 0 ? 86400000000LL : -86400000000LL;
            }
            m_stamps.push_back(t);
            m_near.push_back({ nearDate, nearUs });
            days << QStringLiteral("('%1')").arg(isoText(m_days[i]));
            stamps << QStringLiteral("(%1, '%2', '%3')").arg(i).arg(hostText(t), hostText(m_near.back()));
        }
        QStringList dateAnchors, stampAnchors, times;
        for (const Date &a : m_dateAnchors)
            dateAnchors << QStringLiteral("('%1')").arg(isoText(a));
        for (const Stamp &a : m_stampAnchors)
            stampAnchors << QStringLiteral("('%1')").arg(hostText(a));
        for (int s = 0; s < 86400; s += 433)
            times << QStringLiteral("('%1')").arg(QString::asprintf("%02d.%02d.%02d", s / 3600, s / 60 % 60, s % 60));
        ASSERT_TRUE(m_db->execAll({
            lib("CREATE TABLE %1.DAYS (D DATE NOT NULL)"),
            lib("INSERT INTO %1.DAYS VALUES ") + days.join(','),
            lib("CREATE TABLE %1.ANCHORS (A DATE NOT NULL)"),
            lib("INSERT INTO %1.ANCHORS VALUES ") + dateAnchors.join(','),
            lib("CREATE TABLE %1.STAMPS (I INTEGER NOT NULL, T TIMESTAMP NOT NULL, N TIMESTAMP NOT NULL)"),
            lib("INSERT INTO %1.STAMPS VALUES ") + stamps.join(','),
            lib("CREATE TABLE %1.STAMPANCHORS (A TIMESTAMP NOT NULL)"),
            lib("INSERT INTO %1.STAMPANCHORS VALUES ") + stampAnchors.join(','),
            lib("CREATE TABLE %1.TIMES (T TIME NOT NULL)"),
            lib("INSERT INTO %1.TIMES VALUES ") + times.join(','),
            lib("CREATE TABLE %1.TIMEANCHORS (A TIME NOT NULL)"),
            lib("INSERT INTO %1.TIMEANCHORS VALUES ('00.00.00'), ('12.00.00'), ('23.59.59'), ('13.05.09')"),
        })) << m_db->lastError().toStdString();
    }

    // Each row of the query against the row the test expects, column by
    // column, naming the row and column that differ (the first few of each
    // column only, so that a wrong rule shows without drowning the run).
    void compare(const QString &sql, const QStringList &columns, const std::vector<QStringList> &expected)
    {
        const auto rows = m_db->query(sql);
        ASSERT_EQ(rows.size(), qsizetype(expected.size()))
            << sql.toStdString() << ": " << m_db->lastError().toStdString();
        std::vector<int> wrong(columns.size(), 0);
        for (size_t r = 0; r < expected.size(); ++r) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString got = rows[qsizetype(r)].value(c + 1).toString().trimmed();
                if (got != expected[r].value(c) && ++wrong[size_t(c)] <= 3)
                    ADD_FAILURE() << columns[c].toStdString() << " of "
                                  << rows[qsizetype(r)].value(0).toString().toStdString() << ": " << got.toStdString()
                                  << ", DB2 gives " << expected[r].value(c).toStdString();
            }
        }
        for (qsizetype c = 0; c < columns.size(); ++c)
            EXPECT_EQ(wrong[size_t(c)], 0) << columns[c].toStdString() << " differs in " << wrong[size_t(c)] << " rows";
    }

    // Each day with each date anchor: DATE - DATE both ways, its year, month
    // and day parts, and a date moved by the duration.
    std::vector<QStringList> dateDifferences() const
    {
        std::vector<QStringList> out;
        for (const Date &d : m_days)
            for (const Date &a : m_dateAnchors) {
                const long long dur = dateDuration(d, a);
                const int sign = dur < 0 ? -1 : 1;
                out.push_back({ QString::number(dur), QString::number(dateDuration(a, d)),
                    QString::number(sign * (std::llabs(dur) / 10000)),
                    QString::number(sign * (std::llabs(dur) / 100 % 100)),
                    QString::number(sign * (std::llabs(dur) % 100)), isoText(moveDate(a, dur)),
                    isoText(moveDate(d, 10102)), isoText(moveDate(d, -10102)) });
            }
        return out;
    }

    std::vector<Date> m_days;
    std::vector<Stamp> m_stamps, m_near;
    const std::vector<Date> m_dateAnchors { { 1965, 1, 1 }, { 2024, 1, 31 }, { 2024, 2, 29 }, { 2024, 3, 31 },
        { 2024, 4, 30 }, { 2025, 2, 28 }, { 2026, 1, 31 }, { 2026, 2, 28 }, { 2026, 6, 30 }, { 2026, 12, 14 },
        { 2026, 12, 31 } };
    const std::vector<Stamp> m_stampAnchors { { { 2024, 2, 29 }, 86399999999LL }, { { 2024, 3, 1 }, 0 },
        { { 2026, 1, 31 }, 43200500000LL }, { { 2025, 12, 31 }, 86399000000LL }, { { 2026, 12, 13 }, 45296500000LL },
        { { 1965, 1, 1 }, 1 } };
};

const std::pair<long long, int> kParts[] = { { 10000000000LL, 10000 }, { 100000000LL, 100 }, { 1000000LL, 100 },
    { 10000LL, 100 }, { 100LL, 100 }, { 1LL, 100 } };

const char *const kDateColumns[] = { "D - A", "A - D", "YEAR(D - A)", "MONTH(D - A)", "DAY(D - A)",
    "CHAR(A + (D - A), ISO)", "CHAR(D + DEC(10102, 8, 0), ISO)", "CHAR(D - DEC(10102, 8, 0), ISO)" };

QStringList columnsOf(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

} // namespace

// WEEK, WEEK_ISO, DAYOFWEEK, DAYOFWEEK_ISO, DAYOFYEAR, QUARTER and DAYS of
// every day of both years.
TEST_F(DevhostDateTimeTest, DateFunctionsGiveDb2sValuesForEveryDay)
{
    const QStringList columns = columnsOf(
        { "WEEK(D)", "WEEK_ISO(D)", "DAYOFWEEK(D)", "DAYOFWEEK_ISO(D)", "DAYOFYEAR(D)", "QUARTER(D)", "DAYS(D)" });
    std::vector<QStringList> expected;
    for (const Date &d : m_days)
        expected.push_back({ QString::number(week(d)), QString::number(weekIso(d)), QString::number(weekday0(d) + 1),
            QString::number(weekday0(d) == 0 ? 7 : weekday0(d)), QString::number(dayOfYear(d)),
            QString::number((d.m - 1) / 3 + 1), QString::number(serial(d) - serial({ 1, 1, 1 }) + 1) });
    compare(lib("SELECT D, ") + columns.join(", ") + lib(" FROM %1.DAYS ORDER BY D"), columns, expected);
}

// DATE - DATE as a date duration, at top level, over each day and each anchor.
TEST_F(DevhostDateTimeTest, DateSubtractionGivesADateDuration)
{
    QStringList columns;
    for (const char *c : kDateColumns)
        columns << QString::fromLatin1(c);
    compare(lib("SELECT D, ") + columns.join(", ") + lib(" FROM %1.DAYS, %1.ANCHORS ORDER BY D, A"), columns,
        dateDifferences());
}

// The dates where borrowing turns: month ends of a common and a leap year,
// leap days (of a century year that is one and one that is not), year ends,
// and the ends of the host's range, where a duration is at its largest; in
// order.
static std::vector<Date> edgeDates()
{
    std::vector<Date> dates { { 1, 1, 1 }, { 1, 1, 31 }, { 1, 2, 28 }, { 1, 3, 1 }, { 1, 12, 31 }, { 4, 2, 29 },
        { 100, 2, 28 }, { 1900, 2, 28 }, { 1900, 3, 1 }, { 2000, 2, 29 }, { 2000, 3, 1 }, { 2024, 3, 1 },
        { 2024, 12, 1 }, { 9999, 1, 1 }, { 9999, 2, 28 }, { 9999, 11, 30 }, { 9999, 12, 1 }, { 9999, 12, 31 } };
    for (int y : { 2023, 2024 })
        for (int m = 1; m <= 12; ++m)
            dates.push_back({ y, m, lastDay(y, m) });
    std::sort(dates.begin(), dates.end(), [](Date a, Date b) { return serial(a) < serial(b); });
    return dates;
}

// DATE - DATE for every pair of those dates, both orders. Each duration is
// also the very numeric the server's own arithmetic makes of its value, byte
// for byte (the stand-in builds it itself), and a NULL date gives NULL.
TEST_F(DevhostDateTimeTest, DateSubtractionAtMonthEndsAndRangeEnds)
{
    const std::vector<Date> dates = edgeDates();
    QStringList values;
    for (const Date &d : dates)
        values << QStringLiteral("('%1')").arg(isoText(d));
    ASSERT_TRUE(m_db->execAll(
        { lib("CREATE TABLE %1.EDGES (D DATE NOT NULL)"), lib("INSERT INTO %1.EDGES VALUES ") + values.join(',') }))
        << m_db->lastError().toStdString();
    std::vector<QStringList> expected;
    for (const Date &a : dates)
        for (const Date &b : dates)
            expected.push_back({ QString::number(dateDuration(a, b)) });
    compare(lib("SELECT CHAR(A.D, ISO) || ' - ' || CHAR(B.D, ISO), A.D - B.D FROM %1.EDGES A, %1.EDGES B "
                "ORDER BY A.D, B.D"),
        { QStringLiteral("A.D - B.D") }, expected);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.EDGES A, %1.EDGES B WHERE pg_catalog.record_image_eq("
                               "ROW(A.D - B.D, 0), ROW(pg_catalog.numeric_add(A.D - B.D, 0), 0))"))
                  .toLongLong(),
        static_cast<long long>(dates.size() * dates.size()))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.EDGES WHERE D - CAST(NULL AS DATE) IS NULL AND "
                               "CAST(NULL AS DATE) - D IS NULL"))
                  .toLongLong(),
        static_cast<long long>(dates.size()))
        << m_db->lastError().toStdString();
}

// TIMESTAMP - TIMESTAMP for every pair, both orders, of those dates at the
// start of the day, at noon and a half second, and at the day's last
// microsecond, so that the times of day borrow a day at month ends and at the
// range's ends; the numeric byte for byte as the server's arithmetic makes it.
TEST_F(DevhostDateTimeTest, TimestampSubtractionAtMonthEndsAndRangeEnds)
{
    std::vector<Stamp> stamps;
    for (const Date &d : edgeDates())
        for (long long us : { 0LL, 43200500000LL, 86399999999LL })
            stamps.push_back({ d, us });
    QStringList values;
    for (const Stamp &t : stamps)
        values << QStringLiteral("('%1')").arg(hostText(t));
    ASSERT_TRUE(m_db->execAll({ lib("CREATE TABLE %1.STAMPEDGES (T TIMESTAMP NOT NULL)"),
        lib("INSERT INTO %1.STAMPEDGES VALUES ") + values.join(',') }))
        << m_db->lastError().toStdString();
    std::vector<QStringList> expected;
    for (const Stamp &a : stamps)
        for (const Stamp &b : stamps)
            expected.push_back({ timestampDuration(a, b).text() });
    compare(lib("SELECT CHAR(A.T) || ' - ' || CHAR(B.T), A.T - B.T FROM %1.STAMPEDGES A, %1.STAMPEDGES B "
                "ORDER BY A.T, B.T"),
        { QStringLiteral("A.T - B.T") }, expected);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.STAMPEDGES A, %1.STAMPEDGES B WHERE "
                               "pg_catalog.record_image_eq(ROW(A.T - B.T, 0), "
                               "ROW(pg_catalog.numeric_add(A.T - B.T, 0), 0))"))
                  .toLongLong(),
        static_cast<long long>(stamps.size() * stamps.size()))
        << m_db->lastError().toStdString();
}

// TIMESTAMPDIFF at the edges of what it takes: microseconds up to the
// largest INTEGER (35 minutes 47.483647 seconds) and SQL0802 from there, a
// count past an INTEGER SQL0802, the largest duration of the host's range, the
// sign, and a unit that is none of the nine SQL0171.
TEST_F(DevhostDateTimeTest, TimestampDiffAtItsLimits)
{
    struct Row
    {
        int unit;
        const char *duration;
        const char *answer; // the value, or the message's SQL code
    };
    const Row rows[] = {
        { 1, "3547.483647", "2147483647" },
        { 1, "-3547.483647", "-2147483647" },
        { 1, "3547.483648", "SQL0802" },
        { 1, "10000", "SQL0802" },
        { 1, "0.000001", "1" },
        { 2, "99991130235959.999999", "SQL0802" },
        { 4, "99991130235959.999999", "SQL0802" },
        { 8, "99991130235959.999999", "87599903" },
        { 16, "99991130235959.999999", "3649995" },
        { 16, "-99991130235959.999999", "-3649995" },
        { 32, "99991130235959.999999", "519999" },
        { 64, "99991130235959.999999", "119999" },
        { 128, "99991130235959.999999", "39999" },
        { 256, "99991130235959.999999", "9999" },
        { 256, "0", "0" },
        { 0, "1", "SQL0171" },
        { 3, "1", "SQL0171" },
        { 512, "1", "SQL0171" },
    };
    for (const Row &row : rows) {
        const QString sql
            = QStringLiteral("VALUES TIMESTAMPDIFF(%1, '%2')").arg(row.unit).arg(QLatin1String(row.duration));
        const QVariant got = m_db->scalar(sql);
        const QString answer = QString::fromLatin1(row.answer);
        if (answer.startsWith(QLatin1String("SQL"))) {
            EXPECT_FALSE(got.isValid()) << sql.toStdString() << " gave " << got.toString().toStdString();
            EXPECT_TRUE(m_db->lastError().contains(answer))
                << sql.toStdString() << ": " << m_db->lastError().toStdString();
        } else {
            EXPECT_EQ(got.toString(), answer) << sql.toStdString() << ": " << m_db->lastError().toStdString();
        }
    }
}

// TIME - TIME as a time duration, and MIDNIGHT_SECONDS.
TEST_F(DevhostDateTimeTest, TimeSubtractionGivesATimeDuration)
{
    const QStringList columns
        = columnsOf({ "T - A", "HOUR(T - A)", "MINUTE(T - A)", "SECOND(T - A)", "MIDNIGHT_SECONDS(T)" });
    const int anchors[] = { 0, 43200, 47109, 86399 }; // in the order A sorts
    std::vector<QStringList> expected;
    for (int s = 0; s < 86400; s += 433)
        for (int a : anchors) {
            const long long d = timeDuration(s, a);
            const int sign = d < 0 ? -1 : 1;
            expected.push_back({ QString::number(d), QString::number(sign * (std::llabs(d) / 10000)),
                QString::number(sign * (std::llabs(d) / 100 % 100)), QString::number(sign * (std::llabs(d) % 100)),
                QString::number(s) });
        }
    compare(lib("SELECT T, ") + columns.join(", ") + lib(" FROM %1.TIMES, %1.TIMEANCHORS ORDER BY T, A"), columns,
        expected);
}

// TIMESTAMP - TIMESTAMP as a timestamp duration, its parts, the TIMESTAMPDIFF
// idiom for every unit, and a timestamp moved by the duration.
TEST_F(DevhostDateTimeTest, TimestampSubtractionGivesATimestampDuration)
{
    // Each difference is kept in a DECIMAL(20, 6) column once, as a program keeps
    // a duration, and its parts are read from there.
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.DUR AS (SELECT I, A, CAST(T - A AS DECIMAL(20, 6)) AS X "
                               "FROM %1.STAMPS, %1.STAMPANCHORS) WITH DATA")))
        << m_db->lastError().toStdString();
    QStringList columns = columnsOf(
        { "X", "YEAR(X)", "MONTH(X)", "DAY(X)", "HOUR(X)", "MINUTE(X)", "SECOND(X)", "MICROSECOND(X)", "CHAR(A + X)" });
    const int units[] = { 2, 4, 8, 16, 32, 64, 128, 256 };
    for (int n : units)
        columns << QStringLiteral("TIMESTAMPDIFF(%1, CHAR(X))").arg(n);
    std::vector<Stamp> anchors = m_stampAnchors;
    std::sort(anchors.begin(), anchors.end(), before);
    std::vector<QStringList> expected;
    for (const Stamp &t : m_stamps)
        for (const Stamp &a : anchors) {
            const Duration d = timestampDuration(t, a);
            QStringList row { d.text() };
            for (const auto &[place, modulus] : kParts)
                row << QString::number(d.sign * d.part(place, modulus));
            row << QString::number(d.sign * d.micro);
            row << hostText(moveStamp(a, d));
            for (int n : units)
                row << QString::number(timestampDiff(n, d));
            expected.push_back(row);
        }
    compare(lib("SELECT I, ") + columns.join(", ") + lib(" FROM %1.DUR ORDER BY I, A"), columns, expected);

    // Microseconds, for durations short enough to count them (under 35 minutes 47.483648 seconds).
    std::vector<QStringList> micro;
    for (size_t i = 0; i < m_stamps.size(); ++i) {
        const Duration d = timestampDuration(m_stamps[i], m_near[i]);
        micro.push_back({ d.text(), QString::number(timestampDiff(1, d)) });
    }
    compare(lib("SELECT I, T - N, TIMESTAMPDIFF(1, CHAR(T - N)) FROM %1.STAMPS ORDER BY I"),
        columnsOf({ "T - N", "TIMESTAMPDIFF(1, CHAR(T - N))" }), micro);
}

// The same arithmetic inside SQL PL: a function's assignment and RETURN, and
// a procedure's INSERT ... SELECT, made and run through the data source.
TEST_F(DevhostDateTimeTest, RoutinesComputeAsTopLevelDoes)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE FUNCTION %1.DDUR (D1 DATE, D2 DATE) RETURNS DECIMAL(8, 0) LANGUAGE SQL "
            "BEGIN DECLARE X DECIMAL(8, 0); SET X = D1 - D2; RETURN X; END"),
        lib("CREATE FUNCTION %1.DYEARS (D1 DATE, D2 DATE) RETURNS INTEGER LANGUAGE SQL RETURN YEAR(D1 - D2)"),
        lib("CREATE FUNCTION %1.WK (D DATE) RETURNS INTEGER LANGUAGE SQL BEGIN DECLARE W INTEGER; SET W = WEEK(D); "
            "RETURN W; END"),
        lib("CREATE FUNCTION %1.TSDAYS (T1 TIMESTAMP, T2 TIMESTAMP) RETURNS INTEGER LANGUAGE SQL "
            "RETURN TIMESTAMPDIFF(16, CHAR(T1 - T2))"),
        lib("CREATE TABLE %1.OUT (D DATE, A DATE, DUR DECIMAL(8, 0), YRS INTEGER, WK INTEGER, TDUR DECIMAL(6, 0))"),
        lib("CREATE PROCEDURE %1.FILL () LANGUAGE SQL BEGIN INSERT INTO %1.OUT SELECT D, A, D - A, YEAR(D - A), "
            "WEEK(D), TIME('13.05.09') - TIME('12.00.00') FROM %1.DAYS, %1.ANCHORS; END"),
        lib("CALL %1.FILL()"),
    })) << m_db->lastError().toStdString();
    std::vector<QStringList> expected, filled;
    for (const Date &d : m_days)
        for (const Date &a : m_dateAnchors) {
            const long long dur = dateDuration(d, a);
            const QString years = QString::number((dur < 0 ? -1 : 1) * (std::llabs(dur) / 10000));
            expected.push_back({ QString::number(dur), years, QString::number(week(d)) });
            filled.push_back({ QString::number(dur), years, QString::number(week(d)), QStringLiteral("10509") });
        }
    compare(lib("SELECT D, %1.DDUR(D, A), %1.DYEARS(D, A), %1.WK(D) FROM %1.DAYS, %1.ANCHORS ORDER BY D, A"),
        columnsOf({ "DDUR(D, A)", "DYEARS(D, A)", "WK(D)" }), expected);
    compare(lib("SELECT D, DUR, YRS, WK, TDUR FROM %1.OUT ORDER BY D, A"), columnsOf({ "DUR", "YRS", "WK", "TDUR" }),
        filled);

    std::vector<Stamp> anchors = m_stampAnchors;
    std::sort(anchors.begin(), anchors.end(), before);
    std::vector<QStringList> stampDays;
    for (const Stamp &t : m_stamps)
        for (const Stamp &a : anchors)
            stampDays.push_back({ QString::number(timestampDiff(16, timestampDuration(t, a))) });
    compare(lib("SELECT I, %1.TSDAYS(T, A) FROM %1.STAMPS, %1.STAMPANCHORS ORDER BY I, A"),
        columnsOf({ "TSDAYS(T, A)" }), stampDays);
}

// IDENTITY_VAL_LOCAL, SUBSTR and LEFT's padding and SQL0138, and CONCAT after a column
// named like a keyword, each as the host answers, in the order a job meets them.
TEST_F(DevhostDateTimeTest, EverydayNeighboursAnswerAsTheHost)
{
    struct Step
    {
        const char *sql;
        const char *value; // the first value, "" for NULL; nullptr: no rows read
        const char *error = nullptr;
    };
    const Step steps[] = {
        { "VALUES IDENTITY_VAL_LOCAL()", "" },
        { "CREATE TABLE %1.ID1 (ID INTEGER GENERATED ALWAYS AS IDENTITY, N VARCHAR(5))", nullptr },
        { "CREATE TABLE %1.ID2 (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 100), N VARCHAR(5))", nullptr },
        { "CREATE TABLE %1.NOID (N VARCHAR(5))", nullptr },
        { "CREATE SEQUENCE %1.SEQ START WITH 50", nullptr },
        { "VALUES NEXT VALUE FOR %1.SEQ", "50" },
        { "VALUES IDENTITY_VAL_LOCAL()", "" }, // a sequence is no identity
        { "INSERT INTO %1.ID1 (N) VALUES ('a')", nullptr },
        { "VALUES IDENTITY_VAL_LOCAL()", "1" },
        { "VALUES NEXT VALUE FOR %1.SEQ", "51" },
        { "VALUES IDENTITY_VAL_LOCAL()", "1" }, // NEXT VALUE FOR leaves it
        { "INSERT INTO %1.NOID VALUES ('x')", nullptr },
        { "VALUES IDENTITY_VAL_LOCAL()", "1" }, // so does a table without an identity column
        { "INSERT INTO %1.ID2 (N) VALUES ('b')", nullptr },
        { "VALUES NEXT VALUE FOR %1.SEQ", "52" },
        { "VALUES IDENTITY_VAL_LOCAL()", "100" },
        { "INSERT INTO %1.ID1 (N) VALUES ('c')", nullptr },
        { "VALUES IDENTITY_VAL_LOCAL()", "2" },
        { "SELECT SUBSTR('abc', 2, 2) CONCAT LEFT('abc', 2) CONCAT SUBSTR('abc', 4) FROM SYSIBM.SYSDUMMY1", "bcab" },
        // Within a VARCHAR(5)'s length attribute, past its value 'x': blanks, or nothing without a length.
        { "SELECT SUBSTR(N, 2, 1) CONCAT ']' FROM %1.NOID", " ]" },
        { "SELECT SUBSTR(N, 3) CONCAT ']' FROM %1.NOID", "]" },
        { "SELECT SUBSTR(N, 0, 1) FROM %1.NOID", nullptr, "SQL0138" },
        { "SELECT SUBSTR('abc', 2, 3) FROM %1.NOID", nullptr, "SQL0138" }, // a constant's length is its own
        { "SELECT LEFT(N, -1) FROM %1.NOID", nullptr, "SQL0138" },
        { "SELECT LEFT(N, -1) FROM (VALUES (CAST(NULL AS VARCHAR(5)))) Q (N)", "" }, // NULL, not the error
        { "SELECT SUBSTR(N, 0, 9) FROM (VALUES (CAST(NULL AS VARCHAR(5)))) Q (N)", "" },
        { "SELECT SUBSTR(CAST(N AS CHAR(4)), 2, 3) CONCAT ']' FROM %1.NOID", "   ]" },
        { "SELECT TYPE CONCAT 'x' FROM (VALUES ('c')) Q (TYPE)", "cx" },
        { "SELECT Q.TYPE CONCAT 'x', TYPE CONCAT 'y' FROM (VALUES ('c')) Q (TYPE)", "cx" },
    };
    for (const Step &s : steps) {
        const QString sql = lib(s.sql);
        if (s.error) {
            EXPECT_FALSE(m_db->exec(sql)) << s.sql;
            EXPECT_TRUE(m_db->lastError().contains(QLatin1String(s.error)))
                << s.sql << ": " << m_db->lastError().toStdString();
        } else if (s.value) {
            const auto rows = m_db->query(sql);
            ASSERT_FALSE(rows.isEmpty()) << s.sql << ": " << m_db->lastError().toStdString();
            EXPECT_EQ(rows[0].value(0).toString(), QLatin1String(s.value)) << s.sql;
        } else {
            EXPECT_TRUE(m_db->exec(sql)) << s.sql << ": " << m_db->lastError().toStdString();
        }
    }
}
