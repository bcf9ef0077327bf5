-- What an expression stored in a user's object may call. PostgreSQL evaluates
-- what a view, a column default or generated column, a CHECK, a domain's
-- default or constraint, a row policy, a rule, a trigger's WHEN, an index's
-- expression or predicate, an operator, a cast or an aggregate calls with the
-- rights and in the session of whoever reaches the object, and some of its
-- built-ins run SQL text (query_to_xml, ts_stat), read what a text names
-- (pg_read_file, to_regclass, has_table_privilege), or change the session or
-- the server (set_config, setval, pg_advisory_lock). On the host no built-in
-- runs SQL text, and nothing in a view changes the job. So such an expression
-- calls only
-- - users' routines that run with their owner's rights (the owner-rights
--   guard makes them so; a *USER routine keeps the caller's, and a temporary
--   one is the job's own, reached only by a temporary object of its job); a
--   user may call another's routine where that one lets it, as on the host,
--   and it then runs as its owner; and
-- - the system's functions that compute from their arguments alone, listed
--   once in qsys.object_callable, generated here from pg_proc and reviewed;
-- - a few that read a sequence or a setting, only with the name written as a
--   constant (a sequence of the object's owner): qsys.object_callable_named.
-- Judged on the catalog after each command (qsys.guard_object_reach).
-- The stand-in's own routines that run statements or CL commands (RUNSQLSTM,
-- CALL, the front end's CREATE PROCEDURE and TRIGGER) are none of these, so no
-- object of one user runs them for another.

-- Where PostgreSQL runs a routine a user names is its catalog's to say: every
-- column of pg_catalog's tables that names a routine (regproc, or an oid its
-- catalog foreign keys give as pg_proc's) or holds an expression
-- (pg_node_tree), read from pg_attribute, so that a place a later PostgreSQL
-- adds is listed here at once. qsys.reach_places says for each how the guard
-- knows it; tests/devhost/tst_devhost_objects.cpp checks one against the
-- other, so that a place the guard does not know fails a test, not an attack.
CREATE VIEW qsys.catalog_places AS
SELECT c.relname AS catalog, a.attname AS place,
       CASE WHEN a.atttypid = 'pg_catalog.pg_node_tree'::regtype THEN 'expression' ELSE 'routine' END AS holds
FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid
WHERE c.relnamespace = 'pg_catalog'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
  AND (a.atttypid IN ('pg_catalog.regproc'::regtype, 'pg_catalog.regprocedure'::regtype,
                      'pg_catalog.pg_node_tree'::regtype)
       OR EXISTS (SELECT 1 FROM pg_catalog.pg_get_catalog_foreign_keys() k
                  WHERE k.fktable = c.oid AND k.pktable = 'pg_catalog.pg_proc'::regclass
                    AND a.attname = ANY (k.fkcols)));

-- Each of those places as the reach guard knows it: the kind of object whose
-- expressions and routines qsys.object_trees reads there (judged where the
-- command that makes or changes the object ends), or why no user's code in it
-- runs for another user (kind NULL).
CREATE TABLE qsys.reach_places (
  catalog name NOT NULL,
  place name NOT NULL,
  kind text,
  why text NOT NULL,
  PRIMARY KEY (catalog, place));
INSERT INTO qsys.reach_places
SELECT 'pg_aggregate', p, 'aggregate', 'run by whoever calls the aggregate'
FROM unnest(ARRAY['aggtransfn', 'aggfinalfn', 'aggcombinefn', 'aggserialfn', 'aggdeserialfn', 'aggmtransfn',
                  'aggminvtransfn', 'aggmfinalfn']) p
UNION ALL VALUES
  ('pg_aggregate', 'aggfnoid', NULL, 'the aggregate itself, which a statement calls by its name'),
  ('pg_attrdef', 'adbin', 'default', 'computed in the statement that writes the row'),
  ('pg_cast', 'castfunc', 'cast', 'run in the statement that converts a value'),
  ('pg_class', 'relpartbound', NULL,
   'computed once, in its maker''s statement, when the partition is made: the catalog keeps constants'),
  ('pg_constraint', 'conbin', 'constraint', 'a CHECK of a table or a domain, computed for every value written'),
  ('pg_conversion', 'conproc', NULL,
   'a routine of a form no user''s SQL or PL/pgSQL routine has (cstring and internal arguments): one of the '
   'system''s conversions'),
  ('pg_index', 'indexprs', 'index', 'computed for every row written'),
  ('pg_index', 'indpred', 'index', 'computed for every row written'),
  ('pg_operator', 'oprcode', 'operator', 'run by whoever writes the operator'),
  ('pg_operator', 'oprrest', 'operator', 'run by the planner of a statement that writes the operator'),
  ('pg_operator', 'oprjoin', 'operator', 'run by the planner of a statement that writes the operator'),
  ('pg_partitioned_table', 'partexprs', 'partition key', 'computed for every row written'),
  ('pg_policy', 'polqual', 'row policy', 'computed for every row read'),
  ('pg_policy', 'polwithcheck', 'row policy', 'computed for every row written'),
  ('pg_proc', 'proargdefaults', 'routine''s argument default', 'computed in the caller''s statement'),
  ('pg_proc', 'prosqlbody', NULL, 'the routine''s own body: it runs with its owner''s rights (qsys.guard_owner_rights)'),
  ('pg_publication_rel', 'prqual', NULL,
   'PostgreSQL takes only its own immutable functions there, run only by a replication sender, which no user starts'),
  ('pg_range', 'rngsubdiff', 'range type',
   'run by a GiST index over the type for every row written, asking no EXECUTE right'),
  ('pg_range', 'rngcanonical', 'range type', 'run for every value of the type made'),
  ('pg_rewrite', 'ev_action', 'view or rule', 'run by whoever reads the view or writes the table'),
  ('pg_rewrite', 'ev_qual', 'view or rule', 'run by whoever writes the table'),
  ('pg_statistic_ext', 'stxexprs', 'statistics', 'computed by whoever analyzes the table'),
  ('pg_transform', 'trffromsql', NULL,
   'a routine of the transform''s maker of a form (internal argument) no user''s SQL or PL/pgSQL routine has'),
  ('pg_transform', 'trftosql', NULL,
   'a routine of the transform''s maker of a form (internal argument) no user''s SQL or PL/pgSQL routine has'),
  ('pg_trigger', 'tgfoid', 'trigger', 'run in the statement that writes the table'),
  ('pg_trigger', 'tgqual', 'trigger', 'computed in the statement that writes the table'),
  ('pg_type', 'typdefaultbin', 'domain', 'computed in the statement that writes a value of the domain');
INSERT INTO qsys.reach_places
SELECT c, p, NULL, 'a superuser''s: ' || w FROM (VALUES
  ('pg_am', 'amhandler', 'CREATE ACCESS METHOD'),
  ('pg_amproc', 'amproc', 'operator classes and families'),
  ('pg_event_trigger', 'evtfoid', 'CREATE EVENT TRIGGER'),
  ('pg_foreign_data_wrapper', 'fdwhandler', 'CREATE FOREIGN DATA WRAPPER'),
  ('pg_foreign_data_wrapper', 'fdwvalidator', 'CREATE FOREIGN DATA WRAPPER'),
  ('pg_language', 'lanplcallfoid', 'CREATE LANGUAGE (a trusted one only through an extension, qsys.guard_extensions)'),
  ('pg_language', 'laninline', 'CREATE LANGUAGE (a trusted one only through an extension, qsys.guard_extensions)'),
  ('pg_language', 'lanvalidator', 'CREATE LANGUAGE (a trusted one only through an extension, qsys.guard_extensions)'),
  ('pg_proc', 'prosupport', 'a routine''s SUPPORT function'),
  ('pg_ts_parser', 'prsstart', 'CREATE TEXT SEARCH PARSER'),
  ('pg_ts_parser', 'prstoken', 'CREATE TEXT SEARCH PARSER'),
  ('pg_ts_parser', 'prsend', 'CREATE TEXT SEARCH PARSER'),
  ('pg_ts_parser', 'prsheadline', 'CREATE TEXT SEARCH PARSER'),
  ('pg_ts_parser', 'prslextype', 'CREATE TEXT SEARCH PARSER'),
  ('pg_ts_template', 'tmplinit', 'CREATE TEXT SEARCH TEMPLATE'),
  ('pg_ts_template', 'tmpllexize', 'CREATE TEXT SEARCH TEMPLATE')) x(c, p, w)
UNION ALL
SELECT 'pg_type', p, NULL, 'a superuser''s: a base type''s (CREATE TYPE, ALTER TYPE ... SET); for a user''s domain, '
                           'enum, composite or range type PostgreSQL names its own'
FROM unnest(ARRAY['typinput', 'typoutput', 'typreceive', 'typsend', 'typmodin', 'typmodout', 'typanalyze',
                  'typsubscript']) p;
GRANT SELECT ON qsys.catalog_places, qsys.reach_places TO :"users";

-- Types that name an object by a text looked up when the value is read: a
-- function taking or giving one reads what its argument names at run time.
-- Text search configurations and dictionaries compute from their arguments.
CREATE FUNCTION qsys.names_object_type(p_type oid) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT p_type IN ('regclass'::regtype, 'regproc'::regtype, 'regprocedure'::regtype, 'regoper'::regtype,
                    'regoperator'::regtype, 'regtype'::regtype, 'regnamespace'::regtype, 'regrole'::regtype,
                    'regcollation'::regtype, 'regclass[]'::regtype, 'regproc[]'::regtype,
                    'regprocedure[]'::regtype, 'regoper[]'::regtype, 'regoperator[]'::regtype,
                    'regtype[]'::regtype, 'regnamespace[]'::regtype, 'regrole[]'::regtype,
                    'regcollation[]'::regtype) $$;

CREATE TABLE qsys.object_callable (routine regprocedure PRIMARY KEY);
-- Callable only with its first argument a constant: the sequence (of the
-- object's owner) or the setting is then named when the object is made.
CREATE TABLE qsys.object_callable_named (routine regprocedure PRIMARY KEY, sequence boolean NOT NULL);

INSERT INTO qsys.object_callable
SELECT p.oid FROM pg_catalog.pg_proc p
JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
JOIN pg_catalog.pg_language l ON l.oid = p.prolang
WHERE p.prokind IN ('f', 'a', 'w') AND NOT p.prosecdef
  AND NOT qsys.names_object_type(p.prorettype)
  AND NOT EXISTS (SELECT 1 FROM unnest(p.proargtypes::oid[]) a WHERE qsys.names_object_type(a))
  AND (
    -- PostgreSQL's: what does not change the database or the session
    -- (immutable and stable), and the few volatile ones that only draw a
    -- value or read the clock, or are row triggers over the row alone; less
    -- what runs a statement's text (query_to_xml and its kin, ts_stat,
    -- ts_rewrite), reads a file, a large object, a setting, a comment or an
    -- object named by a text (the pg_ and has_ functions, save those below
    -- that measure or name a value), or reaches another server (dblink).
    (n.nspname = 'pg_catalog'
     AND (p.provolatile IN ('i', 's')
          OR p.proname IN ('random', 'gen_random_uuid', 'clock_timestamp', 'timeofday',
                           'suppress_redundant_updates_trigger', 'tsvector_update_trigger',
                           'tsvector_update_trigger_column'))
     AND (p.proname !~ '^(pg_|has_|lo_|txid_|dblink|binary_upgrade_)'
          OR p.proname IN ('pg_typeof', 'pg_column_size', 'pg_column_compression', 'pg_size_pretty',
                           'pg_size_bytes', 'pg_client_encoding', 'pg_backend_pid'))
     AND p.proname NOT IN ('query_to_xml', 'query_to_xmlschema', 'query_to_xml_and_xmlschema', 'cursor_to_xml',
                           'cursor_to_xmlschema', 'table_to_xml', 'table_to_xmlschema', 'table_to_xml_and_xmlschema',
                           'schema_to_xml', 'schema_to_xmlschema', 'schema_to_xml_and_xmlschema', 'database_to_xml',
                           'database_to_xmlschema', 'database_to_xml_and_xmlschema', 'ts_stat', 'ts_rewrite',
                           'ts_debug', 'ts_parse', 'ts_token_type', 'current_setting', 'set_config',
                           'obj_description', 'col_description', 'shobj_description', 'row_security_active',
                           'satisfies_hash_partition', 'loread', 'lowrite', 'nextval', 'currval', 'setval',
                           'lastval', 'setseed'))
    -- The stand-in's DB2 functions and its own that compute from their
    -- arguments: none that runs text or changes a table or the session.
    OR (n.nspname IN ('sysibm', 'qsys') AND p.provolatile IN ('i', 's') AND l.lanname IN ('sql', 'plpgsql', 'c', 'internal')
        AND (n.nspname = 'sysibm' OR p.provolatile = 'i')
        AND NOT coalesce(p.prosrc, '') ~* '\m(execute|set_config|insert|update|delete|truncate|current_setting|nextval|setval|dblink|pg_advisory\w*|lo_\w+)\M'));

-- The row trigger of a source file's view (CRTSRCPF): it writes the lines of
-- the view's own file and member, the job store's, whoever writes the view.
INSERT INTO qsys.object_callable VALUES ('qsys.srcpf_dml()');

INSERT INTO qsys.object_callable_named VALUES
  ('pg_catalog.nextval(regclass)', true), ('pg_catalog.currval(regclass)', true),
  ('sysibm.db2_next_value(regclass)', true), ('sysibm.db2_currval(regclass)', true),
  ('sysibm.db2_previous_value(regclass)', true),
  ('pg_catalog.current_setting(text)', false), ('pg_catalog.current_setting(text, boolean)', false),
  -- A source file's view reads the member its reader's own job selected
  -- (OVRDBF MBR), of the file the view is: CRTSRCPF names it by constants.
  ('qsys.current_member(text, text)', false);
GRANT SELECT ON qsys.object_callable, qsys.object_callable_named TO :"users";

-- The input functions a value converted by its text into the type runs: the
-- type's own, and those of its elements, base type, columns and subtype.
CREATE FUNCTION qsys.type_inputs(p_type oid) RETURNS SETOF oid
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_column
BEGIN
  RETURN QUERY
  WITH RECURSIVE t(typ) AS (
    SELECT p_type
    UNION
    SELECT x.typ FROM t CROSS JOIN LATERAL (
      SELECT y.typelem FROM pg_type y WHERE y.oid = t.typ AND y.typelem <> 0
      UNION ALL SELECT y.typbasetype FROM pg_type y WHERE y.oid = t.typ AND y.typbasetype <> 0
      UNION ALL SELECT a.atttypid FROM pg_type y JOIN pg_attribute a ON a.attrelid = y.typrelid
                WHERE y.oid = t.typ AND y.typrelid <> 0 AND a.attnum > 0 AND NOT a.attisdropped
      UNION ALL SELECT r.rngsubtype FROM pg_range r WHERE r.rngtypid = t.typ
      UNION ALL SELECT r.rngsubtype FROM pg_range r WHERE r.rngmultitypid = t.typ) x(typ))
  SELECT y.typinput::oid FROM t JOIN pg_type y ON y.oid = t.typ;
END $$;

-- The functions an expression tree (pg_node_tree) calls: functions,
-- operators, aggregates and window functions by their key, and the input
-- functions of every type a value is converted into by its text.
CREATE FUNCTION qsys.tree_calls(p_tree text) RETURNS SETOF oid
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_column
BEGIN
  RETURN QUERY
  SELECT m[1]::oid FROM regexp_matches(p_tree, ':(?:funcid|opfuncid|aggfnoid|winfnoid|hashfuncid|negfuncid) (\d+)', 'g') m
  WHERE m[1] <> '0'
  UNION
  SELECT o.oprcode::oid FROM regexp_matches(p_tree, ':opno (\d+)', 'g') m JOIN pg_operator o ON o.oid = m[1]::oid
  UNION
  SELECT i.fn FROM (SELECT DISTINCT m[1]::oid AS typ FROM regexp_matches(p_tree, ':resulttype (\d+)', 'g') m) r
  CROSS JOIN LATERAL qsys.type_inputs(r.typ) i(fn);
END $$;

-- Why a function is not the object's to call, or NULL when it is.
CREATE FUNCTION qsys.reach_refused(p_fn oid, p_owner oid, p_temp boolean, p_tree text) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  f record;
  named record;
  calls integer;
  consts text[];
  seq oid;
  c text[];
BEGIN
  IF EXISTS (SELECT 1 FROM qsys.object_callable WHERE routine = p_fn) THEN
    RETURN NULL;
  END IF;
  SELECT p.oid, p.proowner, p.prosecdef, n.nspname, o.rolsuper INTO f
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_roles o ON o.oid = p.proowner
  WHERE p.oid = p_fn;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  SELECT * INTO named FROM qsys.object_callable_named WHERE routine = p_fn;
  IF FOUND AND p_tree IS NOT NULL THEN
    -- Every call of it names its sequence or setting by a constant.
    SELECT count(*) INTO calls FROM regexp_matches(p_tree, format('\{FUNCEXPR :funcid %s ', p_fn), 'g');
    SELECT array_agg(m[1]) INTO consts
    FROM regexp_matches(p_tree, format('\{FUNCEXPR :funcid %s [^{]*:args \(\{CONST :consttype \d+ [^}]*?'
                                       ':constisnull false [^}]*?:constvalue (\d+ \[[- 0-9]*\])', p_fn), 'g') m;
    IF calls = coalesce(cardinality(consts), 0) THEN
      IF NOT named.sequence THEN
        RETURN NULL;
      END IF;
      FOR i IN 1 .. calls LOOP
        c := regexp_split_to_array(btrim(substr(consts[i], strpos(consts[i], '[') + 1), ' ]'), '\s+');
        seq := ((c[1]::integer & 255) + ((c[2]::integer & 255) << 8) + ((c[3]::integer & 255) << 16)
                + ((c[4]::bigint & 255) << 24))::oid;
        IF NOT EXISTS (SELECT 1 FROM pg_class s WHERE s.oid = seq AND s.relkind = 'S'
                       AND pg_has_role(p_owner, s.relowner, 'USAGE')) THEN
          RETURN 'it names a sequence that is not the object owner''s';
        END IF;
      END LOOP;
      RETURN NULL;
    END IF;
    RETURN 'it names its sequence or setting only by a constant';
  END IF;
  IF f.nspname ~ '^pg_temp_' THEN
    RETURN CASE WHEN p_temp AND pg_has_role(p_owner, f.proowner, 'USAGE') THEN NULL
                ELSE 'a temporary routine is reached only by its job''s own temporary objects' END;
  END IF;
  IF f.rolsuper THEN
    RETURN 'the system''s routines an object may call compute from their arguments alone';
  END IF;
  IF NOT f.prosecdef THEN
    RETURN 'it runs with the rights of whoever reaches the object (*USER)';
  END IF;
  RETURN NULL;
END $$;

-- The expression trees stored with a relation, a domain, an operator, a cast
-- or an aggregate, with the routines it runs by name (a trigger's function,
-- an operator's, a cast's, an aggregate's), and who owns it.
CREATE FUNCTION qsys.object_trees(p_class oid, p_obj oid)
RETURNS TABLE (kind text, owner oid, temp boolean, tree text, fn oid)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_column
BEGIN
  IF p_class = 'pg_catalog.pg_class'::regclass THEN
    RETURN QUERY
    WITH rel AS (
      SELECT c.oid, c.relowner, n.nspname ~ '^pg_temp_' AS temp FROM pg_class c
      JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = p_obj)
    SELECT 'default', r.relowner, r.temp, a.adbin::text, NULL::oid FROM rel r JOIN pg_attrdef a ON a.adrelid = r.oid
    UNION ALL
    SELECT 'constraint', r.relowner, r.temp, k.conbin::text, NULL FROM rel r
    JOIN pg_constraint k ON k.conrelid = r.oid WHERE k.conbin IS NOT NULL
    UNION ALL
    SELECT 'view or rule', r.relowner, r.temp, concat(w.ev_action::text, ' ', w.ev_qual::text), NULL
    FROM rel r JOIN pg_rewrite w ON w.ev_class = r.oid
    UNION ALL
    SELECT 'trigger', r.relowner, r.temp, t.tgqual::text, t.tgfoid FROM rel r JOIN pg_trigger t ON t.tgrelid = r.oid
    WHERE NOT t.tgisinternal
    UNION ALL
    SELECT 'row policy', r.relowner, r.temp, concat(p.polqual::text, ' ', p.polwithcheck::text), NULL
    FROM rel r JOIN pg_policy p ON p.polrelid = r.oid
    UNION ALL
    SELECT 'index', r.relowner, r.temp, concat(i.indexprs::text, ' ', i.indpred::text), NULL
    FROM rel r JOIN pg_index i ON i.indrelid = r.oid WHERE i.indexprs IS NOT NULL OR i.indpred IS NOT NULL
    UNION ALL
    SELECT 'statistics', r.relowner, r.temp, s.stxexprs::text, NULL FROM rel r
    JOIN pg_statistic_ext s ON s.stxrelid = r.oid WHERE s.stxexprs IS NOT NULL
    UNION ALL
    -- Computed for every row written, in the writer's statement.
    SELECT 'partition key', r.relowner, r.temp, p.partexprs::text, NULL FROM rel r
    JOIN pg_partitioned_table p ON p.partrelid = r.oid WHERE p.partexprs IS NOT NULL;
  ELSIF p_class = 'pg_catalog.pg_type'::regclass THEN
    RETURN QUERY
    SELECT 'domain', t.typowner, false, t.typdefaultbin::text, NULL::oid FROM pg_type t
    WHERE t.oid = p_obj AND t.typtype = 'd' AND t.typdefaultbin IS NOT NULL
    UNION ALL
    SELECT 'domain', t.typowner, false, k.conbin::text, NULL FROM pg_type t JOIN pg_constraint k ON k.contypid = t.oid
    WHERE t.oid = p_obj AND t.typtype = 'd' AND k.conbin IS NOT NULL
    UNION ALL
    -- A range type's difference function, which a GiST index over the type
    -- runs in the statement of whoever writes the table (and its canonical
    -- function, in whoever makes a value), asking no EXECUTE right.
    SELECT 'range type', t.typowner, n.nspname ~ '^pg_temp_', NULL::text, x.fn FROM pg_type t
    JOIN pg_namespace n ON n.oid = t.typnamespace JOIN pg_range g ON g.rngtypid = t.oid
    CROSS JOIN LATERAL (VALUES (g.rngsubdiff::oid), (g.rngcanonical::oid)) x(fn)
    WHERE t.oid = p_obj AND x.fn <> 0;
  ELSIF p_class = 'pg_catalog.pg_operator'::regclass THEN
    RETURN QUERY
    SELECT 'operator', o.oprowner, false, NULL::text, x.fn FROM pg_operator o
    CROSS JOIN LATERAL (VALUES (o.oprcode::oid), (o.oprrest::oid), (o.oprjoin::oid)) x(fn)
    WHERE o.oid = p_obj AND x.fn <> 0;
  ELSIF p_class = 'pg_catalog.pg_cast'::regclass THEN
    RETURN QUERY
    SELECT 'cast', CASE WHEN s.typowner = 10 THEN t.typowner ELSE s.typowner END, false, NULL::text, c.castfunc
    FROM pg_cast c JOIN pg_type s ON s.oid = c.castsource JOIN pg_type t ON t.oid = c.casttarget
    WHERE c.oid = p_obj AND c.castfunc <> 0;
  ELSIF p_class = 'pg_catalog.pg_proc'::regclass THEN
    RETURN QUERY
    SELECT 'aggregate', p.proowner, false, NULL::text, x.fn FROM pg_aggregate a JOIN pg_proc p ON p.oid = a.aggfnoid
    CROSS JOIN LATERAL (VALUES (a.aggtransfn::oid), (a.aggfinalfn::oid), (a.aggcombinefn::oid),
                               (a.aggserialfn::oid), (a.aggdeserialfn::oid), (a.aggmtransfn::oid),
                               (a.aggminvtransfn::oid), (a.aggmfinalfn::oid)) x(fn)
    WHERE a.aggfnoid = p_obj AND x.fn <> 0
    UNION ALL
    -- A routine's argument defaults are evaluated in its caller's statement.
    SELECT 'routine''s argument default', p.proowner, n.nspname ~ '^pg_temp_', p.proargdefaults::text, NULL
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE p.oid = p_obj AND p.proargdefaults IS NOT NULL;
  END IF;
END $$;

-- No user's DDL changes what another user's rows mean: a value of an enum
-- renamed, a constraint or default given to a domain, an attribute added to
-- or dropped from a composite type, while a column of another owner's table
-- holds the type (directly, or through an array, a domain, a range or a
-- composite type over it). The host has neither statement; its types and
-- columns are their owner's.
CREATE FUNCTION qsys.type_users(p_type oid) RETURNS SETOF oid
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_column
BEGIN
  RETURN QUERY
  WITH RECURSIVE t(typ) AS (
    SELECT p_type
    UNION
    SELECT x.typ FROM t CROSS JOIN LATERAL (
      SELECT d.objid FROM pg_depend d WHERE d.refclassid = 'pg_catalog.pg_type'::regclass AND d.refobjid = t.typ
        AND d.classid = 'pg_catalog.pg_type'::regclass
      UNION ALL
      SELECT c.reltype FROM pg_depend d JOIN pg_class c ON c.oid = d.objid
      WHERE d.refclassid = 'pg_catalog.pg_type'::regclass AND d.refobjid = t.typ
        AND d.classid = 'pg_catalog.pg_class'::regclass AND d.objsubid > 0 AND c.reltype <> 0
      UNION ALL
      SELECT r.rngtypid FROM pg_range r WHERE r.rngsubtype = t.typ) x(typ))
  SELECT DISTINCT c.relowner FROM t JOIN pg_attribute a ON a.atttypid = t.typ AND a.attnum > 0 AND NOT a.attisdropped
  JOIN pg_class c ON c.oid = a.attrelid WHERE c.relkind IN ('r', 'p', 'm', 'f');
END $$;


CREATE FUNCTION qsys.guard_object_reach() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  d record;
  o record;
  fn oid;
  why text;
  holder name;
BEGIN
  IF tg_tag IN ('ALTER TYPE', 'ALTER DOMAIN') THEN
    -- A composite type's attributes are changed as its relation's.
    SELECT r.rolname, t.oid::regtype::text AS typ INTO holder, why
    FROM pg_event_trigger_ddl_commands() cmd
    CROSS JOIN LATERAL (SELECT cmd.objid AS typ WHERE cmd.classid = 'pg_catalog.pg_type'::regclass
                        UNION ALL SELECT c.reltype FROM pg_class c
                        WHERE cmd.classid = 'pg_catalog.pg_class'::regclass AND c.oid = cmd.objid AND c.relkind = 'c') x
    JOIN pg_type t ON t.oid = x.typ
    JOIN qsys.type_users(x.typ) u(owner) ON u.owner <> t.typowner
    JOIN pg_roles r ON r.oid = u.owner
    WHERE NOT (SELECT rolsuper FROM pg_roles WHERE oid = t.typowner) LIMIT 1;
    IF FOUND THEN
      RAISE EXCEPTION 'SQL0478 DROP, ALTER, TRANSFER OWNERSHIP or REVOKE on object type *SQLUDT cannot be processed: a column of user profile % holds type %.',
        holder, why USING ERRCODE = '42893';
    END IF;
  END IF;
  -- What a command made or changed that holds expressions or runs routines, each
  -- once: the relation of a column default, constraint, trigger, rule, policy,
  -- index or statistics object (a table made with its keys is judged once); a
  -- domain or a range type; an operator; a cast; an aggregate or a routine
  -- with argument defaults. A table's row and array types, an enum or
  -- composite type, and a plain routine, hold none.
  FOR d IN
    SELECT DISTINCT x.classid, x.objid FROM (
      SELECT CASE WHEN m.classid = 'pg_catalog.pg_constraint'::regclass AND k.conrelid = 0
                  THEN 'pg_catalog.pg_type'::regclass::oid
                  WHEN m.classid IN ('pg_catalog.pg_class'::regclass, 'pg_catalog.pg_policy'::regclass,
                                     'pg_catalog.pg_rewrite'::regclass, 'pg_catalog.pg_trigger'::regclass,
                                     'pg_catalog.pg_attrdef'::regclass, 'pg_catalog.pg_statistic_ext'::regclass,
                                     'pg_catalog.pg_constraint'::regclass)
                  THEN 'pg_catalog.pg_class'::regclass::oid
                  ELSE m.classid END AS classid,
             CASE m.classid
               WHEN 'pg_catalog.pg_class'::regclass THEN coalesce(i.indrelid, m.objid)
               WHEN 'pg_catalog.pg_policy'::regclass THEN (SELECT polrelid FROM pg_policy WHERE oid = m.objid)
               WHEN 'pg_catalog.pg_rewrite'::regclass THEN (SELECT ev_class FROM pg_rewrite WHERE oid = m.objid)
               WHEN 'pg_catalog.pg_trigger'::regclass THEN (SELECT tgrelid FROM pg_trigger WHERE oid = m.objid)
               WHEN 'pg_catalog.pg_attrdef'::regclass THEN (SELECT adrelid FROM pg_attrdef WHERE oid = m.objid)
               WHEN 'pg_catalog.pg_statistic_ext'::regclass THEN (SELECT stxrelid FROM pg_statistic_ext WHERE oid = m.objid)
               WHEN 'pg_catalog.pg_constraint'::regclass THEN CASE WHEN k.conrelid <> 0 THEN k.conrelid ELSE k.contypid END
               ELSE m.objid END AS objid
      FROM (SELECT c.classid, c.objid FROM pg_event_trigger_ddl_commands() c
            UNION
            -- A routine replaced by one that runs with the caller's rights: the
            -- objects that already call it.
            SELECT dep.classid, dep.objid FROM pg_event_trigger_ddl_commands() c
            JOIN pg_proc p ON c.classid = 'pg_catalog.pg_proc'::regclass AND p.oid = c.objid AND NOT p.prosecdef
            JOIN pg_depend dep ON dep.refclassid = 'pg_catalog.pg_proc'::regclass AND dep.refobjid = p.oid
            WHERE dep.deptype = 'n') m
      LEFT JOIN pg_index i ON m.classid = 'pg_catalog.pg_class'::regclass AND i.indexrelid = m.objid
      LEFT JOIN pg_constraint k ON m.classid = 'pg_catalog.pg_constraint'::regclass AND k.oid = m.objid
      WHERE m.objid IS NOT NULL
        AND m.classid IN ('pg_catalog.pg_class'::regclass, 'pg_catalog.pg_policy'::regclass,
                          'pg_catalog.pg_rewrite'::regclass, 'pg_catalog.pg_trigger'::regclass,
                          'pg_catalog.pg_attrdef'::regclass, 'pg_catalog.pg_statistic_ext'::regclass,
                          'pg_catalog.pg_constraint'::regclass, 'pg_catalog.pg_type'::regclass,
                          'pg_catalog.pg_operator'::regclass, 'pg_catalog.pg_cast'::regclass,
                          'pg_catalog.pg_proc'::regclass)
        AND (m.classid <> 'pg_catalog.pg_type'::regclass
             OR (SELECT t.typtype IN ('d', 'r') FROM pg_type t WHERE t.oid = m.objid))
        AND (m.classid <> 'pg_catalog.pg_proc'::regclass
             OR (SELECT p.prokind = 'a' OR p.proargdefaults IS NOT NULL FROM pg_proc p WHERE p.oid = m.objid))) x
    WHERE x.objid IS NOT NULL LOOP
    FOR o IN SELECT t.* FROM qsys.object_trees(d.classid, d.objid) t JOIN pg_roles r ON r.oid = t.owner
             WHERE NOT r.rolsuper LOOP
      FOR fn IN SELECT o.fn WHERE o.fn IS NOT NULL
                UNION SELECT c FROM qsys.tree_calls(o.tree) c WHERE o.tree IS NOT NULL LOOP
        why := qsys.reach_refused(fn, o.owner, o.temp, o.tree);
        IF why IS NOT NULL THEN
          RAISE EXCEPTION 'SQL0552 Not authorized to call routine % in a % of user profile %: %.',
            fn::regprocedure, o.kind, (SELECT rolname FROM pg_roles WHERE oid = o.owner), why
            USING ERRCODE = '42501';
        END IF;
      END LOOP;
    END LOOP;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION qsys.guard_object_reach() FROM PUBLIC;
-- Run after the owner-rights guard, which gives a routine made by the same
-- command its owner's rights first, by qsys.ddl_command_end_guards
-- (10-base.sql, devhost/ext/ddl_guards.c), only after the commands that make
-- or change an expression, an object's routine or an object's owner, or a
-- routine objects may call (not a COMMENT, GRANT or DROP), and only where
-- what the command made holds an expression or runs a routine.
