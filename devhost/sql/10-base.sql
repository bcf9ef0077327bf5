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
-- Users create libraries (CREATE SCHEMA, as the host's CRTLIB and CREATE
-- SCHEMA), but never one that another user's name lookup reads: see the
-- guard below and the search paths.
GRANT CREATE ON DATABASE :"DBNAME" TO :"users";

-- Unqualified DB2 function names (ifnull, value, digits ...) resolve through sysibm.
-- Every schema a user's path names is one no other user can create or create
-- in: the user's own library only its own user may own (qsys.guard_schema_names), and
-- public, sysibm and qtemp are the superuser's, with no CREATE for anyone (a
-- job's QTEMP files are temporary views in its own pg_temp schema). A
-- function planted there with a closer argument type than pg_catalog's
-- (upper(varchar) over upper(text)) would otherwise run as whoever calls it.
ALTER SCHEMA public OWNER TO postgres;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
-- A user's own library is the user profile's name as an ordinary identifier,
-- which PostgreSQL keeps in lower case (the role keeps the profile's upper-case
-- name), so that OMBRIX and "OMBRIX" both name it, as on the host.
SELECT format('ALTER ROLE %I SET search_path = %I, public, sysibm, pg_catalog, qtemp', r, lower(r))
FROM unnest(ARRAY[:'role', :'guest']) r \gexec

-- A schema named like a role is the schema "$user" finds for that role: only
-- that login role may own it, so no user makes the first schema of another's
-- path, by CREATE SCHEMA or by ALTER SCHEMA ... RENAME or OWNER TO.
CREATE FUNCTION qsys.guard_schema_names() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT n.nspname FROM pg_event_trigger_ddl_commands() c
           JOIN pg_namespace n ON n.oid = c.objid
           JOIN pg_roles u ON n.nspname IN (u.rolname, lower(u.rolname))
           WHERE c.classid = 'pg_catalog.pg_namespace'::regclass
             AND (u.oid <> n.nspowner OR NOT u.rolcanlogin) LOOP
    RAISE EXCEPTION 'SQL0552 Not authorized to create library %: the library of user profile % is that user''s own.',
      r.nspname, r.nspname USING ERRCODE = '42501';
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_schema_names() FROM PUBLIC;
CREATE EVENT TRIGGER guard_schema_names ON ddl_command_end WHEN TAG IN ('CREATE SCHEMA', 'ALTER SCHEMA')
  EXECUTE FUNCTION qsys.guard_schema_names();

