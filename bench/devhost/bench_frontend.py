#!/usr/bin/env python3
"""What one small statement costs in the host stand-in's dialect front end.

Three figures, each given for every source tree or host instance named, the
first one's beside the others:
  rewrite   the front end's rewrite of typical small statements, in process
            (rewrite.rewriter.rewrite, microseconds per statement, best of the
            runs); each tree's modules in a process of their own;
  odbc      COUNT small statements over ODBC (the data source's driver,
            psqlODBC, through unixODBC) under autocommit: the client's wall
            time per statement and the front end's processor time (from /proc);
  connect   a new connection's first statement: from the connect to the first
            row, and from sending the statement to its first row.
The instances are taken in turn, run by run, so that the machine's load falls
on each alike.

    python3 bench/devhost/bench_frontend.py [--runs N] [--count N] [--connects N]
            [--tree DIR ...] [ENV ...]

--tree names a source tree whose devhost/ is timed in process (default: this
tree; give an old worktree's as a second --tree to compare). ENV are host
instances' env files (devhost/start writes them), default $OMBRIX_HOST_DIR/env;
an old tree's front end runs against an instance of its own.
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import time

from benchhost import REPO, SQL_NTS, TICK, Odbc, connection_text, cpu_ticks, env_paths, front_end_pid, read_env

STATEMENTS = [
    "SELECT 1 FROM SYSIBM.SYSDUMMY1",
    "SELECT N FROM BENCHFE.T WHERE ID = ?",
    "UPDATE BENCHFE.T SET N = N + 1 WHERE ID = 1",
    "SELECT ID, N FROM BENCHFE.T WHERE ID = 1 ORDER BY ID",
    "INSERT INTO BENCHFE.T (ID, N) VALUES (2, 0)",
    'declare "SQL_CUR0x1" cursor with hold for SELECT 1 FROM SYSIBM.SYSDUMMY1',
    "SAVEPOINT _EXEC_SVP_0x1;SELECT 1 FROM SYSIBM.SYSDUMMY1",
]


_WORKER = """
import sys, time
sys.path.insert(0, sys.argv[1])
try:
    from rewrite.rewriter import rewrite
except ImportError:  # a tree from before the front end's packages
    from dialect_rewrite import rewrite
statements = %r
for line in sys.stdin:
    s, count = statements[int(line.split()[0])], int(line.split()[1])
    cpu, t = time.process_time(), time.perf_counter()
    for _ in range(count):
        rewrite(s)
    print((time.perf_counter() - t) / count * 1e6, (time.process_time() - cpu) / count * 1e6, flush=True)
""" % (STATEMENTS,)


def rewrite_times(trees, runs, count):
    """Per tree, per statement: the microseconds (wall, CPU) of each run's
    rewrite of it `count` times, the trees' processes taken in turn
    statement by statement, so that the machine's load falls on each alike."""
    workers = [subprocess.Popen([sys.executable, "-c", _WORKER, os.path.join(t, "devhost")], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True) for t in trees]
    times = [[[] for _ in STATEMENTS] for _ in trees]
    for _ in range(runs):
        for i in range(len(STATEMENTS)):
            for n, w in enumerate(workers):
                w.stdin.write("%d %d\n" % (i, count))
                w.stdin.flush()
                times[n][i].append(tuple(float(x) for x in w.stdout.readline().split()))
    for w in workers:
        w.stdin.close()
        w.wait()
    return times


