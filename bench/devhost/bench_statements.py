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

    python3 bench/devhost/bench_statements.py [--runs N] [--count N] [--only TEXT] [ENV ...]
    python3 bench/devhost/bench_statements.py --instructions TREE [--instructions TREE ...] [--count N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env). With
--instructions it counts instead what each ODBC case costs a front end of
TREE (its devhost/frontend, one TREE for each ENV, whose server it stands
before) in instructions, under callgrind: the figure that does not move with
the machine's load.

Measured on the shared 8-core machine (load 6-8: other builds and tests
running), --runs 3 --count 3000, this stand-in (c89638c) against 8634f6b's,
alternated in one run; wall us a statement / the front end's CPU us, and the
ratios (in brackets the ratios of a run of 1d9e124 beside it):

                                           8634f6b      this        ratio
    SELECT 1 FROM SYSDUMMY1, autocommit    1081 / 597   642 / 307   0.59 / 0.51  (0.52 / 0.42)
    SELECT 1 FROM SYSDUMMY1, unit of work  1134 / 657   686 / 327   0.61 / 0.50  (0.55 / 0.45)
    SELECT by key, autocommit              930 / 510    616 / 277   0.66 / 0.54  (0.54 / 0.41)
    SELECT by key, unit of work            1061 / 610   748 / 383   0.70 / 0.63  (0.63 / 0.52)
    INSERT, autocommit                     529 / 250    225 / 83    0.42 / 0.33  (0.35 / 0.29)
    INSERT, unit of work                   416 / 250    218 / 110   0.52 / 0.44  (0.50 / 0.48)
    UPDATE one row, autocommit             615 / 280    219 / 77    0.36 / 0.27  (0.73 / 0.59)
    UPDATE one row, unit of work           557 / 303    436 / 197   0.78 / 0.65  (0.72 / 0.57)
    prepared SELECT, unit of work          808 / 510    660 / 327   0.82 / 0.64  (0.69 / 0.52)
    plain query, UseDeclareFetch=0, auto   508 / 270    306 / 137   0.60 / 0.51  (0.84 / 0.72)
    plain query, UseDeclareFetch=0, UoW    486 / 277    402 / 237   0.83 / 0.86  (0.77 / 0.74)
    psql SELECT by key, autocommit         446 / 247    257 / 97    0.58 / 0.39  (0.47 / 0.36)
    psql INSERT, autocommit                422 / 210    235 / 80    0.56 / 0.38  (0.38 / 0.36)
    psql UPDATE one row, autocommit        538 / 223    277 / 107   0.51 / 0.48  (0.37 / 0.29)
    psql SELECT by key, unit of work       800 / 417    416 / 207   0.52 / 0.50  (0.71 / 0.58)
    psql INSERT, unit of work              537 / 303    502 / 273   0.93 / 0.90  (0.74 / 0.66)
    psql UPDATE one row, unit of work      591 / 320    467 / 223   0.79 / 0.70  (0.65 / 0.56)

The server's processor time per statement beside the front end's (the cluster's, from /proc: the
ODBC job's backend lives through the case; psql's ends with its session, and its time reaches the
postmaster's only once reaped, so psql's cases give none).
Where the ODBC path pays over psql's, per statement, this stand-in (76c59675, the result sets'
rights) beside 0d1114e's, --runs 5 --count 2000, load 25-39 (other helpers' builds and tests), wall
us / front end CPU us / server CPU us and the ratios to 0d1114e's:

    SELECT by key, autocommit        ODBC 1526 / 590 / 325 (0.89 / 1.10 / 1.07)   psql 1016 / 255
    SELECT by key, unit of work      ODBC 1652 / 580 / 290 (1.01 / 0.91 / 0.85)   psql 1185 / 430
    INSERT, autocommit               ODBC  612 / 200 / 150 (0.73 / 0.87 / 0.91)   psql  773 / 175
    INSERT, unit of work             ODBC 1086 / 365 / 165 (1.36 / 1.11 / 1.03)   psql 1037 / 340
    UPDATE one row, autocommit       ODBC  755 / 215 / 220 (0.95 / 0.91 / 0.94)   psql  846 / 225
    UPDATE one row, unit of work     ODBC  955 / 380 / 255 (0.98 / 1.00 / 1.04)   psql 1083 / 410