-- PostgreSQL picks among same-named functions and operators by the closest
-- argument types across the whole path, finds types and relations by the
-- first schema of the path that has one (pg_catalog comes after the user's
-- libraries and SYSIBM in every path here), and runs whatever it finds with
-- the caller's rights; DB2 for i finds its built-ins first, and SET SCHEMA
-- leaves function and type resolution alone. So a name is held where objects
-- are made, not at each call. No user makes:
-- - a function, procedure, aggregate or operator named like one of
--   PostgreSQL's own or of the stand-in's libraries (every schema a superuser
--   owns: pg_catalog, information_schema, QSYS, SYSIBM and the others, read
--   from the catalog when the object is made, so that what a later script or
--   PostgreSQL version adds is covered), nor one named like another user's
--   (the first to take a name keeps it), which would stand in for that user's
--   own once the other's library is first on its path (SET SCHEMA);
-- - a type named like one of the stand-in's libraries', nor one named like
--   PostgreSQL's that can run code (a domain with a CHECK, whose function
--   runs at every cast to it, or any other kind of type: a composite's
--   columns may be such domains); a plain domain named like PostgreSQL's
--   (a distinct type MONEY) stays the user's business, as on the host;
-- - a table, view or sequence named like one of pg_catalog's, which the
--   ODBC driver's own catalog SQL names without its schema (pg_attribute).
-- A temporary object (pg_temp) is its own session's alone and left alone.
-- Then a built-in name resolves as on the host wherever the path points,
-- and neither the stand-in's code, the driver's, nor a user's routine body
-- meets another user's code by a name it calls. Objects a superuser owns
-- (the scripts') are the stand-in's.
CREATE FUNCTION qsys.guard_object_names() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  c record;
  o record;
  held text;
BEGIN
  FOR c IN SELECT DISTINCT d.classid, d.objid FROM pg_event_trigger_ddl_commands() d
           WHERE d.classid IN ('pg_catalog.pg_proc'::regclass, 'pg_catalog.pg_operator'::regclass,
                               'pg_catalog.pg_type'::regclass, 'pg_catalog.pg_class'::regclass) LOOP
    held := NULL;
    IF c.classid IN ('pg_catalog.pg_proc'::regclass, 'pg_catalog.pg_operator'::regclass) THEN
      -- Routines and operators alike, from one list of both (inlined, so each
      -- lookup uses its catalog's index): a user's name is held by another
      -- owner that has it, the system first (any object in a superuser's
      -- library is the system's).
      WITH r AS NOT MATERIALIZED (
        SELECT p.oid, p.proname AS name, p.proowner AS owner, p.pronamespace AS ns,
               CASE p.prokind WHEN 'p' THEN 'procedure' WHEN 'a' THEN 'aggregate' ELSE 'function' END AS kind
        FROM pg_proc p WHERE c.classid = 'pg_catalog.pg_proc'::regclass
        UNION ALL
        SELECT p.oid, p.oprname, p.oprowner, p.oprnamespace, 'operator'
        FROM pg_operator p WHERE c.classid = 'pg_catalog.pg_operator'::regclass)
      SELECT r.name, r.owner, n.nspname AS lib, r.kind,
             CASE WHEN NOT (SELECT rolsuper FROM pg_roles WHERE oid = r.owner) THEN
               (SELECT CASE WHEN g.rolsuper THEN 'the system''s' ELSE 'user profile ' || g.rolname || '''s' END
                FROM r other JOIN pg_namespace m ON m.oid = other.ns
                JOIN pg_roles g ON g.oid = CASE WHEN (SELECT rolsuper FROM pg_roles WHERE oid = m.nspowner)
                                                THEN m.nspowner ELSE other.owner END
                WHERE other.name = r.name AND other.oid <> c.objid AND g.oid <> r.owner
                ORDER BY g.rolsuper DESC LIMIT 1)
             END AS held
      INTO o FROM r JOIN pg_namespace n ON n.oid = r.ns WHERE r.oid = c.objid;
      held := o.held;
    ELSIF c.classid = 'pg_catalog.pg_type'::regclass THEN
      -- A type's array type comes with it and shares its fate.
      SELECT t.typname AS name, t.typowner AS owner, n.nspname AS lib, 'type' AS kind
      INTO o FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace WHERE t.oid = c.objid;
      IF NOT (SELECT rolsuper FROM pg_roles WHERE oid = o.owner) THEN
        SELECT 'the system''s' INTO held
        FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace JOIN pg_roles r ON r.oid = n.nspowner
        WHERE t.typname = o.name AND t.oid <> c.objid AND r.rolsuper
          AND (t.typrelid = 0 OR (SELECT relkind FROM pg_class WHERE oid = t.typrelid) = 'c')
          AND (n.nspname <> 'pg_catalog'
               OR (SELECT u.typtype <> 'd' OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.contypid = u.oid)
                   FROM pg_type u WHERE u.oid = c.objid))
        LIMIT 1;
      END IF;
    ELSIF c.classid = 'pg_catalog.pg_class'::regclass THEN
      SELECT k.relname AS name, k.relowner AS owner, n.nspname AS lib,
             CASE k.relkind WHEN 'v' THEN 'view' WHEN 'S' THEN 'sequence' ELSE 'table' END AS kind
      INTO o FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace
      WHERE k.oid = c.objid AND k.relkind NOT IN ('i', 'I', 't');
      IF FOUND AND NOT (SELECT rolsuper FROM pg_roles WHERE oid = o.owner) THEN
        SELECT 'the system''s' INTO held FROM pg_class k
        WHERE k.relname = o.name AND k.relnamespace = 'pg_catalog'::regnamespace AND k.oid <> c.objid LIMIT 1;
      END IF;
    END IF;
    -- A temporary object is found only by its own session's lookups.
    IF held IS NOT NULL AND o.lib !~ '^pg_temp_' THEN
      RAISE EXCEPTION 'SQL0552 Not authorized to create % % in %: the name is one of %.',
        o.kind, upper(o.name), upper(o.lib), held USING ERRCODE = '42501';
    END IF;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_object_names() FROM PUBLIC;
CREATE EVENT TRIGGER guard_object_names ON ddl_command_end
  EXECUTE FUNCTION qsys.guard_object_names();

-- The users' group has CREATE on the database (for their libraries), which is
-- also what PostgreSQL asks of CREATE EXTENSION for its trusted extensions,
-- whose scripts then run as the superuser, into any schema, the stand-in's own
-- included, and leave the user owning what they made. The host has no such
-- statement: no user runs it.
CREATE FUNCTION qsys.guard_extensions() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RAISE EXCEPTION 'SQL0552 Not authorized to %: extensions are the system''s.', tg_tag USING ERRCODE = '42501';
  END IF;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_extensions() FROM PUBLIC;
CREATE EVENT TRIGGER guard_extensions ON ddl_command_start WHEN TAG IN ('CREATE EXTENSION', 'ALTER EXTENSION')
  EXECUTE FUNCTION qsys.guard_extensions();

-- Each user's own library, as a host user profile's default collection: the
-- first schema of its path, where an unqualified CREATE puts its object (the
-- front end's QTEMP.X included), and no other user's to read or create in.
SELECT format('CREATE SCHEMA %I AUTHORIZATION %I', lower(r), r) FROM unnest(ARRAY[:'role', :'guest']) r \gexec

-- Fails the statement with a message in the host's words, for statements the
-- dialect front end answers itself (see db2dialect.py).
CREATE FUNCTION qsys.host_error(p_state text, p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = p_state, MESSAGE = p_message;
END $$;

-- Running a user's own statement in the user's own path. The stand-in's
-- functions resolve what they call in a path of their own (sql/98-secure-paths.sql);
-- those that run a statement the user wrote (RUNSQLSTM, CALL, CREATE PROCEDURE,
-- CREATE TRIGGER) get the caller's path from a qualified wrapper and run the
-- statement in it here. The path is this call's alone: PostgreSQL puts back
-- the function's own when it returns.
CREATE FUNCTION qsys.run_in_path(p_path text, p_sql text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  EXECUTE p_sql;
END $$;

-- The schema an unqualified name is created in under the path p_path.
CREATE FUNCTION qsys.path_schema(p_path text) RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  RETURN pg_catalog.current_schema();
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
