-- Numbers as the host assigns, computes and types them, where PostgreSQL's
-- own rules give another (IBM's Db2 for i SQL reference: "Numeric
-- assignments", "Decimal arithmetic in SQL", "Rules for result data types"
-- and each function's "The result"). C functions of the stand-in
-- (ext/db2_numbers.c, ext/db2_aggregates.c, ext/db2_types.c), which
-- devhost/start compiles and names in ext_lib, because each runs once a value.
-- Loaded as superuser after 11-functions.sql.
--
-- The assignment rule: a number given a target of an exact numeric type keeps
-- its whole part and loses the digits past the target's scale, never
-- rounded; a whole part the target cannot hold is SQLSTATE 22003 (SQL0406,
-- SQL0802). PostgreSQL takes one cast for every assignment of a type to
-- another, and the stand-in's cluster is its own: so the casts below are the
-- rule's one place, and every target reaches them:
--   a column (INSERT, UPDATE, MERGE, a default)   PostgreSQL's assignment cast
--   CAST(x AS t)                                  its explicit cast, the same function
--   DECIMAL, DEC, ZONED, INTEGER, SMALLINT, BIGINT (13-casts.sql)   the same casts
--   an SQL PL variable, a transition variable     PL/pgSQL's assignment, the same casts
--   a routine's parameter, in and out, and a function's result   the front end assigns
--                                                 each to its declared type (rewrite.routines)
--   a global variable (58-variables.sql)          its function's assignment
--   a parameter marker, a string constant         the integers' input below
-- The decimal's own fitting to DECIMAL(p, s) cuts the digits past s first,
-- then PostgreSQL's fitting checks the precision. Integers from a decimal, a
-- double or a real lose their fraction (towards zero).
SELECT pg_catalog.set_config('ext.lib', :'ext_lib', false);
CREATE FUNCTION sysibm.db2_numeric_fit(x numeric, typmod integer) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_numeric_fit';
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_numeric_fit(numeric, integer)'::pg_catalog.regprocedure
WHERE castsource = 'numeric'::pg_catalog.regtype AND casttarget = 'numeric'::pg_catalog.regtype;
DO $$
DECLARE
  c record;
BEGIN
  FOR c IN SELECT * FROM (VALUES ('numeric', 'numeric'), ('double precision', 'float8'), ('real', 'float4')) s(source, name),
                         (VALUES ('smallint', 'int2'), ('integer', 'int4'), ('bigint', 'int8')) t(target, short) LOOP
    EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.db2_%2$s_%4$s(x %1$s) RETURNS %3$s
                                 LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS %5$L, %6$L',
                              c.source, c.name, c.target, c.short, pg_catalog.current_setting('ext.lib'),
                              pg_catalog.format('db2_%s_%s', c.name, c.short));
    UPDATE pg_catalog.pg_cast SET castfunc = pg_catalog.format('sysibm.db2_%s_%s(%s)', c.name, c.short,
                                                               c.source)::pg_catalog.regprocedure
    WHERE castsource = c.source::pg_catalog.regtype AND casttarget = c.target::pg_catalog.regtype;
  END LOOP;
END $$;
-- A string given an integer (a constant, a parameter marker's value, which the
-- ODBC driver sends as text, a global variable's) is read as a number, its
-- fraction cut ('2.9' is 2), where PostgreSQL's input refuses a fraction.
DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT * FROM (VALUES ('smallint', 'int2'), ('integer', 'int4'), ('bigint', 'int8')) v(type, short) LOOP
    EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.db2_%1$s_in(s cstring) RETURNS %2$s
                                 LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS %3$L, %4$L',
                              t.short, t.type, pg_catalog.current_setting('ext.lib'),
                              pg_catalog.format('db2_%s_in', t.short));
    UPDATE pg_catalog.pg_type SET typinput = pg_catalog.format('sysibm.db2_%s_in', t.short)::pg_catalog.regproc
    WHERE oid = t.type::pg_catalog.regtype;
  END LOOP;
END $$;

