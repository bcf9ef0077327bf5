-- PostgreSQL's own catalog keeps the texts of every library's objects and
-- shows them to every role: routine bodies (pg_proc.prosrc), view, trigger,
-- check and index texts (through pg_get_viewdef, pg_get_triggerdef,
-- pg_get_constraintdef and pg_get_expr over the stored expression trees),
-- comments (pg_description), row policies, domain defaults and publication row
-- filters. A host user reads the text of no library it may not use, so the
-- users (PUBLIC) lose those columns, the views of PostgreSQL's that read them
-- and the functions that give them. What the ODBC driver's catalog calls read
-- stays readable, also on a connection to the server itself (no front end
-- between): names, types, keys, and the column defaults of SQLColumns
-- (pg_attrdef.adbin through pg_get_expr), which docs/host.md lists as visible
-- with the expressions of generated columns, kept in the same column. The
-- catalog views read the texts with their owner's rights, or through
-- qsys.view_text and qsys.trigger_text for the libraries the user may use.

-- What is withdrawn from the users: a catalog's column (col), or a whole view
-- (col NULL). The tests and docs/host.md read it.
CREATE TABLE qsys.catalog_withdrawn (
  rel regclass NOT NULL,
  col name,
  UNIQUE (rel, col));
GRANT SELECT ON qsys.catalog_withdrawn TO :"users";

-- Each catalog and the columns of it that hold a text or an expression tree.
INSERT INTO qsys.catalog_withdrawn (rel, col)
SELECT ('pg_catalog.' || v.catalog)::regclass, unnest(v.hidden::name[]) FROM (VALUES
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
  ('pg_publication_rel', '{prqual}')) AS v(catalog, hidden);

-- PostgreSQL's own views (pg_policies, information_schema.domains and the
-- like) read those columns with their owner's rights, whatever the caller may
-- read: every view of pg_catalog and information_schema whose query reads a
-- withdrawn column (also as a whole row) or a withdrawn view is withdrawn as
-- well. The columns a view reads are those its stored query asks the rights
-- for (selectedCols of each relation it reads, one bit per column, offset by
-- the first system column); the offset is read from a view made here, so the
-- list is PostgreSQL's own for whatever version runs the stand-in.
CREATE TEMP VIEW selected_cols_probe AS SELECT relname FROM pg_catalog.pg_class;
DO $$
DECLARE
  reads constant text := ':relid (\d+)[^{}]*?:selectedCols \(b([ 0-9]*)\)';
  bit_offset integer;
  found integer;
BEGIN
  SELECT trim(m[2])::integer - a.attnum INTO bit_offset
  FROM pg_catalog.pg_rewrite r
  CROSS JOIN LATERAL regexp_matches(r.ev_action::text, reads, 'g') AS m
  JOIN pg_catalog.pg_attribute a ON a.attrelid = m[1]::oid AND a.attname = 'relname'
  WHERE r.ev_class = 'selected_cols_probe'::regclass AND m[1]::oid = 'pg_catalog.pg_class'::regclass;
  IF bit_offset IS NULL THEN
    RAISE EXCEPTION 'devhost: the columns a view reads are not found in its stored query';
  END IF;
  LOOP
    INSERT INTO qsys.catalog_withdrawn (rel, col)
    SELECT DISTINCT v.oid, NULL::name
    FROM pg_catalog.pg_class v
    JOIN pg_catalog.pg_rewrite r ON r.ev_class = v.oid
    CROSS JOIN LATERAL regexp_matches(r.ev_action::text, reads, 'g') AS m
    CROSS JOIN LATERAL unnest(string_to_array(trim(m[2]), ' ')::integer[]) AS b
    JOIN qsys.catalog_withdrawn w ON w.rel = m[1]::oid
    LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = w.rel AND a.attnum = b - bit_offset AND a.attnum > 0
    WHERE v.relnamespace IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace)
      AND v.relkind IN ('v', 'm')
      AND (w.col IS NULL OR b = bit_offset OR a.attname = w.col)
      AND NOT EXISTS (SELECT 1 FROM qsys.catalog_withdrawn x WHERE x.rel = v.oid);
    GET DIAGNOSTICS found = ROW_COUNT;
    EXIT WHEN found = 0;
  END LOOP;
END $$;
DROP VIEW selected_cols_probe;

DO $$
DECLARE
  r record;
  cols text;
BEGIN
  FOR r IN SELECT w.rel, array_agg(w.col) AS hidden, bool_or(w.col IS NULL) AS whole
           FROM qsys.catalog_withdrawn w GROUP BY w.rel
  LOOP
    EXECUTE format('REVOKE SELECT ON %s FROM PUBLIC', r.rel);
    CONTINUE WHEN r.whole;
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
    FROM pg_catalog.pg_attribute a
    WHERE a.attrelid = r.rel AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> ALL (r.hidden);
    EXECUTE format('GRANT SELECT (%s) ON %s TO PUBLIC', cols, r.rel);
  END LOOP;
END $$;

-- information_schema.columns is withdrawn as a view, but programs read the
-- names in it (the generic catalog's search for a column in other tables
-- does): its columns but the two that hold texts (a default, a generated
-- column's expression) are handed back, so "select *" and those two stay
-- refused.
DO $$
DECLARE
  cols text;
BEGIN
  SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO cols
  FROM pg_catalog.pg_attribute a
  WHERE a.attrelid = 'information_schema.columns'::regclass AND a.attnum > 0 AND NOT a.attisdropped
    AND a.attname NOT IN ('column_default', 'generation_expression');
  EXECUTE format('GRANT SELECT (%s) ON information_schema.columns TO PUBLIC', cols);
END $$;

-- The functions that give such a text from an object's oid or name, whatever
-- the caller may use (pg_get_publication_tables gives a publication's row
-- filters, which pg_publication_tables shows). pg_get_expr stays, for the
-- driver's column defaults: the other expression trees are not the users' to
-- read.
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
                               'pg_get_statisticsobjdef_columns', 'pg_get_statisticsobjdef_expressions',
                               'pg_get_publication_tables')
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END $$;
