#!/usr/bin/env python3
"""What the DDL guards cost (the event trigger at the end of every DDL
command, devhost/ext/ddl_guards.c, with the name, owner-rights and reach
guards and the DDL bookkeeping it runs; the owner-rights guard gives every
user routine its owner's rights and creation path) and what the catalog
views pay for the path it keeps: each host instance given (env
files, as devhost/start writes them; give an old worktree's instance beside
this one's to compare) gets a library of ROUTINES user routines, half
functions, half procedures, made by the login role; then, alternating
between the instances run by run so that the machine's load falls on each
alike:

  - QSYS2.SYSROUTINES and QSYS2.SYSPROCS read whole through the front end
    (ODBC, as the program's catalog reads them), at --catalog routines;
  - a GRANT on a table and a GRANT on a routine, and the program's logon in
    AS/400 mode (bench_logon.py's: DSPJOBLOG makes a QTEMP file with two
    GRANTs), at --routines routines;
  - CREATE TABLE, INDEX, FUNCTION, PROCEDURE and COMMENT, --ddl of each a run,
    through the front end (ODBC, autocommit) and straight to the server
    (psql, one session a kind and run, the session's start not counted).

Per instance, medians over the runs, per statement (per logon): wall ms, the
server cluster's CPU ms and the front end's (ODBC rows); and the ratio of each
instance's wall and CPU to the first's.

Measured on the shared 8-core machine (load 6-8: other builds and tests
running), --runs 10 --ddl 30, this stand-in (313a386) against 8634f6b's, two
instances alternated in one run; medians per statement, wall ms / server CPU
ms, and the ratios of wall / CPU (server and front end together); in
brackets the ratios of two earlier runs, of c89638c (before a GRANT skipped
the owner-rights guard where it would change nothing) and of 1d9e124 (before
the routine CREATE's sweep below), as far apart as the machine's load moves
them:

    at 8,000 routines         8634f6b          this           ratio
    SYSROUTINES whole         270 / 215        193 / 155      0.71 / 0.70   (0.71 / 0.72, 0.69 / 0.65)
    SYSPROCS whole            147 / 110        133 / 105      0.90 / 0.92   (0.70 / 0.67, 0.94 / 0.85)
    at 12,000 routines
    GRANT on a table          2.02 / 1.14      0.86 / 0.43    0.42 / 0.20   (0.73 / 0.36, 0.75 / 0.45)
    GRANT on a routine        0.98 / 0.43      0.65 / 0.23    0.66 / 0.55   (1.18 / 2.14, 1.63 / 2.36)
    logon                     220 / 185        108 / 70       0.49 / 0.44   (0.65 / 0.65, 0.50 / 0.47)
    CREATE TABLE (ODBC)       1.95 / 1.19      2.03 / 1.24    1.04 / 1.14   (1.11 / 1.15, 1.10 / 1.16)
    CREATE INDEX (ODBC)       1.50 / 0.91      1.86 / 1.16    1.24 / 1.20   (0.99 / 1.04, 1.19 / 1.24)
    CREATE FUNCTION (ODBC)    10.36 / 8.90     2.90 / 1.58    0.28 / 0.23   (0.30 / 0.28, 1.57 / 1.78)
    CREATE PROCEDURE (ODBC)   8.31 / 6.89      2.44 / 1.38    0.29 / 0.26   (0.31 / 0.28, 1.71 / 1.97)
    COMMENT ON TABLE (ODBC)   1.38 / 0.60      1.34 / 0.71    0.98 / 1.13   (1.11 / 1.07, 1.22 / 1.19)
    CREATE TABLE (psql)       1.60 / 1.30      1.30 / 1.15    0.81 / 0.89   (1.22 / 1.12, 0.99 / 1.00)
    CREATE INDEX (psql)       1.58 / 1.24      1.46 / 1.23    0.93 / 0.99   (1.08 / 1.09, 0.92 / 1.00)
    CREATE FUNCTION (psql)    1.26 / 1.15      1.00 / 0.87    0.79 / 0.75   (0.80 / 0.80, 0.83 / 0.79)
    CREATE PROCEDURE (psql)   1.19 / 1.08      0.97 / 0.89    0.81 / 0.82   (0.77 / 0.86, 0.80 / 0.81)
    COMMENT ON TABLE (psql)   0.96 / 0.77      1.11 / 0.94    1.15 / 1.23   (1.07 / 1.04, 1.06 / 0.99)

The catalog reads' CPU is the whole cluster's in clock ticks (10 ms), so
their ratios move most. Before this work (e2fc784's guard), a GRANT or
REVOKE judged every routine of the database (34-52 ms at 12,007 routines),
SYSROUTINES worked out the path of each routine by a regular expression and
a look-up per library (1,824 against 223 ms at 8,000), and each CREATE
FUNCTION ran an ALTER FUNCTION of its own, which ran every DDL trigger again
(2.1-2.3x). Then (69def28) the DDL still cost 1.4-1.7x of 8634f6b's by psql:
four event triggers each read the command's list after every DDL command,
and the name and reach guards walked the catalog (pg_depend, the object's
expressions) in PL/pgSQL, some 0.4-0.5 ms each of a 2.5 ms CREATE TABLE (the
server's own count, pg_stat_user_functions). Now one event trigger in C
(devhost/ext/ddl_guards.c) reads the list once and runs a guard only where
the catalog shows it may find something: a plain CREATE TABLE or INDEX runs
neither walk, and a user's new routine gets its owner's rights and path in
C (owner_rights.c), where the PL/pgSQL guard and its helpers cost 0.3-0.5
ms. What is left above 8634f6b is the DDL bookkeeping's system name
(qsys.assign_sysname, some 0.2 ms a file). Through the front end a routine's
CREATE also swept the declared sizes and texts of routines gone with an
anti-join that hashed every routine of the database (5 ms at 12,000
routines: the bracketed 1.57 and 1.71); it now looks each text up by its key
and leaves the sizes to the routine that takes an oid again. A GRANT on a
routine ran the PL/pgSQL owner-rights guard for the routine it names (some
0.35 ms); it now runs it only where it names a routine that keeps its
caller's rights, whose EXECUTE the guard takes back.

    python3 bench/devhost/bench_guardcost.py [--runs N] [--catalog N] [--routines N] [--ddl N] ENV [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env); the first
named is the reference of the ratios.
"""
import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import time

