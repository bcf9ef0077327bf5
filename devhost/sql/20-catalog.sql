-- The host catalog: QSYS2 views and the QSYS cross-reference files, all over
-- PostgreSQL's own catalog so that they describe the real objects.

-- Files that PostgreSQL cannot tell apart by itself: DDS physical files (tables
-- that are 'PF', not 'TB') and DDS logical files (indexes that are 'LF', not 'IX').
CREATE TABLE qsys.dds_files (
  lib  varchar(128) NOT NULL,
  file varchar(128) NOT NULL,
  attr char(2) NOT NULL CHECK (attr IN ('PF', 'LF')),
  PRIMARY KEY (lib, file));
-- Routine facts that pg_proc does not keep: DB2 result-set count and parameter sizes.
CREATE TABLE qsys.routine_attr (
  lib varchar(128) NOT NULL, routine varchar(128) NOT NULL,
  result_sets integer NOT NULL DEFAULT 0,
  PRIMARY KEY (lib, routine));
-- SQL triggers as they were created in DB2 SQL (trigger mode, REFERENCING names,
-- WHEN condition and triggered action), which PostgreSQL keeps only translated.
-- Keyed by the trigger's oid, so that a trigger made again otherwise never
-- takes the text of one dropped before.
CREATE TABLE qsys.sql_triggers (
  tgoid oid PRIMARY KEY,
  mode varchar(6) NOT NULL,
  old_row varchar(128), new_row varchar(128), old_table varchar(128), new_table varchar(128),
  condition text,
  statement text NOT NULL);
-- SQL routines' bodies as their CREATE wrote them in DB2 SQL, which
-- PostgreSQL keeps only rewritten into its own dialect. Recorded by the dialect
-- front end's CREATE PROCEDURE/FUNCTION and keyed by the routine's oid as
-- qsys.parm_decl is; any other CREATE OR REPLACE of the routine drops the row,
-- so that the catalog never gives back a body the routine no longer has.
-- With it the clauses the CREATE gave, which PostgreSQL keeps in no form the
-- host's catalog can give back: DYNAMIC RESULT SETS, the SQL data access
-- (NONE, CONTAINS, READS, MODIFIES) and DETERMINISTIC (YES, NO).
CREATE TABLE qsys.routine_src (
  procoid oid PRIMARY KEY,
  definition text NOT NULL,
  result_sets integer,
  data_access varchar(8),
  deterministic varchar(3));
CREATE TABLE qsys.parm_attr (
  lib varchar(128) NOT NULL, routine varchar(128) NOT NULL, ordinal integer NOT NULL,
  length integer, scale integer,
  PRIMARY KEY (lib, routine, ordinal));
-- Parameter types as a routine's CREATE declared them in DB2 SQL (CHAR(500),
-- DECIMAL(9, 2)), which PostgreSQL keeps without the lengths. Recorded by the
-- dialect front end's CREATE PROCEDURE/FUNCTION (qsys.create_sql_routine) and
-- keyed by the routine's oid: a CREATE OR REPLACE keeps the routine and
-- records anew, a routine dropped and made again never takes the old sizes.
-- The ordinal after the last parameter is a function's result. Wins over
-- qsys.parm_attr, which names routines the front end never created.
CREATE TABLE qsys.parm_decl (
  procoid oid NOT NULL, ordinal integer NOT NULL,
  type varchar(128) NOT NULL, length integer, scale integer,
  PRIMARY KEY (procoid, ordinal));

