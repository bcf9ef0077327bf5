-- Jobs, QTEMP, source members, overrides and the job log.

CREATE EXTENSION dblink SCHEMA qsysjob;

CREATE FUNCTION qsys.job() RETURNS integer
  LANGUAGE sql STABLE AS $$ SELECT pg_backend_pid() $$;

-- Messages that must survive the failure of the statement that sends them
-- (an escape message of a failing command) go through a second connection.
CREATE FUNCTION qsys.log_message(p_msgid text, p_type text, p_sev integer, p_text text,
                                 p_help text DEFAULT NULL, p_data text DEFAULT NULL,
                                 p_autonomous boolean DEFAULT false)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  IF p_autonomous THEN
    PERFORM qsysjob.dblink_exec(
      format('dbname=%s host=%s port=%s user=%s', current_database(),
             split_part(current_setting('unix_socket_directories'), ',', 1),
             current_setting('port'), current_user),
      format('INSERT INTO qsysjob.joblog (job, msgid, msgtype, msgsev, msgtext, msghelp, msgdata)'
             ' VALUES (%s, %L, %L, %s, %L, %L, %L)',
             pg_backend_pid(), p_msgid, p_type, p_sev, p_text, p_help, p_data));
  ELSE
    INSERT INTO qsysjob.joblog (job, msgid, msgtype, msgsev, msgtext, msghelp, msgdata)
    VALUES (pg_backend_pid(), p_msgid, p_type, p_sev, p_text, p_help, p_data);
  END IF;
END $$;

-- Makes the backend a host job: purges what an ended backend with the same pid
-- left behind, and starts the job log with the connect message CPIAD02.
-- The front end runs it on its own, before the client's first statement, so it
-- is no part of a unit of work of the user's: its deletes of ended jobs' rows
-- hold their locks for that one statement only. It never waits for another
-- job's purge either (SKIP LOCKED): a row another job is deleting is gone once
-- that job's statement ends, and otherwise the next new job purges it. Only the
-- rows of an earlier backend with this pid are waited for, as this job must
-- not start with them.
CREATE FUNCTION qsys.job_init() RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  me integer := pg_backend_pid();
  started timestamptz;
  t record;
BEGIN
  SELECT a.backend_start INTO started FROM pg_stat_get_activity(me) a;
  IF EXISTS (SELECT 1 FROM qsysjob.jobs j WHERE j.job = me AND j.started = started) THEN
    RETURN me;
  END IF;
  -- A new job: clear state of every job whose backend has ended, and of an
  -- earlier backend that had this pid. The backends are read from the
  -- activity function itself, not the view pg_stat_activity over it, whose
  -- joins (database, role) give nothing used here: every new job runs this,
  -- and on a new backend's cold catalog caches the view cost 5-20 ms more.
  -- The activity is cached for the transaction once read, so it is read
  -- afresh inside every DELETE: a row that statement sees was written by a
  -- backend that had started before the statement, and a fresh read still
  -- lists it; one read earlier would miss jobs that started since, and purge
  -- them.
  -- Jobs starting at the same time purge the same ended jobs' rows. Under
  -- REPEATABLE READ or SERIALIZABLE (the job's isolation level) the second
  -- DELETE of a row then fails with a serialization error; the rows are gone
  -- either way, so that must not fail the job's first command.
  -- The job store's tables that keep rows per job (15-jobstore.sql; a job's
  -- outfiles are its own temporary tables), jobs last: a purge cut short
  -- leaves the job listed, so the next new job purges it again.
  FOR t IN SELECT x.relname, x.relname IN ('srcdata', 'members', 'srcpf') AS shared
           FROM unnest(ARRAY['jobattr', 'joblog', 'members', 'overrides', 'qtemp_files', 'srcdata', 'srcpf',
                             'jobs']) x(relname)
  LOOP
    BEGIN
      PERFORM pg_stat_clear_snapshot();
      EXECUTE format('DELETE FROM qsysjob.%I WHERE job = $1', t.relname) USING me;
      PERFORM pg_stat_clear_snapshot();
      -- Job 0 holds the shared source rows of the demo library.
      EXECUTE format('DELETE FROM qsysjob.%1$I d WHERE d.ctid = ANY (ARRAY(SELECT s.ctid FROM qsysjob.%1$I s '
                     'WHERE %2$s s.job <> $1 AND s.job NOT IN (SELECT a.pid FROM pg_stat_get_activity(NULL) a) '
                     'FOR UPDATE SKIP LOCKED))',
                     t.relname, CASE WHEN t.shared THEN 's.job <> 0 AND' ELSE '' END) USING me;
    EXCEPTION WHEN serialization_failure OR deadlock_detected THEN
      NULL;
    END;
  END LOOP;
  INSERT INTO qsysjob.jobs VALUES (me, started, 'QZDASOINIT', upper(left(session_user, 10)),
                                   lpad((me % 1000000)::text, 6, '0'));
  PERFORM qsys.log_message('CPIAD02', '*INFO', 0,
    format('User %s from client %s connected to server.', upper(session_user),
           coalesce(host(inet_client_addr()), 'localhost')),
    NULL, qsys.job_ident());
  RETURN me;
