/*
 * Numbers as the host assigns them (IBM's Db2 for i SQL reference, "Numeric
 * assignments"): a number given a target of an exact numeric type keeps its
 * whole part and loses the digits past the target's scale, never rounded; a
 * whole part the target cannot hold is an error of SQLSTATE 22003. PostgreSQL
 * rounds instead (its fitting of numeric(p, s), its casts of numeric, real and
 * double precision to the integers) and refuses a string with a fraction for
 * an integer. The stand-in's cluster is its own, so the casts PostgreSQL takes
 * for every assignment (a column's, a CAST's, a variable's, a routine's
 * parameter and result, a global or transition variable's) are the functions
 * here, and the integers' input reads a string as the host reads a number
 * (sql/12-numbers.sql makes them so). Beside them the two functions whose
 * value depends on the host's DECIMAL(p, s) of their arguments, which
 * PostgreSQL's values do not carry: DIGITS and decimal division. C functions,
 * because they run once a value; devhost/start compiles this file with the
 * others in ext/ against the server's headers.
 */
#include "postgres.h"

#include <ctype.h>
#include <math.h>

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "lib/stringinfo.h"
#include "nodes/nodeFuncs.h"
#include "nodes/primnodes.h"
#include "utils/builtins.h"
#include "utils/fmgroids.h"
#include "utils/lsyscache.h"
#include "utils/numeric.h"

#include "db2_numbers.h"

PG_FUNCTION_INFO_V1(db2_int2_in);
PG_FUNCTION_INFO_V1(db2_int4_in);
PG_FUNCTION_INFO_V1(db2_int8_in);
PG_FUNCTION_INFO_V1(db2_variable_value);
PG_FUNCTION_INFO_V1(db2_digits);
PG_FUNCTION_INFO_V1(db2_decimal_divide);

/* The SQLSTATE of the host's SQL0419, a division whose scale would be negative. */
#define ERRCODE_DB2_NEGATIVE_SCALE MAKE_SQLSTATE('4', '2', '9', '1', '1')

/*
 * The digits a decimal shows after its point (its display scale), read from
 * the first 16 bits after its length word as PostgreSQL lays a numeric out:
 * in the short form (top bits 10) 6 bits of scale, in the long form (top
 * bits 00 or 01, the sign) 14 bits.
 */
static int display_scale(Numeric num)
{
    uint16 header = *(const uint16 *) VARDATA(num);

    if ((header & 0xC000) == 0x8000)
        return (header & 0x1F80) >> 7;
    return header & 0x3FFF;
}

int32 db2_decimal_typmod(int precision, int scale)
{
    return ((precision << 16) | scale) + VARHDRSZ;
}

