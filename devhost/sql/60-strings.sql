-- Character strings as the host compares, orders and measures them, each rule
-- held here once (the C functions in ext/db2_strings.c):
-- * two strings compare as if the shorter were padded with blanks, so 'A' and
--   'A ' are equal in a comparison, a join, GROUP BY, DISTINCT, UNION and a
--   unique key;
-- * they order by the job's sort sequence, *HEX over CCSID 37: lower case,
--   upper case, digits ('_x', 'abc', 'Abc', 'ABD', '1abc'), in ORDER BY, a
--   comparison, MIN and MAX and an index;
-- * a CHAR value's blanks are part of it: LENGTH, CHARACTER_LENGTH and every
--   string function given a CHAR count and keep them, and LISTAGG joins them;
-- * HEX gives a string's bytes in CCSID 37.
-- Loaded after the stand-in's own tables (10-59), which keep PostgreSQL's order
-- for the stand-in's own statements, and before the demo libraries (90-91),
-- whose keys are the host's like every user's.

SELECT pg_catalog.set_config('ext.lib', :'ext_lib', false);

-- The comparison operators of text (a VARCHAR's too) and CHAR, which a user's
-- path finds before PostgreSQL's.
DO $$
DECLARE
  o record;
BEGIN
  FOR o IN SELECT * FROM (SELECT * FROM (VALUES ('text', 'text'), ('character', 'char')) AS t(type, kind),
                         (VALUES ('=', 'eq', '=', '<>', 'eqsel', 'eqjoinsel'),
                                 ('<>', 'ne', '<>', '=', 'neqsel', 'neqjoinsel'),
                                 ('<', 'lt', '>', '>=', 'scalarltsel', 'scalarltjoinsel'),
                                 ('<=', 'le', '>=', '>', 'scalarlesel', 'scalarlejoinsel'),
                                 ('>', 'gt', '<', '<=', 'scalargtsel', 'scalargtjoinsel'),
                                 ('>=', 'ge', '<=', '<', 'scalargesel', 'scalargejoinsel'))
                AS v(op, name, commutator, negator, rest, j)) AS o LOOP
    EXECUTE format('CREATE FUNCTION sysibm.db2_%s_%s(a %s, b %s) RETURNS boolean
                      LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS %L, %L',
                   o.kind, o.name, o.type, o.type, current_setting('ext.lib'), 'db2_text_' || o.name);
    EXECUTE format('CREATE OPERATOR sysibm.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = sysibm.db2_%s_%s,
                      COMMUTATOR = OPERATOR(sysibm.%s), NEGATOR = OPERATOR(sysibm.%s), RESTRICT = %s, JOIN = %s%s)',
                   o.op, o.type, o.type, o.kind, o.name, o.commutator, o.negator, o.rest, o.j,
                   CASE o.op WHEN '=' THEN ', HASHES, MERGES' ELSE '' END);
  END LOOP;
  FOR o IN SELECT * FROM (VALUES ('text', 'text'), ('character', 'char')) AS t(type, kind) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_cmp(a %2$s, b %2$s) RETURNS integer
                      LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS %3$L, ''db2_text_cmp''',
                   o.kind, o.type, current_setting('ext.lib'));
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_hash(a %2$s) RETURNS integer
                      LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS %3$L, ''db2_text_hash''',
                   o.kind, o.type, current_setting('ext.lib'));
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_smaller(a %2$s, b %2$s) RETURNS %2$s
                      LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS %3$L, ''db2_text_smaller''',
                   o.kind, o.type, current_setting('ext.lib'));
    EXECUTE format('CREATE FUNCTION sysibm.db2_%1$s_larger(a %2$s, b %2$s) RETURNS %2$s
                      LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS %3$L, ''db2_text_larger''',
                   o.kind, o.type, current_setting('ext.lib'));
    -- MIN and MAX by the host's order, found before PostgreSQL's on a user's path;
    -- the index of a column serves them (SORTOP).
    EXECUTE format('CREATE AGGREGATE sysibm.min(%2$s) (SFUNC = sysibm.db2_%1$s_smaller, STYPE = %2$s,
                      COMBINEFUNC = sysibm.db2_%1$s_smaller, SORTOP = OPERATOR(sysibm.<), PARALLEL = SAFE)',
                   o.kind, o.type);
    EXECUTE format('CREATE AGGREGATE sysibm.max(%2$s) (SFUNC = sysibm.db2_%1$s_larger, STYPE = %2$s,
                      COMBINEFUNC = sysibm.db2_%1$s_larger, SORTOP = OPERATOR(sysibm.>), PARALLEL = SAFE)',
                   o.kind, o.type);
  END LOOP;
