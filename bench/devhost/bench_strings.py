#!/usr/bin/env python3
"""The host's string order and comparison over 200,000 rows, through the
stand-in's dialect front end as a client sends them (devhost/sql/60-strings.sql,
devhost/ext/db2_strings.c): ORDER BY, GROUP BY, DISTINCT, MIN, a comparison and
an equality join of VARCHAR values, each in the job's sort sequence (*HEX over
CCSID 37, the shorter string padded with blanks); beside them PostgreSQL's own
order and operators, named, sent directly. The table, the instances and the
figures are bench_functions.py's: given several host instances' env files it
alternates between them case by case and run by run, wall time the client's,
processor time the server's and the front end's and the job's own.

    python3 bench/devhost/bench_strings.py [--runs N] [--repeat N] [--serial] [--only REGEX] [ENV ...]

Measured in docs/host-values.md ("Strings: comparison, order and fixed-length values").
"""
import sys

from bench_functions import ROWS, arguments, run_cases

CASES = [
    ("ORDER BY NAME", "SELECT NAME FROM {t} ORDER BY NAME OFFSET %d ROWS" % (ROWS - 1)),
    ("order by name using pg_catalog's <, direct",
     "SELECT NAME FROM {t} ORDER BY NAME USING OPERATOR(pg_catalog.<) OFFSET %d ROWS" % (ROWS - 1), True),
    ("GROUP BY CODE", "SELECT COUNT(*) FROM (SELECT CODE FROM {t} GROUP BY CODE) G"),
    ("COUNT(DISTINCT NAME)", "SELECT COUNT(DISTINCT NAME) FROM {t}"),
    ("MIN(NAME)", "SELECT MIN(NAME) FROM {t}"),
    ("min(name), PostgreSQL's, direct", "SELECT pg_catalog.min(NAME) FROM {t}", True),
    ("COUNT(*) WHERE NAME < CODE", "SELECT COUNT(*) FROM {t} WHERE NAME < CODE"),
    ("count(*) where name < code, PostgreSQL's, direct",
     "SELECT COUNT(*) FROM {t} WHERE NAME OPERATOR(pg_catalog.<) CODE", True),
    ("JOIN ON A.NAME = B.CODE", "SELECT COUNT(*) FROM {t} A JOIN {t} B ON A.NAME = B.CODE"),
    ("join on a.name = b.code, PostgreSQL's, direct",
     "SELECT COUNT(*) FROM {t} A JOIN {t} B ON A.NAME OPERATOR(pg_catalog.=) B.CODE", True),
]


def main():
    return run_cases(CASES, arguments(__doc__.splitlines()[0], 3))


if __name__ == "__main__":
    sys.exit(main())