-- Labels (LABEL ON), which the host keeps apart from an object's comment
-- (COMMENT ON, the long comment): a file's, index's, sequence's or routine's
-- text ('T'), and a column's heading ('H', three lines of 20) and text ('T').
-- Keyed as PostgreSQL names the object (pg_class or pg_proc, its oid, a
-- column's number), so that a label follows its object through a RENAME; an
-- object dropped takes its labels with it (qsys.note_ddl). Written only by
-- qsys.label_on; the catalog views read it with their owner's rights.
CREATE TABLE qsys.labels (
  classid oid NOT NULL,
  objid oid NOT NULL,
  objsubid integer NOT NULL,
  kind char(1) NOT NULL CHECK (kind IN ('T', 'H')),
  label text NOT NULL,
  PRIMARY KEY (classid, objid, objsubid, kind));

-- LABEL ON as the front end gives it: p_kind TABLE (a table or view), INDEX,
-- SEQUENCE, COLUMN (p_column the column, p_part 'H' its heading or 'T' its
-- text) or ROUTINE (a procedure or function, its specific name or its name
-- and, where the statement gave its parameters, their count p_nargs); names
-- as PostgreSQL keeps them, p_lib NULL for the job's default schema. The
-- host asks the ALTER right, which here only the object's owner has; a text
-- holds at most 50 characters, a heading 60 (SQL0102).
CREATE FUNCTION qsys.label_on(p_kind text, p_lib text, p_name text, p_column text, p_part text, p_nargs integer,
                              p_label text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  schema_ name := CASE WHEN p_lib = 'pg_temp' THEN (SELECT n.nspname FROM pg_namespace n WHERE n.oid = pg_my_temp_schema())
                   ELSE coalesce(p_lib, current_schema()) END;
  shown text := CASE WHEN p_lib = 'pg_temp' THEN 'QTEMP' ELSE qsys.host_name(coalesce(schema_, '*LIBL')) END;
  cls oid := 'pg_catalog.pg_class'::regclass;
  obj oid;
  owner oid;
  sub integer := 0;
  found_ integer;
  what text := CASE p_kind WHEN 'ROUTINE' THEN '*N' WHEN 'SEQUENCE' THEN '*DTAARA' ELSE '*FILE' END;
BEGIN
  IF NOT coalesce(has_schema_privilege(qsys.rights_user(), (SELECT n.oid FROM pg_namespace n WHERE n.nspname = schema_), 'USAGE'),
                  true) THEN
    PERFORM qsys.host_error('42501', format('SQL0551 Not authorized to object %s in QSYS type *LIB.', shown));
  END IF;
  IF length(p_label) > (CASE WHEN p_part = 'H' THEN 60 ELSE 50 END) THEN
    PERFORM qsys.host_error('54002', format('SQL0102 String constant beginning %L too long.', left(p_label, 20)));
  END IF;
  IF p_kind = 'ROUTINE' THEN
    cls := 'pg_catalog.pg_proc'::regclass;
    SELECT min(r.oid), min(p.proowner), count(*) INTO obj, owner, found_
    FROM qsys.routines r JOIN pg_proc p ON p.oid = r.oid
    WHERE p.pronamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = schema_)
      AND (p.proname = p_name AND (p_nargs IS NULL OR p.pronargs = p_nargs) OR r.specific = qsys.host_name(p_name));
    IF found_ > 1 THEN
      PERFORM qsys.host_error('42725', format('SQL0476 Routine %s in %s not unique.', qsys.host_name(p_name), shown));
    END IF;
  ELSE
    SELECT c.oid, c.relowner INTO obj, owner
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = schema_ AND c.relname = p_name
      AND c.relkind = ANY (CASE p_kind WHEN 'INDEX' THEN '{i}' WHEN 'SEQUENCE' THEN '{S}'
                                       ELSE '{r,p,v,m,f}' END::"char"[]);
  END IF;
  IF obj IS NULL THEN
    PERFORM qsys.host_error('42704', format('SQL0204 %s in %s type %s not found.', qsys.host_name(p_name), shown, what));
  END IF;
  IF NOT pg_has_role(qsys.rights_user(), owner, 'USAGE') THEN
    PERFORM qsys.host_error('42501', format('SQL0551 Not authorized to object %s in %s type %s.',
                                            qsys.host_name(p_name), shown,
                                            CASE p_kind WHEN 'ROUTINE' THEN '*N' ELSE what END));
  END IF;
  IF p_kind = 'COLUMN' THEN
    SELECT a.attnum INTO sub FROM pg_attribute a WHERE a.attrelid = obj AND a.attname = p_column AND a.attnum > 0
                                                   AND NOT a.attisdropped;
    IF sub IS NULL THEN
      PERFORM qsys.host_error('42703', format('SQL0205 Column %s not in table %s in %s.', qsys.host_name(p_column),
                                              qsys.host_name(p_name), shown));
    END IF;
  END IF;
  -- Rows of objects gone without a DROP the stand-in saw (a job's QTEMP
  -- files end with it), whose oids a later object may take.
  DELETE FROM qsys.labels l WHERE l.classid = 'pg_catalog.pg_class'::regclass
                               AND NOT EXISTS (SELECT 1 FROM pg_class c WHERE c.oid = l.objid);
  INSERT INTO qsys.labels (classid, objid, objsubid, kind, label)
  VALUES (cls, obj, sub, coalesce(p_part, 'T'), p_label)
  ON CONFLICT (classid, objid, objsubid, kind) DO UPDATE SET label = EXCLUDED.label;
END $$;
GRANT EXECUTE ON FUNCTION qsys.label_on(text, text, text, text, text, integer, text) TO :"users";

-- PostgreSQL's texts of views and triggers, which the users
-- may not read from PostgreSQL's catalog themselves (sql/96-catalog-texts.sql):
-- for the catalog views, and only of the libraries the user who logged on may
-- use, as those views show their objects.
CREATE FUNCTION qsys.view_text(p_view oid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_get_viewdef(c.oid) FROM pg_class c
  WHERE c.oid = p_view AND c.relkind IN ('v', 'm') AND has_schema_privilege(qsys.rights_user(), c.relnamespace, 'USAGE') $$;
CREATE FUNCTION qsys.trigger_text(p_trigger oid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
  WHERE t.oid = p_trigger AND has_schema_privilege(qsys.rights_user(), c.relnamespace, 'USAGE') $$;

CREATE FUNCTION qsys.is_user_lib(n name) RETURNS boolean
  LANGUAGE sql IMMUTABLE AS $$
    SELECT n NOT LIKE 'pg\_%' AND n NOT IN ('information_schema', 'qsys', 'qsys2', 'qtemp', 'sysibm',
                                             'syscat', 'qsysjob', 'public') $$;

-- When each file of the libraries was created and last changed (its definition:
-- columns, keys, comments, triggers), which PostgreSQL does not keep. An event
-- trigger notes every DDL statement; a file that none has noted (made before
-- this table) counts as made when the stand-in started.
-- With it the file's system name, given when it is made and kept as the host
-- keeps it: unique in its library (qsys.assign_sysname).
CREATE TABLE qsys.obj_times (
  reloid oid PRIMARY KEY,
  created timestamp(0) NOT NULL,
  changed timestamp(0) NOT NULL,
  sysname varchar(10),
  lib oid,  -- the library (pg_namespace) the file had when it was given sysname
  tbl oid);  -- an index's table, whose time its DROP INDEX changes (the catalog has forgotten it then)
-- The same for routines and triggers (classid pg_proc or pg_trigger): made by
-- their CREATE, changed by a CREATE OR REPLACE, an ALTER or a COMMENT.
CREATE TABLE qsys.def_times (
  classid oid NOT NULL,
  objid oid NOT NULL,
  created timestamp(0) NOT NULL,
  changed timestamp(0) NOT NULL,
  PRIMARY KEY (classid, objid));

-- The ODBC driver's routine lists (SQLProcedures, SQLProcedureColumns: the
-- program's parameter discovery of every CALL, the job-log programs' at
-- logon) filter pg_proc by EXECUTE right and by name. PostgreSQL rates the
-- right's check as cheap as an operator and runs it first, on every routine
-- of the database (30-60 ms for 3,700 of them); it reads the routine's ACL,
-- the dearest test of the two, so the planner is told so and checks it only
-- for the routines the names select (3-4 ms). The answer is the same.
ALTER FUNCTION pg_catalog.has_function_privilege(oid, text) COST 100;

-- A name as the host's catalog gives it. DB2 folds an ordinary identifier to
-- upper case and PostgreSQL to lower case, so the front end keeps every name
-- that is all in one case in the other one (rewrite.text.other_case): the
-- ordinary CUSTOMER as customer, the delimited "customer" as CUSTOMER. This
-- gives each back: customer as CUSTOMER, CUSTOMER as customer, a name of mixed
-- case or with other characters ("MyProc", "my table") as it is.
-- (No regular expression: the catalog views call it for every routine they
-- read, and translate is several times cheaper.)
CREATE FUNCTION qsys.host_name(p text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p = '' OR ascii(p) BETWEEN 48 AND 57 THEN p
              WHEN translate(p, 'abcdefghijklmnopqrstuvwxyz0123456789_$#@', '') = '' THEN upper(p)
              WHEN translate(p, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@', '') = '' THEN lower(p)
              ELSE p END $$;

-- System (10-character) names. A name the host's catalog gives as a valid
-- system name (at most ten characters, A-Z, 0-9, _, $, # and @, not beginning
-- with a digit or _) is its own system name; any other (longer, lower or mixed
-- case, with a blank or another character) makes one of its first five
-- characters in upper case, each other character as _, and a five-digit number:
-- CUSTOMER_STATISTICS -> CUSTO00001, "mixed" -> MIXED00001, "my table" ->
-- MY_TA00001. A file's number is the first its library leaves free, given when
-- it is made (qsys.assign_sysname, kept in qsys.obj_times); a column's is its
-- position, which no other column of its file has.
-- Each a single expression with no FROM, which PostgreSQL inlines where it is
-- called: with a FROM it ran as a function of its own, planned anew in every
-- transaction that called it from PL/pgSQL (every DDL command's system name).
CREATE FUNCTION qsys.natural_sysname(n text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN length(qsys.host_name(n)) BETWEEN 1 AND 10 AND ascii(qsys.host_name(n)) NOT BETWEEN 48 AND 57
                     AND ascii(qsys.host_name(n)) <> 95
                     AND translate(qsys.host_name(n), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@', '') = ''
                THEN qsys.host_name(n) END $$;
-- The first five characters, each other than A-Z, 0-9, _, $, # and @ made _,
-- and Q before the first four when they begin with a digit or _.
CREATE FUNCTION qsys.sysname_chars(n text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(upper(left(qsys.host_name(n), 5)), '[^A-Z0-9_$#@]', '_', 'g') $$;
CREATE FUNCTION qsys.sysname_prefix(n text) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN ascii(qsys.sysname_chars(n)) BETWEEN 48 AND 57 OR ascii(qsys.sysname_chars(n)) = 95
                THEN 'Q' || left(qsys.sysname_chars(n), 4) ELSE qsys.sysname_chars(n) END $$;
-- Whether s is a numbered system name of the prefix: the prefix and five digits.
CREATE FUNCTION qsys.numbered_sysname(s text, prefix text) RETURNS boolean
  LANGUAGE sql IMMUTABLE AS $$
    SELECT length(s) = length(prefix) + 5 AND left(s, length(prefix)) = prefix
           AND translate(substr(s, length(prefix) + 1), '0123456789', '') = '' $$;
CREATE FUNCTION qsys.sysname(n text, num bigint) RETURNS text
  LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(qsys.natural_sysname(n), qsys.sysname_prefix(n) || lpad((num % 100000)::text, 5, '0')) $$;

-- The system name of a file made or changed: the one it has while it still
-- fits its name and no other file of its library has it, else its own name
-- when that is a valid system name no other file has, else the prefix and the
-- first number free in the library. Called by note_ddl, which gives every file
-- of the libraries its name when it is made or moved, so that the names
-- qsys.obj_times keeps with their library are all of a library's. Only the
-- candidate names are read, by the index on (lib, sysname): the file's own,
-- and for a number the names of its prefix; a CREATE in a library of thousands
-- of files costs what it costs in an empty one.
-- Two jobs making files at once: a name another job has taken in a unit of
-- work it has not ended is not yet to be read here, so a job claims each name
-- it would take with a lock on the library and that name (held to the end of
-- its unit of work, as its row is) and takes it only when it gets the lock at
-- once and no file has the name by then (read after the lock: the other job
-- has ended); a name claimed by another job is passed over, never waited for.
-- So no job waits for another's DDL, in its library or any other, and the
-- unique index keeps two files of a library from one name whatever the
-- isolation level (a job whose snapshot is older than the other's COMMIT
-- meets it there and takes the next name).
CREATE UNIQUE INDEX obj_times_sysname ON qsys.obj_times (lib, sysname);
-- The claim is a lock of the stand-in's own (devhost/ext/ddl_commands.c), of a
-- kind no statement of a user names: an advisory lock keyed by the library and
-- the name, which any user could compute and take, let another user hold a
-- name away from a job, which then gave its file a numbered name.
CREATE FUNCTION qsys.claim_sysname(p_lib oid, p_name text) RETURNS boolean
  LANGUAGE c VOLATILE STRICT AS :'ext_lib', 'claim_sysname';
REVOKE ALL ON FUNCTION qsys.claim_sysname(oid, text) FROM PUBLIC;
CREATE FUNCTION qsys.assign_sysname(p_rel oid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
  SET enable_seqscan = off AS $$
DECLARE
  c record;
  have text;
  have_lib oid;
  own text;
  want text;
  prefix text;
  n integer;
  passed text[] := '{}';
BEGIN
  -- The file, whether it is a primary key's index, and the name it has, read at once.
  SELECT r.relname, r.relnamespace, r.relkind,
         EXISTS (SELECT 1 FROM pg_index i WHERE i.indexrelid = r.oid AND i.indisprimary) AS key,
         t.sysname, t.lib
    INTO c
  FROM pg_class r LEFT JOIN qsys.obj_times t ON t.reloid = r.oid
  WHERE r.oid = p_rel;
  IF NOT FOUND OR c.relkind NOT IN ('r', 'p', 'v', 'm', 'i') THEN
    RETURN;
  END IF;
  -- A primary key's index is no file of its own (one made a key by ALTER
  -- TABLE ... USING INDEX gives its name back).
  IF c.key THEN
    UPDATE qsys.obj_times SET sysname = NULL, lib = NULL WHERE reloid = p_rel AND sysname IS NOT NULL;
    RETURN;
  END IF;
  have := c.sysname;
  have_lib := c.lib;
  own := qsys.natural_sysname(c.relname);
  -- The prefix of a numbered name, needed only when the file's own name is no system name or is taken.
  IF own IS NULL THEN
    prefix := qsys.sysname_prefix(c.relname);
  END IF;
  LOOP
    IF have IS NOT NULL AND NOT have = ANY (passed)
       AND (have = own OR (own IS NULL AND qsys.numbered_sysname(have, prefix)))
       AND NOT EXISTS (SELECT 1 FROM qsys.obj_times t
                       WHERE t.lib = c.relnamespace AND t.sysname = have AND t.reloid <> p_rel) THEN
      want := have;
    ELSIF own IS NOT NULL AND NOT own = ANY (passed)
          AND NOT EXISTS (SELECT 1 FROM qsys.obj_times t
                          WHERE t.lib = c.relnamespace AND t.sysname = own AND t.reloid <> p_rel) THEN
      want := own;
    ELSE
      IF prefix IS NULL THEN
        prefix := qsys.sysname_prefix(c.relname);
      END IF;
      -- The first number free: 1, or one past a number taken or passed over, that is neither.
      WITH used AS MATERIALIZED (
        SELECT substr(t.sysname, length(prefix) + 1)::integer AS k
        FROM qsys.obj_times t
        WHERE t.lib = c.relnamespace AND t.sysname >= prefix || '00000' AND t.sysname <= prefix || '99999'
          AND t.reloid <> p_rel AND qsys.numbered_sysname(t.sysname, prefix)
        UNION ALL
        SELECT substr(p.name, length(prefix) + 1)::integer FROM unnest(passed) p(name)
        WHERE qsys.numbered_sysname(p.name, prefix))
      SELECT min(x.n) INTO n
      FROM (SELECT 1 AS n UNION ALL SELECT u.k + 1 FROM used u) x
      WHERE x.n <= 99999 AND NOT EXISTS (SELECT 1 FROM used u WHERE u.k = x.n);
      IF n IS NULL THEN
        RAISE EXCEPTION 'No system name of the prefix % is free in the library.', prefix USING ERRCODE = '42710';
      END IF;
      want := prefix || lpad(n::text, 5, '0');
    END IF;
    -- Its own already in this library: no other job takes a name a file has.
    IF want = have AND have_lib = c.relnamespace THEN
      EXIT;
    END IF;
    -- (The name read again in a statement of its own: a snapshot taken after the lock.)
    IF qsys.claim_sysname(c.relnamespace, want) THEN
      IF NOT EXISTS (SELECT 1 FROM qsys.obj_times t
                     WHERE t.lib = c.relnamespace AND t.sysname = want AND t.reloid <> p_rel) THEN
        -- Read committed, that statement's snapshot was taken under the lock,
        -- after every other job that gave the name has ended: the name is
        -- free, and no subtransaction is needed to take it.
        IF current_setting('transaction_isolation') = 'read committed' THEN
          UPDATE qsys.obj_times SET sysname = want, lib = c.relnamespace
          WHERE reloid = p_rel AND (sysname, lib) IS DISTINCT FROM (want, c.relnamespace);
          RETURN;
        END IF;
        BEGIN
          UPDATE qsys.obj_times SET sysname = want, lib = c.relnamespace
          WHERE reloid = p_rel AND (sysname, lib) IS DISTINCT FROM (want, c.relnamespace);
          RETURN;
        EXCEPTION WHEN unique_violation THEN
          NULL;
        END;
      END IF;
    END IF;
    passed := passed || want;
  END LOOP;
  UPDATE qsys.obj_times SET sysname = want, lib = c.relnamespace
  WHERE reloid = p_rel AND (sysname, lib) IS DISTINCT FROM (want, c.relnamespace);
END $$;
REVOKE ALL ON FUNCTION qsys.assign_sysname(oid) FROM PUBLIC;

-- The times, system names and texts the catalog keeps, noted after every DDL
-- command of every user. What the command made and dropped is read once into
-- arrays, and every object found by its key, one at a time, in plans made
-- once: PostgreSQL guesses a thousand rows for the command's list and would
-- read pg_index and pg_trigger whole to join them, and plan anew for the
-- objects at hand (plan_cache_mode), at every command.
-- A job makes those plans once, at its first DDL command, from the statistics
-- of that moment: where qsys.obj_times was a page or two (a new stand-in, a
-- table the server had not yet analysed), each look-up by a key was planned as
-- a read of the whole table, and the job kept that plan while the table grew,
-- so that each command read every file's row and the row's older versions
-- (1.5 times a CREATE INDEX's instructions at a few hundred files, and more
-- with every file). So neither this function nor assign_sysname reads a table
-- whole where an index finds its rows (enable_seqscan off).
CREATE FUNCTION qsys.note_ddl() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET plan_cache_mode = force_generic_plan
  SET enable_seqscan = off AS $$
DECLARE
  now timestamp(0) := date_trunc('second', statement_timestamp())::timestamp(0);
  r record;
  classes oid[];
  objects oid[];
  tags text[];
  libs text[];
  made_routines oid[];
  trigger_tables oid[];
  noted oid[] := '{}';
  gone_libs text[];
  gone_files text[];
  gone_triggers oid[];
BEGIN
  IF TG_EVENT = 'sql_drop' THEN
    SELECT array_agg(d.classid), array_agg(d.objid),
           array_agg(qsys.host_name(coalesce(d.schema_name, d.object_name)))
             FILTER (WHERE (d.object_type = 'schema' AND qsys.is_user_lib(d.object_name))
                        OR (d.object_type = 'view' AND qsys.is_user_lib(d.schema_name))),
           array_agg(CASE WHEN d.object_type <> 'schema' THEN upper(d.object_name) ELSE '' END)
             FILTER (WHERE (d.object_type = 'schema' AND qsys.is_user_lib(d.object_name))
                        OR (d.object_type = 'view' AND qsys.is_user_lib(d.schema_name))),
           array_agg(d.objid) FILTER (WHERE d.classid = 'pg_catalog.pg_trigger'::regclass),
           array_agg(to_regclass(format('%I.%I', d.address_names[1], d.address_names[2]))::oid)
             FILTER (WHERE d.classid = 'pg_catalog.pg_trigger'::regclass)
    INTO classes, objects, gone_libs, gone_files, gone_triggers, trigger_tables
    FROM pg_event_trigger_dropped_objects() d;
    IF classes IS NULL THEN
      RETURN;
    END IF;
    -- A trigger or an index dropped changes its table as one made does (a
    -- user's trigger, which has its times, not a key's; a table dropped
    -- with them goes below).
    UPDATE qsys.obj_times t SET changed = now
    WHERE t.reloid IN (SELECT o.tbl FROM unnest(classes, objects) d(classid, objid)
                       CROSS JOIN LATERAL (SELECT o.tbl FROM qsys.obj_times o WHERE o.reloid = d.objid OFFSET 0) o
                       WHERE d.classid = 'pg_catalog.pg_class'::regclass AND o.tbl IS NOT NULL);
    IF trigger_tables IS NOT NULL THEN
      UPDATE qsys.obj_times t SET changed = now
      WHERE t.reloid IN (SELECT x.rel FROM unnest(gone_triggers, trigger_tables) x(tg, rel)
                         WHERE x.rel IS NOT NULL
                           AND EXISTS (SELECT 1 FROM qsys.def_times dt
                                       WHERE dt.classid = 'pg_catalog.pg_trigger'::regclass AND dt.objid = x.tg));
    END IF;
    DELETE FROM qsys.obj_times t USING unnest(classes, objects) d(classid, objid)
    WHERE d.classid = 'pg_catalog.pg_class'::regclass AND t.reloid = d.objid;
    DELETE FROM qsys.sql_triggers t USING unnest(classes, objects) d(classid, objid)
    WHERE d.classid = 'pg_catalog.pg_trigger'::regclass AND t.tgoid = d.objid;
    DELETE FROM qsys.def_times t USING unnest(classes, objects) d(classid, objid)
    WHERE t.classid = d.classid AND t.objid = d.objid;
    DELETE FROM qsys.labels t USING unnest(classes, objects) d(classid, objid)
    WHERE t.classid = d.classid AND t.objid = d.objid;
    DELETE FROM qsys.parm_decl t USING unnest(classes, objects) d(classid, objid)
    WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND t.procoid = d.objid;
    DELETE FROM qsys.routine_src t USING unnest(classes, objects) d(classid, objid)
    WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND t.procoid = d.objid;
    DELETE FROM qsys.routine_paths t USING unnest(classes, objects) d(classid, objid)
    WHERE d.classid = 'pg_catalog.pg_proc'::regclass AND t.procoid = d.objid;
    -- A library dropped takes its source files, their members, its query
    -- definitions and DDS registrations with it, and a source file's view
    -- dropped by SQL its members: a later library or file of the name, of
    -- whichever user, starts empty (job 0 holds the libraries' source files).
    -- (No temporary table: a user's own of the name would be written with the
    -- rights of this function.)
    IF gone_libs IS NOT NULL THEN
      DELETE FROM qsysjob.srcdata t USING unnest(gone_libs, gone_files) x(lib, file)
      WHERE t.job = 0 AND t.lib = x.lib AND x.file IN ('', t.file);
      DELETE FROM qsysjob.members t USING unnest(gone_libs, gone_files) x(lib, file)
      WHERE t.job = 0 AND t.lib = x.lib AND x.file IN ('', t.file);
      DELETE FROM qsysjob.srcpf t USING unnest(gone_libs, gone_files) x(lib, file)
      WHERE t.job = 0 AND t.lib = x.lib AND x.file IN ('', t.file);
      DELETE FROM qsysjob.qrydfn t USING unnest(gone_libs, gone_files) x(lib, file)
      WHERE x.file = '' AND t.lib = x.lib;
      DELETE FROM qsys.dds_files t USING unnest(gone_libs, gone_files) x(lib, file)
      WHERE x.file = '' AND t.lib = x.lib;
    END IF;
    RETURN;
  END IF;
  -- Only files, routines and triggers are noted.
  SELECT array_agg(c.classid), array_agg(c.objid), array_agg(c.command_tag), array_agg(c.schema_name)
  INTO classes, objects, tags, libs
  FROM pg_event_trigger_ddl_commands() c
  WHERE c.classid IN ('pg_catalog.pg_class'::regclass, 'pg_catalog.pg_proc'::regclass,
                      'pg_catalog.pg_trigger'::regclass);
  IF classes IS NULL THEN
    RETURN;
  END IF;
  -- A routine made or replaced has the body this statement gave it; the front
  -- end's CREATE records the text as written afterwards.
  IF 'pg_catalog.pg_proc'::regclass::oid = ANY (classes) THEN
    made_routines := ARRAY(SELECT c.objid FROM unnest(classes, objects, tags) c(classid, objid, tag)
                           WHERE c.classid = 'pg_catalog.pg_proc'::regclass
                             AND c.tag IN ('CREATE FUNCTION', 'CREATE PROCEDURE'));
  END IF;
  IF made_routines <> '{}' THEN
    DELETE FROM qsys.routine_src t WHERE t.procoid = ANY (made_routines);
    -- Its parameters' declared sizes are those the front end's CREATE records
    -- afterwards, if any: none of an earlier routine that had its oid (a
    -- temporary one that ended with its job, whose drop no trigger noted).
    DELETE FROM qsys.parm_decl t WHERE t.procoid = ANY (made_routines);
    -- The routine a CREATE FUNCTION/PROCEDURE made or replaced, for
    -- qsys.create_sql_routine to record its parameters' declared sizes.
    PERFORM set_config('qsys.created_routine', (SELECT max(m) FROM unnest(made_routines) m)::text, true);
  END IF;
  -- A routine or trigger keeps its creation time through CREATE OR REPLACE,
  -- which keeps the object. A trigger's command names no schema: its table's
  -- is the one (so for the table's own time below as well).
  -- (A step a command needs not is never planned: a new job's first command
  -- plans every step it runs.)
  IF classes && ARRAY['pg_catalog.pg_proc'::regclass::oid, 'pg_catalog.pg_trigger'::regclass::oid] THEN
    INSERT INTO qsys.def_times AS t (classid, objid, created, changed)
    SELECT DISTINCT c.classid, c.objid, now, now
    FROM unnest(classes, objects, libs) c(classid, objid, lib)
    LEFT JOIN LATERAL (SELECT tn.nspname FROM pg_catalog.pg_trigger tg
                       JOIN pg_catalog.pg_class tc ON tc.oid = tg.tgrelid
                       JOIN pg_catalog.pg_namespace tn ON tn.oid = tc.relnamespace
                       WHERE c.classid = 'pg_catalog.pg_trigger'::regclass AND tg.oid = c.objid OFFSET 0) tl ON true
    WHERE c.classid IN ('pg_catalog.pg_proc'::regclass, 'pg_catalog.pg_trigger'::regclass)
      AND qsys.is_user_lib(coalesce(c.lib, tl.nspname))
    ON CONFLICT (classid, objid) DO UPDATE SET changed = EXCLUDED.changed;
  END IF;
  IF 'pg_catalog.pg_trigger'::regclass = ANY (classes) THEN
    trigger_tables := ARRAY(
      SELECT tg.tgrelid FROM unnest(classes, objects) c(classid, objid)
      CROSS JOIN LATERAL (SELECT tg.tgrelid FROM pg_catalog.pg_trigger tg
                          JOIN pg_catalog.pg_class tc ON tc.oid = tg.tgrelid
                          JOIN pg_catalog.pg_namespace tn ON tn.oid = tc.relnamespace
                          WHERE tg.oid = c.objid AND qsys.is_user_lib(tn.nspname) OFFSET 0) tg
      WHERE c.classid = 'pg_catalog.pg_trigger'::regclass);
  END IF;
  -- An index, a trigger or a comment changes its table as well.
  FOR r IN
    SELECT x.rel, bool_or(x.made) AS made, max(x.tbl) AS tbl FROM (
      SELECT c.objid AS rel, c.tag LIKE 'CREATE %' AS made, NULL::oid AS tbl
      FROM unnest(classes, objects, tags, libs) c(classid, objid, tag, lib)
      WHERE c.classid = 'pg_catalog.pg_class'::regclass AND qsys.is_user_lib(c.lib)
      UNION ALL
      -- An index's table, and the index with its table.
      SELECT v.rel, false, v.tbl FROM unnest(classes, objects, libs) c(classid, objid, lib)
      CROSS JOIN LATERAL (SELECT i.indrelid FROM pg_catalog.pg_index i WHERE i.indexrelid = c.objid OFFSET 0) i
      CROSS JOIN LATERAL (VALUES (i.indrelid, NULL::oid), (c.objid, i.indrelid)) v(rel, tbl)
      WHERE c.classid = 'pg_catalog.pg_class'::regclass AND qsys.is_user_lib(c.lib)
      UNION ALL
      SELECT t.rel, false, NULL FROM unnest(trigger_tables) t(rel)) x
    GROUP BY x.rel
  LOOP
    INSERT INTO qsys.obj_times AS t (reloid, created, changed, tbl) VALUES (r.rel, now, now, r.tbl)
    ON CONFLICT (reloid) DO UPDATE
      SET changed = EXCLUDED.changed, created = CASE WHEN r.made THEN EXCLUDED.created ELSE t.created END,
          tbl = coalesce(EXCLUDED.tbl, t.tbl);
    PERFORM qsys.assign_sysname(r.rel);
    noted := noted || r.rel;
  END LOOP;
  -- The indexes of a table a command changed that the command does not name:
  -- a constraint's index added by ALTER TABLE is made with no statement of
  -- its own, SET SCHEMA moves every index with its table, and ADD PRIMARY KEY
  -- USING INDEX makes one the table's key. Each gets (or keeps) a system name
  -- of its own in its library, a key's none; their times stay theirs.
  FOR r IN
    SELECT i.indexrelid AS rel, i.indisprimary AS key, n.rel AS tbl FROM unnest(noted) n(rel)
    CROSS JOIN LATERAL (SELECT i.indexrelid, i.indisprimary FROM pg_catalog.pg_index i
                        WHERE i.indrelid = n.rel OFFSET 0) i
    WHERE NOT i.indexrelid = ANY (noted)
  LOOP
    IF NOT r.key THEN
      INSERT INTO qsys.obj_times AS t (reloid, created, changed, tbl) VALUES (r.rel, now, now, r.tbl)
      ON CONFLICT (reloid) DO UPDATE SET tbl = EXCLUDED.tbl WHERE t.tbl IS DISTINCT FROM EXCLUDED.tbl;
    END IF;
    PERFORM qsys.assign_sysname(r.rel);
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION qsys.note_ddl() FROM PUBLIC;
-- Run at the end of every command by qsys.ddl_command_end_guards (10-base.sql).
CREATE EVENT TRIGGER note_drop ON sql_drop EXECUTE FUNCTION qsys.note_ddl();


-- STABLE as format_type is: an IMMUTABLE SQL function calling it would not be
-- inlined, and SYSCOLUMNS would run it as a query of its own for every row.
-- The DB2 types PostgreSQL lacks are domains of their name (12-types.sql).
CREATE FUNCTION qsys.db2_type(t oid) RETURNS text
  LANGUAGE sql STABLE AS $$
    SELECT coalesce(qsys.db2_domain(t), CASE t
      WHEN 'int2'::regtype THEN 'SMALLINT' WHEN 'int4'::regtype THEN 'INTEGER'
      WHEN 'int8'::regtype THEN 'BIGINT' WHEN 'numeric'::regtype THEN 'DECIMAL'
      WHEN 'float4'::regtype THEN 'REAL' WHEN 'float8'::regtype THEN 'DOUBLE'
      WHEN 'bpchar'::regtype THEN 'CHAR' WHEN 'varchar'::regtype THEN 'VARCHAR'
      WHEN 'text'::regtype THEN 'CLOB' WHEN 'date'::regtype THEN 'DATE'
      WHEN 'time'::regtype THEN 'TIME' WHEN 'timestamp'::regtype THEN 'TIMESTMP'
      WHEN 'timestamptz'::regtype THEN 'TIMESTMP' WHEN 'bytea'::regtype THEN 'BLOB'
      WHEN 'bool'::regtype THEN 'SMALLINT' WHEN 'refcursor'::regtype THEN 'RESULT SET'
      ELSE upper(format_type(t, NULL)) END) $$;

CREATE FUNCTION qsys.db2_precision(t oid, m integer) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE t
      WHEN 'int2'::regtype THEN 5 WHEN 'int4'::regtype THEN 10 WHEN 'int8'::regtype THEN 19
      WHEN 'bool'::regtype THEN 5
      WHEN 'numeric'::regtype THEN CASE WHEN m >= 4 THEN ((m - 4) >> 16) & 65535 ELSE 31 END
      WHEN 'float4'::regtype THEN 24 WHEN 'float8'::regtype THEN 53 END $$;

CREATE FUNCTION qsys.db2_scale(t oid, m integer) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE t
      WHEN 'int2'::regtype THEN 0 WHEN 'int4'::regtype THEN 0 WHEN 'int8'::regtype THEN 0
      WHEN 'bool'::regtype THEN 0
      WHEN 'numeric'::regtype THEN CASE WHEN m >= 4 THEN (m - 4) & 65535 ELSE 0 END END $$;

CREATE FUNCTION qsys.db2_charlen(t oid, m integer) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN t IN ('bpchar'::regtype, 'varchar'::regtype)
                THEN CASE WHEN m >= 4 THEN m - 4 ELSE 32740 END
                WHEN t IN ('text'::regtype, 'bytea'::regtype) THEN 1048576 END $$;

-- LENGTH of SYSCOLUMNS: precision for numbers, bytes for the rest.
CREATE FUNCTION qsys.db2_length(t oid, m integer) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE t
      WHEN 'int2'::regtype THEN 2 WHEN 'int4'::regtype THEN 4 WHEN 'int8'::regtype THEN 8
      WHEN 'bool'::regtype THEN 2
      WHEN 'float4'::regtype THEN 4 WHEN 'float8'::regtype THEN 8
      WHEN 'date'::regtype THEN 4 WHEN 'time'::regtype THEN 3
      WHEN 'timestamp'::regtype THEN 10 WHEN 'timestamptz'::regtype THEN 10
      ELSE coalesce(qsys.db2_charlen(t, m), qsys.db2_precision(t, m), 0) END $$;

-- Bytes a field takes in the record (record length of the file).
CREATE FUNCTION qsys.db2_storage(t oid, m integer) RETURNS integer
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
      WHEN t = 'numeric'::regtype THEN qsys.db2_precision(t, m) / 2 + 1
      WHEN t = 'varchar'::regtype THEN qsys.db2_charlen(t, m) + 2
      WHEN t = 'date'::regtype THEN 10 WHEN t = 'time'::regtype THEN 8
      WHEN t IN ('timestamp'::regtype, 'timestamptz'::regtype) THEN 26
      WHEN t IN ('text'::regtype, 'bytea'::regtype) THEN 32
      ELSE qsys.db2_length(t, m) END $$;

-- Field type code of the cross-reference files.
CREATE FUNCTION qsys.db2_typecode(t oid) RETURNS char(1)
  LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
      WHEN t IN ('bpchar'::regtype, 'varchar'::regtype, 'text'::regtype) THEN 'A'
      WHEN t = 'numeric'::regtype THEN 'P'
      WHEN t IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype, 'bool'::regtype) THEN 'B'
      WHEN t IN ('float4'::regtype, 'float8'::regtype) THEN 'F'
      WHEN t = 'date'::regtype THEN 'L' WHEN t = 'time'::regtype THEN 'T'
      WHEN t IN ('timestamp'::regtype, 'timestamptz'::regtype) THEN 'Z'
      ELSE 'H' END $$;

-- Every file of the user libraries: tables, views, indexes, source files.
-- Primary-key indexes are not files on the host: they are the table's own keyed access path.
CREATE VIEW qsys.files AS
SELECT c.oid AS reloid,
       CASE WHEN c.relkind = 'i' THEN i.indrelid ELSE c.oid END AS baseoid,
       c.relkind,
       qsys.host_name(n.nspname)::varchar(128) AS lib,
       qsys.host_name(c.relname)::varchar(128) AS name,
       coalesce(ot.sysname, qsys.sysname(c.relname, c.oid::bigint)) AS sysname,
       CASE WHEN s.file IS NOT NULL THEN 'PF'
            WHEN c.relkind IN ('r', 'p') THEN coalesce(d.attr, 'TB')
            WHEN c.relkind IN ('v', 'm') THEN 'VW'
            WHEN c.relkind = 'i' THEN coalesce(d.attr, 'IX') END::char(2) AS attr,
       CASE WHEN s.file IS NOT NULL THEN 'S' ELSE 'D' END::char(1) AS dtyp,
       -- Its text: its label (LABEL ON), else a source file's TEXT or its comment.
       coalesce(lb.label, s.text, ds.description) AS text,
       -- The host's own catalog views are QSYS's.
       CASE WHEN qsys.is_user_lib(n.nspname) THEN upper(pg_get_userbyid(c.relowner)) ELSE 'QSYS'
       END::varchar(128) AS owner,
       CASE WHEN c.relkind = 'i' THEN i.indnkeyatts ELSE coalesce(pk.indnkeyatts, 0) END::smallint AS nkeys,
       CASE WHEN c.relkind = 'i' THEN CASE WHEN i.indisunique THEN 'U' ELSE 'N' END
            WHEN pk.indrelid IS NOT NULL THEN 'U'
            ELSE 'N' END::char(1) AS unq,
       CASE WHEN c.relkind IN ('v', 'm') THEN qsys.view_text(c.oid) END AS dfn,
       CASE WHEN c.relkind IN ('r', 'p') OR s.file IS NOT NULL THEN 'Y'
            WHEN c.relkind = 'v' THEN 'N' ELSE 'N' END::char(1) AS upd,
       coalesce(ot.created, pg_postmaster_start_time()::timestamp(0)) AS created,
       coalesce(ot.changed, pg_postmaster_start_time()::timestamp(0)) AS changed,
       -- Its long comment (COMMENT ON), a source file's TEXT where it has none.
       coalesce(s.text, ds.description) AS remark
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_index i ON i.indexrelid = c.oid
-- A table has at most one primary key.
LEFT JOIN pg_index pk ON c.relkind <> 'i' AND pk.indrelid = c.oid AND pk.indisprimary
LEFT JOIN pg_description ds ON ds.objoid = c.oid AND ds.classoid = 'pg_class'::regclass AND ds.objsubid = 0
LEFT JOIN qsys.labels lb ON lb.classid = 'pg_class'::regclass AND lb.objid = c.oid AND lb.objsubid = 0 AND lb.kind = 'T'
LEFT JOIN qsys.dds_files d ON d.lib = upper(n.nspname) AND d.file = upper(c.relname)
LEFT JOIN qsysjob.srcpf s ON s.job = 0 AND s.lib = upper(n.nspname) AND s.file = upper(c.relname)
LEFT JOIN qsys.obj_times ot ON ot.reloid = c.oid
-- The user libraries' files, and the catalog's views of QSYS2 and SYSIBM,
-- which describe themselves as on the host.
WHERE (qsys.is_user_lib(n.nspname) OR (n.nspname IN ('qsys2', 'sysibm') AND c.relkind = 'v'))
  -- A user sees the files of the libraries it may use, as on the host (and as
  -- PostgreSQL's information_schema shows only what a user may reach).
  AND has_schema_privilege(n.oid, 'USAGE')
  AND c.relkind IN ('r', 'p', 'v', 'm', 'i')
  AND NOT coalesce(i.indisprimary, false);

-- Fields of every file; an index has the fields of its table (whose system
-- name is the record format). Comments are joined, not looked up per row.
CREATE VIEW qsys.fields AS
SELECT f.lib, f.name, f.sysname, f.attr, f.reloid,
       qsys.host_name(a.attname)::varchar(128) AS colname,
       qsys.sysname(a.attname, a.attnum) AS syscolname,
       a.attnum::integer AS pos,
       qsys.db2_base(a.atttypid) AS typid, a.atttypmod AS typmod,
       NOT a.attnotnull AS nullable,
       a.atthasdef AS hasdef,
       dc.description COLLATE "default" AS text,
       -- Its labels (LABEL ON COLUMN): column text and heading.
       lt.label AS label, lh.label AS heading,
       coalesce(bt.sysname, qsys.sysname(bc.relname, bc.oid::bigint)) AS fmt,
       f.baseoid, f.owner, f.upd,
       -- The type as declared: a DB2 type's domain (typid is the type it stands for).
       a.atttypid AS decltypid
FROM qsys.files f
JOIN pg_class bc ON bc.oid = f.baseoid
LEFT JOIN qsys.obj_times bt ON bt.reloid = f.baseoid
JOIN pg_attribute a ON a.attrelid = f.baseoid AND a.attnum > 0 AND NOT a.attisdropped
LEFT JOIN pg_description dc ON dc.objoid = a.attrelid AND dc.classoid = 'pg_class'::regclass
                           AND dc.objsubid = a.attnum
LEFT JOIN qsys.labels lt ON lt.classid = 'pg_class'::regclass AND lt.objid = a.attrelid AND lt.objsubid = a.attnum
                        AND lt.kind = 'T'
LEFT JOIN qsys.labels lh ON lh.classid = 'pg_class'::regclass AND lh.objid = a.attrelid AND lh.objsubid = a.attnum
                        AND lh.kind = 'H';

-- Key fields of every keyed file: indexes and the tables' own primary keys.
CREATE VIEW qsys.keyfields AS
SELECT f.lib, f.sysname, bf.sysname AS fmt, k.ord::integer AS pos,
       qsys.sysname(a.attname, a.attnum) AS syscolname, qsys.host_name(a.attname)::varchar(128) AS colname,
       CASE WHEN (i.indoption[k.ord - 1] & 1) = 1 THEN 'D' ELSE 'A' END::char(1) AS ord
FROM qsys.files f
JOIN qsys.files bf ON bf.reloid = f.baseoid
JOIN pg_index i ON (f.relkind = 'i' AND i.indexrelid = f.reloid)
                OR (f.relkind IN ('r', 'p') AND i.indrelid = f.reloid AND i.indisprimary)
CROSS JOIN LATERAL generate_subscripts(i.indkey::int2[], 1) AS k0(sub)
CROSS JOIN LATERAL (SELECT k0.sub + 1) AS k(ord)
JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[k.ord - 1]
WHERE k.ord <= i.indnkeyatts;

GRANT SELECT ON qsys.files, qsys.fields, qsys.keyfields TO :"users";
