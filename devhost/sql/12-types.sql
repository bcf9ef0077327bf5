-- DB2 for i column types that PostgreSQL has under another name or not at all:
-- a domain named like the DB2 type over the closest PostgreSQL type, so that a
-- column keeps its DB2 type for QSYS2.SYSCOLUMNS and the driver's catalog
-- calls. The front end writes the DB2 type as sysibm.<domain> (values/types.py).
-- A domain keeps no length: the declared length of these columns is not kept.
CREATE DOMAIN sysibm.blob AS bytea;
CREATE DOMAIN sysibm.clob AS text;
CREATE DOMAIN sysibm.dbclob AS text;
CREATE DOMAIN sysibm.graphic AS bpchar;
CREATE DOMAIN sysibm.vargraphic AS varchar;
CREATE DOMAIN sysibm."binary" AS bytea;
CREATE DOMAIN sysibm.varbinary AS bytea;
CREATE DOMAIN sysibm.char_for_bit_data AS bytea;
CREATE DOMAIN sysibm.varchar_for_bit_data AS bytea;
CREATE DOMAIN sysibm.decfloat AS numeric;
-- The range of the host's dates and timestamps, 0001-01-01 to 9999-12-31:
-- date and timestamp arithmetic gives its result through these, so that a
-- result outside it is SQL0183 (the front end words the constraint's
-- failure so, frontend/errors.py) where PostgreSQL would give year 10000 or
-- a year before Christ. A check on the value already made, so the value is
-- computed once and the functions that give it stay inlinable.
CREATE DOMAIN sysibm.db2_date_result AS date
  CONSTRAINT db2_date_range CHECK (VALUE >= DATE '0001-01-01' AND VALUE <= DATE '9999-12-31');
CREATE DOMAIN sysibm.db2_timestamp_result AS timestamp
  CONSTRAINT db2_date_range CHECK (VALUE >= TIMESTAMP '0001-01-01 00:00:00' AND VALUE < TIMESTAMP '10000-01-01 00:00:00');
-- A ROWID is made by the database for each row, unique across tables.
CREATE DOMAIN sysibm.rowid AS bytea DEFAULT decode(replace(gen_random_uuid()::text, '-', ''), 'hex');

-- A column's DB2 type as the host's catalog names it (at most 8 characters:
-- VARG, VARBIN), for these domains; NULL for any other type.
CREATE FUNCTION qsys.db2_domain(t oid) RETURNS text
  LANGUAGE sql STABLE AS $$
    SELECT CASE typname WHEN 'char_for_bit_data' THEN 'CHAR' WHEN 'varchar_for_bit_data' THEN 'VARCHAR'
                        WHEN 'vargraphic' THEN 'VARG' WHEN 'varbinary' THEN 'VARBIN' ELSE upper(typname) END
    FROM pg_type WHERE oid = t AND typtype = 'd' AND typnamespace = 'sysibm'::regnamespace $$;

-- The PostgreSQL type a domain of these stands for (the type itself otherwise).
CREATE FUNCTION qsys.db2_base(t oid) RETURNS oid
  LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT typbasetype FROM pg_type WHERE oid = t AND typtype = 'd'), t) $$;

-- HEX of a binary string: its bytes, two digits each (the text one is in 10-base.sql).
CREATE FUNCTION sysibm.hex(x bytea) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT upper(encode(x, 'hex')) $$;

