#!/usr/bin/env python3
"""The host's assignments and aggregates that run once a row, over bench_functions.py's table of 200,000 rows
and its way of timing (alternated between host instances case by case and run by run): a CHAR value given a
VARCHAR (the cast that keeps its blanks in a user's statement, which PostgreSQL's takes off), compared with a
VARCHAR, SUM of decimals (fitted to DECIMAL(31, s)), AVG of DOUBLE and REAL (a sum over a count).

    python3 bench/devhost/bench_assign.py [--runs N] [--repeat N] [--serial] [--only REGEX] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env); give the instance to compare against first.
"""
import sys

from bench_functions import arguments, run_cases

CASES = [
    ("MAX(NAME), no conversion", "SELECT MAX(NAME) FROM {t}"),
    ("MAX(CAST(CHAR(30) AS VARCHAR(40))), kept blanks",
     "SELECT MAX(CAST(CAST(NAME AS CHAR(30)) AS VARCHAR(40))) FROM {t}"),
    ("COUNT(*) WHERE CAST(NAME AS CHAR(30)) = CODE", "SELECT COUNT(*) FROM {t} WHERE CAST(NAME AS CHAR(30)) = CODE"),
    ("SUM(X), DECIMAL(31, 3)", "SELECT SUM(X) FROM {t}"),
    ("SUM(X) grouped by ID / 100", "SELECT MAX(S) FROM (SELECT SUM(X) AS S FROM {t} GROUP BY ID / 100) G"),
    ("AVG(DOUBLE(X))", "SELECT AVG(DOUBLE(X)) FROM {t}"),
    ("AVG(REAL(X))", "SELECT AVG(REAL(X)) FROM {t}"),
]


def main():
    return run_cases(CASES, arguments(__doc__.splitlines()[0], 5))


if __name__ == "__main__":
    sys.exit(main())
