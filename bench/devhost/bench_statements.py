#!/usr/bin/env python3
"""Small statements through the host stand-in's dialect front end over ODBC,
as the program sends them (the data source's driver, psqlODBC, through
unixODBC): what each costs the client (wall time, from sending it to its
answer) and the front end (its processor time, from /proc), under autocommit
and in a unit of work (autocommit off, where the front end keeps its guard
savepoint around each statement).

Given several host instances (their env files, as devhost/start writes them; an
instance may be a second front end over the same server), it alternates between
them case by case and run by run, so that the load of the machine falls on each
alike, and gives each one's figures beside the first's.

    python3 bench/devhost/bench_statements.py [--runs N] [--count N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import statistics
import sys
import time

from benchhost import TICK, Odbc, connection_text, cpu_ticks, env_paths, front_end_pid, read_env

CASES = [
    # (name, autocommit, statement, marker value or None)
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, autocommit", True, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, unit of work", False, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("UPDATE one row, unit of work", False, "UPDATE BENCHSTMT.T SET N = N + 1 WHERE ID = 1", None),
    ("prepared SELECT ... WHERE ID = ?, unit of work", False, "SELECT N FROM BENCHSTMT.T WHERE ID = ?", 1),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    odbc = Odbc()
    instances = [(path, connection_text(read_env(path)), front_end_pid(path)) for path in env_paths(args.env)]
    failed = odbc.counter_table(instances[0][1], "BENCHSTMT")
    if failed:
        sys.exit("bench_statements: %s failed" % failed)
    figures = {}
    for run in range(args.runs):
        for name, autocommit, sql, value in CASES:
            order = instances if run % 2 == 0 else instances[::-1]
            for path, text, pid in order:
                dbc = odbc.connect(text, autocommit)
                odbc.run(dbc, sql, value)
                cpu = cpu_ticks(pid)
                start = time.perf_counter()
                for i in range(args.count):
                    odbc.run(dbc, sql, value)
                    if not autocommit and i % 100 == 99:
                        odbc.commit(dbc)
                wall = time.perf_counter() - start
                cpu = cpu_ticks(pid) - cpu
                odbc.close(dbc)
                figures.setdefault((name, path), []).append((wall / args.count * 1e6, cpu / TICK / args.count * 1e6))
    print("%-48s %-34s %12s %14s" % ("case", "instance", "wall us/stmt", "front end CPU"))
    for name, _, _, _ in CASES:
        base = None
        for path, _, _ in instances:
            wall = statistics.median(w for w, _ in figures[(name, path)])
            cpu = statistics.median(c for _, c in figures[(name, path)])
            base = base or (wall, cpu)
            print("%-48s %-34s %8.0f %4.2fx %9.0f %4.2fx" % (name, path[-34:], wall, wall / base[0], cpu,
                                                             cpu / base[1] if base[1] else 0))
    cleanup = odbc.connect(instances[0][1], True)
    odbc.run(cleanup, "DROP SCHEMA BENCHSTMT CASCADE")
    odbc.close(cleanup)


if __name__ == "__main__":
    main()
