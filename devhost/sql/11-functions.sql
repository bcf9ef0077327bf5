-- DB2 scalar functions PostgreSQL lacks that compute from their arguments alone
-- (numbers: 12-numbers.sql; casts: 13-casts.sql; dates: 13-dates.sql and
-- 14-datetime.sql).
-- Loaded as superuser right after 10-base.sql.

CREATE FUNCTION sysibm.ifnull(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(a, b) $$;
CREATE FUNCTION sysibm.value(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(a, b) $$;

-- CHAR, VARCHAR, DECIMAL, ZONED, INTEGER and the other casting functions: 13-casts.sql.

CREATE FUNCTION sysibm.clob(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.clob(x text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT left(x, n) $$;

-- DIGITS: 12-numbers.sql.

CREATE FUNCTION sysibm.strip(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim(x) $$;
CREATE FUNCTION sysibm.locate(needle text, haystack text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT strpos(haystack, needle) $$;
CREATE FUNCTION sysibm.locate(needle text, haystack text, start integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN strpos(substr(haystack, start), needle) = 0 THEN 0
                ELSE strpos(substr(haystack, start), needle) + start - 1 END $$;
CREATE FUNCTION sysibm.posstr(haystack text, needle text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT strpos(haystack, needle) $$;
CREATE FUNCTION sysibm.ucase(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper(x) $$;
CREATE FUNCTION sysibm.lcase(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lower(x) $$;
CREATE FUNCTION sysibm.days(x date) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (x - date '0001-01-01') + 1 $$;
CREATE FUNCTION sysibm.days(x timestamp) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (x::date - date '0001-01-01') + 1 $$;
-- HEX of a character string: 60-strings.sql.

CREATE VIEW sysibm.sysdummy1 AS SELECT 'Y'::char(1) AS ibmreqd;
GRANT SELECT ON sysibm.sysdummy1 TO PUBLIC;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- The rest of the host's numbers, each as its page in IBM's reference says
-- (the list: 10-builtins.sql). A function PostgreSQL has under the name with
-- another meaning has its SYSIBM form of the same argument types here, which
-- every user's path finds first.

-- SQL0138: an argument outside what a function takes (a start past a
-- string's end, a negative length). Given every argument its check reads,
-- so that the planner never folds a call of it into a constant (and raises)
-- where the check depends on a column or a routine's parameter; a NULL
-- argument gives NULL, as the host's functions do.
CREATE FUNCTION sysibm.db2_argument_error(fn text, n integer, VARIADIC checked text[]) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF pg_catalog.array_position(checked, NULL) IS NOT NULL THEN
    RETURN NULL;
  END IF;
  RAISE EXCEPTION USING ERRCODE = '22011', MESSAGE = pg_catalog.format('SQL0138 Argument %s of function %s not valid.', n, fn);
END $$;
-- INSERT's: its own, so that INSERT's body names no data change (a view may
-- call a function whose text names none, sql/97-object-reach.sql).
CREATE FUNCTION sysibm.db2_insert_error(n integer, VARIADIC checked text[]) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_argument_error('INSERT', n, VARIADIC checked) $$;

-- ABSVAL is ABS.
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric', 'real', 'double precision'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.absval(x %1$s) RETURNS %1$s LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE '
                   'AS $f$ SELECT abs(x) $f$', t);
  END LOOP;
END $$;

-- SQRT, EXP, LN, LOG10 and ANTILOG are DOUBLEs on the host, whatever number
-- they are given (PostgreSQL's of a decimal are decimals of its own precision).
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('sqrt', 'sqrt(x)'), ('exp', 'exp(x)'), ('ln', 'ln(x)'), ('log10', 'log(x)'),
                                 ('antilog', 'power(10::double precision, x)')) AS v(name, body) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x double precision) RETURNS double precision
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT %s $f$', f.name, f.body);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x numeric) RETURNS double precision
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT sysibm.%1$s(x::double precision) $f$',
                   f.name);
  END LOOP;
END $$;

-- POWER of two integers is an integer on the host (a BIGINT where either is
-- one), past its range SQL0802, a fraction cut; of any other numbers a DOUBLE.
-- POW is POWER.
CREATE FUNCTION sysibm.db2_int_power(x numeric, y numeric, top numeric) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  r numeric := pg_catalog.trunc(pg_catalog.power(x, y));
BEGIN
  IF pg_catalog.abs(r) > top THEN
    RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'SQL0802 Data conversion or data mapping error.';
  END IF;
  RETURN r;
END $$;
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['power', 'pow'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x integer, y integer) RETURNS integer
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_int_power(x, y, 2147483647)::integer $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x bigint, y bigint) RETURNS bigint
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_int_power(x, y, 9223372036854775807)::bigint $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x double precision, y double precision) RETURNS double precision
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT power(x, y) $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x numeric, y numeric) RETURNS double precision
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT power(x::double precision, y::double precision) $f$', n);
  END LOOP;
END $$;

-- ROUND and TRUNCATE (TRUNC) keep the first argument's type: a decimal its
-- scale (ROUND(873.726, 2) is 873.730, TRUNCATE(873.726, -1) 870.000),
-- where PostgreSQL's give the scale asked for; an integer stays one, a
-- DOUBLE a DOUBLE. A missing second argument is 0.
DO $$
DECLARE
  f record;
  t text;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('round', 'round'), ('truncate', 'trunc'), ('trunc', 'trunc')) AS v(name, pg) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x numeric, n integer) RETURNS numeric
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT round(%s(x, n), scale(x)) $f$',
                   f.name, f.pg);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x double precision, n integer) RETURNS double precision
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT %s(x::numeric, n)::double precision $f$', f.name, f.pg);
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint'] LOOP
      EXECUTE format('CREATE FUNCTION sysibm.%s(x %s, n integer) RETURNS %2$s
                        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT %s(x::numeric, n)::%2$s $f$',
                     f.name, t, f.pg);
    END LOOP;
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric', 'double precision'] LOOP
      EXECUTE format('CREATE FUNCTION sysibm.%s(x %s) RETURNS %2$s
                        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT sysibm.%1$s(x, 0) $f$', f.name, t);
    END LOOP;
  END LOOP;
END $$;

-- SIGN keeps its argument's type: of a decimal its scale (SIGN(-5.5) is
-- -1.0, PostgreSQL's -1).
CREATE FUNCTION sysibm.sign(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(sign(x), scale(x)) $$;
CREATE FUNCTION sysibm.sign(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sign(x) $$;

-- DOUBLE_PRECISION is DOUBLE (13-casts.sql): the number, a string read as one.
CREATE FUNCTION sysibm.double_precision(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.double_precision(x text) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim(x)::double precision $$;

-- ARRAY_TRIM is TRIM_ARRAY: the array without its last n elements.
CREATE FUNCTION sysibm.array_trim(a anyarray, n integer) RETURNS anyarray
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trim_array(a, n) $$;

-- MULTIPLY_ALT: the product, which the host computes with more digits kept
-- where a plain * would pass 31.
CREATE FUNCTION sysibm.multiply_alt(a numeric, b numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a OPERATOR(pg_catalog.*) b $$;

-- BITAND, BITOR, BITXOR, BITANDNOT and BITNOT of the integers' two's
-- complement bits: INTEGER of two INTEGERs (or SMALLINTs), BIGINT where either
-- is one; a decimal's whole value as a BIGINT's bits.
DO $$
DECLARE
  f record;
  t text;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('bitand', 'a & b'), ('bitor', 'a | b'), ('bitxor', 'a # b'),
                                 ('bitandnot', 'a & ~b')) AS v(name, body) LOOP
    FOREACH t IN ARRAY ARRAY['integer', 'bigint'] LOOP
      EXECUTE format('CREATE FUNCTION sysibm.%s(a %s, b %2$s) RETURNS %2$s
                        LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT %s $f$', f.name, t, f.body);
    END LOOP;
    EXECUTE format('CREATE FUNCTION sysibm.%s(a numeric, b numeric) RETURNS numeric
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(trunc(a)::bigint, trunc(b)::bigint)::numeric $f$', f.name);
  END LOOP;
  FOREACH t IN ARRAY ARRAY['integer', 'bigint'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.bitnot(a %s) RETURNS %1$s
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT ~a $f$', t);
  END LOOP;
  CREATE FUNCTION sysibm.bitnot(a numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS 'SELECT sysibm.bitnot(trunc(a)::bigint)::numeric';
END $$;

-- DECFLOAT is a decimal here (docs/host-values.md: its precision is not
-- kept): DECFLOAT(x) the number, DECFLOAT_FORMAT (TO_NUMBER) of a string the
-- number it writes, read by a format of PostgreSQL's to_number where one is
-- given (the host's format elements 9, 0, comma, period, S, $, MI and PR are
-- its); NORMALIZE_DECFLOAT the value without trailing zeros.
CREATE FUNCTION sysibm.decfloat(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.decfloat(x numeric, digits integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.decfloat(x double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::numeric $$;
CREATE FUNCTION sysibm.decfloat(x text) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trim(x)::numeric $$;
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['decfloat_format', 'to_number'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x text) RETURNS numeric
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT trim(x)::numeric $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x text, f text) RETURNS numeric
                      LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $f$ SELECT to_number(x, f) $f$', n);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.normalize_decfloat(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trim_scale(x) $$;

-- RAND (RANDOM): a DOUBLE from 0 to 1; given an integer, the sequence that
-- seed starts (the same seed, the same number).
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['rand', 'random'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s() RETURNS double precision
                      LANGUAGE sql VOLATILE PARALLEL RESTRICTED AS $f$ SELECT random() $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%s(seed integer) RETURNS double precision
                      LANGUAGE sql VOLATILE STRICT PARALLEL RESTRICTED
                      AS $f$ SELECT random() FROM (SELECT setseed((seed %% 2147483647)::double precision
                                                                 / 2147483647)) s $f$', n);
  END LOOP;
END $$;

-- MAX and MIN of several values (and GREATEST and LEAST, which the front end
-- writes so): NULL where any value is, else the greatest or least by the
-- host's order (PostgreSQL's GREATEST passes over NULLs).
CREATE FUNCTION sysibm.db2_greatest(VARIADIC v anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT x FROM unnest(v) x ORDER BY x DESC LIMIT 1) END $$;
CREATE FUNCTION sysibm.db2_least(VARIADIC v anycompatiblearray) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT x FROM unnest(v) x ORDER BY x LIMIT 1) END $$;

-- LAND, LOR, XOR and LNOT of BOOLEANs: AND, OR and exclusive OR of all their
-- arguments, NULL where any is NULL.
CREATE FUNCTION sysibm.land(VARIADIC v boolean[]) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN NOT (false = ANY (v)) END $$;
CREATE FUNCTION sysibm.lor(VARIADIC v boolean[]) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN true = ANY (v) END $$;
CREATE FUNCTION sysibm.xor(VARIADIC v boolean[]) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN cardinality(array_positions(v, true)) % 2 = 1 END $$;
CREATE FUNCTION sysibm.lnot(b boolean) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NOT b $$;
-- BOOLEAN(x): a string's TRUE, FALSE, T, F, ON, OFF, YES, NO, Y, N, 1 or 0
-- (blanks around it ignored), a number's 0 FALSE, any other TRUE.
CREATE FUNCTION sysibm.boolean(x text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trim(x)::boolean $$;
CREATE FUNCTION sysibm.boolean(x numeric) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x <> 0 $$;
CREATE FUNCTION sysibm.boolean(x boolean) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;

-- RAISE_ERROR(sqlstate, text): the statement fails with that SQLSTATE and
-- the text (SQL0438); a SQLSTATE of another form than five digits and
-- upper-case letters, or of class 00, is SQL0171.
CREATE FUNCTION sysibm.raise_error(state text, message text) RETURNS text
  LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
BEGIN
  IF state IS NULL OR state OPERATOR(pg_catalog.!~) '^[0-9A-Z]{5}$' OR pg_catalog.left(state, 2) = '00' THEN
    RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = 'SQL0171 Argument 1 of function RAISE_ERROR not valid.';
  END IF;
  RAISE EXCEPTION USING ERRCODE = state, MESSAGE = 'SQL0438 ' OPERATOR(pg_catalog.||) coalesce(message, '');
END $$;

-- GENERATE_UUID: a version 4 UUID as text, GENERATE_UUID_BINARY its 16
-- bytes. GENERATE_UNIQUE: 13 bytes no other call gives, in the order the
-- calls were made, the first eight the time of the call (microseconds since
-- 1970, big-endian) and the rest a counter of the stand-in's; its _BINARY
-- form the same in 16 bytes.
CREATE FUNCTION sysibm.generate_uuid() RETURNS text
  LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT gen_random_uuid()::text $$;
CREATE FUNCTION sysibm.generate_uuid_binary() RETURNS bytea
  LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT uuid_send(gen_random_uuid()) $$;
CREATE SEQUENCE qsys.generate_unique_seq;
GRANT USAGE ON SEQUENCE qsys.generate_unique_seq TO :"users";
CREATE FUNCTION sysibm.db2_unique(bytes integer) RETURNS bytea
  LANGUAGE sql VOLATILE PARALLEL SAFE AS $$
    SELECT int8send((extract(epoch FROM clock_timestamp()) * 1000000)::bigint)
           || substr(int8send(nextval('qsys.generate_unique_seq')), 9 - (bytes - 8)) $$;
CREATE FUNCTION sysibm.generate_unique() RETURNS bytea
  LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT sysibm.db2_unique(13) $$;
CREATE FUNCTION sysibm.generate_unique_binary() RETURNS bytea
  LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ SELECT sysibm.db2_unique(16) $$;

-- HASH_MD5, HASH_SHA1, HASH_SHA256, HASH_SHA512 and HASH(x, algorithm) of a
-- binary string's bytes, of a character string's in UTF-8 (CCSID 1208).
CREATE FUNCTION sysibm.db2_hash(x bytea, algorithm integer) RETURNS bytea
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_hash';
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('hash_md5', 0), ('hash_sha1', 1), ('hash_sha256', 2), ('hash_sha512', 3))
                         AS v(name, algorithm) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_hash(x, %s) $f$', f.name, f.algorithm);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_hash(convert_to(x, ''UTF8''), %s) $f$', f.name, f.algorithm);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.hash(x bytea, algorithm integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_hash(x, algorithm) $$;
CREATE FUNCTION sysibm.hash(x text, algorithm integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_hash(convert_to(x, 'UTF8'), algorithm) $$;
CREATE FUNCTION sysibm.hash(x bytea) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_hash(x, 0) $$;
CREATE FUNCTION sysibm.hash(x text) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_hash(convert_to(x, 'UTF8'), 0) $$;

-- CONCAT of values other than two strings: each one's text, NULL where
-- either is (ext/db2_builtins.c).
CREATE FUNCTION sysibm.concat(VARIADIC "any") RETURNS text
  LANGUAGE c STABLE PARALLEL SAFE AS :'ext_lib', 'db2_concat_any';

-- DATABASE(): the relational database's name, as CURRENT SERVER gives it.
CREATE FUNCTION sysibm.database() RETURNS text
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT current_database() $$;
-- TABLE_NAME, TABLE_SCHEMA and BASE_TABLE resolve aliases, which this host
-- keeps none of: an object's name is its own, its schema the one given or the
-- job's default schema.
CREATE FUNCTION sysibm.table_name(object_name text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT object_name $$;
CREATE FUNCTION sysibm.table_name(object_name text, object_schema text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT object_name $$;
CREATE FUNCTION sysibm.table_schema(object_name text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN s = lower(s) THEN upper(s) WHEN s = upper(s) THEN lower(s) ELSE s END
    FROM current_schema() s $$;
CREATE FUNCTION sysibm.table_schema(object_name text, object_schema text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT object_schema $$;
CREATE FUNCTION sysibm.base_table(object_schema text, object_name text)
  RETURNS TABLE (base_table_schema text, base_table_name text)
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT object_schema, object_name $$;


-- The host's aggregates PostgreSQL lacks or gives another meaning:
-- COUNT_BIG a BIGINT count; STDDEV, VAR and VARIANCE the population's
-- (PostgreSQL's the sample's), and each of the deviations and variances a
-- DOUBLE whatever numbers it is given (PostgreSQL's of integers and decimals
-- are decimals); CORRELATION, COVARIANCE, COVAR, COVARIANCE_SAMP and
-- REGR_ICPT the other names of CORR, COVAR_POP, COVAR_SAMP and
-- REGR_INTERCEPT; REGR_COUNT an INTEGER; MEDIAN the middle value (the mean of
-- the two middle ones) as a DOUBLE; ANY_VALUE one of the group's values
-- (NULLs passed over), its first.
CREATE AGGREGATE sysibm.count_big(*) (
  SFUNC = pg_catalog.int8inc, STYPE = bigint, INITCOND = '0', COMBINEFUNC = pg_catalog.int8pl,
  MSFUNC = pg_catalog.int8inc, MINVFUNC = pg_catalog.int8dec, MSTYPE = bigint, MINITCOND = '0', PARALLEL = SAFE);
CREATE AGGREGATE sysibm.count_big("any") (
  SFUNC = pg_catalog.int8inc_any, STYPE = bigint, INITCOND = '0', COMBINEFUNC = pg_catalog.int8pl,
  MSFUNC = pg_catalog.int8inc_any, MINVFUNC = pg_catalog.int8dec_any, MSTYPE = bigint, MINITCOND = '0',
  PARALLEL = SAFE);
DO $$
DECLARE
  t text;
  f record;
BEGIN
  FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric', 'real'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.db2_float8_accum(s double precision[], x %s) RETURNS double precision[]
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT float8_accum(s, x::double precision) $f$', t);
  END LOOP;
  FOR f IN SELECT * FROM (VALUES ('stddev', 'float8_stddev_pop'), ('stddev_pop', 'float8_stddev_pop'),
                                 ('stddev_samp', 'float8_stddev_samp'), ('var', 'float8_var_pop'),
                                 ('variance', 'float8_var_pop'), ('var_pop', 'float8_var_pop'),
                                 ('var_samp', 'float8_var_samp'), ('variance_samp', 'float8_var_samp'))
                         AS v(name, final) LOOP
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric', 'real', 'double precision'] LOOP
      EXECUTE format('CREATE AGGREGATE sysibm.%s(%s) (SFUNC = %s, STYPE = double precision[], INITCOND = ''{0,0,0}'',
                        FINALFUNC = pg_catalog.%s, COMBINEFUNC = pg_catalog.float8_combine, PARALLEL = SAFE)',
                     f.name, t, CASE WHEN t = 'double precision' THEN 'pg_catalog.float8_accum'
                                     ELSE 'sysibm.db2_float8_accum' END, f.final);
    END LOOP;
  END LOOP;
  FOR f IN SELECT * FROM (VALUES ('correlation', 'float8_corr'), ('covariance', 'float8_covar_pop'),
                                 ('covar', 'float8_covar_pop'), ('covariance_samp', 'float8_covar_samp'),
                                 ('regr_icpt', 'float8_regr_intercept')) AS v(name, final) LOOP
    EXECUTE format('CREATE AGGREGATE sysibm.%s(double precision, double precision) (
                      SFUNC = pg_catalog.float8_regr_accum, STYPE = double precision[], INITCOND = ''{0,0,0,0,0,0}'',
                      FINALFUNC = pg_catalog.%s, COMBINEFUNC = pg_catalog.float8_regr_combine, PARALLEL = SAFE)',
                   f.name, f.final);
  END LOOP;
END $$;
CREATE AGGREGATE sysibm.regr_count(double precision, double precision) (
  SFUNC = pg_catalog.int8inc_float8_float8, STYPE = bigint, INITCOND = '0', FINALFUNC = pg_catalog.int4,
  COMBINEFUNC = pg_catalog.int8pl, PARALLEL = SAFE);
CREATE FUNCTION sysibm.db2_median_add(s double precision[], x double precision) RETURNS double precision[]
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT array_append(s, x) $$;
CREATE FUNCTION sysibm.db2_median(s double precision[]) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY x) FROM unnest(s) x $$;
CREATE AGGREGATE sysibm.median(double precision) (
  SFUNC = sysibm.db2_median_add, STYPE = double precision[], INITCOND = '{}', FINALFUNC = sysibm.db2_median,
  COMBINEFUNC = pg_catalog.array_cat, PARALLEL = SAFE);
CREATE FUNCTION sysibm.db2_any_value(s anyelement, x anyelement) RETURNS anyelement
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT s $$;
CREATE AGGREGATE sysibm.any_value(anyelement) (
  SFUNC = sysibm.db2_any_value, STYPE = anyelement, COMBINEFUNC = sysibm.db2_any_value, PARALLEL = SAFE);

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
-- DECODE(e, search, result, ...) is a CASE the front end writes
-- (rewrite/builtins.py); of two arguments, PostgreSQL's decode(bytea, text)
-- under the name, it is SQL0170, as on the host.
CREATE FUNCTION sysibm.decode(a text, b text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42605', MESSAGE = 'SQL0170 Number of arguments for function DECODE not valid.';
END $$;
GRANT EXECUTE ON FUNCTION sysibm.decode(text, text) TO PUBLIC;
