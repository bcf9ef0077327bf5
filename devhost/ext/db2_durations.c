/*
 * The host's date duration (DATE1 - DATE2, yyyymmdd) as a C function of the
 * stand-in: computed in SQL it cost several times PostgreSQL's own date
 * subtraction a row. devhost/start compiles this file against the server's
 * headers and 14-datetime.sql declares the function from the library it made.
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

/*
 * The date duration from date 2 to date 1, date 1 not the earlier, as the
 * host subtracts: the days (when date 2's day is the greater, the days of
 * date 2's month are borrowed and its month counts one more), then the months
 * (when date 2's is the greater, twelve are borrowed and its year counts one
 * more), then the years. Dates are PostgreSQL's Julian day numbers.
 */
static int64 ymd_between(int jd1, int jd2)
{
    int y1, m1, d1, y2, m2, d2;
    int64 days, months;

    j2date(jd1, &y1, &m1, &d1);
    j2date(jd2, &y2, &m2, &d2);
    days = d1 - d2;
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
 * A whole number of at most ten digits as a numeric, in the form the server's
 * own conversion gives it (the short form: a 16-bit header, then base-10000
 * digits from the most significant, with neither leading nor trailing zero
 * digits; zero has none). This is numeric's stored form, which the server
 * keeps unchanged across versions for its files' sake; the general conversion
 * (int64_to_numeric) costs about as much again as the whole duration.
 */
#define SHORT_NUMERIC 0x8000
#define SHORT_NUMERIC_NEGATIVE 0x2000

static Numeric small_numeric(int64 value)
{
    uint64 magnitude = value < 0 ? -(uint64)value : (uint64)value;
    int16 digits[3];
    int first = 0;
    int end = 3;
    Numeric result;
    uint16 *out;

    Assert(magnitude < UINT64CONST(1000000000000));
    digits[0] = (int16)(magnitude / 100000000);
    digits[1] = (int16)(magnitude / 10000 % 10000);
    digits[2] = (int16)(magnitude % 10000);
    while (first < end && digits[first] == 0)
        first++;
    while (end > first && digits[end - 1] == 0)
        end--;
    result = (Numeric)palloc(VARHDRSZ + sizeof(uint16) * (1 + end - first));
    SET_VARSIZE(result, VARHDRSZ + sizeof(uint16) * (1 + end - first));
    out = (uint16 *)VARDATA(result);
    /* weight: the place of the first digit, 0 for the units; never negative here */
    out[0] = SHORT_NUMERIC | (first < end && value < 0 ? SHORT_NUMERIC_NEGATIVE : 0)
        | (first < end ? (uint16)(2 - first) : 0);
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
        result = ymd_between(a + POSTGRES_EPOCH_JDATE, b + POSTGRES_EPOCH_JDATE);
    else
        result = -ymd_between(b + POSTGRES_EPOCH_JDATE, a + POSTGRES_EPOCH_JDATE);
    if (result < PG_INT32_MIN || result > PG_INT32_MAX)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("integer out of range")));
    PG_RETURN_NUMERIC(small_numeric(result));
}
