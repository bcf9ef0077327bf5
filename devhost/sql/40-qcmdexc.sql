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

-- As the planner reckons a table's rows: its rows per page when last counted
-- (VACUUM, ANALYZE, CREATE INDEX) times its pages now; never counted, the live
-- rows of the statistics. Needs no right to read the rows.
CREATE FUNCTION qsys.file_records_estimate(p_reloid oid) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce((SELECT CASE WHEN c.relkind = 'v' THEN 0
                               WHEN c.reltuples >= 0 AND c.relpages > 0
                               THEN round(c.reltuples / c.relpages
                                          * (pg_relation_size(c.oid) / current_setting('block_size')::numeric))
                               ELSE coalesce(s.n_live_tup, 0) END
                   FROM pg_class c LEFT JOIN pg_stat_all_tables s ON s.relid = c.oid WHERE c.oid = p_reloid), 0) $$;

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
  RETURN qsys.file_records_estimate(p_reloid);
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
              (SELECT CASE WHEN w = interval '0' THEN -2 ELSE least(ceil(extract(epoch FROM w)), 32767) END
               FROM (SELECT pg_catalog.current_setting('lock_timeout')::interval) s(w));
    END IF;
  END LOOP;
END $$;

-- QSYS2.QCMDEXC(command [, length]): IBM's SQL procedure that runs a command
-- string, whose length is the string's own unless given; QSYS.QCMDEXC
-- (41-commands.sql) runs it.
-- It sets nothing of its own (no SET clause), so that QSYS.QCMDEXC may still
-- commit where the CALL may, and runs in the caller's path, which QSYS.QCMDEXC
-- hands on to the command (98-secure-paths.sql lists it so).
CREATE PROCEDURE qsys2.qcmdexc(command varchar)
LANGUAGE plpgsql AS $$
BEGIN
  CALL qsys.qcmdexc(command, pg_catalog.length(command)::numeric);
END $$;
CREATE PROCEDURE qsys2.qcmdexc(command varchar, length numeric)
LANGUAGE plpgsql AS $$
BEGIN
  CALL qsys.qcmdexc(command, length);
END $$;
