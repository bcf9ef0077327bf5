-- More of the host's catalog: the QSYS2 views SYSSCHEMAS, SYSCST, SYSINDEXES and
-- SYSTABLESTAT and the services OBJECT_STATISTICS and ACTIVE_JOB_INFO, each in
-- the host's names and columns as IBM documents them (docs/host-dialect.md, "Catalog
-- views and services", says which columns are kept and cites the pages).
-- Views over the catalog of 20-catalog.sql (qsys.files: the files of the
-- libraries the user may use, their host and system names) and PostgreSQL's,
-- so they describe the real objects; like the other views they show only the
-- libraries the user may use (USAGE on the schema). Loaded after the commands
-- (qsys.file_records, 40-qcmdexc.sql).

-- SYSSCHEMAS: one row per library the user may use.
CREATE VIEW qsys2.sysschemas AS
SELECT qsys.host_name(n.nspname)::varchar(128) AS schema_name,
       upper(pg_get_userbyid(n.nspowner))::varchar(128) AS schema_owner,
       upper(pg_get_userbyid(n.nspowner))::varchar(128) AS schema_creator,
       pg_postmaster_start_time()::timestamp(6) AS creation_timestamp,
       (SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c
        WHERE c.relnamespace = n.oid AND c.relkind IN ('r', 'p', 'm'))::numeric(15, 0) AS schema_size,
       -- LABEL ON SCHEMA is not taken here: no library has a text.
       NULL::varchar(50) AS schema_text,
       upper(n.nspname)::char(10) AS system_schema_name,
       0::smallint AS iasp_number
FROM pg_namespace n
WHERE qsys.is_user_lib(n.nspname) AND has_schema_privilege(n.oid, 'USAGE');

-- SYSCST: one row per constraint of a table of the libraries the user may use.
CREATE VIEW qsys2.syscst AS
SELECT f.lib AS constraint_schema,
       qsys.host_name(k.conname)::varchar(128) AS constraint_name,
       CASE k.contype WHEN 'c' THEN 'CHECK' WHEN 'u' THEN 'UNIQUE' WHEN 'p' THEN 'PRIMARY KEY'
                      WHEN 'f' THEN 'FOREIGN KEY' END::varchar(11) AS constraint_type,
       f.lib AS table_schema,
       f.name AS table_name,
       'NO'::varchar(3) AS is_deferrable,
       'NO'::varchar(3) AS initially_deferred,
       f.sysname::char(10) AS system_table_name,
       f.lib::char(10) AS system_table_schema,
       CASE WHEN k.contype <> 'c' THEN pg_catalog.cardinality(k.conkey) END::smallint AS constraint_keys,
       0::smallint AS iasp_number,
       'ESTABLISHED'::varchar(11) AS constraint_state,
       CASE WHEN k.convalidated THEN 'YES' ELSE 'NO' END::varchar(3) AS enabled,
       'NO'::varchar(3) AS check_pending,
       d.description::varchar(2000) AS long_comment,
       f.lib::char(10) AS system_constraint_schema
FROM qsys.files f
JOIN pg_constraint k ON k.conrelid = f.reloid AND k.contype IN ('c', 'u', 'p', 'f')
LEFT JOIN pg_description d ON d.objoid = k.oid AND d.classoid = 'pg_constraint'::regclass
WHERE f.relkind IN ('r', 'p');

-- SYSINDEXES: one row per index CREATE INDEX made (a key's own index is the
-- constraint's, in SYSCST).
CREATE VIEW qsys2.sysindexes AS
SELECT f.name AS index_name,
       f.owner AS index_owner,
       b.name AS table_name,
       b.owner AS table_owner,
       b.lib AS table_schema,
       CASE WHEN i.indisunique THEN 'U' ELSE 'D' END::char(1) AS is_unique,
       i.indnkeyatts::integer AS column_count,
       f.lib AS index_schema,
       f.sysname::char(10) AS system_index_name,
       f.lib::char(10) AS system_index_schema,
       b.sysname::char(10) AS system_table_name,
       b.lib::char(10) AS system_table_schema,
       f.remark::varchar(2000) AS long_comment,
       0::smallint AS iasp_number,
       lb.label::varchar(50) AS index_text,
       NULL::varchar(3) AS is_spanning_index,
       f.owner AS index_definer
FROM qsys.files f
JOIN pg_index i ON i.indexrelid = f.reloid
JOIN qsys.files b ON b.reloid = f.baseoid
LEFT JOIN qsys.labels lb ON lb.classid = 'pg_class'::regclass AND lb.objid = f.reloid AND lb.objsubid = 0 AND lb.kind = 'T'
WHERE f.relkind = 'i'
  AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = f.reloid AND k.contype IN ('p', 'u', 'x'));

