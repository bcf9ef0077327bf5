-- DB2 for i column types that PostgreSQL has under another name or not at all:
-- a domain named like the DB2 type over the closest PostgreSQL type, so that a
-- column keeps its DB2 type for QSYS2.SYSCOLUMNS and the driver's catalog
-- calls. The front end writes the DB2 type as sysibm.<domain> (values/types.py).
-- A domain keeps no length: the declared length of these columns is not kept.
CREATE DOMAIN sysibm.blob AS bytea;
CREATE DOMAIN sysibm.clob AS text;
CREATE DOMAIN sysibm.dbclob AS text;
CREATE DOMAIN sysibm.graphic AS bpchar;
CREATE DOMAIN sysibm.vargraphic AS varchar;
CREATE DOMAIN sysibm."binary" AS bytea;
CREATE DOMAIN sysibm.varbinary AS bytea;
CREATE DOMAIN sysibm.char_for_bit_data AS bytea;
CREATE DOMAIN sysibm.varchar_for_bit_data AS bytea;
CREATE DOMAIN sysibm.decfloat AS numeric;
-- The range of the host's dates and timestamps, 0001-01-01 to 9999-12-31:
-- date and timestamp arithmetic gives its result through these, so that a
-- result outside it is SQL0183 (the front end words the constraint's
-- failure so, frontend/errors.py) where PostgreSQL would give year 10000 or
-- a year before Christ. A check on the value already made, so the value is
-- computed once and the functions that give it stay inlinable.
CREATE DOMAIN sysibm.db2_date_result AS date
  CONSTRAINT db2_date_range CHECK (VALUE >= DATE '0001-01-01' AND VALUE <= DATE '9999-12-31');
CREATE DOMAIN sysibm.db2_timestamp_result AS timestamp
  CONSTRAINT db2_date_range CHECK (VALUE >= TIMESTAMP '0001-01-01 00:00:00' AND VALUE < TIMESTAMP '10000-01-01 00:00:00');
-- A ROWID is made by the database for each row, unique across tables.
CREATE DOMAIN sysibm.rowid AS bytea DEFAULT decode(replace(gen_random_uuid()::text, '-', ''), 'hex');

-- A column's DB2 type as the host's catalog names it (at most 8 characters:
-- VARG, VARBIN), for these domains; NULL for any other type.
CREATE FUNCTION qsys.db2_domain(t oid) RETURNS text
  LANGUAGE sql STABLE AS $$
    SELECT CASE typname WHEN 'char_for_bit_data' THEN 'CHAR' WHEN 'varchar_for_bit_data' THEN 'VARCHAR'
                        WHEN 'vargraphic' THEN 'VARG' WHEN 'varbinary' THEN 'VARBIN' ELSE upper(typname) END
    FROM pg_type WHERE oid = t AND typtype = 'd' AND typnamespace = 'sysibm'::regnamespace $$;

-- The PostgreSQL type a domain of these stands for (the type itself otherwise).
CREATE FUNCTION qsys.db2_base(t oid) RETURNS oid
  LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT typbasetype FROM pg_type WHERE oid = t AND typtype = 'd'), t) $$;

-- HEX of a binary string: its bytes, two digits each (the text one is in 10-base.sql).
CREATE FUNCTION sysibm.hex(x bytea) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT upper(encode(x, 'hex')) $$;

-- Values as the host computes them where PostgreSQL's own functions give
-- another: C functions of the stand-in's (ext/db2_values.c), which
-- devhost/start compiles and names in ext_lib, because each runs once a value.