END $$;

-- The qualified job: name (10), user (10), number (6).
CREATE FUNCTION qsys.job_ident() RETURNS char(26)
  LANGUAGE sql STABLE AS $$
    SELECT rpad('QZDASOINIT', 10) || rpad(upper(left(session_user, 10)), 10)
           || lpad((pg_backend_pid() % 1000000)::text, 6, '0') $$;

-- A job's attributes, overrides, debug mode and QTEMP files are changed only
-- by the job's own code: another user's routine, reached through a view, a
-- trigger or a CALL of the job's, acts with its owner's rights
-- (qsys.rights_user) and controls no job of another user's. p_cmd names what
-- was tried, for the job log.
CREATE FUNCTION qsys.job_own_check(p_cmd text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF qsys.rights_user() <> session_user THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF1344', format('Not authorized to control job %s: it is user %s''s, and this '
                                                  'code runs with the rights of %s.', rtrim(qsys.job_ident()),
                                                  upper(session_user), upper(qsys.rights_user())));
  END IF;
END $$;

-- Raises the host's "not found" for a QTEMP file this job does not have.
CREATE FUNCTION qsys.qtemp_check(p_name text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = p_name) THEN
    RAISE EXCEPTION 'SQL0204 % in QTEMP type *FILE not found.', p_name USING ERRCODE = '42704';
  END IF;
  RETURN true;
END $$;

