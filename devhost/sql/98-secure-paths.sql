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
-- in the caller's path, which QSYS.QCMDEXC, and the front end's entries from
-- bodies bound when created, hand on: each sets it around the statement alone
-- and its own path again after it.

CREATE TABLE qsys.caller_path_routines (routine regprocedure PRIMARY KEY, why text NOT NULL);
INSERT INTO qsys.caller_path_routines VALUES
  ('qsys.qcmdexc(varchar, numeric)', 'hands the caller''s path to qsys.qcmdexc_in'),
  ('qsys2.qcmdexc(varchar)', 'QSYS2.QCMDEXC: hands the caller''s path to qsys.qcmdexc'),
  ('qsys2.qcmdexc(varchar, numeric)', 'QSYS2.QCMDEXC: hands the caller''s path to qsys.qcmdexc'),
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

-- The stand-in's routines a user may run, each with why; every other routine
-- of its libraries is the stand-in's own role's alone, by its grants, never by
-- a check of who calls it: a helper that runs a text, runs a command for
-- another or reads what it is named is reached by no user's statement,
-- routine or object, whatever calls it (the reach guard keeps the stand-in's
-- routines out of objects besides). The entries that run the user's own
-- statement or command do so with the user's rights, as the user's typing it
-- would. A name of '*' is every routine of the library. The test
-- tests/devhost/tst_devhost_rights_functions.cpp checks every routine of the
-- libraries against it.
CREATE TABLE qsys.user_routines (lib name NOT NULL, name name NOT NULL, why text NOT NULL, PRIMARY KEY (lib, name));
INSERT INTO qsys.user_routines
SELECT 'qsys', unnest(n), w FROM (VALUES
  (ARRAY['qcmdexc', 'qcmdexc_in', 'cl_check', 'cl_check_job', 'cl_check_jobs', 'cl_check_lib', 'cl_check_libs',
         'cl_check_name', 'cl_fail', 'cl_file', 'cl_is_name', 'cl_outfile', 'cl_parse', 'cl_qual', 'cl_qual_parts',
         'cl_str', 'cmd_call', 'cmd_completed', 'cmd_cpyf', 'cmd_crtdupobj', 'cmd_crtsrcpf', 'cmd_dltf',
         'cmd_dspdbr', 'cmd_dspfd', 'cmd_dspjoblog', 'cmd_dspobjd', 'cmd_member', 'cmd_override', 'cmd_rtvqm',
         'cmd_runsqlstm', 'runsqlstm_next', 'runsqlstm_plan', 'runsqlstm_statements', 'runsqlstm_step',
         'set_jobattr', 'end_debug', 'job_own_check', 'find_job', 'lib_refused', 'log_message', 'label_on',
         'file_records', 'file_records_estimate', 'file_size', 'key_counts', 'rows_readable', 'rel_of', 'may_change', 'may_create_in',
         'not_authorized_text', 'current_member', 'qtemp_check', 'qtemp_drop', 'qtemp_file', 'qtemp_stub', 'cen',
         'hhmmss', 'mmddyy', 'yymmdd', 'host_message'],
   'QSYS.QCMDEXC and its commands, which run as the user and check the rights of the user they act for'),
  (ARRAY['create_sql_routine', 'create_sql_routine_in', 'create_sql_trigger', 'create_sql_trigger_in',
         'drop_trigger', 'drop_trigger_in', 'create_variable', 'drop_variable', 'variable_host_name', 'data_change',
         'record_routine_parms', 'record_sql_trigger', 'host_error', 'optimizer_debug', 'message_debug'],
   'the front end''s entries: the user''s own CREATE, DROP or data-change statement, run with the user''s rights'),
  (ARRAY['set_path', 'schema_path', 'path_names', 'job_path', 'path_tail', 'path_schema'],
   'SET PATH and SET SCHEMA of the user''s own job'),
  (ARRAY['procedure_result_sets', 'result_set_lists', 'result_set_opened', 'sqlpl_close', 'sqlpl_markers'],
   'a routine''s result sets and cursors, from the translated body of the user''s own routine and the front end'),
  (ARRAY['job_init', 'job', 'job_ident', 'own_job', 'rights_user'], 'the job''s own identity'),
  (ARRAY['host_name', 'db2_base', 'db2_charlen', 'db2_domain', 'db2_length', 'db2_parm_ccsid', 'db2_parm_type',
         'db2_precision', 'db2_scale', 'db2_storage', 'db2_type', 'db2_typecode', 'iatr_rows', 'katr_rows',
         'ldep_rows', 'is_user_lib', 'natural_sysname', 'numbered_sysname', 'sysname', 'sysname_chars',
         'sysname_prefix', 'routine_path', 'view_text', 'trigger_text', 'may_read_file', 'may_use_file',
         'may_use_lib', 'may_use_routine', 'may_use_trigger', 'routine_settable'],
   'the catalog views and their row policies, read with the reader''s rights'),
  (ARRAY['ddl_objects', 'ddl_command_routines', 'ends_transaction', 'give_owner_rights', 'host_path',
         'note_routine_paths'],
   'the guards that run as the user whose command made a routine (give_owner_rights changes only what the command made)')
) AS x(n, w)
UNION ALL VALUES
  ('sysibm', '*', 'DB2 for i''s built-in functions and the forms the front end writes DB2 SQL in'),
  ('qsys2', '*', 'QSYS2''s catalog services (OBJECT_STATISTICS, ACTIVE_JOB_INFO), as the host gives every user'),
  ('kestlib', 'wykrcusp', 'the job-log programs'),
  ('kestlib', 'wykrjobl', 'the job-log programs'),
  ('kestlib', 'wykrjobm', 'the job-log programs'),
  ('qiws', 'qzdgdbpm', 'the database monitor API');
GRANT SELECT ON qsys.user_routines TO :"users";

SELECT pg_catalog.set_config('qsys.users_role', :'users', false);
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS sig, CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind,
                  EXISTS (SELECT 1 FROM qsys.user_routines u WHERE u.lib = n.nspname AND u.name IN (p.proname, '*'))
                    AS users
           FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
           WHERE qsys.is_system_schema(n.nspname) LOOP
    EXECUTE format('REVOKE ALL ON %s %s FROM PUBLIC', r.kind, r.sig);
    IF r.users THEN
      EXECUTE format('GRANT EXECUTE ON %s %s TO %I', r.kind, r.sig, current_setting('qsys.users_role'));
    ELSE
      EXECUTE format('REVOKE ALL ON %s %s FROM %I', r.kind, r.sig, current_setting('qsys.users_role'));
    END IF;
  END LOOP;
END $$;
