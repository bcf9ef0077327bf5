-- The host's strings where PostgreSQL's own forms give another: its date, time
-- and timestamp strings as values of their own types, || of a CHAR with its
-- blanks, JSON_OBJECT's text, and SUBSTR and LEFT bounded by the length
-- attribute.

-- JSON_OBJECT's text as the host writes it: no blanks between the parts, the
-- keys in the order written (json_build_object writes {"k" : v}).
CREATE FUNCTION sysibm.db2_json_text(j json) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  CASE json_typeof(j)
    WHEN 'object' THEN
      RETURN '{' || coalesce((SELECT string_agg(to_json(e.key)::pg_catalog.text || ':' || sysibm.db2_json_text(e.value), ','
                                                ORDER BY e.n)
                              FROM json_each(j) WITH ORDINALITY AS e(key, value, n)), '') || '}';
    WHEN 'array' THEN
      RETURN '[' || coalesce((SELECT string_agg(sysibm.db2_json_text(e.value), ',' ORDER BY e.n)
                              FROM json_array_elements(j) WITH ORDINALITY AS e(value, n)), '') || ']';
    ELSE
      RETURN j::pg_catalog.text;
  END CASE;
END $$;

-- A string in the host's own timestamp form (yyyy-mm-dd-hh.mm.ss[.ffffff]),
-- which PostgreSQL's timestamp input does not read. The front end gives such a
-- literal this type: a text (the string as written) where a string is wanted,
-- converted where a timestamp is (a TIMESTAMP column compared or assigned, and
-- beside a timestamp in CASE, COALESCE and UNION: its type category is a
-- timestamp's).
-- Its input and output are text's own.
CREATE TYPE sysibm.db2_timestamp_string;
CREATE FUNCTION sysibm.db2_timestamp_string_in(cstring) RETURNS sysibm.db2_timestamp_string
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textin';
CREATE FUNCTION sysibm.db2_timestamp_string_out(sysibm.db2_timestamp_string) RETURNS cstring
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textout';
CREATE FUNCTION sysibm.db2_timestamp_string_recv(internal) RETURNS sysibm.db2_timestamp_string
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textrecv';
CREATE FUNCTION sysibm.db2_timestamp_string_send(sysibm.db2_timestamp_string) RETURNS bytea
  LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'textsend';
CREATE TYPE sysibm.db2_timestamp_string (
  INPUT = sysibm.db2_timestamp_string_in, OUTPUT = sysibm.db2_timestamp_string_out,
  RECEIVE = sysibm.db2_timestamp_string_recv, SEND = sysibm.db2_timestamp_string_send,
  LIKE = text, CATEGORY = 'D', COLLATABLE = true);
CREATE CAST (sysibm.db2_timestamp_string AS text) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (sysibm.db2_timestamp_string AS varchar) WITHOUT FUNCTION AS IMPLICIT;
CREATE FUNCTION sysibm.db2_timestamp_string_value(s sysibm.db2_timestamp_string) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_timestamp_text(s::text) $$;
CREATE CAST (sysibm.db2_timestamp_string AS timestamp)
  WITH FUNCTION sysibm.db2_timestamp_string_value(sysibm.db2_timestamp_string) AS IMPLICIT;
-- Concatenated, it is the text it is (a timestamp's category would make || ambiguous).
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a sysibm.db2_timestamp_string, b sysibm.db2_timestamp_string) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_timestamp_string, RIGHTARG = sysibm.db2_timestamp_string, FUNCTION = sysibm.db2_timestamp_string_concat);
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a sysibm.db2_timestamp_string, b text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_timestamp_string, RIGHTARG = text, FUNCTION = sysibm.db2_timestamp_string_concat);
CREATE FUNCTION sysibm.db2_timestamp_string_concat(a text, b sysibm.db2_timestamp_string) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT a::text || b::text $$;
CREATE OPERATOR sysibm.|| (LEFTARG = text, RIGHTARG = sysibm.db2_timestamp_string, FUNCTION = sysibm.db2_timestamp_string_concat);
GRANT USAGE ON TYPE sysibm.db2_timestamp_string TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- CONCAT and || of a CHAR value keep its blanks: 60-strings.sql.

-- A string in the host's EUR date form (dd.mm.yyyy) or ISO/EUR time form
-- (hh.mm.ss), which PostgreSQL's input does not read: the front end gives such
-- a literal one of these types, made as sysibm.db2_timestamp_string is (a text
-- where a string is wanted, a date or time where one is).
DO $$
DECLARE
  k record;