-- SYSTABLESTAT: one row per table; its rows counted where reading them runs
-- nothing, else the planner's figures (qsys.file_records, as DSPFD counts). A
-- table the user may not read is listed all the same, as its library is the
-- user's to use: with the planner's figures, never an error for the whole view.
CREATE VIEW qsys2.systablestat AS
SELECT f.lib AS table_schema,
       f.name AS table_name,
       ' '::char(1) AS partition_type,
       1 AS number_partitions,
       NULL::integer AS number_distributed_partitions,
       (CASE WHEN has_table_privilege(f.reloid, 'SELECT') THEN qsys.file_records(f.reloid)
             ELSE qsys.file_records_estimate(f.reloid) END)::bigint AS number_rows,
       ceil(pg_relation_size(f.reloid) / 65536.0)::bigint AS number_row_pages,
       ceil(pg_relation_size(f.reloid) / 65536.0)::bigint AS number_pages,
       0::bigint AS overflow,
       NULL::char(1) AS clustered,
       -1::bigint AS active_blocks,
       -1::bigint AS avgcompressedrowsize,
       -1::real AS avgrowcompressionratio,
       z.reclen::bigint AS avgrowsize,
       -1::real AS pctrowscompressed,
       -1::smallint AS pctpagessaved,
       coalesce(s.n_dead_tup, 0)::bigint AS number_deleted_rows,
       pg_relation_size(f.reloid)::bigint AS data_size,
       f.lib::char(10) AS system_table_schema,
       f.sysname::char(10) AS system_table_name
FROM qsys.files f
CROSS JOIN LATERAL qsys.file_size(f.reloid) z
LEFT JOIN pg_stat_all_tables s ON s.relid = f.reloid
WHERE f.relkind IN ('r', 'p');

-- OBJECT_STATISTICS(OBJECT_SCHEMA, OBJTYPELIST [, OBJECT_NAME]): the objects of
-- a library (or *ALL, *ALLUSR, *LIBL, *USRLIBL, *CURLIB) of the types listed
-- (*ALL, *LIB, *FILE, *PGM for procedures, *SRVPGM for functions; with or
-- without the *, by blanks or commas), by system or SQL name.
CREATE FUNCTION qsys2.object_statistics(object_schema varchar, objtypelist varchar, object_name varchar DEFAULT '*ALL')
RETURNS TABLE (objname varchar(10), objtype varchar(8), objowner varchar(10), objdefiner varchar(10),
               objcreated timestamp, objsize numeric(15, 0), objtext varchar(50), objlongname varchar(128),
               last_used_timestamp timestamp, days_used_count integer, last_reset_timestamp timestamp,
               iasp_number smallint, objattribute varchar(10), objlongschema varchar(128), text varchar(50),
               sql_object_type varchar(9), objlib varchar(10))
LANGUAGE sql STABLE AS $$
  WITH types AS (
    SELECT DISTINCT CASE WHEN t LIKE '*%' THEN t ELSE '*' || t END AS t
    FROM regexp_split_to_table(upper(trim(objtypelist)), '[ ,]+') AS t WHERE t <> ''),
  libs AS (
    SELECT n.oid, n.nspname, qsys.host_name(n.nspname) AS lib
    FROM pg_namespace n
    WHERE qsys.is_user_lib(n.nspname) AND has_schema_privilege(n.oid, 'USAGE')
      AND CASE WHEN upper(trim(object_schema)) IN ('*ALL', '*ALLUSR', '*ALLAVL', '*ALLUSRAVL') THEN true
               WHEN upper(trim(object_schema)) IN ('*LIBL', '*USRLIBL')
               THEN n.nspname = ANY (current_schemas(false))
               WHEN upper(trim(object_schema)) = '*CURLIB' THEN n.nspname = current_schema()
               ELSE qsys.host_name(n.nspname) = trim(object_schema) END),
  objects AS (
    SELECT upper(l.nspname)::text AS sysname, '*LIB'::text AS type, upper(pg_get_userbyid(n.nspowner)) AS owner,
           pg_postmaster_start_time()::timestamp AS created, 0::numeric AS size, NULL::text AS label,
           l.lib AS longname, NULL::text AS attribute, 'QSYS'::text AS schema, NULL::text AS sqltype, 'QSYS'::text AS objlib
    FROM libs l JOIN pg_namespace n ON n.oid = l.oid
    UNION ALL
    SELECT f.sysname, '*FILE', f.owner, f.created, pg_total_relation_size(f.reloid)::numeric, f.text, f.name,
           CASE WHEN f.attr IN ('TB', 'PF') THEN 'PF' ELSE 'LF' END,
           f.lib, CASE f.attr WHEN 'TB' THEN 'TABLE' WHEN 'IX' THEN 'INDEX' WHEN 'VW' THEN 'VIEW' END,
           upper(f.lib)
    FROM qsys.files f JOIN libs l ON l.lib = f.lib
    -- A UNIQUE constraint's index is the table's key, no object of its own.
    WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = f.reloid AND k.contype IN ('p', 'u', 'x'))
    UNION ALL
    SELECT upper(left(r.specific, 10)), CASE WHEN r.prokind = 'p' THEN '*PGM' ELSE '*SRVPGM' END, r.owner, r.created,
           0::numeric, coalesce(r.label, left(r.text, 50)), r.name, CASE WHEN r.lanname IN ('sql', 'plpgsql') THEN 'CLE' END,
           r.lib, CASE WHEN r.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, upper(r.lib)
    FROM qsys.routines r JOIN libs l ON l.lib = r.lib
    WHERE r.prokind IN ('f', 'p'))
  SELECT o.sysname::varchar(10), o.type::varchar(8), left(o.owner, 10)::varchar(10), left(o.owner, 10)::varchar(10),
         o.created, o.size::numeric(15, 0), left(o.label, 50)::varchar(50), o.longname::varchar(128),
         NULL::timestamp, 0, NULL::timestamp, 0::smallint, o.attribute::varchar(10), o.schema::varchar(128),
         left(o.label, 50)::varchar(50), o.sqltype::varchar(9), left(o.objlib, 10)::varchar(10)
  FROM objects o
  WHERE (EXISTS (SELECT 1 FROM types WHERE t IN ('*ALL', o.type)))
    AND (upper(trim(object_name)) = '*ALL' OR o.sysname = upper(trim(object_name)) OR o.longname = trim(object_name))
  ORDER BY o.schema, o.sysname, o.type $$;

