-- Query options, the database monitor API and the job-log programs.

CREATE TABLE qsys.qaqqini (
  qqparm char(256) NOT NULL,
  qqval char(256) NOT NULL,
  qqtext varchar(1000));
INSERT INTO qsys.qaqqini (qqparm, qqval, qqtext) VALUES
  ('QUERY_TIME_LIMIT', '*DEFAULT', 'Query processing time limit'),
  ('MESSAGES_DEBUG', '*DEFAULT', 'Optimizer debug messages in the job log'),
  ('PARALLEL_DEGREE', '*DEFAULT', 'Degree of parallelism'),
  ('OPTIMIZATION_GOAL', '*DEFAULT', 'Optimize for first I/O or all I/O'),
  ('IGNORE_LIKE_REDUNDANT_SHIFTS', '*DEFAULT', 'Shift characters in LIKE patterns'),
  ('UDF_TIME_OUT', '*DEFAULT', 'Time out of user-defined functions');
GRANT SELECT ON qsys.qaqqini TO :"users";

-- Database monitor records (the monitor API writes one row per monitor it starts).
-- monrole is the login role that started the monitor: a user sees (sql/95-rights.sql)
-- and ends only its own monitors, as a host user without job control authority
-- controls only its own jobs.
CREATE TABLE qusrsys.qaugdbpmd2 (
  name_00001 char(30) NOT NULL,
  date_00001 char(9) NOT NULL,
  time_00001 char(7) NOT NULL,
  saved00001 char(21) NOT NULL,
  job_00001 varchar(5200),
  user_00001 char(10),
  enddt00001 char(9),
  endtm00001 char(7),
  active0001 char(1) NOT NULL DEFAULT 'Y',
  monrole name NOT NULL DEFAULT session_user);
GRANT SELECT ON qusrsys.qaugdbpmd2 TO :"users";

CREATE SEQUENCE qusrsys.monitor_number;

-- Ends the API call with the host's escape message, which stays in the job log
-- although the call fails.
CREATE FUNCTION qiws.monitor_fail(p_msgid text, p_text text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  PERFORM qsys.log_message(p_msgid, '*ESCAPE', 40, p_text, NULL, NULL, true);
  RAISE EXCEPTION '% %', p_msgid, p_text USING ERRCODE = '38501';
END $$;

-- P1 "07" starts a monitor, "08" ends it; P12..P14 are the API's outputs.
-- P3 is the qualified job (name 10, user 10, number 6; blank: the calling job)
-- and P8 the user (blank: the caller). A monitor is started only for the
-- caller's own jobs and user, and ended only by the user who started it: an end
-- that finds no monitor of the caller's changes nothing and sets P14.
CREATE FUNCTION qiws.qzdgdbpm(p1 char, p2 char, p3 varchar, p4 char, p5 char, p6 char, p7 char,
                              p8 char, p9 char, p10 char, p11 char,
                              OUT p12 char(200), OUT p13 char(200), OUT p14 smallint,
                              p15 char, p16 char)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qusrsys, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  me text := upper(left(session_user, 10));
  job_name text := trim(substr(coalesce(p3, ''), 1, 10));
  job_user text := upper(trim(substr(coalesce(p3, ''), 11, 10)));
  job_number text := trim(substr(coalesce(p3, ''), 21, 6));
  for_user text := upper(trim(coalesce(p8, '')));
BEGIN
  PERFORM qsys.job_init();
  p12 := ''; p13 := ''; p14 := 0;
  IF trim(p1) = '07' THEN
    IF trim(coalesce(p3, '')) <> ''
       AND (job_user <> me
            OR EXISTS (SELECT 1 FROM qsysjob.jobs j
                       WHERE j.jobnumber = lpad(job_number, 6, '0') AND j.jobrole <> session_user
                         AND j.job IN (SELECT a.pid FROM pg_stat_activity a))) THEN
      PERFORM qiws.monitor_fail('CPF1344',
        format('Not authorized to control job %s/%s/%s.', job_number, job_user, job_name));
    END IF;
    IF for_user NOT IN ('', '*CURRENT', me) THEN
      PERFORM qiws.monitor_fail('CPF2217', format('Not authorized to user profile %s.', for_user));
    END IF;
    -- P6 is the library of the monitor's output file.
    IF qsys.lib_refused(trim(p6)) THEN
      PERFORM qiws.monitor_fail('CPF9820', format('Not authorized to use library %s.', upper(trim(p6))));
    END IF;
    INSERT INTO qusrsys.qaugdbpmd2 (name_00001, date_00001, time_00001, saved00001, job_00001, user_00001, monrole)
    VALUES (trim(p2), p10, p11,
            coalesce(nullif(trim(p6), ''), 'QUSRSYS') || '/QZG' || lpad(nextval('qusrsys.monitor_number')::text, 7, '0'),
            coalesce(nullif(trim(p3), ''), qsys.job_ident()), me, session_user);
    PERFORM qsys.log_message('CPI436A', '*INFO', 0,
      format('Database monitor started for job %s.', coalesce(nullif(trim(p3), ''), qsys.job_ident())));
  ELSIF trim(p1) = '08' THEN
    UPDATE qusrsys.qaugdbpmd2 SET enddt00001 = p15, endtm00001 = p16, active0001 = 'N'
    WHERE name_00001 = trim(p2) AND date_00001 = p10 AND time_00001 = p11 AND monrole = session_user;
    IF FOUND THEN
      PERFORM qsys.log_message('CPI436B', '*INFO', 0,
        format('Database monitor ended for job %s.', coalesce(nullif(trim(p3), ''), qsys.job_ident())));
    ELSE
      p14 := 1;
    END IF;
  ELSE
    RAISE EXCEPTION 'CPF3CF1 Error code parameter not valid: function % unknown.', p1 USING ERRCODE = '38501';
  END IF;
END $$;

-- Job-log programs of the procedure library. Message types as the job log API
-- gives them: 01 completion, 02 diagnostic, 04 informational, 08 request, 15 escape.
-- WYKRJOBL also gives when the host sent each message (msgsent, ISO 8601 text).
CREATE FUNCTION qsys.msgtype_code(t text) RETURNS char(2) LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE t WHEN '*COMP' THEN '01' WHEN '*DIAG' THEN '02' WHEN '*INFO' THEN '04'
                WHEN '*RQS' THEN '08' WHEN '*ESCAPE' THEN '15' ELSE '04' END $$;

-- The job whose log is read: the one with that job number (the caller's other
-- connection is another job), else the calling job. A user reads the logs of
-- its own jobs only, as on a host without job control authority.
CREATE FUNCTION qsys.find_job(p_name text, p_user text, p_number text) RETURNS integer
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce((SELECT j.job FROM qsysjob.jobs j WHERE j.jobnumber = lpad(trim(p_number), 6, '0')
                     AND j.jobrole = session_user
                   ORDER BY j.started DESC LIMIT 1), pg_backend_pid()) $$;

-- Whether a job is one of the calling code's user: the job's user, or inside a
-- user's routine that routine's owner (qsys.rights_user()). Another user's
-- code running in the job reads none of the job's own rows (its log, its
-- attributes, overrides and QTEMP files), only those of its own user's jobs.
CREATE FUNCTION qsys.own_job(p_job integer) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $$
  SELECT (p_job = pg_backend_pid() AND qsys.rights_user() = session_user)
         OR EXISTS (SELECT 1 FROM qsysjob.jobs j WHERE j.job = p_job AND j.jobrole = qsys.rights_user()) $$;

