#!/usr/bin/env python3
"""QSYS2's routine catalog views read whole through the program's cursor
path: for a library of N routines (half functions, half procedures), the
ODBC driver with the program's data source settings (UseDeclareFetch=1,
autocommit on, so a WITH HOLD cursor whose COMMIT reads every row) reads
every row of each view (SYSFUNCS of the library; SYSROUTINES and SYSPROCS
whole, every library's). Wall time is the client's, from sending the
statement to its last row; processor time is the server cluster's and the
front end's, read from /proc. Beside it the plain query's wall time (the
same driver without a cursor).

Given several host instances (their env files, as devhost/start writes them),
it alternates between them view by view and run by run (A B A B), so that the
load of the machine falls on each alike, and gives each one's medians, their
spread (min-max) and its ratio to the first's.

    python3 bench/devhost/bench_sysfuncs.py [--runs N] [--sizes 250,1000,4000] [--views SYSFUNCS,...] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).

Before the alternation (one instance), SYSFUNCS of a library of 250, 1,000
and 4,000 functions, medians of 3 runs on the shared 8-core machine (ms; CPU
is the server cluster's):

    functions   cursor wall/CPU before   after       plain wall before   after
    250         403 / 320                84 / 60     268                 68
    1000        340 / 290                115 / 80    337                 125
    4000        1554 / 1430              353 / 290   1287                376

Before, SYSFUNCS joined SYSROUTINES to the routine list again by oid; a
cursor's plan, made for its first rows, repeated the whole list for every
routine (a nested loop over a materialised inner side), and the WITH HOLD
cursor's COMMIT, which reads every row, grew with the square of the
routines: in psql on the server, DECLARE ... WITH HOLD and COMMIT over 4,000
functions took 1,110 ms before and 97 ms after (the plain query 100 ms and
16 ms).

SYSROUTINES and SYSPROCS read whole at 12,000 routines (6,000 functions and
6,000 procedures), this stand-in against 405934ef's, alternated in one run,
three runs at load 27-37 on the shared 8-core machine; each run's ratio of
the medians (this / 405934ef), cursor wall / the job's own CPU:

    run (instance first, runs)    SYSROUTINES    SYSPROCS
    405934ef first, 7             1.13 / 1.08    1.00 / 1.10
    this first, 9                 1.21 / 1.12    1.02 / 1.13
    405934ef first, 11            1.00 / 1.00    1.03 / 0.99

The views' text and plans are the same on both. Each read is a new job, and
its first read of the catalog costs most of its time: in psql on the server,
a new job's first SYSROUTINES took 740 ms of its CPU on 405934ef's and 880
ms on this one (medians of 15 alternated jobs, spread 590-1,380 ms), the same
query again in the job 220 and 230 ms (40 alternated reads, the other order
215 and 220). A profile of the first read shows the catalog's heap pages
pruned of the routines the bench made and dropped before, alike on both.

Later, with the views' work per routine cut (a library's and a routine's
host names worked out once, overloads found from pg_proc's name index alone,
the front end's routine clauses read once per query, SYSPROCS chosen by
pg_proc's kind), fresh stand-ins, the job's own CPU and the ratios
(this / 405934ef) of cursor wall / the job's CPU:

    run (instance first, runs, load)      SYSROUTINES    SYSPROCS
    405934ef first, 7, load 2.5-4.4       0.68 / 0.71    0.76 / 0.77
    this first, 9, load 1.8-2.4           0.70 / 0.69    0.69 / 0.67
    405934ef, main 7f3fdc45, this, 7,     0.65 / 0.68    0.89 / 0.87
      load 7-10 (main: 0.89 / 0.96 and 1.15 / 1.16)

A new job's first read is still most of it: it touches all of pg_proc (40 MB
at 12,000 routines) and the catalog for the first time, some 2,000 minor
page faults, alike on both trees.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import ctypes

from benchhost import (TICK, Odbc, cluster_ticks, connection_text, cpu_ns, cpu_ticks, env_paths, front_end_pid,
                       postmaster_pid, psql_command, read_env)

LIB = "BENCHFN"
QUERIES = {
    "SYSFUNCS": "SELECT * FROM QSYS2.SYSFUNCS WHERE SPECIFIC_SCHEMA = '%s'" % LIB,
    "SYSROUTINES": "SELECT * FROM QSYS2.SYSROUTINES",
    "SYSPROCS": "SELECT * FROM QSYS2.SYSPROCS",
}


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


class Instance:
    """A host instance: its env, its processes and the psql that reaches its server directly."""

    def __init__(self, env_path):
        self.name = os.path.dirname(os.path.abspath(env_path))
        self.env = read_env(env_path)
        self.env.setdefault("OMBRIX_HOST_DIR", self.name)
        self.front_end = front_end_pid(env_path, required=False)
        self.postmaster = postmaster_pid(self.env)
        psql = ["psql", "-X", "-q", "-A", "-t", "-h", "127.0.0.1", "-p", self.env["OMBRIX_HOST_PGPORT"], "-U",
                self.env["OMBRIX_HOST_UID"], "-d", self.env.get("OMBRIX_HOST_DB", "ombrixhost")]
        self.server = psql
        self.child_env = dict(os.environ, PGPASSWORD=self.env["OMBRIX_HOST_PWD"])

    def make(self, size):
        """The library of size routines, made on the server itself (a DO block is PostgreSQL's, not DB2's)."""
        make = ("DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; DO $$ BEGIN FOR i IN 1..{1} LOOP "
                "EXECUTE format('CREATE FUNCTION {0}.BFUNC%s(A INT) RETURNS INT LANGUAGE SQL IMMUTABLE RETURN A + %s', "
                "i, i); END LOOP; FOR i IN 1..{2} LOOP "
                "EXECUTE format('CREATE PROCEDURE {0}.BPROC%s(IN A INT, OUT B INT) LANGUAGE SQL BEGIN ATOMIC "
                "SELECT A + %s; END', i, i); END LOOP; END $$").format(LIB.lower(), (size + 1) // 2, size // 2)
        subprocess.run(self.server + ["-v", "ON_ERROR_STOP=1", "-c", "SET client_min_messages = warning; " + make],
                       env=self.child_env, check=True, stdout=subprocess.DEVNULL)
        # The catalog's statistics made anew, as the server's superuser: each
        # instance plans the views from the same figures, not from whatever its
        # own autovacuum has reached.
        subprocess.run(psql_command(self.env, "postgres") + ["-c", "ANALYZE"], check=True, stdout=subprocess.DEVNULL)

    def drop(self):
        subprocess.run(self.server + ["-c", "DROP SCHEMA IF EXISTS %s CASCADE" % LIB.lower()], env=self.child_env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def timed(self, odbc, query):
        """(cursor wall, server CPU, front end CPU, plain wall, the job's CPU) of one read of the query, in ms."""
        dbc = odbc.connect(connection_text(self.env), True)
        job = backend_pid(odbc, dbc)
        s0 = cluster_ticks(self.postmaster) if self.postmaster else 0
        f0, j0, t0 = cpu_ticks(self.front_end), cpu_ns(job), time.perf_counter()
        if not odbc.run(dbc, query):
            sys.exit("bench_sysfuncs: %s failed on %s" % (query, self.name))
        wall = (time.perf_counter() - t0) * 1000
        job_ms = (cpu_ns(job) - j0) / 1e6
        server = ((cluster_ticks(self.postmaster) if self.postmaster else 0) - s0) * 1000 / TICK
        front = (cpu_ticks(self.front_end) - f0) * 1000 / TICK
        odbc.close(dbc)
        dbc = odbc.connect(connection_text(self.env).replace("UseDeclareFetch=1", "UseDeclareFetch=0"), True)
        t0 = time.perf_counter()
        odbc.run(dbc, query)
        plain = (time.perf_counter() - t0) * 1000
        odbc.close(dbc)
        return wall, server, front, plain, job_ms


def backend_pid(odbc, dbc):
    """The job's own server process (its processor time is the statement's work, beside the cluster's)."""
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    value = ctypes.c_int(0)
    odbc.lib.SQLExecDirect(stmt, b"SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1", -3)
    odbc.lib.SQLFetch(stmt)
    odbc.lib.SQLGetData(stmt, 1, 4, ctypes.byref(value), 4, None)
    odbc.lib.SQLFreeHandle(3, stmt)
    return value.value


def spread(values):
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", default="250,1000,4000")
    parser.add_argument("--views", default="SYSFUNCS")
    parser.add_argument("--settle", type=int, default=30, help="seconds to wait after making the routines")
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    instances = [Instance(e) for e in env_paths(args.env)]
    odbc = Odbc()
    print("median (min-max) of %d runs, ms; load %s" % (args.runs, load()))
    print("%-8s %-12s %-30s %18s %18s %14s %18s %18s %7s %7s %7s" % (
        "routines", "view", "instance", "cursor wall", "server cpu", "front cpu", "plain wall", "job cpu", "wall/1",
        "cpu/1", "job/1"))
    try:
        for size in (int(s) for s in args.sizes.split(",")):
            for inst in instances:
                inst.make(size)
            # the server's own workers' turn at the new rows first
            time.sleep(args.settle)
            for view in args.views.split(","):
                query = QUERIES[view]
                for inst in instances:
                    inst.timed(odbc, query)  # warm: plans, caches
                samples = {i: [] for i in range(len(instances))}
                for _ in range(args.runs):
                    for i, inst in enumerate(instances):
                        samples[i].append(inst.timed(odbc, query))
                first = None
                for i, inst in enumerate(instances):
                    walls, servers, fronts, plains, jobs = ([s[k] for s in samples[i]] for k in range(5))
                    wall, cpu, job = (statistics.median(walls), statistics.median([s[1] + s[2] for s in samples[i]]),
                                      statistics.median(jobs))
                    if first is None:
                        first = (wall, cpu, job)
                    print("%-8d %-12s %-30s %18s %18s %14s %18s %18s %7.2f %7.2f %7.2f" % (
                        size, view, inst.name[-30:], spread(walls), spread(servers), spread(fronts), spread(plains),
                        spread(jobs), wall / first[0], cpu / first[1] if first[1] else float("nan"),
                        job / first[2] if first[2] else float("nan")))
        print("load at the end %s" % load())
    finally:
        for inst in instances:
            inst.drop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
