#!/usr/bin/env python3
"""The host stand-in's DB2 functions over 200,000 rows, through its dialect
front end as a client sends them: each statement is an aggregate over a
function of every row, so the function's own cost per call shows. Wall time
is the client's, from sending the statement to its answer; processor time is
the server's (the job's process, its parallel workers and the rest of the
cluster) and the front end's, read from /proc, and the job's process's own
to the nanosecond (without parallel workers, the statement's whole work).

Given several host instances (their env files, as devhost/start writes them),
it alternates between them case by case and run by run, so that the load of
the machine falls on each alike, and gives each one's figures beside the
first's.

    python3 bench/devhost/bench_functions.py [--runs N] [--repeat N] [--serial] [--only REGEX] [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env). A case marked
"sent directly" goes by psql straight to the instance's server, past the
front end, as the program user: the floor a DB2 form is measured against. A
case an instance cannot run (a form its stand-in does not know) is shown as
such and the others go on.

Measured on the shared 8-core machine (load 6.5-7.5: other builds and tests
running), this stand-in (1d9e124) against 4552253's, alternated in one run,
median of 7 runs of 5 statements (15 with --serial, no parallel workers), ms
per statement, wall / the job's own CPU:

                                   4552253        this          ratio
    MAX(NAME), no function         30.6 / 22.2    29.5 / 21.0   0.96 / 0.95
    MAX(IFNULL(NAME, CODE))        27.2 / 25.3    23.0 / 21.6   0.85 / 0.86
    MAX(VALUE(NAME, CODE))         25.4 / 23.7    23.1 / 21.8   0.91 / 0.92
    MAX(SUBSTR(NAME, 2, 3))        30.8 / 22.5    34.6 / 25.2   1.13 / 1.12
      the same, --serial           26.1 / 24.0    36.2 / 35.0   1.39 / 1.46
    MAX(LEFT(NAME, 3))             36.3 / 24.1    38.8 / 25.4   1.07 / 1.06
      the same, --serial           34.7 / 31.4    38.5 / 36.3   1.11 / 1.16
    MAX(DECIMAL(X, 9, 2))          131.3 / 123.8  47.9 / 37.3   0.36 / 0.30
    MAX(CHAR(D, USA))              330.9 / 322.5  338.4 / 329.3 1.02 / 1.02
    MAX(DAYS(D) - DAYS(E))         22.9 / 15.7    22.5 / 16.2   0.98 / 1.03
    AVG(ID), an INTEGER            19.4 / 17.6    18.5 / 17.2   0.96 / 0.98
    AVG(X), a DECIMAL(11, 3)       31.2 / 29.9    33.9 / 31.7   1.09 / 1.06
    MAX(CAST(X AS DECIMAL(9, 2)))  35.1 / 26.8    36.4 / 29.4   1.04 / 1.10
    COUNT(*) WHERE NAME < CODE     19.3 / 12.1    16.9 / 11.1   0.88 / 0.92
    COUNT(*) WHERE NAME = 'NAME5  ' 19.9 / 15.3   18.4 / 15.1   0.92 / 0.99

SUBSTR misses 1.1x: the host's SUBSTR of a VARCHAR pads a value shorter than
the start and length ask (and checks them against the column's length
attribute, folded into constants), which costs each row a length() that
4552253's, a plain substr, did not. 4552253's D - E and S - U are
PostgreSQL's own subtractions (a count of days, an interval), not the host's
durations, so they are measured against PostgreSQL's own sent directly
instead (4552253's rows of them are those): with --serial D - E 31.4 against
17.9 ms (1.75x), S - U 39.9 against 30.7 (1.30x). 4552253 runs neither
TIMESTAMPDIFF(16, CHAR(S - U)) nor D + 1 DAY. The functions are still
inlined (tests/devhost/tst_devhost_inlined.cpp passes).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

from benchhost import TICK, cluster_ticks, cpu_ns, cpu_ticks, env_paths, front_end_pid, proc_stat, read_env

ROWS = 200000

CASES = [
    ("MAX(NAME), no function", "SELECT MAX(NAME) FROM {t}"),
    ("MAX(IFNULL(NAME, CODE))", "SELECT MAX(IFNULL(NAME, CODE)) FROM {t}"),
    ("MAX(VALUE(NAME, CODE))", "SELECT MAX(VALUE(NAME, CODE)) FROM {t}"),
    ("MAX(SUBSTR(NAME, 2, 3))", "SELECT MAX(SUBSTR(NAME, 2, 3)) FROM {t}"),
    ("MAX(LEFT(NAME, 3))", "SELECT MAX(LEFT(NAME, 3)) FROM {t}"),
    ("MAX(DECIMAL(X, 9, 2))", "SELECT MAX(DECIMAL(X, 9, 2)) FROM {t}"),
    ("MAX(CHAR(D, USA))", "SELECT MAX(CHAR(D, USA)) FROM {t}"),
    # DATE - DATE is a date duration (yyyymmdd); beside it a plain count of days.
    ("MAX(D - E), a date duration", "SELECT MAX(D - E) FROM {t}"),
    ("MAX(DAYS(D) - DAYS(E)), a count of days", "SELECT MAX(DAYS(D) - DAYS(E)) FROM {t}"),
    # PostgreSQL's own date - date, a count of days, past the front end: what
    # a plain date subtraction costs on the same server and table.
    ("MAX(d - e), PostgreSQL's, sent directly", "SELECT MAX(D OPERATOR(pg_catalog.-) E) FROM {t}", True),
    # TIMESTAMP - TIMESTAMP is a timestamp duration (yyyymmddhhmmss.zzzzzz);
    # PostgreSQL's own, an interval, sent directly, is its floor.
    ("MAX(S - U), a timestamp duration", "SELECT MAX(S - U) FROM {t}"),
    ("MAX(s - u), PostgreSQL's, sent directly", "SELECT MAX(S OPERATOR(pg_catalog.-) U) FROM {t}", True),
    ("MAX(TIMESTAMPDIFF(16, CHAR(S - U)))", "SELECT MAX(TIMESTAMPDIFF(16, CHAR(S - U))) FROM {t}"),
    ("MAX(D + 1 DAY)", "SELECT MAX(D + 1 DAY) FROM {t}"),
    # The host's values: AVG of an INTEGER an INTEGER, a decimal fitted by
    # truncation, strings compared padded with blanks; beside each what
    # PostgreSQL's own costs, sent directly.
    ("AVG(ID), an INTEGER", "SELECT AVG(ID) FROM {t}"),
    ("avg(id), PostgreSQL's, sent directly", "SELECT pg_catalog.avg(ID) FROM {t}", True),
    ("AVG(X), a DECIMAL(11, 3) at the host's scale", "SELECT AVG(X) FROM {t}"),
    ("avg(x), PostgreSQL's, sent directly", "SELECT pg_catalog.avg(X) FROM {t}", True),
    ("MAX(CAST(X AS DECIMAL(9, 2)))", "SELECT MAX(CAST(X AS DECIMAL(9, 2))) FROM {t}"),
    ("COUNT(*) WHERE NAME < CODE, padded", "SELECT COUNT(*) FROM {t} WHERE NAME < CODE"),
    ("count(*) where name < code, PostgreSQL's, sent directly",
     "SELECT COUNT(*) FROM {t} WHERE NAME OPERATOR(pg_catalog.<) CODE", True),
    ("COUNT(*) WHERE NAME = 'NAME5  ', padded", "SELECT COUNT(*) FROM {t} WHERE NAME = 'NAME5  '"),
]


class CaseFailed(RuntimeError):
    pass


class Instance:
    """One host instance, one job of the program user through its front end."""

    def __init__(self, env_path, serial=False):
        env = read_env(env_path)
        self.name = os.path.dirname(os.path.abspath(env_path))
        self.front_end = front_end_pid(env_path, required=False)
        self.child_env = dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"])
        self.command = ["psql", "-X", "-q", "-A", "-t", "-h", "127.0.0.1", "-p", env["OMBRIX_HOST_PORT"], "-U",
                        env["OMBRIX_HOST_UID"], "-d", env.get("OMBRIX_HOST_DB", "ombrixhost")]
        self.server_port = env["OMBRIX_HOST_PGPORT"]
        self.psql = self.session(self.command)
        # The same user's job on the server itself, past the front end.
        self.direct = self.session(self.command[:self.command.index("-p") + 1] + [env["OMBRIX_HOST_PGPORT"]]
                                   + self.command[self.command.index("-p") + 2:])
        self.backend = int(self.run("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1")[0])
        self.direct_backend = int(self.run("SELECT pg_backend_pid()", True)[0])
        self.postmaster = proc_stat(self.backend)[1]
        self.lib = "OMBB%d" % (os.getpid() % 100000)
        if serial:
            for direct in (False, True):
                self.run("SET max_parallel_workers_per_gather = 0", direct)

    def session(self, command):
        return subprocess.Popen(command + ["-v", "ON_ERROR_STOP=0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=self.child_env, text=True)

    def run(self, sql, direct=False):
        psql = self.direct if direct else self.psql
        psql.stdin.write(sql + ";\n\\echo @@done\n")
        psql.stdin.flush()
        out = []
        for line in psql.stdout:
            line = line.rstrip("\n")
            if line == "@@done":
                break
            out.append(line)
        else:
            raise RuntimeError("%s: the job ended" % self.name)
        if any(re.match(r"(psql:.*)?ERROR:", line) for line in out):
            raise CaseFailed("%s: %s: %s" % (self.name, sql, " ".join(out)))
        return out

    def setup(self):
        """The table, made through the front end as a client makes it and
        filled by a job of its own straight to the server: a session that has
        just made 200,000 labeled durations (composite values) waits longer
        for its parallel workers afterwards, whatever it runs, and the timed
        job is to show the functions' cost alone. The rows are computed by
        PostgreSQL's own operators, named, so that every stand-in compared
        loads the same rows, whatever DB2 forms it knows (4552253's refused
        chained labeled durations)."""
        made = [
            "DROP SCHEMA IF EXISTS %s CASCADE" % self.lib,
            "CREATE SCHEMA %s" % self.lib,
            "CREATE TABLE %s.T (ID INTEGER NOT NULL, NAME VARCHAR(30), CODE VARCHAR(30), X DECIMAL(11, 3), D DATE, "
            "E DATE, S TIMESTAMP, U TIMESTAMP)"
            % self.lib,
        ]
        filled = [
            "INSERT INTO %s.t SELECT i, CASE WHEN pg_catalog.mod(i, 7) = 0 THEN NULL ELSE 'NAME' || i END, 'C' || i, "
            "i / 7.0, date '2020-01-01' OPERATOR(pg_catalog.+) pg_catalog.mod(i, 2000), "
            "date '2021-06-15' OPERATOR(pg_catalog.-) pg_catalog.mod(i * 7, 3000), "
            "timestamp '2020-01-01 10:00:00' OPERATOR(pg_catalog.+) pg_catalog.make_interval("
            "days => pg_catalog.mod(i, 2000), secs => pg_catalog.mod(i * 7919, 86400)), "
            "timestamp '2021-06-15 03:00:00' OPERATOR(pg_catalog.-) pg_catalog.make_interval("
            "days => pg_catalog.mod(i * 7, 3000), secs => pg_catalog.mod(i * 9973, 86400)) "
            "FROM pg_catalog.generate_series(1, %d) AS g(i)"
            % (self.lib.lower(), ROWS),
            # Every row's hint bits and the visibility map set now, not in a timed run.
            "VACUUM ANALYZE %s.t" % self.lib.lower(),
        ]
        direct = self.command[:self.command.index("-p") + 1] + [self.server_port] \
            + self.command[self.command.index("-p") + 2:]
        for command, statements in ((self.command, made), (direct, filled)):
            subprocess.run(command + ["-v", "ON_ERROR_STOP=1"] + [a for s in statements for a in ("-c", s)],
                           env=self.child_env, check=True, stdout=subprocess.DEVNULL)

    def timed(self, sql, repeat, direct=False):
        """Wall, server, front-end and the job's own processor time of a
        statement run repeat times, in milliseconds per run."""
        backend = self.direct_backend if direct else self.backend
        server = cluster_ticks(self.postmaster)
        front = cpu_ticks(self.front_end)
        job = cpu_ns(backend)
        start = time.perf_counter()
        for _ in range(repeat):
            self.run(sql, direct)
        wall = time.perf_counter() - start
        job = cpu_ns(backend) - job
        server = cluster_ticks(self.postmaster) - server
        front = cpu_ticks(self.front_end) - front
        scale = 1000.0 / repeat
        return wall * scale, server * scale / TICK, front * scale / TICK, job * scale / 1e9

    def close(self):
        try:
            self.run("DROP SCHEMA IF EXISTS %s CASCADE" % self.lib)
        finally:
            for psql in (self.psql, self.direct):
                psql.stdin.close()
                psql.wait()


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each case (the median is given)")
    parser.add_argument("--repeat", type=int, default=5, help="statements per timed run")
    parser.add_argument("--only", default="", help="run only the cases whose label this regular expression finds")
    parser.add_argument("--serial", action="store_true",
                        help="no parallel workers: the functions' own cost, without the start of a worker, which on a "
                        "loaded machine varies more than most functions cost")
    parser.add_argument("env", nargs="*", help="env files of host instances")
    args = parser.parse_args()
    instances = [Instance(e, args.serial) for e in env_paths(args.env)]
    try:
        for inst in instances:
            inst.setup()
        print("%d rows, median of %d runs of %d statements%s; ms per statement; load %s" % (
            ROWS, args.runs, args.repeat, ", no parallel workers" if args.serial else "", load()))
        print("%-40s %-28s %9s %9s %9s %9s %7s %7s %7s" % ("case", "instance", "wall", "server", "front", "job",
                                                         "wall/1", "cpu/1", "job/1"))
        for label, sql, *direct in CASES:
            if not re.search(args.only, label):
                continue
            direct = bool(direct and direct[0])
            samples = {i: [] for i in range(len(instances))}
            failed = {}
            for i, inst in enumerate(instances):
                try:
                    inst.run(sql.format(t=inst.lib + ".T"), direct)  # warm: plans, caches
                except CaseFailed as e:
                    failed[i] = str(e)
            for _ in range(args.runs):
                for i, inst in enumerate(instances):
                    if i not in failed:
                        samples[i].append(inst.timed(sql.format(t=inst.lib + ".T"), args.repeat, direct))
            first = None
            for i, inst in enumerate(instances):
                if i in failed:
                    print("%-40s %-28s   cannot run it: %s" % (label, inst.name[-28:], failed[i][-120:]))
                    continue
                wall = statistics.median(s[0] for s in samples[i])
                server = statistics.median(s[1] for s in samples[i])
                front = statistics.median(s[2] for s in samples[i])
                job = statistics.median(s[3] for s in samples[i])
                if first is None:
                    first = (wall, server + front, job)
                print("%-40s %-28s %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f %7.2f" % (
                    label, inst.name[-28:], wall, server, front, job, wall / first[0],
                    (server + front) / first[1] if first[1] else float("nan"),
                    job / first[2] if first[2] else float("nan")))
        print("load at the end %s" % load())
    finally:
        for inst in instances:
            inst.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
