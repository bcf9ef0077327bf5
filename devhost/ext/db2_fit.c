/*
 * The numeric assignment rule's casts (IBM's Db2 for i SQL reference,
 * "Numeric assignments"): a number given a target of an exact numeric type
 * keeps its whole part and loses the digits past the target's scale, never
 * rounded; a whole part the target cannot hold is SQLSTATE 22003. PostgreSQL
 * rounds (its fitting of numeric(p, s), its casts of numeric, real and double
 * precision to the integers); the stand-in's cluster is its own, so these are
 * the casts PostgreSQL takes for every assignment (sql/12-numbers.sql makes
 * them so). They run for every value assigned (each row stored, each CAST), so
 * a decimal is cut where it lies, in PostgreSQL's own layout of a numeric
 * (utils/adt/numeric.c: a header, then base-10000 digits), with one copy made
 * for a decimal (none where it already has the target's scale) and none for an
 * integer, where PostgreSQL's truncation and fitting made a value of each; the
 * host's decimal division, whose quotient is cut the same way, is here too; and the
 * string assignment's cast of a CHAR to a VARCHAR (db2_bpchar_text, below). devhost/start
 * compiles this file with the others in ext/ against the server's headers.
 */
#include "postgres.h"

#include <math.h>

#include "fmgr.h"
#include "utils/date.h"
#include "utils/fmgrprotos.h"
#include "utils/numeric.h"
#include "utils/timestamp.h"

#include "db2_numbers.h"
#include "host_path.h"

PG_FUNCTION_INFO_V1(db2_numeric_fit);
PG_FUNCTION_INFO_V1(db2_numeric_int2);
PG_FUNCTION_INFO_V1(db2_numeric_int4);
PG_FUNCTION_INFO_V1(db2_numeric_int8);
PG_FUNCTION_INFO_V1(db2_float8_int2);
PG_FUNCTION_INFO_V1(db2_float8_int4);
PG_FUNCTION_INFO_V1(db2_float8_int8);
PG_FUNCTION_INFO_V1(db2_float4_int2);
PG_FUNCTION_INFO_V1(db2_float4_int4);
PG_FUNCTION_INFO_V1(db2_float4_int8);
PG_FUNCTION_INFO_V1(db2_bpchar_text);

/*
 * PostgreSQL's numeric, as utils/adt/numeric.c lays it out: after the length
 * word a 16-bit header, then (in the long form) a 16-bit weight, then the
 * digits, each 0..9999, the first of weight `weight` (the value is the sum of
 * digit[i] * 10000^(weight - i)). The short form (top bits 10) packs the
 * sign (0x2000), the display scale (6 bits at 7) and the weight (7 bits,
 * signed) into the header; the long form (top bits 00 positive, 01 negative)
 * keeps 14 bits of display scale. Top bits 11: NaN or an infinity.
 */
#define NBASE 10000
#define DEC_DIGITS 4

typedef struct
{
    bool negative;
    int weight;
    int dscale;
    int ndigits;
    const int16 *digits;
} DecimalView;

static bool view_of(Numeric num, DecimalView *v)
{
    const char *p = VARDATA(num);
    uint16 header = *(const uint16 *) p;
    int length = VARSIZE(num) - VARHDRSZ;

    if ((header & 0xC000) == 0xC000)
        return false;
    if (header & 0x8000) {
        v->negative = (header & 0x2000) != 0;
        v->dscale = (header & 0x1F80) >> 7;
        v->weight = (header & 0x0040) ? (int) (~0x003F | (header & 0x003F)) : (int) (header & 0x003F);
        v->digits = (const int16 *) (p + sizeof(uint16));
        v->ndigits = (length - (int) sizeof(uint16)) / (int) sizeof(int16);
    } else {
        v->negative = (header & 0x4000) != 0;
        v->dscale = header & 0x3FFF;
        v->weight = *(const int16 *) (p + sizeof(uint16));
        v->digits = (const int16 *) (p + 2 * sizeof(uint16));
        v->ndigits = (length - 2 * (int) sizeof(uint16)) / (int) sizeof(int16);
    }
    return true;
}

