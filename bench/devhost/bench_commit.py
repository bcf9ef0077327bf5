#!/usr/bin/env python3
"""What a committed row costs through the host stand-in's front end over ODBC,
as the program sends it (psqlODBC through unixODBC): one row INSERTed and
COMMITted at a time, in a unit of work (autocommit off, COMMIT by SQLEndTran),
under autocommit, and with a savepoint set and released around the row.
Each case runs with the server's durability as devhost/start sets it (a COMMIT
answers once its WAL is written to the kernel, synchronous_commit on) and with
the job's own `SET synchronous_commit = off` (the COMMIT answers before its WAL
leaves the server's memory, which a backend crash throws away), alternated
case by case and run by run so that the machine's load falls on both alike.
Wall time is the client's per row; CPU is the front end's and the server
cluster's per row, from /proc.

Given several host instances (their env files, as devhost/start writes them),
it runs each in turn within every run and gives each one's figures.

Measured on the shared 8-core machine while other builds ran (load 15-25),
5 runs of 600 rows alternated, medians in us per row, wall / front end CPU /
server CPU. "Now" is this tree's instance (synchronous_commit on), "before"
an instance of 66bdaaa (its server ran synchronous_commit=off, its front end
left savepoint and COMMIT statements unguarded), each with its own server:

    case                                 as the server runs          the job's SET synchronous_commit = off
                                         now           before        now           before
    INSERT, COMMIT                       499/217/83    829/217/100   837/217/100   817/233/100
    INSERT under autocommit              559/167/67    396/150/67    679/167/67    576/150/67
    SAVEPOINT, INSERT, RELEASE, COMMIT   993/417/167   970/433/183   989/400/200   1065/400/183

With fsync off a COMMIT writes its WAL to the kernel and waits for no disk, so
a durable COMMIT costs what an asynchronous one does, within the machine's
noise (wall times of one case vary by 1.5x between runs here; the CPU figures
are the steadier). A bare COMMIT goes without the front end's guard, as
before; a SAVEPOINT now sets the guard under it instead of releasing it.

    python3 bench/devhost/bench_commit.py [--runs N] [--count N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import statistics
import sys
import time

from benchhost import (TICK, Odbc, cluster_ticks, connection_text, cpu_ticks, env_paths, front_end_pid,
                       postmaster_pid, read_env)

SCHEMA = "BENCHCOMMIT"
CASES = [
    # (name, autocommit, statements before the COMMIT, %d the row's number)
    ("INSERT, COMMIT", False, ["INSERT INTO BENCHCOMMIT.T VALUES (%d, 0)"]),
    ("INSERT under autocommit", True, ["INSERT INTO BENCHCOMMIT.T VALUES (%d, 0)"]),
    ("SAVEPOINT, INSERT, RELEASE, COMMIT", False,
     ["SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS", "INSERT INTO BENCHCOMMIT.T VALUES (%d, 0)", "RELEASE SAVEPOINT S1"]),
]
MODES = [("the server's own", None), ("synchronous_commit off", "SET synchronous_commit = off")]


def run_case(odbc, env, case, mode, count, first):
    name, autocommit, statements = case
    dbc = odbc.connect(connection_text(env), autocommit)
    try:
        if mode[1] and not odbc.run(dbc, mode[1]):
            sys.exit("bench_commit: %s refused" % mode[1])
        odbc.commit(dbc)
        front, cluster = front_end_pid(env["_path"]), postmaster_pid(env)
        f0, c0, t0 = cpu_ticks(front), cluster_ticks(cluster), time.perf_counter()
        for n in range(first, first + count):
            for sql in statements:
                if not odbc.run(dbc, sql % n if "%d" in sql else sql):
                    sys.exit("bench_commit: %s: %s failed" % (name, sql))
            if not autocommit:
                odbc.commit(dbc)
        wall = time.perf_counter() - t0
        f1, c1 = cpu_ticks(front), cluster_ticks(cluster)
        return wall / count, (f1 - f0) / TICK / count, (c1 - c0) / TICK / count
    finally:
        odbc.close(dbc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    odbc = Odbc()
    envs = []
    for path in env_paths(args.env):
        env = read_env(path)
        env["_path"] = path
        failed = odbc.counter_table(connection_text(env), SCHEMA)
        if failed:
            sys.exit("bench_commit: %s failed" % failed)
        envs.append(env)
    figures = {}
    first = 10
    for _ in range(args.runs):
        for case in CASES:
            for mode in MODES:
                for i, env in enumerate(envs):
                    figures.setdefault((i, case[0], mode[0]), []).append(
                        run_case(odbc, env, case, mode, args.count, first))
                    first += args.count
    print("%d rows a run, %d runs alternated; per row: median wall, front end CPU, server CPU (us)"
          % (args.count, args.runs))
    for (i, name, mode), rows in figures.items():
        wall, front, server = (statistics.median(r[k] for r in rows) * 1e6 for k in range(3))
        print("%-3s %-38s %-24s wall %7.0f  front end %6.0f  server %6.0f" % (i, name, mode, wall, front, server))


if __name__ == "__main__":
    main()
