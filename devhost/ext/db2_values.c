/*
 * Values as the host computes them where PostgreSQL's own functions give
 * another: a decimal fitted to its scale is truncated, never rounded; AVG of
 * integers is an integer (its fraction cut off); and character strings
 * compare as if the shorter were padded with blanks. C functions of the
 * stand-in, because they run once a value (a cast on every row stored, a
 * comparison on every row read): devhost/start compiles this file with the
 * others in ext/ against the server's headers, and sql/13-casts.sql declares
 * them from the library it made.
 */
#include "postgres.h"

#include "access/hash.h"
#include "access/stratnum.h"
#include "catalog/pg_am.h"
#include "catalog/pg_collation.h"
#include "catalog/pg_type.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "nodes/makefuncs.h"
#include "nodes/nodeFuncs.h"
#include "nodes/pathnodes.h"
#include "nodes/supportnodes.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/fmgrprotos.h"
#include "utils/guc.h"
#include "utils/lsyscache.h"
#include "utils/numeric.h"
#include "utils/pg_locale.h"
#include "utils/syscache.h"
#include "utils/varlena.h"

PG_FUNCTION_INFO_V1(db2_numeric_fit);
PG_FUNCTION_INFO_V1(db2_int_avg);
PG_FUNCTION_INFO_V1(db2_bigint_avg);
PG_FUNCTION_INFO_V1(db2_bigint_avg_accum);
PG_FUNCTION_INFO_V1(db2_bigint_avg_remove);
PG_FUNCTION_INFO_V1(db2_decimal_avg_accum);
PG_FUNCTION_INFO_V1(db2_decimal_avg_remove);
PG_FUNCTION_INFO_V1(db2_decimal_avg);
PG_FUNCTION_INFO_V1(db2_text_eq);
PG_FUNCTION_INFO_V1(db2_text_ne);
PG_FUNCTION_INFO_V1(db2_text_lt);
PG_FUNCTION_INFO_V1(db2_text_le);
PG_FUNCTION_INFO_V1(db2_text_gt);
PG_FUNCTION_INFO_V1(db2_text_ge);
PG_FUNCTION_INFO_V1(db2_text_cmp);
PG_FUNCTION_INFO_V1(db2_text_hash);
PG_FUNCTION_INFO_V1(db2_text_eq_support);
PG_FUNCTION_INFO_V1(db2_char_length);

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

/*
 * A decimal fitted to DECIMAL(p, s) (a column's, a CAST's, a variable's):
 * the host drops the digits past s, where PostgreSQL's fitting rounds them
 * (1.239 as DECIMAL(5,2) is 1.23 on the host). The digits are cut first, so
 * that PostgreSQL's own fitting, which then finds nothing to round, still
 * checks the precision (and fails as before where the value has too many
 * digits before the point).
 */
