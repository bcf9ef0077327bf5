-- QSYS.QCMDEXC, continued from 40-qcmdexc.sql: the commands that describe, copy,
-- change and delete files and members, the job's commands and the command
-- processor itself. Loaded as superuser right after it.

CREATE FUNCTION qsys.cmd_dspdbr(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'FILE', p ->> '#1'));
  f qsys.files := qsys.cl_file(p_cmd, q.lib, q.obj);
  target text := qsys.cl_outfile(p_cmd, p, 'dbr');
  dtm text := '1' || to_char(localtimestamp, 'YYMMDDHH24MISS');
  n integer;
BEGIN
  IF target IS NULL THEN RETURN; END IF;
  CREATE TEMP TABLE IF NOT EXISTS dspdbr_deps (fil text, lib text, typ text) ON COMMIT DROP;
  DELETE FROM dspdbr_deps;
  INSERT INTO dspdbr_deps
    SELECT trim(d.dbffdp), trim(d.dbfldp), CASE WHEN d.dbftdp = 'V' THEN 'V' ELSE 'I' END
    FROM qsys.qadbldep d WHERE d.dbffil = f.sysname AND d.dbflib = f.lib
    UNION ALL
    SELECT coalesce(t.sysname, qsys.sysname(c.relname, c.oid::bigint)), qsys.host_name(n.nspname), 'C'
    FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN qsys.obj_times t ON t.reloid = c.oid
    WHERE k.contype = 'f' AND k.confrelid = f.reloid;
  SELECT count(*) INTO n FROM dspdbr_deps;
  IF n = 0 THEN
    EXECUTE format('INSERT INTO %s (whrfi, whrli, whrmb, whrtyp, whrrd, whdtm, whno, whtype, whrefi, wheli, whreli, whremb, whsysn)'
                   ' VALUES ($1, $2, '''', $3, $1, $4, 0, '' '', '''', '''', '''', '''', ''OMBRIX'')', target)
      USING f.sysname, f.lib, CASE WHEN f.attr IN ('PF', 'TB') THEN 'P' ELSE 'L' END, dtm;
  ELSE
    EXECUTE format('INSERT INTO %s (whrfi, whrli, whrmb, whrtyp, whrrd, whdtm, whno, whtype, whrefi, wheli, whreli, whremb, whsysn)'
                   ' SELECT $1, $2, $1, $3, $1, $4, $5, d.typ, d.fil, d.lib, d.lib, d.fil, ''OMBRIX'' FROM dspdbr_deps d'
                   ' ORDER BY d.lib, d.fil', target)
      USING f.sysname, f.lib, CASE WHEN f.attr IN ('PF', 'TB') THEN 'P' ELSE 'L' END, dtm, n;
  END IF;
END $$;

CREATE FUNCTION qsys.cmd_dspobjd(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'OBJ', p ->> '#1'));
  typ text := coalesce(p ->> 'OBJTYPE', p ->> '#2', '*ALL');
  target text;
  n integer;
BEGIN
  SELECT count(*) INTO n FROM (
    SELECT 1 FROM qsysjob.qrydfn d WHERE typ IN ('*QRYDFN', '*ALL') AND d.lib = q.lib AND (q.obj = '*ALL' OR d.name = q.obj)
    UNION ALL
    SELECT 1 FROM qsys.files f WHERE typ IN ('*FILE', '*ALL') AND f.lib = q.lib AND (q.obj = '*ALL' OR f.sysname = q.obj)) x;
  IF n = 0 THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2123', format('No objects of specified name or type exist in library %s.', q.lib));
  END IF;
  target := qsys.cl_outfile(p_cmd, p, 'objd');
  IF target IS NULL THEN RETURN; END IF;
  EXECUTE format('INSERT INTO %s (odlbnm, odobnm, odobtp, odobat, odobtx, odobow, odcrtu, oducnt, odccen, odcdat, odctim,'
                 ' odlcen, odldat, odltim, oducen, odudat, odobsz)'
                 ' SELECT d.lib, d.name, ''*QRYDFN'', '''', coalesce(d.text, ''''), d.owner, d.creator, d.daysused,'
                 ' qsys.cen(d.created), qsys.mmddyy(d.created), qsys.hhmmss(d.created),'
                 ' qsys.cen(d.changed), qsys.mmddyy(d.changed), qsys.hhmmss(d.changed),'
                 ' coalesce(qsys.cen(d.lastused), '' ''), coalesce(qsys.mmddyy(d.lastused), ''''), 4096'
                 ' FROM qsysjob.qrydfn d WHERE $1 IN (''*QRYDFN'', ''*ALL'') AND d.lib = $2 AND ($3 = ''*ALL'' OR d.name = $3)'
                 ' UNION ALL'
                 ' SELECT f.lib, f.sysname, ''*FILE'', f.attr, left(coalesce(f.text, ''''), 50), f.owner, f.owner, 0,'
                 ' qsys.cen(f.created), qsys.mmddyy(f.created), qsys.hhmmss(f.created),'
                 ' qsys.cen(f.changed), qsys.mmddyy(f.changed), qsys.hhmmss(f.changed), '' '', '''','
                 ' pg_total_relation_size(f.reloid)'
                 ' FROM qsys.files f WHERE $1 IN (''*FILE'', ''*ALL'') AND f.lib = $2 AND ($3 = ''*ALL'' OR f.sysname = $3)',
                 target) USING typ, q.lib, q.obj;
END $$;

