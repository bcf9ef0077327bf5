-- The host catalog, continued from 20-catalog.sql: the QSYS cross-reference files
-- and the QSYS2 SQL catalog views. Loaded as superuser right after it.

-- QSYS cross-reference files ------------------------------------------------
-- The file lists (QADBXLFI and its subsets, SYSTABLES, SYSCOLUMNS) are plain
-- views, so that a query for one library or file reads only its rows: the
-- library and file name conditions reach pg_namespace and pg_class.
-- The files of keys and dependents are computed set-based for every user
-- library at once (joins by oid, no per-row subqueries) and read through a
-- function that keeps its rows for the query. The program joins these files by
-- system names, which the planner cannot estimate (computed names): it would
-- expect one row and repeat the whole inner view for every outer row. A
-- function result is computed once per query whatever the plan, and its row
-- count estimate favours hash joins.

-- Field count and record length of a file: one index scan of its fields.
-- An SQL function of one query, so that the planner inlines it (its body is
-- bound to what it names by sql/98-secure-paths.sql).
CREATE FUNCTION qsys.file_size(base oid) RETURNS TABLE (nfields smallint, reclen integer)
  LANGUAGE sql STABLE AS $$
    SELECT count(*)::smallint, coalesce(sum(qsys.db2_storage(qsys.db2_base(a.atttypid), a.atttypmod)), 0)::integer
    FROM pg_attribute a WHERE a.attrelid = base AND a.attnum > 0 AND NOT a.attisdropped $$;

CREATE VIEW qsys.xlfi_set AS
SELECT f.sysname::char(10) AS dbxfil, f.lib::char(10) AS dbxlib,
       f.name::varchar(128) AS dbxlfi,
       left(coalesce(f.text, ''), 50)::char(50) AS dbxtxt,
       z.nfields AS dbxnfl,
       z.reclen AS dbxrdl,
       f.attr AS dbxatr, f.dtyp AS dbxtyp, f.upd AS dbxupd,
       f.changed AS dbxats, f.nkeys AS dbxnkf,
       f.owner::char(10) AS dbxown, 'Y'::char(1) AS dbxrel, f.unq AS dbxunq,
       f.remark AS dbxrem, f.reloid, f.relkind
FROM qsys.files f
CROSS JOIN LATERAL qsys.file_size(f.baseoid) z;

-- Dependents of a file: its indexes and logical files ('I') and the views over it ('V').
CREATE VIEW qsys.ldep_set AS
SELECT bf.sysname::char(10) AS dbffil, bf.lib::char(10) AS dbflib,
       f.sysname::char(10) AS dbffdp, f.lib::char(10) AS dbfldp,
       bf.sysname::char(10) AS dbfrdp, 'I'::char(1) AS dbftdp
FROM qsys.files f JOIN qsys.files bf ON bf.reloid = f.baseoid
WHERE f.relkind = 'i'
UNION ALL
SELECT DISTINCT bf.sysname::char(10), bf.lib::char(10), vf.sysname::char(10), vf.lib::char(10),
       vf.sysname::char(10), 'V'::char(1)
FROM pg_depend d
JOIN pg_rewrite r ON d.classid = 'pg_rewrite'::regclass AND d.objid = r.oid
JOIN qsys.files vf ON vf.reloid = r.ev_class
JOIN qsys.files bf ON bf.reloid = d.refobjid AND d.refclassid = 'pg_class'::regclass
WHERE bf.reloid <> vf.reloid AND bf.relkind IN ('r', 'p', 'v', 'm');

CREATE VIEW qsys.katr_set AS
SELECT sysname::char(10) AS dbkfil, lib::char(10) AS dbklib, fmt::char(10) AS dbkfmt,
       syscolname::char(10) AS dbkfld, pos::smallint AS dbkpos, ord AS dbkord
FROM qsys.keyfields;

CREATE VIEW qsys.iatr_set AS
SELECT sysname::char(10) AS dbifil, lib::char(10) AS dbilib, fmt::char(10) AS dbifmt,
       syscolname::char(10) AS dbifld, colname::varchar(128) AS dbilfl,
       qsys.db2_typecode(typid) AS dbityp,
       left(coalesce(label, ''), 50)::char(50) AS dbitxt,
       qsys.db2_charlen(typid, typmod) AS dbicln,
       CASE WHEN qsys.db2_charlen(typid, typmod) IS NULL THEN qsys.db2_precision(typid, typmod) END AS dbinln,
       qsys.db2_scale(typid, typmod) AS dbinsc,
       pos::smallint AS dbipos,
       qsys.db2_storage(typid, typmod) AS dbifln
FROM qsys.fields;

-- PL/pgSQL so that the planner never inlines them.
CREATE FUNCTION qsys.ldep_rows() RETURNS SETOF qsys.ldep_set
  LANGUAGE plpgsql STABLE ROWS 100000 AS $$ BEGIN RETURN QUERY SELECT * FROM qsys.ldep_set; END $$;
CREATE FUNCTION qsys.katr_rows() RETURNS SETOF qsys.katr_set
  LANGUAGE plpgsql STABLE ROWS 100000 AS $$ BEGIN RETURN QUERY SELECT * FROM qsys.katr_set; END $$;