BEGIN
  FOR k IN SELECT * FROM (VALUES ('date', 'date', 'sysibm.db2_date_text'), ('time', 'time', 'sysibm.db2_time_text'))
                         AS v(kind, target, reader) LOOP
    EXECUTE format('CREATE TYPE sysibm.db2_%s_string', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_in(cstring) RETURNS sysibm.db2_%1$s_string
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textin''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_out(sysibm.db2_%1$s_string) RETURNS cstring
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textout''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_recv(internal) RETURNS sysibm.db2_%1$s_string
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textrecv''', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_send(sysibm.db2_%1$s_string) RETURNS bytea
                      LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS ''textsend''', k.kind);
    EXECUTE format('CREATE TYPE sysibm.db2_%1$s_string (INPUT = sysibm.db2_%1$s_string_in,
                      OUTPUT = sysibm.db2_%1$s_string_out, RECEIVE = sysibm.db2_%1$s_string_recv,
                      SEND = sysibm.db2_%1$s_string_send, LIKE = text, CATEGORY = ''D'', COLLATABLE = true)', k.kind);
    EXECUTE format('CREATE CAST (sysibm.db2_%s_string AS text) WITHOUT FUNCTION AS IMPLICIT', k.kind);
    EXECUTE format('CREATE CAST (sysibm.db2_%s_string AS varchar) WITHOUT FUNCTION AS IMPLICIT', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_value(s sysibm.db2_%1$s_string) RETURNS %2$s
                      LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$ SELECT %3$s(s::text) $f$',
                   k.kind, k.target, k.reader);
    EXECUTE format('CREATE CAST (sysibm.db2_%1$s_string AS %2$s)
                      WITH FUNCTION sysibm.db2_%1$s_string_value(sysibm.db2_%1$s_string) AS IMPLICIT', k.kind, k.target);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a sysibm.db2_%1$s_string, b sysibm.db2_%1$s_string)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a::text || b::text $f$', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a sysibm.db2_%1$s_string, b text)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a::text || b $f$', k.kind);
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_string_concat(a text, b sysibm.db2_%1$s_string)
                      RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ SELECT a || b::text $f$', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_%1$s_string, RIGHTARG = sysibm.db2_%1$s_string,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = sysibm.db2_%1$s_string, RIGHTARG = text,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('CREATE OPERATOR sysibm.|| (LEFTARG = text, RIGHTARG = sysibm.db2_%1$s_string,
                      FUNCTION = sysibm.db2_%1$s_string_concat)', k.kind);
    EXECUTE format('GRANT USAGE ON TYPE sysibm.db2_%s_string TO PUBLIC', k.kind);
  END LOOP;
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- SUBSTR and LEFT as the host reads them: the bounds are the string's length
-- attribute (its declared length), and a length asked for past the end of a
-- shorter value gives the value padded with blanks, so that the substring
-- always exists (SUBSTR(LASTNAME, 1, 5) of 'HAAS' is 'HAAS '). A start
-- below 1 or past the length attribute + 1, or a length below 0 or past
-- what remains of the length attribute, is SQL0138. A CHAR's length
-- attribute is the length it is stored with (the bpchar forms below); a
-- VARCHAR's declared length reaches these forms only where the front end
-- finds the column's table (sysibm.db2_substr, below), else a VARCHAR is
-- read as one long enough for the call (its start and length checked only
-- against 1 and 0). Without a length, a VARCHAR gives the
-- rest of its value (nothing past its end). Each is an SQL function the
-- planner inlines into the query (no STRICT, which would keep it from being
-- inlined); the error is raised by a function of its own, called only for
-- arguments that fail the check. A NULL argument gives NULL, as the host's
-- does, never the error. The error function's arguments are the call's
-- (LEFT's start 1, SUBSTR's missing length 0), so that the planner never
-- folds it into a constant (and raises) where the check depends on a column.
-- Both take the characters asked for and pad past the value's end in one
-- walk over no more of the value than the result reaches (a C function,
-- devhost/ext/db2_substr.c), where PostgreSQL's substr and rpad, or length
-- and substr, walked it twice a row.
CREATE FUNCTION sysibm.db2_substr_padded(s text, start integer, n integer) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_substr_padded';
CREATE FUNCTION sysibm.db2_substr_error(fn text, s text, start integer, n integer) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF s IS NULL OR start IS NULL OR n IS NULL THEN
    RETURN NULL;
  END IF;
  RAISE EXCEPTION USING ERRCODE = '22011', MESSAGE = format('SQL0138 Argument of %s not valid.', fn);
