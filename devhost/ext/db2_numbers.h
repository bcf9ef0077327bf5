/*
 * The host's decimal types, which the numeric functions (db2_numbers.c) and
 * the result-type rule (db2_types.c) both read: the DECIMAL(p, s) the host
 * gives an expression, and the precision and scale of its decimal arithmetic
 * (IBM's "Decimal arithmetic in SQL").
 */
#ifndef OMBRIX_DB2_NUMBERS_H
#define OMBRIX_DB2_NUMBERS_H

#include "fmgr.h"
#include "nodes/nodes.h"
#include "utils/numeric.h"

/* The host's largest scale (ms) and its two largest precisions (mp). */
#define DB2_MAX_SCALE 31
#define DB2_MAX_PRECISION 31
#define DB2_WIDE_PRECISION 63

/*
 * The DECIMAL(p, s) the host gives an expression of a numeric type: a
 * decimal's declared precision and scale, a decimal constant's digits, an
 * integer converted to a decimal (SMALLINT 5, INTEGER 11, BIGINT 19, scale 0);
 * false where PostgreSQL keeps none (an expression it computed without a
 * precision).
 */
extern bool db2_decimal_type(Node *expr, int *precision, int *scale);

/* PostgreSQL's type modifier of numeric(p, s). */
extern int32 db2_decimal_typmod(int precision, int scale);

/* mp of an operation on decimals of precisions p and p2: 63 past 31, else 31. */
extern int db2_max_precision(int p, int p2);

/*
 * The precision and scale of DECIMAL(p, s) / DECIMAL(p2, s2): the scale
 * max(0, min(ms, mp - (p - s + s2))), the precision p - s + s2 + that scale;
 * false where mp - (p - s + s2) is negative (the host's SQL0419).
 */
extern bool db2_division_type(int p, int s, int p2, int s2, int *precision, int *scale);

/*
 * The numeric assignment rule's fitting (db2_fit.c): a decimal cut to
 * DECIMAL(p, s), SQLSTATE 22003 where its whole part has more than p - s
 * digits; a decimal's whole part as an integer between min and max, SQLSTATE
 * 22003 (naming the type) outside them.
 */
extern Numeric db2_fit_decimal(Numeric num, int precision, int scale);
extern int64 db2_whole_number(Numeric num, int64 min, int64 max, const char *type);
/* A decimal times 10000^places (places negative: divided), exactly. */
extern Numeric db2_shift_decimal(Numeric num, int places);

/*
 * a / b with the quotient's digits past `scale` cut (towards zero), its
 * display scale `scale`: the host's decimal division and AVG's final step.
 * Division by zero fails as PostgreSQL's.
 */
extern Numeric db2_divide_decimal(Numeric a, Numeric b, int scale);

/* A double given an integer, its fraction cut (db2_fit.c). */
extern Datum db2_float8_int2(PG_FUNCTION_ARGS);
extern Datum db2_float8_int4(PG_FUNCTION_ARGS);
extern Datum db2_float8_int8(PG_FUNCTION_ARGS);

#endif