/* The precision and scale of numeric(p, s) in a type modifier; false for none. */
static bool typmod_decimal(int32 typmod, int *precision, int *scale)
{
    if (typmod < (int32) VARHDRSZ)
        return false;
    *precision = ((typmod - VARHDRSZ) >> 16) & 0xffff;
    /* the scale as PostgreSQL packs it (11 bits, signed) */
    *scale = ((((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024);
    return *scale >= 0 && *scale <= *precision;
}

/*
 * A decimal value's own precision and scale, as a constant written so has
 * them: its digits without the leading zeros of its whole part, and the
 * digits after its point.
 */
static bool value_decimal(Numeric num, int *precision, int *scale)
{
    const char *text, *p;
    int whole = 0;

    if (numeric_is_nan(num) || numeric_is_inf(num))
        return false;
    text = DatumGetCString(DirectFunctionCall1(numeric_out, NumericGetDatum(num)));
    p = text + (text[0] == '-');
    while (*p == '0')
        p++;
    while (isdigit((unsigned char) *p)) {
        whole++;
        p++;
    }
    *scale = display_scale(num);
    *precision = Max(1, whole + *scale);
    return true;
}

bool db2_decimal_type(Node *expr, int *precision, int *scale)
{
    *scale = 0;
    switch (exprType(expr)) {
    case INT2OID:
        *precision = 5;
        return true;
    case INT4OID:
        *precision = 11;
        return true;
    case INT8OID:
        *precision = 19;
        return true;
    case NUMERICOID:
        break;
    default:
        return false;
    }
    if (typmod_decimal(exprTypmod(expr), precision, scale))
        return true;
    if (IsA(expr, Const))
        return !((Const *) expr)->constisnull
            && value_decimal(DatumGetNumeric(((Const *) expr)->constvalue), precision, scale);
    if (IsA(expr, FuncExpr)) {
        /* an integer converted to a decimal for an operation with one */
        switch (((FuncExpr *) expr)->funcid) {
        case F_NUMERIC_INT2:
            *precision = 5;
            return true;
        case F_NUMERIC_INT4:
            *precision = 11;
            return true;
        case F_NUMERIC_INT8:
            *precision = 19;
            return true;
        }
    }
    return false;
}

int db2_max_precision(int p, int p2)
{
    return p > DB2_MAX_PRECISION || p2 > DB2_MAX_PRECISION ? DB2_WIDE_PRECISION : DB2_MAX_PRECISION;
}

bool db2_division_type(int p, int s, int p2, int s2, int *precision, int *scale)
{
    int whole = p - s + s2;
    int room = db2_max_precision(p, p2) - whole;

    if (room < 0)
        return false;
    *scale = Min(DB2_MAX_SCALE, room);
    *precision = whole + *scale;
    return true;
}

/*
 * Whether a string is a number with a point or an exponent, as SQL writes a
 * decimal or floating-point constant (blanks around it): one the host reads
 * for an integer, its fraction cut. Any other string is read as PostgreSQL's
 * integers read it (and refused as they refuse it).
 */
static bool fraction_text(const char *s)
{
    const char *p = s;
    bool digits = false, point = false, exponent = false;

    while (isspace((unsigned char) *p))
        p++;
    if (*p == '+' || *p == '-')
        p++;
    for (; isdigit((unsigned char) *p); p++)
        digits = true;
    if (*p == '.') {
        point = true;
        for (p++; isdigit((unsigned char) *p); p++)
            digits = true;
    }
    if (!digits)
        return false;
    if (*p == 'e' || *p == 'E') {
        p++;
        if (*p == '+' || *p == '-')
            p++;
        if (!isdigit((unsigned char) *p))
            return false;
        while (isdigit((unsigned char) *p))
            p++;
        exponent = true;
    }
    while (isspace((unsigned char) *p))
        p++;
    return *p == '\0' && (point || exponent);
}

/* Whether a number's text has an exponent: a floating-point constant's. */
static bool has_exponent(const char *s)
{
    return strchr(s, 'e') != NULL || strchr(s, 'E') != NULL;
}

/* The number a string holds, as a decimal. */
static Numeric text_decimal(const char *s)
{
    return DatumGetNumeric(
        DirectFunctionCall3(numeric_in, CStringGetDatum(s), ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1)));
}

/*
 * A string given a SMALLINT, INTEGER or BIGINT (a statement's constant, a
 * parameter marker's value the client sends as text, a global variable's):
 * read as the number it writes, its fraction cut ('2.9' is 2), where
 * PostgreSQL's input refuses a fraction. A number with an exponent is a
 * floating-point one (IBM's CAST of a string to a number reads it as the
 * constant it writes): '9.2233720368547758e+18' is 2**63, past a BIGINT.
 */
Datum db2_int2_in(PG_FUNCTION_ARGS)
{
    const char *s = PG_GETARG_CSTRING(0);

    if (!fraction_text(s))
        return DirectFunctionCall1(int2in, CStringGetDatum(s));
    if (has_exponent(s))
        return DirectFunctionCall1(db2_float8_int2, DirectFunctionCall1(float8in, CStringGetDatum(s)));
    PG_RETURN_INT16((int16) db2_whole_number(text_decimal(s), PG_INT16_MIN, PG_INT16_MAX, "smallint"));
}

Datum db2_int4_in(PG_FUNCTION_ARGS)
{
    const char *s = PG_GETARG_CSTRING(0);

    if (!fraction_text(s))
        return DirectFunctionCall1(int4in, CStringGetDatum(s));
    if (has_exponent(s))
        return DirectFunctionCall1(db2_float8_int4, DirectFunctionCall1(float8in, CStringGetDatum(s)));
    PG_RETURN_INT32((int32) db2_whole_number(text_decimal(s), PG_INT32_MIN, PG_INT32_MAX, "integer"));
}

Datum db2_int8_in(PG_FUNCTION_ARGS)
{
    const char *s = PG_GETARG_CSTRING(0);

    if (!fraction_text(s))
        return DirectFunctionCall1(int8in, CStringGetDatum(s));
    if (has_exponent(s))
        return DirectFunctionCall1(db2_float8_int8, DirectFunctionCall1(float8in, CStringGetDatum(s)));
    PG_RETURN_INT64(db2_whole_number(text_decimal(s), PG_INT64_MIN, PG_INT64_MAX, "bigint"));
}

/*
 * The value a SET gives a global variable, as the text the variable's function
 * reads into its type (sql/58-variables.sql): a REAL's or a DOUBLE's own value
 * (PostgreSQL's text of one is the shortest that reads back as it: the REAL
 * 2147483648 is '2.1474836e+09', a value an INTEGER holds; a whole double
 * is written with all its digits), any other value's text, a string constant
 * as it is.
 */
Datum db2_variable_value(PG_FUNCTION_ARGS)
{
    Oid type = get_fn_expr_argtype(fcinfo->flinfo, 0);
    Oid output;
    bool varlena;
    float8 d;
    char buf[64];

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    if (type == UNKNOWNOID)
        PG_RETURN_TEXT_P(cstring_to_text(DatumGetCString(PG_GETARG_DATUM(0))));
    if (type == FLOAT4OID || type == FLOAT8OID) {
        d = type == FLOAT4OID ? (float8) PG_GETARG_FLOAT4(0) : PG_GETARG_FLOAT8(0);
        if (!isnan(d) && !isinf(d) && d == trunc(d) && fabs(d) < 1e20) {
            snprintf(buf, sizeof buf, "%.0f", d);
            PG_RETURN_TEXT_P(cstring_to_text(buf));
        }
        return DirectFunctionCall1(textin, DirectFunctionCall1(float8out, Float8GetDatum(d)));
    }
    if (!OidIsValid(type))
        elog(ERROR, "db2_variable_value: the argument's type is unknown");
    getTypeOutputInfo(type, &output, &varlena);
    PG_RETURN_TEXT_P(cstring_to_text(OidOutputFunctionCall(output, PG_GETARG_DATUM(0))));
}

/* The arguments of the call a function runs for, as the planner left them. */
static List *call_arguments(FmgrInfo *flinfo)
{
    Node *expr = flinfo ? flinfo->fn_expr : NULL;

    if (expr && IsA(expr, FuncExpr))
        return ((FuncExpr *) expr)->args;
    if (expr && IsA(expr, OpExpr))
        return ((OpExpr *) expr)->args;
    return NIL;
}

/* The host's DECIMAL(p, s) of argument n of the call, read once a call. */
typedef struct
{
    bool read;
    bool known[2];
    int precision[2];
    int scale[2];
} ArgumentTypes;

/* fn_extra is an ArgumentTypes, or a struct that starts with one (zeroed before it is read). */
static ArgumentTypes *argument_types(FunctionCallInfo fcinfo, int count)
{
    ArgumentTypes *types = (ArgumentTypes *) fcinfo->flinfo->fn_extra;

    if (types == NULL) {
        types = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(ArgumentTypes));
        fcinfo->flinfo->fn_extra = types;
    }
    if (!types->read) {
        List *args = call_arguments(fcinfo->flinfo);
        int i;

        for (i = 0; i < count && i < list_length(args); i++)
            types->known[i] = db2_decimal_type((Node *) list_nth(args, i), &types->precision[i], &types->scale[i]);
        types->read = true;
    }
    return types;
}

/* Argument n's DECIMAL(p, s): the call's, else the value's own; false for NaN or infinity. */
static bool operand_type(const ArgumentTypes *types, int n, Numeric value, int *precision, int *scale)
{
    if (!types->known[n])
        return value_decimal(value, precision, scale);
    *precision = types->precision[n];
    *scale = types->scale[n];
    return true;
}

/*
 * DIGITS of a decimal: the digits of its absolute value without a sign or a
 * point, as many as its precision, zeros filling the left (IBM's DIGITS: a
 * DECIMAL(9, 2) holding 49250.00 is '004925000'). The precision is the
 * argument's declared one (a column's, a CAST's, the host's type of an
 * expression, which the result-type rule gives it: db2_types.c); an argument
 * of none (a value PostgreSQL computed without one) gives its own digits.
 */
Datum db2_digits(PG_FUNCTION_ARGS)
{
    Numeric num = PG_GETARG_NUMERIC(0);
    ArgumentTypes *types = argument_types(fcinfo, 1);
    const char *text, *whole, *point, *fraction;
    int precision, scale, whole_len, fraction_len, want_whole, i;
    StringInfoData out;

    if (numeric_is_nan(num) || numeric_is_inf(num))
        ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE),
                        errmsg("SQL0802 Data conversion or data mapping error.")));
    text = DatumGetCString(DirectFunctionCall1(numeric_out, NumericGetDatum(num)));
    whole = text + (text[0] == '-');
    point = strchr(whole, '.');
    whole_len = point ? (int) (point - whole) : (int) strlen(whole);
    fraction = point ? point + 1 : "";
    fraction_len = (int) strlen(fraction);
    if (types->known[0]) {
        precision = types->precision[0];
        scale = types->scale[0];
    } else {
        precision = whole_len + fraction_len;
        scale = fraction_len;
    }
    /* the whole part without its leading zeros, then zero-filled to p - s */
    while (whole_len > 0 && *whole == '0' && precision - scale < whole_len) {
        whole++;
        whole_len--;
    }
    want_whole = Max(precision - scale, whole_len);
    initStringInfo(&out);
    for (i = whole_len; i < want_whole; i++)
        appendStringInfoChar(&out, '0');
    appendBinaryStringInfo(&out, whole, whole_len);
    appendBinaryStringInfo(&out, fraction, Min(fraction_len, scale));
    for (i = fraction_len; i < scale; i++)
        appendStringInfoChar(&out, '0');
    PG_RETURN_TEXT_P(cstring_to_text_with_len(out.data, out.len));
}

