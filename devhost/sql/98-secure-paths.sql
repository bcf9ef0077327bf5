-- Every function and procedure of the stand-in resolves the names it calls in
-- a path of its own, never in its caller's: a user's path is the user's to
-- choose (SET SCHEMA, SET PATH), and a function found there with a closer
-- argument type than pg_catalog's (upper(varchar) over upper(text)) would run
-- inside the stand-in's code with the rights of whoever called it.
-- Loaded after every other script, so that it covers all of them. A routine
-- of the stand-in's own schemas that names no search_path resolves its names
-- in the path below, made only of schemas no user can create or create in
-- (pg_catalog first, the session's temporary schema last, so that no
-- temporary object of a user stands in for one of these):
-- - an SQL function's body is bound to the objects it names once, here
--   (PostgreSQL's SQL-standard body, BEGIN ATOMIC): the planner still inlines
--   it into the catalog views, which a path of its own would prevent;
-- - every other routine (and an SQL function whose body cannot be bound so,
--   one of polymorphic arguments) gets the path as its own.
-- Routines that name their own path keep it. Code the processor has no text
-- for (internal and C functions) looks up no names.
-- The libraries' routines (DEMOLIB, CATDEMO and those users create) are the
-- users' own and are left as written.
--
-- The exceptions set the caller's path itself (SET PATH), or hand it on by
-- one qualified call with arguments of the callee's exact types (QSYS.QCMDEXC;
-- PostgreSQL binds no CALL in an SQL-standard body). The user's own statements
-- of RUNSQLSTM, CALL and the front end's CREATE PROCEDURE/FUNCTION/TRIGGER run
-- in the caller's path through qsys.run_in_path: QSYS.QCMDEXC, and the front
-- end's entries from bodies bound when created, hand it on.

CREATE TABLE qsys.caller_path_routines (routine regprocedure PRIMARY KEY, why text NOT NULL);
INSERT INTO qsys.caller_path_routines VALUES
  ('qsys.qcmdexc(varchar, numeric)', 'hands the caller''s path to qsys.qcmdexc_in'),
  ('qsys.set_path(text[])', 'SET PATH: sets the caller''s path after its default schema');

-- The routines whose bodies are bound to what they name (SQL-standard bodies).
CREATE TABLE qsys.bound_routines (routine regprocedure PRIMARY KEY);

GRANT SELECT ON qsys.caller_path_routines, qsys.bound_routines TO :"users";

-- The schemas of the stand-in's own routines.
CREATE FUNCTION qsys.is_system_schema(p_schema name) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT p_schema = ANY ('{qsys,qsys2,qtemp,qiws,qusrsys,sysibm,syscat,kestlib,qsysjob,public}'::name[]) $$;

DO $$
DECLARE
  -- The path the bodies below are bound in and every other routine gets.
  own_path constant text := 'pg_catalog, sysibm, qtemp, pg_temp';
  r record;
  def text;
  head integer;
BEGIN
  PERFORM pg_catalog.set_config('search_path', own_path, true);
  FOR r IN SELECT p.oid, p.prosrc FROM pg_catalog.pg_proc p
           JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
           JOIN pg_catalog.pg_language l ON l.oid = p.prolang
           WHERE qsys.is_system_schema(n.nspname) AND l.lanname = 'sql' AND p.prosqlbody IS NULL
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search_path=%')
             AND NOT EXISTS (SELECT 1 FROM qsys.caller_path_routines x WHERE x.routine = p.oid)
  LOOP
    -- The definition as PostgreSQL gives it back, with the quoted body
    -- ("AS $function$ ... $function$", last) in the SQL-standard form.
    def := pg_catalog.pg_get_functiondef(r.oid);
    head := length(def) - position(reverse('AS $function$') IN reverse(def)) - length('AS $function$') + 1;
    BEGIN
      EXECUTE left(def, head) || E'BEGIN ATOMIC\n' || regexp_replace(r.prosrc, '[\s;]+$', '') || E'\n;\nEND';
    EXCEPTION WHEN feature_not_supported OR invalid_function_definition THEN
      NULL; -- polymorphic arguments: the path below
    END;
  END LOOP;
  INSERT INTO qsys.bound_routines
  SELECT p.oid FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
  WHERE qsys.is_system_schema(n.nspname) AND p.prosqlbody IS NOT NULL;
  FOR r IN SELECT p.oid::regprocedure AS sig, CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind
           FROM pg_catalog.pg_proc p
           JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
           JOIN pg_catalog.pg_language l ON l.oid = p.prolang
           WHERE qsys.is_system_schema(n.nspname) AND l.lanname NOT IN ('internal', 'c')
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'search_path=%')
             AND NOT EXISTS (SELECT 1 FROM qsys.caller_path_routines x WHERE x.routine = p.oid)
             AND p.prosqlbody IS NULL
  LOOP
    EXECUTE format('ALTER %s %s SET search_path = %s', r.kind, r.sig, own_path);
  END LOOP;
END $$;
