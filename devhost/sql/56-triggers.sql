-- SQL triggers in the host's form. The dialect front end turns
--   CREATE TRIGGER l.t <time> <event> ON l.f [REFERENCING ...] FOR EACH ROW [MODE ..] [WHEN (..)] <body>
-- into a call of qsys.create_sql_trigger, and DROP TRIGGER l.t into qsys.drop_trigger:
-- PostgreSQL keeps a trigger's action in a function, created here under the
-- trigger's name as the host names the trigger program after the trigger. Both
-- run with the caller's rights.

-- Keeps what the host's catalog shows of an SQL trigger and PostgreSQL cannot
-- give back: its mode, its REFERENCING names (old row, new row, old table, new
-- table), its WHEN condition and its triggered action as written in DB2 SQL.
-- Runs as the superuser, so it lets a user record only triggers on tables the
-- user owns or may put triggers on.
CREATE FUNCTION qsys.record_sql_trigger(p_lib text, p_name text, p_mode text, p_refs text[],
                                        p_condition text, p_statement text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsys, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  t record;
BEGIN
  SELECT tg.oid, c.oid AS rel, c.relowner INTO t
  FROM pg_catalog.pg_trigger tg
  JOIN pg_catalog.pg_class c ON c.oid = tg.tgrelid
  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
  WHERE NOT tg.tgisinternal AND n.nspname = lower(p_lib) AND tg.tgname = lower(p_name);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'SQL0204 % in % type *TRIGGER not found.', upper(p_name), upper(p_lib) USING ERRCODE = '42704';
  END IF;
  IF NOT (pg_has_role(qsys.rights_user(), t.relowner, 'USAGE') OR has_table_privilege(qsys.rights_user(), t.rel, 'TRIGGER')) THEN
    RAISE EXCEPTION 'SQL0551 Not authorized to object % in % type *TRIGGER.', upper(p_name), upper(p_lib)
      USING ERRCODE = '42501';
  END IF;
  -- Rows of triggers dropped meanwhile, whose oids a later trigger may take.
  DELETE FROM qsys.sql_triggers x WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger y WHERE y.oid = x.tgoid);
  INSERT INTO qsys.sql_triggers (tgoid, mode, old_row, new_row, old_table, new_table, condition, statement)
  VALUES (t.oid, upper(p_mode), upper(p_refs[1]), upper(p_refs[2]), upper(p_refs[3]), upper(p_refs[4]),
          p_condition, p_statement)
  ON CONFLICT (tgoid) DO UPDATE SET mode = EXCLUDED.mode, old_row = EXCLUDED.old_row, new_row = EXCLUDED.new_row,
    old_table = EXCLUDED.old_table, new_table = EXCLUDED.new_table, condition = EXCLUDED.condition,
    statement = EXCLUDED.statement;
END $$;

-- p_head is PostgreSQL's trigger head, p_aliases the DECLARE of the row names and
-- p_body the triggered action in PL/pgSQL; p_mode, p_refs, p_condition and
-- p_statement are the trigger as written in DB2 SQL, for the catalog.
CREATE FUNCTION qsys.create_sql_trigger_in(p_lib text, p_name text, p_head text, p_aliases text, p_body text,
                                           p_mode text, p_refs text[], p_condition text, p_statement text, p_path text)
RETURNS void LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  body text := btrim(p_body, E' \t\r\n;');
  lib text := coalesce(lower(p_lib), qsys.path_schema(p_path));
  options text;
  own_path text := pg_catalog.current_setting('search_path');
  made_function text;
  made_trigger text;