Datum db2_numeric_fit(PG_FUNCTION_ARGS)
{
    Numeric num = PG_GETARG_NUMERIC(0);
    int32 typmod = PG_GETARG_INT32(1);
    Datum value = NumericGetDatum(num);

    if (typmod >= (int32) VARHDRSZ && !numeric_is_nan(num) && !numeric_is_inf(num)) {
        /* the scale as PostgreSQL packs it into the modifier (11 bits, signed) */
        int32 scale = ((((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024);

        if (display_scale(num) > scale)
            value = DirectFunctionCall2(numeric_trunc, value, Int32GetDatum(scale));
    }
    return DirectFunctionCall2(numeric, value, Int32GetDatum(typmod));
}

/* The state of PostgreSQL's AVG of SMALLINT and INTEGER: a count and a sum. */
typedef struct
{
    int64 count;
    int64 sum;
} IntAvgState;

/*
 * AVG of SMALLINT or INTEGER values is an INTEGER on the host, its fraction
 * lost (AVG of 1 and 2 is 1; of -1 and -2, -1). The final step over the
 * state PostgreSQL's own transition functions keep.
 */
Datum db2_int_avg(PG_FUNCTION_ARGS)
{
    ArrayType *state;
    IntAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    state = PG_GETARG_ARRAYTYPE_P(0);
    if (ARR_HASNULL(state) || ARR_SIZE(state) != ARR_OVERHEAD_NONULLS(1) + sizeof(IntAvgState))
        elog(ERROR, "expected a 2-element int8 array");
    s = (IntAvgState *) ((char *) state + ARR_OVERHEAD_NONULLS(1));
    if (s->count == 0)
        PG_RETURN_NULL();
    PG_RETURN_INT32((int32) (s->sum / s->count));
}

/*
 * AVG of BIGINT values is a BIGINT on the host, its fraction lost. The sum
 * of BIGINTs passes the type's range, and PostgreSQL's own average of them
 * divides with as few fraction digits as sixteen significant ones leave (so
 * rounds the average of values near the range's ends): a count and a 128-bit
 * sum of the stand-in's own, divided as integers are (towards zero).
 */
typedef struct
{
    int64 count;
    int128 sum;
} BigintAvgState;

static BigintAvgState *bigint_avg_state(FunctionCallInfo fcinfo)
{
    MemoryContext context;

    if (!AggCheckCallContext(fcinfo, &context))
        elog(ERROR, "the average's state is kept only by an aggregate");
    if (PG_ARGISNULL(0))
        return (BigintAvgState *) MemoryContextAllocZero(context, sizeof(BigintAvgState));
    return (BigintAvgState *) PG_GETARG_POINTER(0);
}

Datum db2_bigint_avg_accum(PG_FUNCTION_ARGS)
{
    BigintAvgState *s = bigint_avg_state(fcinfo);

    if (!PG_ARGISNULL(1)) {
        s->count++;
        s->sum += PG_GETARG_INT64(1);
    }
    PG_RETURN_POINTER(s);
}

/* A value leaving a moving window's frame. */
Datum db2_bigint_avg_remove(PG_FUNCTION_ARGS)
{
    BigintAvgState *s = bigint_avg_state(fcinfo);

    if (!PG_ARGISNULL(1)) {
        s->count--;
        s->sum -= PG_GETARG_INT64(1);
    }
    PG_RETURN_POINTER(s);
}

Datum db2_bigint_avg(PG_FUNCTION_ARGS)
{
    BigintAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = (BigintAvgState *) PG_GETARG_POINTER(0);
    if (s->count == 0)
        PG_RETURN_NULL();
    PG_RETURN_INT64((int64) (s->sum / s->count));
}

/*
 * AVG of DECIMAL(p, s) values is a DECIMAL on the host whose scale is
 * min(ms, mp - p + s) (mp the largest precision, 31, or 63 past it; ms 31):
 * DECIMAL(5, 2) gives 28 digits after the point, the rest cut off. A count
 * and an exact sum; the final step reads the argument's declared precision
 * from the aggregate's own call (a column's, a CAST's). An argument without
 * one (an expression PostgreSQL keeps no precision of, a window's AVG) is
 * divided as PostgreSQL's AVG divides. The sums are PostgreSQL's own AVG's,
 * kept by its transition functions, which this state wraps with a count.
 */
typedef struct
{
    int64 count;
    Datum sums; /* PostgreSQL's own state of AVG(numeric), (Datum) 0 before the first value */
} DecimalAvgState;

/*
 * A step of PostgreSQL's own transition (or inverse) function on its state,
 * through this call's arguments, its state put in place of ours: its exact
 * sums, kept in the aggregate's context as its AVG keeps them.
 */
static Datum decimal_avg_step(FunctionCallInfo fcinfo, PGFunction step, int delta)
{
    MemoryContext context;
    DecimalAvgState *s;
    Datum sums;

    if (!AggCheckCallContext(fcinfo, &context))
        elog(ERROR, "the average's state is kept only by an aggregate");
    s = PG_ARGISNULL(0) ? (DecimalAvgState *) MemoryContextAllocZero(context, sizeof(DecimalAvgState))
                        : (DecimalAvgState *) PG_GETARG_POINTER(0);
    fcinfo->args[0].value = s->sums;
    fcinfo->args[0].isnull = s->sums == (Datum) 0;
    fcinfo->isnull = false;
    sums = step(fcinfo);
    if (fcinfo->isnull) /* a value it cannot take back: the window's aggregate starts again */
        PG_RETURN_NULL();
    if (!PG_ARGISNULL(1))
        s->count += delta;
    s->sums = sums;
    PG_RETURN_POINTER(s);
}

Datum db2_decimal_avg_accum(PG_FUNCTION_ARGS)
{
    return decimal_avg_step(fcinfo, numeric_avg_accum, 1);
}

Datum db2_decimal_avg_remove(PG_FUNCTION_ARGS)
{
    return decimal_avg_step(fcinfo, numeric_accum_inv, -1);
}

Datum db2_decimal_avg(PG_FUNCTION_ARGS)
{
    DecimalAvgState *s;
    Aggref *call;
    int32 typmod = -1, precision, scale, keep, len, i;
    Datum sum, count, shifted, quotient;
    char *digits, *text, *out;
    bool negative;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = (DecimalAvgState *) PG_GETARG_POINTER(0);
    if (s->count == 0 || s->sums == (Datum) 0)
        PG_RETURN_NULL();
    /* the exact sum, from PostgreSQL's own final step of SUM over the same state */
    fcinfo->args[0].value = s->sums;
    fcinfo->args[0].isnull = false;
    sum = numeric_sum(fcinfo);
    if (fcinfo->isnull)
        PG_RETURN_NULL();
    count = NumericGetDatum(int64_to_numeric(s->count));
    call = AggGetAggref(fcinfo);
    if (call && list_length(call->args) == 1)
        typmod = exprTypmod((Node *) ((TargetEntry *) linitial(call->args))->expr);
    if (typmod < (int32) VARHDRSZ || numeric_is_nan(DatumGetNumeric(sum)) || numeric_is_inf(DatumGetNumeric(sum)))
        return DirectFunctionCall2(numeric_div, sum, count);
    precision = ((typmod - VARHDRSZ) >> 16) & 0xffff;
    scale = ((((typmod - VARHDRSZ) & 0x7ff) ^ 1024) - 1024);
    keep = Min(31, (precision > 31 ? 63 : 31) - precision + scale);
    keep = Max(keep, 0);
    /* sum * 10^keep divided as integers (towards zero), the point put back keep digits from the right */
    shifted = DirectFunctionCall2(numeric_mul, sum,
                                  DirectFunctionCall2(numeric_power, NumericGetDatum(int64_to_numeric(10)),
                                                      NumericGetDatum(int64_to_numeric(keep))));
    quotient = DirectFunctionCall2(numeric_div_trunc, shifted, count);
    text = DatumGetCString(DirectFunctionCall1(numeric_out, quotient));
    negative = text[0] == '-';
    digits = negative ? text + 1 : text;
    len = strlen(digits);
    out = palloc(len + keep + 4);
    i = 0;
    if (negative)
        out[i++] = '-';
    if (len <= keep) {
        out[i++] = '0';
        if (keep > 0)
            out[i++] = '.';
        memset(out + i, '0', keep - len);
        i += keep - len;
        memcpy(out + i, digits, len);
        i += len;
    } else {
        memcpy(out + i, digits, len - keep);
        i += len - keep;
        if (keep > 0) {
            out[i++] = '.';
            memcpy(out + i, digits + len - keep, keep);
            i += keep;
        }
    }
    out[i] = '\0';
    return DirectFunctionCall3(numeric_in, CStringGetDatum(out), ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1));
}

/* A string's length without its trailing blanks. */
static inline int unpadded(const char *s, int len)
{
    while (len > 0 && s[len - 1] == ' ')
        len--;
    return len;
}

static bool code_point_ordered(Oid collation);

/*
 * Two strings compared as the host compares them: the shorter padded with
 * blanks to the other's length. In a collation that orders by code points
 * (the cluster's), byte by byte: past the shorter's end the longer's first
 * character that is no blank decides, against a blank (so 'HAAS' followed by
 * a tab is less than 'HAAS'). In another collation, the two without their
 * trailing blanks in its order (as PostgreSQL's CHAR compares).
 */
static int padded_cmp(text *a, text *b, Oid collation)
{
    const char *pa = VARDATA_ANY(a), *pb = VARDATA_ANY(b);
    int la = VARSIZE_ANY_EXHDR(a), lb = VARSIZE_ANY_EXHDR(b);

    if (code_point_ordered(collation)) {
        int n = Min(la, lb), r = memcmp(pa, pb, n), i;

        if (r != 0)
            return r < 0 ? -1 : 1;
        for (i = n; i < la; i++)
            if (pa[i] != ' ')
                return (unsigned char) pa[i] < ' ' ? -1 : 1;
        for (i = n; i < lb; i++)
            if (pb[i] != ' ')
                return (unsigned char) pb[i] < ' ' ? 1 : -1;
        return 0;
    }
    return varstr_cmp(pa, unpadded(pa, la), pb, unpadded(pb, lb), collation);
}

/*
 * Equal strings: the same characters once the trailing blanks are set aside.
 * The collations of this cluster are deterministic, as the host's are, so
 * equal is the same bytes and needs no collation.
 */
static bool padded_eq(text *a, text *b)
{
    const char *pa = VARDATA_ANY(a), *pb = VARDATA_ANY(b);
    int la = unpadded(pa, VARSIZE_ANY_EXHDR(a)), lb = unpadded(pb, VARSIZE_ANY_EXHDR(b));

    return la == lb && memcmp(pa, pb, la) == 0;
}

Datum db2_text_eq(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_eq(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)));
}

