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
-- What follows the user's own library and public in every path the stand-in
-- sets (SET PATH's and SET SCHEMA's too: qsys.job_path, 13-paths.sql): the
-- DB2 functions before PostgreSQL's, whose date and
-- time arithmetic is the host's, and last the job's temporary schema, named.
-- Unnamed, PostgreSQL searches pg_temp first for relations and types, and a
-- job's QTEMP file named DATE or TEXT (a temporary table's row type) would be
-- what DATE(...), CAST(... AS TEXT) and the stand-in's own bodies take. The
-- front end reads QTEMP.X as pg_temp.X.
CREATE FUNCTION qsys.path_tail() RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE
  RETURN ARRAY['sysibm', 'pg_catalog', 'pg_temp'];
GRANT EXECUTE ON FUNCTION qsys.path_tail() TO PUBLIC;
-- The user's own library twice: the default schema, and the first library of
-- the SQL path (13-paths.sql), which SET SCHEMA leaves as it is.
SELECT format('ALTER ROLE %I SET search_path = %I, %I, public, %s', r, lower(r), lower(r),
              array_to_string(qsys.path_tail(), ', '))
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

-- The names of DB2 for i's built-in functions and data types are the list of
-- 10-builtins.sql (qsys.db2_builtin_names): a user's routine or type of such a
-- name would stand in for the host's built-in where the stand-in lacks it
-- (RRN, HASH_ROW), once its library is first on the caller's path. The names
-- guard below and its test read that one list.

-- What a command made or changed, and what PostgreSQL made with it (the parts
-- that depend on it implicitly or automatically: a range type's constructors
-- and multirange type, an array type, a row type), and the shell operators an
-- operator's COMMUTATOR or NEGATOR made; each as the catalog holds it now. The
-- guards below judge these. They run after every DDL command of every user,
-- so every step finds its rows by their key, one object at a time, in plans
-- made once: a plan that reads pg_depend or a catalog whole (PostgreSQL
-- guesses a thousand commands) costs each command milliseconds, more as
-- refused commands leave dead rows, and PostgreSQL would plan anew at every
-- command, a plan for the objects at hand looking cheaper to it than one for
-- any (plan_cache_mode).
CREATE FUNCTION qsys.ddl_objects() RETURNS TABLE (classid oid, objid oid)
LANGUAGE plpgsql STABLE ROWS 10 SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $$
#variable_conflict use_column
DECLARE
  classes oid[];
  objects oid[];
BEGIN
  SELECT array_agg(d.classid), array_agg(d.objid) INTO classes, objects
  FROM pg_event_trigger_ddl_commands() d WHERE d.objid IS NOT NULL;
  IF classes IS NULL THEN
    RETURN;
  END IF;
  RETURN QUERY
  WITH RECURSIVE touched(classid, objid) AS (
    SELECT c.classid, c.objid FROM unnest(classes, objects) c(classid, objid)
    UNION
    SELECT x.classid, x.objid FROM touched t
    CROSS JOIN LATERAL (SELECT p.classid, p.objid FROM pg_depend p
                        WHERE p.refclassid = t.classid AND p.refobjid = t.objid AND p.deptype IN ('i', 'a')
                        OFFSET 0) x)
  SELECT t.classid, t.objid FROM touched t
  UNION
  SELECT 'pg_catalog.pg_operator'::regclass::oid, x.op FROM touched t
  CROSS JOIN LATERAL (SELECT o.oprcom, o.oprnegate FROM pg_operator o WHERE o.oid = t.objid OFFSET 0) o
  CROSS JOIN LATERAL (VALUES (o.oprcom), (o.oprnegate)) x(op)
  WHERE t.classid = 'pg_catalog.pg_operator'::regclass AND x.op <> 0;
END $$;
-- The guards run as the user whose command they judge.
GRANT EXECUTE ON FUNCTION qsys.ddl_objects() TO PUBLIC;

