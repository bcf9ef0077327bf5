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
-- DECFLOAT (and DECFLOAT(34)) and DECFLOAT(16): two domains, so that each
-- keeps its precision for the catalog (34 and 16 digits; 16 and 8 bytes).
CREATE DOMAIN sysibm.decfloat AS numeric;
CREATE DOMAIN sysibm.decfloat16 AS numeric;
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
                        WHEN 'vargraphic' THEN 'VARG' WHEN 'varbinary' THEN 'VARBIN' WHEN 'decfloat16' THEN 'DECFLOAT'
                        ELSE upper(typname) END
    FROM pg_type WHERE oid = t AND typtype = 'd' AND typnamespace = 'sysibm'::regnamespace $$;

-- The PostgreSQL type a domain of these stands for (the type itself otherwise).
CREATE FUNCTION qsys.db2_base(t oid) RETURNS oid
  LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT typbasetype FROM pg_type WHERE oid = t AND typtype = 'd'), t) $$;

-- HEX of a binary string: its bytes, two digits each (the text one is in 10-base.sql).
CREATE FUNCTION sysibm.hex(x bytea) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT upper(encode(x, 'hex')) $$;

-- How numbers are assigned, computed and typed: 12-numbers.sql. How character
-- strings compare, order and count their blanks: 60-strings.sql.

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
