/*
 * The host's aggregates of numbers where PostgreSQL's give another value or
 * type (IBM's Db2 for i SQL reference, AVG and SUM): AVG of integers is an
 * integer of their type, its fraction lost; AVG of DECIMAL(p, s) has the
 * host's scale, its digits past it cut; SUM of SMALLINT and INTEGER is an
 * INTEGER and of BIGINT a BIGINT (PostgreSQL's a BIGINT and a decimal), out
 * of range an error as on the host. The final steps over PostgreSQL's own
 * transition states where they serve, else over states of their own (a
 * 128-bit sum of BIGINTs); sql/12-numbers.sql makes the aggregates. C, because
 * a transition runs once a row; devhost/start compiles this file with the
 * others in ext/ against the server's headers.
 */
#include "postgres.h"

#include <math.h>

#include "fmgr.h"
#include "nodes/nodeFuncs.h"
#include "nodes/primnodes.h"
#include "utils/array.h"
#include "utils/builtins.h"
#include "utils/fmgrprotos.h"
#include "utils/numeric.h"

#include "db2_numbers.h"

PG_FUNCTION_INFO_V1(db2_int_avg);
PG_FUNCTION_INFO_V1(db2_int_sum);
PG_FUNCTION_INFO_V1(db2_bigint_avg);
PG_FUNCTION_INFO_V1(db2_bigint_sum);
PG_FUNCTION_INFO_V1(db2_bigint_avg_accum);
PG_FUNCTION_INFO_V1(db2_bigint_avg_remove);
PG_FUNCTION_INFO_V1(db2_decimal_avg_accum);
PG_FUNCTION_INFO_V1(db2_decimal_avg_remove);
PG_FUNCTION_INFO_V1(db2_decimal_avg);
PG_FUNCTION_INFO_V1(db2_double_avg_accum);
PG_FUNCTION_INFO_V1(db2_real_avg_accum);
PG_FUNCTION_INFO_V1(db2_double_avg);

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
static IntAvgState *int_avg_state(FunctionCallInfo fcinfo)
{
    ArrayType *state = PG_GETARG_ARRAYTYPE_P(0);

    if (ARR_HASNULL(state) || ARR_SIZE(state) != ARR_OVERHEAD_NONULLS(1) + sizeof(IntAvgState))
        elog(ERROR, "expected a 2-element int8 array");
    return (IntAvgState *) ((char *) state + ARR_OVERHEAD_NONULLS(1));
}

Datum db2_int_avg(PG_FUNCTION_ARGS)
{
    IntAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = int_avg_state(fcinfo);
    if (s->count == 0)
        PG_RETURN_NULL();
    PG_RETURN_INT32((int32) (s->sum / s->count));
}

static void sum_out_of_range(const char *type)
{
    ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("%s out of range", type)));
}

/*
 * SUM of SMALLINT or INTEGER values is an INTEGER on the host (a large
 * integer), a sum past its range an error; of no values NULL. The final step
 * over the same state as AVG's, which PostgreSQL's own transition functions
 * keep, a moving window's frame included.
 */
Datum db2_int_sum(PG_FUNCTION_ARGS)
{
    IntAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = int_avg_state(fcinfo);
    if (s->count == 0)
        PG_RETURN_NULL();
    if (s->sum < PG_INT32_MIN || s->sum > PG_INT32_MAX)
        sum_out_of_range("integer");
    PG_RETURN_INT32((int32) s->sum);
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

/* An aggregate's state of its own: the one it holds, or a new one in the aggregate's context. */
static void *aggregate_state(FunctionCallInfo fcinfo, Size size)
{
    MemoryContext context;

    if (!AggCheckCallContext(fcinfo, &context))
        elog(ERROR, "the average's state is kept only by an aggregate");
    if (PG_ARGISNULL(0))
        return MemoryContextAllocZero(context, size);
    return PG_GETARG_POINTER(0);
}

static BigintAvgState *bigint_avg_state(FunctionCallInfo fcinfo)
{
    return (BigintAvgState *) aggregate_state(fcinfo, sizeof(BigintAvgState));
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
 * SUM of BIGINT values is a BIGINT on the host (PostgreSQL's a decimal), a
 * sum past its range an error: the 128-bit sum of AVG's state.
 */
Datum db2_bigint_sum(PG_FUNCTION_ARGS)
{
    BigintAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = (BigintAvgState *) PG_GETARG_POINTER(0);
    if (s->count == 0)
        PG_RETURN_NULL();
    if (s->sum < PG_INT64_MIN || s->sum > PG_INT64_MAX)
        sum_out_of_range("bigint");
    PG_RETURN_INT64((int64) s->sum);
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
    DecimalAvgState *s = (DecimalAvgState *) aggregate_state(fcinfo, sizeof(DecimalAvgState));
    Datum sums;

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
    int32 typmod = -1, precision, scale, keep;
    Datum sum, count;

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
    PG_RETURN_NUMERIC(db2_divide_decimal(DatumGetNumeric(sum), DatumGetNumeric(count), keep));
}

/*
 * AVG of REAL and DOUBLE values is a DOUBLE on the host: their sum divided by
 * their count, NULLs left out. PostgreSQL's own AVG of them keeps the sum of
 * the squares beside (for its variances), which passes the range of a double
 * long before the sum does (AVG of the largest DOUBLE and its negative failed
 * where the host's is 0): a count and a sum of the stand-in's own, a sum past
 * the range an error as PostgreSQL's addition gives it.
 */
typedef struct
{
    int64 count;
    float8 sum;
} DoubleAvgState;

static Datum double_avg_step(FunctionCallInfo fcinfo, bool real)
{
    DoubleAvgState *s = (DoubleAvgState *) aggregate_state(fcinfo, sizeof(DoubleAvgState));
    float8 x, sum;

    if (!PG_ARGISNULL(1)) {
        x = real ? (float8) PG_GETARG_FLOAT4(1) : PG_GETARG_FLOAT8(1);
        sum = s->sum + x;
        if (isinf(sum) && !isinf(s->sum) && !isinf(x))
            ereport(ERROR, (errcode(ERRCODE_NUMERIC_VALUE_OUT_OF_RANGE), errmsg("value out of range: overflow")));
        s->sum = sum;
        s->count++;
    }
    PG_RETURN_POINTER(s);
}

Datum db2_double_avg_accum(PG_FUNCTION_ARGS)
{
    return double_avg_step(fcinfo, false);
}

Datum db2_real_avg_accum(PG_FUNCTION_ARGS)
{
    return double_avg_step(fcinfo, true);
}

Datum db2_double_avg(PG_FUNCTION_ARGS)
{
    DoubleAvgState *s;

    if (PG_ARGISNULL(0))
        PG_RETURN_NULL();
    s = (DoubleAvgState *) PG_GETARG_POINTER(0);
    if (s->count == 0)
        PG_RETURN_NULL();
    PG_RETURN_FLOAT8(s->sum / (float8) s->count);
}
