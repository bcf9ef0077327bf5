-- The optimizer's debug messages. With message debug on for the job (STRDBG, or
-- MESSAGES_DEBUG *YES in the QAQQINI of the job's query options library QTEMP)
-- every query the job runs on files of the libraries leaves in its job log:
--   CPI4329 arrival sequence (table scan) of a file, data the file name;
--   CPI4321 an access path (sort or hash) built over a file;
--   CPI432E selection fields compared after mapping them to other attributes;
--   CPI4323 the access plan rebuilt (one per query, last).
-- The dialect front end calls qsys.optimizer_debug(query text) after each query
-- of a connection that has spoken of STRDBG or MESSAGES_DEBUG; it never fails.

CREATE FUNCTION qsys.message_debug() RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, qsysjob AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM qsysjob.jobattr WHERE job = pg_backend_pid() AND attr = 'DEBUG' AND value = '*YES') THEN
    RETURN true;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM qsysjob.jobattr WHERE job = pg_backend_pid() AND attr = 'QRYOPTLIB' AND value = 'QTEMP')
     OR to_regclass('pg_temp.qt_qaqqini') IS NULL THEN
    RETURN false;
  END IF;
  RETURN EXISTS (SELECT 1 FROM pg_temp.qt_qaqqini
                 WHERE upper(trim(qqparm)) = 'MESSAGES_DEBUG' AND upper(trim(qqval)) = '*YES');
END $$;

CREATE FUNCTION qsys.optimizer_debug(p_query text) RETURNS integer
LANGUAGE plpgsql SET search_path = pg_catalog, qsys, qsysjob AS $$
#variable_conflict use_variable
DECLARE
  plan jsonb;
  node jsonb;
  rel text;
  schema text;
  cond text;
  files integer := 0;
  written integer := 0;
  mapped boolean := false;
BEGIN
  IF NOT qsys.message_debug() THEN
    RETURN 0;
  END IF;
  BEGIN
    -- Parameter markers have no value here; the plan's shape does not need one.
    EXECUTE 'EXPLAIN (FORMAT JSON, VERBOSE) ' || regexp_replace(p_query, '\$[0-9]+', 'NULL', 'g') INTO plan;
  EXCEPTION WHEN OTHERS THEN
    RETURN 0;
  END;
  FOR node IN SELECT n FROM jsonb_path_query(plan, 'strict $.**') n
              WHERE jsonb_typeof(n) = 'object' AND n ? 'Node Type' LOOP
    IF node ? 'Relation Name' THEN
      rel := node ->> 'Relation Name';
      schema := node ->> 'Schema';
    ELSE
      SELECT x ->> 'Relation Name', x ->> 'Schema' INTO rel, schema
      FROM jsonb_path_query(node, 'strict $.**') x
      WHERE jsonb_typeof(x) = 'object' AND x ? 'Relation Name' LIMIT 1;
    END IF;
    IF rel IS NULL OR NOT qsys.is_user_lib(schema) THEN
      CONTINUE;
    END IF;
    IF node ->> 'Node Type' = 'Seq Scan' THEN
      files := files + 1;
      PERFORM qsys.log_message('CPI4329', '*INFO', 0,
        format('Arrival sequence access was used for file %s.', upper(rel)), NULL, upper(rel));
    ELSIF node ->> 'Node Type' IN ('Index Scan', 'Index Only Scan', 'Bitmap Heap Scan') THEN
      files := files + 1;
    ELSIF node ->> 'Node Type' IN ('Sort', 'Hash') THEN
      PERFORM qsys.log_message('CPI4321', '*INFO', 0,
        format('Access path built for file %s.', upper(rel)), NULL,
        format('Access path built for file %s.', upper(rel)));
    END IF;
    cond := concat_ws(' ', node ->> 'Filter', node ->> 'Index Cond', node ->> 'Hash Cond', node ->> 'Join Filter',
                      node ->> 'Recheck Cond');
    IF cond ~ '\([a-z_][a-z0-9_.$#@]*\)::(numeric|double precision|real|bigint)' THEN
      mapped := true;
    END IF;
  END LOOP;
  IF files = 0 THEN
    RETURN 0;
  END IF;
  IF mapped THEN
    PERFORM qsys.log_message('CPI432E', '*INFO', 0, 'Selection fields mapped to different attributes.', NULL, '');
  END IF;
  PERFORM qsys.log_message('CPI4323', '*INFO', 0, 'The query access plan has been rebuilt.', NULL,
    'The query access plan has been rebuilt.');
  SELECT count(*) INTO written FROM qsysjob.joblog WHERE job = pg_backend_pid();
  RETURN written;
EXCEPTION WHEN OTHERS THEN
  RETURN 0;
END $$;

GRANT EXECUTE ON FUNCTION qsys.message_debug(), qsys.optimizer_debug(text) TO :"users";