Datum db2_text_ne(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(!padded_eq(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1)));
}

Datum db2_text_lt(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) < 0);
}

Datum db2_text_le(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) <= 0);
}

Datum db2_text_gt(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) > 0);
}

Datum db2_text_ge(PG_FUNCTION_ARGS)
{
    PG_RETURN_BOOL(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()) >= 0);
}

/* The order of the operator family that sorts and merges by these operators. */
Datum db2_text_cmp(PG_FUNCTION_ARGS)
{
    PG_RETURN_INT32(padded_cmp(PG_GETARG_TEXT_PP(0), PG_GETARG_TEXT_PP(1), PG_GET_COLLATION()));
}

/* The hash that groups and joins by equality: of the string without its trailing blanks. */
Datum db2_text_hash(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);
    const char *p = VARDATA_ANY(a);

    return hash_any((const unsigned char *) p, unpadded(p, VARSIZE_ANY_EXHDR(a)));
}

/*
 * Whether a collation orders strings by their bytes (C, POSIX) or by their
 * code points (C.UTF-8), in which a string's blanks sort before '!' and so
 * every string equal to p by the padded compare lies in [p, p || '!').
 */
static bool code_point_ordered_uncached(Oid collation);

/* Asked once a comparison: the last collation's answer kept (a collation's order never changes). */
static bool code_point_ordered(Oid collation)
{
    static Oid known = InvalidOid;
    static bool ordered = false;

    if (collation != known || !OidIsValid(known)) {
        ordered = code_point_ordered_uncached(collation);
        known = collation;
    }
    return ordered;
}

