-- QSYS2's services of the built-in list (10-builtins.sql) that read what the
-- stand-in keeps: DELIMIT_NAME and JOBLOG_INFO. Each runs with the caller's
-- rights: a job log is its own job's user's to read (row security on
-- qsysjob.joblog, 95-rights.sql).

-- DELIMIT_NAME(name): the name as an SQL statement writes it, delimited where
-- the ordinary identifier would be another name (a lower-case letter, a
-- blank, a first character other than a letter, $, # or @), its quotes
-- doubled: DELIMIT_NAME('abc') is "abc", DELIMIT_NAME('ABC') ABC.
CREATE FUNCTION qsys2.delimit_name(name text) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN name ~ '^[A-Z$#@][A-Z0-9_$#@]*$' THEN name
                ELSE '"' || replace(name, '"', '""') || '"' END $$;

-- JOBLOG_INFO(job [, ignore errors]): the messages of a job's log, '*' the
-- calling job, else a job of the user named as number/user/name; the host's
-- columns that this job store keeps (the program's and module's names that
-- sent a message are not kept). A job that is not there, or not the user's,
-- is SQL0443, or no rows where IGNORE_ERRORS is YES.
CREATE FUNCTION qsys2.joblog_info(job_name text, ignore_errors text DEFAULT 'NO')
  RETURNS TABLE (ordinal_position integer, message_id varchar(7), message_type varchar(13), severity smallint,
                 message_timestamp timestamp, message_text text, message_second_level_text text,
                 message_file varchar(10), message_library varchar(10), message_key bytea)
  LANGUAGE plpgsql STABLE AS $$
DECLARE
  j integer;
  parts text[] := regexp_split_to_array(upper(trim(job_name)), '/');
BEGIN
  IF trim(job_name) = '*' THEN
    j := pg_backend_pid();
  ELSIF cardinality(parts) = 3 THEN
    SELECT o.job INTO j FROM qsysjob.jobs o
    WHERE trim(o.jobnumber) = parts[1] AND trim(o.jobuser) = parts[2] AND trim(o.jobname) = parts[3]
      AND qsys.own_job(o.job);
  END IF;
  IF j IS NULL THEN
    IF upper(trim(coalesce(ignore_errors, 'NO'))) = 'YES' THEN
      RETURN;
    END IF;
    RAISE EXCEPTION USING ERRCODE = '38501', MESSAGE = format(
      'SQL0443 Table function JOBLOG_INFO in QSYS2 returned SQLSTATE 38501: job %s not found.', job_name);
  END IF;
  RETURN QUERY
    SELECT (row_number() OVER (ORDER BY l.msgkey))::integer, trim(l.msgid)::varchar(7),
           CASE l.msgtype WHEN '*COMP' THEN 'COMPLETION' WHEN '*DIAG' THEN 'DIAGNOSTIC' WHEN '*ESCAPE' THEN 'ESCAPE'
                          WHEN '*INFO' THEN 'INFORMATIONAL' WHEN '*RQS' THEN 'REQUEST'
                          ELSE ltrim(l.msgtype, '*') END::varchar(13),
           l.msgsev::smallint, l.sent, l.msgtext, l.msghelp, trim(l.msgfilen)::varchar(10),
           trim(l.msgfilel)::varchar(10), int4send(l.msgkey::integer)
    FROM qsysjob.joblog l WHERE l.job = j ORDER BY l.msgkey;
END $$;
GRANT EXECUTE ON FUNCTION qsys2.delimit_name(text), qsys2.joblog_info(text, text) TO PUBLIC;
