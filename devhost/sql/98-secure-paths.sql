-- Every function and procedure of the stand-in resolves the names it calls in
-- a path of its own, never in its caller's: a user's path is the user's to
-- choose (SET SCHEMA, SET PATH), and a function found there with a closer
-- argument type than pg_catalog's (upper(varchar) over upper(text)) would run
-- inside the stand-in's code with the rights of whoever called it.
-- Loaded after every other script, so that it covers all of them: a routine
-- of the stand-in's own schemas that names no search_path gets the one below,
-- made only of schemas no user can create or create in (pg_catalog first, the
-- session's temporary schema last, so that no temporary object of a user
-- stands in for one of these). Routines that name their own keep it. Code the
-- processor has no text for (internal and C functions) looks up no names.
-- The libraries' routines (DEMOLIB, CATDEMO and those users create) are the
-- users' own and are left as written.
--
-- The exceptions hand the caller's path on or read it: their bodies are
-- qualified calls with arguments of the callee's exact types (the
-- wrappers), or they read or set the path itself (SET PATH, CURRENT PATH).
-- The user's own statements of RUNSQLSTM, CALL and the front end's CREATE
-- PROCEDURE/FUNCTION/TRIGGER run in the caller's path through qsys.run_in_path.

CREATE TABLE qsys.caller_path_routines (routine regprocedure PRIMARY KEY, why text NOT NULL);
INSERT INTO qsys.caller_path_routines VALUES
  ('qsys.qcmdexc(varchar, numeric)', 'hands the caller''s path to qsys.qcmdexc_in'),
  ('qsys.create_sql_routine(text, text[], integer[], integer[], text)', 'hands the caller''s path to qsys.create_sql_routine_in'),
  ('qsys.create_sql_trigger(text, text, text, text, text, text, text[], text, text)', 'hands the caller''s path to qsys.create_sql_trigger_in'),
  ('qsys.drop_trigger(text, text)', 'hands the caller''s path to qsys.drop_trigger_in'),
  ('qsys.set_path(text[])', 'SET PATH: sets the caller''s path after its default schema'),
  ('sysibm.db2_current_path()', 'CURRENT PATH: reads the caller''s path');

-- The schemas of the stand-in's own routines.
CREATE FUNCTION qsys.is_system_schema(p_schema name) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT p_schema = ANY ('{qsys,qsys2,qtemp,qiws,qusrsys,sysibm,syscat,kestlib,qsysjob,public}'::name[]) $$;

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS sig, CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind
           FROM pg_catalog.pg_proc p
           JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
           JOIN pg_catalog.pg_language l ON l.oid = p.prolang
           WHERE qsys.is_system_schema(n.nspname) AND l.lanname NOT IN ('internal', 'c')
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search_path=%')
             AND NOT EXISTS (SELECT 1 FROM qsys.caller_path_routines x WHERE x.routine = p.oid)
  LOOP
    EXECUTE format('ALTER %s %s SET search_path = pg_catalog, sysibm, qtemp, pg_temp', r.kind, r.sig);
  END LOOP;
END $$;
