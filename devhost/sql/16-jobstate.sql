-- The job's run-time state is its own (devhost/ext/job_state.c): the lists the
-- tests read it by, which no user runs (sql/98-secure-paths.sql).

-- The system's functions that answer from the job's own state, each with
-- whether another user's code may call it and why (ext/job_state_functions.h).
CREATE FUNCTION qsys.job_state_functions(OUT routine regprocedure, OUT refused boolean, OUT why text)
  RETURNS SETOF record LANGUAGE c STABLE AS :'ext_lib', 'db2_job_state_functions';

-- Every kind of statement the server knows, by its command tag.
CREATE FUNCTION qsys.command_tags(OUT tag text, OUT number integer) RETURNS SETOF record
  LANGUAGE c STABLE AS :'ext_lib', 'db2_command_tags';
