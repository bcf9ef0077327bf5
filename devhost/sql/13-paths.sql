-- The job's path as the front end holds it (PostgreSQL's search_path): the
-- default schema first (CURRENT SCHEMA, where unqualified tables are found and
-- made), then the SQL path, where the host finds unqualified functions,
-- procedures and types, ending with the tail every path here ends with
-- (qsys.path_tail: SYSIBM before pg_catalog, its date and time arithmetic,
-- 14-datetime.sql, is the host's; the job's pg_temp named last, so that no
-- QTEMP file is taken for a type). The default schema is written again in the
-- path where the path names it too: SET SCHEMA replaces the first name only,
-- and a library the path names must stay on it when the schema moves on.
-- A job starts with its user's own library as both (10-base.sql).
-- The names of a path as PostgreSQL reads them: a delimited name as written,
-- an ordinary one folded, "$user" kept as the word.
CREATE FUNCTION qsys.path_names(p_path text) RETURNS text[]
  LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(pg_catalog.array_agg(
           CASE WHEN pg_catalog.left(m.part[1], 1) OPERATOR(pg_catalog.=) '"'
                THEN pg_catalog.replace(pg_catalog.substr(m.part[1], 2, pg_catalog.length(m.part[1]) OPERATOR(pg_catalog.-) 2),
                                        '""', '"')
                ELSE pg_catalog.lower(m.part[1]) END ORDER BY m.n), ARRAY[]::pg_catalog.text[])
  FROM pg_catalog.regexp_matches(p_path, '("(?:[^"]|"")*"|[^,[:space:]]+)', 'g') WITH ORDINALITY AS m(part, n) $$;

-- The path text of a default schema and an SQL path: each name of the path
-- once, then the tail's names it lacks.
CREATE FUNCTION qsys.job_path(p_schema text, p_path text[]) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
  SELECT pg_catalog.quote_ident(p_schema) OPERATOR(pg_catalog.||) coalesce(
           (SELECT pg_catalog.string_agg(', ' OPERATOR(pg_catalog.||) pg_catalog.quote_ident(d.s), '' ORDER BY d.n)
            FROM (SELECT u.s, pg_catalog.min(u.n) AS n
                  FROM pg_catalog.unnest(p_path OPERATOR(pg_catalog.||) qsys.path_tail()) WITH ORDINALITY AS u(s, n)
                  WHERE u.s IS NOT NULL GROUP BY u.s) d), '') $$;

-- SET SCHEMA: the path p_path (the job's) with the library p_schema (None:
-- the user's own) as its default schema, its SQL path as it was. The front
-- end sets it (pg_catalog.set_config) in the caller's own statement.
CREATE FUNCTION qsys.schema_path(p_schema text, p_path text) RETURNS text
  LANGUAGE sql STABLE AS $$
  SELECT qsys.job_path(coalesce(p_schema, pg_catalog.lower(session_user::pg_catalog.text)),
                       (qsys.path_names(p_path))[2:]) $$;
GRANT EXECUTE ON FUNCTION qsys.path_names(text), qsys.job_path(text, text[]), qsys.schema_path(text, text) TO PUBLIC;

-- SET PATH: the schemas named, after the default schema, which stays.
-- It runs in the caller's path (a path of its own would be put back when it
-- returns), so every call it makes and every type it declares names
-- pg_catalog: a function planted in a library on the caller's path must not be
-- what it runs, and the user's own table TEXT not the type of its variables.
CREATE FUNCTION qsys.set_path(names text[]) RETURNS text
  LANGUAGE plpgsql AS $$
BEGIN
  RETURN pg_catalog.set_config('search_path',
    qsys.job_path(coalesce((qsys.path_names(pg_catalog.current_setting('search_path')))[1],
                           pg_catalog.lower(session_user::pg_catalog.text)), names), false);
END $$;

-- CURRENT PATH (sysibm.db2_current_path) is in 21-catalog-views.sql, beside a
-- routine's SQL path, in the one form the host gives both.
GRANT EXECUTE ON FUNCTION qsys.set_path(text[]) TO PUBLIC;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
