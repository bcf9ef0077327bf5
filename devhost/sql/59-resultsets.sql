-- A procedure that returns result sets is marked for the dialect front end by
-- SET omb.result_sets = 'n' (devhost/frontend/resultsets.py), which its
-- creator may give only when the parameter is granted.
GRANT SET ON PARAMETER omb.result_sets TO PUBLIC;

-- The front end's look-up before a CALL (devhost/ext/procedure_marks.c): of the
-- procedures a name finds, the largest RESULT SETS their mark gives, -3 where
-- none bears it and a body of theirs CALLs another, else -1; NULL for no
-- procedure. It reads what the caller may read (the routines' bodies in
-- qsys.routine_src by its row security).
CREATE FUNCTION qsys.procedure_result_sets(p_name text) RETURNS integer
  LANGUAGE c STABLE STRICT AS :'ext_lib', 'procedure_result_sets';

-- The bookkeeping of the cursors a procedure returns (devhost/ext/procedure_marks.c):
-- an OPEN's note, and the front end's read after the CALL. Each reads and sets
-- only the settings of that bookkeeping, whose names it holds itself: no
-- caller names a setting to them.
CREATE FUNCTION qsys.result_set_opened(p_cursor pg_catalog.refcursor, p_to_client boolean) RETURNS void
  LANGUAGE c VOLATILE STRICT AS :'ext_lib', 'result_set_opened';
CREATE FUNCTION qsys.result_set_lists(OUT opened text, OUT passed text, OUT cursors text,
                                      OUT result_set_limit text, OUT refcursors text) RETURNS record
  LANGUAGE c VOLATILE STRICT AS :'ext_lib', 'result_set_lists';