END $$;
CREATE FUNCTION sysibm.db2_text_sortsupport(s internal) RETURNS void
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_text_sortsupport';

-- An index PostgreSQL's order made (the stand-in's own tables', or a user's
-- given text_ops) still serves the equality: its support function gives the
-- planner the range of the index's own operators that holds every value equal
-- to the constant, each row then checked.
CREATE FUNCTION sysibm.db2_text_eq_support(r internal) RETURNS internal
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_text_eq_support';
ALTER FUNCTION sysibm.db2_text_eq(text, text) SUPPORT sysibm.db2_text_eq_support;
ALTER FUNCTION sysibm.db2_char_eq(character, character) SUPPORT sysibm.db2_text_eq_support;

-- The host's order and equality are the types' own: the default operator
-- classes of text (and so VARCHAR) and CHAR, which PostgreSQL takes for ORDER
-- BY, GROUP BY, DISTINCT, UNION, window and aggregate orders, and every index
-- and key a CREATE makes without naming one. PostgreSQL has one default class
-- of a type per access method, so its own stop being the default.
UPDATE pg_catalog.pg_opclass SET opcdefault = false
WHERE opcdefault AND opcintype IN ('pg_catalog.text'::regtype, 'pg_catalog.bpchar'::regtype)
  AND opcmethod IN (SELECT oid FROM pg_catalog.pg_am WHERE amname IN ('btree', 'hash'));
CREATE OPERATOR CLASS sysibm.db2_text_ops DEFAULT FOR TYPE text USING btree AS
  OPERATOR 1 sysibm.<, OPERATOR 2 sysibm.<=, OPERATOR 3 sysibm.=, OPERATOR 4 sysibm.>=, OPERATOR 5 sysibm.>,
  FUNCTION 1 sysibm.db2_text_cmp(text, text), FUNCTION 2 sysibm.db2_text_sortsupport(internal);
CREATE OPERATOR CLASS sysibm.db2_text_ops DEFAULT FOR TYPE text USING hash AS
  OPERATOR 1 sysibm.=, FUNCTION 1 sysibm.db2_text_hash(text);
CREATE OPERATOR CLASS sysibm.db2_char_ops DEFAULT FOR TYPE character USING btree AS
  OPERATOR 1 sysibm.<, OPERATOR 2 sysibm.<=, OPERATOR 3 sysibm.=, OPERATOR 4 sysibm.>=, OPERATOR 5 sysibm.>,
  FUNCTION 1 sysibm.db2_char_cmp(character, character), FUNCTION 2 sysibm.db2_text_sortsupport(internal);
CREATE OPERATOR CLASS sysibm.db2_char_ops DEFAULT FOR TYPE character USING hash AS
  OPERATOR 1 sysibm.=, FUNCTION 1 sysibm.db2_char_hash(character);

