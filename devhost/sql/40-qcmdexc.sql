-- QSYS.QCMDEXC: the host command processor for the CL commands the program sends.

CREATE FUNCTION qsys.yymmdd(t timestamp) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(t, 'YYMMDD') $$;
CREATE FUNCTION qsys.mmddyy(t timestamp) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(t, 'MMDDYY') $$;
CREATE FUNCTION qsys.hhmmss(t timestamp) RETURNS char(6) LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(t, 'HH24MISS') $$;
CREATE FUNCTION qsys.cen(t timestamp) RETURNS char(1) LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN extract(year FROM t) < 2000 THEN '0' ELSE '1' END $$;

-- Ends a command with the host's escape message; the request and the messages
-- stay in the job log although the statement fails.
CREATE FUNCTION qsys.cl_fail(p_cmd text, p_msgid text, p_text text) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
BEGIN
  PERFORM qsys.log_message(p_msgid, '*DIAG', 30, p_text, NULL, p_cmd, true);
  IF p_msgid <> 'CPF0006' AND p_msgid LIKE 'CPD%' THEN
    PERFORM qsys.log_message('CPF0006', '*ESCAPE', 30, 'Errors occurred in command.', NULL, p_cmd, true);
  END IF;
  RAISE EXCEPTION '% %', p_msgid, p_text USING ERRCODE = '38501', DETAIL = 'Command: ' || p_cmd;
END $$;

-- Splits a CL command into its name and parameters. Keyword parameters come
-- back under their keyword, positional ones as "#1", "#2"... Values keep their
-- quotes; unquoted text is upper-cased as the command processor does, while a
-- quoted name ("a b") keeps its case and blanks, as on the host.
CREATE FUNCTION qsys.cl_parse(p_cmd text, OUT name text, OUT params jsonb)
LANGUAGE plpgsql IMMUTABLE AS $$
#variable_conflict use_variable
DECLARE
  s text := p_cmd;
  n integer := length(p_cmd);
  i integer := 1;
  j integer;
  depth integer;
  inq boolean;
  kw text;
  val text;
  dq boolean;
  pos integer := 0;
  keyworded boolean := false;
  c text;
