#!/usr/bin/env python3
"""The cost of a file's system name: N tables made in a fresh library for
N = 100, 1,000 and 2,500, as the catalog tests make them (the login role
through the front end, batches of 250 CREATE TABLEs, each batch a transaction
of its own). Every CREATE gives the new file its system name
(qsys.assign_sysname, from the DDL event trigger), unique in its library.
Two kinds of name:
- natural: T00001 ..., each its own system name (one name to look up);
- numbered: CUSTOMER_STATISTICS_00001 ..., too long, so each takes the prefix
  CUSTO and the first number the library leaves free (CUSTO00001 ...): the
  worst case, every file of the library sharing one prefix.
Wall time is the client's; CPU is the server cluster's, from /proc.

The time to make a table must not grow with the library. Measured on the
shared 8-core machine, one run each: wall / server CPU in seconds, and the
server's own count of the time in qsys.assign_sysname (ms). "Before" is the
old function (every file of the library read and its system name computed
on each CREATE) loaded into the same instance, "after" the index look-up:

    tables  names      before: wall / cpu   assign ms   after: wall / cpu   assign ms
    100     natural    0.3 / 0.3            60          0.3 / 0.3           36
    100     numbered   0.2 / 0.3            53          0.3 / 0.3           66
    1000    natural    2.3 / 2.3            1,081       1.7 / 1.7           231
    1000    numbered   5.0 / 5.0            3,906       3.0 / 3.1           1,158
    2500    natural    17.0 / 17.2          13,276      2.6 / 2.6           385
    2500    numbered   63.8 / 62.4          59,605      6.1 / 6.1           3,555

After, a natural name costs the same in a library of any size (0.15 ms a
table); a numbered one still reads the names of its own prefix to find the
first number free (a hash of a few thousand index entries, 1.4 ms at 2,500
of one prefix), which no file of another prefix costs. The rest of a
CREATE's time is the other DDL triggers' (the names guard, the owner-rights
guard), shown beside it.

    python3 bench/devhost/bench_sysnames.py [--sizes 100,1000,2500] [--rounds N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env). Given several
instances (an older worktree's beside this one's), it alternates between
them, each size and kind in turn, round by round, and gives medians of the
rounds and each instance's ratio to the first's.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from benchhost import (TICK, Odbc, cluster_ticks, connection_text, env_paths, postmaster_pid, psql_command,
                       qsys_function_ms, read_env)

LIB = "BENCHSYSN"
KINDS = [("natural", "t%s"), ("numbered", "customer_statistics_%s")]
BATCH = 250


def batches(size, per_table):
    """DO blocks of BATCH statements each, as the catalog tests send them."""
    return ["do $$ begin for i in %d..%d loop execute format('%s', lpad(i::text, 5, '0')); end loop; end $$"
            % (start, min(size, start + BATCH - 1), per_table) for start in range(1, size + 1, BATCH)]


# The DDL event triggers' functions whose own time is shown: the system name
# and the trigger that calls it, and the other triggers every CREATE runs.
FUNCTIONS = ["assign_sysname", "note_ddl", "guard_object_names", "guard_owner_rights"]


def function_ms(env):
    """Each of FUNCTIONS' total time so far (ms), as the server counts it."""
    times = qsys_function_ms(env)
    return [times.get(f, 0.0) for f in FUNCTIONS]