from benchhost import (SQL_NTS, TICK, Odbc, cluster_ticks, connection_text, cpu_ns, cpu_ticks, env_paths,
                       front_end_pid, postmaster_pid, psql_command, read_env)
from bench_logon import logon

LIB = "gcbench"


def psql(env, script, user=None):
    """A script through psql to the server as the login role (or `user`, by
    peer authentication); its output."""
    who = user or env["OMBRIX_HOST_UID"]
    extra = dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"], PGOPTIONS="-c client_min_messages=warning")
    return subprocess.run(psql_command(env, who) + ["-v", "ON_ERROR_STOP=1", "-f", "-"], input=script,
                          capture_output=True, text=True, check=True, env=extra).stdout


def make_routines(env, first, last):
    """Routines first..last-1 of the library: even ones functions, odd ones
    procedures, made as a user makes them (the guard gives each its rights and
    path), a few hundred a transaction."""
    lines = []
    for i in range(first, last):
        if i % 500 == 0:
            lines.append("BEGIN;")
        if i % 2 == 0:
            lines.append("CREATE FUNCTION %s.r%05d(a integer) RETURNS integer LANGUAGE sql AS 'SELECT a + %d';"
                         % (LIB, i, i))
        else:
            lines.append("CREATE PROCEDURE %s.r%05d(a integer) LANGUAGE sql AS 'SELECT a + %d';" % (LIB, i, i))
        if i % 500 == 499 or i == last - 1:
            lines.append("COMMIT;")
    psql(env, "\n".join(lines) + "\n")


