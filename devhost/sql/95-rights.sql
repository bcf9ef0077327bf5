-- Functions that run with their owner's (the superuser's) rights are no one's
-- by default: the users get only those the program's work reaches (QCMDEXC's
-- commands, the QTEMP views and the job-log programs), and those check the
-- user's own rights (qsys.rights_user) for every library they are given, whether
-- QCMDEXC or the user calls them (qsys.cl_check_libs, qsys.lib_refused), and
-- write only the calling job's rows of the job store. The users may read the
-- job store and the catalog tables, never write them.

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT p.oid::regprocedure AS sig, CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind
           FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE p.prosecdef AND n.nspname IN ('qsys', 'qsys2', 'qtemp', 'qiws', 'qusrsys', 'sysibm', 'syscat',
                                               'kestlib', 'qsysjob', 'public')
  LOOP
    EXECUTE format('REVOKE ALL ON %s %s FROM PUBLIC', r.kind, r.sig);
  END LOOP;
END $$;

GRANT EXECUTE ON FUNCTION
  qsys.job_init(), qsys.log_message(text, text, integer, text, text, text, boolean),
  qsys.qtemp_check(text), qsys.qtemp_stub(text), qsys.qtemp_drop(text), qsys.qtemp_file(text, text, boolean),
  qsys.current_member(text, text),
  qsys.cmd_member(text, text, jsonb), qsys.cmd_crtsrcpf(text, jsonb), qsys.cmd_dltf(text, jsonb),
  qsys.cmd_rtvqm(text, text, jsonb), qsys.cmd_override(text, text, jsonb), qsys.cmd_cpyf(text, jsonb),
  qsys.set_jobattr(text, text, jsonb), qsys.end_debug(), qsys.record_sql_trigger(text, text, text, text[], text, text),
  qsys.record_routine_parms(oid, text[], integer[], integer[], text),
  qsys.view_text(oid), qsys.trigger_text(oid),
  kestlib.wykrjobl(varchar, varchar, varchar, integer), kestlib.wykrjobm(varchar, varchar, varchar, integer),
  qiws.qzdgdbpm
  TO :"users";
GRANT EXECUTE ON PROCEDURE kestlib.wykrcusp() TO :"users";

-- The users may read the job store, but of a library's source files only the
-- members and lines of files they may read, of QTEMP only their own job's, of
-- the query definitions only those of libraries they may use, and of the job
-- logs, file overrides, job attributes and QTEMP file lists only those of their
-- own jobs, as a host user without job control authority sees no other user's
-- job. The stand-in's own functions run as the superuser, which row security
-- passes over.
CREATE FUNCTION qsys.may_read_file(p_lib text, p_file text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT has_schema_privilege(n.oid, 'USAGE') AND has_table_privilege(c.oid, 'SELECT')
                   FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
                   WHERE n.nspname = lower(p_lib) AND c.relname = lower(p_file)), false) $$;
CREATE FUNCTION qsys.may_use_lib(p_lib text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT has_schema_privilege(n.oid, 'USAGE') FROM pg_catalog.pg_namespace n
                   WHERE n.nspname = lower(p_lib)), false) $$;
GRANT EXECUTE ON FUNCTION qsys.may_read_file(text, text), qsys.may_use_lib(text) TO :"users";

ALTER TABLE qsysjob.srcdata ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.members ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.joblog ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.qrydfn ENABLE ROW LEVEL SECURITY;
-- A job's QTEMP members are read by its own user's code, not by another
-- user's routine running in it (qsys.rights_user()).
CREATE POLICY readable ON qsysjob.srcdata FOR SELECT TO :"users"
  USING ((job = pg_backend_pid() AND qsys.rights_user() = session_user)
         OR (job = 0 AND qsys.may_read_file(lib, file)));
CREATE POLICY readable ON qsysjob.members FOR SELECT TO :"users"
  USING ((job = pg_backend_pid() AND qsys.rights_user() = session_user)
         OR (job = 0 AND qsys.may_read_file(lib, file)));
