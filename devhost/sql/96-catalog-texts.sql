-- PostgreSQL's own catalog keeps the texts of every library's objects and
-- shows them to every role: routine bodies (pg_proc.prosrc), view, trigger,
-- check and index texts (through pg_get_viewdef, pg_get_triggerdef,
-- pg_get_constraintdef and pg_get_expr over the stored expression trees),
-- comments (pg_description). A host user reads the text of no library it may
-- not use, so the users (PUBLIC) lose those columns and functions. What the
-- ODBC driver's catalog calls read stays readable, also on a connection to the
-- server itself (no front end between): names, types, keys, and the column
-- defaults of SQLColumns (pg_attrdef.adbin through pg_get_expr), which
-- docs/host.md lists as visible. The catalog views read the texts with their
-- owner's rights, or through qsys.view_text and qsys.trigger_text for the
-- libraries the user may use.

-- Each catalog and the columns of it that hold a text or an expression tree.
DO $$
DECLARE
  r record;
  cols text;
BEGIN
  FOR r IN SELECT * FROM (VALUES
             ('pg_proc', '{prosrc,probin,prosqlbody,proargdefaults}'),
             ('pg_constraint', '{conbin}'),
             ('pg_trigger', '{tgqual,tgargs}'),
             ('pg_index', '{indexprs,indpred}'),
             ('pg_rewrite', '{ev_action,ev_qual}'),
             ('pg_description', '{description}'),
             ('pg_type', '{typdefault,typdefaultbin}'),
             ('pg_class', '{relpartbound}'),
             ('pg_partitioned_table', '{partexprs}'),
             ('pg_statistic_ext', '{stxexprs}'),
             ('pg_policy', '{polqual,polwithcheck}'),
             ('pg_publication_rel', '{prqual}')) AS v(catalog, hidden)
  LOOP
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
    FROM pg_catalog.pg_attribute a
    WHERE a.attrelid = ('pg_catalog.' || r.catalog)::regclass AND a.attnum > 0 AND NOT a.attisdropped
      AND a.attname <> ALL (r.hidden::name[]);
    EXECUTE format('REVOKE SELECT ON pg_catalog.%I FROM PUBLIC', r.catalog);
    EXECUTE format('GRANT SELECT (%s) ON pg_catalog.%I TO PUBLIC', cols, r.catalog);
  END LOOP;
END $$;

-- The functions that give such a text from an object's oid, whatever the
-- caller may use. pg_get_expr stays, for the driver's column defaults: the
-- other expression trees are not the users' to read.
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p
           WHERE p.pronamespace = 'pg_catalog'::regnamespace
             AND p.proname IN ('pg_get_functiondef', 'pg_get_function_sqlbody', 'pg_get_function_arguments',
                               'pg_get_function_arg_default', 'pg_get_triggerdef', 'pg_get_viewdef',
                               'pg_get_ruledef', 'pg_get_constraintdef', 'pg_get_indexdef', 'pg_get_partkeydef',
                               'pg_get_partition_constraintdef', 'pg_get_statisticsobjdef',
                               'pg_get_statisticsobjdef_columns', 'pg_get_statisticsobjdef_expressions')
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END $$;