CREATE FUNCTION qsys.cmd_dspjoblog(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  target text;
BEGIN
  -- The log of the calling job only: another job's is refused, not given as this one's.
  PERFORM qsys.cl_check_jobs(p_cmd, 'DSPJOBLOG', p);
  target := qsys.cl_outfile(p_cmd, p, 'joblog');
  IF target IS NULL THEN RETURN; END IF;
  EXECUTE format('INSERT INTO %s (qmhjob, qmhmid, qmhtyp, qmhsev, qmhdat, qmhtim, qmhmf, qmhmfl, qmhmsg, qmhkey)'
                 ' SELECT qsys.job_ident(), l.msgid, l.msgtype, l.msgsev,'
                 ' qsys.cen(l.sent) || qsys.yymmdd(l.sent), qsys.hhmmss(l.sent), l.msgfilen, l.msgfilel, l.msgtext, l.msgkey'
                 ' FROM qsysjob.joblog l WHERE l.job = pg_backend_pid() ORDER BY l.msgkey', target);
END $$;

CREATE FUNCTION qsys.cmd_member(p_cmd text, cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'FILE', p ->> '#1'));
  mbr text := coalesce(p ->> 'MBR', p ->> '#2');
  j integer := CASE WHEN q.lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  s qsysjob.srcpf;
BEGIN
  IF cmd IS NULL OR cmd NOT IN ('ADDPFM', 'RMVM') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0030', format('Command %s in library *LIBL not found.', cmd));
  END IF;
  PERFORM qsys.cl_check_libs(p_cmd, cmd, p);
  -- The library list holds the libraries the user may use.
  SELECT * INTO s FROM qsysjob.srcpf x
  WHERE x.job = j AND (x.lib = q.lib OR (q.lib = '*LIBL' AND NOT qsys.lib_refused(x.lib))) AND x.file = q.obj
  ORDER BY x.lib LIMIT 1;
  IF NOT FOUND THEN
    IF cmd = 'ADDPFM' AND EXISTS (SELECT 1 FROM qsys.files f WHERE f.lib = q.lib AND f.sysname = q.obj) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPF7306', format('Member %s not added to file %s in %s: the file holds one member.', mbr, q.obj, q.lib));
    END IF;
    PERFORM qsys.cl_fail(p_cmd, 'CPF3012', format('File %s in library %s not found.', q.obj, q.lib));
  END IF;
  IF NOT qsys.may_change(qsys.rights_user(), s.lib, qsys.rel_of(s.lib, s.file),
                         CASE WHEN cmd = 'ADDPFM' THEN 'INSERT' ELSE 'DELETE' END) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(s.lib, s.file));
  END IF;
  IF mbr IS NULL THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0071', 'Parameter MBR required.');
  END IF;
  IF cmd = 'ADDPFM' THEN
    IF EXISTS (SELECT 1 FROM qsysjob.members m WHERE m.job = j AND m.lib = s.lib AND m.file = s.file AND m.mbr = mbr) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPF5812', format('Member %s already exists in file %s in library %s.', mbr, s.file, s.lib));
    END IF;
    INSERT INTO qsysjob.members (job, lib, file, mbr, text, srctype)
    VALUES (j, s.lib, s.file, mbr, qsys.cl_str(p ->> 'TEXT'), p ->> 'SRCTYPE');
  ELSE
    IF NOT EXISTS (SELECT 1 FROM qsysjob.members m WHERE m.job = j AND m.lib = s.lib AND m.file = s.file AND m.mbr = mbr) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPF3203', format('Member %s not found in file %s in library %s. CPF7310 Member not removed.', mbr, s.file, s.lib));
    END IF;
    DELETE FROM qsysjob.srcdata d WHERE d.job = j AND d.lib = s.lib AND d.file = s.file AND d.mbr = mbr;
    DELETE FROM qsysjob.members m WHERE m.job = j AND m.lib = s.lib AND m.file = s.file AND m.mbr = mbr;
  END IF;
END $$;

CREATE FUNCTION qsys.cmd_crtsrcpf(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'FILE', p ->> '#1'));
  lib text;
BEGIN
  PERFORM qsys.cl_check_libs(p_cmd, 'CRTSRCPF', p);
  lib := CASE WHEN q.lib IN ('*LIBL', '*CURLIB') THEN 'QTEMP' ELSE q.lib END;
  IF lib <> 'QTEMP' AND NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = lower(lib)) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2110', format('Library %s not found.', lib));
  END IF;
  IF NOT qsys.may_create_in(qsys.rights_user(), lib) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(lib, q.obj));
  END IF;
  IF EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE lib = 'QTEMP' AND job = pg_backend_pid() AND name = q.obj)
     OR (lib <> 'QTEMP' AND EXISTS (SELECT 1 FROM qsys.files f WHERE f.lib = lib AND f.sysname = q.obj)) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF5813', format('File %s in library %s already exists.', q.obj, lib));
  END IF;
  PERFORM qsys.create_srcpf(lib, q.obj, coalesce((p ->> 'RCDLEN')::integer, 92), qsys.cl_str(p ->> 'TEXT'));
END $$;

CREATE FUNCTION qsys.cmd_dltf(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'FILE', p ->> '#1'));
  f qsys.files;
BEGIN
  PERFORM qsys.cl_check_libs(p_cmd, 'DLTF', p);
  IF q.lib = 'QTEMP' THEN
    IF NOT EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = q.obj) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPF2105', format('Object %s in QTEMP type *FILE not found.', q.obj));
    END IF;
    DELETE FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = q.obj;
    DELETE FROM qsysjob.srcdata WHERE job = pg_backend_pid() AND lib = 'QTEMP' AND file = q.obj;
    DELETE FROM qsysjob.members WHERE job = pg_backend_pid() AND lib = 'QTEMP' AND file = q.obj;
    DELETE FROM qsysjob.srcpf WHERE job = pg_backend_pid() AND lib = 'QTEMP' AND file = q.obj;
    PERFORM qsys.qtemp_drop(q.obj);
    RETURN;
  END IF;
  SELECT * INTO f FROM qsys.files x WHERE x.lib = q.lib AND x.sysname = q.obj;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2105', format('Object %s in %s type *FILE not found.', q.obj, q.lib));
  END IF;
  IF NOT qsys.may_change(qsys.rights_user(), f.lib, f.reloid) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(f.lib, q.obj));
  END IF;
  IF f.dtyp = 'S' THEN
    EXECUTE format('DROP VIEW %s', f.reloid::regclass);
    DELETE FROM qsysjob.srcdata WHERE job = 0 AND lib = f.lib AND file = f.name;
    DELETE FROM qsysjob.members WHERE job = 0 AND lib = f.lib AND file = f.name;
    DELETE FROM qsysjob.srcpf WHERE job = 0 AND lib = f.lib AND file = f.name;
  ELSIF f.relkind = 'i' THEN
    EXECUTE format('DROP INDEX %s', f.reloid::regclass);
  ELSIF f.relkind = 'v' THEN
    EXECUTE format('DROP VIEW %s', f.reloid::regclass);
  ELSE
    EXECUTE format('DROP TABLE %s', f.reloid::regclass);
  END IF;