The front end's and the server's CPU stay within 0.85-1.14x of 0d1114e's in every case; the walls
(0.73-1.36x) move with the machine's load where the CPU does not. A second run beside it (load
17-33, the instances in the other order) gave this stand-in 0.83-1.22x 0d1114e's wall, 0.90-1.15x its
CPU, the case's ratios on either side of 1 from run to run: no cost of its own to tell.
An INSERT or UPDATE costs the front end through ODBC what it costs through psql. A SELECT costs
the front end 2.3x psql's under autocommit (590 us against 255 us): the driver (UseDeclareFetch=1, the program's data
source) sends it as two requests of five statements, `BEGIN;declare "SQL_CUR..." cursor with hold
for SELECT ...;fetch 1000 in "SQL_CUR..."` and `close "SQL_CUR...";commit` (its CommLog), where psql
sends the SELECT alone; in a unit of work `SAVEPOINT _EXEC_SVP_...;declare ...;fetch ...` and
`close ...`. The front end forwards and rewrites each of those statements and answers two round
trips: that, not the guard, is the ODBC SELECT's cost over psql's.
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from benchhost import TICK, Odbc, cluster_ticks, connection_text, cpu_ticks, env_paths, front_end_pid, postmaster_pid, read_env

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


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _dumped_instructions(out, pid, n):
    """Dumps the counts of callgrind's process `pid` (its n-th dump), which
    starts them anew; the instructions counted since the last dump."""
    subprocess.run(["callgrind_control", "-d", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    path = "%s.%d" % (out, n)
    for _ in range(600):
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                totals = [line for line in f if line.startswith(("totals:", "summary:"))]
            if totals:
                return int(totals[0].split()[1])
        time.sleep(0.1)
    sys.exit("bench_statements: no callgrind dump %s" % path)


def instructions(odbc, trees, envs, cases, count):
    """The front end's instructions (user space, callgrind) per statement of
    each ODBC case: a front end of each tree (with /usr/bin/python3, as
    devhost/start runs it) under callgrind on a port of its own before its
    instance's server (several trees may share one), a connection per case, 50 statements first, the
    counts dumped, `count` statements, dumped again. Counted instructions
    do not move with the machine's load."""
    figures = {}
    for n, (tree, path) in enumerate(zip(trees, envs)):
        env = read_env(path)
        port, folder = _free_port(), tempfile.mkdtemp(prefix="bench-statements-")
        out = os.path.join(folder, "callgrind.out")
        with open(os.path.join(folder, "valgrind.log"), "w", encoding="utf-8") as log:
            front = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "/usr/bin/python3",
                                      os.path.join(tree, "devhost", "frontend"), str(port), env["OMBRIX_HOST_PGPORT"],
                                      "--functions", os.path.join(os.path.dirname(path), "functions")],
                                     stdout=subprocess.DEVNULL, stderr=log)
        for _ in range(1200):
            try:
                socket.create_connection(("127.0.0.1", port)).close()
                break
            except OSError:
                time.sleep(0.1)
        text = connection_text(dict(env, OMBRIX_HOST_PORT=str(port)))
        dumps = 0
        for name, client, autocommit, sql, value in cases:
            dbc = odbc.connect(text.replace("UseDeclareFetch=1", "UseDeclareFetch=0") if client == "odbc0" else text,
                               autocommit)
            for _ in range(50):
                odbc.run(dbc, sql, value)
            odbc.commit(dbc)
            _dumped_instructions(out, front.pid, dumps + 1)
            for i in range(count):
                odbc.run(dbc, sql, value)
                if not autocommit and i % 100 == 99:
                    odbc.commit(dbc)
            figures[(name, n)] = _dumped_instructions(out, front.pid, dumps + 2) / count
            dumps += 2
            odbc.close(dbc)
        front.terminate()
        front.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("the front end's instructions per statement (callgrind), %d statements a case" % count)
    for name, client, _, _, _ in cases:
        base = None
        for n, tree in enumerate(trees):
            ir = figures[(name, n)]
            base = base or ir
            print("%-48s %-34s %10.0f %5.3fx" % (name, tree[-34:], ir, ir / base))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("env", nargs="*")
    odbc = Odbc()
    parser.add_argument("--only", help="the cases whose name holds this text")
    parser.add_argument("--instructions", metavar="TREE", action="append",
                        help="count the front end's instructions instead: a front end of TREE under callgrind before "
                             "the server of the ENV in the same place (given once per ENV)")
    args = parser.parse_args()
    cases = [c for c in CASES if not args.only or args.only in c[0]]
    if args.instructions:
        envs = env_paths(args.env)
        if len(args.instructions) != len(envs):
            sys.exit("bench_statements: one --instructions TREE for each ENV")
        for path in set(envs):
            failed = odbc.counter_table(connection_text(read_env(path)), "BENCHSTMT")
            dbc = odbc.connect(connection_text(read_env(path)), True)
            if failed or not odbc.run(dbc, "CREATE TABLE BENCHSTMT.L (N INTEGER)"):
                sys.exit("bench_statements: the tables of BENCHSTMT could not be made")
            odbc.close(dbc)
        instructions(odbc, args.instructions, envs, [c for c in cases if c[1] != "psql"], args.count)
        for path in set(envs):
            cleanup = odbc.connect(connection_text(read_env(path)), True)
            odbc.run(cleanup, "DROP SCHEMA BENCHSTMT CASCADE")
            odbc.close(cleanup)
        return
    instances = [(path, connection_text(read_env(path)), front_end_pid(path)) for path in env_paths(args.env)]
    envs = {path: read_env(path) for path, _, _ in instances}
    # The server's processor time: its jobs' (the statements') and its own processes'.
    servers = {path: postmaster_pid(envs[path]) for path, _, _ in instances}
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
                    # psql's job ends with it, its time the server's only once reaped: not counted.
                    cpu = cpu_ticks(pid)
                    wall = run_psql(envs[path], scripts[(sql, autocommit)])
                    cpu, server = cpu_ticks(pid) - cpu, float("nan")
                else:
                    if client == "odbc0":
                        text = text.replace("UseDeclareFetch=1", "UseDeclareFetch=0")
                    dbc = odbc.connect(text, autocommit)
                    odbc.run(dbc, sql, value)
                    cpu, server = cpu_ticks(pid), cluster_ticks(servers[path])
                    start = time.perf_counter()
                    for i in range(args.count):
                        odbc.run(dbc, sql, value)
                        if not autocommit and i % 100 == 99:
                            odbc.commit(dbc)
                    wall = time.perf_counter() - start
                    cpu, server = cpu_ticks(pid) - cpu, cluster_ticks(servers[path]) - server
                    odbc.close(dbc)
                figures.setdefault((name, path), []).append(
                    (wall / args.count * 1e6, cpu / TICK / args.count * 1e6, server / TICK / args.count * 1e6))
    for script in scripts.values():
        os.unlink(script)
    with open("/proc/loadavg", encoding="ascii") as f:
        load = " ".join(f.read().split()[:3])
    print("medians of %d runs of %d statements; load at the end %s" % (args.runs, args.count, load))
    print("%-48s %-34s %12s %14s %14s  %s" % ("case", "instance", "wall us/stmt", "front end CPU", "server CPU",
                                             "spread (min-max): wall, front end, server"))
    for name, _, _, _, _ in cases:
        base = None
        for path, _, _ in instances:
            runs = figures[(name, path)]
            wall, cpu, server = (statistics.median(f[i] for f in runs) for i in range(3))
            base = base or (wall, cpu, server)
            spread = ", ".join("%.0f-%.0f" % (min(f[i] for f in runs), max(f[i] for f in runs)) for i in range(3))
            print("%-48s %-34s %8.0f %4.2fx %9.0f %4.2fx %9.0f %4.2fx  %s" % (
                name, path[-34:], wall, wall / base[0], cpu, cpu / base[1] if base[1] else 0, server,
                server / base[2] if base[2] else float("nan"), spread))
    for _, text, _ in instances:
        cleanup = odbc.connect(text, True)
        odbc.run(cleanup, "DROP SCHEMA BENCHSTMT CASCADE")
        odbc.close(cleanup)


if __name__ == "__main__":
    main()
