-- The DB2 for i casting functions: CHAR, VARCHAR, DECIMAL/DEC, INTEGER/INT,
-- SMALLINT, BIGINT, DOUBLE/FLOAT, REAL, DATE, TIME and TIMESTAMP with their DB2
-- arguments and the host's string forms of dates, times and timestamps.
-- Their names are type names to PostgreSQL's grammar (char(10), time(0)), so the
-- dialect front end sends them qualified (sysibm.char( ...) where an expression
-- stands (values/expressions.py). A value that is no valid number or date, time or
-- timestamp fails as the host's do: SQLSTATE 22P02 (SQL0420) or 22007 (SQL0181).
-- Every RAISE of these functions gives the host's message id and text itself
-- (SQL0181, SQL0406, SQL0171 ...), which the front end passes on as it is: the
-- front end's SQL0438 is for a routine's own SIGNAL and RESIGNAL only.

-- The string forms of the host ----------------------------------------------
-- Each reader takes the host's forms, then whatever PostgreSQL's own input
-- takes (a time with a fraction, as TIME '13:05:00.25' gives one); a string
-- neither reads fails with SQLSTATE 22007 or 22008 (SQL0181).

-- A timestamp string: yyyy-mm-dd-hh.mm.ss[.ffffff] (the host's own), yyyy-mm-dd
-- hh:mm:ss[.ffffff] (ISO SQL, also with T), yyyymmddhhmmss, or a date string
-- (midnight). Up to twelve fraction digits; PostgreSQL keeps six.
CREATE FUNCTION sysibm.db2_timestamp_text(s text) RETURNS timestamp
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  m pg_catalog.text[];
BEGIN
  m := regexp_match(s, '^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:-|\s+|T)(\d{1,2})[.:](\d{1,2})(?:[.:](\d{1,2})(?:[.,](\d{1,12}))?)?\s*$');
  IF m IS NULL THEN
    m := regexp_match(s, '^\s*(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})\s*$');
  END IF;
  IF m IS NOT NULL THEN
    RETURN format('%s-%s-%s %s:%s:%s%s', m[1], m[2], m[3], m[4], m[5], coalesce(m[6], '00'),
                  CASE WHEN m[7] IS NULL THEN '' ELSE '.' || left(m[7], 6) END)::timestamp;
  END IF;
  IF s ~ '^\s*\d{4}-\d{1,2}-\d{1,2}\s*$|^\s*\d{1,2}[/.]\d{1,2}[/.]\d{2}(?:\d{2})?\s*$|^\s*\d{7}\s*$' THEN
    RETURN sysibm.db2_date_text(s)::timestamp;
  END IF;
  -- Any other form as PostgreSQL reads it (fractions of a time, ISO 8601); not one: SQL0181.
  RETURN s::timestamp;
END $$;

-- A date string: yyyy-mm-dd (ISO, JIS), mm/dd/yyyy (USA), dd.mm.yyyy (EUR),
-- mm/dd/yy (the job's date format, years 1940 to 2039), yyyyddd (a day of the
-- year), or a timestamp string (its date).
CREATE FUNCTION sysibm.db2_date_text(s text) RETURNS date
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  m pg_catalog.text[];
  t pg_catalog.text := btrim(s);
BEGIN
  m := regexp_match(t, '^(\d{4})-(\d{1,2})-(\d{1,2})$');
  IF m IS NOT NULL THEN
    RETURN format('%s-%s-%s', m[1], m[2], m[3])::pg_catalog.date;
  END IF;
  m := regexp_match(t, '^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})$');
  IF m IS NOT NULL THEN
    RETURN format('%s-%s-%s', CASE WHEN pg_catalog.length(m[3]) = 4 THEN m[3] WHEN m[3]::int >= 40 THEN '19' || m[3]
                                   ELSE '20' || m[3] END, m[1], m[2])::pg_catalog.date;
  END IF;
  m := regexp_match(t, '^(\d{1,2})\.(\d{1,2})\.(\d{4})$');
  IF m IS NOT NULL THEN
    RETURN format('%s-%s-%s', m[3], m[2], m[1])::pg_catalog.date;
  END IF;
  m := regexp_match(t, '^(\d{4})(\d{3})$');
  IF m IS NOT NULL THEN
    IF m[2]::int NOT BETWEEN 1 AND extract(doy FROM make_date(m[1]::int, 12, 31))::int THEN
      RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'SQL0181 Value in date, time, or timestamp string not valid.';
    END IF;
    RETURN make_date(m[1]::int, 1, 1) + (m[2]::int - 1);
  END IF;
  IF t ~ '^\d{4}-\d{1,2}-\d{1,2}[- T]|^\d{14}$' THEN
    RETURN sysibm.db2_timestamp_text(t)::pg_catalog.date;
  END IF;
  -- Any other form as PostgreSQL reads it (fractions of a time, ISO 8601); not one, or
  -- a date outside the host's 0001-01-01 to 9999-12-31 (year 10000, a year BC): SQL0181.
  IF CAST(s AS pg_catalog.date) NOT BETWEEN CAST('0001-01-01' AS pg_catalog.date) AND CAST('9999-12-31' AS pg_catalog.date) THEN
    RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'SQL0181 Value in date, time, or timestamp string not valid.';
  END IF;
  RETURN s::pg_catalog.date;
END $$;

-- A time string: hh.mm[.ss] (ISO, EUR), hh:mm[:ss] (JIS, the job's), hh[:mm] AM|PM
-- (USA), or a timestamp string (its time).
CREATE FUNCTION sysibm.db2_time_text(s text) RETURNS time
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  m pg_catalog.text[];
  t pg_catalog.text := btrim(s);
BEGIN
  m := regexp_match(t, '^(\d{1,2})[.:](\d{1,2})(?:[.:](\d{1,2}))?$');
  IF m IS NOT NULL THEN
    RETURN format('%s:%s:%s', m[1], m[2], coalesce(m[3], '00'))::time;
  END IF;
  m := regexp_match(t, '^(\d{1,2})(?::(\d{1,2}))?\s*([AaPp])[Mm]$');
  IF m IS NOT NULL THEN
    IF m[1]::int NOT BETWEEN 1 AND 12 THEN
      RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = 'SQL0181 Value in date, time, or timestamp string not valid.';
    END IF;
    RETURN format('%s:%s:00', m[1]::int % 12 + CASE WHEN upper(m[3]) = 'P' THEN 12 ELSE 0 END,
                  coalesce(m[2], '00'))::time;
  END IF;
  IF t ~ '^\d{4}-\d{1,2}-\d{1,2}[- T]|^\d{14}$' THEN
    RETURN sysibm.db2_timestamp_text(t)::time;
  END IF;
  -- Any other form as PostgreSQL reads it (fractions of a time, ISO 8601); not one: SQL0181.
  RETURN s::time;
END $$;

-- A number as text: leading and trailing blanks are no part of it.
CREATE FUNCTION sysibm.db2_number_text(s text) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim(s)::numeric $$;

-- A double as the host writes a floating-point constant: 1.5E0, -1.0E-3.
CREATE FUNCTION sysibm.db2_float_text(x double precision) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN x = 0 THEN '0.0E0' ELSE
      (SELECT m[1] || '.' || coalesce(nullif(rtrim(m[2], '0'), ''), '0') || 'E' || (m[3] || m[4])::int
       FROM regexp_match(btrim(to_char(x, '9.99999999999999EEEE')), '^(-?\d)\.(\d*)e([+-])(\d+)$') AS m) END $$;

-- A date or time in a format the host names (ISO, USA, EUR, JIS, LOCAL); without
-- one (or LOCAL), the job's: MM/DD/YY and HH:MM:SS. PostgreSQL's to_char by
-- its library: these run in their caller's path, where SYSIBM's TO_CHAR (the
-- host's VARCHAR_FORMAT, its own elements) comes first.
CREATE FUNCTION sysibm.db2_date_format(x date, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RETURN pg_catalog.to_char(x, CASE upper(coalesce(f, 'LOCAL')) WHEN 'ISO' THEN 'YYYY-MM-DD'
                               WHEN 'JIS' THEN 'YYYY-MM-DD' WHEN 'USA' THEN 'MM/DD/YYYY' WHEN 'EUR' THEN 'DD.MM.YYYY'
                               WHEN 'LOCAL' THEN 'MM/DD/YY' END);
END $$;
CREATE FUNCTION sysibm.db2_time_format(x time, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RETURN pg_catalog.to_char(x, CASE upper(coalesce(f, 'LOCAL')) WHEN 'ISO' THEN 'HH24.MI.SS'
                               WHEN 'EUR' THEN 'HH24.MI.SS' WHEN 'JIS' THEN 'HH24:MI:SS' WHEN 'USA' THEN 'HH:MI AM'
                               WHEN 'LOCAL' THEN 'HH24:MI:SS' END);
END $$;

-- CHAR: a fixed-length string. A number left-aligned and padded to its type's
-- length (SMALLINT 6, INTEGER 11, BIGINT 20, DOUBLE 24; a DECIMAL with its scale,
-- unpadded: PostgreSQL keeps no precision); a string padded or cut to the length
-- given; a date or time in the job's format or the one named; a timestamp as
-- yyyy-mm-dd-hh.mm.ss.ffffff. NULL gives NULL.
CREATE FUNCTION sysibm.char(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.char(x text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(x, n) $$;
CREATE FUNCTION sysibm.char(x bpchar) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT format('%s', x) $$;
CREATE FUNCTION sysibm.char(x smallint) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(x::text, 6) $$;
CREATE FUNCTION sysibm.char(x integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(x::text, 11) $$;
CREATE FUNCTION sysibm.char(x bigint) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(x::text, 20) $$;
CREATE FUNCTION sysibm.char(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE FUNCTION sysibm.char(x double precision) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(sysibm.db2_float_text(x), 24) $$;
CREATE FUNCTION sysibm.char(x numeric, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT rpad(x::text, n) $$;
CREATE FUNCTION sysibm.char(x date) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_format(x, NULL) $$;
CREATE FUNCTION sysibm.char(x date, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_format(x, f) $$;
CREATE FUNCTION sysibm.char(x time) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_time_format(x, NULL) $$;
CREATE FUNCTION sysibm.char(x time, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_time_format(x, f) $$;
CREATE FUNCTION sysibm.char(x timestamp) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT to_char(x, 'YYYY-MM-DD-HH24.MI.SS.US') $$;
CREATE FUNCTION sysibm.char(x timestamptz) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x::timestamp) $$;
CREATE FUNCTION sysibm.char(x timetz) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x::time) $$;

-- VARCHAR: as CHAR, without padding; a length given cuts a longer string.
CREATE FUNCTION sysibm.varchar(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.varchar(x text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT left(x, n) $$;
CREATE FUNCTION sysibm.varchar(x smallint) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE FUNCTION sysibm.varchar(x integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE FUNCTION sysibm.varchar(x bigint) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE FUNCTION sysibm.varchar(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE FUNCTION sysibm.varchar(x double precision) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_float_text(x) $$;
CREATE FUNCTION sysibm.varchar(x numeric, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT left(x::text, n) $$;
CREATE FUNCTION sysibm.varchar(x date) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_format(x, NULL) $$;
CREATE FUNCTION sysibm.varchar(x date, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_format(x, f) $$;
CREATE FUNCTION sysibm.varchar(x time) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_time_format(x, NULL) $$;
CREATE FUNCTION sysibm.varchar(x time, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_time_format(x, f) $$;
CREATE FUNCTION sysibm.varchar(x timestamp) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT to_char(x, 'YYYY-MM-DD-HH24.MI.SS.US') $$;
CREATE FUNCTION sysibm.varchar(x timestamptz) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.varchar(x::timestamp) $$;
CREATE FUNCTION sysibm.varchar(x timetz) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.varchar(x::time) $$;

-- DECIMAL / DEC (x [, p [, s]]): the value as assigned to a DECIMAL(p, s)
-- column: fraction digits past the scale are cut, not rounded, and a value with
-- more integer digits than p - s fails (SQL0406). Without p: 5 for a SMALLINT,
-- 11 an INTEGER, 19 a BIGINT, else 15; without s: 0.
-- It is the numeric assignment rule's own fitting (sysibm.db2_numeric_fit,
-- 12-numbers.sql) to the type modifier of p and s, which the planner folds into
-- a constant where they are constants: one C call a row, inlined as SUBSTR's
-- (an expression of its own per row cost as much again). A p or s the host
-- does not take fails (SQL0171) by a helper called only then, given the
-- call's arguments so that the planner folds it only where they are
-- constants; a NULL argument gives NULL, as before any check. Neither it nor
-- DECIMAL's forms over it are STRICT, which would keep the planner from
-- inlining them.
CREATE FUNCTION sysibm.db2_decimal_error(x numeric, p integer, s integer) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF x IS NULL OR p IS NULL OR s IS NULL THEN
    RETURN NULL;
  END IF;
  IF p NOT BETWEEN 1 AND 63 OR s NOT BETWEEN 0 AND p THEN
    RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = format('SQL0171 Argument %s of function DECIMAL not valid.',
                                                              CASE WHEN p NOT BETWEEN 1 AND 63 THEN 2 ELSE 3 END);
  END IF;
  RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = 'SQL0406 Conversion error on assignment to column *N.';
END $$;
CREATE FUNCTION sysibm.db2_decimal(x numeric, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sysibm.db2_numeric_fit(x, CASE WHEN p BETWEEN 1 AND 63 AND s BETWEEN 0 AND p THEN p * 65536 + s + 4
                                          ELSE CAST(sysibm.db2_decimal_error(0, p, s) AS integer) END) $$;
CREATE FUNCTION sysibm.decimal(x smallint) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::numeric $$;
CREATE FUNCTION sysibm.decimal(x integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::numeric $$;
CREATE FUNCTION sysibm.decimal(x bigint) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::numeric $$;
CREATE FUNCTION sysibm.decimal(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x, 15, 0) $$;
CREATE FUNCTION sysibm.decimal(x double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x::numeric, 15, 0) $$;
CREATE FUNCTION sysibm.decimal(x text) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(sysibm.db2_number_text(x), 15, 0) $$;
CREATE FUNCTION sysibm.decimal(x bigint, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x, p, 0) $$;
CREATE FUNCTION sysibm.decimal(x numeric, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x, p, 0) $$;
CREATE FUNCTION sysibm.decimal(x double precision, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x::numeric, p, 0) $$;
CREATE FUNCTION sysibm.decimal(x text, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(sysibm.db2_number_text(x), p, 0) $$;
CREATE FUNCTION sysibm.decimal(x bigint, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x, p, s) $$;
CREATE FUNCTION sysibm.decimal(x numeric, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x, p, s) $$;
CREATE FUNCTION sysibm.decimal(x double precision, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(x::numeric, p, s) $$;
CREATE FUNCTION sysibm.decimal(x text, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_decimal(sysibm.db2_number_text(x), p, s) $$;
-- DEC is DECIMAL. ZONED (x [, p [, s]]) is the host's zoned decimal NUMERIC(p, s)
-- of the same value, fitted as DECIMAL fits it (PostgreSQL keeps one kind of
-- decimal, so the result is a DECIMAL here). Each form over DECIMAL's, inlined
-- as they are.
DO $$
DECLARE
  f record;
  n text;
BEGIN
  FOR f IN SELECT pg_catalog.pg_get_function_arguments(p.oid) AS args,
                  pg_catalog.array_to_string(ARRAY(SELECT a FROM pg_catalog.unnest(p.proargnames) a), ', ') AS names
           FROM pg_catalog.pg_proc p
           WHERE p.pronamespace = 'sysibm'::pg_catalog.regnamespace AND p.proname = 'decimal' LOOP
    FOREACH n IN ARRAY ARRAY['dec', 'zoned'] LOOP
      EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.%s(%s) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE
                                   AS $f$ SELECT sysibm.decimal(%s) $f$', n, f.args, f.names);
    END LOOP;
  END LOOP;
END $$;

-- INTEGER / INT, SMALLINT, BIGINT: the value as assigned to a column of the
-- type, by the numeric assignment rule's casts (12-numbers.sql): the fraction
-- cut; a string read as the number it writes; a value out of the type's range
-- fails (SQL0802).
DO $$
DECLARE
  f record;
  a text;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('integer', 'integer'), ('int', 'integer'), ('smallint', 'smallint'),
                                 ('bigint', 'bigint')) v(name, type) LOOP
    FOREACH a IN ARRAY ARRAY['bigint', 'numeric', 'double precision', 'text'] LOOP
      EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.%1$I(x %2$s) RETURNS %3$s LANGUAGE sql IMMUTABLE STRICT
                                   PARALLEL SAFE AS $f$ SELECT CAST(x AS %3$s) $f$', f.name, a, f.type);
    END LOOP;
  END LOOP;
END $$;

-- DOUBLE / FLOAT, REAL.
CREATE FUNCTION sysibm.double(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.double(x text) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim(x)::double precision $$;
CREATE FUNCTION sysibm.float(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.float(x text) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim(x)::double precision $$;
CREATE FUNCTION sysibm.real(x double precision) RETURNS real
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::real $$;
CREATE FUNCTION sysibm.real(x text) RETURNS real
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT btrim(x)::real $$;

-- DATE: of a date, a timestamp (its date), a date or timestamp string, or a
-- number n (the n-th day from 0001-01-01 on).
CREATE FUNCTION sysibm.date(x date) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.date(x timestamp) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::date $$;
CREATE FUNCTION sysibm.date(x timestamptz) RETURNS date
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT x::date $$;
CREATE FUNCTION sysibm.date(x text) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_text(x) $$;
CREATE FUNCTION sysibm.date(x bigint) RETURNS date
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  IF x NOT BETWEEN 1 AND 3652059 THEN
    RAISE EXCEPTION USING ERRCODE = '22008', MESSAGE = 'SQL0171 Argument 1 of function DATE not valid.';
  END IF;
  RETURN pg_catalog.date '0001-01-01' + (x - 1)::integer;
END $$;

-- The host's TIME has whole seconds: a fraction a value brings (a timestamp's,
-- a string's) is cut off, never rounded up to the next second (10:11:12.987 is
-- 10:11:12). The front end gives a TIME column, variable or CAST the type
-- time(0), and PostgreSQL fits a value to time(n) through the cast of time to
-- time, which rounds: this function takes that cast's place, cutting to n
-- digits instead. It is the stand-in's own cluster, so every time(n) reads so.
-- 24:00:00, the host's end of the day, has no fraction to cut and stays as it
-- is: time less an interval counts modulo a day, which would make it 00:00:00.
-- In C (ext/db2_fit.c): it runs for every value stored; in SQL it was planned
-- again at each call from a statement PostgreSQL does not inline it in.
CREATE FUNCTION sysibm.db2_time_scale(t time, p integer) RETURNS time
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_time_scale';
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_time_scale(time, integer)'::pg_catalog.regprocedure
WHERE castsource = 'time'::pg_catalog.regtype AND casttarget = 'time'::pg_catalog.regtype;

-- A TIMESTAMP(n) likewise keeps n fraction digits, the rest cut off (IBM's
-- "Datetime assignments": "the excess digits are truncated"), where
-- PostgreSQL's cast of timestamp to timestamp(n) rounds (03:04:05.678 given a
-- TIMESTAMP(0) is 03:04:05, not 03:04:06).
CREATE FUNCTION sysibm.db2_timestamp_scale(t timestamp, p integer) RETURNS timestamp
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_timestamp_scale';
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_timestamp_scale(timestamp, integer)'::pg_catalog.regprocedure
WHERE castsource = 'timestamp'::pg_catalog.regtype AND casttarget = 'timestamp'::pg_catalog.regtype;

-- A CHAR value given a VARCHAR keeps its blanks (IBM's "String assignments":
-- a CHAR(10) 'AB' stored in a VARCHAR(20) has LENGTH 10), where PostgreSQL's
-- cast of character to text and varchar takes them off. PostgreSQL takes one
-- cast for every such conversion, so this is the rule's one place, as the
-- numeric assignment's casts are (12-numbers.sql): INSERT VALUES and INSERT
-- ... SELECT, UPDATE, MERGE, SELECT, VALUES and FETCH INTO and SET of a
-- variable, a routine's parameter and result, a global variable, CAST and
-- VARCHAR. The function keeps the blanks in code that reads the host's
-- names first (a user's statement, view, routine), and takes them off in the
-- stand-in's own, as PostgreSQL's (ext/db2_fit.c).
CREATE FUNCTION sysibm.db2_bpchar_text(x character) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_bpchar_text';
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_bpchar_text(character)'::pg_catalog.regprocedure
WHERE castsource = 'character'::pg_catalog.regtype
  AND casttarget IN ('text'::pg_catalog.regtype, 'character varying'::pg_catalog.regtype);

-- TIME: of a time, a timestamp (its time), or a time or timestamp string, in
-- whole seconds.
CREATE FUNCTION sysibm.time(x time) RETURNS time
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::time(0) $$;
CREATE FUNCTION sysibm.time(x timestamp) RETURNS time
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::time(0) $$;
CREATE FUNCTION sysibm.time(x timestamptz) RETURNS time
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT x::time(0) $$;
CREATE FUNCTION sysibm.time(x timetz) RETURNS time
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::time(0) $$;
CREATE FUNCTION sysibm.time(x text) RETURNS time
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_time_text(x)::time(0) $$;

-- TIMESTAMP: of a timestamp, a date (midnight), a timestamp or date string; of a
-- date and a time (each a value or a string); or of a timestamp and the digits
-- of its fraction to keep (0 to 6 here).
CREATE FUNCTION sysibm.timestamp(x timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.timestamp(x date) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::timestamp $$;
CREATE FUNCTION sysibm.timestamp(x timestamptz) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT x::timestamp $$;
CREATE FUNCTION sysibm.timestamp(x text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_timestamp_text(x) $$;
CREATE FUNCTION sysibm.timestamp(d date, t time) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT d + t $$;
CREATE FUNCTION sysibm.timestamp(d text, t text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_text(d) + sysibm.db2_time_text(t) $$;
CREATE FUNCTION sysibm.timestamp(d date, t text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT d + sysibm.db2_time_text(t) $$;
CREATE FUNCTION sysibm.timestamp(d text, t time) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_date_text(d) + t $$;
CREATE FUNCTION sysibm.timestamp(x timestamp, p integer) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT date_trunc('second', x) + trunc(extract(microseconds FROM x)::numeric % 1000000 / 10 ^ (6 - least(p, 6)))
           * 10 ^ (6 - least(p, 6)) * interval '1 microsecond' $$;
CREATE FUNCTION sysibm.timestamp(x text, p integer) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.timestamp(sysibm.db2_timestamp_text(x), p) $$;

-- A string a VARCHAR or CHAR holds (a variable's, a parameter's, a column's)
-- given a DATE, TIME or TIMESTAMP is read in the host's forms, as its string
-- constants are (13-strings.sql), where PostgreSQL's input reads none of the
-- dotted ones ('13.05.09', '14.12.2026'): PostgreSQL's assignment (and CAST)
-- of such a string is these readers. A text (the stand-in's own code's) keeps
-- PostgreSQL's input.
DO $$
DECLARE
  c record;
BEGIN
  FOR c IN SELECT * FROM (VALUES ('varchar', 'character varying'), ('bpchar', 'character')) s(name, source),
                         (VALUES ('date'), ('time'), ('timestamp')) t(target) LOOP
    EXECUTE pg_catalog.format('CREATE FUNCTION sysibm.db2_%1$s_%3$s(x %2$s) RETURNS %3$s
                                 LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT sysibm.db2_%3$s_text(x) $f$',
                              c.name, c.source, c.target);
    EXECUTE pg_catalog.format('CREATE CAST (%2$s AS %3$s) WITH FUNCTION sysibm.db2_%1$s_%3$s(%2$s) AS ASSIGNMENT',
                              c.name, c.source, c.target);
  END LOOP;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- CONCAT(a, b): a || b, NULL when either is (PostgreSQL's concat() skips NULLs).
-- The infix CONCAT is || to the front end.
CREATE FUNCTION sysibm.concat(a text, b text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a || b $$;

-- VARCHAR of a CHAR keeps its blanks: 60-strings.sql.
-- CHAR(decimal, c): the digits with c as the decimal separator (a single character
-- other than a digit, a blank, + or -). A date format after a number: SQL0171.
CREATE FUNCTION sysibm.char(x numeric, c text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  IF pg_catalog.length(c) <> 1 OR c ~ '[0-9 +-]' THEN
    RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = 'SQL0171 Argument 2 of function CHAR not valid.';
  END IF;
  RETURN pg_catalog.replace(x::pg_catalog.text, '.', c);
END $$;
-- CHAR(timestamp, ISO|USA|EUR|JIS|LOCAL): the host's one form of a timestamp.
CREATE FUNCTION sysibm.char(x timestamp, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x) $$;
CREATE FUNCTION sysibm.char(x timestamptz, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x::timestamp) $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