-- A decimal fitted to DECIMAL(p, s) (a column's, a CAST's, a variable's) is
-- truncated to s digits, as the host fits it (1.239 is 1.23), where
-- PostgreSQL's fitting rounds (1.24): the cast of numeric to numeric, which
-- PostgreSQL takes for every such fitting, cuts the digits first. It is the
-- stand-in's own cluster, so every numeric(p, s) reads so.
CREATE FUNCTION sysibm.db2_numeric_fit(x numeric, typmod integer) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_numeric_fit';
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_numeric_fit(numeric, integer)'::pg_catalog.regprocedure
WHERE castsource = 'numeric'::pg_catalog.regtype AND casttarget = 'numeric'::pg_catalog.regtype;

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
-- SMALLINT's and INTEGER's keep PostgreSQL's own running sum and count, each
-- by its type's steps.
DO $$
DECLARE
  a record;
BEGIN
  FOR a IN SELECT * FROM (VALUES ('smallint', 'int2'), ('integer', 'int4')) v(typ, steps) LOOP
    EXECUTE pg_catalog.format(
      'CREATE AGGREGATE sysibm.avg(%1$s) ('
      'SFUNC = pg_catalog.%2$s_avg_accum, STYPE = bigint[], INITCOND = ''{0,0}'', FINALFUNC = sysibm.db2_int_avg, '
      'COMBINEFUNC = pg_catalog.int4_avg_combine, MSFUNC = pg_catalog.%2$s_avg_accum, '
      'MINVFUNC = pg_catalog.%2$s_avg_accum_inv, MSTYPE = bigint[], MINITCOND = ''{0,0}'', '
      'MFINALFUNC = sysibm.db2_int_avg, PARALLEL = SAFE)', a.typ, a.steps);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.db2_decimal_avg_accum(s internal, x numeric) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg_accum';
CREATE FUNCTION sysibm.db2_decimal_avg_remove(s internal, x numeric) RETURNS internal
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg_remove';
CREATE FUNCTION sysibm.db2_decimal_avg(s internal) RETURNS numeric
  LANGUAGE c IMMUTABLE PARALLEL SAFE AS :'ext_lib', 'db2_decimal_avg';
-- BIGINT's and DECIMAL's keep their state in ext/db2_values.c. AVG of
-- DECIMAL(p, s) is DECIMAL(31, 31 - p + s) on the host, the digits past that
-- scale cut off.
DO $$
DECLARE
  a record;
BEGIN
  FOR a IN SELECT * FROM (VALUES ('bigint', 'bigint', 32), ('numeric', 'decimal', 64)) v(typ, steps, space) LOOP
    EXECUTE pg_catalog.format(
      'CREATE AGGREGATE sysibm.avg(%1$s) ('
      'SFUNC = sysibm.db2_%2$s_avg_accum, STYPE = internal, SSPACE = %3$s, FINALFUNC = sysibm.db2_%2$s_avg, '
      'MSFUNC = sysibm.db2_%2$s_avg_accum, MINVFUNC = sysibm.db2_%2$s_avg_remove, MSTYPE = internal, '
      'MSSPACE = %3$s, MFINALFUNC = sysibm.db2_%2$s_avg, PARALLEL = SAFE)', a.typ, a.steps, a.space);
  END LOOP;
END $$;

-- How character strings compare, order and count their blanks: 60-strings.sql.

-- JSON_VALUE (the front end writes JSON_VALUE(j, path ...) so, values/expressions.py):
-- the scalar the path finds in the JSON text, as a string (a JSON null, an
-- object or an array is no scalar: NULL, as the host's NULL ON EMPTY and
-- NULL ON ERROR give). The host's paths are lax by default, as PostgreSQL's.
CREATE FUNCTION sysibm.db2_json_scalar(v jsonb) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.jsonb_typeof(v) IN ('object', 'array') THEN NULL ELSE v OPERATOR(pg_catalog.#>>) '{}' END $$;
CREATE FUNCTION sysibm.db2_json_value(j text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT sysibm.db2_json_scalar(pg_catalog.jsonb_path_query_first(CAST(j AS pg_catalog.jsonb),
                                                                    CAST(p AS pg_catalog.jsonpath))) $$;

-- VARCHAR_FORMAT of a number: the host's numeric format elements are not
-- PostgreSQL's to_char's (its sign blank, its rounding), so it is refused,
-- naming what to write instead, rather than answered in PostgreSQL's form.
CREATE FUNCTION sysibm.varchar_format(x numeric, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42884', MESSAGE = 'SQL0171 Argument 1 of function VARCHAR_FORMAT not valid. '
    'This host''s stand-in takes VARCHAR_FORMAT of a date or timestamp only: for a number write CHAR, VARCHAR or DIGITS.';
END $$;
CREATE FUNCTION sysibm.varchar_format(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.varchar_format(x, NULL) $$;