BEGIN
  params := '{}'::jsonb;
  WHILE i <= n AND substr(s, i, 1) = ' ' LOOP i := i + 1; END LOOP;
  j := i;
  WHILE j <= n AND substr(s, j, 1) NOT IN (' ', '(') LOOP j := j + 1; END LOOP;
  name := upper(substr(s, i, j - i));
  IF position('/' IN name) > 0 THEN name := split_part(name, '/', 2); END IF;
  i := j;
  LOOP
    WHILE i <= n AND substr(s, i, 1) = ' ' LOOP i := i + 1; END LOOP;
    EXIT WHEN i > n;
    -- a keyword: letters/digits up to "("
    j := i;
    WHILE j <= n AND substr(s, j, 1) ~ '[A-Za-z0-9_*#@$]' LOOP j := j + 1; END LOOP;
    IF j <= n AND substr(s, j, 1) = '(' AND j > i THEN
      kw := upper(substr(s, i, j - i));
      i := j + 1; depth := 1; inq := false; dq := false; val := '';
      WHILE i <= n LOOP
        c := substr(s, i, 1);
        IF inq THEN
          IF c = '''' THEN
            IF substr(s, i + 1, 1) = '''' THEN val := val || ''''''; i := i + 2; CONTINUE; END IF;
            inq := false;
          END IF;
          val := val || c;
        ELSIF dq THEN
          dq := c <> '"'; val := val || c;
        ELSIF c = '''' THEN inq := true; val := val || c;
        ELSIF c = '"' THEN dq := true; val := val || c;
        ELSIF c = '(' THEN depth := depth + 1; val := val || c;
        ELSIF c = ')' THEN
          depth := depth - 1;
          EXIT WHEN depth = 0;
          val := val || c;
        ELSE val := val || upper(c);
        END IF;
        i := i + 1;
      END LOOP;
      IF depth <> 0 THEN
        RAISE EXCEPTION 'CPD0013 A matching parenthesis not found.' USING ERRCODE = '38501';
      END IF;
      i := i + 1;
      -- The command processor takes each keyword once: a second one is an
      -- error, never a value that silently wins.
      IF params ? kw THEN
        RAISE EXCEPTION 'CPD0012 Keyword % appears more than once.', kw USING ERRCODE = '38501';
      END IF;
      params := params || jsonb_build_object(kw, trim(val));
      keyworded := true;
    ELSE
      -- positional value up to the next blank outside quotes and parentheses
      val := ''; depth := 0; inq := false; dq := false;
      WHILE i <= n LOOP
        c := substr(s, i, 1);
        EXIT WHEN c = ' ' AND NOT inq AND NOT dq AND depth = 0;
        IF c = '''' AND NOT dq THEN inq := NOT inq; val := val || c;
        ELSIF c = '"' AND NOT inq THEN dq := NOT dq; val := val || c;
        ELSIF inq OR dq THEN val := val || c;
        ELSE
          IF c = '(' THEN depth := depth + 1; ELSIF c = ')' THEN depth := depth - 1; END IF;
          val := val || upper(c);
        END IF;
        i := i + 1;
      END LOOP;
      -- Positional values come before the keywords: a word after them is a
      -- keyword the command does not have (a statement run on after a command
      -- whose ";" is missing, say).
      IF keyworded THEN
        RAISE EXCEPTION 'CPD0043 Keyword % not valid for this command.', val USING ERRCODE = '38501';
      END IF;
      pos := pos + 1;
      params := params || jsonb_build_object('#' || pos, val);
    END IF;
  END LOOP;
END $$;

-- The keywords of each command this host runs, those that may be given by
-- position first, as the command processor knows them: anything else fails the
-- command, as on the host.
CREATE TABLE qsys.cl_commands (
  name text PRIMARY KEY,
  positional integer NOT NULL,
  keywords text[] NOT NULL);
INSERT INTO qsys.cl_commands VALUES
  ('DSPFD', 4, '{FILE,TYPE,OUTPUT,FILEATR,OUTFILE,OUTMBR,SYSTEM}'),
  ('DSPDBR', 1, '{FILE,MBR,RCDFMT,OUTPUT,OUTFILE,OUTMBR}'),
  ('DSPOBJD', 3, '{OBJ,OBJTYPE,DETAIL,ASPDEV,OUTPUT,OUTFILE,OUTMBR}'),
  ('DSPJOBLOG', 2, '{JOB,OUTPUT,OUTFILE,OUTMBR,MSGF,MSGLIB,OUTFILFMT}'),
  ('OVRDBF', 3, '{FILE,TOFILE,MBR,POSITION,RCDFMTLCK,FRCRATIO,FMTSLR,WAITFILE,WAITRCD,REUSEDLT,NBRRCDS,EOFDLY,'
                'EXPCHK,EXPDATE,INHWRT,SECURE,OVRSCOPE,SHARE,OPNSCOPE,SEQONLY,DSTDTA,LVLCHK}'),
  ('DLTOVR', 2, '{FILE,LVL}'),
  ('ADDPFM', 2, '{FILE,MBR,TEXT,EXPDATE,SHARE,SRCTYPE}'),
  ('RMVM', 2, '{FILE,MBR}'),
  ('CRTSRCPF', 3, '{FILE,RCDLEN,MBR,SYSTEM,EXPDATE,MAXMBRS,UNIT,FRCRATIO,SIZE,ALLOCATE,CONTIG,WAITFILE,WAITRCD,'
                  'SHARE,DLTPCT,ALWUPD,ALWDLT,LVLCHK,AUT,CCSID,TEXT}'),
  ('DLTF', 1, '{FILE,SYSTEM,RMVCST}'),
  ('CRTDUPOBJ', 5, '{OBJ,FROMLIB,OBJTYPE,TOLIB,NEWOBJ,ASPDEV,TOASPDEV,DATA,CST,TRG,FILEID}'),
  ('CHGQRYA', 1, '{JOB,QRYTIMLMT,DEGREE,ASYNCJ,APYRMT,QRYOPTLIB,QRYSTGLMT}'),
  ('CHGJOB', 1, '{JOB,JOBPTY,OUTPTY,PRTDEV,OUTQ,RUNPTY,JOBQ,PRTTXT,LOG,LOGCLPGM,LOGOUTPUT,JOBMSGQFL,JOBMSGQMX,'
                'INQMSGRPY,BRKMSG,STSMSG,DDMCNV,SCDDATE,SCDTIME,DATFMT,DATSEP,TIMSEP,DECFMT,SRTSEQ,LANGID,CNTRYID,'
                'CCSID,CHRIDCTL,SPLFACN,WLCGRP,SWS,TIMESLICE,PURGE,DFTWAIT,DEVRCYACN,TSEPOOL,PRTKEYFMT,SERVER,'
                'ASPGRP}'),
  ('STRDBG', 3, '{PGM,DFTPGM,MAXTRC,TRCFULL,UPDPROD,OPMSRC,SRVPGM,CLASS,DSPMODSRC,SRCDBGPGM,UNMONPGM}'),
  ('ENDDBG', 0, '{}'),
  ('CPYF', 5, '{FROMFILE,TOFILE,FROMMBR,TOMBR,MBROPT,CRTFILE,OUTFMT,PRINT,RCDFMT,FROMRCD,TORCD,FROMKEY,TOKEY,'
              'INCCHAR,INCREL,FMTOPT,SRCOPT,SRCSEQ,ERRLVL,COMPRESS,NBRRCDS}'),
  ('RTVQMQRY', 3, '{QMQRY,SRCFILE,SRCMBR,ALWQRYDFN}'),
  ('RTVQMFORM', 3, '{QMFORM,SRCFILE,SRCMBR,ALWQRYDFN}'),
  ('RUNSQLSTM', 2, '{SRCFILE,SRCMBR,SRCSTMF,COMMIT,NAMING,ERRLVL,DATFMT,DATSEP,TIMFMT,TIMSEP,DFTRDBCOL,FLAGSTD,'
                   'DECMPT,SRTSEQ,LANGID,OUTPUT,TGTRLS,DBGVIEW,CLOSQLCSR,DLYPRP,SQLCURRULE,ALWCPYDTA,ALWBLK,SQLPATH,'
                   'SYSTIME,DECRESULT,MARGINS,PRTFILE}'),
  ('CALL', 2, '{PGM,PARM}'),
  ('SNDMSG', 2, '{MSG,TOUSR,TOMSGQ,MSGTYPE,RPYMSGQ,CCSID}');
GRANT SELECT ON qsys.cl_commands TO :"users";

-- The values the command processor checks before a command runs, as the
-- command definitions declare them: a qualified object name ("qual": [library/]
-- object, the object at most 10 characters), a simple name ("name"), a library
-- ("lib", a simple name), a job
-- ("job": *, name, user/name or number/user/name), a list of qualified names
-- ("quals", given apart by blanks), an integer from lo to hi
-- ("int"), one of the special values alone ("special") or a character value
-- of at most hi characters ("text"). A name or number parameter also takes the
-- special values listed with it. Parameters not listed (lists, values this
-- host ignores) are not checked.
CREATE TABLE qsys.cl_values (
  name text NOT NULL,
  keyword text NOT NULL,
  kind text NOT NULL CHECK (kind IN ('qual', 'quals', 'name', 'lib', 'job', 'int', 'special', 'text')),
  specials text[] NOT NULL DEFAULT '{}',
  lo bigint,
  hi bigint,
  -- The special values a qualified name's library takes: a command that
  -- creates its object takes *CURLIB, never *LIBL.
  libspecials text[] NOT NULL DEFAULT '{*LIBL,*CURLIB}',
  PRIMARY KEY (name, keyword));
INSERT INTO qsys.cl_values (name, keyword, kind, specials, lo, hi) VALUES
  ('DSPFD', 'FILE', 'qual', '{*ALL}', NULL, NULL),
  ('DSPFD', 'OUTPUT', 'special', '{*,*PRINT,*OUTFILE}', NULL, NULL),
  ('DSPFD', 'FILEATR', 'special', '{*ALL,*PF,*LF,*TAPF,*DKTF,*PRTF,*DSPF,*ICFF,*SAVF,*DDMF}', NULL, NULL),
  ('DSPFD', 'OUTFILE', 'qual', '{}', NULL, NULL),
  ('DSPDBR', 'FILE', 'qual', '{}', NULL, NULL),
  ('DSPDBR', 'MBR', 'name', '{*NONE,*ALL}', NULL, NULL),
  ('DSPDBR', 'OUTPUT', 'special', '{*,*PRINT,*OUTFILE}', NULL, NULL),
  ('DSPDBR', 'OUTFILE', 'qual', '{}', NULL, NULL),
  ('DSPOBJD', 'OBJ', 'qual', '{*ALL}', NULL, NULL),
  ('DSPOBJD', 'OUTPUT', 'special', '{*,*PRINT,*OUTFILE}', NULL, NULL),
  ('DSPOBJD', 'OUTFILE', 'qual', '{}', NULL, NULL),
  ('DSPJOBLOG', 'JOB', 'job', '{*}', NULL, NULL),
  ('DSPJOBLOG', 'OUTPUT', 'special', '{*,*PRINT,*OUTFILE,*APIDFN}', NULL, NULL),
  ('DSPJOBLOG', 'OUTFILE', 'qual', '{}', NULL, NULL),
  ('OVRDBF', 'FILE', 'name', '{}', NULL, NULL),
  ('OVRDBF', 'TOFILE', 'qual', '{*FILE}', NULL, NULL),
  ('OVRDBF', 'MBR', 'name', '{*FIRST,*LAST,*ALL}', NULL, NULL),
  ('OVRDBF', 'OVRSCOPE', 'special', '{*ACTGRPDFN,*CALLLVL,*JOB}', NULL, NULL),
  ('DLTOVR', 'FILE', 'name', '{*ALL,*PRTF}', NULL, NULL),
  ('DLTOVR', 'LVL', 'special', '{*,*ACTGRPDFN,*JOB}', NULL, NULL),
  ('ADDPFM', 'FILE', 'qual', '{}', NULL, NULL),
  ('ADDPFM', 'MBR', 'name', '{}', NULL, NULL),
  ('ADDPFM', 'SRCTYPE', 'name', '{*NONE}', NULL, NULL),
  ('ADDPFM', 'TEXT', 'text', '{}', NULL, 50),
  ('RMVM', 'FILE', 'qual', '{}', NULL, NULL),
  ('RMVM', 'MBR', 'name', '{}', NULL, NULL),
  ('CRTSRCPF', 'FILE', 'qual', '{}', NULL, NULL),
  ('CRTSRCPF', 'RCDLEN', 'int', '{}', 13, 32766),
  ('CRTSRCPF', 'MBR', 'name', '{*NONE,*FILE}', NULL, NULL),
  ('CRTSRCPF', 'TEXT', 'text', '{}', NULL, 50),
  ('DLTF', 'FILE', 'qual', '{}', NULL, NULL),
  ('CRTDUPOBJ', 'OBJ', 'name', '{}', NULL, NULL),
  ('CRTDUPOBJ', 'FROMLIB', 'lib', '{}', NULL, NULL),
  ('CRTDUPOBJ', 'TOLIB', 'lib', '{*FROMLIB,*SAME}', NULL, NULL),
  ('CRTDUPOBJ', 'NEWOBJ', 'name', '{*SAME,*OBJ}', NULL, NULL),
  ('CRTDUPOBJ', 'DATA', 'special', '{*NO,*YES}', NULL, NULL),
  ('CHGQRYA', 'JOB', 'job', '{*}', NULL, NULL),
  ('CHGQRYA', 'QRYTIMLMT', 'int', '{*SAME,*NOMAX,*SYSVAL}', 0, 2147352578),
  ('CHGQRYA', 'QRYOPTLIB', 'lib', '{*SAME}', NULL, NULL),
  ('CHGJOB', 'JOB', 'job', '{*}', NULL, NULL),
  ('CHGJOB', 'INQMSGRPY', 'special', '{*SAME,*RQD,*DFT,*SYSRPYL}', NULL, NULL),
  ('CHGJOB', 'OUTQ', 'qual', '{*SAME,*USRPRF,*DEV,*WRKSTN}', NULL, NULL),
  ('CHGJOB', 'JOBQ', 'qual', '{*SAME}', NULL, NULL),
  ('CHGJOB', 'SRTSEQ', 'qual', '{*SAME,*USRPRF,*SYSVAL,*HEX,*LANGIDUNQ,*LANGIDSHR}', NULL, NULL),
  ('CHGJOB', 'DFTWAIT', 'int', '{*SAME,*NOMAX}', 1, 9999999),
  ('STRDBG', 'UPDPROD', 'special', '{*NO,*YES}', NULL, NULL),
  ('STRDBG', 'PGM', 'quals', '{*NONE}', NULL, NULL),
  ('STRDBG', 'SRVPGM', 'quals', '{*NONE}', NULL, NULL),
  ('STRDBG', 'UNMONPGM', 'quals', '{*NONE,*ALL}', NULL, NULL),
  ('STRDBG', 'SRCDBGPGM', 'qual', '{*SYSDFT}', NULL, NULL),
  ('CPYF', 'FROMFILE', 'qual', '{}', NULL, NULL),
  ('CPYF', 'TOFILE', 'qual', '{*PRINT}', NULL, NULL),
  ('CPYF', 'FROMMBR', 'name', '{*FIRST,*ALL}', NULL, NULL),
  ('CPYF', 'TOMBR', 'name', '{*FIRST,*FROMMBR}', NULL, NULL),
  ('RTVQMQRY', 'QMQRY', 'qual', '{}', NULL, NULL),
  ('RTVQMQRY', 'SRCFILE', 'qual', '{}', NULL, NULL),
  ('RTVQMQRY', 'SRCMBR', 'name', '{*QMQRY}', NULL, NULL),
  ('RTVQMQRY', 'ALWQRYDFN', 'special', '{*NO,*YES,*ONLY}', NULL, NULL),
  ('RTVQMFORM', 'QMFORM', 'qual', '{}', NULL, NULL),
  ('RTVQMFORM', 'SRCFILE', 'qual', '{}', NULL, NULL),
  ('RTVQMFORM', 'SRCMBR', 'name', '{*QMFORM}', NULL, NULL),
  ('RTVQMFORM', 'ALWQRYDFN', 'special', '{*NO,*YES,*ONLY}', NULL, NULL),
  ('RUNSQLSTM', 'SRCFILE', 'qual', '{}', NULL, NULL),
  ('RUNSQLSTM', 'SRCMBR', 'name', '{}', NULL, NULL),
  ('RUNSQLSTM', 'COMMIT', 'special', '{*CHG,*UR,*CS,*ALL,*RS,*NONE,*NC,*RR}', NULL, NULL),
  ('RUNSQLSTM', 'ERRLVL', 'int', '{}', 0, 40),
  ('CALL', 'PGM', 'qual', '{}', NULL, NULL);
UPDATE qsys.cl_values SET libspecials = '{*CURLIB}' WHERE name = 'CRTSRCPF' AND keyword = 'FILE';
GRANT SELECT ON qsys.cl_values TO :"users";

-- A simple name as the command processor takes it: a letter, $, # or @ first,
-- then letters, digits, $, #, @, _ and ".". A quoted name ("a b") is refused:
-- this host keeps its files and members under simple names only (its SQL
-- names are the lower-cased system names), and would lose the name's case.
CREATE FUNCTION qsys.cl_is_name(p text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT p ~ '^[A-Z$#@][A-Z0-9$#@_.]*$' $$;

-- Fails the command unless p_value is a valid name for parameter p_kw of at
-- most p_max characters (NULL: any length), or one of its special values.
CREATE FUNCTION qsys.cl_check_name(p_cmd text, p_kw text, p_value text, p_specials text[], p_max integer)
RETURNS void LANGUAGE plpgsql AS $$
#variable_conflict use_variable
BEGIN
  IF p_value = ANY (p_specials) THEN
    RETURN;
  END IF;
  IF p_value LIKE '*%' THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0084', CASE WHEN cardinality(p_specials) = 0
      THEN format('Value %s for %s not valid (a name is required).', p_value, p_kw)
      ELSE format('Value %s for %s not valid (use a name or %s).', p_value, p_kw, array_to_string(p_specials, ', ')) END);
  END IF;
  IF NOT qsys.cl_is_name(p_value) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0074', format('Value %s for parameter %s not a valid name.',
                                                  quote_literal(p_value), p_kw));
  END IF;
  IF p_max IS NOT NULL AND length(p_value) > p_max THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0031', format('Value %s for parameter %s longer than %s characters.',
                                                  quote_literal(p_value), p_kw, p_max));
  END IF;
END $$;

-- Whether a library exists and the user may not use it: the user whose
-- rights the calling code has (qsys.rights_user), also in the functions that
-- run with their owner's rights, where current_user is the owner.
CREATE FUNCTION qsys.lib_refused(p_lib text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace n
                 WHERE n.nspname = lower(p_lib) AND NOT has_schema_privilege(qsys.rights_user(), n.oid, 'USAGE')) $$;

-- Fails the command when it names a library the user may not use, as the
-- catalog shows such a library to no one but those who may: whatever the
-- command would do there (read a file's description into an outfile, copy,
-- delete), the host refuses it before it looks at the library's objects. A
-- library that does not exist is left to the command.
CREATE FUNCTION qsys.cl_check_lib(p_cmd text, p_lib text) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  IF qsys.lib_refused(p_lib) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9820', format('Not authorized to use library %s.', p_lib));
  END IF;
END $$;

-- The one reading of a qualified name, for the commands that use it
-- (qsys.cl_qual) and for the check of the libraries it names
-- (qsys.cl_check_libs), so that the check never reads a name one way and the
-- command another: the parts between the "/"s, each without the blanks (and
-- tabs or line ends) around it (" CATDEMO / STOCK " is CATDEMO and STOCK). Every part before the last
-- names a library ("A/B/C", which QCMDEXC refuses, names A and B).
CREATE FUNCTION qsys.cl_qual_parts(p text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY(SELECT regexp_replace(x, '^\s+|\s+$', '', 'g')
               FROM unnest(regexp_split_to_array(p, '/')) WITH ORDINALITY AS u(x, n) ORDER BY n) $$;

-- Checks every library a command's parameters name (qsys.cl_values: a
-- library, a qualified name or a list of them; by keyword or by position)
-- with qsys.cl_check_lib. QCMDEXC checks them before any command runs, and
-- every command function that runs with its owner's rights checks them itself,
-- since a user may call it directly: with any JSON value, so every text in a
-- value is read (inside arrays and objects too), whole as the commands read a
-- name and word by word as they read a list, each through qsys.cl_qual_parts,
-- and a simple name given with a library ("L/N", which QCMDEXC refuses for a
-- name) names L as well, as the functions read a file's name from the FILE of
-- OVRDBF. Every library before an object's name is checked ("A/B/C": A and B).
CREATE FUNCTION qsys.cl_check_libs(p_cmd text, p_name text, p jsonb) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  v record;
  item text;
  part text[];
  lib text;
  i integer;
BEGIN
  FOR v IN SELECT c.kind, c.specials, c.libspecials, x.given
           FROM qsys.cl_values c JOIN qsys.cl_commands d ON d.name = c.name
           CROSS JOIN LATERAL (SELECT p -> c.keyword UNION ALL
                               SELECT p -> ('#' || array_position(d.keywords, c.keyword))) x(given)
           WHERE c.name = p_name AND c.kind IN ('lib', 'qual', 'quals', 'name') AND x.given IS NOT NULL
           ORDER BY c.keyword LOOP
    FOR item IN SELECT w FROM jsonb_path_query(v.given, 'strict $.**') j(s)
                CROSS JOIN LATERAL (SELECT j.s #>> '{}' UNION SELECT regexp_split_to_table(j.s #>> '{}', '\s+')) r(w)
                WHERE jsonb_typeof(j.s) NOT IN ('object', 'array') AND trim(w) <> '' LOOP
      part := qsys.cl_qual_parts(item);
      FOR i IN 1 .. cardinality(part) LOOP
        lib := part[i];
        CONTINUE WHEN i = cardinality(part) AND (i > 1 OR v.kind <> 'lib');
        CONTINUE WHEN lib = ANY (v.specials || v.libspecials || '{*LIBL,*CURLIB}'::text[]);
        PERFORM qsys.cl_check_lib(p_cmd, lib);
      END LOOP;
    END LOOP;
  END LOOP;
END $$;

-- Fails the command unless its JOB parameter names the job that runs it: this
-- host's commands read and change only their own job.
CREATE FUNCTION qsys.cl_check_job(p_cmd text, p_value text) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  part text[] := string_to_array(p_value, '/');
  n integer := cardinality(string_to_array(p_value, '/'));
  me char(26) := qsys.job_ident();
  jname text;
  juser text;
  jnumber text;
BEGIN
  IF p_value = '*' THEN
    RETURN;
  END IF;
  IF n > 3 THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0074', format('Value %s for parameter JOB not a valid name.', quote_literal(p_value)));
  END IF;
  jname := part[n];
  juser := CASE WHEN n >= 2 THEN part[n - 1] END;
  jnumber := CASE WHEN n = 3 THEN part[1] END;
  IF jnumber IS NOT NULL AND jnumber !~ '^[0-9]{6}$' THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0074', format('Value %s for parameter JOB not a valid job number.',
                                                  quote_literal(jnumber)));
  END IF;
  PERFORM qsys.cl_check_name(p_cmd, 'JOB', jname, '{}', 10);
  IF juser IS NOT NULL THEN
    PERFORM qsys.cl_check_name(p_cmd, 'JOB', juser, '{}', 10);
  END IF;
  IF jname = rtrim(substr(me, 1, 10)) AND coalesce(juser, rtrim(substr(me, 11, 10))) = rtrim(substr(me, 11, 10))
     AND coalesce(jnumber, substr(me, 21, 6)) = substr(me, 21, 6) THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM qsysjob.jobs j WHERE rtrim(j.jobname) = jname AND rtrim(j.jobuser) = coalesce(juser, rtrim(j.jobuser))
             AND j.jobnumber = coalesce(jnumber, j.jobnumber)) THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF1344', format('Not authorized to control job %s: this host acts only on the job '
                                                  'that runs the command.', p_value));
  END IF;
  PERFORM qsys.cl_fail(p_cmd, 'CPF1070', format('Job %s not found.', p_value));
END $$;

-- Checks every JOB a command's parameters give (by keyword or by position)
-- with qsys.cl_check_job: the command functions act on the calling job only,
-- and one given another job refuses it as QCMDEXC does, also when called directly.
CREATE FUNCTION qsys.cl_check_jobs(p_cmd text, p_name text, p jsonb) RETURNS void
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_variable
BEGIN
  PERFORM qsys.cl_check_job(p_cmd, x.given)
  FROM qsys.cl_values c JOIN qsys.cl_commands d ON d.name = c.name
  CROSS JOIN LATERAL (SELECT p ->> c.keyword UNION ALL SELECT p ->> ('#' || array_position(d.keywords, c.keyword))) x(given)
  WHERE c.name = p_name AND c.kind = 'job' AND x.given IS NOT NULL;
END $$;

-- Checks the parameters of a known command against its keywords and gives the
-- positional values under their keywords as well (they keep their "#n" too).
CREATE FUNCTION qsys.cl_check(p_cmd text, p_name text, p jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  def qsys.cl_commands;
  k text;
  n integer;
  out jsonb := p;
  v record;
  q record;
  item text;
  part text[];
BEGIN
  SELECT * INTO def FROM qsys.cl_commands c WHERE c.name = p_name;
  IF NOT FOUND THEN
    RETURN p;
  END IF;
  FOR k IN SELECT jsonb_object_keys(p) ORDER BY 1 LOOP
    IF k LIKE '#%' THEN
      n := substr(k, 2)::integer;
      IF n > def.positional THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0071', format('Only %s positional parameters allowed.', def.positional));
      END IF;
      -- A value given by position and again by keyword is given twice.
      IF p ? def.keywords[n] THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0012', format('Keyword %s appears more than once.', def.keywords[n]));
      END IF;
      out := out || jsonb_build_object(def.keywords[n], p ->> k);
    ELSIF NOT k = ANY (def.keywords) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPD0043', format('Keyword %s not valid for this command.', k));
    END IF;
  END LOOP;
  -- The values, before the command does anything.
  FOR v IN SELECT c.*, out ->> c.keyword AS given FROM qsys.cl_values c
           WHERE c.name = p_name AND out ? c.keyword ORDER BY c.keyword LOOP
    IF v.kind = 'special' THEN
      IF NOT v.given = ANY (v.specials) THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0084', format('Value %s for %s not valid (use %s).', v.given, v.keyword,
                                                      array_to_string(v.specials, ', ')));
      END IF;
    ELSIF v.kind = 'int' THEN
      IF v.given = ANY (v.specials) THEN
        CONTINUE;
      ELSIF v.given LIKE '*%' THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0084', format('Value %s for %s not valid.', v.given, v.keyword));
      ELSIF v.given !~ '^[+-]?[0-9]{1,18}$' THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0058', format('Value %s for parameter %s not a valid number.',
                                                      quote_literal(v.given), v.keyword));
      ELSIF v.given::bigint NOT BETWEEN v.lo AND v.hi THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0085', format('Value %s for parameter %s not in range %s to %s.',
                                                      v.given, v.keyword, v.lo, v.hi));
      END IF;
    ELSIF v.kind = 'text' THEN
      IF length(qsys.cl_str(v.given)) > v.hi THEN
        PERFORM qsys.cl_fail(p_cmd, 'CPD0031', format('Value %s for parameter %s longer than %s characters.',
                                                      v.given, v.keyword, v.hi));
      END IF;
    ELSIF v.kind = 'name' THEN
      PERFORM qsys.cl_check_name(p_cmd, v.keyword, v.given, v.specials, 10);
    ELSIF v.kind = 'lib' THEN
      PERFORM qsys.cl_check_name(p_cmd, v.keyword, v.given, v.specials, 10);
    ELSIF v.kind = 'job' THEN
      PERFORM qsys.cl_check_job(p_cmd, v.given);
    ELSE
      -- A library and an object, no more qualifiers; a list holds such names.
      FOR item IN SELECT x FROM regexp_split_to_table(v.given, CASE WHEN v.kind = 'quals' THEN '\s+' ELSE '$^' END) x
      LOOP
        part := qsys.cl_qual_parts(item);
        IF cardinality(part) > 2 THEN
          PERFORM qsys.cl_fail(p_cmd, 'CPD0074', format('Value %s for parameter %s not a valid name.',
                                                        quote_literal(item), v.keyword));
        END IF;
        q := qsys.cl_qual(item);
        IF cardinality(part) > 1 THEN
          -- The library: a name or one of the command's special values. Its
          -- length is not checked: a schema of this host may have a longer name
          -- than a library.
          PERFORM qsys.cl_check_name(p_cmd, v.keyword, q.lib, v.libspecials, NULL);
        END IF;
        PERFORM qsys.cl_check_name(p_cmd, v.keyword, q.obj, v.specials, 10);
      END LOOP;
    END IF;
  END LOOP;
  -- Then the libraries the values name, before the command looks at any.
  PERFORM qsys.cl_check_libs(p_cmd, p_name, out);
  RETURN out;
END $$;


-- A qualified object name "LIB/OBJ" (or "OBJ") as library and object: the
-- first and the last of its parts (qsys.cl_qual_parts), *LIBL when it names
-- no library.
CREATE FUNCTION qsys.cl_qual(p text, OUT lib text, OUT obj text)
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN cardinality(q) > 1 THEN q[1] ELSE '*LIBL' END, q[cardinality(q)]
  FROM (SELECT qsys.cl_qual_parts(p) AS q) x $$;

-- Unquotes a CL string value.
CREATE FUNCTION qsys.cl_str(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p LIKE '''%''' THEN replace(substr(p, 2, length(p) - 2), '''''', '''') ELSE p END $$;