CREATE FUNCTION qsys.iatr_rows() RETURNS SETOF qsys.iatr_set
  LANGUAGE plpgsql STABLE ROWS 100000 AS $$ BEGIN RETURN QUERY SELECT * FROM qsys.iatr_set; END $$;

-- View texts only for the rows asked for: pg_get_viewdef opens the view, and
-- another session may be dropping a view in some other library meanwhile.
CREATE VIEW qsys.qadbxlfi AS
SELECT x.dbxfil, x.dbxlib, x.dbxlfi, x.dbxtxt, x.dbxnfl, x.dbxrdl, x.dbxatr, x.dbxtyp, x.dbxupd, x.dbxats,
       x.dbxnkf, x.dbxown, x.dbxrel, x.dbxunq,
       CASE WHEN x.relkind IN ('v', 'm') THEN qsys.view_text(x.reloid) END AS dbxdfn,
       x.dbxrem
FROM qsys.xlfi_set x;

CREATE VIEW qsys.qadbxfil AS
SELECT dbxfil, dbxlib, dbxlfi, dbxtxt, dbxatr, dbxtyp, dbxnfl, dbxrdl, dbxnkf, dbxown, dbxrel, dbxunq
FROM qsys.qadbxlfi;

CREATE VIEW qsys.qadbxatr AS
SELECT dbxfil, dbxlib, dbxlfi, dbxtxt, dbxrem, dbxatr, dbxtyp
FROM qsys.qadbxlfi;

CREATE VIEW qsys.qadbldep AS SELECT * FROM qsys.ldep_rows();
CREATE VIEW qsys.qadbkatr AS SELECT * FROM qsys.katr_rows();
CREATE VIEW qsys.qadbiatr AS SELECT * FROM qsys.iatr_rows();

CREATE VIEW qsys.qadbilfi AS
SELECT lib::char(10) AS dbilib, name::varchar(128) AS dbilfi, sysname::char(10) AS dbifil,
       colname::varchar(128) AS dbilfl,
       left(coalesce(label, ''), 50)::char(50) AS dbitxt,
       syscolname::char(10) AS dbifld, pos::smallint AS dbipos,
       qsys.db2_typecode(typid) AS dbityp, qsys.db2_storage(typid, typmod) AS dbifln
FROM qsys.fields;

-- QSYS2 SQL catalog ---------------------------------------------------------

CREATE VIEW qsys2.systables AS
SELECT f.name::varchar(128) AS table_name,
       f.owner::varchar(128) AS table_owner,
       CASE f.attr WHEN 'TB' THEN 'T' WHEN 'PF' THEN 'P' WHEN 'VW' THEN 'V' WHEN 'LF' THEN 'L' END::char(1)
         AS table_type,
       z.nfields::integer AS column_count,
       z.reclen AS row_length,
       left(f.text, 50)::varchar(50) AS table_text,
       f.remark::varchar(2000) AS long_comment,
       f.lib::varchar(128) AS table_schema,
       f.sysname::char(10) AS system_table_name,
       f.lib::char(10) AS system_table_schema,
       f.dtyp AS file_type,
       CASE WHEN f.upd = 'Y' THEN 'YES' ELSE 'NO' END::varchar(3) AS is_insertable_into,
       f.changed AS last_altered_timestamp
FROM qsys.files f
CROSS JOIN LATERAL qsys.file_size(f.baseoid) z
WHERE f.attr <> 'IX';

