#!/usr/bin/env python3
"""A logon to the host stand-in as the program makes it in AS/400 mode: its
two jobs (the ADO main connection and the ODBC one) through the front end,
with the data source's settings, and the statements each sends at logon (the
job log into QTEMP, where CPIAD02 names the job, the query options, the
job's settings, the programs' set-up call, the job-log window's parameter
discovery of WYKRJOBL, SQLProcedureColumns). Each job runs qsys.job_init
first: the front end sends it before the client's first statement.

Given several host instances (env files, as devhost/start writes them), it
alternates between them run by run, so that the machine's load falls on each
alike. Per instance, medians over the runs: the whole logon's wall time, each
connection's and each job's statements', and the server cluster's and the
front end's processor time per logon.

Measured on the shared 8-core machine at load 40-70, medians of 30 runs
(ms), "before" the stand-in of 66c1a8e's SQL, "after" this one's, beside
4e3871c's:

    logon, whole (both jobs' connections and statements)   295 before, 274 after, 270 at 4e3871c
    connection of the main job (to the front end's answer)  74 before, 64 after, 50 at 4e3871c
    a job's start alone (qsys.job_init, psql to the server) 35 before, 21 after
    SQLProcedureColumns of WYKRJOBL, a warm job              14.8 before, 10.4 after, 5.4 at 4e3871c
    the driver's routine-column query, a new job's first     37-66 before, 3-4 after (server's execution)

What it took: the job's start reads the backends from the activity function,
not the view pg_stat_activity over it (whose joins cost 5-20 ms on a new
backend's cold caches), and the job store's tables by their list; the server
preloads PL/pgSQL, which every job runs from its start (6-10 ms a backend);
the driver's routine lists check the EXECUTE right after the name, not
before it on every routine of the database (has_function_privilege's cost).
4e3871c's front end ran no job_init until the first command that needed it;
the logon runs such a command in both jobs, so it paid the same there,
later. What remains above 4e3871c is the front end's (its set-up of a
connection, its rewrite of the driver's catalog queries). The first QCMDEXC
of a job costs 45-50 ms more than the next: the command processor's
compilation in the new backend.

    python3 bench/devhost/bench_logon.py [--runs N] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env).
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

from benchhost import (SQL_NTS, TICK, Odbc, cluster_ticks, connection_text, cpu_ticks, env_paths, front_end_pid,
                       postmaster_pid, read_env)

# The program's logon (src/shell/DatabaseConnection.cpp and the job-log
# window's set-up), job by job.
MAIN_JOB = [
    "SELECT pg_backend_pid()",
    "CALL QSYS.QCMDEXC('QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)',"
    "0000000081.00000)",
    "SELECT char(SUBSTRING(QMHJOB,1,10),10) AS JOBNAME,char(SUBSTRING(QMHJOB,11,10),10) AS USERNAME,"
    "char(SUBSTRING(QMHJOB, 21, 6),6) As JOBNUM,char(QMHJOB) AS COMPJOBSTR FROM QTEMP.QAUGDBJOBN "
    "WHERE QMHMID = 'CPIAD02'",
    "call qsys.qcmdexc('chgqrya QRYTIMLMT(*NOMAX)',0000000025.00000)",
    "CALL QSYS.QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)",
]
ODBC_JOB = [
    "SELECT pg_backend_pid()",
    "call qsys.qcmdexc('call KESTLIB/WYKrCUSP',0000000021.00000)",
]
PHASES = ["logon", "connect main", "main's statements", "connect odbc", "odbc's statements"]


def procedure_columns(odbc, dbc, library, routine):
    """SQLProcedureColumns of one routine, every row read."""
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    rc = odbc.lib.SQLProcedureColumns(stmt, None, 0, library.encode(), SQL_NTS, routine.encode(), SQL_NTS, None, 0)
    rows = 0
    while rc in (0, 1):
        rc = odbc.lib.SQLFetch(stmt)
        rows += rc in (0, 1)
    odbc.lib.SQLFreeHandle(3, stmt)
    if not rows:
        sys.exit("bench_logon: SQLProcedureColumns of %s.%s gave nothing" % (library, routine))


def logon(odbc, text):
    """One logon; each phase's wall time in ms."""
    marks = [time.perf_counter()]
    jobs = []
    for statements in (MAIN_JOB, ODBC_JOB):
        dbc = odbc.connect(text, True)
        marks.append(time.perf_counter())
        for sql in statements:
            if not odbc.run(dbc, sql):
                sys.exit("bench_logon: %s failed" % sql)
        if statements is ODBC_JOB:
            # The job-log window's call of WYKRJOBL: the driver's parameter
            # discovery of the routine.
            procedure_columns(odbc, dbc, "KESTLIB", "WYKRJOBL")
        marks.append(time.perf_counter())
        jobs.append(dbc)
    for dbc in jobs:
        odbc.close(dbc)
    steps = [(b - a) * 1000 for a, b in zip(marks, marks[1:])]
    return [(marks[-1] - marks[0]) * 1000] + steps


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    odbc = Odbc()
    instances = []
    for path in env_paths(args.env):
        env = read_env(path)
        env.setdefault("OMBRIX_HOST_DIR", os.path.dirname(os.path.abspath(path)))
        instances.append((path, connection_text(env), front_end_pid(path, required=False), postmaster_pid(env)))
    figures = {path: [] for path, _, _, _ in instances}
    for run in range(args.runs):
        for path, text, front, postmaster in (instances if run % 2 == 0 else instances[::-1]):
            server, own = cluster_ticks(postmaster) if postmaster else 0, cpu_ticks(front)
            walls = logon(odbc, text)
            server = ((cluster_ticks(postmaster) if postmaster else 0) - server) * 1000 / TICK
            own = (cpu_ticks(front) - own) * 1000 / TICK
            figures[path].append(walls + [server, own])
    print("%-40s %s" % ("instance", "  ".join("%s ms" % p for p in PHASES + ["server cpu", "front end cpu"])))
    for path, rows in figures.items():
        medians = [statistics.median(r[i] for r in rows) for i in range(len(rows[0]))]
        print("%-40s %s" % (path, "  ".join("%*.0f" % (len(p) + 3, m)
                                            for p, m in zip(PHASES + ["server cpu", "front end cpu"], medians))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
