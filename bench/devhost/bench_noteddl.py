#!/usr/bin/env python3
"""The cost of the DDL bookkeeping (qsys.note_ddl, with qsys.assign_sysname
under it): the times, system names and texts the stand-in keeps for every
DDL command of a user. Each kind of command is sent COUNT times by the login
role, one statement a transaction as the host tests send them, in one
session; the first command of a new session (which makes the trigger's plans)
is measured apart, over SESSIONS sessions of one CREATE TABLE each.
Wall time is the client's, CPU the job's own (its backend's, from the
scheduler), both per command; note_ddl ms is the server's own count of the trigger's time
(pg_stat_user_functions, assign_sysname included), per command; faults the
job's minor page faults per command (pages the kernel gave its backend
afresh: a heap given back and grown again at each command shows there, as
system time no count of instructions sees).

Measured on the shared 8-core machine (other builds and tests running), COUNT
200, SESSIONS 40, the former and the present functions loaded in turn into
one instance, two runs of each; per command, the mean of the two: wall ms /
server CPU ms / note_ddl ms. "Before": note_ddl read the command list five
times and joined it, which PostgreSQL guesses at a thousand rows, to pg_index
and pg_trigger read whole, and the system name's SQL functions were planned
anew in every transaction; "after": the list read once into arrays, each
object found by its key in plans made once, the routines' and triggers'
steps run only for a command that made one, the system name's functions
inlined.

    kind                 before                   after
    create table         2.61 / 2.23 / 0.81       1.77 / 1.45 / 0.27
    create index         2.45 / 2.12 / 0.87       2.38 / 1.80 / 0.41
    create function      2.45 / 2.00 / 0.42       1.89 / 1.50 / 0.21
    create procedure     2.27 / 1.80 / 0.39       2.25 / 1.92 / 0.27
    comment on table     2.04 / 1.60 / 0.79       1.62 / 1.17 / 0.29
    alter table add      1.80 / 1.55 / 0.68       1.59 / 1.32 / 0.28
    add primary key      2.67 / 2.25 / 0.86       2.63 / 2.17 / 0.43
    drop function        1.33 / 1.12 / 0.31       1.50 / 1.05 / 0.21
    drop table           1.92 / 1.58 / 0.37       1.70 / 1.18 / 0.18
    new session table    157 / 91 / 14.1          153 / 90 / 11.9

Later, with a dropped index or trigger changing its table's time (one more
key look-up at a drop), on a quieter machine, the trigger's ms per command
in two runs: create table 0.26 and 0.21, create index 0.59 and 0.28,
comment 0.24 and 0.23, add primary key 0.36 and 0.36, drop table 0.17 and
0.17, drop function 0.13 and 0.16; a new session's first 9.3 and 10.0.

The bookkeeping costs a third to a half of what it did; the wall and CPU
columns move by as much as the machine's load does between runs. A new
session's first command (the session's start included in wall and CPU)
still costs the trigger some 12 ms: nearly all of it the new backend's
catalog caches, paid once by whatever runs first (a first PL/pgSQL call and
its first catalog read some 3 ms each, the first look-up of the functions
the system name calls 4-5 ms), not the trigger's plans (one statement that
read the file's facts at once instead of five planned 1 ms slower).

Against 0d1114e, where the system name's claim was still an advisory lock:
three instances (0d1114e, 405934ef, and these deferrable checks), alternated
in one run, their order turned each round, 7 rounds (COUNT 200, SESSIONS 40,
load 28-45) and again 9 rounds (SESSIONS 5, load 21-38). note_ddl's own ms
per command of 405934ef over 0d1114e, median of the rounds' ratios, first
run / second: create table 1.01 / 0.69, create index 0.91 / 0.80, comment
0.91 / 0.96, alter table add 1.03 / 0.87, add primary key 0.87 / 0.82; the
job's CPU alike (0.76-1.09). With the deferrable checks: 0.89 / 1.01, 0.90 /
0.78, 0.92 / 0.98, 0.86 / 1.12, 1.03 / 0.80. Every round's ratio spread from
about 0.5 to 1.5-2.0: the 1.3-1.9x of one short run at load 36 was the
machine. The claim itself, a C lock in place of pg_try_advisory_xact_lock,
costs some 10-20 us a call, once per file a command names.

    python3 bench/devhost/bench_noteddl.py [--count 200] [--sessions 40] [--rounds N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env). Given several
instances (an older worktree's beside this one's), it alternates between
them kind by kind, round by round (their order turned about each round), and
gives medians of the rounds and of each round's ratio to the first instance,
with their spread, and the machine's load. (The figures above were taken
when CPU was the whole cluster's and a new session's start was counted.)
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from benchhost import cpu_ns, env_paths, psql_command, qsys_function_ms, read_env

LIB = "benchnddl"

# Each kind: its statement for object i, sent in this order (the later kinds
# work on the tables the first made).
KINDS = [
    ("create table", "create table {lib}.t{i:05d} (id integer not null, v varchar(10))"),
    ("create index", "create index i{i:05d} on {lib}.t{i:05d} (v)"),
    ("create function", "create function {lib}.f{i:05d}(a integer) returns integer language sql as 'select a'"),
    ("create procedure", "create procedure {lib}.p{i:05d}(a integer) language sql as 'select a'"),
    ("comment on table", "comment on table {lib}.t{i:05d} is 'text {i}'"),
    ("alter table add", "alter table {lib}.t{i:05d} add column w integer"),
    ("add primary key", "alter table {lib}.t{i:05d} add primary key (id)"),
    ("drop function", "drop function {lib}.f{i:05d}(integer)"),
    ("drop table", "drop table {lib}.t{i:05d}"),
]


def psql(env, user, password, args, stdin=None):
    cmd = psql_command(env, user) + ["-v", "ON_ERROR_STOP=1"] + args
    extra = dict(os.environ, PGPASSWORD=password) if password else None
    return subprocess.run(cmd, input=stdin, capture_output=True, text=True, check=True, env=extra).stdout


def note_ms(env):
    """note_ddl's total time so far (ms), as the server counts it."""
    return qsys_function_ms(env).get("note_ddl", 0.0)


