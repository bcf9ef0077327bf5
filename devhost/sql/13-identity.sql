-- IDENTITY_VAL_LOCAL(): the value the job's most recent insert gave an identity
-- column, NULL before one; NEXT VALUE FOR a sequence and an insert into a table
-- without one leave it as it was. PostgreSQL gives an identity column its
-- value from the column's sequence, so the session's last sequence value
-- (lastval) is that value, unless a sequence came after it:
-- - NEXT VALUE FOR, which the front end writes as sysibm.db2_next_value: it
--   notes IDENTITY_VAL_LOCAL's value first, then draws from
--   sysibm.db2_identity_mark, whose values (-9e18 and below) no identity column
--   reaches, so that lastval() among them means "the value noted";
-- - a sequence of the stand-in's own (its job log), which the user may not
--   read: then the value is the current one of the identity sequence the
--   session has drawn from, if it drew from one only, else the value noted.
CREATE SEQUENCE sysibm.db2_identity_mark AS bigint INCREMENT -1 MINVALUE -9223372036854775807
  MAXVALUE -9000000000000000000 START -9000000000000000000 CACHE 100 CYCLE;
GRANT USAGE ON SEQUENCE sysibm.db2_identity_mark TO PUBLIC;
-- The current value of a sequence in this session, NULL where it has none or
-- the user may not read it, or another job dropped it after the catalog was
-- read (currval then cannot open it).
CREATE FUNCTION sysibm.db2_currval(s regclass) RETURNS bigint
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
BEGIN
  RETURN CASE WHEN s IS NULL THEN pg_catalog.lastval() ELSE pg_catalog.currval(s) END;
EXCEPTION WHEN object_not_in_prerequisite_state OR insufficient_privilege OR undefined_table OR internal_error THEN
  RETURN NULL;
END $$;
CREATE FUNCTION sysibm.identity_val_local() RETURNS numeric
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  v bigint;
  noted numeric := nullif(pg_catalog.current_setting('qsys.identity_val_local', true), '')::numeric;
  drawn bigint[];
BEGIN
  -- Nothing drawn from any sequence in this session: no identity value either,
  -- and no sequence of the database need be looked at.
  BEGIN
    v := pg_catalog.lastval();
  EXCEPTION WHEN object_not_in_prerequisite_state THEN
    RETURN noted;
  WHEN insufficient_privilege THEN
    v := NULL;
  END;
  IF v > -9000000000000000000 THEN
    RETURN v;
  ELSIF v IS NOT NULL THEN
    RETURN noted;
  END IF;
  SELECT pg_catalog.array_agg(c) INTO drawn
  FROM (SELECT sysibm.db2_currval(d.objid::pg_catalog.regclass) AS c
        FROM pg_catalog.pg_depend d
        JOIN pg_catalog.pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
        WHERE d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass AND d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass
          AND d.deptype = 'i' AND a.attidentity <> '') AS x
  WHERE c IS NOT NULL;
  RETURN CASE WHEN pg_catalog.cardinality(drawn) = 1 THEN drawn[1] ELSE noted END;
END $$;
-- PREVIOUS VALUE FOR a sequence is the value NEXT VALUE FOR it generated for
-- a previous statement (IBM's "Sequence reference"): in VALUES (NEXT VALUE FOR
-- S, PREVIOUS VALUE FOR S) the value before the statement. The first NEXT
-- VALUE FOR a sequence in a statement notes that value (ext/db2_sequences.c);
-- PREVIOUS VALUE gives it in that statement, the current value in any other.
-- An SQL routine's statement that names both is marked as a statement of its
-- own (db2_statement_mark, which the SQL PL translator writes before it).
CREATE FUNCTION sysibm.db2_sequence_first(s regclass) RETURNS boolean
  LANGUAGE c VOLATILE STRICT PARALLEL UNSAFE AS :'ext_lib', 'db2_sequence_first';
CREATE FUNCTION sysibm.db2_sequence_before(s regclass, v bigint) RETURNS void
  LANGUAGE c VOLATILE PARALLEL UNSAFE AS :'ext_lib', 'db2_sequence_before';
CREATE FUNCTION sysibm.db2_previous_value(s regclass) RETURNS bigint
  LANGUAGE c VOLATILE STRICT PARALLEL UNSAFE AS :'ext_lib', 'db2_previous_value';
CREATE FUNCTION sysibm.db2_statement_mark() RETURNS void
  LANGUAGE c VOLATILE PARALLEL UNSAFE AS :'ext_lib', 'db2_statement_mark';
CREATE FUNCTION sysibm.db2_next_value(s regclass) RETURNS bigint
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  noted numeric := sysibm.identity_val_local();
  v bigint;
BEGIN
  IF sysibm.db2_sequence_first(s) THEN
    PERFORM sysibm.db2_sequence_before(s, sysibm.db2_currval(s));
  END IF;
  v := pg_catalog.nextval(s);
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', coalesce(noted::pg_catalog.text, ''), false);
  RETURN v;
END $$;
-- A trigger (and a routine) runs at a level of its own: inside it
-- IDENTITY_VAL_LOCAL is NULL until it inserts a row itself, and the values its
-- own inserts give are not seen after it: the caller's value is back. Its
-- body starts with db2_identity_enter, which gives the caller's value to keep,
-- and ends with db2_identity_leave of that value (both note the value as
-- db2_next_value does, so that the session's last sequence value is a mark).
CREATE FUNCTION sysibm.db2_identity_enter() RETURNS numeric
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
DECLARE
  caller numeric := sysibm.identity_val_local();
BEGIN
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', '', false);
  RETURN caller;
END $$;
CREATE FUNCTION sysibm.db2_identity_leave(caller numeric) RETURNS void
  LANGUAGE plpgsql VOLATILE PARALLEL UNSAFE AS $$
BEGIN
  PERFORM pg_catalog.nextval('sysibm.db2_identity_mark'::pg_catalog.regclass);
  PERFORM pg_catalog.set_config('qsys.identity_val_local', coalesce(caller::pg_catalog.text, ''), false);
END $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