-- The host's division of decimals: the quotient's scale is mp - (p - s + s')
-- (at most 31), its digits past it cut (CAST(1 AS DECIMAL(5, 2)) / 3 has 28
-- fraction digits), where PostgreSQL's gives as many as its own rule picks,
-- rounded. The path names sysibm before pg_catalog, so a user's numeric / is
-- this one; the operands' types are those the result-type rule gives them.
CREATE FUNCTION sysibm.db2_decimal_divide(a numeric, b numeric) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_decimal_divide';
CREATE OPERATOR sysibm./ (LEFTARG = numeric, RIGHTARG = numeric, FUNCTION = sysibm.db2_decimal_divide);

-- The host's result types of arithmetic where PostgreSQL's type differs
-- (IBM's "Arithmetic operators": "If both operands of an arithmetic operator
-- are integers, the operation is performed in binary. The result is a large
-- integer unless either operand is a big integer"; "If the data type of A is
-- small integer, the data type of -A is large integer"): SMALLINT with
-- SMALLINT is an INTEGER (PostgreSQL's a SMALLINT), by the operators of SYSIBM
-- the path finds first, each an SQL function the planner inlines. (A REAL with
-- an integer or a decimal stays PostgreSQL's REAL, where the host's is a
-- DOUBLE: operators of REAL and those types would leave an integer divided by
-- a decimal two operators to choose from.) A decimal's precision and scale:
-- ext/db2_types.c.
DO $$
DECLARE
  o record;
BEGIN
  FOR o IN SELECT * FROM (VALUES ('+', 'plus'), ('-', 'minus'), ('*', 'times'), ('/', 'over')) v(sym, name) LOOP
    EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.db2_smallint_%1$s(a smallint, b smallint) RETURNS integer
                                 LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT CAST(a AS integer) %2$s b $f$',
                              o.name, o.sym);
    EXECUTE pg_catalog.format('CREATE OPERATOR sysibm.%s (LEFTARG = smallint, RIGHTARG = smallint,
                                 FUNCTION = sysibm.db2_smallint_%s)', o.sym, o.name);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.db2_smallint_negate(a smallint) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT - CAST(a AS integer) $$;
CREATE OPERATOR sysibm.- (RIGHTARG = smallint, FUNCTION = sysibm.db2_smallint_negate);

-- DIGITS: the absolute value as digits only, zero-filled to the precision of
-- the type: CHAR(5), CHAR(10) and CHAR(19) of SMALLINT, INTEGER and BIGINT,
-- CHAR(p) of a DECIMAL(p, s) (its declared precision: 49250.00 in a
-- DECIMAL(9, 2) is '004925000'). The absolute value of the type's least value
-- is past its range: it is taken in a wider one.
CREATE FUNCTION sysibm.digits(x smallint) RETURNS character
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CAST(lpad(abs(CAST(x AS integer))::text, 5, '0') AS character(5)) $$;
CREATE FUNCTION sysibm.digits(x integer) RETURNS character
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CAST(lpad(abs(CAST(x AS bigint))::text, 10, '0') AS character(10)) $$;
CREATE FUNCTION sysibm.digits(x bigint) RETURNS character
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CAST(lpad(abs(CAST(x AS numeric))::text, 19, '0') AS character(19)) $$;
CREATE FUNCTION sysibm.digits(x numeric) RETURNS character
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_digits';

-- COUNT is an INTEGER on the host (PostgreSQL's a BIGINT), a count past its
-- range an error; SUM of SMALLINT and INTEGER an INTEGER and of BIGINT a
-- BIGINT (PostgreSQL's a BIGINT and a decimal). The path names sysibm before
-- pg_catalog, so COUNT and SUM of these types are these; PostgreSQL's own
-- counts and sums, with the host's last step.
CREATE AGGREGATE sysibm.count(*) (
  SFUNC = pg_catalog.int8inc, STYPE = bigint, INITCOND = '0', FINALFUNC = pg_catalog.int4,
  COMBINEFUNC = pg_catalog.int8pl, MSFUNC = pg_catalog.int8inc, MINVFUNC = pg_catalog.int8dec, MSTYPE = bigint,
  MINITCOND = '0', MFINALFUNC = pg_catalog.int4, PARALLEL = SAFE);
CREATE AGGREGATE sysibm.count("any") (
  SFUNC = pg_catalog.int8inc_any, STYPE = bigint, INITCOND = '0', FINALFUNC = pg_catalog.int4,
  COMBINEFUNC = pg_catalog.int8pl, MSFUNC = pg_catalog.int8inc_any, MINVFUNC = pg_catalog.int8dec_any,
  MSTYPE = bigint, MINITCOND = '0', MFINALFUNC = pg_catalog.int4, PARALLEL = SAFE);
-- SUM of REAL is a DOUBLE on the host (PostgreSQL's a REAL): each value added
-- as a double.
CREATE FUNCTION sysibm.db2_real_sum(s double precision, x real) RETURNS double precision
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN s ELSE coalesce(s, 0) + x END $$;
CREATE AGGREGATE sysibm.sum(real) (SFUNC = sysibm.db2_real_sum, STYPE = double precision,
  COMBINEFUNC = pg_catalog.float8pl, PARALLEL = SAFE);
CREATE FUNCTION sysibm.db2_int_sum(s bigint[]) RETURNS integer
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_int_sum';

-- AVG of SMALLINT and INTEGER is an INTEGER on the host, of BIGINT a BIGINT,
-- the fraction lost (AVG of 1 and 2 is 1), where PostgreSQL's gives a
-- decimal: PostgreSQL's own sums and counts, with the host's last step. The
-- path names sysibm before pg_catalog, so AVG of these types is this one;
-- every other type's is PostgreSQL's.
CREATE FUNCTION sysibm.db2_int_avg(s bigint[]) RETURNS integer
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_int_avg';
CREATE FUNCTION sysibm.db2_bigint_avg_accum(s internal, x bigint) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_bigint_avg_accum';
CREATE FUNCTION sysibm.db2_bigint_avg_remove(s internal, x bigint) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_bigint_avg_remove';
CREATE FUNCTION sysibm.db2_bigint_avg(s internal) RETURNS bigint
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_bigint_avg';
CREATE FUNCTION sysibm.db2_bigint_sum(s internal) RETURNS bigint
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_bigint_sum';
-- SMALLINT's and INTEGER's keep PostgreSQL's own running sum and count, each
-- by its type's steps.
DO $$
DECLARE
  a record;
BEGIN
  FOR a IN SELECT * FROM (VALUES ('smallint', 'int2'), ('integer', 'int4')) v(typ, steps),
                         (VALUES ('avg'), ('sum')) f(fn) LOOP
    EXECUTE pg_catalog.format(
      'CREATE AGGREGATE sysibm.%3$s(%1$s) ('
      'SFUNC = pg_catalog.%2$s_avg_accum, STYPE = bigint[], INITCOND = ''{0,0}'', FINALFUNC = sysibm.db2_int_%3$s, '
      'COMBINEFUNC = pg_catalog.int4_avg_combine, MSFUNC = pg_catalog.%2$s_avg_accum, '
      'MINVFUNC = pg_catalog.%2$s_avg_accum_inv, MSTYPE = bigint[], MINITCOND = ''{0,0}'', '
      'MFINALFUNC = sysibm.db2_int_%3$s, PARALLEL = SAFE)', a.typ, a.steps, a.fn);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.db2_decimal_avg_accum(s internal, x numeric) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg_accum';
CREATE FUNCTION sysibm.db2_decimal_avg_remove(s internal, x numeric) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg_remove';
CREATE FUNCTION sysibm.db2_decimal_avg(s internal) RETURNS numeric
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg';
-- BIGINT's and DECIMAL's keep their state in ext/db2_aggregates.c (SUM of
-- BIGINT AVG's). AVG of DECIMAL(p, s) is DECIMAL(31, 31 - p + s) on the host,
-- the digits past that scale cut off.
DO $$
DECLARE
  a record;
BEGIN
  FOR a IN SELECT * FROM (VALUES ('avg', 'bigint', 'bigint', 'bigint', 32), ('sum', 'bigint', 'bigint', 'bigint', 32),
                                 ('avg', 'numeric', 'decimal', 'decimal', 64)) v(fn, typ, steps, final, space) LOOP
    EXECUTE pg_catalog.format(
      'CREATE AGGREGATE sysibm.%1$s(%2$s) ('
      'SFUNC = sysibm.db2_%3$s_avg_accum, STYPE = internal, SSPACE = %5$s, FINALFUNC = sysibm.db2_%4$s_%1$s, '
      'MSFUNC = sysibm.db2_%3$s_avg_accum, MINVFUNC = sysibm.db2_%3$s_avg_remove, MSTYPE = internal, '
      'MSSPACE = %5$s, MFINALFUNC = sysibm.db2_%4$s_%1$s, PARALLEL = SAFE)', a.fn, a.typ, a.steps, a.final, a.space);
  END LOOP;
END $$;

-- AVG of REAL and DOUBLE is a DOUBLE, the sum divided by the count (PostgreSQL's
-- keeps the sum of the squares beside, which overflows first): a REAL's value
-- taken as the double it is.
CREATE FUNCTION sysibm.db2_double_avg_accum(s internal, x double precision) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_double_avg_accum';
CREATE FUNCTION sysibm.db2_double_avg(s internal) RETURNS double precision
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_double_avg';
CREATE AGGREGATE sysibm.avg(double precision) (SFUNC = sysibm.db2_double_avg_accum, STYPE = internal, SSPACE = 16,
  FINALFUNC = sysibm.db2_double_avg, PARALLEL = SAFE);
CREATE FUNCTION sysibm.db2_real_avg_accum(s internal, x real) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_real_avg_accum';
CREATE AGGREGATE sysibm.avg(real) (SFUNC = sysibm.db2_real_avg_accum, STYPE = internal, SSPACE = 16,
  FINALFUNC = sysibm.db2_double_avg, PARALLEL = SAFE);

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