-- Finds a file by library (or *LIBL) and system or SQL name. The file of
-- that system name comes first: the ordinary MIXED00001 whose own system name
-- is another is not the file a command naming MIXED00001 means.
CREATE FUNCTION qsys.cl_file(p_cmd text, p_lib text, p_file text) RETURNS qsys.files
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_variable
DECLARE
  f qsys.files;
BEGIN
  SELECT * INTO f FROM qsys.files
  WHERE (lib = p_lib OR p_lib IN ('*LIBL', '*CURLIB')) AND (sysname = p_file OR name = p_file)
  ORDER BY lib, sysname = p_file DESC LIMIT 1;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF3012', format('File %s in library %s not found.', p_file, p_lib));
  END IF;
  RETURN f;
END $$;

CREATE FUNCTION qsys.cl_outfile(p_cmd text, p jsonb, p_fmt text) RETURNS text
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  q record;
BEGIN
  IF coalesce(p ->> 'OUTPUT', '*') <> '*OUTFILE' THEN
    RETURN NULL;
  END IF;
  IF p ->> 'OUTFILE' IS NULL THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0071', 'OUTFILE parameter required when OUTPUT(*OUTFILE) is specified.');
  END IF;
  q := qsys.cl_qual(p ->> 'OUTFILE');
  IF q.lib <> 'QTEMP' THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF9899', format('Library %s not allowed for outfiles: this host writes outfiles only into QTEMP.', q.lib));
  END IF;
  PERFORM qsys.qtemp_file(q.obj, p_fmt, coalesce(p ->> 'OUTMBR', '') NOT LIKE '%*ADD%');
  RETURN 'pg_temp.' || quote_ident('qt_' || lower(q.obj));