/* A numeric of these digits (no leading or trailing zero digits), as PostgreSQL makes one. */
static Numeric make_decimal(bool negative, int weight, int dscale, const int16 *digits, int ndigits)
{
    bool can_be_short = dscale <= 0x3F && weight <= 63 && weight >= -64;
    int header_size = can_be_short ? (int) sizeof(uint16) : 2 * (int) sizeof(uint16);
    int length = VARHDRSZ + header_size + ndigits * (int) sizeof(int16);
    Numeric result = (Numeric) palloc(length);
    char *p = VARDATA(result);

    if (ndigits == 0) {
        negative = false;
        weight = 0;
    }
    SET_VARSIZE(result, length);
    if (can_be_short) {
        *(uint16 *) p = (uint16) (0x8000 | (negative ? 0x2000 : 0) | (dscale << 7) | (weight < 0 ? 0x0040 : 0)
            | (weight & 0x003F));
    } else {
        *(uint16 *) p = (uint16) ((negative ? 0x4000 : 0) | (dscale & 0x3FFF));
        *(int16 *) (p + sizeof(uint16)) = (int16) weight;
    }
    if (ndigits > 0)
        memcpy(p + header_size, digits, ndigits * sizeof(int16));
    return result;
}

static const int pow10[] = { 1, 10, 100, 1000, 10000 };

/* The base-10000 digits past the point that hold `scale` decimal ones. */
static int fraction_base_digits(int scale)
{
    return (scale + DEC_DIGITS - 1) / DEC_DIGITS;
}

/* The decimal digits of a base-10000 digit (1 to 4). */
static int decimal_digits(int digit)
{
    return digit >= 1000 ? 4 : digit >= 100 ? 3 : digit >= 10 ? 2 : 1;
}

Numeric db2_fit_decimal(Numeric num, int precision, int scale)
{
    DecimalView v;
    int16 *kept;
    int fraction_digits, keep, whole;

    if (!view_of(num, &v))
        return num; /* NaN or infinity: PostgreSQL's fitting refuses it */
    /* the whole part's digits, at most precision - scale of them (a cut below leaves them be) */
    whole = v.ndigits == 0 || v.weight < 0 ? 0 : v.weight * DEC_DIGITS + decimal_digits(v.digits[0]);
    if (whole > precision - scale)
        ereport(ERROR,
                (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("numeric field overflow"),
                 errdetail("A field with precision %d, scale %d must round to an absolute value less than %s%d.",
                           precision, scale, precision - scale > 0 ? "10^" : "", precision - scale > 0 ? precision - scale : 1)));
    /* already of the scale (PostgreSQL keeps no digit past a numeric's display scale): the value itself */
    if (v.dscale == scale)
        return num;
    /* the digits up to 10^-scale: those of weight >= -ceil(scale / 4), the last cut within */
    fraction_digits = fraction_base_digits(scale);
    keep = Max(0, Min(v.ndigits, v.weight + fraction_digits + 1));
    kept = (int16 *) palloc(Max(keep, 1) * sizeof(int16));
    memcpy(kept, v.digits, keep * sizeof(int16));
    if (keep == v.weight + fraction_digits + 1 && keep > 0)
        kept[keep - 1] -= kept[keep - 1] % pow10[fraction_digits * DEC_DIGITS - scale];
    while (keep > 0 && kept[keep - 1] == 0)
        keep--;
    return make_decimal(v.negative, v.weight, scale, kept, keep);
}

Numeric db2_shift_decimal(Numeric num, int places)
{
    DecimalView v;

    if (!view_of(num, &v))
        return num;
    return make_decimal(v.negative, v.weight + places, Max(0, v.dscale - places * DEC_DIGITS), v.digits, v.ndigits);
}

