-- The built-ins this host does not keep (10-builtins.sql, how 'refused'): a
-- routine of each name in its library, which every call of the name finds
-- whatever its arguments, and a QSYS2 view of each refused view (which no
-- user may read: its name is found, and refused, before its rights are
-- checked; nor does the catalog list it as a user's to read). None of them
-- runs: ext/db2_builtins.c refuses a statement that reaches one (or
-- PostgreSQL's function of the name) as it is analysed, in the host's words
-- and with the list's reason; their C body refuses alike where no statement
-- was analysed. Made after every other function of SYSIBM and QSYS2.
SELECT pg_catalog.set_config('ext.lib', :'ext_lib', false);
DO $$
DECLARE
  r record;
  lib text;
BEGIN
  FOR r IN SELECT b.name, b.kind, lower(b.library) AS lib FROM qsys.db2_builtin_names b WHERE b.how = 'refused' LOOP
    lib := r.lib;
    CASE r.kind
      WHEN 'aggregate' THEN
        EXECUTE format('CREATE AGGREGATE %I.%I("any") (SFUNC = pg_catalog.int8inc_any, STYPE = bigint,
                          INITCOND = ''0'')', lib, r.name);
        EXECUTE format('CREATE AGGREGATE %I.%I(*) (SFUNC = pg_catalog.int8inc, STYPE = bigint, INITCOND = ''0'')',
                       lib, r.name);
      WHEN 'procedure' THEN
        EXECUTE format('CREATE PROCEDURE %I.%I(VARIADIC "any") LANGUAGE c AS %L, ''db2_not_kept''', lib, r.name,
                       current_setting('ext.lib'));
        EXECUTE format('CREATE PROCEDURE %I.%I() LANGUAGE c AS %L, ''db2_not_kept''', lib, r.name,
                       current_setting('ext.lib'));
      WHEN 'view' THEN
        EXECUTE format('CREATE VIEW %I.%I AS SELECT CAST(NULL AS text) AS not_kept WHERE false', lib, r.name);
      ELSE
        EXECUTE format('CREATE FUNCTION %I.%I(VARIADIC "any") RETURNS %s LANGUAGE c IMMUTABLE AS %L, ''db2_not_kept''',
                       lib, r.name, CASE WHEN r.kind = 'table' THEN 'SETOF text' ELSE 'text' END,
                       current_setting('ext.lib'));
        EXECUTE format('CREATE FUNCTION %I.%I() RETURNS %s LANGUAGE c IMMUTABLE AS %L, ''db2_not_kept''', lib, r.name,
                       CASE WHEN r.kind = 'table' THEN 'SETOF text' ELSE 'text' END, current_setting('ext.lib'));
    END CASE;
  END LOOP;
END $$;