END $$;

-- Describing a file runs nothing in it. Counting its rows by a query would:
-- a view's query, and the row policies of a table, run as whoever reads them,
-- so the functions of the file's owner would run as the user who only asked
-- for a description (on the host, DSPFD reads the member's description). So
-- the rows are counted only where reading them runs nothing: a table, a
-- partitioned table or a materialized view that no row policy guards from
-- the caller (none enabled, or the caller has the rights of its owner and the
-- policies are not forced on the owner). Of any other file the catalog's own
-- figures are given: the rows the planner reckons a table has (from
-- pg_class.reltuples and relpages, else pg_stat's live rows), none of a
-- view, which keeps none of its own; and distinct keys from the planner's
-- per-column statistics (pg_stats.n_distinct), which show only columns the
-- caller may read.
CREATE FUNCTION qsys.rows_readable(p_reloid oid) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT c.relkind IN ('r', 'p', 'm')
                          AND (NOT c.relrowsecurity OR (pg_has_role(c.relowner, 'USAGE') AND NOT c.relforcerowsecurity))
                   FROM pg_class c WHERE c.oid = p_reloid), false) $$;

-- The records of a file's data (its own, or its index's table).
CREATE FUNCTION qsys.file_records(p_reloid oid) RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
DECLARE
  n numeric;
