/*
 * The host's date and timestamp durations (DATE1 - DATE2, yyyymmdd;
 * TS1 - TS2, yyyymmddhhmmss.zzzzzz) and TIMESTAMPDIFF's estimate of a
 * duration's length as C functions of the stand-in: computed
 * in SQL they cost several times (a timestamp's some seventy times)
 * PostgreSQL's own subtraction a row. devhost/start compiles this file
 * against the server's headers and 14-datetime.sql declares the functions
 * from the library it made.
 */
#include "postgres.h"

#include "fmgr.h"
#include "utils/date.h"
#include "utils/datetime.h"
#include "utils/fmgrprotos.h"
#include "utils/numeric.h"
#include "utils/timestamp.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(db2_date_minus);
PG_FUNCTION_INFO_V1(db2_timestamp_minus);
PG_FUNCTION_INFO_V1(db2_timestampdiff);
PG_FUNCTION_INFO_V1(db2_timestampdiff_big);
PG_FUNCTION_INFO_V1(db2_months_between);

/*
 * The date duration from date 2 to date 1, date 1 not the earlier, as the
 * host subtracts: the days (when date 2's day is the greater, the days of
 * date 2's month are borrowed and its month counts one more), then the months
 * (when date 2's is the greater, twelve are borrowed and its year counts one
 * more), then the years. Dates are PostgreSQL's Julian day numbers, read as
 * its own date arithmetic reads them (1 BC is year 0, outside the host's
 * range); day2_more is 1 where a timestamp's time of day borrowed a day,
 * which counts as one more day of date 2.
 */
static int64 ymd_between(int jd1, int jd2, int day2_more)
{
    int y1, m1, d1, y2, m2, d2;
    int64 days, months;

    j2date(jd1, &y1, &m1, &d1);
    j2date(jd2, &y2, &m2, &d2);
    days = d1 - d2 - day2_more;
    if (days < 0) {
        days += day_tab[isleap(y2)][m2 - 1];
        m2++;
    }
    months = m1 - m2;
    if (months < 0) {
        months += 12;
        y2++;
    }
    return ((int64)y1 - y2) * 10000 + months * 100 + days;
}

/*
 * A number of whole units and millionths (units under 10^16) as a numeric
 * with scale fraction digits, in the form the server's own arithmetic gives
 * it: the short form, a 16-bit header (sign, scale, and the place of the
 * first digit, 0 for the units), then base-10000 digits from the most
 * significant, with neither leading nor trailing zero digits; zero has none
 * and no sign. This is numeric's stored form, which the server keeps
 * unchanged across versions for its files' sake; the general conversion
 * (int64_to_numeric) costs about as much again as the whole date duration.
 */
#define SHORT_NUMERIC 0x8000
#define SHORT_NUMERIC_NEGATIVE 0x2000
#define SHORT_NUMERIC_SCALE_SHIFT 7
#define SHORT_NUMERIC_WEIGHT_NEGATIVE 0x0040
#define SHORT_NUMERIC_WEIGHT_MASK 0x003F

static Numeric short_numeric(bool negative, uint64 units, int32 millionths, int scale)
{
    int16 digits[6];
    int first = 0;
    int end = 6;
    int weight;
    Numeric result;
    uint16 *out;

    Assert(units < UINT64CONST(10000000000000000) && millionths >= 0 && millionths < 1000000);
    digits[0] = (int16)(units / UINT64CONST(1000000000000));
    digits[1] = (int16)(units / 100000000 % 10000);
    digits[2] = (int16)(units / 10000 % 10000);
    digits[3] = (int16)(units % 10000);
    digits[4] = (int16)(millionths / 100);
    digits[5] = (int16)(millionths % 100 * 100);
    while (first < end && digits[first] == 0)
        first++;
    while (end > first && digits[end - 1] == 0)
        end--;
    weight = first < end ? 3 - first : 0;
    result = (Numeric)palloc(VARHDRSZ + sizeof(uint16) * (1 + end - first));
    SET_VARSIZE(result, VARHDRSZ + sizeof(uint16) * (1 + end - first));
    out = (uint16 *)VARDATA(result);
    out[0] = SHORT_NUMERIC | (first < end && negative ? SHORT_NUMERIC_NEGATIVE : 0)
        | (uint16)(scale << SHORT_NUMERIC_SCALE_SHIFT) | (weight < 0 ? SHORT_NUMERIC_WEIGHT_NEGATIVE : 0)
        | (uint16)(weight & SHORT_NUMERIC_WEIGHT_MASK);
    memcpy(out + 1, digits + first, sizeof(int16) * (end - first));
    return result;
}