END $$;

CREATE FUNCTION qsys.cmd_crtdupobj(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  obj text := coalesce(p ->> 'OBJ', p ->> '#1');
  fromlib text := coalesce(p ->> 'FROMLIB', p ->> '#2');
  tolib text := coalesce(p ->> 'TOLIB', p ->> '#4', '*FROMLIB');
BEGIN
  IF NOT (obj = 'QAQQINI' AND fromlib = 'QSYS' AND tolib = 'QTEMP') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2130', format('0 objects duplicated: this host duplicates only QSYS/QAQQINI into QTEMP (not %s/%s to %s).', fromlib, obj, tolib));
  END IF;
  IF EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = 'QAQQINI') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2130', 'CPF2112 Object QAQQINI in library QTEMP type *FILE already exists.');
  END IF;
  PERFORM qsys.qtemp_file('QAQQINI', 'qaqqini');
  IF coalesce(p ->> 'DATA', '*NO') = '*YES' THEN
    INSERT INTO pg_temp.qaqqini (qqparm, qqval, qqtext) SELECT qqparm, qqval, qqtext FROM qsys.qaqqini;
  END IF;
END $$;

CREATE FUNCTION qsys.cmd_rtvqm(p_cmd text, cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> CASE WHEN cmd = 'RTVQMQRY' THEN 'QMQRY' ELSE 'QMFORM' END, p ->> '#1'));
  sf record := qsys.cl_qual(coalesce(p ->> 'SRCFILE', '*LIBL/QQMQRYSRC'));
  mbr text := coalesce(nullif(p ->> 'SRCMBR', CASE WHEN cmd = 'RTVQMQRY' THEN '*QMQRY' ELSE '*QMFORM' END), q.obj);
  d qsysjob.qrydfn;
  j integer;
  src text[];
BEGIN
  IF cmd IS NULL OR cmd NOT IN ('RTVQMQRY', 'RTVQMFORM') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0030', format('Command %s in library *LIBL not found.', cmd));
  END IF;
  PERFORM qsys.cl_check_libs(p_cmd, cmd, p);
  SELECT * INTO d FROM qsysjob.qrydfn x WHERE x.lib = q.lib AND x.name = q.obj;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9801', format('Object %s in library %s not found.', q.obj, q.lib));
  END IF;
  IF NOT coalesce((SELECT has_schema_privilege(qsys.rights_user(), n.oid, 'USAGE') FROM pg_namespace n
                   WHERE n.nspname = lower(q.lib)), false) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9802', format('Not authorized to object %s in %s type *QRYDFN.', q.obj, q.lib));
  END IF;
  IF coalesce(p ->> 'ALWQRYDFN', '*NO') <> '*YES' THEN
    PERFORM qsys.cl_fail(p_cmd, 'QWM2701', format('%s command failed: ALWQRYDFN(*YES) is required for a query definition.', cmd));
  END IF;
  j := CASE WHEN sf.lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  IF NOT EXISTS (SELECT 1 FROM qsysjob.srcpf s WHERE s.job = j AND s.lib = sf.lib AND s.file = sf.obj) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9812', format('File %s in library %s not found.', sf.obj, sf.lib));
  END IF;
  IF NOT qsys.may_change(qsys.rights_user(), sf.lib, qsys.rel_of(sf.lib, sf.obj), 'INSERT')
     OR NOT qsys.may_change(qsys.rights_user(), sf.lib, qsys.rel_of(sf.lib, sf.obj), 'DELETE') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(sf.lib, sf.obj));
  END IF;
  src := CASE WHEN cmd = 'RTVQMQRY' THEN d.qmsource ELSE d.formsource END;
  DELETE FROM qsysjob.srcdata x WHERE x.job = j AND x.lib = sf.lib AND x.file = sf.obj AND x.mbr = mbr;
  DELETE FROM qsysjob.members x WHERE x.job = j AND x.lib = sf.lib AND x.file = sf.obj AND x.mbr = mbr;
  INSERT INTO qsysjob.members (job, lib, file, mbr, text, srctype)
  VALUES (j, sf.lib, sf.obj, mbr, d.text, CASE WHEN cmd = 'RTVQMQRY' THEN 'QMQRY' ELSE 'QMFORM' END);
  INSERT INTO qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdat, srcdta)
  SELECT j, sf.lib, sf.obj, mbr, n, 0, line FROM unnest(src) WITH ORDINALITY AS u(line, n);
END $$;

-- RUNSQLSTM reads its member as the client's statements are read: split by
-- DB2 for i's rules and each statement rewritten by the front end's own
-- rewrite() (devhost/catalog/runsqlstm.py, run by the server: the front end
-- never sees the member). The folder of the stand-in's programs is recorded
-- when the scripts are loaded, in a table only the superuser writes (a
-- setting would let a user choose the program).
CREATE TABLE qsys.devhost_home (dir text NOT NULL CHECK (dir !~ '[''\s]'));
INSERT INTO qsys.devhost_home VALUES (:'devhost');
REVOKE ALL ON qsys.devhost_home FROM PUBLIC;
CREATE TABLE qsys.runsqlstm_out (
  job integer NOT NULL DEFAULT pg_backend_pid(),
  n bigserial,
  line text NOT NULL);
