-- The host's date and time functions and its labeled durations, over the
-- casting functions' readers of its date, time and timestamp strings
-- (13-casts.sql); DATE - DATE and the other date and time arithmetic is in
-- 14-datetime.sql.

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
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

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