def drop_library(env):
    """The library and its routines, a few thousand a transaction (a DROP of
    all at once takes a lock for each, more than the server's lock table)."""
    routines = psql(env, "SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                         "WHERE n.nspname = '%s';\n" % LIB).split()
    for i in range(0, len(routines), 2000):
        psql(env, "DROP ROUTINE %s;\n" % ", ".join(routines[i:i + 2000]))
    psql(env, "DROP SCHEMA IF EXISTS %s CASCADE;\n" % LIB)


class Instance:
    def __init__(self, path):
        self.path = path
        self.env = read_env(path)
        self.env.setdefault("OMBRIX_HOST_DIR", os.path.dirname(os.path.abspath(path)))
        self.text = connection_text(self.env)
        self.front = front_end_pid(path, required=False)
        self.postmaster = postmaster_pid(self.env)
        if not self.postmaster:
            sys.exit("bench_guardcost: the server's postmaster.pid of %s cannot be read (run as its owner or root)"
                     % path)
        self.figures = {}

    def counters(self, backend=None):
        """Wall seconds; the server's CPU (ms): the one backend's own where
        given (the scheduler's account, fine enough for a statement of a
        millisecond), else the whole cluster's (clock ticks); the front end's
        CPU (ms, clock ticks: its children's included)."""
        server = cpu_ns(backend) / 1e6 if backend else cluster_ticks(self.postmaster) * 1000 / TICK
        return time.perf_counter(), server, cpu_ticks(self.front) * 1000 / TICK

    def note(self, name, before, count, backend=None):
        wall, server, front = self.counters(backend)
        row = ((wall - before[0]) * 1000 / count, (server - before[1]) / count, (front - before[2]) / count)
        self.figures.setdefault(name, []).append(row)


def backend_pid(odbc, dbc):
    """The server backend that serves a connection (through the front end)."""
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    buf = ctypes.create_string_buffer(32)
    got = ctypes.c_ssize_t()
    pid = None
    if odbc.lib.SQLExecDirect(stmt, b"SELECT pg_backend_pid()", SQL_NTS) in (0, 1) \
            and odbc.lib.SQLFetch(stmt) in (0, 1) \
            and odbc.lib.SQLGetData(stmt, 1, 1, buf, 32, ctypes.byref(got)) in (0, 1):
        pid = int(buf.value)
    odbc.lib.SQLFreeHandle(3, stmt)
    if not pid:
        sys.exit("bench_guardcost: the backend of a connection cannot be read")
    return pid


def odbc_each(odbc, inst, name, dbc, statements, backend=None):
    before = inst.counters(backend)
    for sql in statements:
        if not odbc.run(dbc, sql):
            sys.exit("bench_guardcost: %s failed on %s" % (sql, inst.path))
    inst.note(name, before, len(statements), backend)


def catalog_round(odbc, inst):
    dbc = odbc.connect(inst.text, True)
    try:
        # The connection's first statements (the job's start) apart.
        odbc.run(dbc, "VALUES 1")
        for name, sql in (("SYSROUTINES whole", "SELECT * FROM QSYS2.SYSROUTINES"),
                          ("SYSPROCS whole", "SELECT * FROM QSYS2.SYSPROCS")):
            odbc_each(odbc, inst, name, dbc, [sql])
    finally:
        odbc.close(dbc)


def grant_round(odbc, inst, run):
    dbc = odbc.connect(inst.text, True)
    try:
        backend = backend_pid(odbc, dbc)
        odbc_each(odbc, inst, "GRANT on a table", dbc,
                  ["GRANT SELECT ON %s.T TO PUBLIC" % LIB, "REVOKE SELECT ON %s.T FROM PUBLIC" % LIB] * 5, backend)
        odbc_each(odbc, inst, "GRANT on a routine", dbc,
                  ["GRANT EXECUTE ON FUNCTION %s.R%05d TO PUBLIC" % (LIB, 2 * (run % 50)),
                   "REVOKE EXECUTE ON FUNCTION %s.R%05d FROM PUBLIC" % (LIB, 2 * (run % 50))] * 5, backend)
    finally:
        odbc.close(dbc)
    before = inst.counters()
    logon(odbc, inst.text)
    inst.note("logon", before, 1)


DDL = [
    ("CREATE TABLE", "CREATE TABLE {lib}.D{r:03d}{i:03d} (ID INTEGER NOT NULL, V VARCHAR(10))"),
    ("CREATE INDEX", "CREATE INDEX {lib}.X{r:03d}{i:03d} ON {lib}.D{r:03d}{i:03d} (V)"),
    ("CREATE FUNCTION", "CREATE FUNCTION {lib}.F{r:03d}{i:03d} (A INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN A + 1"),
    ("CREATE PROCEDURE", "CREATE PROCEDURE {lib}.P{r:03d}{i:03d} (INOUT A INTEGER) LANGUAGE SQL BEGIN SET A = A + 1; END"),
    ("COMMENT ON TABLE", "COMMENT ON TABLE {lib}.D{r:03d}{i:03d} IS 'text {i}'"),
]
PSQL_DDL = [
    ("CREATE TABLE", "create table {lib}.e{r:03d}{i:03d} (id integer not null, v varchar(10));"),
    ("CREATE INDEX", "create index y{r:03d}{i:03d} on {lib}.e{r:03d}{i:03d} (v);"),
    ("CREATE FUNCTION", "create function {lib}.g{r:03d}{i:03d}(a integer) returns integer language sql as 'select a';"),
    ("CREATE PROCEDURE", "create procedure {lib}.q{r:03d}{i:03d}(a integer) language sql as 'select a';"),
    ("COMMENT ON TABLE", "comment on table {lib}.e{r:03d}{i:03d} is 'text {i}';"),
]


def ddl_round(odbc, inst, run, count):
    dbc = odbc.connect(inst.text, True)
    try:
        backend = backend_pid(odbc, dbc)
        for kind, sql in DDL:
            odbc_each(odbc, inst, "%s (ODBC)" % kind, dbc,
                      [sql.format(lib=LIB.upper(), r=run, i=i) for i in range(count)], backend)
    finally:
        odbc.close(dbc)
    for kind, sql in PSQL_DDL:
        # One psql session a kind: its backend's CPU read before and after
        # the statements, psql's own timing of each for the wall.
        script = ("SELECT 'pid', pg_backend_pid();\n\\o /dev/null\n\\! sleep 0.3\n\\o\n\\timing on\n"
                  + "".join(sql.format(lib=LIB, r=run, i=i) + "\n" for i in range(count))
                  + "\\timing off\nSELECT 'done';\n\\! sleep 0.3\n")
        proc = subprocess.Popen(psql_command(inst.env, inst.env["OMBRIX_HOST_UID"]) + ["-v", "ON_ERROR_STOP=1", "-f", "-"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                env=dict(os.environ, PGPASSWORD=inst.env["OMBRIX_HOST_PWD"],
                                         PGOPTIONS="-c client_min_messages=warning"))
        proc.stdin.write(script)
        proc.stdin.close()
        pid = int(proc.stdout.readline().split("|")[1])
        before = cpu_ns(pid)
        ms = []
        for line in proc.stdout:
            if line.startswith("Time: "):
                ms.append(float(line.split()[1]))
            elif line.strip() == "done":
                server = cpu_ns(pid) - before
        proc.wait()
        if proc.returncode or len(ms) != count:
            sys.exit("bench_guardcost: psql timed %d of %d statements on %s" % (len(ms), count, inst.path))
        inst.figures.setdefault("%s (psql)" % kind, []).append((sum(ms) / count, server / 1e6 / count, 0.0))


def report(instances, title, names):
    print("\n" + title)
    ref = instances[0]
    for name in names:
        print("  %s" % name)
        base = None
        for inst in instances:
            rows = inst.figures.get(name, [])
            if not rows:
                continue
            wall, server, front = (statistics.median(r[i] for r in rows) for i in range(3))
            if inst is ref:
                base = (wall, server + front)
            ratio = "" if base is None or inst is ref else "  wall %.2fx  cpu %.2fx" % (
                wall / base[0] if base[0] else 0, (server + front) / base[1] if base[1] else 0)
            print("    %-52s wall %8.2f ms  server cpu %8.2f ms  front end cpu %6.2f ms%s"
                  % (inst.path, wall, server, front, ratio))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--catalog", type=int, default=8000)
    parser.add_argument("--routines", type=int, default=12000)
    parser.add_argument("--ddl", type=int, default=20)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    odbc = Odbc()
    instances = [Instance(p) for p in env_paths(args.env)]
    try:
        for inst in instances:
            drop_library(inst.env)
            psql(inst.env, "CREATE SCHEMA %s;\nCREATE TABLE %s.t (id integer);\n" % (LIB, LIB))
            make_routines(inst.env, 0, args.catalog)
        for run in range(args.runs):
            for inst in (instances if run % 2 == 0 else instances[::-1]):
                catalog_round(odbc, inst)
        report(instances, "at %d routines of the library" % args.catalog, ["SYSROUTINES whole", "SYSPROCS whole"])
        for inst in instances:
            make_routines(inst.env, args.catalog, args.routines)
        for run in range(args.runs):
            for inst in (instances if run % 2 == 0 else instances[::-1]):
                grant_round(odbc, inst, run)
                ddl_round(odbc, inst, run, args.ddl)
        report(instances, "at %d routines of the library" % args.routines,
               ["GRANT on a table", "GRANT on a routine", "logon"]
               + ["%s (ODBC)" % k for k, _ in DDL] + ["%s (psql)" % k for k, _ in PSQL_DDL])
    finally:
        for inst in instances:
            drop_library(inst.env)
    return 0


if __name__ == "__main__":
    sys.exit(main())
