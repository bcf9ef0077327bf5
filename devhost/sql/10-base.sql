-- Libraries of the host and the DB2 functions PostgreSQL lacks.
-- Loaded as superuser; :role is the login role of the program, :guest a second
-- login role, and :users the group of both that holds the users' rights.

CREATE SCHEMA qsys;      -- system library: cross-reference files, QCMDEXC, QAQQINI
CREATE SCHEMA qsys2;     -- SQL catalog views
CREATE SCHEMA qtemp;     -- "not found" views for QTEMP names; a job's files are its temporary views
CREATE SCHEMA qiws;      -- database monitor API
CREATE SCHEMA qusrsys;   -- monitor records
CREATE SCHEMA sysibm;    -- DB2 built-in functions missing from PostgreSQL
CREATE SCHEMA syscat;    -- DB2 for LUW catalog views
CREATE SCHEMA kestlib;   -- the procedure library of the job-log programs
CREATE SCHEMA qsysjob;   -- storage behind QTEMP, source members, job state (not a library)

GRANT USAGE ON SCHEMA qsys, qsys2, qtemp, qiws, qusrsys, sysibm, syscat, kestlib TO :"users";
GRANT CREATE ON DATABASE :"DBNAME" TO :"users";

-- Unqualified DB2 function names (ifnull, value, digits ...) resolve through sysibm.
ALTER ROLE :"role" SET search_path = "$user", public, sysibm, qtemp;
ALTER ROLE :"guest" SET search_path = "$user", public, sysibm, qtemp;

-- Fails the statement with a message in the host's words, for statements the
-- dialect front end answers itself (see db2dialect.py).
CREATE FUNCTION qsys.host_error(p_state text, p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = p_state, MESSAGE = p_message;
END $$;

-- DB2 scalar functions ------------------------------------------------------

CREATE FUNCTION sysibm.ifnull(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(a, b) $$;
CREATE FUNCTION sysibm.value(a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(a, b) $$;

-- CHAR, VARCHAR, DECIMAL, INTEGER and the other casting functions: 13-casts.sql.

CREATE FUNCTION sysibm.clob(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.clob(x text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT left(x, n) $$;

-- DIGITS: the absolute value as digits only, zero-filled to the precision of the type.
CREATE FUNCTION sysibm.digits(x smallint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lpad(abs(x)::text, 5, '0') $$;
CREATE FUNCTION sysibm.digits(x integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lpad(abs(x)::text, 10, '0') $$;
CREATE FUNCTION sysibm.digits(x bigint) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT lpad(abs(x)::text, 19, '0') $$;
CREATE FUNCTION sysibm.digits(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT replace(abs(x)::text, '.', '') $$;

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
CREATE FUNCTION sysibm.hex(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper(encode(convert_to(x, 'UTF8'), 'hex')) $$;
CREATE FUNCTION sysibm.zoned(x numeric, p integer, s integer) RETURNS numeric
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(x, s) $$;

CREATE VIEW sysibm.sysdummy1 AS SELECT 'Y'::char(1) AS ibmreqd;
GRANT SELECT ON sysibm.sysdummy1 TO PUBLIC;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
