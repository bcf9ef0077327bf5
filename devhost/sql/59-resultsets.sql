-- A procedure that returns result sets is marked for the dialect front end by
-- SET omb.result_sets = 'n' (devhost/dialect_resultsets.py), which its
-- creator may give only when the parameter is granted.
GRANT SET ON PARAMETER omb.result_sets TO PUBLIC;