/*
 * An infinite date's duration: the server's own field-by-field subtraction
 * of the two as timestamps, read as years, months and days, whatever it makes
 * of infinity, so that such a value answers as it did in SQL.
 */
static int64 infinite_duration(Timestamp a, Timestamp b)
{
    Interval *span = DatumGetIntervalP(DirectFunctionCall2(timestamp_age, TimestampGetDatum(a), TimestampGetDatum(b)));

    return (int64)(span->month / MONTHS_PER_YEAR) * 10000 + (span->month % MONTHS_PER_YEAR) * 100 + span->day;
}

/*
 * DATE1 - DATE2: DATE2 taken from DATE1, or DATE1 from DATE2 and the sign
 * made negative; a numeric without fraction digits, which tells the
 * stand-in's other routines that it is a date duration. A date a timestamp
 * cannot hold is refused as the server's cast to timestamp refuses it, and a
 * duration past an integer's range as its cast to integer does: the
 * operator's errors are those of the server's own date arithmetic.
 */
Datum db2_date_minus(PG_FUNCTION_ARGS)
{
    DateADT a = PG_GETARG_DATEADT(0);
    DateADT b = PG_GETARG_DATEADT(1);
    /* Refused first, a then b, as the server's casts to timestamp refuse them. */
    Timestamp ta = date2timestamp_opt_overflow(a, NULL);
    Timestamp tb = date2timestamp_opt_overflow(b, NULL);
    int64 result;

    if (DATE_NOT_FINITE(a) || DATE_NOT_FINITE(b))
        result = infinite_duration(ta, tb);
    else if (a >= b)
        result = ymd_between(a + POSTGRES_EPOCH_JDATE, b + POSTGRES_EPOCH_JDATE, 0);
    else
        result = -ymd_between(b + POSTGRES_EPOCH_JDATE, a + POSTGRES_EPOCH_JDATE, 0);
    if (result < PG_INT32_MIN || result > PG_INT32_MAX)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("integer out of range")));
    PG_RETURN_NUMERIC(short_numeric(result < 0, result < 0 ? -(uint64)result : (uint64)result, 0, 0));
}

/* Days since 2000-01-01 and microseconds of the day, before 2000 too. */
static void split_timestamp(Timestamp t, int64 *day, int64 *time)
{
    *day = t / USECS_PER_DAY;
    *time = t % USECS_PER_DAY;
    if (*time < 0) {
        *time += USECS_PER_DAY;
        (*day)--;
    }
}

/*
 * TS1 - TS2: for TS1 not before TS2, the times of day subtracted (a day
 * borrowed when TS2's is the later, which counts as one more day of TS2's
 * date), then the dates as dates are; else TS1 taken from TS2 and the sign
 * made negative. A numeric with six fraction digits, as DECIMAL(20, 6) keeps
 * it. Refused with the errors of the server's own arithmetic that computed
 * it in SQL: a year count past an integer's range, a duration of 10,000
 * years or more past DECIMAL(20, 6)'s, and an infinite timestamp as the
 * infinite year of its date made an integer.
 */