/* 10^0 .. 10^38, all an int128 holds */
static int128 power_of_ten(int n)
{
    static int128 powers[39];

    if (powers[0] == 0) {
        powers[0] = 1;
        for (int i = 1; i < 39; i++)
            powers[i] = powers[i - 1] * 10;
    }
    return powers[n];
}

/* A decimal as integer * 10^exponent; false where the integer passes 36 digits. */
static bool decimal_integer(const DecimalView *v, int128 *integer, int *exponent)
{
    int128 n = 0;

    if (v->ndigits > 9)
        return false;
    for (int i = 0; i < v->ndigits; i++)
        n = n * NBASE + v->digits[i];
    *integer = v->negative ? -n : n;
    *exponent = (v->weight - v->ndigits + 1) * DEC_DIGITS;
    return true;
}

/*
 * n's base-10000 digits into digits[0..9], the last at digits[9]; the index
 * of the first (10 for none; n < 10^40). A 128-bit division is a call to the
 * compiler's runtime, where a 64-bit one by a constant is a multiplication:
 * n is cut into 64-bit parts first, so that a digit costs no call.
 */
static int base_10000_digits(uint128 n, int16 *digits)
{
    const uint64 part = UINT64CONST(10000000000000000); /* 10^16: four digits */
    int first = 10;

    /* the parts below the most significant: four digits each, zeros too */
    while (n > PG_UINT64_MAX) {
        uint64 p = (uint64) (n % part);

        n /= part;
        for (int k = 0; k < 4; k++, p /= NBASE)
            digits[--first] = (int16) (p % NBASE);
    }
    for (uint64 p = (uint64) n; p != 0; p /= NBASE)
        digits[--first] = (int16) (p % NBASE);
    return first;
}

/*
 * a / b to `scale` digits, cut, in 128-bit integers: a = A * 10^ea and
 * b = B * 10^eb give the quotient's digits as trunc(A * 10^(ea - eb + scale)
 * / B), C's division being towards zero. NULL where an operand or a step
 * passes 128 bits (or b is zero: PostgreSQL's division says so).
 */
static Numeric divide_in_128_bits(Numeric a, Numeric b, int scale)
{
    DecimalView va, vb;
    int128 x, y, q;
    int ea, eb, e, places;
    int16 digits[10];
    int n, first;

    if (!view_of(a, &va) || !view_of(b, &vb) || !decimal_integer(&va, &x, &ea) || !decimal_integer(&vb, &y, &eb)
        || y == 0)
        return NULL;
    e = ea - eb + scale;
    if (e > 38 || e < -38)
        return NULL;
    if (e >= 0 ? __builtin_mul_overflow(x, power_of_ten(e), &x) : __builtin_mul_overflow(y, power_of_ten(-e), &y))
        return NULL;
    q = x / y;
    /* the last base-10000 digit ends at 10^-scale's place rounded up to a whole digit */
    places = fraction_base_digits(scale);
    if (__builtin_mul_overflow(q, power_of_ten(places * DEC_DIGITS - scale), &q))
        return NULL;
    first = base_10000_digits(q < 0 ? -(uint128) q : (uint128) q, digits);
    n = 10 - first;
    /* the trailing zero digits go, as PostgreSQL strips them; the first keeps its weight */
    while (n > 0 && digits[first + n - 1] == 0)
        n--;
    return make_decimal(va.negative != vb.negative, 10 - first - 1 - places, scale, digits + first, n);
}

Numeric db2_divide_decimal(Numeric a, Numeric b, int scale)
{
    Numeric quotient = divide_in_128_bits(a, b, scale);
    int places;

    if (quotient != NULL)
        return quotient;
    /*
     * a moved up whole base-10000 digits past the scale, divided as integers
     * are (towards zero), moved back and cut to the scale: each move is the
     * same digits under another weight.
     */
    places = fraction_base_digits(scale);
    quotient = DatumGetNumeric(DirectFunctionCall2(numeric_div_trunc, NumericGetDatum(db2_shift_decimal(a, places)),
                                                   NumericGetDatum(b)));
    return db2_fit_decimal(db2_shift_decimal(quotient, -places), 1000, scale);
}

