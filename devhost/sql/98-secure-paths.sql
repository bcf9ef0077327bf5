-- Every function and procedure of the stand-in resolves the names it calls
-- where no other user's code can be met, never by what its caller's path
-- happens to hold: a user's path is the user's to choose (SET SCHEMA, SET
-- PATH), and a function found there with a closer argument type than
-- pg_catalog's (upper(varchar) over upper(text)) would run inside the
-- stand-in's code with the rights of whoever called it.
-- No user makes a routine, aggregate, operator or type named like PostgreSQL's
-- or the stand-in's own (qsys.guard_object_names, sql/10-base.sql), so a
-- built-in or stand-in name finds the same object in any path. What is left
-- for a path to decide is the relations a body names without their library: a
-- user's table named like one of the stand-in's is the user's business, and
-- the stand-in's code must never reach it.
-- Loaded after every other script, so that it covers all of them:
-- - an SQL function's body is bound to the objects it names once, here
--   (PostgreSQL's SQL-standard body, BEGIN ATOMIC), and needs no path: the
--   planner still inlines it into the catalog views and the user's queries;
-- - the DB2 functions of SYSIBM that cannot be bound so (polymorphic
--   arguments: IFNULL, VALUE; PL/pgSQL: SUBSTR, LEFT, DECIMAL, CHAR and the
--   others) keep no path of their own when their bodies name every relation
--   with its library (qsys.names_relations_qualified). A path of its own is set and restored at every
--   call, per row, and keeps an SQL function from being inlined. They run as
--   their caller, with the caller's rights, so the caller's path meets
--   nothing in them it could not meet in its own statement;
-- - every other routine (the commands, the catalog's own, those running with
--   their owner's rights) gets the path below as its own, made only of schemas
--   no user can create or create in (pg_catalog first, the session's
--   temporary schema last, so that no temporary object of a user stands in
--   for one of these).
-- Routines that name their own path keep it. Code the processor has no text
-- for (internal and C functions) looks up no names.
-- The libraries' routines (DEMOLIB, CATDEMO and those users create) are the
-- users' own and are left as written.
--
-- The exceptions set the caller's path itself (SET PATH), or hand it on by
-- qualified calls with arguments of the callees' exact types (QSYS.QCMDEXC;
-- PostgreSQL binds no CALL in an SQL-standard body). The user's own statements
-- of RUNSQLSTM, CALL and the front end's CREATE PROCEDURE/FUNCTION/TRIGGER run
-- in the caller's path through qsys.run_in_path: QSYS.QCMDEXC, and the front
-- end's entries from bodies bound when created, hand it on.

CREATE TABLE qsys.caller_path_routines (routine regprocedure PRIMARY KEY, why text NOT NULL);
INSERT INTO qsys.caller_path_routines VALUES
  ('qsys.qcmdexc(varchar, numeric)', 'hands the caller''s path to qsys.qcmdexc_in'),
  ('qsys.set_path(text[])', 'SET PATH: sets the caller''s path after its default schema'),
  ('qsys.guard_owner_rights()', 'gives a user''s routine the path it was made in, read first');

-- The routines whose bodies are bound to what they name (SQL-standard bodies).
CREATE TABLE qsys.bound_routines (routine regprocedure PRIMARY KEY);
GRANT SELECT ON qsys.caller_path_routines, qsys.bound_routines TO :"users";

-- The schemas of the stand-in's own routines.
CREATE FUNCTION qsys.is_system_schema(p_schema name) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT p_schema = ANY ('{qsys,qsys2,qtemp,qiws,qusrsys,sysibm,syscat,kestlib,qsysjob,public}'::name[]) $$;

-- Whether a routine's text names every table, view and sequence it reads or
-- writes with its library: a word after FROM, JOIN, INTO, UPDATE, TABLE or
-- TRUNCATE followed by neither a dot nor an opening parenthesis (a function's
-- rows) is a relation found through the path (or a PL/pgSQL variable of
-- SELECT ... INTO, taken for one: that routine keeps a path), and so is a
-- sequence named to nextval, currval or setval by a text without a dot.
CREATE FUNCTION qsys.names_relations_qualified(p_body text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT NOT p_body ~* '\m(from|join|into|update|table|truncate)\s+(only\s+)?("[^"]*"|[[:alpha:]_][[:alnum:]_$]*)\s*($|[^.([:alnum:]_$"\s])'
     AND NOT p_body ~* '\m(nextval|currval|setval)\s*\(\s*''[^.'']*''' $$;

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
      NULL; -- polymorphic arguments: below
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
             AND NOT (n.nspname = 'sysibm' AND l.lanname IN ('sql', 'plpgsql') AND NOT p.prosecdef
                      AND qsys.names_relations_qualified(p.prosrc))
             AND p.prosqlbody IS NULL
  LOOP
    EXECUTE format('ALTER %s %s SET search_path = %s', r.kind, r.sig, own_path);
  END LOOP;
END $$;
