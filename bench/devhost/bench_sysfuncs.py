#!/usr/bin/env python3
"""QSYS2.SYSFUNCS through the program's cursor path, for a library of 250,
1,000 and 4,000 functions: the ODBC driver with the program's data source
settings (UseDeclareFetch=1, autocommit on, so a WITH HOLD cursor whose
COMMIT reads every row) reads every row of the library's functions. Wall
time is the client's, from sending the statement to its last row; processor
time is the server cluster's and the front end's, read from /proc. Beside it
the plain query's wall time (the same driver without a cursor).

The figures must grow with the functions, not faster. Measured on the
shared 8-core machine, medians of 3 runs (ms; CPU is the server cluster's):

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

    python3 bench/devhost/bench_sysfuncs.py [--runs N] [--sizes 250,1000,4000] [ENV]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from benchhost import (TICK, Odbc, cluster_ticks, connection_text, cpu_ticks, env_paths, front_end_pid,
                       postmaster_pid, read_env)

LIB = "BENCHFN"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", default="250,1000,4000")
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    env_path = env_paths(args.env)[0]
    env = read_env(env_path)
    env.setdefault("OMBRIX_HOST_DIR", os.path.dirname(os.path.abspath(env_path)))
    front_end = front_end_pid(env_path, required=False)
    postmaster = postmaster_pid(env)
    psql = ["psql", "-X", "-q", "-A", "-t", "-h", "127.0.0.1", "-p", env["OMBRIX_HOST_PORT"], "-U",
            env["OMBRIX_HOST_UID"], "-d", env.get("OMBRIX_HOST_DB", "ombrixhost")]
    server = psql[:8] + [env["OMBRIX_HOST_PGPORT"]] + psql[9:]
    child_env = dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"])
    odbc = Odbc()
    query = "SELECT * FROM QSYS2.SYSFUNCS WHERE SPECIFIC_SCHEMA = '%s'" % LIB
    print("%-10s %12s %12s %12s %12s" % ("functions", "cursor ms", "server cpu", "front cpu", "plain ms"))
    for size in (int(s) for s in args.sizes.split(",")):
        make = ("DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; DO $$ BEGIN FOR i IN 1..{1} LOOP "
                "EXECUTE format('CREATE FUNCTION {0}.BFUNC%s(A INT) RETURNS INT LANGUAGE SQL IMMUTABLE RETURN A + %s', "
                "i, i); END LOOP; END $$").format(LIB.lower(), size)
        # Made on the server itself: a DO block is PostgreSQL's, not DB2's.
        subprocess.run(server + ["-v", "ON_ERROR_STOP=1", "-c", "SET client_min_messages = warning; " + make],
                       env=child_env, check=True, stdout=subprocess.DEVNULL)
        walls, servers, fronts, plains = [], [], [], []
        for _ in range(args.runs):
            dbc = odbc.connect(connection_text(env), True)
            s0, f0, t0 = cluster_ticks(postmaster) if postmaster else 0, cpu_ticks(front_end), time.perf_counter()
            if not odbc.run(dbc, query):
                sys.exit("bench_sysfuncs: the query failed")
            walls.append((time.perf_counter() - t0) * 1000)
            servers.append(((cluster_ticks(postmaster) if postmaster else 0) - s0) * 1000 / TICK)
            fronts.append((cpu_ticks(front_end) - f0) * 1000 / TICK)
            odbc.close(dbc)
            dbc = odbc.connect(connection_text(env).replace("UseDeclareFetch=1", "UseDeclareFetch=0"), True)
            t0 = time.perf_counter()
            odbc.run(dbc, query)
            plains.append((time.perf_counter() - t0) * 1000)
            odbc.close(dbc)
        print("%-10d %12.0f %12.0f %12.0f %12.0f" % (size, statistics.median(walls), statistics.median(servers),
                                                     statistics.median(fronts), statistics.median(plains)))
    subprocess.run(server + ["-c", "DROP SCHEMA IF EXISTS %s CASCADE" % LIB.lower()], env=child_env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
