#!/usr/bin/env python3
"""Small statements through the host stand-in's dialect front end over ODBC,
as the program sends them (the data source's driver, psqlODBC, through
unixODBC): what each costs the client (wall time, from sending it to its
answer) and the front end (its processor time, from /proc), under autocommit
and in a unit of work (autocommit off, where the front end keeps its guard
savepoint around each statement).

The same small statements go through psql too (a plain libpq client: one
session reads a script of them, under autocommit and in units of work of 100),
and a plain query of a table through a data source without cursors
(UseDeclareFetch=0, the driver's default), whose text is the bare call escape's.

Given several host instances (their env files, as devhost/start writes them; an
instance may be a second front end over the same server), it alternates between
them case by case and run by run, so that the load of the machine falls on each
alike, and gives each one's figures beside the first's.

    python3 bench/devhost/bench_statements.py [--runs N] [--count N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from benchhost import TICK, Odbc, connection_text, cpu_ticks, env_paths, front_end_pid, read_env

SELECT_KEY = "SELECT N FROM BENCHSTMT.T WHERE ID = 1"
INSERT = "INSERT INTO BENCHSTMT.L VALUES (1)"
UPDATE = "UPDATE BENCHSTMT.T SET N = N + 1 WHERE ID = 1"
CASES = [
    # (name, client, autocommit, statement, marker value or None); client
    # "odbc" (the program's data source), "odbc0" (UseDeclareFetch=0), "psql"
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, autocommit", "odbc", True, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, unit of work", "odbc", False, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("SELECT by key, autocommit", "odbc", True, SELECT_KEY, None),
    ("SELECT by key, unit of work", "odbc", False, SELECT_KEY, None),
    ("INSERT, autocommit", "odbc", True, INSERT, None),
    ("INSERT, unit of work", "odbc", False, INSERT, None),
    ("UPDATE one row, autocommit", "odbc", True, UPDATE, None),
    ("UPDATE one row, unit of work", "odbc", False, UPDATE, None),
    ("prepared SELECT ... WHERE ID = ?, unit of work", "odbc", False, "SELECT N FROM BENCHSTMT.T WHERE ID = ?", 1),
    ("plain query, UseDeclareFetch=0, autocommit", "odbc0", True, "SELECT * FROM BENCHSTMT.T", None),
    ("plain query, UseDeclareFetch=0, unit of work", "odbc0", False, "SELECT * FROM BENCHSTMT.T", None),
    ("psql SELECT by key, autocommit", "psql", True, SELECT_KEY, None),
    ("psql INSERT, autocommit", "psql", True, INSERT, None),
    ("psql UPDATE one row, autocommit", "psql", True, UPDATE, None),
    ("psql SELECT by key, unit of work", "psql", False, SELECT_KEY, None),
    ("psql INSERT, unit of work", "psql", False, INSERT, None),
    ("psql UPDATE one row, unit of work", "psql", False, UPDATE, None),
]


def psql_script(sql, count, autocommit):
    """A script of `count` statements, in units of work of 100 unless autocommit."""
    lines = []
    for i in range(count):
        if not autocommit and i % 100 == 0:
            lines.append("BEGIN;")
        lines.append(sql + ";")
        if not autocommit and i % 100 == 99:
            lines.append("COMMIT;")
    if not autocommit and count % 100:
        lines.append("COMMIT;")
    handle, path = tempfile.mkstemp(suffix=".sql")
    with os.fdopen(handle, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def run_psql(env, script):
    """psql through the instance's front end (its data source's port) as the
    program's user, reading the script; its wall time in seconds."""
    environ = dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"])
    for name in ("PGSERVICE", "PGOPTIONS", "PSQLRC", "PGHOST", "PGUSER"):
        environ.pop(name, None)
    start = time.perf_counter()
    subprocess.run(["psql", "-X", "-q", "-o", "/dev/null", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1",
                    "-p", env["OMBRIX_HOST_PORT"], "-U", env["OMBRIX_HOST_UID"], "-d", env["OMBRIX_HOST_DB"],
                    "-f", script], env=environ, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("env", nargs="*")
    odbc = Odbc()
    parser.add_argument("--only", help="the cases whose name holds this text")
    args = parser.parse_args()
    cases = [c for c in CASES if not args.only or args.only in c[0]]
    instances = [(path, connection_text(read_env(path)), front_end_pid(path)) for path in env_paths(args.env)]
    envs = {path: read_env(path) for path, _, _ in instances}
    for path, text, _ in instances:
        failed = odbc.counter_table(text, "BENCHSTMT")
        if failed:
            sys.exit("bench_statements: %s failed" % failed)
        dbc = odbc.connect(text, True)
        if not odbc.run(dbc, "CREATE TABLE BENCHSTMT.L (N INTEGER)"):
            sys.exit("bench_statements: CREATE TABLE BENCHSTMT.L failed")
        odbc.close(dbc)
    scripts = {(sql, autocommit): psql_script(sql, args.count, autocommit)
               for _, client, autocommit, sql, _ in cases if client == "psql"}
    figures = {}
    for run in range(args.runs):
        for name, client, autocommit, sql, value in cases:
            order = instances if run % 2 == 0 else instances[::-1]
            for path, text, pid in order:
                if client == "psql":
                    cpu = cpu_ticks(pid)
                    wall = run_psql(envs[path], scripts[(sql, autocommit)])
                    cpu = cpu_ticks(pid) - cpu
                else:
                    if client == "odbc0":
                        text = text.replace("UseDeclareFetch=1", "UseDeclareFetch=0")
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
    for script in scripts.values():
        os.unlink(script)
    print("%-48s %-34s %12s %14s" % ("case", "instance", "wall us/stmt", "front end CPU"))
    for name, _, _, _, _ in cases:
        base = None
        for path, _, _ in instances:
            wall = statistics.median(w for w, _ in figures[(name, path)])
            cpu = statistics.median(c for _, c in figures[(name, path)])
            base = base or (wall, cpu)
            print("%-48s %-34s %8.0f %4.2fx %9.0f %4.2fx" % (name, path[-34:], wall, wall / base[0], cpu,
                                                             cpu / base[1] if base[1] else 0))
    for _, text, _ in instances:
        cleanup = odbc.connect(text, True)
        odbc.run(cleanup, "DROP SCHEMA BENCHSTMT CASCADE")
        odbc.close(cleanup)


if __name__ == "__main__":
    main()