BEGIN
  IF qsys.rows_readable(p_reloid) THEN
    EXECUTE format('SELECT count(*) FROM %s', p_reloid::regclass) INTO n;
    RETURN n;
  END IF;
  -- As the planner reckons a table's rows: its rows per page when last
  -- counted (VACUUM, ANALYZE, CREATE INDEX) times its pages now; never
  -- counted, the live rows of the statistics.
  SELECT CASE WHEN c.relkind = 'v' THEN 0
              WHEN c.reltuples >= 0 AND c.relpages > 0
              THEN round(c.reltuples / c.relpages
                         * (pg_relation_size(c.oid) / current_setting('block_size')::numeric))
              ELSE coalesce(s.n_live_tup, 0) END INTO n
  FROM pg_class c LEFT JOIN pg_stat_all_tables s ON s.relid = c.oid WHERE c.oid = p_reloid;
  RETURN coalesce(n, 0);
END $$;

-- Distinct values of the first 1..4 key columns of a keyed file.
CREATE FUNCTION qsys.key_counts(p_reloid oid) RETURNS numeric[]
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  f qsys.files;
  cols text[];
  res numeric[] := ARRAY[0, 0, 0, 0]::numeric[];
  k integer;
  v numeric;
  total numeric;
  nd numeric;
BEGIN
  SELECT * INTO f FROM qsys.files WHERE reloid = p_reloid;
  SELECT array_agg(lower(colname) ORDER BY pos) INTO cols
  FROM qsys.keyfields kf WHERE kf.lib = f.lib AND kf.sysname = f.sysname;
  IF NOT qsys.rows_readable(f.baseoid) THEN
    -- The planner's estimate: the product of the columns' distinct values,
    -- at most the rows; a column without statistics counts every row.
    total := qsys.file_records(f.baseoid);
    v := 1;
    FOR k IN 1 .. least(coalesce(array_length(cols, 1), 0), 4) LOOP
      SELECT CASE WHEN st.n_distinct < 0 THEN -st.n_distinct * total ELSE st.n_distinct END INTO nd
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      JOIN pg_stats st ON st.schemaname = n.nspname AND st.tablename = c.relname AND st.attname = cols[k]
      WHERE c.oid = f.baseoid;
      v := least(total, v * coalesce(nd, total));
      res[k] := round(v);
    END LOOP;
    RETURN res;
  END IF;
  FOR k IN 1 .. least(coalesce(array_length(cols, 1), 0), 4) LOOP
    EXECUTE format('SELECT count(*) FROM (SELECT DISTINCT %s FROM %s) d',
                   (SELECT string_agg(quote_ident(c), ', ') FROM unnest(cols[1:k]) c), f.baseoid::regclass) INTO v;
    res[k] := v;
  END LOOP;
  RETURN res;
