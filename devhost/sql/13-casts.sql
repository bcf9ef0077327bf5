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
    RETURN format('%s-%s-%s', CASE WHEN length(m[3]) = 4 THEN m[3] WHEN m[3]::int >= 40 THEN '19' || m[3]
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
-- one (or LOCAL), the job's: MM/DD/YY and HH:MM:SS.
CREATE FUNCTION sysibm.db2_date_format(x date, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RETURN to_char(x, CASE upper(coalesce(f, 'LOCAL')) WHEN 'ISO' THEN 'YYYY-MM-DD' WHEN 'JIS' THEN 'YYYY-MM-DD'
                    WHEN 'USA' THEN 'MM/DD/YYYY' WHEN 'EUR' THEN 'DD.MM.YYYY' WHEN 'LOCAL' THEN 'MM/DD/YY' END);
END $$;
CREATE FUNCTION sysibm.db2_time_format(x time, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RETURN to_char(x, CASE upper(coalesce(f, 'LOCAL')) WHEN 'ISO' THEN 'HH24.MI.SS' WHEN 'EUR' THEN 'HH24.MI.SS'
                    WHEN 'JIS' THEN 'HH24:MI:SS' WHEN 'USA' THEN 'HH:MI AM' WHEN 'LOCAL' THEN 'HH24:MI:SS' END);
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
-- The check is an expression the planner inlines, as SUBSTR's: a PL/pgSQL
-- body called for every row cost a third more. The failure is raised by a
-- helper called only where one is certain, given the call's arguments so that
-- the planner never folds it where x is a column; a NULL argument gives NULL,
-- as before any check. Neither it nor DECIMAL's forms over it are STRICT, which
-- would keep the planner from inlining them.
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
    SELECT CASE WHEN p NOT BETWEEN 1 AND 63 OR s NOT BETWEEN 0 AND p OR abs(trunc(x)) >= 10::numeric ^ (p - s)
                THEN sysibm.db2_decimal_error(x, p, s) ELSE trunc(x, s) END $$;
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
-- DEC is DECIMAL.
CREATE FUNCTION sysibm.dec(x smallint) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x bigint) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x double precision) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x text) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x) $$;
CREATE FUNCTION sysibm.dec(x bigint, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p) $$;
CREATE FUNCTION sysibm.dec(x numeric, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p) $$;
CREATE FUNCTION sysibm.dec(x double precision, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p) $$;
CREATE FUNCTION sysibm.dec(x text, p integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p) $$;
CREATE FUNCTION sysibm.dec(x bigint, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p, s) $$;
CREATE FUNCTION sysibm.dec(x numeric, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p, s) $$;
CREATE FUNCTION sysibm.dec(x double precision, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p, s) $$;
CREATE FUNCTION sysibm.dec(x text, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.decimal(x, p, s) $$;

-- INTEGER / INT, SMALLINT, BIGINT: the fraction cut; a string is read as a
-- number; a value out of the type's range fails (SQL0802).
CREATE FUNCTION sysibm.integer(x bigint) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::integer $$;
CREATE FUNCTION sysibm.integer(x numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::integer $$;
CREATE FUNCTION sysibm.integer(x double precision) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::integer $$;
CREATE FUNCTION sysibm.integer(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(sysibm.db2_number_text(x))::integer $$;
CREATE FUNCTION sysibm.int(x bigint) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::integer $$;
CREATE FUNCTION sysibm.int(x numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::integer $$;
CREATE FUNCTION sysibm.int(x double precision) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::integer $$;
CREATE FUNCTION sysibm.int(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(sysibm.db2_number_text(x))::integer $$;
CREATE FUNCTION sysibm.smallint(x bigint) RETURNS smallint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::smallint $$;
CREATE FUNCTION sysibm.smallint(x numeric) RETURNS smallint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::smallint $$;
CREATE FUNCTION sysibm.smallint(x double precision) RETURNS smallint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::smallint $$;
CREATE FUNCTION sysibm.smallint(x text) RETURNS smallint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(sysibm.db2_number_text(x))::smallint $$;
CREATE FUNCTION sysibm.bigint(x bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::bigint $$;
CREATE FUNCTION sysibm.bigint(x numeric) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::bigint $$;
CREATE FUNCTION sysibm.bigint(x double precision) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(x)::bigint $$;
CREATE FUNCTION sysibm.bigint(x text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(sysibm.db2_number_text(x))::bigint $$;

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
CREATE FUNCTION sysibm.db2_time_scale(t time, p integer) RETURNS time
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN p < 0 OR p >= 6 OR t = time '24:00:00' THEN t
                ELSE t - pg_catalog.make_interval(secs => (pg_catalog.date_part('microseconds', t)::bigint
                                                          % (10 ^ (6 - p))::bigint) / 1000000.0) END $$;
UPDATE pg_catalog.pg_cast SET castfunc = 'sysibm.db2_time_scale(time, integer)'::pg_catalog.regprocedure
WHERE castsource = 'time'::pg_catalog.regtype AND casttarget = 'time'::pg_catalog.regtype;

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

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- CONCAT(a, b): a || b, NULL when either is (PostgreSQL's concat() skips NULLs).
-- The infix CONCAT is || to the front end.
CREATE FUNCTION sysibm.concat(a text, b text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a || b $$;

-- JSON_OBJECT's text as the host writes it: no blanks between the parts, the
-- keys in the order written (json_build_object writes {"k" : v}).
CREATE FUNCTION sysibm.db2_json_text(j json) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  CASE json_typeof(j)
    WHEN 'object' THEN
      RETURN '{' || coalesce((SELECT string_agg(to_json(e.key)::pg_catalog.text || ':' || sysibm.db2_json_text(e.value), ','
                                                ORDER BY e.n)
                              FROM json_each(j) WITH ORDINALITY AS e(key, value, n)), '') || '}';
    WHEN 'array' THEN
      RETURN '[' || coalesce((SELECT string_agg(sysibm.db2_json_text(e.value), ',' ORDER BY e.n)
                              FROM json_array_elements(j) WITH ORDINALITY AS e(value, n)), '') || ']';
    ELSE
      RETURN j::pg_catalog.text;
  END CASE;
END $$;

-- The job's path as the front end holds it (PostgreSQL's search_path): the
-- default schema first (CURRENT SCHEMA, where unqualified tables are found and
-- made), then the SQL path, where the host finds unqualified functions,
-- procedures and types, ending with the tail every path here ends with
-- (qsys.path_tail: SYSIBM before pg_catalog, its date and time arithmetic,
-- 14-datetime.sql, is the host's; the job's pg_temp named last, so that no
-- QTEMP file is taken for a type). The default schema is written again in the
-- path where the path names it too: SET SCHEMA replaces the first name only,
-- and a library the path names must stay on it when the schema moves on.
-- A job starts with its user's own library as both (10-base.sql).
-- The names of a path as PostgreSQL reads them: a delimited name as written,
-- an ordinary one folded, "$user" kept as the word.
CREATE FUNCTION qsys.path_names(p_path text) RETURNS text[]
  LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(pg_catalog.array_agg(
           CASE WHEN pg_catalog.left(m.part[1], 1) OPERATOR(pg_catalog.=) '"'
                THEN pg_catalog.replace(pg_catalog.substr(m.part[1], 2, pg_catalog.length(m.part[1]) OPERATOR(pg_catalog.-) 2),
                                        '""', '"')
                ELSE pg_catalog.lower(m.part[1]) END ORDER BY m.n), ARRAY[]::pg_catalog.text[])
  FROM pg_catalog.regexp_matches(p_path, '("(?:[^"]|"")*"|[^,[:space:]]+)', 'g') WITH ORDINALITY AS m(part, n) $$;

-- The path text of a default schema and an SQL path: each name of the path
-- once, then the tail's names it lacks.
CREATE FUNCTION qsys.job_path(p_schema text, p_path text[]) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
  SELECT pg_catalog.quote_ident(p_schema) OPERATOR(pg_catalog.||) coalesce(
           (SELECT pg_catalog.string_agg(', ' OPERATOR(pg_catalog.||) pg_catalog.quote_ident(d.s), '' ORDER BY d.n)
            FROM (SELECT u.s, pg_catalog.min(u.n) AS n
                  FROM pg_catalog.unnest(p_path OPERATOR(pg_catalog.||) qsys.path_tail()) WITH ORDINALITY AS u(s, n)
                  WHERE u.s IS NOT NULL GROUP BY u.s) d), '') $$;

-- SET SCHEMA: the path p_path (the job's) with the library p_schema (None:
-- the user's own) as its default schema, its SQL path as it was. The front
-- end sets it (pg_catalog.set_config) in the caller's own statement.
CREATE FUNCTION qsys.schema_path(p_schema text, p_path text) RETURNS text
  LANGUAGE sql STABLE AS $$
  SELECT qsys.job_path(coalesce(p_schema, pg_catalog.lower(session_user::pg_catalog.text)),
                       (qsys.path_names(p_path))[2:]) $$;
GRANT EXECUTE ON FUNCTION qsys.path_names(text), qsys.job_path(text, text[]), qsys.schema_path(text, text) TO PUBLIC;

-- SET PATH: the schemas named, after the default schema, which stays.
-- It runs in the caller's path (a path of its own would be put back when it
-- returns), so every call it makes and every type it declares names
-- pg_catalog: a function planted in a library on the caller's path must not be
-- what it runs, and the user's own table TEXT not the type of its variables.
CREATE FUNCTION qsys.set_path(names text[]) RETURNS text
  LANGUAGE plpgsql AS $$
BEGIN
  RETURN pg_catalog.set_config('search_path',
    qsys.job_path(coalesce((qsys.path_names(pg_catalog.current_setting('search_path')))[1],
                           pg_catalog.lower(session_user::pg_catalog.text)), names), false);
END $$;

-- CURRENT PATH (sysibm.db2_current_path) is in 21-catalog-views.sql, beside a
-- routine's SQL path, in the one form the host gives both.
GRANT EXECUTE ON FUNCTION qsys.set_path(text[]) TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- A string in the host's own timestamp form (yyyy-mm-dd-hh.mm.ss[.ffffff]),
-- which PostgreSQL's timestamp input does not read. The front end gives such a
-- literal this type: a text (the string as written) where a string is wanted,
-- converted where a timestamp is (a TIMESTAMP column compared or assigned, and
-- beside a timestamp in CASE, COALESCE and UNION: its type category is a
-- timestamp's).
-- Its input and output are text's own.
CREATE TYPE sysibm.db2_timestamp_string;
CREATE FUNCTION sysibm.db2_timestamp_string_in(cstring) RETURNS sysibm.db2_timestamp_string
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textin';
CREATE FUNCTION sysibm.db2_timestamp_string_out(sysibm.db2_timestamp_string) RETURNS cstring
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textout';
CREATE FUNCTION sysibm.db2_timestamp_string_recv(internal) RETURNS sysibm.db2_timestamp_string
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textrecv';
CREATE FUNCTION sysibm.db2_timestamp_string_send(sysibm.db2_timestamp_string) RETURNS bytea
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textsend';
CREATE TYPE sysibm.db2_timestamp_string (
  INPUT = sysibm.db2_timestamp_string_in, OUTPUT = sysibm.db2_timestamp_string_out,
  RECEIVE = sysibm.db2_timestamp_string_recv, SEND = sysibm.db2_timestamp_string_send,
  LIKE = text, CATEGORY = 'D', COLLATABLE = true);
CREATE CAST (sysibm.db2_timestamp_string AS text) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (sysibm.db2_timestamp_string AS varchar) WITHOUT FUNCTION AS IMPLICIT;
CREATE FUNCTION sysibm.db2_timestamp_string_value(s sysibm.db2_timestamp_string) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_timestamp_text(s::text) $$;
CREATE CAST (sysibm.db2_timestamp_string AS timestamp)
  WITH FUNCTION sysibm.db2_timestamp_string_value(sysibm.db2_timestamp_string) AS IMPLICIT;
-- Concatenated, it is the text it is (a timestamp's category would make || ambiguous).
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a sysibm.db2_timestamp_string, b sysibm.db2_timestamp_string) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_timestamp_string, RIGHTARG = sysibm.db2_timestamp_string, FUNCTION = sysibm.db2_timestamp_string_concat);
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a sysibm.db2_timestamp_string, b text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_timestamp_string, RIGHTARG = text, FUNCTION = sysibm.db2_timestamp_string_concat);
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a text, b sysibm.db2_timestamp_string) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = text, RIGHTARG = sysibm.db2_timestamp_string, FUNCTION = sysibm.db2_timestamp_string_concat);
GRANT USAGE ON TYPE sysibm.db2_timestamp_string TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- CONCAT and || of a CHAR value keep its blanks: 60-strings.sql.

-- A string in the host's EUR date form (dd.mm.yyyy) or ISO/EUR time form
-- (hh.mm.ss), which PostgreSQL's input does not read: the front end gives such
-- a literal one of these types, made as sysibm.db2_timestamp_string is (a text
-- where a string is wanted, a date or time where one is).
DO $$
DECLARE
  k record;
BEGIN
  FOR k IN SELECT * FROM (VALUES ('date', 'date', 'sysibm.db2_date_text'), ('time', 'time', 'sysibm.db2_time_text'))
                         AS v(kind, target, reader) LOOP
    EXECUTE format('CREATE TYPE sysibm.db2_%s_string', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_in(cstring) RETURNS sysibm.db2_%1$s_string
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textin''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_out(sysibm.db2_%1$s_string) RETURNS cstring
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textout''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_recv(internal) RETURNS sysibm.db2_%1$s_string
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textrecv''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_send(sysibm.db2_%1$s_string) RETURNS bytea
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textsend''', k.kind);
    EXECUTE format('CREATE TYPE sysibm.db2_%1$s_string (INPUT = sysibm.db2_%1$s_string_in,
                      OUTPUT = sysibm.db2_%1$s_string_out, RECEIVE = sysibm.db2_%1$s_string_recv,
                      SEND = sysibm.db2_%1$s_string_send, LIKE = text, CATEGORY = ''D'', COLLATABLE = true)', k.kind);
    EXECUTE format('CREATE CAST (sysibm.db2_%s_string AS text) WITHOUT FUNCTION AS IMPLICIT', k.kind);
    EXECUTE format('CREATE CAST (sysibm.db2_%s_string AS varchar) WITHOUT FUNCTION AS IMPLICIT', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_value(s sysibm.db2_%1$s_string) RETURNS %2$s
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT %3$s(s::text) $f$',
                   k.kind, k.target, k.reader);
    EXECUTE format('CREATE CAST (sysibm.db2_%1$s_string AS %2$s)
                      WITH FUNCTION sysibm.db2_%1$s_string_value(sysibm.db2_%1$s_string) AS IMPLICIT', k.kind, k.target);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a sysibm.db2_%1$s_string, b sysibm.db2_%1$s_string)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a::text || b::text $f$', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a sysibm.db2_%1$s_string, b text)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a::text || b $f$', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a text, b sysibm.db2_%1$s_string)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a || b::text $f$', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_%1$s_string, RIGHTARG = sysibm.db2_%1$s_string,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_%1$s_string, RIGHTARG = text,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = text, RIGHTARG = sysibm.db2_%1$s_string,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('GRANT USAGE ON TYPE sysibm.db2_%s_string TO PUBLIC', k.kind);
  END LOOP;
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- VARCHAR of a CHAR keeps its blanks: 60-strings.sql.
-- CHAR(decimal, c): the digits with c as the decimal separator (a single character
-- other than a digit, a blank, + or -). A date format after a number: SQL0171.
CREATE FUNCTION sysibm.char(x numeric, c text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  IF length(c) <> 1 OR c ~ '[0-9 +-]' THEN
    RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = 'SQL0171 Argument 2 of function CHAR not valid.';
  END IF;
  RETURN replace(x::pg_catalog.text, '.', c);
END $$;
-- CHAR(timestamp, ISO|USA|EUR|JIS|LOCAL): the host's one form of a timestamp.
CREATE FUNCTION sysibm.char(x timestamp, f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x) $$;
CREATE FUNCTION sysibm.char(x timestamptz, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.char(x::timestamp) $$;

-- The date and time functions of the host. Each takes a date, time or
-- timestamp as the function's kind needs, or a string in the host's forms
-- (read as DATE(), TIME() and TIMESTAMP() read it: a timestamp string where
-- the function takes a timestamp, else a date or time string).
CREATE FUNCTION sysibm.db2_ts_text(s text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN s ~ '^\s*\d{1,2}[.:]\d{1,2}([.:]\d{1,2})?\s*([AaPp][Mm])?\s*$'
                THEN date '0001-01-01' + sysibm.db2_time_text(s) ELSE sysibm.db2_timestamp_text(s) END $$;
DO $$
DECLARE
  f record;
  t text;
BEGIN
  -- name, the value's part (PostgreSQL's EXTRACT field or an expression of x), the kinds it takes.
  FOR f IN SELECT * FROM (VALUES
      ('year', 'extract(year FROM x)::integer', 'dt'), ('month', 'extract(month FROM x)::integer', 'dt'),
      ('day', 'extract(day FROM x)::integer', 'dt'), ('quarter', 'extract(quarter FROM x)::integer', 'dt'),
      ('dayofweek', '(extract(dow FROM x) + 1)::integer', 'dt'), ('dayofweek_iso', 'extract(isodow FROM x)::integer', 'dt'),
      ('dayofyear', 'extract(doy FROM x)::integer', 'dt'), ('week_iso', 'extract(week FROM x)::integer', 'dt'),
      -- WEEK: weeks begin on Sunday and week 1 holds January 1: the days before x in its
      -- year and the weekdays before January 1 in whole weeks (integer division).
      ('week', '(extract(doy FROM x)::integer - 1 + extract(dow FROM date_trunc(''year'', x))::integer) / 7 + 1', 'dt'),
      ('dayname', 'to_char(x, ''FMDay'')', 'dt'), ('monthname', 'to_char(x, ''FMMonth'')', 'dt'),
      ('hour', 'extract(hour FROM x)::integer', 'tt'), ('minute', 'extract(minute FROM x)::integer', 'tt'),
      ('second', 'trunc(extract(second FROM x))::integer', 'tt'),
      ('microsecond', '(extract(microseconds FROM x)::integer % 1000000)', 'tt'),
      ('midnight_seconds', 'trunc(extract(epoch FROM x::time))::integer', 'tt')) AS v(name, part, kinds) LOOP
    FOREACH t IN ARRAY CASE f.kinds WHEN 'dt' THEN ARRAY['date', 'timestamp'] ELSE ARRAY['time', 'timestamp'] END LOOP
      EXECUTE format('CREATE FUNCTION sysibm.%s(x %s) RETURNS %s LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                        AS $f$ SELECT %s $f$', f.name, t, CASE WHEN f.name LIKE '%name' THEN 'text' ELSE 'integer' END,
                     f.part);
    END LOOP;
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timestamptz) RETURNS %2$s LANGUAGE sql STABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(x::timestamp) $f$', f.name,
                   CASE WHEN f.name LIKE '%name' THEN 'text' ELSE 'integer' END);
    IF f.kinds = 'tt' THEN
      -- A time string is read as a time: 24.00.00, the end of the day, is
      -- hour 24 and 86400 seconds, not the next day's midnight.
      EXECUTE format('CREATE FUNCTION sysibm.%1$s(x text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                        AS $f$ SELECT CASE WHEN x ~ ''^\s*\d{1,2}[.:]\d{1,2}([.:]\d{1,2})?\s*$''
                                           THEN sysibm.%1$s(sysibm.db2_time_text(x))
                                           ELSE sysibm.%1$s(sysibm.db2_ts_text(x)) END $f$', f.name);
    ELSE
      EXECUTE format('CREATE FUNCTION sysibm.%1$s(x text) RETURNS %2$s LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                        AS $f$ SELECT sysibm.%1$s(sysibm.db2_ts_text(x)) $f$', f.name,
                     CASE WHEN f.name LIKE '%name' THEN 'text' ELSE 'integer' END);
    END IF;
    IF f.kinds = 'tt' THEN
      EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timetz) RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                        AS $f$ SELECT sysibm.%1$s(x::time) $f$', f.name);
    END IF;
  END LOOP;
END $$;
CREATE FUNCTION sysibm.days(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.days(sysibm.db2_ts_text(x)) $$;
CREATE FUNCTION sysibm.days(x timestamptz) RETURNS integer
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.days(x::timestamp) $$;
-- LAST_DAY: the last day of the value's month (a timestamp keeps its time).
CREATE FUNCTION sysibm.last_day(x date) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT (date_trunc('month', x) + interval '1 month - 1 day')::date $$;
CREATE FUNCTION sysibm.last_day(x timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.last_day(x::date) + x::time $$;
CREATE FUNCTION sysibm.last_day(x timestamptz) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.last_day(x::timestamp) $$;
CREATE FUNCTION sysibm.last_day(x text) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.last_day(sysibm.db2_date_text(x)) $$;
-- ADD_MONTHS: n months on; the last day of a month, or a day the new month
-- lacks, gives the new month's last day.
CREATE FUNCTION sysibm.add_months(x date, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT (CASE WHEN x = sysibm.last_day(x) THEN sysibm.last_day((x + make_interval(months => n))::date)
                 ELSE (x + make_interval(months => n))::date END)::sysibm.db2_date_result::date $$;
CREATE FUNCTION sysibm.add_months(x timestamp, n integer) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x::date, n) + x::time $$;
CREATE FUNCTION sysibm.add_months(x timestamptz, n integer) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x::timestamp, n) $$;
CREATE FUNCTION sysibm.add_months(x text, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(sysibm.db2_date_text(x), n) $$;
-- TIMESTAMP_FORMAT and VARCHAR_FORMAT: the host's format elements are
-- PostgreSQL's, but for NNNNNN and FF without a digit (microseconds, six
-- digits); FF1 to FF6 are PostgreSQL's too (FF3: three digits).
CREATE FUNCTION sysibm.db2_format_elements(f text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT regexp_replace(regexp_replace(f, 'NNNNNN', 'US', 'g'), 'FF(?![1-9])', 'US', 'g') $$;
CREATE FUNCTION sysibm.timestamp_format(s text, f text) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT to_timestamp(s, sysibm.db2_format_elements(f))::timestamp $$;
CREATE FUNCTION sysibm.varchar_format(x timestamp, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT to_char(x, sysibm.db2_format_elements(f)) $$;
CREATE FUNCTION sysibm.varchar_format(x timestamptz, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.varchar_format(x::timestamp, f) $$;
CREATE FUNCTION sysibm.varchar_format(x date, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.varchar_format(x::timestamp, f) $$;
CREATE FUNCTION sysibm.varchar_format(x text, f text) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.varchar_format(sysibm.db2_timestamp_text(x), f) $$;
-- IDENTITY_VAL_LOCAL(): the value the job's most recent insert gave an identity
-- column, NULL before one; NEXT VALUE FOR a sequence and an insert into a table
-- without one leave it as it was. PostgreSQL gives an identity column its
-- value from the column's sequence, so the session's last sequence value
-- (lastval) is that value, unless a sequence came after it:
-- - NEXT VALUE FOR, which the front end writes as sysibm.db2_next_value: it
--   notes IDENTITY_VAL_LOCAL's value first, then draws from
--   sysibm.db2_identity_mark, whose values (-9e18 and below) no identity column
--   reaches, so that lastval() among them means "the value noted";
-- - a sequence of the stand-in's own (its job log), which the user may not
--   read: then the value is the current one of the identity sequence the
--   session has drawn from, if it drew from one only, else the value noted.
CREATE SEQUENCE sysibm.db2_identity_mark AS bigint INCREMENT -1 MINVALUE -9223372036854775807
  MAXVALUE -9000000000000000000 START -9000000000000000000 CACHE 100 CYCLE;
GRANT USAGE ON SEQUENCE sysibm.db2_identity_mark TO PUBLIC;
-- The current value of a sequence in this session, NULL where it has none or
-- the user may not read it, or another job dropped it after the catalog was
-- read (currval then cannot open it).
CREATE FUNCTION sysibm.db2_currval(s regclass) RETURNS bigint
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
BEGIN
  RETURN CASE WHEN s IS NULL THEN pg_catalog.lastval() ELSE pg_catalog.currval(s) END;
EXCEPTION WHEN object_not_in_prerequisite_state OR insufficient_privilege OR undefined_table OR internal_error THEN
  RETURN NULL;
END $$;
CREATE FUNCTION sysibm.identity_val_local() RETURNS numeric
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  v bigint;
  noted numeric := nullif(pg_catalog.current_setting('qsys.identity_val_local', true), '')::numeric;
  drawn bigint[];
BEGIN
  -- Nothing drawn from any sequence in this session: no identity value either,
  -- and no sequence of the database need be looked at.
  BEGIN
    v := pg_catalog.lastval();
  EXCEPTION WHEN object_not_in_prerequisite_state THEN
    RETURN noted;
  WHEN insufficient_privilege THEN
    v := NULL;
  END;
  IF v > -9000000000000000000 THEN
    RETURN v;
  ELSIF v IS NOT NULL THEN
    RETURN noted;
  END IF;
  SELECT pg_catalog.array_agg(c) INTO drawn
  FROM (SELECT sysibm.db2_currval(d.objid::pg_catalog.regclass) AS c
        FROM pg_catalog.pg_depend d
        JOIN pg_catalog.pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
        WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass
          AND d.deptype = 'i' AND a.attidentity <> '') AS x
  WHERE c IS NOT NULL;
  RETURN CASE WHEN pg_catalog.cardinality(drawn) = 1 THEN drawn[1] ELSE noted END;
END $$;
CREATE FUNCTION sysibm.db2_next_value(s regclass) RETURNS bigint
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  noted numeric := sysibm.identity_val_local();
  v bigint := pg_catalog.nextval(s);
BEGIN
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', coalesce(noted::pg_catalog.text, ''), false);
  RETURN v;
END $$;
-- A trigger (and a routine) runs at a level of its own: inside it
-- IDENTITY_VAL_LOCAL is NULL until it inserts a row itself, and the values its
-- own inserts give are not seen after it: the caller's value is back. Its
-- body starts with db2_identity_enter, which gives the caller's value to keep,
-- and ends with db2_identity_leave of that value (both note the value as
-- db2_next_value does, so that the session's last sequence value is a mark).
CREATE FUNCTION sysibm.db2_identity_enter() RETURNS numeric
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  caller numeric := sysibm.identity_val_local();
BEGIN
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', '', false);
  RETURN caller;
END $$;
CREATE FUNCTION sysibm.db2_identity_leave(caller numeric) RETURNS void
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
BEGIN
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', coalesce(caller::pg_catalog.text, ''), false);
END $$;

-- SUBSTR and LEFT as the host reads them: the bounds are the string's length
-- attribute (its declared length), and a length asked for past the end of a
-- shorter value gives the value padded with blanks, so that the substring
-- always exists (SUBSTR(LASTNAME, 1, 5) of 'HAAS' is 'HAAS '). A start
-- below 1 or past the length attribute + 1, or a length below 0 or past
-- what remains of the length attribute, is SQL0138. A CHAR's length
-- attribute is the length it is stored with (the bpchar forms below); a
-- VARCHAR's declared length reaches these forms only where the front end
-- finds the column's table (sysibm.db2_substr, below), else a VARCHAR is
-- read as one long enough for the call (its start and length checked only
-- against 1 and 0). Without a length, a VARCHAR gives the
-- rest of its value (nothing past its end). Each is an SQL function the
-- planner inlines into the query (no STRICT, which would keep it from being
-- inlined); the error is raised by a function of its own, called only for
-- arguments that fail the check. A NULL argument gives NULL, as the host's
-- does, never the error. The error function's arguments are the call's
-- (LEFT's start 1, SUBSTR's missing length 0), so that the planner never
-- folds it into a constant (and raises) where the check depends on a column.
-- Both take the characters asked for and pad past the value's end in one
-- walk over no more of the value than the result reaches (a C function,
-- devhost/ext/db2_substr.c), where PostgreSQL's substr and rpad, or length
-- and substr, walked it twice a row.
CREATE FUNCTION sysibm.db2_substr_padded(s text, start integer, n integer) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_substr_padded';
CREATE FUNCTION sysibm.db2_substr_error(fn text, s text, start integer, n integer) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF s IS NULL OR start IS NULL OR n IS NULL THEN
    RETURN NULL;
  END IF;
  RAISE EXCEPTION USING ERRCODE = '22011', MESSAGE = format('SQL0138 Argument of %s not valid.', fn);
END $$;
CREATE FUNCTION sysibm.substr(s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR n < 0
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, n)
                ELSE sysibm.db2_substr_padded(s, start, n) END $$;
CREATE FUNCTION sysibm.substr(s text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, 0) ELSE pg_catalog.substr(s, start) END $$;
CREATE FUNCTION sysibm.left(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 THEN sysibm.db2_substr_error('LEFT', s, 1, n) ELSE sysibm.db2_substr_padded(s, 1, n) END $$;

-- A labeled duration (n YEARS, MONTHS, DAYS, HOURS, MINUTES, SECONDS,
-- MICROSECONDS) as the front end writes it: sysibm.db2_duration(n, 'DAY').
-- Added to or taken from a date it gives a date, a time a time, a timestamp a
-- timestamp (CURRENT TIMESTAMP and CURRENT TIME too); a unit the value has
-- not (hours on a date, days on a time) is SQL0182.
CREATE TYPE sysibm.db2_duration AS (n numeric, unit text);
CREATE FUNCTION sysibm.db2_duration(n numeric, unit text) RETURNS sysibm.db2_duration
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ROW(n, unit)::sysibm.db2_duration $$;
CREATE FUNCTION sysibm.db2_interval(d sysibm.db2_duration, sign integer, allowed text[]) RETURNS interval
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  IF NOT (d.unit = ANY (allowed)) THEN
    RAISE EXCEPTION USING ERRCODE = '42816', MESSAGE = 'SQL0182 A date, time, or timestamp expression not valid.';
  END IF;
  RETURN sign * CASE d.unit WHEN 'YEAR' THEN make_interval(years => trunc(d.n)::integer)
                            WHEN 'MONTH' THEN make_interval(months => trunc(d.n)::integer)
                            WHEN 'DAY' THEN make_interval(days => trunc(d.n)::integer)
                            WHEN 'HOUR' THEN make_interval(hours => trunc(d.n)::integer)
                            WHEN 'MINUTE' THEN make_interval(mins => trunc(d.n)::integer)
                            WHEN 'SECOND' THEN make_interval(secs => d.n::double precision)
                            ELSE make_interval(secs => trunc(d.n) / 1000000.0) END;
END $$;
DO $$
DECLARE
  k record;
  op record;
BEGIN
  FOR k IN SELECT * FROM (VALUES
      ('date', 'date', '{YEAR,MONTH,DAY}', 'x'), ('timestamp', 'timestamp', '{YEAR,MONTH,DAY,HOUR,MINUTE,SECOND,MICROSECOND}', 'x'),
      ('timestamptz', 'timestamp', '{YEAR,MONTH,DAY,HOUR,MINUTE,SECOND,MICROSECOND}', 'x::timestamp'),
      ('time', 'time', '{HOUR,MINUTE,SECOND}', 'x'), ('timetz', 'time', '{HOUR,MINUTE,SECOND}', 'x::time'))
      AS v(arg, result, units, val) LOOP
    FOR op IN SELECT * FROM (VALUES ('+', 'add', 1), ('-', 'subtract', -1)) AS o(sym, name, sign) LOOP
      EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_duration(x %2$s, d sysibm.db2_duration) RETURNS %3$s
                        LANGUAGE sql %6$s STRICT PARALLEL SAFE
                        AS $f$ SELECT (%4$s + sysibm.db2_interval(d, %5$s, %7$L))::%3$s%8$s $f$',
                     op.name, k.arg, k.result, k.val, op.sign,
                     CASE WHEN k.arg LIKE '%tz' THEN 'STABLE' ELSE 'IMMUTABLE' END, k.units,
                     CASE WHEN k.result = 'time' THEN '' ELSE format('::sysibm.db2_%1$s_result::%1$s', k.result) END);
      EXECUTE format('CREATE OPERATOR sysibm.%1$s (LEFTARG = %2$s, RIGHTARG = sysibm.db2_duration,
                        FUNCTION = sysibm.db2_%3$s_duration)', op.sym, k.arg, op.name);
    END LOOP;
  END LOOP;
END $$;
GRANT USAGE ON TYPE sysibm.db2_duration TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
-- SUBSTR and LEFT of a CHAR count its blanks, as the host's do: the CHAR's text
-- as it is stored (a cast to text would drop them), whose length is the
-- CHAR's length attribute, so the bounds are checked against it; inlined as
-- the others.
CREATE FUNCTION sysibm.substr(s bpchar, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR n < 0 OR n > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s))) - start + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', pg_catalog.textin(pg_catalog.bpcharout(s)), start, n)
                ELSE pg_catalog.substr(pg_catalog.textin(pg_catalog.bpcharout(s)), start, n) END $$;
CREATE FUNCTION sysibm.substr(s bpchar, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s))) + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', pg_catalog.textin(pg_catalog.bpcharout(s)), start, 0)
                ELSE pg_catalog.substr(pg_catalog.textin(pg_catalog.bpcharout(s)), start) END $$;
CREATE FUNCTION sysibm.left(s bpchar, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 OR n > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s)))
                THEN sysibm.db2_substr_error('LEFT', pg_catalog.textin(pg_catalog.bpcharout(s)), 1, n)
                ELSE pg_catalog.left(pg_catalog.textin(pg_catalog.bpcharout(s)), n) END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
-- A VARCHAR's length attribute, which no function sees of its argument
-- (PostgreSQL hands a function the value, not the column's declared length):
-- where SUBSTR or LEFT is given a column, the front end passes the tables the
-- statement names that may hold it and the column's name
-- (sysibm.db2_length_attribute(ARRAY['l.t', ...], 'C')), and the calls below
-- check the start and length against the length it gives as the host does.
-- It gives one where exactly one of the tables has the column (a CHAR or
-- VARCHAR), else NULL (a column of a query, of none or two of them, of another
-- type), and the call is checked as above. A name is read in the caller's
-- path, as the statement reads it, and the length once, when the statement
-- is planned: IMMUTABLE, with constants for arguments, it is folded into a
-- constant, and so are the checks where the call gives constants: a call
-- costs a row what the forms above cost.
CREATE FUNCTION sysibm.db2_length_attribute(tables text[], col text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.count(*) OPERATOR(pg_catalog.=) 1
                THEN pg_catalog.max(CASE WHEN a.atttypid IN ('pg_catalog.varchar'::pg_catalog.regtype,
                                                            'pg_catalog.bpchar'::pg_catalog.regtype)
                                              AND a.atttypmod OPERATOR(pg_catalog.>) 4
                                         THEN a.atttypmod OPERATOR(pg_catalog.-) 4 END) END
    FROM pg_catalog.unnest(tables) AS t(name)
    JOIN pg_catalog.pg_attribute a ON a.attrelid OPERATOR(pg_catalog.=) pg_catalog.to_regclass(t.name)
    WHERE a.attname OPERATOR(pg_catalog.=) (pg_catalog.parse_ident(col))[1]
      AND a.attnum OPERATOR(pg_catalog.>) 0 AND NOT a.attisdropped $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start > len + 1 OR n::bigint + start - 1 > len
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, n) ELSE sysibm.substr(s, start, n) END $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start > len + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, 0) ELSE sysibm.substr(s, start) END $$;
CREATE FUNCTION sysibm.db2_left(len integer, s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n > len THEN sysibm.db2_substr_error('LEFT', s, 1, n) ELSE sysibm.left(s, n) END $$;
-- A CHAR's value is as long as its length attribute: its own forms check it.
CREATE FUNCTION sysibm.db2_substr(len integer, s bpchar, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.substr(s, start, n) $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s bpchar, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.substr(s, start) $$;
CREATE FUNCTION sysibm.db2_left(len integer, s bpchar, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.left(s, n) $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