Datum db2_timestamp_minus(PG_FUNCTION_ARGS)
{
    Timestamp a = PG_GETARG_TIMESTAMP(0);
    Timestamp b = PG_GETARG_TIMESTAMP(1);
    bool negative = a < b;
    Timestamp later = negative ? b : a;
    Timestamp earlier = negative ? a : b;
    int64 day1, day2, time1, time2, time, ymd, hms;
    int borrowed;

    if (TIMESTAMP_NOT_FINITE(a) || TIMESTAMP_NOT_FINITE(b))
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED), errmsg("cannot convert infinity to integer")));
    split_timestamp(later, &day1, &time1);
    split_timestamp(earlier, &day2, &time2);
    borrowed = time1 < time2;
    time = time1 - time2 + (borrowed ? USECS_PER_DAY : 0);
    ymd = ymd_between((int)(day1 + POSTGRES_EPOCH_JDATE), (int)(day2 + POSTGRES_EPOCH_JDATE), borrowed);
    if (ymd > PG_INT32_MAX)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("integer out of range")));
    if (ymd >= 100000000)
        ereport(ERROR,
            (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("numeric field overflow"),
                errdetail("A field with precision %d, scale %d must round to an absolute value less than %s%d.", 20, 6,
                    "10^", 14)));
    hms = time / USECS_PER_HOUR * 10000 + time / USECS_PER_MINUTE % 60 * 100 + time / USECS_PER_SEC % 60;
    PG_RETURN_NUMERIC(short_numeric(negative, (uint64)(ymd * 1000000 + hms), (int32)(time % USECS_PER_SEC), 6));
}

/*
 * TIMESTAMPDIFF(n, duration): a timestamp duration's length in microseconds
 * (1), seconds (2), minutes (4), hours (8), days (16), weeks (32), months
 * (64), quarters (128) or years (256), estimated from its parts as the host
 * does (a month 30 days, a year 365 days, 52 weeks or 12 months), with the
 * duration's sign; microseconds count only the minutes, seconds and fraction,
 * for a duration under 35 minutes 47.483648 seconds. Digits past the sixth
 * fraction digit are dropped. The parts are read from the number's digits.
 */
#define TIMESTAMPDIFF_ERROR(state, text) ereport(ERROR, (errcode(state), errmsg("%s", text)))

static int64 timestampdiff(FunctionCallInfo fcinfo, bool big)
{
    int32 n = PG_GETARG_INT32(0);
    const char *text = DatumGetCString(DirectFunctionCall1(numeric_out, PG_GETARG_DATUM(1)));
    const char *whole = text;
    const char *point;
    size_t wholeDigits;
    uint64 low = 0; /* the whole part's last 15 digits: the year's and those below it */
    int64 micro = 0, y, mo, dd, h, mi, sec, days, r;
    int sign;
    size_t i;

    if (!isdigit((unsigned char)text[0]) && !(text[0] == '-' && isdigit((unsigned char)text[1])))
        /* NaN or infinity: its parts, NaN, made integers. */
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED), errmsg("cannot convert NaN to integer")));
    if (*whole == '-')
        whole++;
    point = strchr(whole, '.');
    wholeDigits = point ? (size_t)(point - whole) : strlen(whole);
    for (i = wholeDigits > 15 ? wholeDigits - 15 : 0; i < wholeDigits; i++)
        low = low * 10 + (uint64)(whole[i] - '0');
    /* The fraction's first six digits, as millionths. */
    for (i = 1; i <= 6; i++) {
        micro = micro * 10 + (point && isdigit((unsigned char)point[i]) ? point[i] - '0' : 0);
        if (point && !isdigit((unsigned char)point[i]))
            point = NULL; /* the text ends here */
    }
    /* The sign matters only where a part is not zero. */
    sign = text[0] == '-' ? -1 : 1;
    y = (int64)(low / UINT64CONST(10000000000) % 100000);
    mo = (int64)(low / 100000000 % 100);
    dd = (int64)(low / 1000000 % 100);
    h = (int64)(low / 10000 % 100);
    mi = (int64)(low / 100 % 100);
    sec = (int64)(low % 100);
    days = dd + mo * 30 + y * 365;
    switch (n) {
    case 1:
        r = micro + (sec + (big ? mi + (h + days * 24) * 60 : mi) * 60) * 1000000;
        break;
    case 2:
        r = sec + (mi + (h + days * 24) * 60) * 60;
        break;
    case 4:
        r = mi + (h + days * 24) * 60;
        break;
    case 8:
        r = h + days * 24;
        break;
    case 16:
        r = days;
        break;
    case 32:
        r = (dd + mo * 30) / 7 + y * 52;
        break;
    case 64:
        r = mo + y * 12;
        break;
    case 128:
        r = (mo + y * 12) / 3;
        break;
    case 256:
        r = y;
        break;
    default:
        TIMESTAMPDIFF_ERROR(MAKE_SQLSTATE('4', '2', '8', '1', '5'),
            big ? "SQL0171 Argument 1 of function TIMESTAMPDIFF_BIG not valid."
                : "SQL0171 Argument 1 of function TIMESTAMPDIFF not valid.");
        return 0;
    }
    /*
     * Microseconds of a duration of an hour or more are refused whatever its
     * minutes; below an hour they pass an INTEGER exactly from 35 minutes
     * 47.483648 seconds on, the host's limit. TIMESTAMPDIFF_BIG's BIGINT holds
     * every duration's.
     */
    if (!big && ((n == 1 && wholeDigits > 4) || r > PG_INT32_MAX))
        TIMESTAMPDIFF_ERROR(MAKE_SQLSTATE('2', '2', '0', '0', '3'), "SQL0802 Data conversion or data mapping error.");
    return sign * r;
}