-- PostgreSQL picks among same-named functions and operators by the closest
-- argument types across the whole path, finds types, collations, conversions
-- and text search configurations by the first schema of the path that has
-- one, and makes objects a command does not name (a range type's multirange
-- type and constructors, a NEGATOR's or COMMUTATOR's shell operator, an array
-- type); DB2 for i finds its built-ins first, and SET SCHEMA leaves function
-- and type resolution alone. So a built-in name is held where objects are
-- made, judged on the catalog after each command for every object it made
-- or changed, implicit objects and ALTER ... RENAME, SET SCHEMA and OWNER TO
-- included: no user but the stand-in's owner holds
-- - a function, procedure or aggregate named like one of a schema a
--   superuser owns (pg_catalog, information_schema, QSYS, SYSIBM and the
--   others, read from the catalog, so that what a later script or PostgreSQL
--   version adds is covered) or like one of DB2 for i's built-ins
--   (qsys.db2_builtin_names);
-- - an operator named like one of those schemas';
-- - a type or domain named like one of those schemas' or DB2 for i's, other
--   than the row type of a table or view (a user's table TEXT is its
--   business) and a domain named like PostgreSQL's that runs no code (no
--   CHECK, no DEFAULT calling a routine or operator: the host's distinct type
--   MONEY);
-- - a table, view or sequence named like one of pg_catalog's, which the
--   ODBC driver's own catalog SQL names without its schema (pg_attribute);
-- - a collation, conversion or text search configuration or dictionary
--   named like one of those schemas', or a default conversion.
-- A temporary object (pg_temp) is its own session's alone and left alone.
-- Two users may each keep a routine of one name in their own libraries, as
-- on the host: the one the path finds runs with its owner's rights
-- (qsys.guard_owner_rights).
CREATE FUNCTION qsys.guard_object_names() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  procs oid[];
  ops oid[];
  types oid[];
  rels oid[];
  colls oid[];
  convs oid[];
  cfgs oid[];
  dicts oid[];
  sys oid[];
  bad_kind text;
  bad_name name;
  bad_lib name;
