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
import argparse
import re
import statistics
import sys

from bench_functions import CaseFailed, Instance, ROWS, load
from benchhost import env_paths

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
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each case (the median is given)")
    parser.add_argument("--repeat", type=int, default=3, help="statements per timed run")
    parser.add_argument("--only", default="", help="run only the cases whose label this regular expression finds")
    parser.add_argument("--serial", action="store_true", help="no parallel workers")
    parser.add_argument("env", nargs="*", help="env files of host instances")
    args = parser.parse_args()
    instances = [Instance(e, args.serial) for e in env_paths(args.env)]
    try:
        for inst in instances:
            inst.setup()
        print("%d rows, median of %d runs of %d statements%s; ms per statement; load %s" % (
            ROWS, args.runs, args.repeat, ", no parallel workers" if args.serial else "", load()))
        print("%-44s %-28s %9s %9s %9s %7s %7s %7s" % ("case", "instance", "wall", "cpu", "job", "wall/1", "cpu/1",
                                                     "job/1"))
        for label, sql, *direct in CASES:
            if not re.search(args.only, label):
                continue
            direct = bool(direct and direct[0])
            samples = {i: [] for i in range(len(instances))}
            failed = {}
            for i, inst in enumerate(instances):
                try:
                    inst.run(sql.format(t=inst.lib + ".T"), direct)
                except CaseFailed as e:
                    failed[i] = str(e)
            for _ in range(args.runs):
                for i, inst in enumerate(instances):
                    if i not in failed:
                        samples[i].append(inst.timed(sql.format(t=inst.lib + ".T"), args.repeat, direct))
            first = None
            for i, inst in enumerate(instances):
                if i in failed:
                    print("%-44s %-28s   cannot run it: %s" % (label, inst.name[-28:], failed[i][-120:]))
                    continue
                wall = statistics.median(s[0] for s in samples[i])
                cpu = statistics.median(s[1] + s[2] for s in samples[i])
                job = statistics.median(s[3] for s in samples[i])
                if first is None:
                    first = (wall, cpu, job)
                print("%-44s %-28s %9.1f %9.1f %9.1f %7.2f %7.2f %7.2f" % (
                    label, inst.name[-28:], wall, cpu, job, wall / first[0], cpu / first[1] if first[1] else 0.0,
                    job / first[2] if first[2] else 0.0))
        print("load at the end %s" % load())
    finally:
        for inst in instances:
            inst.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
