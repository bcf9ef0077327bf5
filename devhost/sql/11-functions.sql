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
