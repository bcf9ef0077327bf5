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

-- The rest of the host's string functions, each as its page in IBM's
-- reference says (the list: 10-builtins.sql); a CHAR argument keeps its
-- blanks through the forms 60-strings.sql makes of each. An argument outside
-- what the function takes is SQL0138 (sysibm.db2_argument_error, 11-functions.sql).

-- TRANSLATE(s, to, from, pad): each character of s found in from becomes the
-- character at its place in to, to padded with pad (a blank) to from's
-- length; the first of a character from holds twice counts (PostgreSQL's
-- translate takes from before to and drops what to lacks). Without from,
-- from is every byte of the job's CCSID in order (ext/db2_strings.c); of s
-- alone, s in upper case. The pad is one character.
CREATE FUNCTION sysibm.db2_translate_bytes(s text, tostr text, pad text) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_translate_bytes';
CREATE FUNCTION sysibm.translate(s text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT upper(s) $$;
CREATE FUNCTION sysibm.translate(s text, tostr text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.db2_translate_bytes(s, tostr, ' ') $$;
CREATE FUNCTION sysibm.translate(s text, tostr text, fromstr text, pad text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN length(pad) <> 1 THEN sysibm.db2_argument_error('TRANSLATE', 4, pad)
                ELSE translate(s, fromstr, rpad(tostr, length(fromstr), pad)) END $$;
CREATE FUNCTION sysibm.translate(s text, tostr text, fromstr text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT translate(s, fromstr, rpad(tostr, length(fromstr), ' ')) $$;

-- INSERT(s, start, length, insert): length characters of s from start
-- replaced by insert; start from 1 to LENGTH(s) + 1, length from 0 to what
-- is left of s from start.
CREATE FUNCTION sysibm.insert(s text, start integer, n integer, ins text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > length(s) + 1 THEN sysibm.db2_insert_error(2, s, start::text, n::text)
                WHEN n < 0 OR n > length(s) - start + 1 THEN sysibm.db2_insert_error(3, s, start::text, n::text)
                ELSE overlay(s PLACING ins FROM start FOR n) END $$;

-- SPACE(n): n blanks.
CREATE FUNCTION sysibm.space(n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 THEN sysibm.db2_argument_error('SPACE', 1, n::text) ELSE repeat(' ', n) END $$;

-- REPLACE(s, search [, replacement]): without a replacement every search is
-- taken out.
CREATE FUNCTION sysibm.replace(s text, search text, replacement text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT replace(s, search, replacement) $$;
CREATE FUNCTION sysibm.replace(s text, search text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT replace(s, search, '') $$;

-- STRIP(s, B | L | T, c) and TRIM([BOTH | LEADING | TRAILING] [c] FROM s),
-- which the front end writes so: c (a blank) taken off s's ends, both, the
-- start or the end.
CREATE FUNCTION sysibm.strip(s text, how text, c text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE upper(how) WHEN 'L' THEN ltrim(s, c) WHEN 'T' THEN rtrim(s, c) ELSE btrim(s, c) END $$;
CREATE FUNCTION sysibm.strip(s text, how text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.strip(s, how, ' ') $$;

-- POSITION(search IN source) is LOCATE(search, source), which the front end
-- writes (PostgreSQL's grammar names pg_catalog's position, whose arguments
-- come the other way round).
CREATE FUNCTION sysibm.position(search text, source text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT strpos(source, search) $$;

-- SUBSTRING(s, start [, length]), also as SUBSTRING(s FROM start FOR
-- length), which the front end writes so: the characters from start on,
-- start 0 or below counting the characters before the first; nothing past the
-- value's end, unlike SUBSTR; a length below 0 SQL0138. A start or length
-- given as a string is the number it writes.
CREATE FUNCTION sysibm.substring(s text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 THEN sysibm.db2_argument_error('SUBSTRING', 3, n::text) ELSE substring(s, start, n) END $$;
CREATE FUNCTION sysibm.substring(s text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT substring(s, start) $$;
CREATE FUNCTION sysibm.substring(s text, start text, n text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.substring(s, start::integer, n::integer) $$;
CREATE FUNCTION sysibm.substring(s text, start text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT substring(s, start::integer) $$;
CREATE FUNCTION sysibm.substring(s bytea, start integer, n integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 0 THEN sysibm.db2_argument_error('SUBSTRING', 3, n::text)::bytea ELSE substring(s, start, n) END $$;
CREATE FUNCTION sysibm.substring(s bytea, start integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT substring(s, start) $$;
-- SUBSTR of a binary string: its bytes, checked as a string's characters.
CREATE FUNCTION sysibm.substr(s bytea, start integer, n integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR n < 0 OR start + n - 1 > length(s)
                THEN sysibm.db2_argument_error('SUBSTR', CASE WHEN start < 1 THEN 2 ELSE 3 END, s::text, start::text, n::text)::bytea
                ELSE substr(s, start, n) END $$;
CREATE FUNCTION sysibm.substr(s bytea, start integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > length(s) + 1 THEN sysibm.db2_argument_error('SUBSTR', 2, s::text, start::text)::bytea
                ELSE substr(s, start) END $$;

-- OVERLAY(s PLACING insert FROM start [FOR length]) and OVERLAY(s, insert,
-- start [, length]): length characters of s from start (the insert's length
-- without it) replaced by insert.
CREATE FUNCTION sysibm.overlay(s text, ins text, start integer, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > length(s) + 1 THEN sysibm.db2_argument_error('OVERLAY', 3, s, start::text)
                WHEN n < 0 THEN sysibm.db2_argument_error('OVERLAY', 4, n::text)
                ELSE overlay(s PLACING ins FROM start FOR n) END $$;
CREATE FUNCTION sysibm.overlay(s text, ins text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.overlay(s, ins, start, length(ins)) $$;

-- POSITION, LOCATE and OVERLAY of binary strings: the same of their bytes.
CREATE FUNCTION sysibm.position(search bytea, source bytea) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT position(search IN source) $$;
CREATE FUNCTION sysibm.locate(search bytea, source bytea) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT position(search IN source) $$;
CREATE FUNCTION sysibm.overlay(s bytea, ins bytea, start integer, n integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 OR start > length(s) + 1 THEN sysibm.db2_argument_error('OVERLAY', 3, s::text, start::text)::bytea
                WHEN n < 0 THEN sysibm.db2_argument_error('OVERLAY', 4, n::text)::bytea
                ELSE overlay(s PLACING ins FROM start FOR n) END $$;
CREATE FUNCTION sysibm.overlay(s bytea, ins bytea, start integer) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.overlay(s, ins, start, length(ins)) $$;

-- STRLEFT and STRRIGHT are LEFT and RIGHT.
CREATE FUNCTION sysibm.strleft(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.left(s, n) $$;
CREATE FUNCTION sysibm.strright(s text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT right(s, n) $$;

-- LENGTH: a string's characters (a CHAR's blanks counted, 60-strings.sql), a
-- binary string's bytes, and of any other value the bytes the host stores it
-- in: SMALLINT 2, INTEGER 4, BIGINT 8, REAL 4, DOUBLE 8, DATE 4, TIME 3,
-- TIMESTAMP 10, a packed decimal of p digits p / 2 + 1 (p the value's own
-- digits here: a column's declared precision does not reach a function).
CREATE FUNCTION sysibm.length(x text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT length(x) $$;
CREATE FUNCTION sysibm.length(x bytea) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT length(x) $$;
-- A string in the host's date, time or timestamp form is a string here.
CREATE FUNCTION sysibm.length(x sysibm.db2_timestamp_string) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT length(x::text) $$;
CREATE FUNCTION sysibm.length(x sysibm.db2_date_string) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT length(x::text) $$;
CREATE FUNCTION sysibm.length(x sysibm.db2_time_string) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT length(x::text) $$;
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('smallint', '2'), ('integer', '4'), ('bigint', '8'), ('real', '4'),
                                 ('double precision', '8'), ('date', '4'), ('time', '3'), ('timestamp', '10'),
                                 ('numeric', 'length(trim(leading ''-0'' from replace(x::text, ''.'', ''''))) / 2 + 1'))
                         AS v(type, body) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.length(x %s) RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
                      AS $f$ SELECT %s $f$', f.type, f.body);
  END LOOP;
END $$;

-- GRAPHIC(x [, n]) padded or cut to n (the value's length without n),
-- VARGRAPHIC(x [, n]) cut to n, DBCLOB(x [, n]) and TO_CLOB(x) as CLOB.
CREATE FUNCTION sysibm.graphic(x text, n integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT rpad(x, n) $$;
CREATE FUNCTION sysibm.graphic(x text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
DO $$
DECLARE
  n text;
BEGIN
  FOREACH n IN ARRAY ARRAY['vargraphic', 'dbclob', 'to_clob'] LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%I(x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT x $f$', n);
    IF n <> 'to_clob' THEN
      EXECUTE format('CREATE FUNCTION sysibm.%I(x text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE
                        AS $f$ SELECT left(x, n) $f$', n);
    END IF;
  END LOOP;
END $$;
-- HEXTORAW of hexadecimal digits: their bytes; RAWTOHEX the other way (a
-- character string's CCSID 37 bytes, as HEX gives them).
CREATE FUNCTION sysibm.hextoraw(x text) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT decode(x, 'hex') $$;
CREATE FUNCTION sysibm.rawtohex(x bytea) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT upper(encode(x, 'hex')) $$;
-- BASE64_ENCODE of bytes (a character string's CCSID 37 bytes) in one line;
-- BASE64_DECODE of the text, its bytes.
CREATE FUNCTION sysibm.base64_encode(x bytea) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT translate(encode(x, 'base64'), E'\n', '') $$;
CREATE FUNCTION sysibm.base64_decode(x text) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT decode(x, 'base64') $$;
-- URL_ENCODE: each character but A-Z, a-z, 0-9, '-', '.', '_', '~' and those
-- of the exclusion string as %XX of its UTF-8 bytes; URL_DECODE the other way.
CREATE FUNCTION sysibm.url_encode(x text, keep text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT coalesce(string_agg(CASE WHEN c ~ '^[A-Za-z0-9._~-]$' OR strpos(keep, c) > 0 THEN c
                                    ELSE regexp_replace(upper(encode(convert_to(c, 'UTF8'), 'hex')), '(..)', '%\1', 'g')
                               END, '' ORDER BY n), '')
    FROM regexp_split_to_table(x, '') WITH ORDINALITY AS t(c, n) $$;
CREATE FUNCTION sysibm.url_encode(x text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.url_encode(x, '') $$;
CREATE FUNCTION sysibm.url_decode(x text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  out bytea := '';
  i integer := 1;
BEGIN
  -- In the caller's path: PostgreSQL's functions by their schema.
  WHILE i <= pg_catalog.length(x) LOOP
    IF pg_catalog.substr(x, i, 1) = '%' AND pg_catalog.substr(x, i + 1, 2) OPERATOR(pg_catalog.~) '^[0-9A-Fa-f]{2}$' THEN
      out := out OPERATOR(pg_catalog.||) pg_catalog.decode(pg_catalog.substr(x, i + 1, 2), 'hex');
      i := i + 3;
    ELSE
      out := out OPERATOR(pg_catalog.||) pg_catalog.convert_to(pg_catalog.substr(x, i, 1), 'UTF8');
      i := i + 1;
    END IF;
  END LOOP;
  RETURN pg_catalog.convert_from(out, 'UTF8');
END $$;

-- SOUNDEX and DIFFERENCE: the sound code of a string (ext/db2_strings.c), and
-- how many of two codes' four characters agree (0 to 4).
CREATE FUNCTION sysibm.soundex(x text) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_soundex';
CREATE FUNCTION sysibm.difference(a text, b text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT count(*)::integer FROM generate_series(1, 4) i
    WHERE substr(sysibm.soundex(a), i, 1) = substr(sysibm.soundex(b), i, 1) AND substr(sysibm.soundex(a), i, 1) <> '' $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;

-- JSON_ARRAY's value (the front end writes JSON_ARRAY(v, ...) so,
-- rewrite/builtins.py): the values as JSON in the host's compact text, SQL
-- NULLs left out where absent (ABSENT ON NULL, the host's default) and null
-- otherwise; a json value, so that another JSON function takes it as JSON.
CREATE FUNCTION sysibm.db2_json_array(absent boolean, VARIADIC v json[]) RETURNS json
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CAST('[' || coalesce(string_agg(coalesce(sysibm.db2_json_text(e), 'null'), ',' ORDER BY n), '') || ']'
                AS json)
    FROM unnest(v) WITH ORDINALITY AS u(e, n) WHERE NOT absent OR (e IS NOT NULL AND json_typeof(e) <> 'null') $$;
CREATE FUNCTION sysibm.db2_json_array(absent boolean) RETURNS json
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CAST('[]' AS json) $$;

-- JSON_QUERY(j, path, ...): the JSON the path finds (lax, as the host's paths
-- are by default), in the host's compact text. Without a wrapper one item is
-- the result as it is (a string without its quotes where OMIT QUOTES); WITH
-- [UNCONDITIONAL] WRAPPER puts the items in an array, WITH CONDITIONAL
-- WRAPPER unless there is one object or array. No item: the ON EMPTY
-- clause's NULL, empty array or empty object (NULL); several items without a
-- wrapper, a path or a text that is no JSON: the ON ERROR clause's (NULL).
CREATE FUNCTION sysibm.db2_json_query(j text, path text, wrapper text, omit_quotes boolean, on_empty text,
                                      on_error text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  items jsonb;
  one jsonb;
BEGIN
  IF j IS NULL OR path IS NULL THEN
    RETURN NULL;
  END IF;
  -- In the caller's path: PostgreSQL's functions by their schema.
  BEGIN
    items := pg_catalog.jsonb_path_query_array(CAST(j AS pg_catalog.jsonb), CAST(path AS pg_catalog.jsonpath));
  EXCEPTION WHEN OTHERS THEN
    RETURN CASE on_error WHEN 'EMPTY ARRAY' THEN '[]' WHEN 'EMPTY OBJECT' THEN '{}' END;
  END;
  IF pg_catalog.jsonb_array_length(items) = 0 THEN
    RETURN CASE on_empty WHEN 'EMPTY ARRAY' THEN '[]' WHEN 'EMPTY OBJECT' THEN '{}' END;
  END IF;
  one := items OPERATOR(pg_catalog.->) 0;
  IF wrapper = 'UNCONDITIONAL'
     OR (wrapper = 'CONDITIONAL' AND NOT (pg_catalog.jsonb_array_length(items) = 1
                                          AND pg_catalog.jsonb_typeof(one) IN ('object', 'array')))
  THEN
    RETURN sysibm.db2_json_text(CAST(items AS pg_catalog.json));
  END IF;
  IF pg_catalog.jsonb_array_length(items) > 1 THEN
    RETURN CASE on_error WHEN 'EMPTY ARRAY' THEN '[]' WHEN 'EMPTY OBJECT' THEN '{}' END;
  END IF;
  IF omit_quotes AND pg_catalog.jsonb_typeof(one) = 'string' THEN
    RETURN one OPERATOR(pg_catalog.#>>) '{}';
  END IF;
  RETURN sysibm.db2_json_text(CAST(one AS pg_catalog.json));
END $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