BEGIN
  -- Trigger names are unique in a library on the host, whatever the table.
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_trigger tg JOIN pg_catalog.pg_class c ON c.oid = tg.tgrelid
             JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE NOT tg.tgisinternal AND n.nspname = lib AND tg.tgname = lower(p_name)) THEN
    RAISE EXCEPTION 'SQL0601 % in % type *TRIGGER already exists.', upper(p_name), upper(lib)
      USING ERRCODE = '42710';
  END IF;
  -- The rows get names of their own first, which no DB2 name can be (they hold
  -- a blank): REFERENCING may give the names NEW and OLD to the other row, or
  -- the trigger's own name (the function's block label) to a row, and each
  -- REFERENCING name (p_aliases) is an alias of one of these in a block of its
  -- own around the action. A body without RETURN is the host's compound
  -- statement: PostgreSQL wants the row back (NEW, or OLD for a delete) to go
  -- on with the change.
  -- PL/pgSQL's compiler options (#variable_conflict) stay first in the body.
  options := coalesce((regexp_match(body, '^((?:\s*#[^\n]*\n)+)'))[1], '');
  body := btrim(substr(body, length(options) + 1), E' \t\r\n');
  -- The action runs at an identity level of its own (sysibm.db2_identity_enter).
  body := options || E'DECLARE\n  "old row" ALIAS FOR OLD;\n  "new row" ALIAS FOR NEW;\n'
          || E'  "identity level" numeric := sysibm.db2_identity_enter();\nBEGIN\n'
          || coalesce(p_aliases, '') || E'BEGIN\n'
          || regexp_replace(body, '^BEGIN\s+ATOMIC\M', 'BEGIN', 'i') || E';\nEND;\n'
          || E'PERFORM sysibm.db2_identity_leave("identity level");\n'
          || CASE WHEN body !~* '\mRETURN\M' THEN E'RETURN coalesce("new row", "old row");\n' ELSE '' END
          || 'END';
  -- The trigger's head (its table) is the user's text, read in the user's path.
  made_function := format('CREATE FUNCTION %I.%I() RETURNS pg_catalog.trigger LANGUAGE plpgsql AS %L',
                          lib, lower(p_name), body);
  made_trigger := format('CREATE TRIGGER %I %s EXECUTE FUNCTION %I.%I()', lower(p_name), p_head, lib, lower(p_name));
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  EXECUTE made_function;
  EXECUTE made_trigger;
  PERFORM pg_catalog.set_config('search_path', own_path, true);
  IF p_statement IS NOT NULL THEN
    PERFORM qsys.record_sql_trigger(lib, p_name, p_mode, p_refs, p_condition, p_statement);
  END IF;
END $$;

CREATE FUNCTION qsys.drop_trigger_in(p_lib text, p_name text, p_path text) RETURNS void
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  t record;
BEGIN
  SELECT tg.tgname, c.relname, p.proname, pn.nspname AS prolib, n.nspname INTO t
  FROM pg_trigger tg
  JOIN pg_class c ON c.oid = tg.tgrelid
  JOIN pg_namespace n ON n.oid = c.relnamespace
  JOIN pg_proc p ON p.oid = tg.tgfoid
  JOIN pg_namespace pn ON pn.oid = p.pronamespace
  WHERE NOT tg.tgisinternal AND n.nspname = coalesce(lower(p_lib), qsys.path_schema(p_path)) AND tg.tgname = lower(p_name);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'SQL0204 % in % type *TRIGGER not found.', upper(p_name), upper(p_lib) USING ERRCODE = '42704';
  END IF;
  EXECUTE format('DROP TRIGGER %I ON %I.%I', t.tgname, t.nspname, t.relname);
  -- The trigger program goes with its trigger when no other trigger uses it.
  IF t.proname = t.tgname AND NOT EXISTS (SELECT 1 FROM pg_trigger x JOIN pg_proc p ON p.oid = x.tgfoid
                                          JOIN pg_namespace pn ON pn.oid = p.pronamespace
                                          WHERE p.proname = t.proname AND pn.nspname = t.prolib) THEN
    EXECUTE format('DROP FUNCTION %I.%I()', t.prolib, t.proname);
  END IF;
END $$;

-- The front end's entries: they hand the caller's path on (bodies bound when created).
CREATE FUNCTION qsys.create_sql_trigger(p_lib text, p_name text, p_head text, p_aliases text, p_body text,
                                        p_mode text DEFAULT NULL, p_refs text[] DEFAULT NULL,
                                        p_condition text DEFAULT NULL, p_statement text DEFAULT NULL)
RETURNS void LANGUAGE sql
BEGIN ATOMIC
  SELECT qsys.create_sql_trigger_in(p_lib, p_name, p_head, p_aliases, p_body, p_mode, p_refs, p_condition,
                                    p_statement, pg_catalog.current_setting('search_path'));
END;
CREATE FUNCTION qsys.drop_trigger(p_lib text, p_name text) RETURNS void
LANGUAGE sql
BEGIN ATOMIC
  SELECT qsys.drop_trigger_in(p_lib, p_name, pg_catalog.current_setting('search_path'));
END;