CREATE FUNCTION kestlib.wykrjobl(jobname varchar, jobuser varchar, jobnumber varchar, fromkey integer)
RETURNS TABLE (msgkey integer, msgid char(7), msgtype char(2), msgfilen char(10), msgfilel char(10),
               msgsev integer, msghelp varchar(512), msgdata varchar(3000), msgsent varchar(26))
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  from_key integer := fromkey;
BEGIN
  PERFORM qsys.job_init();
  RETURN QUERY
    SELECT l.msgkey::integer, l.msgid, qsys.msgtype_code(l.msgtype), l.msgfilen, l.msgfilel, l.msgsev,
           left(l.msgtext, 512)::varchar(512), left(coalesce(l.msgdata, ''), 3000)::varchar(3000),
           to_char(l.sent, 'YYYY-MM-DD"T"HH24:MI:SS')::varchar(26)
    FROM qsysjob.joblog l
    WHERE l.job = qsys.find_job(jobname, jobuser, jobnumber) AND l.msgkey > coalesce(from_key, 0)
    ORDER BY l.msgkey LIMIT 25;
END $$;

CREATE FUNCTION kestlib.wykrjobm(jobname varchar, jobuser varchar, jobnumber varchar, key integer)
RETURNS TABLE (msgkey integer, msgid char(7), helplen integer, msghelp varchar(3000))
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
DECLARE
  k integer := key;
BEGIN
  RETURN QUERY
    SELECT l.msgkey::integer, l.msgid,
           length(coalesce(l.msghelp, ''))::integer,
           coalesce(l.msghelp, '')::varchar(3000)
    FROM qsysjob.joblog l
    WHERE l.msgkey = k AND qsys.own_job(l.job);
END $$;

-- Called once after logon: starts the job's log so the mirror can read it.
CREATE PROCEDURE kestlib.wykrcusp()
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, qsysjob, pg_temp AS $$
#variable_conflict use_variable
BEGIN
  PERFORM qsys.job_init();
  PERFORM qsys.log_message('CPF9898', '*INFO', 0, 'Job log retrieval set up for this job.',
    'Cause . . . . . :   The job log programs of the procedure library are ready.&N'
    || 'They return the messages of the job from a message key on.&P'
    || 'Recovery  . . . :   None.');
END $$;
