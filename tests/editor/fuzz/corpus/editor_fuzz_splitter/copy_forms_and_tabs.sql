copy (select 1) from stdin;
1	x;'
\.
COPY t FROM PROGRAM stdin;
SELECT 'a	b', $$c	d$$;
	SELECT	1;