int64 db2_whole_number(Numeric num, int64 min, int64 max, const char *type)
{
    DecimalView v;
    int128 whole = 0;
    int i;

    if (!view_of(num, &v))
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED), errmsg("cannot convert NaN or infinity to %s", type)));
    /* a digit of weight >= 0 only: the fraction is cut; more than 5 of them pass any integer */
    if (v.weight > 4)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("%s out of range", type)));
    for (i = 0; i <= v.weight; i++)
        whole = whole * NBASE + (i < v.ndigits ? v.digits[i] : 0);
    if (v.negative)
        whole = -whole;
    if (whole < min || whole > max)
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("%s out of range", type)));
    return (int64) whole;
}

/*
 * A decimal fitted to DECIMAL(p, s) (a column's, a CAST's, a variable's):
 * the digits past s dropped, where PostgreSQL's fitting rounds them (1.239 as
 * DECIMAL(5, 2) is 1.23 on the host); a whole part of more than p - s digits
 * fails as PostgreSQL's fitting fails (numeric field overflow, SQL0406).
 */
Datum db2_numeric_fit(PG_FUNCTION_ARGS)
{
    Numeric num = PG_GETARG_NUMERIC(0);
    int32 typmod = PG_GETARG_INT32(1);
    int precision, scale;

    if (typmod < (int32) VARHDRSZ)
        PG_RETURN_NUMERIC(num);
    precision = ((typmod - VARHDRSZ) >> 16) & 0xffff;
    /* the scale as PostgreSQL packs it into the modifier (11 bits, signed) */
    scale = ((((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024);
    if (scale < 0 || scale > precision || numeric_is_nan(num) || numeric_is_inf(num))
        return DirectFunctionCall2(numeric, NumericGetDatum(num), Int32GetDatum(typmod));
    PG_RETURN_NUMERIC(db2_fit_decimal(num, precision, scale));
}

/*
 * A decimal given a SMALLINT, INTEGER or BIGINT: its fraction cut, where
 * PostgreSQL's casts round (2.9 is 2, -2.9 is -2); a whole part out of the
 * type's range fails as PostgreSQL's (SQLSTATE 22003).
 */
Datum db2_numeric_int2(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT16((int16) db2_whole_number(PG_GETARG_NUMERIC(0), PG_INT16_MIN, PG_INT16_MAX, "smallint"));
}

Datum db2_numeric_int4(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT32((int32) db2_whole_number(PG_GETARG_NUMERIC(0), PG_INT32_MIN, PG_INT32_MAX, "integer"));
}

Datum db2_numeric_int8(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT64(db2_whole_number(PG_GETARG_NUMERIC(0), PG_INT64_MIN, PG_INT64_MAX, "bigint"));
}

static void integer_out_of_range(const char *type)
{
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("%s out of range", type)));
}

/*
 * A double or a real given an integer: its fraction cut (the host's
 * "Floating-point or decimal to integer"), where PostgreSQL's casts round.
 */
Datum db2_float8_int2(PG_FUNCTION_ARGS)
{
    float8 num = trunc(PG_GETARG_FLOAT8(0));

    if (isnan(num) || !FLOAT8_FITS_IN_INT16(num))
        integer_out_of_range("smallint");
    PG_RETURN_INT16((int16) num);
}

Datum db2_float8_int4(PG_FUNCTION_ARGS)
{
    float8 num = trunc(PG_GETARG_FLOAT8(0));

    if (isnan(num) || !FLOAT8_FITS_IN_INT32(num))
        integer_out_of_range("integer");
    PG_RETURN_INT32((int32) num);
}

Datum db2_float8_int8(PG_FUNCTION_ARGS)
{
    float8 num = trunc(PG_GETARG_FLOAT8(0));

    if (isnan(num) || !FLOAT8_FITS_IN_INT64(num))
        integer_out_of_range("bigint");
    PG_RETURN_INT64((int64) num);
}

Datum db2_float4_int2(PG_FUNCTION_ARGS)
{
    float4 num = truncf(PG_GETARG_FLOAT4(0));

    if (isnan(num) || !FLOAT4_FITS_IN_INT16(num))
        integer_out_of_range("smallint");
    PG_RETURN_INT16((int16) num);
}

Datum db2_float4_int4(PG_FUNCTION_ARGS)
{
    float4 num = truncf(PG_GETARG_FLOAT4(0));

    if (isnan(num) || !FLOAT4_FITS_IN_INT32(num))
        integer_out_of_range("integer");
    PG_RETURN_INT32((int32) num);
}

Datum db2_float4_int8(PG_FUNCTION_ARGS)
{
    float4 num = truncf(PG_GETARG_FLOAT4(0));

    if (isnan(num) || !FLOAT4_FITS_IN_INT64(num))
        integer_out_of_range("bigint");
    PG_RETURN_INT64((int64) num);
}

/*
 * A CHAR value given a VARCHAR (or any varying-length string: a column, a
 * variable, a parameter, CAST): the host's string assignment keeps its
 * characters as they are, the blanks up to its length included (IBM's
 * "String assignments"; a CHAR(10) 'AB' stored in a VARCHAR(20) has LENGTH
 * 10). PostgreSQL's cast of character to text and varchar takes the blanks
 * off, so this function takes its place for every such conversion (sql/13-casts.sql),
 * and gives the value as it is in the code that reads the host's names
 * first (a user's statement, view, routine and trigger, whose conversions
 * PL/pgSQL makes as the routine runs as well). The stand-in's own code keeps
 * PostgreSQL's cast, which its comparisons of CHAR fields with strings read.
 */
Datum db2_bpchar_text(PG_FUNCTION_ARGS)
{
    if (db2_host_path_now())
        PG_RETURN_DATUM(PG_GETARG_DATUM(0));
    return rtrim1(fcinfo);
}

/*
 * The host's fitting of a TIMESTAMP(n) and a TIME(n) (IBM's "Datetime
 * assignments"): the digits past n cut, never rounded, where PostgreSQL's
 * casts of timestamp to timestamp(n) and of time to time(n) round
 * (sql/13-casts.sql makes these the casts). They run for every value
 * stored in such a column (each row, each DDL command's own times), so in C
 * on the value's microseconds: the fraction past n digits is the value's
 * microseconds modulo 10^(6 - n), taken towards the past for a timestamp
 * before 2000 too. A timestamp that is not finite, a TIME of 24:00:00 (the
 * host's end of the day), and n outside 0-5 keep the value.
 */
PG_FUNCTION_INFO_V1(db2_timestamp_scale);
PG_FUNCTION_INFO_V1(db2_time_scale);

static int64 past_digits(int64 value, int32 digits)
{
    static const int64 units[] = { 1000000, 100000, 10000, 1000, 100, 10 };
    int64 unit = units[digits];
    int64 rest = value % unit;

    return rest < 0 ? rest + unit : rest;
}

Datum db2_timestamp_scale(PG_FUNCTION_ARGS)
{
    Timestamp t = PG_GETARG_TIMESTAMP(0);
    int32 p = PG_GETARG_INT32(1);

    if (p < 0 || p >= 6 || TIMESTAMP_NOT_FINITE(t))
        PG_RETURN_TIMESTAMP(t);
    PG_RETURN_TIMESTAMP(t - past_digits(t, p));
}

Datum db2_time_scale(PG_FUNCTION_ARGS)
{
    TimeADT t = PG_GETARG_TIMEADT(0);
    int32 p = PG_GETARG_INT32(1);

    if (p < 0 || p >= 6 || t == USECS_PER_DAY)
        PG_RETURN_TIMEADT(t);
    PG_RETURN_TIMEADT(t - past_digits(t, p));
}
