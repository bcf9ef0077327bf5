-- SQL triggers in the host's form. The dialect front end turns
--   CREATE TRIGGER l.t <time> <event> ON l.f [REFERENCING ...] FOR EACH ROW [MODE ..] [WHEN (..)] <body>
-- into a call of qsys.create_sql_trigger, and DROP TRIGGER l.t into qsys.drop_trigger:
-- PostgreSQL keeps a trigger's action in a function, created here under the
-- trigger's name as the host names the trigger program after the trigger. Both
-- run with the caller's rights.

CREATE FUNCTION qsys.create_sql_trigger(p_lib text, p_name text, p_head text, p_aliases text, p_body text)
RETURNS void LANGUAGE plpgsql AS $$
#variable_conflict use_variable
DECLARE
  body text := btrim(p_body, E' \t\r\n;');
  lib text := coalesce(lower(p_lib), current_schema());
BEGIN
  -- A body without RETURN is the host's compound statement: PostgreSQL wants
  -- the row back (NEW, or OLD for a delete) to go on with the change.
  IF body !~* '\mRETURN\M' THEN
    body := regexp_replace(body, '^BEGIN\s+ATOMIC\M', 'BEGIN', 'i');
    body := coalesce(p_aliases, '') || E'BEGIN\n' || body || E';\nRETURN coalesce(NEW, OLD);\nEND';
  END IF;
  EXECUTE format('CREATE FUNCTION %I.%I() RETURNS trigger LANGUAGE plpgsql AS %L',
                 lib, lower(p_name), body);
  EXECUTE format('CREATE TRIGGER %I %s EXECUTE FUNCTION %I.%I()', lower(p_name), p_head, lib, lower(p_name));
END $$;

CREATE FUNCTION qsys.drop_trigger(p_lib text, p_name text) RETURNS void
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
  WHERE NOT tg.tgisinternal AND n.nspname = coalesce(lower(p_lib), current_schema()) AND tg.tgname = lower(p_name);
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