/* A division's scale, once a call where the operands' types are known (-1: each value's own). */
typedef struct
{
    ArgumentTypes types; /* first, so that argument_types reads it */
    int scale;
} Division;

static int division_scale(int p, int s, int p2, int s2)
{
    int precision, scale;

    if (!db2_division_type(p, s, p2, s2, &precision, &scale))
        ereport(ERROR, (errcode(ERRCODE_DB2_NEGATIVE_SCALE), errmsg("SQL0419 Negative scale not valid.")));
    return scale;
}

/*
 * DECIMAL / DECIMAL as the host divides (IBM's "Decimal arithmetic in SQL"):
 * the quotient's scale is mp - (p - s + s') (at most 31), its digits past it
 * cut: CAST(1 AS DECIMAL(5, 2)) / 3 has 28 fraction digits, where PostgreSQL's
 * division gives as many as its own rule picks, rounded. p and s are the
 * dividend's DECIMAL(p, s), s' the divisor's scale; an integer operand is
 * DECIMAL(5, 0), (11, 0) or (19, 0). The types are the arguments' (the
 * result-type rule gives an expression its own: db2_types.c), else, where
 * PostgreSQL keeps none, each value's own digits.
 */
Datum db2_decimal_divide(PG_FUNCTION_ARGS)
{
    Numeric a = PG_GETARG_NUMERIC(0), b = PG_GETARG_NUMERIC(1);
    Division *d = (Division *) fcinfo->flinfo->fn_extra;
    int scale;

    if (d == NULL) {
        ArgumentTypes *types;

        d = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(Division));
        fcinfo->flinfo->fn_extra = d;
        types = argument_types(fcinfo, 2);
        d->scale = types->known[0] && types->known[1]
            ? division_scale(types->precision[0], types->scale[0], types->precision[1], types->scale[1])
            : -1;
    }
    if (numeric_is_nan(a) || numeric_is_inf(a) || numeric_is_nan(b) || numeric_is_inf(b))
        return DirectFunctionCall2(numeric_div, NumericGetDatum(a), NumericGetDatum(b));
    scale = d->scale;
    if (scale < 0) {
        int p, s, p2, s2;

        if (!operand_type(&d->types, 0, a, &p, &s) || !operand_type(&d->types, 1, b, &p2, &s2))
            return DirectFunctionCall2(numeric_div, NumericGetDatum(a), NumericGetDatum(b));
        scale = division_scale(p, s, p2, s2);
    }
    PG_RETURN_NUMERIC(db2_divide_decimal(a, b, scale));
}