END $$;

CREATE FUNCTION qsys.cmd_dspfd(p_cmd text, p jsonb) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  q record := qsys.cl_qual(coalesce(p ->> 'FILE', p ->> '#1'));
  typ text := coalesce(p ->> 'TYPE', '*ALL');
  fa text := coalesce(p ->> 'FILEATR', '*ALL');
  fmt text;
  target text;
  f qsys.files;
  files qsys.files[];
  cnt numeric;
  kv numeric[];
  m record;
  mbrname text;
  mtext text;
  nm integer;
BEGIN
  fmt := CASE typ WHEN '*MBRLIST' THEN 'mbrlist' WHEN '*MBR' THEN 'mbrinfo' WHEN '*ATR' THEN 'phy' END;
  IF fmt IS NULL THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0084', format('Value %s for TYPE not supported by this host (use *ATR, *MBR or *MBRLIST).', typ));
  END IF;
  IF q.lib = 'QTEMP' THEN
    -- QTEMP files of this job: outfiles and source files.
    IF q.obj <> '*ALL' AND NOT EXISTS (SELECT 1 FROM qsysjob.qtemp_files WHERE job = pg_backend_pid() AND name = q.obj) THEN
      PERFORM qsys.cl_fail(p_cmd, 'CPF3012', format('File %s in library QTEMP not found.', q.obj));
    END IF;
    target := qsys.cl_outfile(p_cmd, p, fmt);
    IF target IS NULL THEN RETURN; END IF;
    IF fmt = 'phy' THEN
      EXECUTE format('INSERT INTO %s (phfile, phlib, phftyp, phfila, phfatr, phdtat, phtxt, phmaxm, phnofm, phnomb,'
                     ' phfccn, phfcdt, phfctm, phsqlt, phaccp, phcsid)'
                     ' SELECT t.name, ''QTEMP'', ''P'', ''*PHY'', ''PF'', CASE WHEN t.fmt = ''src'' THEN ''S'' ELSE ''D'' END,'
                     ' coalesce(s.text, ''''), CASE WHEN t.fmt = ''src'' THEN 0 ELSE 1 END, 1,'
                     ' (SELECT count(*) FROM qsysjob.members mm WHERE mm.job = t.job AND mm.lib = ''QTEMP'' AND mm.file = t.name),'
                     ' qsys.cen(coalesce(s.created, t.created)), qsys.yymmdd(coalesce(s.created, t.created)),'
                     ' qsys.hhmmss(coalesce(s.created, t.created)), ''0'', ''A'', 37'
                     ' FROM qsysjob.qtemp_files t LEFT JOIN qsysjob.srcpf s ON s.job = t.job AND s.lib = ''QTEMP'' AND s.file = t.name'
                     ' WHERE t.job = pg_backend_pid() AND ($1 = ''*ALL'' OR t.name = $1) AND upper(t.name) <> $2 ORDER BY t.name',
                     target) USING q.obj, (qsys.cl_qual(p ->> 'OUTFILE')).obj;
    ELSIF fmt = 'mbrlist' THEN
      EXECUTE format('INSERT INTO %s (mlfile, mllib, mlfila, mlname, mlseu2, mlmtxt, mlccen, mlcdat, mlctim, mlchgc, mlchgd, mlchgt)'
                     ' SELECT m.file, ''QTEMP'', ''*PHY'', m.mbr, coalesce(m.srctype, ''''), coalesce(m.text, ''''),'
                     ' qsys.cen(m.created), qsys.yymmdd(m.created), qsys.hhmmss(m.created),'
                     ' qsys.cen(m.changed), qsys.yymmdd(m.changed), qsys.hhmmss(m.changed)'
                     ' FROM qsysjob.members m WHERE m.job = pg_backend_pid() AND m.lib = ''QTEMP'' AND ($1 = ''*ALL'' OR m.file = $1)'
                     ' ORDER BY m.file, m.mbr', target) USING q.obj;
    END IF;
    RETURN;
  END IF;

  IF q.obj = '*ALL' THEN
    SELECT array_agg(x ORDER BY x.sysname) INTO files FROM qsys.files x WHERE x.lib = q.lib;
  ELSE
    files := ARRAY[qsys.cl_file(p_cmd, q.lib, q.obj)];
  END IF;
  IF fa = '*PF' AND q.obj <> '*ALL' AND (files[1]).attr NOT IN ('PF', 'TB') THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPF3020', format('File %s in library %s is not a physical file.', q.obj, q.lib));
  END IF;
  target := qsys.cl_outfile(p_cmd, p, fmt);
  IF target IS NULL THEN RETURN; END IF;

  FOREACH f IN ARRAY coalesce(files, '{}') LOOP
    CONTINUE WHEN fa = '*PF' AND f.attr NOT IN ('PF', 'TB');
    IF fmt = 'mbrlist' THEN
      IF f.dtyp = 'S' THEN
        EXECUTE format('INSERT INTO %s (mlfile, mllib, mlfila, mlname, mlseu2, mlmtxt, mlnrcd, mlccen, mlcdat, mlctim, mlchgc, mlchgd, mlchgt)'
                       ' SELECT $1, $2, ''*PHY'', m.mbr, coalesce(m.srctype, ''''), coalesce(m.text, ''''),'
                       ' (SELECT count(*) FROM qsysjob.srcdata d WHERE d.job = 0 AND d.lib = m.lib AND d.file = m.file AND d.mbr = m.mbr),'
                       ' qsys.cen(m.created), qsys.yymmdd(m.created), qsys.hhmmss(m.created),'
                       ' qsys.cen(m.changed), qsys.yymmdd(m.changed), qsys.hhmmss(m.changed)'
                       ' FROM qsysjob.members m WHERE m.job = 0 AND m.lib = $2 AND m.file = $3 ORDER BY m.mbr', target)
          USING f.sysname, f.lib, f.name;
      ELSE
        cnt := qsys.file_records(f.baseoid);
        EXECUTE format('INSERT INTO %s (mlfile, mllib, mlfila, mlname, mlseu2, mlmtxt, mlnrcd, mlccen, mlcdat, mlctim, mlchgc, mlchgd, mlchgt)'
                       ' VALUES ($1, $2, CASE WHEN $3 IN (''PF'', ''TB'') THEN ''*PHY'' ELSE ''*LGL'' END, $1, '''', '''', $4,'
                       ' qsys.cen($5), qsys.yymmdd($5), qsys.hhmmss($5), qsys.cen($6), qsys.yymmdd($6), qsys.hhmmss($6))', target)
          USING f.sysname, f.lib, f.attr, cnt, f.created, f.changed;
      END IF;
    ELSIF fmt = 'mbrinfo' THEN
      IF f.dtyp = 'S' THEN
        SELECT mm.mbr, mm.text INTO mbrname, mtext FROM qsysjob.members mm WHERE mm.job = 0 AND mm.lib = f.lib AND mm.file = f.name
          AND mm.mbr = coalesce(nullif(p ->> 'MBR', '*FIRST'), mm.mbr) ORDER BY mm.seq LIMIT 1;
        SELECT count(*) INTO cnt FROM qsysjob.srcdata d WHERE d.job = 0 AND d.lib = f.lib AND d.file = f.name AND d.mbr = mbrname;
        kv := ARRAY[0, 0, 0, 0];
      ELSE
        cnt := qsys.file_records(f.baseoid);
        kv := qsys.key_counts(f.reloid);
      END IF;
      EXECUTE format('INSERT INTO %s (mbfile, mblib, mbfatr, mbname, mbmtxt, mbnrcd, mbndtr, mbbor, mbisz2, mbdsz2,'
                     ' mbisun, mbselo, mbjoin, mbjrnl, mbuev1, mbukv1, mbukv2, mbukv3, mbukv4, mbiovf)'
                     ' VALUES ($1, $2, CASE WHEN $3 IN (''PF'', ''TB'') THEN ''*PHY'' ELSE ''*LGL'' END, coalesce($4, $1), $5,'
                     ' $6, $7, $6, $8, $9, $10, ''N'', ''N'', ''N'', 0, $11, $12, $13, $14, 0)', target)
        USING f.sysname, f.lib, f.attr, mbrname, coalesce(mtext, left(f.text, 50), ''), cnt,
              coalesce((SELECT n_dead_tup FROM pg_stat_all_tables WHERE relid = f.baseoid), 0),
              CASE WHEN f.relkind = 'i' THEN pg_relation_size(f.reloid) ELSE pg_indexes_size(f.reloid) END,
              pg_relation_size(f.baseoid),
              CASE WHEN f.unq = 'U' THEN 'U' ELSE 'N' END, kv[1], kv[2], kv[3], kv[4];
      mbrname := NULL; mtext := NULL;
    ELSE
      SELECT count(*) INTO nm FROM qsysjob.members mm WHERE mm.job = 0 AND mm.lib = f.lib AND mm.file = f.name;
      EXECUTE format('INSERT INTO %s (phfile, phlib, phftyp, phfila, phfatr, phdtat, phtxt, phasp, phicap, phjrnl, phjrlb,'
                     ' phjrnm, phruse, phlvlc, phfrcr, phcont, phnocs, phnotr, phdstf, phinid, phlgid, phrecv, phjrim,'
                     ' phjrsc, phjrsd, phjrst, phalrd, phalwt, phalup, phaldt, phallo, phunit, phdltp, phcsid, phmxrl,'
                     ' phjrom, phaccp, phsqlt, phmaxm, phwait, phwatr, phnofm, phfccn, phfcdt, phfctm, phfls, phnomb, phnrcd)'
                     ' SELECT x.dbxfil, x.dbxlib, ''P'', ''*PHY'', $2, x.dbxtyp, x.dbxtxt, ''01'', ''N'', ''N'', '''','
                     ' '''', ''N'', upper(lpad(to_hex($3::bigint), 13, ''0'')), 0, ''N'', ''N'', ''N'', ''N'', ''N'', ''N'','
                     ' ''N'', '' '', '' '', '''', '''', ''Y'', ''Y'', ''Y'', ''Y'', ''N'', ''A'', ''N'', 37, x.dbxrdl,'
                     ' ''N'', CASE WHEN x.dbxnkf > 0 THEN ''K'' ELSE ''A'' END, CASE WHEN $2 = ''TB'' THEN ''1'' ELSE ''0'' END,'
                     ' CASE WHEN x.dbxtyp = ''S'' THEN 0 ELSE 1 END, 0, $7, 1, qsys.cen($4), qsys.yymmdd($4),'
                     ' qsys.hhmmss($4), ''N'', $5, 0'
                     ' FROM qsys.qadbxlfi x WHERE x.dbxlib = $6 AND x.dbxfil = $1', target)
        USING f.sysname, f.attr, f.reloid, f.created, CASE WHEN f.dtyp = 'S' THEN nm ELSE 1 END, f.lib,
              -- The record wait: the job's lock wait in seconds (-2 *NOMAX).
              (SELECT CASE WHEN w.setting::bigint = 0 THEN -2 ELSE least(ceil(w.setting::numeric / 1000), 32767) END
               FROM pg_settings w WHERE w.name = 'lock_timeout');
    END IF;
  END LOOP;
END $$;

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
-- rewrite() (devhost/dialect_runsqlstm.py, run by the server: the front end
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
                 format('PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 ''%s/dialect_runsqlstm.py'' %s', home,
                        CASE WHEN b64 = '' THEN '-' ELSE b64 END));
  RETURN QUERY SELECT convert_from(decode(o.line, 'base64'), 'UTF8') FROM qsys.runsqlstm_out o
               WHERE o.job = pg_backend_pid() ORDER BY o.n;
  DELETE FROM qsys.runsqlstm_out o WHERE o.job = pg_backend_pid();
END $$;
REVOKE ALL ON FUNCTION qsys.runsqlstm_statements(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys.runsqlstm_statements(text) TO :"users";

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
BEGIN
  IF n > total THEN
    IF failed > 0 THEN
      PERFORM qsys.log_message('SQL9011', '*INFO', 10,
        format('%s of %s statements of member %s failed, at most of severity ERRLVL(%s).', failed, total, mbr, errlvl));
    END IF;
    RETURN NULL;
  END IF;
  BEGIN
    PERFORM qsys.run_in_path(p_plan ->> 'path', stmt);
  EXCEPTION WHEN OTHERS THEN
    -- DROP TRIGGER reaches the server as qsys.drop_trigger (the front end's rewriting).
    sev := CASE WHEN SQLSTATE IN ('42P01', '42704', '3F000', '42883')
                     AND stmt ~* '^\s*(drop\s|select\s+qsys\.drop_trigger\s*\()' THEN 20 ELSE 30 END;
    IF sev > errlvl THEN
      PERFORM qsys.cl_fail(p_plan ->> 'cmd', 'SQL9010', format('RUNSQLSTM command failed: %s', SQLERRM)
        || CASE WHEN (p_plan ->> 'held')::boolean AND n - 1 > failed THEN
             format(' (the work of the %s statements before it is undone with the command, which ran in the '
                    'client''s unit of work)', n - 1 - failed)
           ELSE '' END);
    END IF;
    failed := failed + 1;
    PERFORM qsys.log_message('SQL9010', '*DIAG', sev, format('Statement %s of member %s: %s', n, mbr, SQLERRM));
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
BEGIN
  SELECT n.nspname, p2.proname INTO r FROM pg_proc p2 JOIN pg_namespace n ON n.oid = p2.pronamespace
  WHERE p2.prokind = 'p' AND p2.pronargs = 0 AND upper(p2.proname) = q.obj
    AND (upper(n.nspname) = q.lib OR q.lib = '*LIBL') ORDER BY n.nspname LIMIT 1;
  IF NOT FOUND THEN
    PERFORM qsys.cl_fail(p_cmd, 'CPD0170', format('Program %s in library %s not found.', q.obj, q.lib));
  END IF;
  PERFORM qsys.run_in_path(p_path, format('CALL %I.%I()', r.nspname, r.proname));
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
