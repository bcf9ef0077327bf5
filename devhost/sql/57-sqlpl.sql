-- What the SQL PL of the host's routines needs at run time (devhost/dialect_sqlpl.py).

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
-- translated body notes each), of which those still open are closed.
CREATE FUNCTION qsys.sqlpl_close(p_cursors text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  n text;
BEGIN
  FOR n IN SELECT c.name FROM pg_catalog.pg_cursors c WHERE c.name = ANY (p_cursors) LOOP
    EXECUTE pg_catalog.format('CLOSE %I', n);
  END LOOP;
END $$;