REVOKE ALL ON qsys.runsqlstm_out FROM PUBLIC;

-- The statements of a member's text, as the front end would send them.
CREATE FUNCTION qsys.runsqlstm_statements(p_text text) RETURNS SETOF text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  home text := (SELECT h.dir FROM qsys.devhost_home h);
  -- base64 holds no character the shell or COPY's text format reads.
  b64 text := translate(encode(convert_to(coalesce(p_text, ''), 'UTF8'), 'base64'), E'\n', '');
BEGIN
  IF length(b64) > 100000 THEN
    RAISE EXCEPTION 'SQL0101 SQL statement too long or complex. The member is too long for this host to read.'
      USING ERRCODE = '54001';
  END IF;
  DELETE FROM qsys.runsqlstm_out o WHERE o.job = pg_backend_pid();
  EXECUTE format('COPY qsys.runsqlstm_out (line) FROM PROGRAM %L',
                 format('PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 ''%s/catalog/runsqlstm.py'' %s', home,
                        CASE WHEN b64 = '' THEN '-' ELSE b64 END));
  RETURN QUERY SELECT convert_from(decode(o.line, 'base64'), 'UTF8') FROM qsys.runsqlstm_out o
               WHERE o.job = pg_backend_pid() ORDER BY o.n;
  DELETE FROM qsys.runsqlstm_out o WHERE o.job = pg_backend_pid();