-- A job's QTEMP file is a temporary view of its backend, so no other job can
-- see, replace or drop it. The front end reads QTEMP.X as pg_temp.X, the job's
-- own. The shared view qtemp.x, on no user's path, only raises "not found" for
-- a job without the file, and is never dropped or changed.
-- The shared view is the stand-in's, not the job's: it is made and committed on
-- a connection of its own, so that no unit of work of a user holds its name
-- (another job making the same QTEMP file would wait for that unit of work to
-- end), and a rollback of the user's work never takes it away. The catalog
-- finds it at once, whatever the job's isolation level.
CREATE FUNCTION qsys.qtemp_stub(p_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp SET client_min_messages = warning AS $$
#variable_conflict use_variable
BEGIN
  IF to_regclass('qtemp.' || quote_ident(lower(p_name))) IS NOT NULL THEN
    RETURN;
  END IF;
  BEGIN
    PERFORM qsysjob.dblink_exec(
      format('dbname=%s host=%s port=%s user=%s', current_database(),
             split_part(current_setting('unix_socket_directories'), ',', 1),
             current_setting('port'), current_user),
      format('CREATE VIEW qtemp.%1$I AS SELECT NULL::integer AS not_found WHERE qsys.qtemp_check(%2$L); '
             'GRANT SELECT ON qtemp.%1$I TO PUBLIC', lower(p_name), upper(p_name)));
  EXCEPTION WHEN duplicate_table OR unique_violation THEN
    NULL;  -- another job made it at the same time
  END;
END $$;

-- Drops this job's QTEMP objects named p_name (view, and the outfile storage behind it).
CREATE FUNCTION qsys.qtemp_drop(p_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp SET client_min_messages = warning AS $$
#variable_conflict use_variable
BEGIN
  PERFORM qsys.job_own_check('QTEMP/' || upper(p_name));
  IF to_regclass('pg_temp.' || quote_ident(lower(p_name))) IS NOT NULL THEN
    EXECUTE format('DROP VIEW pg_temp.%I', lower(p_name));
  END IF;
  EXECUTE format('DROP TABLE IF EXISTS pg_temp.%I', 'qt_' || lower(p_name));
END $$;

-- Creates (or re-creates, replacing the job's rows) the QTEMP file p_name of format p_fmt.
-- Its rows are in the job's temporary table pg_temp.qt_<name>.
CREATE FUNCTION qsys.qtemp_file(p_name text, p_fmt text, p_replace boolean DEFAULT true) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp SET client_min_messages = warning AS $$
#variable_conflict use_variable
DECLARE
  store text := 'qt_' || lower(p_name);
  had text;
  cols text;
BEGIN
  PERFORM qsys.job_own_check('QTEMP/' || upper(p_name));
  SELECT f.fmt INTO had FROM qsysjob.qtemp_files f WHERE f.job = pg_backend_pid() AND f.name = upper(p_name);
  IF had IS DISTINCT FROM p_fmt OR to_regclass('pg_temp.' || quote_ident(store)) IS NULL THEN
    PERFORM qsys.qtemp_drop(p_name);
    DELETE FROM qsysjob.srcdata s WHERE s.job = pg_backend_pid() AND s.lib = 'QTEMP' AND s.file = upper(p_name);
    DELETE FROM qsysjob.members m WHERE m.job = pg_backend_pid() AND m.lib = 'QTEMP' AND m.file = upper(p_name);
    DELETE FROM qsysjob.srcpf s WHERE s.job = pg_backend_pid() AND s.lib = 'QTEMP' AND s.file = upper(p_name);
    EXECUTE format('CREATE TEMP TABLE %I (LIKE qsysjob.%I INCLUDING DEFAULTS)', store, 'f_' || p_fmt);
    -- The job's user's alone: another user's routine in this job acts with its owner's rights.
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON pg_temp.%I TO %I', store, session_user);
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
    FROM pg_attribute a WHERE a.attrelid = ('pg_temp.' || quote_ident(store))::regclass
      AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'job';
    EXECUTE format('CREATE TEMP VIEW %I AS SELECT %s FROM pg_temp.%I', lower(p_name), cols, store);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON pg_temp.%I TO %I', lower(p_name), session_user);
  ELSIF p_replace THEN
    EXECUTE format('DELETE FROM pg_temp.%I', store);
  END IF;
  PERFORM qsys.qtemp_stub(p_name);
  INSERT INTO qsysjob.qtemp_files VALUES (pg_backend_pid(), upper(p_name), p_fmt)
  ON CONFLICT (job, name) DO UPDATE SET fmt = EXCLUDED.fmt;
END $$;

-- Member that an unqualified read of a source file sees: the one the job's
-- override names, else the first member. Runs as its owner, so it names a
-- member only of a library the job's user may use (qsys.lib_refused).
CREATE FUNCTION qsys.current_member(p_lib text, p_file text) RETURNS varchar
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  IF qsys.lib_refused(p_lib) THEN
    RAISE EXCEPTION 'SQL0551 Not authorized to object % in QSYS type *LIB.', upper(p_lib) USING ERRCODE = '42501';
  END IF;
  RETURN coalesce(
    (SELECT o.mbr FROM qsysjob.overrides o
      WHERE o.job = pg_backend_pid() AND o.tolib = p_lib AND o.tofile = p_file AND o.mbr IS NOT NULL),
    (SELECT m.mbr FROM qsysjob.members m
      WHERE m.job = CASE WHEN p_lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END
        AND m.lib = p_lib AND m.file = p_file ORDER BY m.seq LIMIT 1));
END $$;

-- INSERT/UPDATE/DELETE on a source file view act on its current member.
CREATE FUNCTION qsys.srcpf_dml() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  -- A QTEMP source file is a view in the job's temporary schema.
  l text := CASE WHEN TG_TABLE_SCHEMA LIKE 'pg\_temp\_%' THEN 'QTEMP' ELSE upper(TG_TABLE_SCHEMA) END;
  f text := upper(TG_TABLE_NAME);
  j integer := CASE WHEN l = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  m text := qsys.current_member(l, f);
  seq numeric;
BEGIN
  IF m IS NULL THEN
    RAISE EXCEPTION 'SQL0204 Member *FIRST not found. CPF4102 File % in library % with member *FIRST not found.',
      f, l USING ERRCODE = '42704';
  END IF;
  IF TG_OP = 'INSERT' THEN
    seq := NEW.srcseq;
    IF seq IS NULL THEN
      SELECT coalesce(max(srcseq), 0) + 1 INTO seq FROM qsysjob.srcdata
      WHERE job = j AND lib = l AND file = f AND mbr = m;
    END IF;
    INSERT INTO qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdat, srcdta)
    VALUES (j, l, f, m, seq, coalesce(NEW.srcdat, 0), coalesce(rtrim(NEW.srcdta), ''));
  ELSIF TG_OP = 'UPDATE' THEN
    UPDATE qsysjob.srcdata SET srcseq = NEW.srcseq, srcdat = NEW.srcdat, srcdta = rtrim(NEW.srcdta)
    WHERE job = j AND lib = l AND file = f AND mbr = m AND srcseq = OLD.srcseq;
  ELSE
    DELETE FROM qsysjob.srcdata WHERE job = j AND lib = l AND file = f AND mbr = m AND srcseq = OLD.srcseq;
  END IF;
  UPDATE qsysjob.members SET changed = localtimestamp(0) WHERE job = j AND lib = l AND file = f AND mbr = m;
  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;

-- The host's object rights, read from PostgreSQL's: creating a file in a library
-- needs CREATE on its schema; changing or deleting one needs its ownership or
-- the table privilege p_priv (NULL: ownership only). QTEMP is the job's own:
-- its user's, not that of another user's routine the job runs.
CREATE FUNCTION qsys.may_create_in(p_user name, p_lib text) RETURNS boolean
  LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_lib = 'QTEMP' THEN p_user = session_user
                ELSE coalesce((SELECT has_schema_privilege(p_user, n.oid, 'CREATE')
                               FROM pg_namespace n WHERE n.nspname = lower(p_lib)), false) END $$;
CREATE FUNCTION qsys.may_change(p_user name, p_lib text, p_rel oid, p_priv text DEFAULT NULL) RETURNS boolean
  LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_lib = 'QTEMP' THEN p_user = session_user
                ELSE coalesce((SELECT pg_has_role(p_user, c.relowner, 'USAGE')
                                      OR (p_priv IS NOT NULL AND has_table_privilege(p_user, c.oid, p_priv))
                               FROM pg_class c WHERE c.oid = p_rel), false) END $$;
-- The relation of a library's file, found without rights to the library.
CREATE FUNCTION qsys.rel_of(p_lib text, p_file text) RETURNS oid
  LANGUAGE sql STABLE AS $$
    SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = lower(p_lib) AND c.relname = lower(p_file) $$;
CREATE FUNCTION qsys.not_authorized_text(p_lib text, p_obj text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$ SELECT format('Not authorized to object %s in library %s type *FILE.', p_obj, p_lib) $$;

-- Creates the source physical file p_lib/p_file as a view over its members,
-- owned by the user of the job.
CREATE FUNCTION qsys.create_srcpf(p_lib text, p_file text, p_rcdlen integer DEFAULT 92, p_text text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp SET client_min_messages = warning AS $$
#variable_conflict use_variable
DECLARE
  j integer := CASE WHEN p_lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  dta integer := greatest(p_rcdlen - 12, 1);
  -- A QTEMP source file is a temporary view of the job (see qsys.qtemp_file).
  nsp text := CASE WHEN j = 0 THEN lower(p_lib) ELSE 'pg_temp' END;
BEGIN
  -- Runs with the rights of its owner, so it checks those of the user it acts for itself.
  IF NOT qsys.may_create_in(qsys.rights_user(), p_lib) THEN
    RAISE EXCEPTION 'CPF2189 %', qsys.not_authorized_text(p_lib, p_file) USING ERRCODE = '38501';
  END IF;
  IF j <> 0 THEN
    PERFORM qsys.qtemp_drop(p_file);
    DELETE FROM qsysjob.srcpf s WHERE s.job = j AND s.lib = 'QTEMP' AND s.file = p_file;
  END IF;
  INSERT INTO qsysjob.srcpf (job, lib, file, rcdlen, text) VALUES (j, p_lib, p_file, p_rcdlen, p_text);
  EXECUTE format(
    'CREATE OR REPLACE %sVIEW %I.%I AS SELECT srcseq, srcdat, rpad(srcdta, %s)::char(%s) AS srcdta'
    ' FROM qsysjob.srcdata WHERE job = %s AND lib = %L AND file = %L'
    ' AND mbr = qsys.current_member(%L, %L)',
    CASE WHEN j = 0 THEN '' ELSE 'TEMP ' END, nsp, lower(p_file), dta, dta,
    CASE WHEN j = 0 THEN '0' ELSE 'pg_backend_pid()' END, p_lib, p_file, p_lib, p_file);
  EXECUTE format('CREATE TRIGGER srcpf_dml INSTEAD OF INSERT OR UPDATE OR DELETE ON %I.%I'
                 ' FOR EACH ROW EXECUTE FUNCTION qsys.srcpf_dml()', nsp, lower(p_file));
  IF j = 0 THEN
    EXECUTE format('ALTER VIEW %I.%I OWNER TO %I', nsp, lower(p_file), qsys.rights_user());
  ELSE
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %I.%I TO %I', nsp, lower(p_file), session_user);
  END IF;
  IF p_text IS NOT NULL THEN
    EXECUTE format('COMMENT ON VIEW %I.%I IS %L', nsp, lower(p_file), p_text);
  END IF;
  IF j <> 0 THEN
    PERFORM qsys.qtemp_stub(p_file);
    INSERT INTO qsysjob.qtemp_files VALUES (j, p_file, 'src')
    ON CONFLICT (job, name) DO UPDATE SET fmt = 'src';
  END IF;
END $$;

-- Adds a member with lines of source (demo data and tests).
CREATE FUNCTION qsys.add_member(p_lib text, p_file text, p_mbr text, p_text text, p_srctype text,
                                p_lines text[] DEFAULT '{}')
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  j integer := CASE WHEN p_lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
BEGIN
  INSERT INTO qsysjob.members (job, lib, file, mbr, text, srctype) VALUES (j, p_lib, p_file, p_mbr, p_text, p_srctype);
  INSERT INTO qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdat, srcdta)
  SELECT j, p_lib, p_file, p_mbr, n, to_char(current_date, 'YYMMDD')::numeric, line
  FROM unnest(p_lines) WITH ORDINALITY AS u(line, n);
END $$;

GRANT EXECUTE ON FUNCTION qsys.job(), qsys.job_ident(), qsys.qtemp_check(text),
  qsys.current_member(text, text) TO PUBLIC;
