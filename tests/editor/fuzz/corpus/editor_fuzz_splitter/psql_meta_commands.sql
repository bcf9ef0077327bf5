\set ON_ERROR_STOP on
\set n 3
SELECT :n, :'n', :"n", :{?n} \; SELECT a[1\:2];
\echo a \\ SELECT 1;
\if true
\endif