CREATE VIEW qsys2.syscolumns AS
SELECT x.colname::varchar(128) AS column_name,
       x.name::varchar(128) AS table_name,
       x.owner::varchar(128) AS table_owner,
       x.pos AS ordinal_position,
       qsys.db2_type(x.decltypid)::varchar(8) AS data_type,
       -- A DECFLOAT's length is its bytes, 16 or 8 for 34 or 16 digits, and it has no scale.
       CASE x.decltypid WHEN 'sysibm.decfloat'::regtype THEN 16 WHEN 'sysibm.decfloat16'::regtype THEN 8
                        ELSE qsys.db2_length(x.typid, x.typmod) END AS length,
       CASE WHEN x.decltypid NOT IN ('sysibm.decfloat'::regtype, 'sysibm.decfloat16'::regtype)
            THEN qsys.db2_scale(x.typid, x.typmod) END AS numeric_scale,
       CASE WHEN x.nullable THEN 'Y' ELSE 'N' END::char(1) AS is_nullable,
       CASE WHEN x.upd = 'Y' THEN 'Y' ELSE 'N' END::char(1) AS is_updatable,
       x.text::varchar(2000) AS long_comment,
       CASE WHEN x.hasdef THEN 'Y' ELSE 'N' END::char(1) AS has_default,
       left(coalesce(x.heading, x.text, x.colname), 60)::varchar(60) AS column_heading,
       CASE x.decltypid WHEN 'sysibm.decfloat'::regtype THEN 16 WHEN 'sysibm.decfloat16'::regtype THEN 8
                        ELSE qsys.db2_storage(x.typid, x.typmod) END AS storage,
       CASE x.decltypid WHEN 'sysibm.decfloat'::regtype THEN 34 WHEN 'sysibm.decfloat16'::regtype THEN 16
                        ELSE qsys.db2_precision(x.typid, x.typmod) END AS numeric_precision,
       -- Binary strings have no code page (65535), graphic ones are UTF-16 (1200).
       CASE WHEN x.typid = 'bytea'::regtype THEN 65535
            WHEN x.decltypid IN ('sysibm.graphic'::regtype, 'sysibm.vargraphic'::regtype, 'sysibm.dbclob'::regtype)
            THEN 1200 WHEN qsys.db2_charlen(x.typid, x.typmod) IS NOT NULL THEN 37 END AS ccsid,
       x.lib::varchar(128) AS table_schema,
       pg_get_expr(ad.adbin, ad.adrelid) AS column_default,
       qsys.db2_charlen(x.typid, x.typmod) AS character_maximum_length,
       qsys.db2_charlen(x.typid, x.typmod) AS character_octet_length,
       CASE WHEN qsys.db2_precision(x.typid, x.typmod) IS NOT NULL THEN 10 END AS numeric_precision_radix,
       -- The fraction digits a value keeps: none for a DATE or TIME, the
       -- declared ones (6 unless given) for a TIMESTAMP.
       CASE WHEN x.typid IN ('date'::regtype, 'time'::regtype) THEN 0
            WHEN x.typid = 'timestamp'::regtype THEN coalesce(nullif(x.typmod, -1), 6) END AS datetime_precision,
       -- A column's text is what LABEL ON ... TEXT IS gave it; COMMENT ON fills
       -- LONG_COMMENT alone (IBM's SQL reference, "LABEL" and "COMMENT").
       left(x.label, 50)::varchar(50) AS column_text,
       x.syscolname::char(10) AS system_column_name,
       x.sysname::char(10) AS system_table_name,
       x.lib::char(10) AS system_table_schema,
       'NO'::varchar(3) AS is_identity
FROM qsys.fields x
LEFT JOIN pg_attrdef ad ON ad.adrelid = x.baseoid AND ad.adnum = x.pos
WHERE x.attr <> 'IX';

-- A parameter's type in SYSPARMS: the one its CREATE declared where PostgreSQL
-- keeps it under another (NUMERIC and GRAPHIC types become numeric and varchar).
-- CHAR and VARCHAR FOR BIT DATA are binary strings here (bytea), CHAR and
-- VARCHAR of CCSID 65535 on the host.
CREATE FUNCTION qsys.db2_parm_type(t oid, declared text) RETURNS text
  LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN declared IN ('NUMERIC', 'GRAPHIC', 'VARGRAPHIC', 'DBCLOB', 'BINARY', 'VARBINARY', 'DECFLOAT',
                                  'ROWID') THEN declared
                WHEN declared IN ('CHAR', 'VARCHAR') AND t = 'bytea'::regtype THEN declared
                ELSE qsys.db2_type(t) END $$;
-- A parameter's CCSID in SYSPARMS, which the host gives of character,
-- graphic and date and time strings (IBM's SYSPARMS): CHAR and VARCHAR FOR BIT
-- DATA none (65535), graphic ones UTF-16 (1200), the others 37.
CREATE FUNCTION qsys.db2_parm_ccsid(t oid, declared text) RETURNS integer
  LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN t = 'bytea'::regtype AND declared IN ('CHAR', 'VARCHAR') THEN 65535
                WHEN declared IN ('GRAPHIC', 'VARGRAPHIC', 'DBCLOB') THEN 1200
                WHEN t IN ('bpchar'::regtype, 'varchar'::regtype, 'text'::regtype, 'date'::regtype, 'time'::regtype,
                           'timestamp'::regtype) THEN 37 END $$;

-- A path as the host gives it (CURRENT PATH, SYSROUTINES' SQL_PATH,
-- SYSCAT.ROUTINES' FUNC_PATH): each library delimited, in the host's name
-- (qsys.host_name: OMBRIX, "Mixed", the delimited "lower" as lower),
-- separated by commas. PostgreSQL's own schemas and the job's temporary one
-- are none of the host's libraries. A library named twice (the default
-- schema the job's path also names, 13-paths.sql) is given once, where first.
-- (PL/pgSQL, whose plan is kept: as SQL, with an aggregate no caller could
-- inline, it was planned anew at every call, some 0.15 ms of every CREATE
-- FUNCTION, whose path the owner-rights guard keeps.)
CREATE FUNCTION qsys.host_path(p_schemas text[]) RETURNS varchar(3483)
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT string_agg('"' || replace(qsys.host_name(c.s), '"', '""') || '"', ',' ORDER BY c.n)
          FROM (SELECT u.s, min(u.n) FROM unnest(p_schemas) WITH ORDINALITY AS u(s, n) GROUP BY u.s) AS c(s, n)
          WHERE c.s NOT IN ('pg_catalog', 'pg_temp', 'qtemp', 'information_schema')
            AND c.s !~ '^pg_(toast_)?temp_');
END $$;

CREATE FUNCTION sysibm.db2_current_path() RETURNS text
  LANGUAGE sql STABLE AS $$ SELECT qsys.host_path(current_schemas(false)::text[]) $$;
GRANT EXECUTE ON FUNCTION sysibm.db2_current_path() TO PUBLIC;

-- A routine's SQL path: the search_path a user's routine runs with (the path
-- it was made in, qsys.guard_owner_rights), as PostgreSQL reads it: "$user"
-- the owner's schema, a delimited name as written, an ordinary one folded, a
-- schema that does not exist left out.
CREATE FUNCTION qsys.routine_path(p_config text[], p_owner oid) RETURNS varchar(3483)
LANGUAGE sql STABLE AS $$
  SELECT qsys.host_path(array_agg(s.name ORDER BY s.n))
  FROM (SELECT substr(c, 13) AS setting FROM unnest(p_config) c WHERE c LIKE 'search\_path=%' LIMIT 1) p
  CROSS JOIN LATERAL regexp_matches(p.setting, '("(?:[^"]|"")*"|[^,[:space:]]+)', 'g') WITH ORDINALITY AS m(part, n)
  CROSS JOIN LATERAL (SELECT m.n, CASE WHEN m.part[1] = '"$user"' OR m.part[1] = '$user' THEN pg_get_userbyid(p_owner)::text
                                       WHEN m.part[1] LIKE '"%' THEN replace(substr(m.part[1], 2, length(m.part[1]) - 2), '""', '"')
                                       ELSE lower(m.part[1]) END AS name) s
  WHERE EXISTS (SELECT 1 FROM pg_namespace x WHERE x.nspname = s.name) $$;

-- The SQL path of routines worked out from their setting, kept for the
-- catalog views (qsys.routine_paths, 10-base.sql): for what the owner-rights
-- guard does not give a path itself (a routine's own SET search_path, a path
-- that names "$user", a routine that runs with its caller's rights).
CREATE OR REPLACE FUNCTION qsys.note_routine_paths(p_routines oid[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  INSERT INTO qsys.routine_paths AS t (procoid, config, owner, sql_path)
  SELECT p.oid, p.proconfig, p.proowner, qsys.routine_path(p.proconfig, p.proowner)
  FROM pg_proc p WHERE p.oid = ANY (p_routines)
  ON CONFLICT (procoid) DO UPDATE
    SET config = EXCLUDED.config, owner = EXCLUDED.owner, sql_path = EXCLUDED.sql_path $$;
-- The routines the scripts made before it could keep them.
SELECT qsys.note_routine_paths(ARRAY(SELECT p.oid FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang
                                     WHERE l.lanname IN ('sql', 'plpgsql')));

-- Routines. A specific name is the routine name, unless the name is overloaded.
-- (An overload is found through pg_proc's index on the name, per row: a
-- window over all routines would make every look-up read them all. Name,
-- argument types and schema are that index's unique key, so another routine
-- of the name is one of other argument types, which the index itself answers
-- without reading the routine's row.)
-- The host's name of a library is worked out once per library and that of a
-- routine once per routine (OFFSET 0 keeps each where it is computed): the
-- planner would otherwise repeat the whole name rule wherever a column of the
-- views names it, some six times a routine.
-- The clauses the front end's CREATE noted are read once per query: joined
-- as a table, an empty one (every routine made elsewhere) costs the planner
-- nothing to scan again, and it did, a new scan for every routine.
CREATE VIEW qsys.routines AS
WITH rsrc AS MATERIALIZED (
  SELECT s.procoid, s.definition, s.result_sets, s.data_access, s.deterministic FROM qsys.routine_src s)
SELECT p.oid, n.lib, hn.name::varchar(128) AS name,
       CASE WHEN NOT EXISTS (SELECT 1 FROM pg_proc o WHERE o.proname = p.proname
                                AND o.pronamespace = p.pronamespace AND o.proargtypes <> p.proargtypes)
            THEN hn.name
            ELSE qsys.host_name(left(p.proname, 100)) || '_' || p.oid END::varchar(128) AS specific,
       p.prokind, l.lanname,
       upper(pg_get_userbyid(p.proowner))::varchar(128) AS owner,
       p.provolatile, p.proisstrict, p.proretset, p.prorettype, p.prosrc, p.probin,
       -- The path an SQL routine runs with; none where PostgreSQL keeps none
       -- (a routine that runs with its caller's rights and path).
       CASE WHEN l.lanname NOT IN ('sql', 'plpgsql') THEN NULL
            WHEN rp.config IS NOT DISTINCT FROM p.proconfig AND rp.owner = p.proowner THEN rp.sql_path
            ELSE qsys.routine_path(p.proconfig, p.proowner) END AS sql_path,
       -- The body as written where the front end made the routine.
       CASE WHEN l.lanname IN ('sql', 'plpgsql') THEN coalesce(rs.definition, p.prosrc) END AS definition,
       ds.description AS text,
       lb.label AS label,
       coalesce(p.proargmodes, array_fill('i'::"char", ARRAY[p.pronargs])) AS modes,
       -- proargtypes is an oidvector, indexed from 0: re-based to 1 like the modes.
       coalesce(p.proallargtypes, ARRAY(SELECT unnest(p.proargtypes::oid[]))) AS types,
       p.proargnames AS argnames,
       coalesce(dt.created, pg_postmaster_start_time()::timestamp(0)) AS created,
       coalesce(dt.changed, pg_postmaster_start_time()::timestamp(0)) AS changed,
       -- The clauses as the front end's CREATE gave them (null: not made so).
       rs.result_sets AS decl_result_sets, rs.data_access AS decl_access, rs.deterministic AS decl_deterministic,
       k.n_in, k.n_out, k.n_inout, k.n_columns
FROM pg_proc p
-- How many parameters of each mode, from the routine's own row (a function's
-- result columns are none of them), as qsys.routine_parms lists them.
CROSS JOIN LATERAL (
  SELECT CASE WHEN p.proargmodes IS NULL THEN p.pronargs
              ELSE count(*) FILTER (WHERE m.m NOT IN ('o', 'b', 't')) END::integer AS n_in,
         (count(*) FILTER (WHERE m.m IN ('o', 't') AND p.prokind = 'p'))::integer AS n_out,
         (count(*) FILTER (WHERE m.m = 'b'))::integer AS n_inout,
         (count(*) FILTER (WHERE m.m = 't'))::integer AS n_columns
  FROM unnest(p.proargmodes) m(m)) k
JOIN (SELECT n.oid, qsys.host_name(n.nspname)::varchar(128) AS lib FROM pg_namespace n
      WHERE (qsys.is_user_lib(n.nspname) OR n.nspname IN ('qsys', 'qiws')) AND has_schema_privilege(n.oid, 'USAGE')
      OFFSET 0) n ON n.oid = p.pronamespace
JOIN pg_language l ON l.oid = p.prolang
CROSS JOIN LATERAL (SELECT qsys.host_name(p.proname) AS name OFFSET 0) hn
-- Routines no statement noted (made before the stand-in noted them) count as
-- made when the server started, as files do.
LEFT JOIN qsys.def_times dt ON dt.classid = 'pg_proc'::regclass AND dt.objid = p.oid
LEFT JOIN rsrc rs ON rs.procoid = p.oid
LEFT JOIN qsys.routine_paths rp ON rp.procoid = p.oid
LEFT JOIN pg_description ds ON ds.objoid = p.oid AND ds.classoid = 'pg_proc'::regclass AND ds.objsubid = 0
LEFT JOIN qsys.labels lb ON lb.classid = 'pg_proc'::regclass AND lb.objid = p.oid AND lb.objsubid = 0 AND lb.kind = 'T'
WHERE p.prokind IN ('f', 'p')
  AND p.prorettype <> 'trigger'::regtype
  AND p.proname NOT LIKE '\_%';

CREATE VIEW qsys.routine_parms AS
SELECT r.oid, r.lib, r.name, r.specific, r.prokind,
       a.ord::integer AS pos,
       CASE a.mode WHEN 'o' THEN 'OUT' WHEN 'b' THEN 'INOUT' WHEN 't' THEN 'OUT' ELSE 'IN' END AS mode,
       upper(coalesce(r.argnames[a.ord], 'PARM' || a.ord))::varchar(128) AS pname,
       -- A DB2 type's domain (12-types.sql) as the type it stands for; its name is in decltype.
       qsys.db2_base(r.types[a.ord]) AS typid,
       coalesce(pd.length, pa.length) AS length, CASE WHEN pd.procoid IS NULL THEN pa.scale ELSE pd.scale END AS scale,
       pd.type AS decltype,
       -- A table function's result columns are rows of their own (row type
       -- 'C'), after its parameters, as on the host.
       CASE WHEN a.mode = 't' THEN 'C' ELSE 'P' END::char(1) AS row_type
FROM qsys.routines r
CROSS JOIN LATERAL unnest(r.modes) WITH ORDINALITY AS a(mode, ord)
LEFT JOIN qsys.parm_decl pd ON pd.procoid = r.oid AND pd.ordinal = a.ord
LEFT JOIN qsys.parm_attr pa ON pa.lib = r.lib AND pa.routine = r.name AND pa.ordinal = a.ord
WHERE NOT (r.prokind = 'f' AND a.mode = 'o');

CREATE VIEW qsys2.sysparms AS
SELECT p.lib AS specific_schema, p.specific AS specific_name,
       p.pos AS ordinal_position, p.mode::varchar(5) AS parameter_mode,
       p.pname AS parameter_name,
       qsys.db2_parm_type(p.typid, p.decltype)::varchar(128) AS data_type,
       CASE WHEN p.decltype = 'DECFLOAT' THEN NULL WHEN p.typid = 'numeric'::regtype THEN coalesce(p.scale, 5)
            ELSE qsys.db2_scale(p.typid, -1) END AS numeric_scale,
       CASE WHEN p.typid = 'numeric'::regtype THEN coalesce(p.length, 15)
            ELSE qsys.db2_precision(p.typid, -1) END AS numeric_precision,
       CASE WHEN p.typid IN ('bpchar'::regtype, 'varchar'::regtype) THEN coalesce(p.length, 256)
            WHEN p.typid IN ('text'::regtype, 'bytea'::regtype) THEN coalesce(p.length, 1048576) END AS character_maximum_length,
       CASE WHEN p.typid IN ('bpchar'::regtype, 'varchar'::regtype) THEN coalesce(p.length, 256)
            WHEN p.typid IN ('text'::regtype, 'bytea'::regtype) THEN coalesce(p.length, 1048576) END AS character_octet_length,
       qsys.db2_parm_ccsid(p.typid, p.decltype) AS ccsid,
       'YES'::varchar(3) AS is_nullable,
       p.lib AS specific_schema_system,
       p.row_type,
       NULL::varchar(2000) AS long_comment
FROM qsys.routine_parms p
UNION ALL
-- A scalar function's result is a row of its own after the parameters, as on
-- the host: mode OUT, no name, row type 'R' (sizes in qsys.parm_attr under
-- that ordinal).
SELECT r.lib, r.specific, (cardinality(r.modes) + 1)::integer, 'OUT'::varchar(5), NULL::varchar(128),
       qsys.db2_parm_type(rt.t, pd.type)::varchar(128),
       CASE WHEN pd.type = 'DECFLOAT' THEN NULL
            WHEN rt.t = 'numeric'::regtype THEN coalesce(CASE WHEN pd.procoid IS NULL THEN pa.scale ELSE pd.scale END, 5)
            ELSE qsys.db2_scale(rt.t, -1) END,
       CASE WHEN rt.t = 'numeric'::regtype THEN coalesce(pd.length, pa.length, 15)
            ELSE qsys.db2_precision(rt.t, -1) END,
       CASE WHEN rt.t IN ('bpchar'::regtype, 'varchar'::regtype) THEN coalesce(pd.length, pa.length, 256)
            WHEN rt.t IN ('text'::regtype, 'bytea'::regtype) THEN coalesce(pd.length, 1048576) END,
       CASE WHEN rt.t IN ('bpchar'::regtype, 'varchar'::regtype) THEN coalesce(pd.length, pa.length, 256)
            WHEN rt.t IN ('text'::regtype, 'bytea'::regtype) THEN coalesce(pd.length, 1048576) END,
       qsys.db2_parm_ccsid(rt.t, pd.type),
       'YES'::varchar(3), r.lib, 'R'::char(1), NULL::varchar(2000)
FROM qsys.routines r
CROSS JOIN LATERAL (SELECT qsys.db2_base(r.prorettype) AS t) rt
LEFT JOIN qsys.parm_decl pd ON pd.procoid = r.oid AND pd.ordinal = cardinality(r.modes) + 1
LEFT JOIN qsys.parm_attr pa ON pa.lib = r.lib AND pa.routine = r.name AND pa.ordinal = cardinality(r.modes) + 1
WHERE r.prokind = 'f' AND NOT r.proretset AND r.prorettype NOT IN ('record'::regtype, 'void'::regtype);

-- SYSROUTINES with the routine's own facts SYSFUNCS adds, so that SYSFUNCS
-- reads each routine once: joined to qsys.routines again by oid, a cursor's
-- plan (made for its first rows) repeated the whole routine list for every
-- routine, and a WITH HOLD cursor's COMMIT, which reads it all, grew with the
-- square of the routines.
CREATE VIEW qsys.sysroutine_rows AS
SELECT r.lib AS specific_schema, r.specific AS specific_name,
       r.lib AS routine_schema, r.name AS routine_name,
       CASE r.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END::varchar(9) AS routine_type,
       r.created AS routine_created, r.owner AS routine_definer,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN 'SQL' ELSE 'EXTERNAL' END::varchar(8) AS routine_body,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN NULL
            ELSE upper(r.lib || '/' || left(r.name, 10)) END::varchar(279) AS external_name,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN NULL ELSE 'C' END::varchar(8) AS external_language,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN 'SQL' ELSE 'GENERAL' END::varchar(19) AS parameter_style,
       -- As the CREATE said where the front end made the routine, else from
       -- what PostgreSQL keeps (its volatility).
       coalesce(r.decl_deterministic, CASE WHEN r.provolatile = 'i' THEN 'YES' ELSE 'NO' END)::varchar(3)
         AS is_deterministic,
       coalesce(r.decl_access, CASE WHEN r.provolatile = 'v' THEN 'MODIFIES' ELSE 'READS' END)::varchar(8)
         AS sql_data_access,
       r.sql_path,
       r.definition AS routine_definition,
       r.n_in::smallint AS in_parms, r.n_out::smallint AS out_parms, r.n_inout::smallint AS inout_parms,
       coalesce(r.decl_result_sets, ra.result_sets, 0)::smallint AS result_sets,
       left(coalesce(r.label, r.text), 50)::varchar(50) AS routine_text,
       r.text::varchar(2000) AS long_comment,
       r.oid AS routine_oid,
       r.changed AS last_altered,
       r.proretset, r.n_columns, r.provolatile, r.proisstrict, r.prorettype, r.prokind
FROM qsys.routines r
LEFT JOIN qsys.routine_attr ra ON ra.lib = r.lib AND ra.routine = r.name;

CREATE VIEW qsys2.sysroutines AS
SELECT specific_schema, specific_name, routine_schema, routine_name, routine_type, routine_created,
       routine_definer, routine_body, external_name, external_language, parameter_style, is_deterministic,
       sql_data_access, sql_path, routine_definition, in_parms, out_parms, inout_parms, result_sets, routine_text,
       long_comment, routine_oid, last_altered
FROM qsys.sysroutine_rows;

-- The procedures by pg_proc's own kind ('p' is what ROUTINE_TYPE calls
-- PROCEDURE), whose share the planner knows from the catalog's statistics: of
-- a condition on the computed type it guessed a handful of rows and planned a
-- look-up per routine in every file the view joins.
CREATE VIEW qsys2.sysprocs AS
SELECT specific_schema, specific_name, routine_schema, routine_name, routine_created, routine_definer,
       routine_body, external_name, external_language, parameter_style, is_deterministic,
       sql_data_access, sql_path, routine_definition, in_parms, out_parms, inout_parms, result_sets,
       routine_text, long_comment, last_altered
FROM qsys.sysroutine_rows WHERE prokind = 'p';

CREATE VIEW qsys2.sysfuncs AS
SELECT s.specific_schema, s.specific_name, s.routine_schema, s.routine_name,
       CASE WHEN s.proretset THEN 'T' ELSE 'S' END::char(1) AS function_type,
       s.routine_created, s.routine_definer, s.routine_body, s.external_name, s.external_language,
       s.parameter_style, s.is_deterministic, s.sql_data_access, s.routine_definition,
       s.in_parms, (CASE WHEN s.n_columns > 0 THEN s.n_columns ELSE 1 END)::smallint AS number_of_results,
       CASE WHEN s.provolatile = 'v' THEN 'E' ELSE 'N' END::char(1) AS external_action,
       CASE WHEN s.proisstrict THEN 'NO' ELSE 'YES' END::varchar(3) AS is_null_call,
       'NO'::varchar(3) AS scratch_pad, 'NO'::varchar(3) AS final_call,
       'NO'::varchar(3) AS parallelizable, 'NO'::varchar(3) AS dbinfo,
       'NO'::varchar(3) AS is_user_defined_cast,
       CASE WHEN s.routine_body = 'SQL' THEN 'Q' ELSE 'E' END::char(1) AS function_origin,
       NULL::varchar(128) AS source_specific_schema, NULL::varchar(128) AS source_specific_name,
       qsys.db2_type(s.prorettype)::varchar(128) AS return_type,
       s.routine_text, s.long_comment, s.last_altered
FROM qsys.sysroutine_rows s
WHERE s.routine_type = 'FUNCTION';

-- Triggers: one row per trigger (the demo and the program use one event per trigger).
CREATE VIEW qsys2.systriggers AS
SELECT qsys.host_name(n.nspname)::varchar(128) AS trigger_schema,
       qsys.host_name(t.tgname)::varchar(128) AS trigger_name,
       (CASE WHEN (t.tgtype & 4) <> 0 THEN 'INSERT' WHEN (t.tgtype & 8) <> 0 THEN 'DELETE'
             WHEN (t.tgtype & 16) <> 0 THEN 'UPDATE' ELSE 'UPDATE' END)::varchar(6) AS event_manipulation,
       qsys.host_name(n.nspname)::varchar(128) AS event_object_schema,
       qsys.host_name(c.relname)::varchar(128) AS event_object_table,
       coalesce(ct.sysname, qsys.sysname(c.relname, c.oid::bigint))::char(10) AS system_event_object_table,
       row_number() OVER (PARTITION BY t.tgrelid ORDER BY t.tgname)::integer AS action_order,
       (CASE WHEN s.tgoid IS NOT NULL THEN s.condition
             WHEN position(' WHEN (' IN qsys.trigger_text(t.oid)) > 0
             THEN substring(qsys.trigger_text(t.oid) FROM ' WHEN (.*) EXECUTE ') END)::varchar(2000)
         AS action_condition,
       coalesce(s.statement, p.prosrc) AS action_statement,
       (CASE WHEN (t.tgtype & 1) <> 0 THEN 'ROW' ELSE 'STATEMENT' END)::varchar(9) AS action_orientation,
       (CASE WHEN (t.tgtype & 2) <> 0 THEN 'BEFORE' WHEN (t.tgtype & 64) <> 0 THEN 'INSTEAD OF'
             ELSE 'AFTER' END)::varchar(10) AS action_timing,
       s.old_row AS action_reference_old_row,
       s.new_row AS action_reference_new_row,
       coalesce(s.old_table, upper(t.tgoldtable))::varchar(128) AS action_reference_old_table,
       coalesce(s.new_table, upper(t.tgnewtable))::varchar(128) AS action_reference_new_table,
       coalesce(s.mode, 'DB2ROW')::varchar(6) AS trigger_mode,
       qsys.sysname(p.proname, p.oid::bigint)::char(10) AS trigger_program_name,
       upper(pn.nspname)::char(10) AS trigger_program_library,
       CASE WHEN t.tgenabled = 'D' THEN 'N' ELSE 'Y' END::char(1) AS operative,
       'YES'::varchar(3) AS threadsafe,
       '*SYSVAL'::varchar(7) AS multithreaded_job_action,
       'NO'::varchar(3) AS allow_repeated_change,
       CASE WHEN array_length(t.tgattr::int2[], 1) > 0 THEN 'SPECIFIED' ELSE 'ALL' END::varchar(9)
         AS trigger_update_condition,
       coalesce(dt.created, pg_postmaster_start_time()::timestamp(0)) AS created,
       upper(pg_get_userbyid(c.relowner))::varchar(128) AS trigger_definer,
       ds.description AS long_comment,
       coalesce(dt.changed, pg_postmaster_start_time()::timestamp(0)) AS last_altered
FROM pg_trigger t
JOIN pg_class c ON c.oid = t.tgrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_proc p ON p.oid = t.tgfoid
JOIN pg_namespace pn ON pn.oid = p.pronamespace
LEFT JOIN qsys.sql_triggers s ON s.tgoid = t.oid
LEFT JOIN qsys.obj_times ct ON ct.reloid = c.oid
LEFT JOIN qsys.def_times dt ON dt.classid = 'pg_trigger'::regclass AND dt.objid = t.oid
LEFT JOIN pg_description ds ON ds.objoid = t.oid AND ds.classoid = 'pg_trigger'::regclass AND ds.objsubid = 0
WHERE NOT t.tgisinternal AND qsys.is_user_lib(n.nspname) AND has_schema_privilege(n.oid, 'USAGE')
  -- The stand-in's own triggers that make source file views writable are none of the host's.
  AND NOT (pn.nspname = 'qsys' AND p.proname = 'srcpf_dml');

CREATE VIEW qsys2.systrigupd AS
SELECT qsys.host_name(n.nspname)::varchar(128) AS trigger_schema,
       qsys.host_name(t.tgname)::varchar(128) AS trigger_name,
       qsys.host_name(n.nspname)::varchar(128) AS event_object_schema,
       qsys.host_name(c.relname)::varchar(128) AS event_object_table,
       qsys.host_name(a.attname)::varchar(128) AS triggered_update_columns
FROM pg_trigger t
JOIN pg_class c ON c.oid = t.tgrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN LATERAL unnest(t.tgattr::int2[]) WITH ORDINALITY AS u(attnum, ord)
JOIN pg_attribute a ON a.attrelid = t.tgrelid AND a.attnum = u.attnum
WHERE NOT t.tgisinternal AND qsys.is_user_lib(n.nspname) AND has_schema_privilege(n.oid, 'USAGE');

-- DB2 for LUW catalog (read when a server calls itself "DB2/NT").
CREATE VIEW syscat.routines AS
SELECT r.lib AS routineschema, r.name AS routinename, r.specific AS specificname,
       (r.n_in + r.n_out + r.n_inout)::smallint AS parm_count,
       0::smallint AS result_cols,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN 'SQL' ELSE 'C' END::varchar(8) AS language,
       'SQL'::varchar(8) AS parameter_style,
       CASE coalesce(r.decl_access, CASE WHEN r.provolatile = 'v' THEN 'MODIFIES' ELSE 'READS' END)
         WHEN 'NONE' THEN 'N' WHEN 'CONTAINS' THEN 'C' WHEN 'READS' THEN 'R' ELSE 'M' END::char(1) AS sql_data_access,
       CASE r.prokind WHEN 'p' THEN 'P' ELSE 'F' END::char(1) AS routinetype,
       r.definition AS text, r.owner AS definer, r.created AS create_time,
       r.sql_path::varchar(2048) AS func_path
FROM qsys.routines r;

CREATE VIEW syscat.functions AS
SELECT r.name AS funcname, r.lib AS funcschema, r.specific AS specificname,
       CASE WHEN r.proretset THEN 'T' ELSE 'S' END::char(1) AS type,
       CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN 'SQL' ELSE 'C' END::varchar(8) AS language,
       1::smallint AS result_cols,
       (r.n_in + r.n_out + r.n_inout)::smallint AS parm_count,
       r.owner AS definer, r.created AS create_time, 'SQL'::varchar(8) AS parm_style,
       CASE WHEN r.provolatile = 'v' THEN 'M' ELSE 'R' END::char(1) AS contains_sql,
       CASE WHEN r.proisstrict THEN 'N' ELSE 'Y' END::char(1) AS nullcall,
       'N'::char(1) AS scratchpad, 'N'::char(1) AS final_call, 'N'::char(1) AS parallelizable,
       'N'::char(1) AS dbinfo, 'N'::char(1) AS cast_function
FROM qsys.routines r WHERE r.prokind = 'f';

GRANT SELECT ON ALL TABLES IN SCHEMA qsys, qsys2, syscat TO :"users";
-- Labels and routines' paths are read through the catalog views, which show
-- only the libraries a user may use.
REVOKE ALL ON qsys.labels FROM :"users";
REVOKE ALL ON qsys.routine_paths FROM :"users";
