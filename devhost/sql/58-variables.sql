-- DB2 global variables (CREATE VARIABLE), as the front end sends them
-- (devhost/rewrite/variables.py). A variable is a function in its library,
-- named as the variable and made with the creating user's rights, so only a
-- user who may create in that library can make one there, and no one can put
-- a variable where another user's name lookup finds it:
--   L.V(global_variable => 'get')                   its value in this session
--   L.V(global_variable => 'set', value => e::text) assigns e (the variable's
--                                                   type and length checked)
--   L.V(global_variable => 'default')               assigns its default again
-- The value is the session's own, as on the host: it lives in a setting of
-- the session (qsys.gv_<key>, "N" for NULL, "V" and the value's text
-- otherwise); the default is evaluated at the session's first reference.
-- Each variable has a key of its own, so a replaced variable starts afresh.

CREATE FUNCTION qsys.create_variable(p_lib text, p_name text, p_type text, p_default text, p_replace boolean,
                                     p_path text[])
RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  setting text := 'qsys.gv_' || md5(random()::text || clock_timestamp()::text);
  body text;
BEGIN
  -- The type is the statement's own text, checked by the front end to be a
  -- type name with its length, precision or scale; nothing else is spliced.
  IF p_type !~ '^[A-Za-z_][A-Za-z0-9_. ]*(\(\s*[0-9]+\s*(,\s*[0-9]+\s*)?\))?[A-Za-z ]*$' THEN
    PERFORM qsys.host_error('42601', format('SQL0104 Token %s was not valid. This host takes a built-in type '
                                           'for a global variable.', upper(p_type)));
  END IF;
  IF p_replace THEN
    EXECUTE format('DROP FUNCTION IF EXISTS %I.%I(text, text)', p_lib, p_name);
  ELSIF to_regprocedure(format('%I.%I(text, text)', p_lib, p_name)) IS NOT NULL THEN
    PERFORM qsys.host_error('42710', format('SQL0601 %s in %s type *SRVPGM already exists.',
                                           qsys.variable_host_name(p_name), qsys.variable_host_name(p_lib)));
  END IF;
  body := format($body$
DECLARE
  v text := pg_catalog.current_setting(%1$L, true);
  r %2$s;
BEGIN
  IF global_variable = 'set' THEN
    r := value;
  ELSIF global_variable = 'default' OR v IS NULL OR v = '' THEN
    r := (%3$s);
  ELSIF v = 'N' THEN
    RETURN NULL;
  ELSE
    RETURN pg_catalog.substr(v, 2);
  END IF;
  PERFORM pg_catalog.set_config(%1$L, CASE WHEN r IS NULL THEN 'N' ELSE 'V' || r::text END, false);
  RETURN r;
END $body$, setting, p_type, coalesce(p_default, 'NULL'));
  -- The default is read with the path of the session that creates the
  -- variable (p_path, its schemas as the caller's statement gives them), as
  -- the host resolves its names at CREATE.
  EXECUTE format('CREATE FUNCTION %I.%I(global_variable text DEFAULT ''get'', value text DEFAULT NULL) '
                 'RETURNS %s LANGUAGE plpgsql VOLATILE SET search_path = %s AS %L',
                 p_lib, p_name, p_type,
                 coalesce((SELECT string_agg(quote_ident(s), ', ') FROM unnest(p_path) AS s), 'pg_catalog'), body);
  EXECUTE format('COMMENT ON FUNCTION %I.%I(text, text) IS %L', p_lib, p_name, 'global variable');
END $$;

-- The value a SET gives a variable, as the text the variable's function reads
-- into its type: a REAL's or a DOUBLE's own value, any other value's text
-- (ext/db2_numbers.c).
CREATE FUNCTION sysibm.db2_variable_value(x "any") RETURNS text
  LANGUAGE c IMMUTABLE STRICT PARALLEL SAFE AS :'ext_lib', 'db2_variable_value';
GRANT EXECUTE ON FUNCTION sysibm.db2_variable_value("any") TO PUBLIC;

-- DROP VARIABLE: the variable's function, or SQL0204 as the host answers.
CREATE FUNCTION qsys.drop_variable(p_lib text, p_name text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF to_regprocedure(format('%I.%I(text, text)', p_lib, p_name)) IS NULL THEN
    PERFORM qsys.host_error('42704', format('SQL0204 %s in %s type *SRVPGM not found.',
                                           qsys.variable_host_name(p_name), qsys.variable_host_name(p_lib)));
  END IF;
  EXECUTE format('DROP FUNCTION %I.%I(text, text)', p_lib, p_name);
END $$;

-- A name as the host's messages give it: an ordinary one in upper case.
CREATE FUNCTION qsys.variable_host_name(p_name text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT CASE WHEN p_name = lower(p_name) THEN upper(p_name) ELSE p_name END $$;

GRANT EXECUTE ON FUNCTION qsys.create_variable(text, text, text, text, boolean, text[]), qsys.drop_variable(text, text),
  qsys.variable_host_name(text) TO :"users";

-- SELECT ... FROM FINAL TABLE (INSERT ...), NEW TABLE (UPDATE ...), OLD TABLE
-- (DELETE ...): the data-change statement (with RETURNING *) run as the
-- caller, its rows given back as the table's row type (p_row, a NULL of it),
-- in the order the statement returns them. A query may read a function's rows
-- where it may not hold a data-changing WITH (a cursor's, as the ODBC driver
-- declares one for each query). The statement's names are found with the
-- caller's path (p_path), as the statement names them.
CREATE FUNCTION qsys.data_change(p_statement text, p_row anyelement, p_path text) RETURNS SETOF anyelement
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('search_path', p_path, true);
  RETURN QUERY EXECUTE p_statement;
END $$;
GRANT EXECUTE ON FUNCTION qsys.data_change(text, anyelement, text) TO :"users";