Datum db2_timestampdiff(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT32((int32)timestampdiff(fcinfo, false));
}

/* TIMESTAMPDIFF_BIG: the same estimate as a BIGINT. */
Datum db2_timestampdiff_big(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT64(timestampdiff(fcinfo, true));
}

/*
 * MONTHS_BETWEEN(a, b): the months from b to a as DECIMAL(31, 15) gives
 * them; a whole number where both are the same day of their months or both
 * their months' last days, else the days and the time of day between them
 * on top, over a month of 31 days, the digits past the 15th cut. Whole
 * microseconds in integers: a month of 31 days is 2,678,400,000,000 of them.
 */
Datum db2_months_between(PG_FUNCTION_ARGS)
{
    Timestamp a = PG_GETARG_TIMESTAMP(0);
    Timestamp b = PG_GETARG_TIMESTAMP(1);
    const int64 month = 31 * USECS_PER_DAY;
    int64 day1, day2, time1, time2, whole, rest, total;
    int y1, m1, d1, y2, m2, d2;
    bool negative;
    char text[64];

    if (TIMESTAMP_NOT_FINITE(a) || TIMESTAMP_NOT_FINITE(b))
        ereport(ERROR, (errcode(ERRCODE_DATETIME_VALUE_OUT_OF_RANGE), errmsg("timestamp out of range")));
    split_timestamp(a, &day1, &time1);
    split_timestamp(b, &day2, &time2);
    j2date((int)(day1 + POSTGRES_EPOCH_JDATE), &y1, &m1, &d1);
    j2date((int)(day2 + POSTGRES_EPOCH_JDATE), &y2, &m2, &d2);
    total = (((int64)y1 - y2) * 12 + (m1 - m2)) * month;
    if (d1 != d2 && !(d1 == day_tab[isleap(y1)][m1 - 1] && d2 == day_tab[isleap(y2)][m2 - 1]))
        total += (d1 - d2) * USECS_PER_DAY + (time1 - time2);
    negative = total < 0;
    whole = (negative ? -total : total) / month;
    rest = (negative ? -total : total) % month;
    snprintf(text, sizeof text, "%s" INT64_FORMAT ".%015" INT64_MODIFIER "d", negative ? "-" : "", whole,
        (int64)((__int128)rest * INT64CONST(1000000000000000) / month));
    PG_RETURN_DATUM(DirectFunctionCall3(numeric_in, CStringGetDatum(text), ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1)));
}