CREATE POLICY own_jobs ON qsysjob.joblog FOR SELECT TO :"users" USING (qsys.own_job(job));
CREATE POLICY readable ON qsysjob.qrydfn FOR SELECT TO :"users" USING (qsys.may_use_lib(lib));
ALTER TABLE qsysjob.overrides ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.jobattr ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.qtemp_files ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsysjob.srcpf ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_jobs ON qsysjob.overrides FOR SELECT TO :"users" USING (qsys.own_job(job));
CREATE POLICY own_jobs ON qsysjob.jobattr FOR SELECT TO :"users" USING (qsys.own_job(job));
CREATE POLICY own_jobs ON qsysjob.qtemp_files FOR SELECT TO :"users" USING (qsys.own_job(job));
-- Source files of the libraries (job 0) are listed to those who may use the
-- library, as the catalog lists files; those of QTEMP are their job's.
CREATE POLICY own_jobs ON qsysjob.srcpf FOR SELECT TO :"users"
  USING ((job = 0 AND qsys.may_use_lib(lib)) OR qsys.own_job(job));
-- Database monitor records are their starter's, as the monitors themselves.
ALTER TABLE qusrsys.qaugdbpmd2 ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_monitors ON qusrsys.qaugdbpmd2 FOR SELECT TO :"users" USING (monrole = session_user);

-- The catalog's own tables (what PostgreSQL does not keep of the libraries'
-- objects: trigger and routine texts as written, declared sizes, DDS file
-- kinds, times) show a user the rows of the libraries it may use, as every
-- catalog view does. The views read them with their owner's rights and filter
-- by the user themselves.
CREATE FUNCTION qsys.may_use_routine(p oid) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT has_schema_privilege(r.pronamespace, 'USAGE') FROM pg_catalog.pg_proc r
                   WHERE r.oid = p), false) $$;
CREATE FUNCTION qsys.may_use_file(p oid) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT has_schema_privilege(c.relnamespace, 'USAGE') FROM pg_catalog.pg_class c
                   WHERE c.oid = p), false) $$;
CREATE FUNCTION qsys.may_use_trigger(p oid) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT has_schema_privilege(c.relnamespace, 'USAGE') FROM pg_catalog.pg_trigger t
                   JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE t.oid = p), false) $$;
GRANT EXECUTE ON FUNCTION qsys.may_use_routine(oid), qsys.may_use_file(oid), qsys.may_use_trigger(oid) TO :"users";
ALTER TABLE qsys.dds_files ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.routine_attr ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.parm_attr ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.parm_decl ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.routine_src ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.sql_triggers ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.obj_times ENABLE ROW LEVEL SECURITY;
ALTER TABLE qsys.def_times ENABLE ROW LEVEL SECURITY;
CREATE POLICY usable ON qsys.dds_files FOR SELECT TO :"users" USING (qsys.may_use_lib(lib));
CREATE POLICY usable ON qsys.routine_attr FOR SELECT TO :"users" USING (qsys.may_use_lib(lib));
CREATE POLICY usable ON qsys.parm_attr FOR SELECT TO :"users" USING (qsys.may_use_lib(lib));
CREATE POLICY usable ON qsys.parm_decl FOR SELECT TO :"users" USING (qsys.may_use_routine(procoid));
CREATE POLICY usable ON qsys.routine_src FOR SELECT TO :"users" USING (qsys.may_use_routine(procoid));
CREATE POLICY usable ON qsys.sql_triggers FOR SELECT TO :"users" USING (qsys.may_use_trigger(tgoid));
CREATE POLICY usable ON qsys.obj_times FOR SELECT TO :"users" USING (qsys.may_use_file(reloid));
CREATE POLICY usable ON qsys.def_times FOR SELECT TO :"users"
  USING (CASE WHEN classid = 'pg_catalog.pg_proc'::regclass THEN qsys.may_use_routine(objid)
              ELSE qsys.may_use_trigger(objid) END);