-- LENGTH, CHARACTER_LENGTH and CHAR_LENGTH of a CHAR(n) are n on the host.
CREATE FUNCTION sysibm.length(x character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_char_length';
CREATE FUNCTION sysibm.character_length(x character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_char_length';
CREATE FUNCTION sysibm.char_length(x character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_char_length';

-- A CHAR value as a string with its blanks (PostgreSQL's cast to text drops
-- the trailing ones).
CREATE FUNCTION sysibm.db2_char_text(x character) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS :'ext_lib', 'db2_char_text';

-- HEX of a character string: the bytes of the job's CCSID 37 it is kept in on
-- the host ('ab' 8182, a blank 40), two digits each.
CREATE FUNCTION sysibm.hex(x text) RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_hex_ccsid37';

-- LOCATE_IN_STRING(source, search [, start [, instance]]): where the instance-th
-- occurrence of search begins, searching from start (1) onwards, or, for a
-- negative start, from LENGTH(source) + start + 1 backwards; occurrences may
-- overlap. An empty search is found at 1, nothing in an empty source; a start
-- of 0 or an instance below 1: SQL0138. Blanks count as any character.
CREATE FUNCTION sysibm.locate_in_string(source text, search text, start integer, instance integer) RETURNS integer
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  n integer := pg_catalog.length(source);
  m integer := pg_catalog.length(search);
  found integer := 0;
  pos integer;
BEGIN
  IF start = 0 OR instance < 1 THEN
    RAISE EXCEPTION USING ERRCODE = '22011', MESSAGE = pg_catalog.format(
      'SQL0138 Argument %s of function LOCATE_IN_STRING not valid.', CASE WHEN start = 0 THEN 3 ELSE 4 END);
  END IF;
  IF m = 0 THEN
    RETURN 1;
  END IF;
  IF n = 0 THEN
    RETURN 0;
  END IF;
  IF start > 0 THEN
    pos := start;
    WHILE pos + m - 1 <= n LOOP
      IF pg_catalog.substr(source, pos, m) = search THEN
        found := found + 1;
        IF found = instance THEN
          RETURN pos;
        END IF;
      END IF;
      pos := pos + 1;
    END LOOP;
  ELSE
    pos := CASE WHEN n + start + 1 < n - m + 1 THEN n + start + 1 ELSE n - m + 1 END;
    WHILE pos >= 1 LOOP
      IF pg_catalog.substr(source, pos, m) = search THEN
        found := found + 1;
        IF found = instance THEN
          RETURN pos;
        END IF;
      END IF;
      pos := pos - 1;
    END LOOP;
  END IF;
  RETURN 0;
END $$;
CREATE FUNCTION sysibm.locate_in_string(source text, search text, start integer) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.locate_in_string(source, search, start, 1) $$;
CREATE FUNCTION sysibm.locate_in_string(source text, search text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.locate_in_string(source, search, 1, 1) $$;

-- The bytes the host keeps a character string in, its job's CCSID 37 (HEX's,
-- 60-strings.sql): what BLOB, BINARY, VARBINARY, BASE64_ENCODE and RAWTOHEX
-- of a character string give. A CHAR keeps its blanks.
CREATE FUNCTION sysibm.db2_string_bytes(s text) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT decode(sysibm.hex(s), 'hex') $$;
CREATE FUNCTION sysibm.db2_string_bytes(s character) RETURNS bytea
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT decode(sysibm.hex(sysibm.db2_char_text(s)), 'hex') $$;
-- BLOB, VARBINARY (x [, n]): the bytes, at most n; BINARY(x [, n]) n bytes
-- exactly (1 without n), X'00' after a shorter value.
CREATE FUNCTION sysibm.db2_binary(b bytea, n integer, fixed boolean) RETURNS bytea
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN n < 1 THEN sysibm.db2_argument_error('BINARY', 2, n::text)::bytea
                WHEN length(b) >= n OR NOT fixed THEN substr(b, 1, n)
                ELSE b || decode(repeat('00', n - length(b)), 'hex') END $$;
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN SELECT * FROM (VALUES ('blob', 'false', '2147483647'), ('varbinary', 'false', '32740'),
                                 ('binary', 'true', '1')) AS v(name, fixed, n) LOOP
    EXECUTE format('CREATE FUNCTION sysibm.%s(x bytea, n integer) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_binary(x, n, %s) $f$', f.name, f.fixed);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x text, n integer) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_binary(sysibm.db2_string_bytes(x), n, %s) $f$', f.name, f.fixed);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x character, n integer) RETURNS bytea
                      LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.db2_binary(sysibm.db2_string_bytes(x), n, %s) $f$', f.name, f.fixed);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(x, %s) $f$', f.name,
                   CASE WHEN f.fixed = 'true' THEN f.n ELSE 'greatest(length(x), 1)' END);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x text) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(sysibm.db2_string_bytes(x)) $f$', f.name);
    EXECUTE format('CREATE FUNCTION sysibm.%s(x character) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE
                      AS $f$ SELECT sysibm.%1$s(sysibm.db2_string_bytes(x)) $f$', f.name);
  END LOOP;
END $$;
-- RAWTOHEX and BASE64_ENCODE of a character string: its CCSID 37 bytes.
CREATE FUNCTION sysibm.rawtohex(x text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.hex(x) $$;
CREATE FUNCTION sysibm.base64_encode(x text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.base64_encode(sysibm.db2_string_bytes(x)) $$;
-- INSTR is LOCATE_IN_STRING; from the start, its first instance is strpos's.
CREATE FUNCTION sysibm.instr(source text, search text, start integer, instance integer) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.locate_in_string(source, search, start, instance) $$;
CREATE FUNCTION sysibm.instr(source text, search text, start integer) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.locate_in_string(source, search, start, 1) $$;
CREATE FUNCTION sysibm.instr(source text, search text) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos(source, search) $$;

-- Every string function the host has, given a CHAR: the function of text
-- given the CHAR's value with its blanks. One overload per combination of its
-- string arguments given a CHAR (the others text), so that a CHAR argument
-- keeps its blanks wherever it stands; its string arguments are read from
-- pg_proc. PostgreSQL takes the overload whose argument types match exactly.
DO $$
DECLARE
  f regprocedure;
  p record;
  textpos integer[];
  mask integer;
  k integer;
  params text[];
  args text[];
BEGIN
  FOR f IN SELECT unnest(ARRAY[
      -- PostgreSQL's functions under the host's names
      'pg_catalog.upper(text)', 'pg_catalog.lower(text)', 'pg_catalog.bit_length(text)',
      'pg_catalog.right(text,integer)', 'pg_catalog.ltrim(text)', 'pg_catalog.rtrim(text)', 'pg_catalog.btrim(text)',
      'pg_catalog.ltrim(text,text)', 'pg_catalog.rtrim(text,text)', 'pg_catalog.btrim(text,text)',
      'pg_catalog.repeat(text,integer)', 'pg_catalog.lpad(text,integer,text)', 'pg_catalog.rpad(text,integer,text)',
      'pg_catalog.lpad(text,integer)', 'pg_catalog.rpad(text,integer)',
      'pg_catalog.textcat(text,text)',
      -- the stand-in's DB2 functions of text
      'sysibm.strip(text)', 'sysibm.locate(text,text)', 'sysibm.locate(text,text,integer)',
      'sysibm.posstr(text,text)', 'sysibm.ucase(text)', 'sysibm.lcase(text)', 'sysibm.hex(text)',
      'sysibm.concat(text,text)', 'sysibm.varchar(text)', 'sysibm.varchar(text,integer)',
      'sysibm.clob(text)', 'sysibm.clob(text,integer)', 'sysibm.locate_in_string(text,text)',
      'sysibm.locate_in_string(text,text,integer)', 'sysibm.locate_in_string(text,text,integer,integer)',
      'sysibm.instr(text,text)', 'sysibm.instr(text,text,integer)', 'sysibm.instr(text,text,integer,integer)',
      'sysibm.replace(text,text,text)', 'sysibm.replace(text,text)', 'sysibm.position(text,text)',
      'sysibm.overlay(text,text,integer,integer)', 'sysibm.overlay(text,text,integer)',
      'sysibm.substring(text,integer)', 'sysibm.substring(text,integer,integer)',
      'sysibm.strip(text,text)', 'sysibm.strip(text,text,text)', 'sysibm.insert(text,integer,integer,text)',
      'sysibm.translate(text)', 'sysibm.translate(text,text)', 'sysibm.translate(text,text,text)',
      'sysibm.translate(text,text,text,text)', 'sysibm.rawtohex(text)', 'sysibm.base64_encode(text)',
      'sysibm.hash_md5(text)', 'sysibm.hash_sha1(text)', 'sysibm.hash_sha256(text)', 'sysibm.hash_sha512(text)',
      'sysibm.hash(text)', 'sysibm.hash(text,integer)',
      'sysibm.regexp_count(text,text)', 'sysibm.regexp_count(text,text,integer)',
      'sysibm.regexp_count(text,text,integer,text)', 'sysibm.regexp_instr(text,text)',
      'sysibm.regexp_instr(text,text,integer)', 'sysibm.regexp_instr(text,text,integer,integer)',
      'sysibm.regexp_instr(text,text,integer,integer,integer)',
      'sysibm.regexp_instr(text,text,integer,integer,integer,text)',
      'sysibm.regexp_instr(text,text,integer,integer,integer,text,integer)', 'sysibm.regexp_substr(text,text)',
      'sysibm.regexp_substr(text,text,integer)', 'sysibm.regexp_substr(text,text,integer,integer)',
      'sysibm.regexp_substr(text,text,integer,integer,text)',
      'sysibm.regexp_substr(text,text,integer,integer,text,integer)', 'sysibm.regexp_replace(text,text)',
      'sysibm.regexp_replace(text,text,text)', 'sysibm.regexp_replace(text,text,text,integer)',
      'sysibm.regexp_replace(text,text,text,integer,integer)',
      'sysibm.regexp_replace(text,text,text,integer,integer,text)', 'sysibm.regexp_like(text,text)',
      'sysibm.regexp_like(text,text,integer)', 'sysibm.regexp_like(text,text,text)',
      'sysibm.regexp_like(text,text,integer,text)'
    ]::regprocedure[]) LOOP
    SELECT pr.proname, n.nspname, ARRAY(SELECT pg_catalog.unnest(pr.proargtypes::oid[])) AS types, pr.prorettype::regtype AS ret,
           pr.provolatile, pr.proisstrict
      INTO p FROM pg_catalog.pg_proc pr JOIN pg_catalog.pg_namespace n ON n.oid = pr.pronamespace WHERE pr.oid = f;
    textpos := ARRAY(SELECT i FROM generate_subscripts(p.types, 1) i WHERE p.types[i] = 'pg_catalog.text'::regtype);
    FOR mask IN 1 .. (1 << pg_catalog.cardinality(textpos)) - 1 LOOP
      params := ARRAY(SELECT p.types[i]::regtype::text FROM generate_subscripts(p.types, 1) i ORDER BY i);
      args := ARRAY(SELECT '$' || i FROM generate_subscripts(p.types, 1) i ORDER BY i);
      FOR k IN 1 .. pg_catalog.cardinality(textpos) LOOP
        IF mask & (1 << (k - 1)) <> 0 THEN
          params[textpos[k]] := 'character';
          args[textpos[k]] := 'sysibm.db2_char_text($' || textpos[k] || ')';
        END IF;
      END LOOP;
      EXECUTE format('CREATE FUNCTION sysibm.%I(%s) RETURNS %s LANGUAGE sql %s %s PARALLEL SAFE AS %L',
                     p.proname, array_to_string(params, ', '), p.ret,
                     CASE p.provolatile WHEN 'i' THEN 'IMMUTABLE' WHEN 's' THEN 'STABLE' ELSE 'VOLATILE' END,
                     CASE WHEN p.proisstrict THEN 'STRICT' ELSE 'CALLED ON NULL INPUT' END,
                     format('SELECT %I.%I(%s)', p.nspname, p.proname, array_to_string(args, ', ')));
    END LOOP;
  END LOOP;
END $$;
-- || and the infix CONCAT of a CHAR keep its blanks.
CREATE OPERATOR sysibm.|| (LEFTARG = character, RIGHTARG = character, FUNCTION = sysibm.textcat);
CREATE OPERATOR sysibm.|| (LEFTARG = character, RIGHTARG = text, FUNCTION = sysibm.textcat);
CREATE OPERATOR sysibm.|| (LEFTARG = text, RIGHTARG = character, FUNCTION = sysibm.textcat);

-- LISTAGG's values as strings (the front end writes LISTAGG as string_agg of
-- them, values/expressions.py): a CHAR with its blanks, any other value as
-- its text.
CREATE FUNCTION sysibm.db2_listagg_value(x character) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT sysibm.db2_char_text(x) $$;
CREATE FUNCTION sysibm.db2_listagg_value(x text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x $$;
CREATE FUNCTION sysibm.db2_listagg_value(x anyelement) RETURNS text
  LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT CAST(x AS pg_catalog.text) $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
