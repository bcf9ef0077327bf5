#!/usr/bin/env python3
"""Small statements through the host stand-in's dialect front end over ODBC,
as the program sends them (the data source's driver, psqlODBC, through
unixODBC): what each costs the client (wall time, from sending it to its
answer) and the front end (its processor time, from /proc), under autocommit
and in a unit of work (autocommit off, where the front end keeps its guard
savepoint around each statement).

Given several host instances (their env files, as devhost/start writes them; an
instance may be a second front end over the same server), it alternates between
them case by case and run by run, so that the load of the machine falls on each
alike, and gives each one's figures beside the first's.

    python3 bench/devhost/bench_statements.py [--runs N] [--count N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import ctypes
import os
import shlex
import statistics
import sys
import time

CASES = [
    # (name, autocommit, statement, marker value or None)
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, autocommit", True, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("SELECT 1 FROM SYSIBM.SYSDUMMY1, unit of work", False, "SELECT 1 FROM SYSIBM.SYSDUMMY1", None),
    ("UPDATE one row, unit of work", False, "UPDATE BENCHSTMT.T SET N = N + 1 WHERE ID = 1", None),
    ("prepared SELECT ... WHERE ID = ?, unit of work", False, "SELECT N FROM BENCHSTMT.T WHERE ID = ?", 1),
]

TICK = os.sysconf("SC_CLK_TCK")
SQL_NTS = -3


def read_env(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = shlex.split(line)
            if words and words[0] == "export":
                for word in words[1:]:
                    name, _, value = word.partition("=")
                    values[name] = value
    return values


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, ValueError, IndexError):
        return 0


class Odbc:
    """Just enough of the ODBC API, through unixODBC."""

    def __init__(self):
        self.lib = ctypes.CDLL("libodbc.so.2")
        self.env = ctypes.c_void_p()
        self.lib.SQLAllocHandle(1, None, ctypes.byref(self.env))
        self.lib.SQLSetEnvAttr(self.env, 200, ctypes.c_void_p(3), 0)

    def connect(self, text, autocommit):
        dbc = ctypes.c_void_p()
        self.lib.SQLAllocHandle(2, self.env, ctypes.byref(dbc))
        rc = self.lib.SQLDriverConnect(dbc, None, text.encode(), SQL_NTS, None, 0, None, 0)
        if rc not in (0, 1):
            sys.exit("bench_statements: cannot connect: %s" % text.split(";PWD=")[0])
        self.lib.SQLSetConnectAttr(dbc, 102, ctypes.c_void_p(1 if autocommit else 0), -5)
        return dbc

    def run(self, dbc, sql, value=None):
        stmt = ctypes.c_void_p()
        self.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
        if value is None:
            rc = self.lib.SQLExecDirect(stmt, sql.encode(), SQL_NTS)
        else:
            bound = ctypes.c_int(value)
            self.lib.SQLPrepare(stmt, sql.encode(), SQL_NTS)
            self.lib.SQLBindParameter(stmt, 1, 1, 4, 4, 0, 0, ctypes.byref(bound), 0, None)
            rc = self.lib.SQLExecute(stmt)
        while rc in (0, 1):
            rc = self.lib.SQLFetch(stmt)
        self.lib.SQLFreeHandle(3, stmt)
        return rc == 100

    def commit(self, dbc):
        self.lib.SQLEndTran(2, dbc, 0)

    def close(self, dbc):
        self.lib.SQLEndTran(2, dbc, 1)
        self.lib.SQLDisconnect(dbc)
        self.lib.SQLFreeHandle(2, dbc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    envs = args.env or [os.path.join(os.environ.get("OMBRIX_HOST_DIR", "/tmp/ombrix-devhost"), "env")]
    odbc = Odbc()
    instances = []
    for path in envs:
        e = read_env(path)
        text = ("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%s;Database=%s;UseDeclareFetch=1;Fetch=1000;"
                "UID=%s;PWD=%s" % (e["OMBRIX_HOST_PORT"], e["OMBRIX_HOST_DB"], e["OMBRIX_HOST_UID"],
                                   e["OMBRIX_HOST_PWD"]))
        with open(os.path.join(os.path.dirname(path), "dialect.pid"), encoding="ascii") as f:
            pid = int(f.read())
        instances.append((path, text, pid))
    setup = odbc.connect(instances[0][1], True)
    odbc.run(setup, "DROP SCHEMA IF EXISTS BENCHSTMT CASCADE")
    for sql in ("CREATE SCHEMA BENCHSTMT", "CREATE TABLE BENCHSTMT.T (ID INTEGER PRIMARY KEY, N INTEGER)",
                "INSERT INTO BENCHSTMT.T VALUES (1, 0)"):
        if not odbc.run(setup, sql):
            sys.exit("bench_statements: %s failed" % sql)
    odbc.close(setup)
    figures = {}
    for run in range(args.runs):
        for name, autocommit, sql, value in CASES:
            order = instances if run % 2 == 0 else instances[::-1]
            for path, text, pid in order:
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
    print("%-48s %-34s %12s %14s" % ("case", "instance", "wall us/stmt", "front end CPU"))
    for name, _, _, _ in CASES:
        base = None
        for path, _, _ in instances:
            wall = statistics.median(w for w, _ in figures[(name, path)])
            cpu = statistics.median(c for _, c in figures[(name, path)])
            base = base or (wall, cpu)
            print("%-48s %-34s %8.0f %4.2fx %9.0f %4.2fx" % (name, path[-34:], wall, wall / base[0], cpu,
                                                             cpu / base[1] if base[1] else 0))
    cleanup = odbc.connect(instances[0][1], True)
    odbc.run(cleanup, "DROP SCHEMA BENCHSTMT CASCADE")
    odbc.close(cleanup)


if __name__ == "__main__":
    main()