END $$;
CREATE FUNCTION sysibm.substr(s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR n < 0
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, n)
                ELSE sysibm.db2_substr_padded(s, start, n) END $$;
CREATE FUNCTION sysibm.substr(s text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, 0) ELSE pg_catalog.substr(s, start) END $$;
CREATE FUNCTION sysibm.left(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 THEN sysibm.db2_substr_error('LEFT', s, 1, n) ELSE sysibm.db2_substr_padded(s, 1, n) END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
-- SUBSTR and LEFT of a CHAR count its blanks, as the host's do: the CHAR's text
-- as it is stored (a cast to text would drop them), whose length is the
-- CHAR's length attribute, so the bounds are checked against it; inlined as
-- the others.
CREATE FUNCTION sysibm.substr(s bpchar, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR n < 0 OR n > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s))) - start + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', pg_catalog.textin(pg_catalog.bpcharout(s)), start, n)
                ELSE pg_catalog.substr(pg_catalog.textin(pg_catalog.bpcharout(s)), start, n) END $$;
CREATE FUNCTION sysibm.substr(s bpchar, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s))) + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', pg_catalog.textin(pg_catalog.bpcharout(s)), start, 0)
                ELSE pg_catalog.substr(pg_catalog.textin(pg_catalog.bpcharout(s)), start) END $$;
CREATE FUNCTION sysibm.left(s bpchar, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 OR n > pg_catalog.length(pg_catalog.textin(pg_catalog.bpcharout(s)))
                THEN sysibm.db2_substr_error('LEFT', pg_catalog.textin(pg_catalog.bpcharout(s)), 1, n)
                ELSE pg_catalog.left(pg_catalog.textin(pg_catalog.bpcharout(s)), n) END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
-- A VARCHAR's length attribute, which no function sees of its argument
-- (PostgreSQL hands a function the value, not the column's declared length):
-- where SUBSTR or LEFT is given a column, the front end passes the tables the
-- statement names that may hold it and the column's name
-- (sysibm.db2_length_attribute(ARRAY['l.t', ...], 'C')), and the calls below
-- check the start and length against the length it gives as the host does.
-- It gives one where exactly one of the tables has the column (a CHAR or
-- VARCHAR), else NULL (a column of a query, of none or two of them, of another
-- type), and the call is checked as above. A name is read in the caller's
-- path, as the statement reads it, and the length once, when the statement
-- is planned: IMMUTABLE, with constants for arguments, it is folded into a
-- constant, and so are the checks where the call gives constants: a call
-- costs a row what the forms above cost.
CREATE FUNCTION sysibm.db2_length_attribute(tables text[], col text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.count(*) OPERATOR(pg_catalog.=) 1
                THEN pg_catalog.max(CASE WHEN a.atttypid IN ('pg_catalog.varchar'::pg_catalog.regtype,
                                                            'pg_catalog.bpchar'::pg_catalog.regtype)
                                              AND a.atttypmod OPERATOR(pg_catalog.>) 4
                                         THEN a.atttypmod OPERATOR(pg_catalog.-) 4 END) END
    FROM pg_catalog.unnest(tables) AS t(name)
    JOIN pg_catalog.pg_attribute a ON a.attrelid OPERATOR(pg_catalog.=) pg_catalog.to_regclass(t.name)
    WHERE a.attname OPERATOR(pg_catalog.=) (pg_catalog.parse_ident(col))[1]
      AND a.attnum OPERATOR(pg_catalog.>) 0 AND NOT a.attisdropped $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start > len + 1 OR n::bigint + start - 1 > len
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, n) ELSE sysibm.substr(s, start, n) END $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start > len + 1
                THEN sysibm.db2_substr_error('SUBSTR or SUBSTRING', s, start, 0) ELSE sysibm.substr(s, start) END $$;
CREATE FUNCTION sysibm.db2_left(len integer, s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n > len THEN sysibm.db2_substr_error('LEFT', s, 1, n) ELSE sysibm.left(s, n) END $$;
-- A CHAR's value is as long as its length attribute: its own forms check it.
CREATE FUNCTION sysibm.db2_substr(len integer, s bpchar, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.substr(s, start, n) $$;
CREATE FUNCTION sysibm.db2_substr(len integer, s bpchar, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.substr(s, start) $$;
CREATE FUNCTION sysibm.db2_left(len integer, s bpchar, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.left(s, n) $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
