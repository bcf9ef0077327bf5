-- What the SQL PL of the host's routines needs at run time (devhost/rewrite/sqlpl/translate.py).

-- The text of PREPARE s FROM text with the host's parameter markers (?) as
-- PostgreSQL's $1, $2, ..., in order, for EXECUTE s USING and OPEN c USING.
-- A ? inside a string, a delimited name or a comment is no marker.
CREATE FUNCTION qsys.sqlpl_markers(p_text text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  out text := '';
  i integer := 1;
  n integer := 0;
  len integer := length(p_text);
  c text;
  close_at integer;
BEGIN
  WHILE i <= len LOOP
    c := substr(p_text, i, 1);
    IF c IN ('''', '"') THEN
      -- A literal or delimited name, its doubled quotes included.
      close_at := i + 1;
      WHILE close_at <= len LOOP
        EXIT WHEN substr(p_text, close_at, 1) = c AND substr(p_text, close_at + 1, 1) <> c;
        close_at := close_at + CASE WHEN substr(p_text, close_at, 1) = c THEN 2 ELSE 1 END;
      END LOOP;
      out := out || substr(p_text, i, close_at - i + 1);
      i := close_at + 1;
    ELSIF substr(p_text, i, 2) = '--' THEN
      close_at := strpos(substr(p_text, i), E'\n');
      close_at := CASE WHEN close_at = 0 THEN len + 1 ELSE i + close_at - 1 END;
      out := out || substr(p_text, i, close_at - i);
      i := close_at;
    ELSIF substr(p_text, i, 2) = '/*' THEN
      close_at := strpos(substr(p_text, i + 2), '*/');
      close_at := CASE WHEN close_at = 0 THEN len + 1 ELSE i + close_at + 3 END;
      out := out || substr(p_text, i, close_at - i);
      i := close_at;
    ELSIF c = '?' THEN
      n := n + 1;
      out := out || '$' || n;
      i := i + 1;
    ELSE
      out := out || c;
      i := i + 1;
    END IF;
  END LOOP;
  RETURN out;
END $$;

-- When a routine returns, the cursors it opened and does not return are
-- closed, as the host closes them: p_cursors the portals it opened (the
-- translated body notes each), of which those still open are closed. It reads
-- the job's cursors as the stand-in (another user's routine in the job may
-- not: devhost/ext/routine_settings.c).
CREATE FUNCTION qsys.sqlpl_close(p_cursors text[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
  n text;
BEGIN
  FOR n IN SELECT c.name FROM pg_catalog.pg_cursors c WHERE c.name = ANY (p_cursors) LOOP
    EXECUTE pg_catalog.format('CLOSE %I', n);
  END LOOP;
END $$;

-- Made by the front end: a routine's CREATE in DB2 SQL, and what the host's
-- catalog (sql/20-catalog.sql) keeps of it that PostgreSQL does not.

-- Records what a routine's CREATE declared of its parameters and result
-- (ordinal after the last parameter): type, length or precision, scale, one
-- entry each in order, NULL where nothing is known; and the body as written,
-- where given. Runs as the superuser, so it records only for the routine's owner.
CREATE FUNCTION qsys.record_routine_parms(p_routine oid, p_types text[], p_lengths integer[], p_scales integer[],
                                          p_written text DEFAULT NULL)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsys, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  r record;
  clauses text[];
BEGIN
  SELECT p.proname, p.proowner, p.prokind, n.nspname,
         coalesce(cardinality(p.proallargtypes), p.pronargs) AS nargs INTO r
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
  WHERE p.oid = p_routine;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'SQL0204 Routine % not found.', p_routine USING ERRCODE = '42704';
  END IF;
  IF NOT pg_has_role(qsys.rights_user(), r.proowner, 'USAGE') THEN
    RAISE EXCEPTION 'SQL0551 Not authorized to object % in % type *%.', qsys.host_name(r.proname), qsys.host_name(r.nspname),
      CASE WHEN r.prokind = 'p' THEN 'PGM' ELSE 'SRVPGM' END USING ERRCODE = '42501';
  END IF;
  -- (The rows of a routine that had its oid before went when it was made:
  -- qsys.note_ddl.)
  DELETE FROM qsys.parm_decl WHERE procoid = p_routine;
  INSERT INTO qsys.parm_decl (procoid, ordinal, type, length, scale)
  SELECT p_routine, d.ord, upper(d.type), d.len, d.sc
  FROM unnest(p_types, p_lengths, p_scales) WITH ORDINALITY AS d(type, len, sc, ord)
  WHERE d.type IS NOT NULL AND d.ord <= r.nargs + 1;
  -- The texts of routines that ended unnoted (a job's temporary ones), each
  -- looked up by its key: an anti-join would hash every routine of the
  -- database at every CREATE (5 ms at 12,000 routines).
  DELETE FROM qsys.routine_src x
  WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_proc y WHERE y.oid = x.procoid OFFSET 0);
  -- The clauses the front end read from the CREATE (result sets|data
  -- access|deterministic), for this routine only.
  clauses := pg_catalog.string_to_array(pg_catalog.current_setting('qsys.routine_clauses', true), '|');
  PERFORM pg_catalog.set_config('qsys.routine_clauses', '', true);
  IF p_written IS NOT NULL THEN
    INSERT INTO qsys.routine_src (procoid, definition, result_sets, data_access, deterministic)
    SELECT p_routine, p_written, c[1]::integer, c[2], c[3]
    FROM (SELECT CASE WHEN cardinality(clauses) = 3 AND clauses[1] ~ '^[0-9]{1,4}$'
                           AND clauses[2] IN ('NONE', 'CONTAINS', 'READS', 'MODIFIES') AND clauses[3] IN ('YES', 'NO')
                      THEN clauses END) AS x(c)
    ON CONFLICT (procoid) DO UPDATE SET definition = EXCLUDED.definition, result_sets = EXCLUDED.result_sets,
      data_access = EXCLUDED.data_access, deterministic = EXCLUDED.deterministic;
  END IF;
END $$;

-- CREATE PROCEDURE/FUNCTION as the dialect front end turns the DB2 statement
-- into PostgreSQL's, with the parameter sizes it declared (see above) and its
-- body as written. Runs with the caller's rights; the event trigger names the
-- routine it made.
CREATE FUNCTION qsys.create_sql_routine_in(p_create text, p_types text[], p_lengths integer[], p_scales integer[],
                                           p_written text, p_path text)
RETURNS void LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  made text;
  own_path text;
BEGIN
  PERFORM pg_catalog.set_config('qsys.created_routine', '', true);
  -- The statement is the user's: its names (an unqualified routine, its
  -- parameters' types, an SQL body's tables) are read in the user's path.
  own_path := pg_catalog.current_setting('search_path');
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  EXECUTE p_create;
  PERFORM pg_catalog.set_config('search_path', own_path, true);
  made := nullif(pg_catalog.current_setting('qsys.created_routine', true), '');
  IF made IS NOT NULL THEN
    PERFORM qsys.record_routine_parms(made::oid, p_types, p_lengths, p_scales, p_written);
  END IF;
END $$;

-- The front end's entry: hands the caller's path on (a body bound when created).
CREATE FUNCTION qsys.create_sql_routine(p_create text, p_types text[], p_lengths integer[], p_scales integer[],
                                        p_written text DEFAULT NULL)
RETURNS void LANGUAGE sql
BEGIN ATOMIC
  SELECT qsys.create_sql_routine_in(p_create, p_types, p_lengths, p_scales, p_written,
                                    pg_catalog.current_setting('search_path'));
END;

-- SIGNAL as a MERGE's WHEN clause (rewrite.ddl.merge_signals): the SQLSTATE
-- raised with its text, as a routine's SIGNAL raises it (the front end gives
-- it as SQL0438). Raised as a RAISE of PL/pgSQL, which the error table knows
-- for a routine's own; VOLATILE, so that no plan evaluates it before a row
-- reaches the clause.
CREATE FUNCTION sysibm.db2_signal(p_state text, p_text text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = p_state, MESSAGE = coalesce(p_text, p_state);
END $$;
GRANT EXECUTE ON FUNCTION sysibm.db2_signal(text, text) TO PUBLIC;