static bool code_point_ordered_uncached(Oid collation)
{
    const char *locale = NULL;

    if (!OidIsValid(collation))
        return false;
    if (lc_collate_is_c(collation))
        return true;
    if (collation == DEFAULT_COLLATION_OID)
        locale = GetConfigOption("lc_collate", false, false);
    else {
        HeapTuple tuple = SearchSysCache1(COLLOID, ObjectIdGetDatum(collation));
        bool ordered = false;

        if (HeapTupleIsValid(tuple)) {
            Form_pg_collation form = (Form_pg_collation) GETSTRUCT(tuple);
            bool isnull = true;
            Datum d = SysCacheGetAttr(COLLOID, tuple, Anum_pg_collation_collcollate, &isnull);

            if (form->collprovider == COLLPROVIDER_LIBC && !isnull) {
                const char *c = TextDatumGetCString(d);
                ordered = pg_strncasecmp(c, "C.", 2) == 0;
            }
            ReleaseSysCache(tuple);
        }
        return ordered;
    }
    return locale && pg_strncasecmp(locale, "C.", 2) == 0;
}

/*
 * The planner's support of the padded equality: where a B-tree index on the
 * text column orders by code points, `col = 'HAAS  '` is served by the range
 * col >= 'HAAS' AND col < 'HAAS!' of the index's own operators, and each row
 * it finds checked by the equality itself (lossy), so that a key looked up
 * by value is still read by its index, as PostgreSQL's own equality is.
 */