-- ACTIVE_JOB_INFO(...): one row per active job (a connection to the server
-- that has logged on as a host job), its name, user and number as the job
-- store keeps them; the filters by job name and current user are taken, the
-- others' values only accepted.
CREATE FUNCTION qsys2.active_job_info(reset_statistics varchar DEFAULT 'NO', subsystem_list_filter varchar DEFAULT NULL,
                                      job_name_filter varchar DEFAULT '*ALL', current_user_list_filter varchar DEFAULT NULL,
                                      detailed_info varchar DEFAULT 'NONE')
RETURNS TABLE (ordinal_position integer, job_name varchar(28), job_name_short varchar(10), job_user varchar(10),
               job_number varchar(6), subsystem varchar(10), subsystem_library_name varchar(10),
               authorization_name varchar(10), job_type varchar(3), function_type varchar(3), function varchar(10),
               job_status varchar(4), job_active_time timestamp)
LANGUAGE sql STABLE AS $$
  SELECT (row_number() OVER (ORDER BY j.started, j.job))::integer,
         (trim(j.jobnumber) || '/' || trim(j.jobuser) || '/' || trim(j.jobname))::varchar(28),
         trim(j.jobname)::varchar(10), trim(j.jobuser)::varchar(10), trim(j.jobnumber)::varchar(6),
         'QUSRWRK'::varchar(10), 'QSYS'::varchar(10),
         upper(left(a.usename, 10))::varchar(10), 'PJ'::varchar(3), NULL::varchar(3), NULL::varchar(10),
         CASE WHEN a.state = 'active' THEN 'RUN' ELSE 'TIMW' END::varchar(4),
         j.started::timestamp
  FROM qsysjob.jobs j
  JOIN pg_stat_activity a ON a.pid = j.job
  WHERE (job_name_filter IS NULL OR upper(trim(job_name_filter)) = '*ALL'
         OR trim(j.jobname) LIKE replace(upper(trim(job_name_filter)), '*', '%'))
    AND (current_user_list_filter IS NULL
         OR upper(left(a.usename, 10)) = ANY (regexp_split_to_array(upper(trim(current_user_list_filter)), '[ ,]+')))
  ORDER BY j.started, j.job $$;

-- Every user may read these, as the other catalog views (the rights of
-- sql/95-rights.sql's model: the users' group, never PUBLIC at large).
GRANT SELECT ON qsys2.sysschemas, qsys2.syscst, qsys2.sysindexes, qsys2.systablestat TO :"users";
REVOKE ALL ON FUNCTION qsys2.object_statistics(varchar, varchar, varchar),
  qsys2.active_job_info(varchar, varchar, varchar, varchar, varchar) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION qsys2.object_statistics(varchar, varchar, varchar),
  qsys2.active_job_info(varchar, varchar, varchar, varchar, varchar) TO :"users";

-- The catalog describes itself, as the host's does: QSYS2's and SYSIBM's views
-- are files of their libraries in SYSTABLES, SYSCOLUMNS and the cross-reference
-- files (qsys.files takes them in), each with the system name the stand-in's
-- rule gives it, noted as a file's is when it is made (SYSTABLES is SYSTABLES,
-- SYSROUTINES a numbered SYSRO00001).
INSERT INTO qsys.obj_times (reloid, created, changed)
SELECT c.oid, pg_postmaster_start_time()::timestamp(0), pg_postmaster_start_time()::timestamp(0)
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname IN ('qsys2', 'sysibm') AND c.relkind = 'v'
ON CONFLICT (reloid) DO NOTHING;
SELECT qsys.assign_sysname(c.oid) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname IN ('qsys2', 'sysibm') AND c.relkind = 'v' ORDER BY n.nspname, c.relname;