class Instance:
    """A host instance given by its env file: the server's postmaster and superuser."""

    def __init__(self, path):
        self.path = path
        self.env = read_env(path)
        self.env.setdefault("OMBRIX_HOST_DIR", os.path.dirname(os.path.abspath(path)))
        self.postmaster = postmaster_pid(self.env)
        if not self.postmaster:
            sys.exit("bench_sysnames: the server's postmaster.pid cannot be read (run as its owner or root)")
        # The server's superuser (over the socket, as devhost/README.md reaches
        # it) counts the login role's functions' time.
        self.superuser = psql_command(self.env, "postgres")
        self.role = '"%s"' % self.env["OMBRIX_HOST_UID"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sizes", default="100,1000,2500")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    instances = [Instance(path) for path in env_paths(args.env)]
    for inst in instances:
        subprocess.run(inst.superuser + ["-c", "ALTER ROLE %s SET track_functions = 'pl'" % inst.role], check=True)
    odbc = Odbc()
    print("%-8s %-9s %-3s %8s %8s %8s   %s" % ("tables", "names", "at", "wall s", "cpu s", "ms/table",
                                             "  ".join("%s ms" % f for f in FUNCTIONS)))
    try:
        for size in (int(s) for s in args.sizes.split(",")):
            for kind, name in KINDS:
                # Instance by instance in turn, round by round, so that the
                # machine's load falls on each alike; medians of the rounds.
                figures = [[] for _ in instances]
                for _ in range(args.rounds):
                    for n, inst in enumerate(instances):
                        figures[n].append(run(odbc, inst, size, name))
                for n, rows in enumerate(figures):
                    wall = statistics.median(r[0] for r in rows)
                    cpu = statistics.median(r[1] for r in rows)
                    spent = [statistics.median(r[2][k] for r in rows) for k in range(len(FUNCTIONS))]
                    ratio = ""
                    if n > 0:
                        wall0 = statistics.median(r[0] for r in figures[0])
                        cpu0 = statistics.median(r[1] for r in figures[0])
                        ratio = "   %.2f / %.2f of #0" % (wall / wall0 if wall0 else 0, cpu / cpu0 if cpu0 else 0)
                    print("%-8d %-9s #%-2d %8.1f %8.1f %8.2f   %s%s" % (
                        size, kind, n, wall, cpu, wall * 1000 / size,
                        "  ".join("%*.0f" % (len(f) + 3, ms) for f, ms in zip(FUNCTIONS, spent)), ratio),
                          flush=True)
    finally:
        for inst in instances:
            subprocess.run(inst.superuser + ["-c", "ALTER ROLE %s RESET track_functions" % inst.role], check=True)
            dbc = odbc.connect(connection_text(inst.env), True)
            odbc.run(dbc, "DROP SCHEMA IF EXISTS %s CASCADE" % LIB)
            odbc.close(dbc)
    return 0


def run(odbc, inst, size, name):
    """Makes `size` tables of the name pattern in a fresh library of the
    instance: wall s, server CPU s and FUNCTIONS' ms."""
    env = inst.env
    dbc = odbc.connect(connection_text(env), True)
    for sql in ("DROP SCHEMA IF EXISTS %s CASCADE" % LIB, "CREATE SCHEMA %s" % LIB):
        if not odbc.run(dbc, sql):
            sys.exit("bench_sysnames: %s failed" % sql)
    odbc.close(dbc)
    # A new job, whose functions' times the server counts.
    dbc = odbc.connect(connection_text(env), True)
    before = function_ms(env)
    make = batches(size, "create table %s.%s (id integer, v varchar(10))" % (LIB.lower(), name))
    cpu, start = cluster_ticks(inst.postmaster), time.perf_counter()
    for sql in make:
        if not odbc.run(dbc, sql):
            sys.exit("bench_sysnames: making the tables failed")
    wall = time.perf_counter() - start
    cpu = (cluster_ticks(inst.postmaster) - cpu) / TICK
    # A job's counts reach the server when it ends.
    odbc.close(dbc)
    time.sleep(0.5)
    spent = [after - was for after, was in zip(function_ms(env), before)]
    dbc = odbc.connect(connection_text(env), True)
    # Dropped in batches too: one transaction may not lock thousands of tables.
    for sql in batches(size, "drop table %s.%s" % (LIB.lower(), name)):
        odbc.run(dbc, sql)
    odbc.close(dbc)
    return wall, cpu, spent


if __name__ == "__main__":
    sys.exit(main())
