#!/usr/bin/env python3
"""What the owner-rights guard costs (devhost/sql/10-base.sql, the guard
that gives every user routine its owner's rights and creation path) and what
the catalog views pay for the path it keeps: each host instance given (env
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

Measured on the shared 8-core machine (load 25-30: other builds and tests
running), --runs 10 --ddl 30, this stand-in (69def28) against 8634f6b's,
two instances alternated in one run; medians per statement, wall ms /
server CPU ms, and the ratios of wall / CPU (server and front end
together); in brackets the ratios of two earlier runs of nearly this code
(8bcd54e, 1fe69d2), as far apart as the machine's load moves them:

    at 8,000 routines         8634f6b          this           ratio
    SYSROUTINES whole         164 / 100        161 / 110      0.98 / 1.04   (1.21 / 1.18, 1.13 / 1.10)
    SYSPROCS whole            84 / 60          121 / 100      1.45 / 1.57   (1.12 / 1.00, 1.12 / 1.14)
    at 12,000 routines
    GRANT on a table          1.20 / 0.66      0.90 / 0.46    0.75 / 0.69   (0.96 / 0.68, 0.49 / 0.65)
    GRANT on a routine        0.51 / 0.22      1.01 / 0.55    1.98 / 2.45   (1.44 / 1.55, 2.22 / 1.92)
    logon                     183 / 125        122 / 60       0.67 / 0.52   (0.69 / 1.00, 0.60 / 0.52)
    CREATE TABLE (ODBC)       1.43 / 0.88      2.29 / 1.40    1.60 / 1.43   (1.40 / 1.39, 1.57 / 1.73)
    CREATE INDEX (ODBC)       1.06 / 0.65      1.57 / 1.03    1.48 / 1.39   (0.95 / 1.33, 1.73 / 1.45)
    CREATE FUNCTION (ODBC)    6.89 / 5.36      3.41 / 2.13    0.49 / 0.46   (0.66 / 0.75, 1.31 / 1.09)
    CREATE PROCEDURE (ODBC)   5.88 / 4.61      2.95 / 1.86    0.50 / 0.48   (0.82 / 0.82, 1.37 / 1.07)
    COMMENT ON TABLE (ODBC)   0.67 / 0.37      1.16 / 0.62    1.73 / 1.37   (1.67 / 1.38, 1.47 / 1.29)
    CREATE TABLE (psql)       1.34 / 0.89      1.83 / 1.32    1.37 / 1.48   (1.07 / 1.46, 1.65 / 1.52)
    CREATE INDEX (psql)       1.61 / 1.02      1.69 / 1.24    1.05 / 1.21   (1.44 / 1.45, 1.13 / 1.49)
    CREATE FUNCTION (psql)    1.27 / 0.75      2.03 / 1.51    1.60 / 2.03   (1.64 / 1.95, 1.68 / 1.56)
    CREATE PROCEDURE (psql)   1.22 / 0.80      1.78 / 1.39    1.46 / 1.75   (1.49 / 1.74, 1.72 / 1.67)
    COMMENT ON TABLE (psql)   0.91 / 0.56      1.28 / 0.75    1.40 / 1.35   (1.45 / 1.14, 1.15 / 1.26)

The catalog reads' CPU is the whole cluster's in clock ticks (10 ms), so
their ratios move most. Before this work (e2fc784's guard), a GRANT or
REVOKE judged every routine of the database (34-52 ms at 12,007 routines),
SYSROUTINES worked out the path of each routine by a regular expression and
a look-up per library (1,824 against 223 ms at 8,000), and each CREATE
FUNCTION ran an ALTER FUNCTION of its own, which ran every DDL trigger again
(2.1-2.3x). What the DDL still costs above 8634f6b is mostly the stand-in's
other DDL triggers, which run after every command: the object-name guard
(0.17-0.3 ms, 0.1 at 8634f6b) and the DDL bookkeeping with the system names
(0.15-0.26 ms, 0.1-0.2); CREATE TABLE, INDEX and COMMENT run no owner-rights
guard at all now. The owner-rights guard itself costs a CREATE FUNCTION or
PROCEDURE some 0.23 ms (the server's own count, pg_stat_user_functions,
over 200: 0.12 its own statements, 0.07 the helper that writes the
routine's row, 0.04 the host path, 0.01 the COMMIT look-up). A GRANT on a
routine pays it too (some 0.3 ms, at any number of routines).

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