Datum db2_text_eq_support(PG_FUNCTION_ARGS)
{
    Node *raw = (Node *) PG_GETARG_POINTER(0);
    SupportRequestIndexCondition *req;
    OpExpr *clause;
    Node *indexed, *other;
    Const *value;
    Oid ge, lt, type;
    text *given;
    const char *p;
    int len;
    char *bound;
    Expr *low, *high;

    if (!IsA(raw, SupportRequestIndexCondition))
        PG_RETURN_POINTER(NULL);
    req = (SupportRequestIndexCondition *) raw;
    if (!is_opclause(req->node) || req->index->relam != BTREE_AM_OID || !code_point_ordered(req->indexcollation))
        PG_RETURN_POINTER(NULL);
    clause = (OpExpr *) req->node;
    if (list_length(clause->args) != 2 || (req->indexarg != 0 && req->indexarg != 1))
        PG_RETURN_POINTER(NULL);
    indexed = (Node *) list_nth(clause->args, req->indexarg);
    other = (Node *) list_nth(clause->args, 1 - req->indexarg);
    if (!IsA(other, Const) || ((Const *) other)->constisnull)
        PG_RETURN_POINTER(NULL);
    value = (Const *) other;
    /* a CHAR column's index compares CHARs, any other's text (a VARCHAR's included) */
    type = exprType(indexed) == BPCHAROID ? BPCHAROID : TEXTOID;
    ge = get_opfamily_member(req->opfamily, type, type, BTGreaterEqualStrategyNumber);
    lt = get_opfamily_member(req->opfamily, type, type, BTLessStrategyNumber);
    if (!OidIsValid(ge) || !OidIsValid(lt))
        PG_RETURN_POINTER(NULL);
    given = DatumGetTextPP(value->constvalue);
    p = VARDATA_ANY(given);
    len = unpadded(p, VARSIZE_ANY_EXHDR(given));
    bound = palloc(len + 1);
    memcpy(bound, p, len);
    bound[len] = '!';
    low = make_opclause(ge, BOOLOID, false, (Expr *) indexed,
                        (Expr *) makeConst(type, -1, value->constcollid, -1,
                                           PointerGetDatum(cstring_to_text_with_len(bound, len)), false, false),
                        InvalidOid, req->indexcollation);
    high = make_opclause(lt, BOOLOID, false, (Expr *) indexed,
                         (Expr *) makeConst(type, -1, value->constcollid, -1,
                                            PointerGetDatum(cstring_to_text_with_len(bound, len + 1)), false, false),
                         InvalidOid, req->indexcollation);
    req->lossy = true;
    PG_RETURN_POINTER(list_make2(low, high));
}

/*
 * LENGTH of a CHAR(n) value is n on the host: its blanks are part of it
 * (PostgreSQL's length of a character(n) leaves trailing blanks out).
 */
Datum db2_char_length(PG_FUNCTION_ARGS)
{
    text *a = PG_GETARG_TEXT_PP(0);

    PG_RETURN_INT32(pg_mbstrlen_with_len(VARDATA_ANY(a), VARSIZE_ANY_EXHDR(a)));
}