def minor_faults(pid):
    """A process's minor page faults so far (/proc/PID/stat): pages the kernel
    gave it afresh, as when its heap grows again after it was given back."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii") as f:
            text = f.read()
        return int(text[text.rindex(")") + 2:].split()[7])
    except (OSError, ValueError, IndexError):
        return 0


def measure(env, scripts):
    """Runs each script in a session of its own as the login role; wall s,
    the jobs' own CPU s (their backends', from the scheduler), note_ddl ms and
    the jobs' minor page faults in all."""
    before = note_ms(env)
    wall = cpu = 0.0
    faults = 0
    for script in scripts:
        cmd = psql_command(env, env["OMBRIX_HOST_UID"]) + ["-v", "ON_ERROR_STOP=1"]
        job = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               env=dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"]))
        job.stdin.write("SELECT pg_backend_pid();\n")
        job.stdin.flush()
        pid = int(job.stdout.readline())
        ns, flt, start = cpu_ns(pid), minor_faults(pid), time.perf_counter()
        job.stdin.write(script + "SELECT 'measured';\n")
        job.stdin.flush()
        while job.stdout.readline().strip() != "measured":
            if job.poll() is not None:
                sys.exit("bench_noteddl: a script failed")
        wall += time.perf_counter() - start
        cpu += (cpu_ns(pid) - ns) / 1e9
        faults += minor_faults(pid) - flt
        job.stdin.close()
        job.wait()
    # A session's counts reach the server when it ends.
    time.sleep(0.5)
    return wall, cpu, note_ms(env) - before, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--sessions", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    instances = []
    for path in env_paths(args.env):
        instances.append(read_env(path))
    for env in instances:
        psql(env, "postgres", None, ["-c", "ALTER ROLE \"%s\" SET track_functions = 'pl'" % env["OMBRIX_HOST_UID"]])
    # Kind by kind, instance by instance in turn, round by round, the order of
    # the instances turned about each round: the machine's load falls on each
    # alike. Medians of the rounds, and of each round's ratio to the first
    # instance, with their spread (lowest to highest).
    labels = [kind for kind, _ in KINDS] + ["new session table"]
    figures = {(label, n): [] for label in labels for n in range(len(instances))}
    loads = [os.getloadavg()[0]]
    try:
        for r in range(args.rounds):
            order = list(range(len(instances)))
            if r % 2:
                order.reverse()
            for env in instances:
                login = (env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"])
                psql(env, *login, ["-c", "DROP SCHEMA IF EXISTS %s CASCADE" % LIB, "-c", "CREATE SCHEMA %s" % LIB])
                # Warm the caches of the server and of a first session.
                psql(env, *login, ["-c", "create table %s.warm (id integer)" % LIB, "-c", "drop table %s.warm" % LIB])
            for kind, statement in KINDS:
                script = "".join(statement.format(lib=LIB, i=i) + ";\n" for i in range(args.count))
                for n in order:
                    wall, cpu, ms, faults = measure(instances[n], [script])
                    figures[(kind, n)].append((wall * 1000 / args.count, cpu * 1000 / args.count, ms / args.count,
                                               faults / args.count))
            # The first command of new sessions: the same tables' cost, plans made.
            scripts = ["create table %s.s%05d (id integer not null, v varchar(10));\n" % (LIB, i)
                       for i in range(args.sessions)]
            for n in order:
                wall, cpu, ms, faults = measure(instances[n], scripts)
                figures[("new session table", n)].append(
                    (wall * 1000 / args.sessions, cpu * 1000 / args.sessions, ms / args.sessions,
                     faults / args.sessions))
            loads.append(os.getloadavg()[0])
        print("%d rounds; load (1 min) %.1f at the start, %.1f median, %.1f-%.1f"
              % (args.rounds, loads[0], statistics.median(loads), min(loads), max(loads)))
        print("%-18s %-3s %9s %9s %12s %7s   %s" % ("kind", "at", "wall ms", "cpu ms", "note_ddl ms", "faults",
                                                    "of #0: wall, cpu, note_ddl (median [lowest-highest] of rounds)"))
        for label in labels:
            for n in range(len(instances)):
                rows = figures[(label, n)]
                wall, cpu, ms, faults = (statistics.median(row[k] for row in rows) for k in range(4))
                ratios = ""
                if n > 0:
                    parts = []
                    for k in range(3):
                        each = [row[k] / base[k] for row, base in zip(rows, figures[(label, 0)]) if base[k]]
                        parts.append("%.2f [%.2f-%.2f]" % (statistics.median(each), min(each), max(each))
                                     if each else "-")
                    ratios = "   " + ", ".join(parts)
                print("%-18s #%-2d %9.3f %9.3f %12.3f %7.1f%s" % (label, n, wall, cpu, ms, faults, ratios), flush=True)
    finally:
        for env in instances:
            psql(env, "postgres", None, ["-c", "ALTER ROLE \"%s\" RESET track_functions" % env["OMBRIX_HOST_UID"]])
            psql(env, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], ["-c", "DROP SCHEMA IF EXISTS %s CASCADE" % LIB])
    return 0


if __name__ == "__main__":
    sys.exit(main())