BEGIN
  -- Commands that make, rename and move nothing (a CREATE SCHEMA's GRANT is
  -- the CREATE SCHEMA's), and CREATE INDEX, which makes an index alone (no
  -- name an index takes is judged below): judged no further, at no cost.
  IF tg_tag IN ('COMMENT', 'GRANT', 'REVOKE', 'SECURITY LABEL', 'ALTER DEFAULT PRIVILEGES', 'CREATE INDEX') THEN
    RETURN;
  END IF;
  IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RETURN;
  END IF;
  SELECT array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_proc'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_operator'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_type'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_class'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_collation'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_conversion'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_ts_config'::regclass),
         array_agg(o.objid) FILTER (WHERE o.classid = 'pg_catalog.pg_ts_dict'::regclass)
    INTO procs, ops, types, rels, colls, convs, cfgs, dicts
  FROM qsys.ddl_objects() o;
  IF num_nulls(procs, ops, types, rels, colls, convs, cfgs, dicts) = 8 THEN
    RETURN;
  END IF;
  -- The schemas a superuser owns: the system's. What is made in one of them
  -- or in a temporary schema is judged no further. (A multirange type's
  -- constructors belong to the bootstrap superuser whoever made them: what
  -- the command made is judged whoever owns it.)
  SELECT array_agg(n.oid) INTO sys FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner
  WHERE r.rolsuper AND n.nspname !~ '^pg_(toast|temp)';
  IF procs IS NOT NULL THEN
    SELECT CASE p.prokind WHEN 'p' THEN 'procedure' WHEN 'a' THEN 'aggregate' ELSE 'function' END,
           p.proname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE p.oid = ANY (procs) AND NOT p.pronamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND (EXISTS (SELECT 1 FROM pg_proc s WHERE s.proname IN (p.proname, lower(p.proname))
                   AND s.pronamespace = ANY (sys) AND s.oid <> p.oid)
           OR EXISTS (SELECT 1 FROM qsys.db2_builtin_names b WHERE b.name = lower(p.proname)::name))
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND ops IS NOT NULL THEN
    SELECT 'operator', o.oprname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_operator o JOIN pg_namespace n ON n.oid = o.oprnamespace
    WHERE o.oid = ANY (ops) AND NOT o.oprnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND EXISTS (SELECT 1 FROM pg_operator s WHERE s.oprname = o.oprname
                  AND s.oprnamespace = ANY (sys) AND s.oid <> o.oid)
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND types IS NOT NULL THEN
    SELECT CASE t.typtype WHEN 'd' THEN 'domain' ELSE 'type' END, t.typname, n.nspname
      INTO bad_kind, bad_name, bad_lib
    FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
    WHERE t.oid = ANY (types) AND NOT t.typnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND t.typcategory <> 'A'
      AND (t.typrelid = 0 OR (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c')
      AND (EXISTS (SELECT 1 FROM pg_type s WHERE s.typname IN (t.typname, lower(t.typname))
                   AND s.typnamespace = ANY (sys) AND s.oid <> t.oid
                   -- A plain domain named like one of PostgreSQL's (the
                   -- host's distinct type MONEY) runs no code: its own.
                   AND (s.typnamespace <> 'pg_catalog'::regnamespace OR t.typtype <> 'd'
                        OR EXISTS (SELECT 1 FROM pg_constraint k WHERE k.contypid = t.oid)
                        OR EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_catalog.pg_type'::regclass
                                   AND d.objid = t.oid AND d.deptype = 'n'
                                   AND d.refclassid IN ('pg_catalog.pg_proc'::regclass,
                                                        'pg_catalog.pg_operator'::regclass))))
           OR EXISTS (SELECT 1 FROM qsys.db2_builtin_names b WHERE b.name = lower(t.typname)::name))
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND rels IS NOT NULL THEN
    SELECT CASE k.relkind WHEN 'v' THEN 'view' WHEN 'S' THEN 'sequence' ELSE 'table' END, k.relname, n.nspname
      INTO bad_kind, bad_name, bad_lib
    FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace
    WHERE k.oid = ANY (rels) AND NOT k.relnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND k.relkind NOT IN ('i', 'I', 't', 'c')
      AND EXISTS (SELECT 1 FROM pg_class s WHERE s.relname = k.relname
                  AND s.relnamespace = 'pg_catalog'::regnamespace)
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND colls IS NOT NULL THEN
    SELECT 'collation', c.collname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace
    WHERE c.oid = ANY (colls) AND NOT c.collnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND EXISTS (SELECT 1 FROM pg_collation s WHERE s.collname IN (c.collname, lower(c.collname))
                  AND s.collnamespace = ANY (sys) AND s.oid <> c.oid)
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND convs IS NOT NULL THEN
    SELECT 'conversion', c.conname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_conversion c JOIN pg_namespace n ON n.oid = c.connamespace
    WHERE c.oid = ANY (convs) AND NOT c.connamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND (c.condefault OR EXISTS (SELECT 1 FROM pg_conversion s WHERE s.conname = c.conname
                                   AND s.connamespace = ANY (sys) AND s.oid <> c.oid))
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND cfgs IS NOT NULL THEN
    SELECT 'text search configuration', c.cfgname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_ts_config c JOIN pg_namespace n ON n.oid = c.cfgnamespace
    WHERE c.oid = ANY (cfgs) AND NOT c.cfgnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND EXISTS (SELECT 1 FROM pg_ts_config s WHERE s.cfgname = c.cfgname
                  AND s.cfgnamespace = ANY (sys) AND s.oid <> c.oid)
    LIMIT 1;
  END IF;
  IF bad_kind IS NULL AND dicts IS NOT NULL THEN
    SELECT 'text search dictionary', c.dictname, n.nspname INTO bad_kind, bad_name, bad_lib
    FROM pg_ts_dict c JOIN pg_namespace n ON n.oid = c.dictnamespace
    WHERE c.oid = ANY (dicts) AND NOT c.dictnamespace = ANY (sys) AND n.nspname !~ '^pg_temp_'
      AND EXISTS (SELECT 1 FROM pg_ts_dict s WHERE s.dictname = c.dictname
                  AND s.dictnamespace = ANY (sys) AND s.oid <> c.oid)
    LIMIT 1;
  END IF;
  IF bad_kind IS NOT NULL THEN
    RAISE EXCEPTION 'SQL0552 Not authorized to create % % in %: the name is one of the system''s.',
      bad_kind, upper(bad_name), upper(bad_lib) USING ERRCODE = '42501';
  END IF;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_object_names() FROM PUBLIC;
-- Run after every command by qsys.ddl_command_end_guards (below).

-- A cast is found by its two types, not by a name, and runs in the statements
-- of whoever converts a value of its source type: an implicit or assignment
-- cast without a CAST written, and with the caller's rights a routine that
-- is not its owner's own (a function of the system's or of another user's
-- that takes the user's type, row_to_json(record), to_jsonb(anyelement)).
-- The host has no CREATE CAST: a user's type converts to another only where
-- a statement says CAST, by the functions made with the type. So no user but
-- the stand-in's owner holds a cast whose routine is not its own (an owner's
-- routine runs with its owner's rights, qsys.guard_owner_rights), nor an
-- implicit or assignment cast between its type and one of the system's or
-- another user's; an explicit cast of its own between its types and any
-- type, and any cast between its own types, stays. PostgreSQL itself keeps a
-- cast WITHOUT FUNCTION to superusers and ignores a cast from or to a domain.
-- Judged on the catalog after each CREATE CAST, the only command that makes
-- one.
CREATE FUNCTION qsys.guard_casts() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bad record;
BEGIN
  IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RETURN;
  END IF;
  SELECT format_type(c.castsource, NULL) AS source, format_type(c.casttarget, NULL) AS target,
         CASE WHEN c.castfunc <> 0 AND NOT pg_has_role(current_user, p.proowner, 'USAGE')
              THEN format('its routine %s is %s, not the cast''s owner''s', p.oid::regprocedure,
                          (SELECT CASE WHEN rolsuper THEN 'the system''s'
                                       ELSE format('user profile %s''s', rolname) END
                           FROM pg_roles WHERE oid = p.proowner))
              ELSE 'only a CAST written in the statement converts between a user''s type and another''s' END
           AS why
    INTO bad
  FROM qsys.ddl_objects() d
  JOIN pg_cast c ON c.oid = d.objid
  JOIN pg_type s ON s.oid = c.castsource
  JOIN pg_type t ON t.oid = c.casttarget
  LEFT JOIN pg_proc p ON p.oid = c.castfunc
  WHERE d.classid = 'pg_catalog.pg_cast'::regclass
    AND ((c.castfunc <> 0 AND NOT pg_has_role(current_user, p.proowner, 'USAGE'))
         OR (c.castcontext <> 'e' AND NOT (pg_has_role(current_user, s.typowner, 'USAGE')
                                           AND pg_has_role(current_user, t.typowner, 'USAGE'))))
  LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION 'SQL0552 Not authorized to create cast from % to %: %.', upper(bad.source), upper(bad.target),
      bad.why USING ERRCODE = '42501';
  END IF;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_casts() FROM PUBLIC;
CREATE EVENT TRIGGER guard_casts ON ddl_command_end WHEN TAG IN ('CREATE CAST')
  EXECUTE FUNCTION qsys.guard_casts();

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

-- No user's DROP takes another user's object: PostgreSQL's CASCADE removes
-- whatever depends on what is dropped (a column of another's table of the
-- dropped type, a default or trigger calling the dropped function, a view
-- over the dropped table), whoever owns it; the host refuses to drop what
-- another's object depends on. An object the command reached by a normal
-- dependency (not a part of what it drops, such as a table's row type) must
-- be the dropping user's: a column, default, constraint, trigger, rule or
-- policy by the owner of its table or domain, which stays, any other by the
-- owner of its library (the object itself is gone by now). A library
-- dropped whole takes what is in it, as the host's DLTLIB.
CREATE FUNCTION qsys.guard_drops() RETURNS event_trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  d record;
  holder oid;
BEGIN
  IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    RETURN;
  END IF;
  FOR d IN SELECT x.classid, x.objid, x.objsubid, x.object_type, x.object_identity,
                  coalesce(x.schema_name, x.address_names[1]) AS lib, x.address_names AS names
           FROM pg_event_trigger_dropped_objects() x
           WHERE NOT x.original AND x.normal AND NOT x.is_temporary LOOP
    holder := NULL;
    IF d.classid = 'pg_catalog.pg_class'::regclass AND d.objsubid <> 0 THEN
      SELECT relowner INTO holder FROM pg_class WHERE oid = d.objid;
    ELSIF d.object_type IN ('default value', 'table constraint', 'trigger', 'rule', 'policy') THEN
      SELECT c.relowner INTO holder FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      WHERE n.nspname = d.names[1] AND c.relname = d.names[2];
    ELSIF d.object_type = 'domain constraint' THEN
      SELECT t.typowner INTO holder FROM pg_type t WHERE t.oid = to_regtype(d.names[1]);
    END IF;
    IF holder IS NULL THEN
      SELECT nspowner INTO holder FROM pg_namespace WHERE nspname = d.lib;
    END IF;
    IF holder IS NOT NULL AND NOT pg_has_role(current_user, holder, 'USAGE') THEN
      RAISE EXCEPTION 'SQL0478 DROP, ALTER, TRANSFER OWNERSHIP or REVOKE on object type *% cannot be processed: % % of user profile % depends on it.',
        CASE WHEN (SELECT count(*) FROM pg_event_trigger_dropped_objects() o
                   WHERE o.original AND o.object_type = 'schema') > 0 THEN 'LIB'
             WHEN (SELECT count(*) FROM pg_event_trigger_dropped_objects() o
                   WHERE o.original AND o.object_type IN ('function', 'procedure', 'aggregate')) > 0 THEN 'SRVPGM'
             WHEN (SELECT count(*) FROM pg_event_trigger_dropped_objects() o
                   WHERE o.original AND o.object_type IN ('type', 'domain')) > 0 THEN 'SQLUDT'
             ELSE 'FILE' END,
        d.object_type, d.object_identity, (SELECT rolname FROM pg_roles WHERE oid = holder)
        USING ERRCODE = '42893';
    END IF;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_drops() FROM PUBLIC;
CREATE EVENT TRIGGER guard_drops ON sql_drop EXECUTE FUNCTION qsys.guard_drops();

-- A user's code runs with its owner's rights and the path it was made in,
-- as the host runs an SQL routine or trigger made under SQL naming
-- (USRPRF *NAMING gives *OWNER, and the routine keeps its SQL path): every
-- SQL and PL/pgSQL routine a user holds is SECURITY DEFINER with SET
-- search_path, judged on the catalog after each command, so a CREATE, CREATE
-- OR REPLACE or ALTER ... SECURITY INVOKER | RESET of PostgreSQL's own syntax
-- ends the same way. Then another user's trigger, default, generated column,
-- CHECK, index expression, view or row policy function, operator or routine
-- found on the path can do only what its owner may, and its SET SCHEMA or
-- set_config of the path ends when it returns. The path is the one the
-- routine was made in, with pg_temp last so that no caller's temporary table
-- stands in for its owner's.
-- Two kinds keep the caller's rights: a routine made with SET OPTION USRPRF =
-- *USER (the front end gives it SET qsys.usrprf = '*USER'), and a procedure
-- that ends its own transaction (COMMIT, ROLLBACK), which PostgreSQL runs
-- only without SECURITY DEFINER and SET. Such a routine is its owner's alone
-- to run: EXECUTE is kept from everyone else, a GRANT included, and no
-- object (a trigger, an aggregate, an operator, a cast, an expression) uses
-- one, as PostgreSQL runs those for whoever reaches the object without asking
-- EXECUTE (qsys.guard_object_reach, sql/97-object-reach.sql).
-- Whether a routine ends its own transaction (COMMIT or ROLLBACK in its
-- text, which users may not read in pg_proc). It answers for every user's
-- routine, whoever asks: the guard below may run for a job of another user
-- (a GRANT inside one of the stand-in's own routines), and what it answers
-- the catalog shows anyway once the guard has run (such a procedure alone is
-- neither SECURITY DEFINER nor run by others).
-- (PL/pgSQL, whose plan is kept, not SQL: a function with SET clauses is
-- never inlined, and an SQL one is planned anew at every call.)
CREATE FUNCTION qsys.ends_transaction(p_routine oid) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN coalesce((SELECT p.prokind = 'p' AND p.prosrc ~* '\m(commit|rollback)\M'
                   FROM pg_proc p WHERE p.oid = p_routine), false);
END $$;
REVOKE ALL ON FUNCTION qsys.ends_transaction(oid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.ends_transaction(oid) TO :"users";

-- The user whose rights the calling code has, which the stand-in's own
-- functions that run with the superuser's rights judge before they act for
-- it: in a user's routine, the routine's (its owner's, as every user routine
-- runs), so that another user's routine, reached through a view or a trigger,
-- acts on nothing the job's user may and its owner may not; outside any, the
-- job's user (session_user). Kept by the preloaded module
-- (devhost/ext/routine_settings.c), beside the library this file's other C
-- functions are in.
SELECT pg_catalog.replace(:'ext_lib', '/db2_durations.so', '/routine_settings.so') AS settings_lib \gset
CREATE FUNCTION qsys.rights_user() RETURNS name
  LANGUAGE c VOLATILE AS :'settings_lib', 'db2_rights_user';
-- What a routine may set (devhost/ext/routine_settable.h), as the tests and
-- docs/host-dialect.md read it: every other setting a user may set is refused inside a
-- routine (devhost/ext/routine_settings.c).
CREATE FUNCTION qsys.routine_settable(OUT name text, OUT prefix boolean, OUT why text) RETURNS SETOF record
  LANGUAGE c STABLE AS :'settings_lib', 'db2_routine_settable';

-- The routines a GRANT or REVOKE names (devhost/ext/ddl_commands.c), which
-- PostgreSQL's list of the command's objects leaves out: a GRANT on a table
-- names none. Its argument comes only from pg_event_trigger_ddl_commands().
CREATE FUNCTION qsys.ddl_command_routines(pg_ddl_command) RETURNS oid[]
  LANGUAGE c STABLE STRICT AS :'ext_lib', 'ddl_command_routines';
REVOKE ALL ON FUNCTION qsys.ddl_command_routines(pg_ddl_command) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.ddl_command_routines(pg_ddl_command) TO :"users";
-- Each routine's SQL path as the catalog views give it (SYSROUTINES'
-- SQL_PATH), kept when the guard below gives the routine its path, as the
-- host keeps a routine's path with it: what CURRENT PATH gave when it was
-- made, a library dropped since still named. Worked out per row from the
-- setting (a regular expression, a look-up per library) it cost the views
-- some 170 us a routine. Kept with the setting and the owner it stands for:
-- a routine changed by what no guard saw is worked out afresh.
CREATE TABLE qsys.routine_paths (
  procoid oid PRIMARY KEY,
  config text[],
  owner oid NOT NULL,
  sql_path varchar(3483));
-- Keeps the SQL path of routines from their setting (21-catalog-views.sql gives it
-- its body; the routines the scripts made before are noted there at once).
CREATE FUNCTION qsys.note_routine_paths(p_routines oid[]) RETURNS void
LANGUAGE sql AS $$ SELECT $$;
REVOKE ALL ON FUNCTION qsys.note_routine_paths(oid[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.note_routine_paths(oid[]) TO :"users";
-- Gives a routine the running command made or changed its owner's rights and
-- the command's path, and keeps that path as the catalog gives it. Written
-- into the routine's row, not by ALTER FUNCTION: an ALTER is a command of its
-- own, which ran every DDL trigger again for each routine made and doubled
-- the cost of a CREATE FUNCTION. So it changes only a routine the running
-- command made or changed (which only its owner, or a member of the owner's
-- role, may make or change), a user's SQL or PL/pgSQL routine outside the
-- temporary schemas not made to run with its caller's rights, and only to
-- what the ALTER would have made of it; the guard has judged the rest (a
-- procedure that ends its own transaction), as the owner's own ALTER could.
CREATE FUNCTION qsys.give_owner_rights(p_routine oid, p_path text, p_sql_path text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  config text[];
  holder oid;
  made boolean;
BEGIN
  -- Called outside a command (as a statement), PostgreSQL has no command's
  -- list to give: refused as one not the caller's to run.
  BEGIN
    made := EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands() d
                    WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND d.objid = p_routine);
  EXCEPTION WHEN event_trigger_protocol_violated THEN
    made := false;
  END;
  IF NOT made THEN
    RAISE EXCEPTION 'SQL0551 Not authorized to object GIVE_OWNER_RIGHTS in QSYS type *SRVPGM.' USING ERRCODE = '42501';
  END IF;
  UPDATE pg_proc p
  SET prosecdef = true,
      proconfig = ARRAY(SELECT c FROM unnest(p.proconfig) c WHERE c NOT LIKE 'search\_path=%')
                  || ('search_path=' || p_path)
  WHERE p.oid = p_routine
    AND NOT (SELECT o.rolsuper FROM pg_authid o WHERE o.oid = p.proowner)
    AND (SELECT l.lanname FROM pg_language l WHERE l.oid = p.prolang) IN ('sql', 'plpgsql')
    AND (SELECT n.nspname FROM pg_namespace n WHERE n.oid = p.pronamespace) !~ '^pg_temp_'
    AND NOT coalesce('qsys.usrprf=*USER' = ANY (p.proconfig), false)
  RETURNING p.proconfig, p.proowner INTO config, holder;
  IF FOUND THEN
    INSERT INTO qsys.routine_paths AS t (procoid, config, owner, sql_path) VALUES (p_routine, config, holder, p_sql_path)
    ON CONFLICT (procoid) DO UPDATE
      SET config = EXCLUDED.config, owner = EXCLUDED.owner, sql_path = EXCLUDED.sql_path;
  END IF;
END $$;
REVOKE ALL ON FUNCTION qsys.give_owner_rights(oid, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.give_owner_rights(oid, text, text) TO :"users";

-- It sets its own path itself, so that it reads the caller's first (its
-- declarations, read in the caller's path, name their schema); it changes
-- the routines of the roles whose rights the user has (all of them
-- for the superuser), as their owner may. It judges only the routines the
-- command made or changed, and those a GRANT or REVOKE names: a command that
-- names none costs a look at its own list, whatever the number of routines.
CREATE FUNCTION qsys.guard_owner_rights() RETURNS event_trigger
LANGUAGE plpgsql SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  caller_path pg_catalog.text := pg_catalog.current_setting('search_path');
  -- The libraries of that path as CURRENT PATH gives them ("$user" is the
  -- caller here, the routine's owner in the routine: worked out from the
  -- routine's setting then).
  caller_libs pg_catalog.name[] := pg_catalog.current_schemas(false);
  path pg_catalog.text;
  sql_path pg_catalog.text;
  given pg_catalog.oid[] := '{}';
  r record;
  g record;
  made_here pg_catalog.oid[];
  judged pg_catalog.oid[];
BEGIN
  -- No path of the caller's reaches this function's own names.
  PERFORM pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', true);
  -- What the command made or changed, each found by its key.
  SELECT array_agg(DISTINCT d.objid) INTO made_here FROM pg_event_trigger_ddl_commands() d
  WHERE d.classid = 'pg_catalog.pg_proc'::regclass;
  judged := made_here;
  -- A GRANT or REVOKE (a CREATE SCHEMA's too) reports no object: the
  -- routines it names, if any, from the command itself.
  IF tg_tag IN ('GRANT', 'REVOKE', 'CREATE SCHEMA') THEN
    SELECT array_agg(DISTINCT n.oid) INTO judged
    FROM (SELECT unnest(made_here) UNION ALL
          SELECT unnest(qsys.ddl_command_routines(d.command)) FROM pg_event_trigger_ddl_commands() d
          WHERE d.command_tag IN ('GRANT', 'REVOKE')) n(oid);
  END IF;
  IF judged IS NOT NULL THEN
    FOR r IN SELECT p.oid, p.prokind, p.proowner, p.prosecdef, coalesce(p.oid = ANY (made_here), false) AS made,
                    coalesce('qsys.usrprf=*USER' = ANY (p.proconfig), false) OR qsys.ends_transaction(p.oid) AS invoker,
                    (SELECT substr(c, 13) FROM unnest(p.proconfig) c WHERE c LIKE 'search\_path=%' LIMIT 1) AS own_path
             FROM pg_proc p JOIN pg_roles o ON o.oid = p.proowner
             JOIN pg_language l ON l.oid = p.prolang
             JOIN pg_namespace n ON n.oid = p.pronamespace
             WHERE p.oid = ANY (judged)
               AND NOT o.rolsuper AND l.lanname IN ('sql', 'plpgsql') AND n.nspname !~ '^pg_temp_'
               AND NOT (p.prosecdef AND EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c ~ '^search_path=.*pg_temp$'))
               AND (pg_has_role(current_user, p.proowner, 'USAGE')
                    OR (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)) LOOP
      IF r.invoker THEN
        FOR g IN SELECT a.grantee FROM pg_proc p, aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
                 WHERE p.oid = r.oid AND a.grantee <> p.proowner AND a.privilege_type = 'EXECUTE' LOOP
          EXECUTE format('REVOKE ALL ON %s %s FROM %s', CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
                         r.oid::regprocedure,
                         CASE WHEN g.grantee = 0 THEN 'PUBLIC'
                              ELSE quote_ident((SELECT rolname FROM pg_roles WHERE oid = g.grantee)) END);
        END LOOP;
      ELSIF r.made AND r.prosecdef AND r.own_path IS NOT NULL THEN
        -- A routine already running as its owner keeps its own SET
        -- search_path (its owner's ALTER), with the job's temporary schema
        -- put last and nowhere before, so that no caller's temporary table
        -- stands in for its owner's; its SQL path is read from that setting
        -- below. (One that ran with its caller's rights takes this command's
        -- path, as below: the stand-in's own routines that make one with a
        -- path of their own, a global variable's, rely on it.)
        PERFORM qsys.give_owner_rights(r.oid, coalesce(nullif(btrim(regexp_replace(r.own_path,
                    '(^|,)\s*"?pg_temp"?\s*(?=,|$)', '', 'g'), ', '), '') || ', pg_temp', 'pg_temp'), NULL);
      ELSIF r.made THEN
        -- The path is this command's, so only a routine this command made or
        -- changed takes it: a GRANT makes and changes none, and one inside
        -- another user's job would give its path to the routines it names.
        IF path IS NULL THEN
          path := CASE WHEN caller_path ~ '(^|,)\s*pg_temp\s*(,|$)' THEN caller_path
                       WHEN btrim(caller_path) = '' THEN 'pg_temp'
                       ELSE caller_path || ', pg_temp' END;
          sql_path := CASE WHEN caller_path !~ '\$user' THEN qsys.host_path(caller_libs::pg_catalog.text[]) END;
        END IF;
        PERFORM qsys.give_owner_rights(r.oid, path, sql_path);
        IF sql_path IS NOT NULL THEN
          given := given || r.oid;
        END IF;
      END IF;
    END LOOP;
    -- The SQL path of the rest the command made or changed (its own SET
    -- search_path, a routine that runs with its caller's rights, a path that
    -- names "$user"), from their setting.
    IF made_here IS NOT NULL AND NOT made_here <@ given THEN
      PERFORM qsys.note_routine_paths(ARRAY(SELECT unnest(made_here) EXCEPT SELECT unnest(given)));
    END IF;
  END IF;
  PERFORM pg_catalog.set_config('search_path', caller_path, true);
END $$;
REVOKE ALL ON FUNCTION qsys.guard_owner_rights() FROM PUBLIC;
-- A routine's own SET of the setting PostgreSQL asks a right for.
GRANT SET ON PARAMETER "qsys.usrprf" TO PUBLIC;

-- One event trigger at the end of every DDL command runs the name guard, the
-- owner-rights guard (only after the commands that make, change or grant
-- routines: a GRANT's in a CREATE SCHEMA, the routines of an extension's
-- script; any other command makes and changes none), the object-reach guard
-- (sql/97-object-reach.sql) and the DDL bookkeeping (qsys.note_ddl,
-- sql/20-catalog.sql), in that order, each once it is made. It reads the
-- command's list once and leaves out a guard only where the catalog shows at
-- once that the guard would find nothing (devhost/ext/ddl_guards.c): each an
-- event trigger of its own cost a plain CREATE TABLE half again as much.
CREATE FUNCTION qsys.ddl_command_end_guards() RETURNS event_trigger
  LANGUAGE c AS :'ext_lib', 'ddl_command_end_guards';
REVOKE ALL ON FUNCTION qsys.ddl_command_end_guards() FROM PUBLIC;
CREATE EVENT TRIGGER guard_ddl ON ddl_command_end EXECUTE FUNCTION qsys.ddl_command_end_guards();

-- Each user's own library, as a host user profile's default collection: the
-- first schema of its path, where an unqualified CREATE puts its object (the
-- front end's QTEMP.X included), and no other user's to read or create in.
SELECT format('CREATE SCHEMA %I AUTHORIZATION %I', lower(r), r) FROM unnest(ARRAY[:'role', :'guest']) r \gexec

-- Fails the statement with a message in the host's words, for statements the
-- dialect front end answers itself (see devhost/frontend).
CREATE FUNCTION qsys.host_error(p_state text, p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = p_state, MESSAGE = p_message;
END $$;

-- The schema an unqualified name is created in under the path p_path.
CREATE FUNCTION qsys.path_schema(p_path text) RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  RETURN pg_catalog.current_schema();
END $$;
