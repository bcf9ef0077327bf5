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
      ('dayname', 'pg_catalog.to_char(x, ''FMDay'')', 'dt'), ('monthname', 'pg_catalog.to_char(x, ''FMMonth'')', 'dt'),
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
    SELECT CASE WHEN strpos(f, 'NNNNNN') = 0 AND strpos(f, 'FF') = 0 THEN f
                ELSE regexp_replace(regexp_replace(f, 'NNNNNN', 'US', 'g'), 'FF(?![1-9])', 'US', 'g') END $$;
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
  RETURN sign * CASE d.unit WHEN 'YEAR' THEN make_interval(years => pg_catalog.trunc(d.n)::integer)
                            WHEN 'MONTH' THEN make_interval(months => pg_catalog.trunc(d.n)::integer)
                            WHEN 'DAY' THEN make_interval(days => pg_catalog.trunc(d.n)::integer)
                            WHEN 'HOUR' THEN make_interval(hours => pg_catalog.trunc(d.n)::integer)
                            WHEN 'MINUTE' THEN make_interval(mins => pg_catalog.trunc(d.n)::integer)
                            WHEN 'SECOND' THEN make_interval(secs => d.n::double precision)
                            ELSE make_interval(secs => pg_catalog.trunc(d.n) / 1000000.0) END;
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

-- The rest of the host's date and time functions (the list: 10-builtins.sql),
-- each taking a date, time or timestamp as its page says, or a string in the
-- host's forms (read as DATE(), TIME() and TIMESTAMP() read it); a result
-- outside the host's years is SQL0183, as ADD_MONTHS's.

-- JULIAN_DAY: the days from January 1, 4713 B.C. (PostgreSQL's day 0).
CREATE FUNCTION sysibm.julian_day(x date) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x - date '4714-11-24 BC' $$;
CREATE FUNCTION sysibm.julian_day(x timestamp) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::date - date '4714-11-24 BC' $$;
CREATE FUNCTION sysibm.julian_day(x timestamptz) RETURNS integer
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.julian_day(x::timestamp) $$;
CREATE FUNCTION sysibm.julian_day(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.julian_day(sysibm.db2_ts_text(x)) $$;

-- DAYOFMONTH is DAY.
CREATE FUNCTION sysibm.dayofmonth(x date) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.day(x) $$;
CREATE FUNCTION sysibm.dayofmonth(x timestamp) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.day(x) $$;
CREATE FUNCTION sysibm.dayofmonth(x timestamptz) RETURNS integer
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.day(x) $$;
CREATE FUNCTION sysibm.dayofmonth(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.day(x) $$;

-- CURDATE, CURTIME and NOW are CURRENT DATE, CURRENT TIME and CURRENT
-- TIMESTAMP: the statement's clock, read once a statement.
CREATE FUNCTION sysibm.curdate() RETURNS date
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT CAST(statement_timestamp() AS date) $$;
CREATE FUNCTION sysibm.curtime() RETURNS time
  LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT CAST(date_trunc('second', CAST(statement_timestamp() AS timestamp)) AS time) $$;
CREATE FUNCTION sysibm.now() RETURNS timestamp
  LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT CAST(statement_timestamp() AS timestamp) $$;

-- FIRST_DAY: the first day of the value's month (a timestamp keeps its time).
CREATE FUNCTION sysibm.first_day(x date) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT date_trunc('month', x)::date $$;
CREATE FUNCTION sysibm.first_day(x timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.first_day(x::date) + x::time $$;
CREATE FUNCTION sysibm.first_day(x timestamptz) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.first_day(x::timestamp) $$;
CREATE FUNCTION sysibm.first_day(x text) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.first_day(sysibm.db2_date_text(x)) $$;

-- ADD_YEARS is ADD_MONTHS of twelve months a year (February 29 gives the
-- 28th); ADD_DAYS moves a date or timestamp n days. ADD_HOURS, ADD_MINUTES
-- and ADD_SECONDS move a timestamp or a time (round the clock), a date as the
-- timestamp of its midnight; ADD_SECONDS takes a fraction. The number of
-- years, months, days, hours or minutes is an INTEGER, a fraction cut.
CREATE FUNCTION sysibm.add_years(x date, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x, n * 12) $$;
CREATE FUNCTION sysibm.add_years(x timestamp, n integer) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x, n * 12) $$;
CREATE FUNCTION sysibm.add_years(x timestamptz, n integer) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x::timestamp, n * 12) $$;
CREATE FUNCTION sysibm.add_years(x text, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_months(x, n * 12) $$;
CREATE FUNCTION sysibm.add_days(x date, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT (x + n)::sysibm.db2_date_result::date $$;
CREATE FUNCTION sysibm.add_days(x timestamp, n integer) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT (x + make_interval(days => n))::sysibm.db2_timestamp_result::timestamp $$;
CREATE FUNCTION sysibm.add_days(x timestamptz, n integer) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_days(x::timestamp, n) $$;
CREATE FUNCTION sysibm.add_days(x text, n integer) RETURNS date
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.add_days(sysibm.db2_date_text(x), n) $$;
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('add_hours', 'integer', 'make_interval(hours => n)'),
                                 ('add_minutes', 'integer', 'make_interval(mins => n)'),
                                 ('add_seconds', 'numeric', 'n * interval ''1 second''')) AS v(name, n, step) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timestamp, n %2$s) RETURNS timestamp
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT (x + %3$s)::sysibm.db2_timestamp_result::timestamp $f$', f.name, f.n, f.step);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x time, n %2$s) RETURNS time
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT x + %3$s $f$', f.name, f.n, f.step);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x date, n %2$s) RETURNS timestamp
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT sysibm.%1$s(x::timestamp, n) $f$',
                   f.name, f.n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timestamptz, n %2$s) RETURNS timestamp
                      LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $f$ SELECT sysibm.%1$s(x::timestamp, n) $f$',
                   f.name, f.n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x text, n %2$s) RETURNS timestamp
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(sysibm.db2_ts_text(x), n) $f$', f.name, f.n);
  END LOOP;