-- Strings as the host computes them where PostgreSQL's own functions give
-- another: C functions of the stand-in's (ext/db2_values.c), which
-- devhost/start compiles and names in ext_lib, because each runs once a value
-- (the host's numbers: 12-numbers.sql).

-- Character strings compare on the host as if the shorter were padded with
-- blanks to the other's length: WHERE LASTNAME = 'HAAS  ' finds HAAS in a
-- VARCHAR column as in a CHAR one. PostgreSQL's VARCHAR and text compare
-- their blanks, and its CHAR leaves its trailing blanks
-- out (so 'HAAS' and a tab is greater than 'HAAS' to it; less on the host,
-- the tab before the blank). The operators of text (a VARCHAR's too) and
-- CHAR here, which the path finds before PostgreSQL's, compare as the host
-- does; an operator family of each kind lets the planner sort, merge, hash
-- and group by them.
SELECT pg_catalog.set_config('ext.lib', :'ext_lib', false);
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
END $$;
-- A B-tree index on a text or VARCHAR column still serves the equality: its
-- support function gives the planner the range of the index's own operators
-- that holds every value equal to the constant, each row then checked.
CREATE FUNCTION sysibm.db2_text_eq_support(r internal) RETURNS internal
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_text_eq_support';
ALTER FUNCTION sysibm.db2_text_eq(text, text) SUPPORT sysibm.db2_text_eq_support;
ALTER FUNCTION sysibm.db2_char_eq(character, character) SUPPORT sysibm.db2_text_eq_support;
CREATE FUNCTION sysibm.db2_text_cmp(a text, b text) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS :'ext_lib', 'db2_text_cmp';
CREATE FUNCTION sysibm.db2_text_hash(a text) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS :'ext_lib', 'db2_text_hash';
CREATE FUNCTION sysibm.db2_char_cmp(a character, b character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS :'ext_lib', 'db2_text_cmp';
CREATE FUNCTION sysibm.db2_char_hash(a character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE LEAKPROOF AS :'ext_lib', 'db2_text_hash';
CREATE OPERATOR CLASS sysibm.db2_text_ops FOR TYPE text USING btree AS
  OPERATOR 1 sysibm.<, OPERATOR 2 sysibm.<=, OPERATOR 3 sysibm.=, OPERATOR 4 sysibm.>=, OPERATOR 5 sysibm.>,
  FUNCTION 1 sysibm.db2_text_cmp(text, text);
CREATE OPERATOR CLASS sysibm.db2_text_ops FOR TYPE text USING hash AS
  OPERATOR 1 sysibm.=, FUNCTION 1 sysibm.db2_text_hash(text);
CREATE OPERATOR CLASS sysibm.db2_char_ops FOR TYPE character USING btree AS
  OPERATOR 1 sysibm.<, OPERATOR 2 sysibm.<=, OPERATOR 3 sysibm.=, OPERATOR 4 sysibm.>=, OPERATOR 5 sysibm.>,
  FUNCTION 1 sysibm.db2_char_cmp(character, character);
CREATE OPERATOR CLASS sysibm.db2_char_ops FOR TYPE character USING hash AS
  OPERATOR 1 sysibm.=, FUNCTION 1 sysibm.db2_char_hash(character);

-- LENGTH of a CHAR(n) value is n on the host: its blanks are part of it,
-- where PostgreSQL's length of a character(n) leaves the trailing ones out.
CREATE FUNCTION sysibm.length(x character) RETURNS integer
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_char_length';

-- JSON_VALUE (the front end writes JSON_VALUE(j, path ...) so, values/expressions.py):
-- the scalar the path finds in the JSON text, as a string (a JSON null, an
-- object or an array is no scalar: NULL, as the host's NULL ON EMPTY and
-- NULL ON ERROR give). The host's paths are lax by default, as PostgreSQL's.
CREATE FUNCTION sysibm.db2_json_scalar(v jsonb) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.jsonb_typeof(v) IN ('object', 'array') THEN NULL ELSE v OPERATOR(pg_catalog.#>>) '{}' END $$;
CREATE FUNCTION sysibm.db2_json_value(j text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT sysibm.db2_json_scalar(pg_catalog.jsonb_path_query_first(CAST(j AS pg_catalog.jsonb),
                                                                    CAST(p AS pg_catalog.jsonpath))) $$;

-- VARCHAR_FORMAT of a number: the host's numeric format elements are not
-- PostgreSQL's to_char's (its sign blank, its rounding), so it is refused,
-- naming what to write instead, rather than answered in PostgreSQL's form.
CREATE FUNCTION sysibm.varchar_format(x numeric, f text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '42884', MESSAGE = 'SQL0171 Argument 1 of function VARCHAR_FORMAT not valid. '
    'This host''s stand-in takes VARCHAR_FORMAT of a date or timestamp only: for a number write CHAR, VARCHAR or DIGITS.';
END $$;
CREATE FUNCTION sysibm.varchar_format(x numeric) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.varchar_format(x, NULL) $$;