def first_row(odbc, dbc, sql):
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    rc = odbc.lib.SQLExecDirect(stmt, sql.encode(), SQL_NTS)
    if rc in (0, 1):
        rc = odbc.lib.SQLFetch(stmt)
    odbc.lib.SQLFreeHandle(3, stmt)
    return rc in (0, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("--connects", type=int, default=20)
    parser.add_argument("--tree", action="append")
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    trees = args.tree or [REPO]

    print("rewrite in process, us per statement: median of %d runs of 2000 (range); CPU" % (args.runs * 5))
    times = rewrite_times(trees, args.runs * 5, 2000)
    for n, t in enumerate(trees):
        print("  %s" % t)
        for i, s in enumerate(STATEMENTS):
            wall = statistics.median(w for w, _ in times[n][i])
            cpu = statistics.median(c for _, c in times[n][i])
            print("    %6.1f (%5.1f-%5.1f) %.2fx  CPU %6.1f %.2fx  %s" % (
                wall, min(w for w, _ in times[n][i]), max(w for w, _ in times[n][i]),
                wall / statistics.median(w for w, _ in times[0][i]), cpu,
                cpu / statistics.median(c for _, c in times[0][i]), s[:56]))
        total = sum(statistics.median(c for _, c in times[n][i]) for i in range(len(STATEMENTS)))
        print("    all statements' CPU %.1f us, %.2fx" % (total, total / sum(
            statistics.median(c for _, c in times[0][i]) for i in range(len(STATEMENTS)))))

    odbc = Odbc()
    instances = []
    for path in env_paths(args.env):
        text = connection_text(read_env(path))
        instances.append((path, text, front_end_pid(path)))
        if odbc.counter_table(text, "BENCHFE"):
            sys.exit("bench_frontend: cannot set up BENCHFE in %s" % path)

    # Under autocommit, and in a unit of work (autocommit off: the driver's
    # savepoint and the front end's guard around each statement), a commit
    # every 100 statements.
    walls = {(p, a): [] for p, _, _ in instances for a in (True, False)}
    cpus = {(p, a): [] for p, _, _ in instances for a in (True, False)}
    connects = {p: [] for p, _, _ in instances}
    firsts = {p: [] for p, _, _ in instances}
    for _ in range(args.runs):
        for autocommit in (True, False):
            for path, text, pid in instances:
                dbc = odbc.connect(text, autocommit)
                odbc.run(dbc, "SELECT 1 FROM SYSIBM.SYSDUMMY1")
                ticks, start = cpu_ticks(pid), time.perf_counter()
                for n in range(args.count):
                    odbc.run(dbc, "SELECT 1 FROM SYSIBM.SYSDUMMY1")
                    if not autocommit and n % 100 == 99:
                        odbc.commit(dbc)
                walls[path, autocommit].append((time.perf_counter() - start) / args.count * 1e6)
                cpus[path, autocommit].append((cpu_ticks(pid) - ticks) / TICK / args.count * 1e6)
                odbc.close(dbc)
        for path, text, pid in instances:
            for _ in range(args.connects):
                start = time.perf_counter()
                dbc = odbc.connect(text, True)
                sent = time.perf_counter()
                if not first_row(odbc, dbc, "SELECT TABLE_NAME FROM QSYS2.SYSTABLES FETCH FIRST 1 ROW ONLY"):
                    sys.exit("bench_frontend: the first statement failed on %s" % path)
                done = time.perf_counter()
                connects[path].append((done - start) * 1e3)
                firsts[path].append((done - sent) * 1e3)
                odbc.close(dbc)

    first = instances[0][0]
    for autocommit in (True, False):
        print("\n%d x SELECT 1 FROM SYSIBM.SYSDUMMY1 over ODBC, autocommit %s (median of %d runs, range)"
              % (args.count, "on" if autocommit else "off", args.runs))
        for path, _, _ in instances:
            ws, cs = walls[path, autocommit], cpus[path, autocommit]
            w0, c0 = statistics.median(walls[first, autocommit]), statistics.median(cpus[first, autocommit])
            w, c = statistics.median(ws), statistics.median(cs)
            print("  %s: wall %.0f us (%.0f-%.0f) %.2fx, front end CPU %.0f us (%.0f-%.0f) %.2fx" % (
                path, w, min(ws), max(ws), w / w0, c, min(cs), max(cs), c / c0 if c0 else 0))
    print("\na new connection's first statement (%d connections per run): median ms (range)" % args.connects)
    for path, _, _ in instances:
        print("  %s: connect to first row %.1f (%.1f-%.1f), statement to first row %.1f (%.1f-%.1f)" % (
            path, statistics.median(connects[path]), min(connects[path]), max(connects[path]),
            statistics.median(firsts[path]), min(firsts[path]), max(firsts[path])))


if __name__ == "__main__":
    main()