END $$;

-- TIMESTAMP_ISO: a date as the timestamp of its midnight, a time as today's
-- at that time, a timestamp as itself.
CREATE FUNCTION sysibm.timestamp_iso(x date) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::timestamp $$;
CREATE FUNCTION sysibm.timestamp_iso(x time) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.curdate() + x $$;
CREATE FUNCTION sysibm.timestamp_iso(x timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.timestamp_iso(x timestamptz) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT x::timestamp $$;
CREATE FUNCTION sysibm.timestamp_iso(x text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_ts_text(x) $$;

-- NEXT_DAY(x, day): the timestamp of the first day after x's date named
-- day (MONDAY or MON ..., upper or lower case), x's time of day kept.
CREATE FUNCTION sysibm.db2_weekday(day text) RETURNS integer
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  d pg_catalog.text := pg_catalog.upper(pg_catalog.btrim(day));
  names pg_catalog.text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'];
BEGIN
  -- In the caller's path: PostgreSQL's functions by their schema.
  FOR i IN 1 .. 7 LOOP
    IF pg_catalog.length(d) >= 3 AND pg_catalog.left(names[i], pg_catalog.length(d)) = d THEN
      RETURN i - 1;
    END IF;
  END LOOP;
  RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = 'SQL0171 Argument 2 of function NEXT_DAY not valid.';
END $$;
CREATE FUNCTION sysibm.next_day(x timestamp, day text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT (x + make_interval(days => (sysibm.db2_weekday(day) - extract(dow FROM x)::integer + 6) % 7 + 1))
             ::sysibm.db2_timestamp_result::timestamp $$;
CREATE FUNCTION sysibm.next_day(x date, day text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.next_day(x::timestamp, day) $$;
CREATE FUNCTION sysibm.next_day(x timestamptz, day text) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.next_day(x::timestamp, day) $$;
CREATE FUNCTION sysibm.next_day(x text, day text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.next_day(sysibm.db2_ts_text(x), day) $$;

-- MONTHS_BETWEEN(a, b): the months from b to a, DECIMAL(31, 15): a whole
-- number where both are the same day of their months or both their months'
-- last days, else the days and the time of day between them on top, over a
-- month of 31 days (MONTHS_BETWEEN('2005-02-02', '2005-01-01') is
-- 1.032258064516129), the digits past 15 cut (ext/db2_durations.c: in SQL it
-- cost some 30 us a row).
CREATE FUNCTION sysibm.months_between(a timestamp, b timestamp) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_months_between';
CREATE FUNCTION sysibm.months_between(a date, b date) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.months_between(a::timestamp, b::timestamp) $$;
CREATE FUNCTION sysibm.months_between(a timestamptz, b timestamptz) RETURNS numeric
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.months_between(a::timestamp, b::timestamp) $$;
CREATE FUNCTION sysibm.months_between(a text, b text) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT sysibm.months_between(sysibm.db2_ts_text(a), sysibm.db2_ts_text(b)) $$;

-- TRUNC_TIMESTAMP and ROUND_TIMESTAMP(x [, format]): the timestamp cut or
-- rounded to the unit the format names (DD without one): CC, SCC; SYYYY,
-- YYYY, YEAR, SYEAR, YYY, YY, Y; Q; MONTH, MON, MM, RM; IW (the ISO week,
-- from Monday); DAY, DY, D (the week from Sunday); DDD, DD, J; HH, HH12, HH24;
-- MI; SS. ROUND_TIMESTAMP rounds a year up from July 1, a quarter from the
-- 16th of its second month, a month from its 16th, a week from its fourth
-- day's noon, a day at noon, an hour at 30 minutes, a minute at 30 seconds,
-- a second at half a second. Another format is SQL0171.
-- Given the format, so that the planner never folds a call of it into a
-- constant where the format is a column's.
CREATE FUNCTION sysibm.db2_format_error(fn text, fmt text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42815', MESSAGE = pg_catalog.format('SQL0171 Argument 2 of function %s not valid.', fn);
END $$;
CREATE FUNCTION sysibm.db2_timestamp_unit(fmt text, fn text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN u IN ('CC', 'SCC') THEN 'century'
                WHEN u IN ('SYYYY', 'YYYY', 'YEAR', 'SYEAR', 'YYY', 'YY', 'Y') THEN 'year'
                WHEN u = 'Q' THEN 'quarter' WHEN u IN ('MONTH', 'MON', 'MM', 'RM') THEN 'month'
                WHEN u = 'IW' THEN 'week' WHEN u IN ('DAY', 'DY', 'D') THEN 'sunday'
                WHEN u IN ('DDD', 'DD', 'J') THEN 'day' WHEN u IN ('HH', 'HH12', 'HH24') THEN 'hour'
                WHEN u = 'MI' THEN 'minute' WHEN u = 'SS' THEN 'second'
                ELSE sysibm.db2_format_error(fn, u) END
    FROM (SELECT upper(trim(coalesce(fmt, 'DD'))) u) f $$;
CREATE FUNCTION sysibm.db2_trunc_timestamp(x timestamp, unit text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE unit WHEN 'sunday' THEN date_trunc('day', x) - make_interval(days => extract(dow FROM x)::integer)
                     ELSE date_trunc(unit, x) END $$;
CREATE FUNCTION sysibm.trunc_timestamp(x timestamp, fmt text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sysibm.db2_trunc_timestamp(x, sysibm.db2_timestamp_unit(fmt, 'TRUNC_TIMESTAMP')) $$;
-- Rounding: the value moved on by what rounds it up (for a month, quarter
-- and year, the days from the 16th or July 1 to the next unit's start), then cut.
CREATE FUNCTION sysibm.round_timestamp(x timestamp, fmt text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sysibm.db2_trunc_timestamp(
             CASE u WHEN 'century' THEN x + interval '50 years' WHEN 'year' THEN x + interval '6 months'
                    WHEN 'quarter' THEN CASE WHEN (extract(month FROM x)::integer - 1) % 3 = 2
                                               OR ((extract(month FROM x)::integer - 1) % 3 = 1
                                                   AND extract(day FROM x) >= 16)
                                             THEN date_trunc('quarter', x) + interval '3 months' ELSE x END
                    WHEN 'month' THEN CASE WHEN extract(day FROM x) >= 16
                                           THEN date_trunc('month', x) + interval '1 month' ELSE x END
                    WHEN 'week' THEN x + interval '3 days 12 hours' WHEN 'sunday' THEN x + interval '3 days 12 hours'
                    WHEN 'day' THEN x + interval '12 hours' WHEN 'hour' THEN x + interval '30 minutes'
                    WHEN 'minute' THEN x + interval '30 seconds' ELSE x + interval '0.5 seconds' END, u)
    FROM (SELECT sysibm.db2_timestamp_unit(fmt, 'ROUND_TIMESTAMP') u) f $$;
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['trunc_timestamp', 'round_timestamp'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(x, ''DD'') $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x date, fmt text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(x::timestamp, fmt) $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x date) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(x::timestamp, ''DD'') $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x timestamptz, fmt text) RETURNS timestamp
                      LANGUAGE sql STABLE PARALLEL SAFE AS $f$ SELECT sysibm.%1$s(x::timestamp, fmt) $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x text, fmt text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(sysibm.db2_ts_text(x), fmt) $f$', n);
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(x text) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(sysibm.db2_ts_text(x), ''DD'') $f$', n);
  END LOOP;
END $$;

-- TO_DATE and TO_TIMESTAMP are TIMESTAMP_FORMAT, TO_CHAR is VARCHAR_FORMAT
-- (PostgreSQL's take its own format elements and give a date or a zoned
-- timestamp); TO_TIMESTAMP of a number alone is no form of the host's.
CREATE FUNCTION sysibm.to_date(s text, f text) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.timestamp_format(s, f) $$;
CREATE FUNCTION sysibm.to_timestamp(s text, f text) RETURNS timestamp
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.timestamp_format(s, f) $$;
CREATE FUNCTION sysibm.to_timestamp(x double precision) RETURNS timestamp
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42605', MESSAGE = 'SQL0170 Number of arguments for function TO_TIMESTAMP not valid.';
END $$;
-- TIME takes one argument on the host (PostgreSQL's time(t, n) fits a time
-- to n fraction digits).
CREATE FUNCTION sysibm.time(x time, n integer) RETURNS time
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42605', MESSAGE = 'SQL0170 Number of arguments for function TIME not valid.';
END $$;
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['timestamp', 'timestamptz', 'date', 'text', 'numeric', 'integer', 'bigint', 'real',
                           'double precision'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.to_char(x %s, f text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.varchar_format(x%s, f) $f$', t,
                   CASE WHEN t IN ('integer', 'bigint', 'real', 'double precision') THEN '::numeric' ELSE '' END);
  END LOOP;
END $$;

-- EXTRACT(unit FROM x), which the front end writes as the unit's function
-- (YEAR ... MINUTE an INTEGER; SECOND with its fraction as a DECIMAL(8, 6)),
-- and in PostgreSQL's form of a call, extract('unit', x): the same values.
CREATE FUNCTION sysibm.db2_extract_second(x timestamp) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(extract(second FROM x), 6) $$;
CREATE FUNCTION sysibm.db2_extract_second(x time) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(extract(second FROM x), 6) $$;
CREATE FUNCTION sysibm.db2_extract_second(x timestamptz) RETURNS numeric
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_extract_second(x::timestamp) $$;
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['date', 'time', 'timestamp', 'timestamptz'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.extract(unit text, x %1$s) RETURNS numeric
                      LANGUAGE sql %2$s STRICT PARALLEL SAFE AS $f$
                        SELECT CASE upper(unit) WHEN ''SECOND'' THEN sysibm.db2_extract_second(x%3$s)
                                                ELSE pg_catalog.extract(unit, x) END $f$',
                   t, CASE WHEN t = 'timestamptz' THEN 'STABLE' ELSE 'IMMUTABLE' END,
                   CASE WHEN t = 'date' THEN '::timestamp' ELSE '' END);
  END LOOP;
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
