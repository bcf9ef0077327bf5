-- Date and time arithmetic as the host computes it. The difference of two
-- dates, times or timestamps is a duration, a decimal number of their parts:
--   DATE - DATE             a date duration yyyymmdd (DECIMAL(8, 0))
--   TIME - TIME             a time duration hhmmss (DECIMAL(6, 0))
--   TIMESTAMP - TIMESTAMP   a timestamp duration yyyymmddhhmmss.zzzzzz (DECIMAL(20, 6))
-- (not PostgreSQL's count of days or interval), and a duration added to or
-- taken from a date, time or timestamp moves it part by part. YEAR, MONTH,
-- DAY, HOUR, MINUTE, SECOND and MICROSECOND of a duration give its parts, and
-- TIMESTAMPDIFF estimates a timestamp duration's length in one unit.
-- These operators are SYSIBM's: every user's path names sysibm before
-- pg_catalog (10-base.sql, SET SCHEMA and SET PATH), so they are found before
-- PostgreSQL's operators of the same operand types. The stand-in's own code
-- resolves its names with pg_catalog first (98-secure-paths.sql) and keeps
-- PostgreSQL's meaning.
-- PostgreSQL keeps no precision for a function's result, so a duration is
-- told by its value's scale: one without fraction digits is a date duration
-- (or a time duration where only hours, minutes and seconds are asked for),
-- one with them a timestamp duration.

-- DATE1 - DATE2 and TS1 - TS2 are C functions (devhost/ext/db2_durations.c,
-- which devhost/start compiles and names in ext_lib; every SQL form cost
-- several times PostgreSQL's own subtraction a row). DATE1 - DATE2: the date
-- duration from the earlier date to the later, subtracted as the host
-- describes (the days: when the earlier date's day is the greater, the days
-- of its month are borrowed and its month counts one more; then the months:
-- when its month is the greater, twelve are borrowed and its year counts one
-- more; then the years), negative when DATE1 is the earlier. TS1 - TS2: the
-- times of day subtracted first, a day borrowed when the earlier timestamp's
-- is the later (its date's day then counts one more), then the dates as
-- dates are; a numeric with six fraction digits, DECIMAL(20, 6).
CREATE FUNCTION sysibm.db2_date_minus(a date, b date) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_date_minus';
CREATE FUNCTION sysibm.db2_timestamp_minus(a timestamp, b timestamp) RETURNS numeric
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_timestamp_minus';

-- Seconds (with a fraction) as hhmmss[.zzzzzz]: subtracting hours, minutes and
-- seconds part by part, each borrowing from the next, gives the digits of
-- the difference itself.
CREATE FUNCTION sysibm.db2_hms(s numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sign(s) * (trunc(abs(s) / 3600) * 10000 + trunc(abs(s) / 60) % 60 * 100 + abs(s) % 60) $$;
-- TIME1 - TIME2: a host time has whole seconds.
CREATE FUNCTION sysibm.db2_time_minus(a time, b time) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sysibm.db2_hms(trunc(extract(epoch FROM a)) - trunc(extract(epoch FROM b))) $$;

-- The digits of a duration's magnitude at a place (its unit's lowest digit), modulo
-- the next unit's.
CREATE FUNCTION sysibm.db2_digits(d numeric, place numeric, modulus numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (trunc(abs(d) / place) % modulus)::integer $$;

-- A date moved by a date duration yyyymmdd: a positive one added (or a
-- negative one taken away) adds its years, then its months, then its days; a
-- negative one added takes away its days, then its months, then its years. A
-- year or month that lands past the month's end gives the month's last day.
CREATE FUNCTION sysibm.db2_date_move(x date, d numeric) RETURNS date
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (CASE WHEN d >= 0
                 THEN x + make_interval(years => sysibm.db2_digits(d, 10000, 10000))
                        + make_interval(months => sysibm.db2_digits(d, 100, 100))
                        + make_interval(days => sysibm.db2_digits(d, 1, 100))
                 ELSE x - make_interval(days => sysibm.db2_digits(d, 1, 100))
                        - make_interval(months => sysibm.db2_digits(d, 100, 100))
                        - make_interval(years => sysibm.db2_digits(d, 10000, 10000)) END)::date
           ::sysibm.db2_date_result::date $$;
-- A time moved by a time duration hhmmss, round the clock.
CREATE FUNCTION sysibm.db2_time_move(x time, d numeric) RETURNS time
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT x + sign(d) * make_interval(hours => sysibm.db2_digits(d, 10000, 100), mins => sysibm.db2_digits(d, 100, 100),
                                       secs => sysibm.db2_digits(d, 1, 100)) $$;
-- A timestamp moved by a timestamp duration (years, months, then the rest
-- added; the rest, months, then years taken away), or by a date duration
-- (a duration without fraction digits: its date moved as a date is).
CREATE FUNCTION sysibm.db2_timestamp_move(x timestamp, d numeric) RETURNS timestamp
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (CASE WHEN scale(d) = 0 THEN sysibm.db2_date_move(x::date, d) + x::time
                WHEN d >= 0
                THEN x + make_interval(years => sysibm.db2_digits(d, 10000000000, 10000))
                       + make_interval(months => sysibm.db2_digits(d, 100000000, 100))
                       + make_interval(days => sysibm.db2_digits(d, 1000000, 100),
                                       hours => sysibm.db2_digits(d, 10000, 100),
                                       mins => sysibm.db2_digits(d, 100, 100),
                                       secs => (abs(d) % 100)::double precision)
                ELSE x - make_interval(days => sysibm.db2_digits(d, 1000000, 100),
                                       hours => sysibm.db2_digits(d, 10000, 100),
                                       mins => sysibm.db2_digits(d, 100, 100),
                                       secs => (abs(d) % 100)::double precision)
                       - make_interval(months => sysibm.db2_digits(d, 100000000, 100))
                       - make_interval(years => sysibm.db2_digits(d, 10000000000, 10000)) END)
           ::sysibm.db2_timestamp_result::timestamp $$;

-- The operators: a value's kind with PostgreSQL's time zone types (CURRENT
-- TIME, CURRENT TIMESTAMP) read as the host's local time; a whole number
-- beside a date stays a count of days, as PostgreSQL's date + integer. A
-- date or timestamp they give outside the host's range is SQL0183
-- (sysibm.db2_date_result, 12-types.sql).
DO $$
DECLARE
  o record;
BEGIN
  FOR o IN SELECT * FROM (VALUES
      ('-', 'date', 'date', 'numeric', 'IMMUTABLE', 'sysibm.db2_date_minus(a, b)'),
      ('-', 'time', 'time', 'numeric', 'IMMUTABLE', 'sysibm.db2_time_minus(a, b)'),
      ('-', 'timetz', 'timetz', 'numeric', 'IMMUTABLE', 'sysibm.db2_time_minus(a::time, b::time)'),
      ('-', 'timetz', 'time', 'numeric', 'IMMUTABLE', 'sysibm.db2_time_minus(a::time, b)'),
      ('-', 'time', 'timetz', 'numeric', 'IMMUTABLE', 'sysibm.db2_time_minus(a, b::time)'),
      ('-', 'timestamp', 'timestamp', 'numeric', 'IMMUTABLE', 'sysibm.db2_timestamp_minus(a, b)'),
      ('-', 'timestamptz', 'timestamptz', 'numeric', 'STABLE', 'sysibm.db2_timestamp_minus(a::timestamp, b::timestamp)'),
      ('+', 'date', 'numeric', 'date', 'IMMUTABLE', 'sysibm.db2_date_move(a, b)'),
      ('+', 'numeric', 'date', 'date', 'IMMUTABLE', 'sysibm.db2_date_move(b, a)'),
      ('-', 'date', 'numeric', 'date', 'IMMUTABLE', 'sysibm.db2_date_move(a, -b)'),
      ('+', 'time', 'numeric', 'time', 'IMMUTABLE', 'sysibm.db2_time_move(a, b)'),
      ('+', 'numeric', 'time', 'time', 'IMMUTABLE', 'sysibm.db2_time_move(b, a)'),
      ('-', 'time', 'numeric', 'time', 'IMMUTABLE', 'sysibm.db2_time_move(a, -b)'),
      ('+', 'timetz', 'numeric', 'time', 'IMMUTABLE', 'sysibm.db2_time_move(a::time, b)'),
      ('-', 'timetz', 'numeric', 'time', 'IMMUTABLE', 'sysibm.db2_time_move(a::time, -b)'),
      ('+', 'timestamp', 'numeric', 'timestamp', 'IMMUTABLE', 'sysibm.db2_timestamp_move(a, b)'),
      ('+', 'numeric', 'timestamp', 'timestamp', 'IMMUTABLE', 'sysibm.db2_timestamp_move(b, a)'),
      ('-', 'timestamp', 'numeric', 'timestamp', 'IMMUTABLE', 'sysibm.db2_timestamp_move(a, -b)'),
      ('+', 'timestamptz', 'numeric', 'timestamp', 'STABLE', 'sysibm.db2_timestamp_move(a::timestamp, b)'),
      ('-', 'timestamptz', 'numeric', 'timestamp', 'STABLE', 'sysibm.db2_timestamp_move(a::timestamp, -b)'),
      ('+', 'date', 'smallint', 'date', 'IMMUTABLE', '(a + b::integer)::sysibm.db2_date_result::date'),
      ('-', 'date', 'smallint', 'date', 'IMMUTABLE', '(a - b::integer)::sysibm.db2_date_result::date'),
      ('+', 'date', 'integer', 'date', 'IMMUTABLE', '(a + b)::sysibm.db2_date_result::date'),
      ('-', 'date', 'integer', 'date', 'IMMUTABLE', '(a - b)::sysibm.db2_date_result::date'),
      ('+', 'date', 'bigint', 'date', 'IMMUTABLE', '(a + b::integer)::sysibm.db2_date_result::date'),
      ('-', 'date', 'bigint', 'date', 'IMMUTABLE', '(a - b::integer)::sysibm.db2_date_result::date'))
      AS v(sym, l, r, result, volatility, body) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%1$s(a %2$s, b %3$s) RETURNS %4$s LANGUAGE sql %5$s PARALLEL SAFE
                      AS $f$ SELECT %6$s $f$',
                   CASE o.sym WHEN '+' THEN 'db2_plus' ELSE 'db2_minus' END, o.l, o.r, o.result, o.volatility, o.body);
    EXECUTE format('CREATE OPERATOR sysibm.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = sysibm.%s)',
                   o.sym, o.l, o.r, CASE o.sym WHEN '+' THEN 'db2_plus' ELSE 'db2_minus' END);
  END LOOP;
END $$;

-- YEAR, MONTH, DAY, HOUR, MINUTE, SECOND and MICROSECOND of a duration: the
-- part, with the duration's sign.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES
      ('year', 'CASE WHEN scale(x) = 0 THEN 10000 ELSE 10000000000 END', '10000'),
      ('month', 'CASE WHEN scale(x) = 0 THEN 100 ELSE 100000000 END', '100'),
      ('day', 'CASE WHEN scale(x) = 0 THEN 1 ELSE 1000000 END', '100'),
      ('hour', '10000', '100'), ('minute', '100', '100'), ('second', '1', '100')) AS v(name, place, modulus) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x numeric) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sign(x)::integer * sysibm.db2_digits(x, %s, %s) $f$', f.name, f.place, f.modulus);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.microsecond(x numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trunc((x - trunc(x)) * 1000000)::integer $$;

-- TIMESTAMPDIFF(n, CHAR(TS1 - TS2)): the timestamp duration's length in
-- microseconds (1), seconds (2), minutes (4), hours (8), days (16), weeks
-- (32), months (64), quarters (128) or years (256), estimated as the host
-- does (a month 30 days, a year 365 days, 52 weeks or 12 months), with the
-- duration's sign. Fraction digits past six are dropped.
-- A C function (devhost/ext/db2_durations.c) that reads the parts from the
-- number's digits: in PL/pgSQL it cost some 5 us a row.
CREATE FUNCTION sysibm.db2_timestampdiff(n integer, d numeric) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_timestampdiff';
CREATE FUNCTION sysibm.timestampdiff(n integer, s text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_timestampdiff(n, trunc(sysibm.db2_number_text(s), 6)) $$;
CREATE FUNCTION sysibm.timestampdiff(n integer, d numeric) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_timestampdiff(n, trunc(d, 6)) $$;
-- TIMESTAMPDIFF_BIG: the same estimate as a BIGINT, microseconds of any
-- duration included.
CREATE FUNCTION sysibm.db2_timestampdiff_big(n integer, d numeric) RETURNS bigint
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_timestampdiff_big';
CREATE FUNCTION sysibm.timestampdiff_big(n integer, s text) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sysibm.db2_timestampdiff_big(n, trunc(sysibm.db2_number_text(s), 6)) $$;
CREATE FUNCTION sysibm.timestampdiff_big(n integer, d numeric) RETURNS bigint
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_timestampdiff_big(n, trunc(d, 6)) $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