END $$;
REVOKE ALL ON FUNCTION qsys.runsqlstm_statements(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.runsqlstm_statements(text) TO :"users";

-- An error of PostgreSQL's as the host words it ("SQL0803 Duplicate key value
-- specified."), from the one error table the front end answers with
-- (frontend/errors.py, read by devhost/catalog/runsqlstm.py --error): a
-- statement the server runs for a command (RUNSQLSTM) fails in the words the
-- same statement gets from the SQL editor. The message as it was where the
-- table has no host form for it.
CREATE FUNCTION qsys.host_message(p_state text, p_message text, p_sql text, p_fields jsonb) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  home text := (SELECT h.dir FROM qsys.devhost_home h);
  b64 text := translate(encode(convert_to(jsonb_build_object('state', p_state, 'message', p_message, 'sql', p_sql,
                                                             'fields', jsonb_strip_nulls(p_fields))::text, 'UTF8'),
                               'base64'), E'\n', '');
  said text;
BEGIN
  IF length(b64) > 100000 THEN
    RETURN p_message;
  END IF;
  DELETE FROM qsys.runsqlstm_out o WHERE o.job = pg_backend_pid();
  EXECUTE format('COPY qsys.runsqlstm_out (line) FROM PROGRAM %L',
                 format('PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 ''%s/catalog/runsqlstm.py'' --error %s', home, b64));
  SELECT convert_from(decode(o.line, 'base64'), 'UTF8') INTO said FROM qsys.runsqlstm_out o
  WHERE o.job = pg_backend_pid() ORDER BY o.n LIMIT 1;
  DELETE FROM qsys.runsqlstm_out o WHERE o.job = pg_backend_pid();
  -- "SQLSTATE message": the message.
  RETURN coalesce(nullif(substr(said, 7), ''), p_message);
END $$;
REVOKE ALL ON FUNCTION qsys.host_message(text, text, text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.host_message(text, text, text, jsonb) TO :"users";

-- A command's request and completion messages in the job log.
CREATE FUNCTION qsys.cmd_completed(p_cmd text, p_name text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM qsys.log_message('', '*RQS', 0, p_cmd);
  PERFORM qsys.log_message('CPC0000', '*COMP', 0, format('Command %s completed.', p_name));
END $$;

-- RUNSQLSTM's run of a member, handed from statement to statement as a plan:
-- the command, the member, the caller's path, ERRLVL, the commitment control
-- asked for, the statements, the next one to run and how many failed so far.
-- COMMIT (default *CHG, as on the host) decides what a failure keeps. Under
-- commitment control the host commits at the end when every statement
-- succeeded (a failure at most of severity ERRLVL counts as one) and rolls
-- back otherwise: here the command is one server statement, which a failure
-- undoes. Under *NONE (*NC) each statement's change is permanent as it is
-- made, so a failure keeps the work of the statements before it: QSYS.QCMDEXC
-- commits after each statement where its CALL may end the transaction (the
-- client's autocommit). Inside a transaction of the client's (autocommit off)
-- no server statement can keep part of its work once it fails: the command's
-- work is then the client's to commit or roll back, a failure undoes all of
-- it, and its message says so.
CREATE FUNCTION qsys.runsqlstm_plan(p_cmd text, p jsonb, p_path text, p_steps boolean) RETURNS jsonb
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  sf record := qsys.cl_qual(p ->> 'SRCFILE');
  mbr text := p ->> 'SRCMBR';
  j integer := CASE WHEN sf.lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  lvl text := coalesce(p ->> 'COMMIT', '*CHG');
  body text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM qsysjob.members m WHERE m.job = j AND m.lib = sf.lib AND m.file = sf.obj AND m.mbr = mbr) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9815', format('Member %s file %s in library %s not found.', mbr, sf.obj, sf.lib));
  END IF;
  SELECT string_agg(d.srcdta, E'\n' ORDER BY d.srcseq) INTO body FROM qsysjob.srcdata d
  WHERE d.job = j AND d.lib = sf.lib AND d.file = sf.obj AND d.mbr = mbr;
  RETURN jsonb_build_object(
    'cmd', p_cmd, 'mbr', mbr, 'path', p_path,
    'errlvl', coalesce((p ->> 'ERRLVL')::integer, 10),
    -- Each statement committed as it ends (the caller commits), or the
    -- command's work held in the client's transaction under *NONE.
    'steps', p_steps AND lvl IN ('*NONE', '*NC'),
    'held', NOT p_steps AND lvl IN ('*NONE', '*NC'),
    'statements', coalesce((SELECT jsonb_agg(s) FROM qsys.runsqlstm_statements(body) s), '[]'),
    'next', 1, 'failed', 0);
END $$;

-- Runs the plan's next statement with the user's rights in the caller's path
-- and gives the plan back for the one after it, or NULL once the member is
-- done. A failing statement whose severity is at most ERRLVL is logged and
-- its work undone, and the run goes on; above it the command fails with
-- SQL9010. The severity is the host's: 20 for a DROP whose object is not
-- there (ERRLVL(20) passes over those alone), 30 for any other SQL error.
CREATE FUNCTION qsys.runsqlstm_step(p_plan jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  n integer := (p_plan ->> 'next')::integer;
  failed integer := (p_plan ->> 'failed')::integer;
  total integer := jsonb_array_length(p_plan -> 'statements');
  mbr text := p_plan ->> 'mbr';
  errlvl integer := (p_plan ->> 'errlvl')::integer;
  stmt text := p_plan -> 'statements' ->> (n - 1);
  sev integer;
  own_path text := pg_catalog.current_setting('search_path');
  said text;
  e_column text;
  e_constraint text;
  e_table text;
  e_schema text;
BEGIN
  IF n > total THEN
    IF failed > 0 THEN
      PERFORM qsys.log_message('SQL9011', '*INFO', 10,
        format('%s of %s statements of member %s failed, at most of severity ERRLVL(%s).', failed, total, mbr, errlvl));
    END IF;
    RETURN NULL;
  END IF;
  BEGIN
    -- The user's statement, in the user's path; this function's own after it
    -- (a failure undoes the path with the statement).
    PERFORM pg_catalog.set_config('search_path', p_plan ->> 'path', true);
    EXECUTE stmt;
    PERFORM pg_catalog.set_config('search_path', own_path, true);
  EXCEPTION WHEN OTHERS THEN
    -- DROP TRIGGER reaches the server as qsys.drop_trigger (the front end's rewriting).
    sev := CASE WHEN SQLSTATE IN ('42P01', '42704', '3F000', '42883')
                     AND stmt ~* '^\s*(drop\s|select\s+qsys\.drop_trigger\s*\()' THEN 20 ELSE 30 END;
    -- The statement's error as the host words it, through the front end's error table.
    GET STACKED DIAGNOSTICS e_column = COLUMN_NAME, e_constraint = CONSTRAINT_NAME, e_table = TABLE_NAME,
                            e_schema = SCHEMA_NAME;
    said := qsys.host_message(SQLSTATE, SQLERRM, stmt,
                              jsonb_build_object('c', nullif(e_column, ''), 'n', nullif(e_constraint, ''),
                                                 't', nullif(e_table, ''), 's', nullif(e_schema, '')));
    IF sev > errlvl THEN
      PERFORM qsys.cl_fail(p_plan ->> 'cmd', 'SQL9010', format('RUNSQLSTM command failed: %s', said)
        || CASE WHEN (p_plan ->> 'held')::boolean AND n - 1 > failed THEN
             format(' (the work of the %s statements before it is undone with the command, which ran in the '
                    'client''s unit of work)', n - 1 - failed)
           ELSE '' END);
    END IF;
    failed := failed + 1;
    PERFORM qsys.log_message('SQL9010', '*DIAG', sev, format('Statement %s of member %s: %s', n, mbr, said));
  END;
  RETURN p_plan || jsonb_build_object('next', n + 1, 'failed', failed);
END $$;

-- RUNSQLSTM: run whole here, or (p_steps, under *NONE) its plan handed back
-- to QSYS.QCMDEXC, which runs it by qsys.runsqlstm_next and commits after
-- each statement.
CREATE FUNCTION qsys.cmd_runsqlstm(p_cmd text, p jsonb, p_path text, p_steps boolean) RETURNS jsonb
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  plan jsonb := qsys.runsqlstm_plan(p_cmd, p, p_path, p_steps);
BEGIN
  IF (plan ->> 'steps')::boolean THEN
    RETURN plan;
  END IF;
  WHILE plan IS NOT NULL LOOP
    plan := qsys.runsqlstm_step(plan);
  END LOOP;
  RETURN NULL;
END $$;

-- One statement of a plan QSYS.QCMDEXC runs; the command's completion once
-- the plan is done (plan NULL).
CREATE PROCEDURE qsys.runsqlstm_next(INOUT plan jsonb)
LANGUAGE plpgsql SET client_min_messages = warning AS $$
#variable_conflict use_variable
DECLARE
  cmd text := plan ->> 'cmd';
BEGIN
  plan := qsys.runsqlstm_step(plan);
  IF plan IS NULL THEN
    PERFORM qsys.cmd_completed(cmd, 'RUNSQLSTM');
  END IF;
END $$;

CREATE FUNCTION qsys.cmd_call(p_cmd text, p jsonb, p_path text) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'PGM', p ->> '#1'));
  r record;
  own_path text := pg_catalog.current_setting('search_path');
BEGIN
  SELECT n.nspname, p2.proname INTO r FROM pg_proc p2 JOIN pg_namespace n ON n.oid = p2.pronamespace
  WHERE p2.prokind = 'p' AND p2.pronargs = 0 AND upper(p2.proname) = q.obj
    AND (upper(n.nspname) = q.lib OR q.lib = '*LIBL') ORDER BY n.nspname LIMIT 1;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0170', format('Program %s in library %s not found.', q.obj, q.lib));
  END IF;
  -- The CALL in the caller's path, which the procedure's names are read in.
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  EXECUTE format('CALL %I.%I()', r.nspname, r.proname);
  PERFORM pg_catalog.set_config('search_path', own_path, true);
END $$;

-- CHGQRYA, CHGJOB and STRDBG record the command's own keywords but JOB (the
-- job it acts on, which must be the calling one) as attributes of the calling job;
-- STRDBG also turns debug mode on. The libraries they name are checked first.
-- CHGJOB DFTWAIT(n) sets how long the job's statements wait for a row or a file
-- another job holds (PostgreSQL's lock_timeout for the job's session), before
-- they end with SQL0913: the stand-in keeps one such wait per job.
CREATE FUNCTION qsys.set_jobattr(p_cmd text, cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  wait text := p ->> 'DFTWAIT';
BEGIN
  IF cmd IS NULL OR cmd NOT IN ('CHGQRYA', 'CHGJOB', 'STRDBG') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0030', format('Command %s in library *LIBL not found.', cmd));
  END IF;
  PERFORM qsys.cl_check_libs(p_cmd, cmd, p);
  -- JOB selects the job the command acts on, which may only be the caller's
  -- own: another job is refused, not changed as this one.
  PERFORM qsys.cl_check_jobs(p_cmd, cmd, p);
  PERFORM qsys.job_own_check(p_cmd);
  IF cmd = 'CHGJOB' AND wait IS NOT NULL AND wait <> '*SAME' THEN
    IF wait !~ '^(\*NOMAX|[1-9][0-9]{0,6})$' THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPD0084', format('Value %s for DFTWAIT not valid.', wait));
    END IF;
    -- PostgreSQL's longest wait is under 25 days; the host's 9999999 seconds is no limit here.
    PERFORM set_config('lock_timeout', CASE WHEN wait = '*NOMAX' OR wait::bigint > 2147483 THEN '0'
                                            ELSE (wait::bigint * 1000)::text END, false);
  END IF;
  INSERT INTO qsysjob.jobattr (job, attr, value)
  SELECT pg_backend_pid(), e.key, e.value FROM jsonb_each_text(p) e
  WHERE e.key <> 'JOB' AND EXISTS (SELECT 1 FROM qsys.cl_commands c WHERE c.name = cmd AND e.key = ANY (c.keywords))
  UNION ALL
  SELECT pg_backend_pid(), 'DEBUG', '*YES' WHERE cmd = 'STRDBG'
  ON CONFLICT (job, attr) DO UPDATE SET value = EXCLUDED.value;
END $$;

CREATE FUNCTION qsys.end_debug() RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
  SELECT qsys.job_own_check('ENDDBG');
  DELETE FROM qsysjob.jobattr WHERE job = pg_backend_pid() AND attr IN ('DEBUG', 'UPDPROD') $$;

-- OVRDBF and DLTOVR change the overrides of the calling job only.
CREATE FUNCTION qsys.cmd_override(p_cmd text, cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  q record;
BEGIN
  IF cmd IS NULL OR cmd NOT IN ('OVRDBF', 'DLTOVR') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0030', format('Command %s in library *LIBL not found.', cmd));
  END IF;
  PERFORM qsys.cl_check_libs(p_cmd, cmd, p);
  PERFORM qsys.job_own_check(p_cmd);
  IF cmd = 'DLTOVR' THEN
    DELETE FROM qsysjob.overrides o
    WHERE o.job = pg_backend_pid() AND (coalesce(p ->> 'FILE', p ->> '#1') = '*ALL' OR o.file = coalesce(p ->> 'FILE', p ->> '#1'));
    RETURN;
  END IF;
  q := qsys.cl_qual(coalesce(p ->> 'TOFILE', p ->> '#2', coalesce(p ->> 'FILE', p ->> '#1')));
  INSERT INTO qsysjob.overrides (job, file, tolib, tofile, mbr)
  VALUES (pg_backend_pid(), coalesce(p ->> 'FILE', p ->> '#1'),
          CASE WHEN q.lib = '*LIBL' THEN coalesce((SELECT s.lib FROM qsysjob.srcpf s WHERE s.file = q.obj
                                                    AND (s.job = pg_backend_pid() OR (s.job = 0 AND NOT qsys.lib_refused(s.lib)))
                                                  ORDER BY s.job DESC LIMIT 1), q.lib)
               ELSE q.lib END,
          CASE WHEN q.obj = '*FILE' THEN coalesce(p ->> 'FILE', p ->> '#1') ELSE q.obj END,
          nullif(coalesce(p ->> 'MBR', p ->> '#3'), '*FIRST'))
  ON CONFLICT (job, file) DO UPDATE SET tolib = EXCLUDED.tolib, tofile = EXCLUDED.tofile, mbr = EXCLUDED.mbr;
END $$;

-- CPYF between members of source files: the to-member is replaced (MBROPT(*REPLACE)),
-- added to (*ADD) or must be empty (*NONE); a to-member that does not exist is added.
-- One command is one statement, so the member holds either its old records or
-- the whole copy, whatever happens to the job meanwhile.
CREATE FUNCTION qsys.cmd_cpyf(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  ff record := qsys.cl_qual(coalesce(p ->> 'FROMFILE', p ->> '#1'));
  tf record := qsys.cl_qual(coalesce(p ->> 'TOFILE', p ->> '#2'));
  fm text := coalesce(p ->> 'FROMMBR', '*FIRST');
  tm text := coalesce(p ->> 'TOMBR', '*FIRST');
  opt text := coalesce(p ->> 'MBROPT', '*NONE');
  fj integer := CASE WHEN ff.lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  tj integer := CASE WHEN tf.lib = 'QTEMP' THEN pg_backend_pid() ELSE 0 END;
  fs qsysjob.srcpf;
  ts qsysjob.srcpf;
  first numeric;
BEGIN
  PERFORM qsys.cl_check_libs(p_cmd, 'CPYF', p);
  SELECT * INTO fs FROM qsysjob.srcpf x WHERE x.job = fj AND x.lib = ff.lib AND x.file = ff.obj;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', format('Copy command ended because of error. CPF9812 File %s in library %s not found.', ff.obj, ff.lib));
  END IF;
  SELECT * INTO ts FROM qsysjob.srcpf x WHERE x.job = tj AND x.lib = tf.lib AND x.file = tf.obj;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', format('Copy command ended because of error. CPF9812 File %s in library %s not found.', tf.obj, tf.lib));
  END IF;
  -- Runs with its owner's rights, so it checks the job user's: reading the from-file,
  -- adding to and clearing the to-file.
  IF NOT qsys.may_change(qsys.rights_user(), fs.lib, qsys.rel_of(fs.lib, fs.file), 'SELECT') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(fs.lib, fs.file));
  END IF;
  IF NOT qsys.may_change(qsys.rights_user(), ts.lib, qsys.rel_of(ts.lib, ts.file), 'INSERT')
     OR (opt = '*REPLACE' AND NOT qsys.may_change(qsys.rights_user(), ts.lib, qsys.rel_of(ts.lib, ts.file), 'DELETE')) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2189', qsys.not_authorized_text(ts.lib, ts.file));
  END IF;
  IF opt NOT IN ('*NONE', '*ADD', '*REPLACE') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0084', format('Value %s for MBROPT not supported by this host (use *NONE, *ADD or *REPLACE).', opt));
  END IF;
  IF fm = '*FIRST' THEN
    SELECT m.mbr INTO fm FROM qsysjob.members m WHERE m.job = fj AND m.lib = fs.lib AND m.file = fs.file ORDER BY m.seq LIMIT 1;
  END IF;
  IF fm IS NULL OR NOT EXISTS (SELECT 1 FROM qsysjob.members m WHERE m.job = fj AND m.lib = fs.lib AND m.file = fs.file AND m.mbr = fm) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', format('Copy command ended because of error. CPF3141 Member %s not found.', coalesce(fm, '*FIRST')));
  END IF;
  IF tm = '*FIRST' THEN
    SELECT m.mbr INTO tm FROM qsysjob.members m WHERE m.job = tj AND m.lib = ts.lib AND m.file = ts.file ORDER BY m.seq LIMIT 1;
  ELSIF tm = '*FROMMBR' THEN
    tm := fm;
  END IF;
  IF tm IS NULL THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', 'Copy command ended because of error. CPF3141 Member *FIRST not found.');
  END IF;
  IF fj = tj AND fs.lib = ts.lib AND fs.file = ts.file AND fm = tm THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', format('Copy command ended because of error. CPF2864 From-member %s and to-member are the same.', fm));
  END IF;
  IF NOT EXISTS (SELECT 1 FROM qsysjob.members m WHERE m.job = tj AND m.lib = ts.lib AND m.file = ts.file AND m.mbr = tm) THEN
    INSERT INTO qsysjob.members (job, lib, file, mbr, text, srctype)
    SELECT tj, ts.lib, ts.file, tm, m.text, m.srctype FROM qsysjob.members m
    WHERE m.job = fj AND m.lib = fs.lib AND m.file = fs.file AND m.mbr = fm;
  ELSIF opt = '*NONE' AND EXISTS (SELECT 1 FROM qsysjob.srcdata d WHERE d.job = tj AND d.lib = ts.lib AND d.file = ts.file AND d.mbr = tm) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF2817', format('Copy command ended because of error. CPF2869 Member %s of file %s in %s not empty: MBROPT(*ADD) or MBROPT(*REPLACE) needed.', tm, ts.file, ts.lib));
  END IF;
  IF opt = '*REPLACE' THEN
    DELETE FROM qsysjob.srcdata d WHERE d.job = tj AND d.lib = ts.lib AND d.file = ts.file AND d.mbr = tm;
    first := 0;
  ELSE
    SELECT coalesce(max(d.srcseq), 0) INTO first FROM qsysjob.srcdata d
    WHERE d.job = tj AND d.lib = ts.lib AND d.file = ts.file AND d.mbr = tm;
  END IF;
  INSERT INTO qsysjob.srcdata (job, lib, file, mbr, srcseq, srcdat, srcdta)
  SELECT tj, ts.lib, ts.file, tm, CASE WHEN opt = '*ADD' THEN first + row_number() OVER (ORDER BY d.srcseq) ELSE d.srcseq END,
         d.srcdat, left(d.srcdta, greatest(ts.rcdlen - 12, 1))
  FROM qsysjob.srcdata d WHERE d.job = fj AND d.lib = fs.lib AND d.file = fs.file AND d.mbr = fm;
  UPDATE qsysjob.members m SET changed = date_trunc('second', localtimestamp) WHERE m.job = tj AND m.lib = ts.lib AND m.file = ts.file AND m.mbr = tm;
END $$;

-- The command processor. Like every function of the stand-in it resolves
-- what it calls in a path of its own (sql/98-secure-paths.sql); the user's
-- statements of RUNSQLSTM and the program of CALL run in the caller's path,
-- which QSYS.QCMDEXC below hands on. A plan given (not NULL) says the caller
-- may commit: RUNSQLSTM under COMMIT(*NONE) then hands its plan back in it,
-- for QSYS.QCMDEXC to run statement by statement; any other command gives
-- back NULL.
CREATE PROCEDURE qsys.qcmdexc_in(command varchar, length numeric, caller_path text, INOUT plan jsonb DEFAULT NULL)
LANGUAGE plpgsql SET client_min_messages = warning AS $$
#variable_conflict use_variable
DECLARE
  cmd text;
  parsed record;
  p jsonb;
  q record;
  steps boolean := plan IS NOT NULL;
BEGIN
  plan := NULL;
  PERFORM qsys.job_init();
  IF length IS NULL OR length < 1 OR length > 32702 OR length <> trunc(length) THEN
    PERFORM qsys.cl_fail(command, 'CPF0005', format('Length %s of command string not valid.', length));
  END IF;
  -- The host reads exactly "length" characters: a shorter length cuts the command.
  cmd := rtrim(left(coalesce(command, ''), length::integer));
  IF cmd = '' THEN
    PERFORM qsys.cl_fail(command, 'CPF0006', 'Errors occurred in command.');
  END IF;
  BEGIN
    parsed := qsys.cl_parse(cmd);
  EXCEPTION WHEN sqlstate '38501' THEN
    PERFORM qsys.cl_fail(cmd, split_part(SQLERRM, ' ', 1), substr(SQLERRM, position(' ' IN SQLERRM) + 1));
  END;
  p := qsys.cl_check(cmd, parsed.name, parsed.params);
  CASE parsed.name
    WHEN 'DSPFD' THEN PERFORM qsys.cmd_dspfd(cmd, p);
    WHEN 'DSPDBR' THEN PERFORM qsys.cmd_dspdbr(cmd, p);
    WHEN 'DSPOBJD' THEN PERFORM qsys.cmd_dspobjd(cmd, p);
    WHEN 'DSPJOBLOG' THEN PERFORM qsys.cmd_dspjoblog(cmd, p);
    WHEN 'OVRDBF', 'DLTOVR' THEN PERFORM qsys.cmd_override(cmd, parsed.name, p);
    WHEN 'ADDPFM', 'RMVM' THEN PERFORM qsys.cmd_member(cmd, parsed.name, p);
    WHEN 'CRTSRCPF' THEN PERFORM qsys.cmd_crtsrcpf(cmd, p);
    WHEN 'DLTF' THEN PERFORM qsys.cmd_dltf(cmd, p);
    WHEN 'CRTDUPOBJ' THEN PERFORM qsys.cmd_crtdupobj(cmd, p);
    WHEN 'CHGQRYA' THEN
      IF p ->> 'QRYOPTLIB' = 'QTEMP'
         AND NOT EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = 'QAQQINI') THEN
        PERFORM qsys.cl_fail(cmd, 'CPF9812', 'File QAQQINI in library QTEMP not found.');
      END IF;
      PERFORM qsys.set_jobattr(cmd, parsed.name, p);
    WHEN 'CHGJOB', 'STRDBG' THEN PERFORM qsys.set_jobattr(cmd, parsed.name, p);
    WHEN 'ENDDBG' THEN PERFORM qsys.end_debug();
    WHEN 'CPYF' THEN PERFORM qsys.cmd_cpyf(cmd, p);
    WHEN 'RTVQMQRY', 'RTVQMFORM' THEN PERFORM qsys.cmd_rtvqm(cmd, parsed.name, p);
    WHEN 'RUNSQLSTM' THEN
      plan := qsys.cmd_runsqlstm(cmd, p, caller_path, steps);
      IF plan IS NOT NULL THEN
        RETURN;
      END IF;
    WHEN 'CALL' THEN PERFORM qsys.cmd_call(cmd, p, caller_path);
    WHEN 'SNDMSG' THEN
      PERFORM qsys.log_message('CPF8A01', '*INFO', 0, qsys.cl_str(coalesce(p ->> 'MSG', '')));
    ELSE
      PERFORM qsys.cl_fail(cmd, 'CPD0030', format('Command %s in library *LIBL not found.', parsed.name));
  END CASE;
  PERFORM qsys.cmd_completed(cmd, parsed.name);
END $$;

-- QSYS.QCMDEXC itself only hands the caller's path on: its calls are
-- qualified and their arguments have the callees' exact types, and it uses
-- no operator but PostgreSQL's (no user holds one of those names), so nothing
-- in it is looked up in that path. It sets nothing of its own (no SET
-- clause): a procedure with one may not commit. First it asks whether its
-- CALL may end the transaction: a COMMIT inside an exception block fails
-- either way, with "invalid transaction termination" only where the CALL runs
-- inside a transaction of the client's. Where it may, RUNSQLSTM under
-- COMMIT(*NONE) comes back as a plan, run a statement at a time, each one's
-- work committed before the next, as the host keeps it. The host answers a
-- command with success or an error, never with notices: the procedures it
-- calls keep them back.
CREATE PROCEDURE qsys.qcmdexc(command varchar, length numeric)
LANGUAGE plpgsql AS $$
DECLARE
  -- Declared in the caller's path: the user's own table JSONB is no type here.
  plan pg_catalog.jsonb := '{}';
BEGIN
  BEGIN
    COMMIT;
  EXCEPTION WHEN invalid_transaction_termination THEN
    IF SQLERRM = 'invalid transaction termination' THEN
      plan := NULL;
    END IF;
  END;
  CALL qsys.qcmdexc_in(command, length, pg_catalog.current_setting('search_path'), plan);
  WHILE plan IS NOT NULL LOOP
    COMMIT;
    CALL qsys.runsqlstm_next(plan);
  END LOOP;
END $$;

REVOKE ALL ON PROCEDURE qsys.qcmdexc(varchar, numeric) FROM PUBLIC;
REVOKE ALL ON PROCEDURE qsys.qcmdexc_in(varchar, numeric, text, jsonb), qsys.runsqlstm_next(jsonb) FROM PUBLIC;
GRANT EXECUTE ON PROCEDURE qsys.qcmdexc(varchar, numeric), qsys.qcmdexc_in(varchar, numeric, text, jsonb),
  qsys.runsqlstm_next(jsonb) TO :"users";
-- The command runs with the user's rights (RUNSQLSTM and CALL run the user's
-- own statements); the job store and the catalog tables are written only by
-- the SECURITY DEFINER command functions, which check the rights of the user
-- the calling code acts for (qsys.rights_user).
