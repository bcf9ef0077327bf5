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

Measured on the shared 8-core machine (load 7-8: other builds and tests
running), this stand-in (c89638c) against 4552253's, alternated in one run,
median of 7 runs of 5 statements, ms per statement, wall / the job's own
CPU; the rows PostgreSQL runs alike on both (sent directly) show how far the
machine's load moves a ratio in this mode (0.99-1.21):

                                   4552253        this          ratio
    MAX(NAME), no function         19.5 / 18.2    21.0 / 19.8   1.07 / 1.09
    MAX(IFNULL(NAME, CODE))        26.1 / 23.7    25.2 / 24.2   0.97 / 1.02
    MAX(VALUE(NAME, CODE))         29.9 / 25.6    30.9 / 27.8   1.03 / 1.09
    MAX(SUBSTR(NAME, 2, 3))        26.3 / 18.7    32.6 / 21.5   1.24 / 1.15
    MAX(LEFT(NAME, 3))             32.4 / 23.9    38.3 / 23.4   1.18 / 0.98
    MAX(DECIMAL(X, 9, 2))          143.3 / 126.8  48.9 / 37.7   0.34 / 0.30
    MAX(CHAR(D, USA))              336.3 / 321.2  355.1 / 345.0 1.06 / 1.07
    MAX(DAYS(D) - DAYS(E))         32.5 / 19.8    36.0 / 19.8   1.11 / 1.00
    AVG(ID), an INTEGER            17.3 / 16.3    16.1 / 15.2   0.93 / 0.93
    AVG(X), a DECIMAL(11, 3)       32.2 / 30.2    31.1 / 29.9   0.97 / 0.99
    MAX(CAST(X AS DECIMAL(9, 2)))  33.5 / 27.8    44.6 / 35.6   1.33 / 1.28
    COUNT(*) WHERE NAME < CODE     23.6 / 13.8    25.5 / 15.2   1.08 / 1.10
    COUNT(*) WHERE NAME = 'NAME5  ' 17.5 / 16.1   21.6 / 19.8   1.23 / 1.23
    avg(x), PostgreSQL's, direct   23.9 / 23.4    28.9 / 28.4   1.21 / 1.21
    count(*) ..., PostgreSQL's     18.2 / 13.6    22.1 / 15.5   1.21 / 1.14

and with --serial (no parallel workers, 11 runs), where the load moves the
rows PostgreSQL runs alike 0.98-1.15:

    MAX(SUBSTR(NAME, 2, 3))        34.9 / 32.4    33.7 / 31.8   0.96 / 0.98
    MAX(LEFT(NAME, 3))             34.3 / 32.7    32.6 / 30.8   0.95 / 0.94

An earlier run of 1d9e124 (same load) gave SUBSTR 1.13 / 1.12 (--serial 1.39
/ 1.46) and LEFT 1.07 / 1.06 (1.11 / 1.16): the host's SUBSTR of a VARCHAR
pads a value shorter than the start and length ask, which in SQL cost each
row a length() or an rpad() beside the substr; SUBSTR and LEFT are now one C
walk over no more of the value than the result reaches
(devhost/ext/db2_substr.c). That run gave MAX(CAST(X AS DECIMAL(9, 2))) 1.04
/ 1.10 and COUNT(*) WHERE NAME = 'NAME5  ' 0.92 / 0.99, the code they run
unchanged since. 4552253's D - E and S - U are PostgreSQL's own
subtractions (a count of days, an interval), not the host's durations, so
they are measured against PostgreSQL's own sent directly instead (4552253's
rows of them are those): with --serial D - E 38.3 against 22.3 ms (1.71x),
S - U 37.8 against 28.0 (1.35x). 4552253 runs neither TIMESTAMPDIFF(16,
CHAR(S - U)) nor D + 1 DAY. The functions are still inlined
(tests/devhost/tst_devhost_inlined.cpp passes).

Again on a quiet machine (load 1), fb3153f against 4552253, --serial --runs
11, wall / CPU / the job's own: SUBSTR 0.85 / 0.83 / 0.86, LEFT 0.79 / 0.85
/ 0.79, IFNULL 1.18 / 1.22 / 1.18 and VALUE 0.83 / 0.89 / 0.84 (the one
coalesce both: how far two instances' rows move a ratio even then), DECIMAL
0.27, CHAR(D, USA) 1.03, DAYS(D) - DAYS(E) 0.89, both AVGs 0.92-0.98, the
padded compares 0.78 and 0.98; CAST(X AS DECIMAL(9, 2)) 1.20 / 1.18 / 1.21,
the price of truncating as the host does where 4552253 rounded (1.04-1.33
over four runs); D - E 1.47 and S - U 1.50 of 4552253's PostgreSQL
subtractions, which are not the host's durations.

The numeric assignment rule in one place (the casts every assignment takes,
cutting a decimal where it lies, ext/db2_fit.c) and the host's result types:
this stand-in against 0d1114e's, alternated in one run, --serial --runs 9, on
the shared machine at load 30 (the rows PostgreSQL runs alike moved 0.96-1.09),
wall / CPU / the job's own: DECIMAL(X, 9, 2) 0.60 / 0.62 / 0.62, CAST(X AS
DECIMAL(9, 2)) 0.75 / 0.73 / 0.73, DIGITS(X) 0.74 / 0.80 / 0.80 (zero-filled
to the precision now), ZONED(X, 9, 2) 0.98 / 0.97 / 0.97 (fitted as DECIMAL is,
where 0d1114e's rounded), INTEGER(X) 0.61 / 0.63 / 0.64, CAST(X AS INTEGER)
0.86 / 0.78 / 0.77 (cut, where 0d1114e's rounded), COUNT(*) 0.93 / 1.00 /
0.98, SUM(ID) 1.12 / 1.06 / 1.04, SUM(X) 0.92 / 0.95 / 0.94, X * 2 + ID 0.94 /
0.95 / 0.95, AVG(ID) and AVG(X) 1.02-1.06, IFNULL and VALUE 0.99-1.03. X / 3 was
1.36 / 1.32 / 1.31: the host's quotient of a DECIMAL(11, 3) by 3 has 23
fraction digits, cut (0d1114e's PostgreSQL division 20, rounded), and the
digits moved up, divided and moved back cost a copy each; multiplying by
powers of ten for it cost 1.67. The quotient is now one division in 128-bit
integers where it fits (its base-10000 digits made from 64-bit parts: a
128-bit division is a call per digit otherwise), and a value already of its
type's scale is fitted as itself: against 0d1114e, --serial, quiet machine
(load 1), 9 runs: X / 3 1.02 / 1.03 / 1.03, 11 runs 0.98 / 1.00 / 0.99;
AVG(X) 0.85, CAST(X AS DECIMAL(9, 2)) 0.79, ZONED 0.91, DECIMAL 0.50, SUM(X)
1.08. In the 9-run pass over every case the rows sent directly (the same
PostgreSQL code on both) moved 0.83-1.23, and IFNULL, VALUE, SUBSTR, CHAR(D,
USA) and DAYS(D) - DAYS(E) came out 0.72-1.32 by turns; again with 11 runs
they were 0.88-1.09.

IBM's list as the stand-in's (sql/10-builtins.sql): this stand-in against
405934ef's, alternated in one run, --serial --runs 7, on the shared machine at
load 28-37, wall / CPU / the job's own: every case both run 0.75-1.34 wall,
0.64-1.23 the job's own, the rows sent directly (the same PostgreSQL code on
both) 0.81-1.14 wall, 0.99-1.06 the job's own; MAX(X / 3) came out 1.45 /
1.56 / 1.50 and MAX(CAST(X AS DECIMAL(9, 2))) 1.09 / 1.33 / 1.41 in that
pass (neither's code changed), the job's own again 1.03 (9 and 11 runs, this
stand-in second) and 1.07 (first) for X / 3, 0.98 for the CAST, beside
MAX(NAME) 1.18 and 1.01: the load's. 405934ef runs none of the new built-ins
(DECODE, INSTR, INSERT, TRUNCATE, JULIAN_DAY, NEXT_DAY, MONTHS_BETWEEN,
COUNT_BIG), and ran PostgreSQL's TRANSLATE and REGEXP_REPLACE (another
meaning: the first match only), so those are read against PostgreSQL's
nearest sent directly, the job's own: TRANSLATE 38.3 against 36.7 ms,
REGEXP_REPLACE (every match) 281.8 against PostgreSQL's with 'g' 282.1,
TRUNCATE(X, 1) 38.5 against trunc's 26.0 (the host's keeps the value's scale:
a round after the trunc).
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
    # The numeric assignment rule, the host's decimal types and the
    # aggregates whose types are the host's (a decimal's digits to its
    # precision, a fraction cut, the host's scale of a quotient).
    ("MAX(DIGITS(X)), a DECIMAL(11, 3)", "SELECT MAX(DIGITS(X)) FROM {t}"),
    ("MAX(ZONED(X, 9, 2))", "SELECT MAX(ZONED(X, 9, 2)) FROM {t}"),
    ("MAX(INTEGER(X))", "SELECT MAX(INTEGER(X)) FROM {t}"),
    ("MAX(CAST(X AS INTEGER))", "SELECT MAX(CAST(X AS INTEGER)) FROM {t}"),
    ("MAX(X / 3), the host's quotient", "SELECT MAX(X / 3) FROM {t}"),
    ("max(x / 3), PostgreSQL's, sent directly", "SELECT MAX(X OPERATOR(pg_catalog./) 3) FROM {t}", True),
    ("MAX(X * 2 + ID)", "SELECT MAX(X * 2 + ID) FROM {t}"),
    ("COUNT(*), an INTEGER", "SELECT COUNT(*) FROM {t}"),
    # (the sum of every ID passes an INTEGER: the host's SUM fails, SQL0802)
    ("SUM(ID), an INTEGER", "SELECT SUM(ID) FROM {t} WHERE ID < 60000"),
    ("SUM(X)", "SELECT SUM(X) FROM {t}"),
    ("COUNT(*) WHERE NAME < CODE, padded", "SELECT COUNT(*) FROM {t} WHERE NAME < CODE"),
    ("count(*) where name < code, PostgreSQL's, sent directly",
     "SELECT COUNT(*) FROM {t} WHERE NAME OPERATOR(pg_catalog.<) CODE", True),
    ("COUNT(*) WHERE NAME = 'NAME5  ', padded", "SELECT COUNT(*) FROM {t} WHERE NAME = 'NAME5  '"),
    # IBM's built-ins of the list (devhost/sql/10-builtins.sql) that a
    # developer writes every day, as their pages say; 405934ef ran
    # PostgreSQL's function of the name (another meaning) or none. Beside
    # each, PostgreSQL's nearest sent directly: the floor.
    ("MAX(TRANSLATE(NAME, 'X', 'N'))", "SELECT MAX(TRANSLATE(NAME, 'X', 'N')) FROM {t}"),
    ("max(translate(name, 'N', 'X')), PostgreSQL's, sent directly",
     "SELECT MAX(pg_catalog.translate(NAME, 'N', 'X')) FROM {t}", True),
    ("MAX(REGEXP_REPLACE(NAME, '[0-9]', 'x'))", "SELECT MAX(REGEXP_REPLACE(NAME, '[0-9]', 'x')) FROM {t}"),
    ("max(regexp_replace(name, ..., 'g')), PostgreSQL's, sent directly",
     "SELECT MAX(pg_catalog.regexp_replace(NAME, '[0-9]', 'x', 'g')) FROM {t}", True),
    ("MAX(DECODE(MOD(ID, 3), 0, 'A', 1, 'B', 'C'))", "SELECT MAX(DECODE(MOD(ID, 3), 0, 'A', 1, 'B', 'C')) FROM {t}"),
    ("MAX(INSTR(NAME, '1'))", "SELECT MAX(INSTR(NAME, '1')) FROM {t}"),
    ("MAX(INSERT(NAME, 2, 1, 'x'))", "SELECT MAX(INSERT(NAME, 2, 1, 'x')) FROM {t}"),
    ("MAX(TRUNCATE(X, 1))", "SELECT MAX(TRUNCATE(X, 1)) FROM {t}"),
    ("max(trunc(x, 1)), PostgreSQL's, sent directly", "SELECT MAX(pg_catalog.trunc(X, 1)) FROM {t}", True),
    ("MAX(JULIAN_DAY(D))", "SELECT MAX(JULIAN_DAY(D)) FROM {t}"),
    ("MAX(NEXT_DAY(D, 'MONDAY'))", "SELECT MAX(NEXT_DAY(D, 'MONDAY')) FROM {t}"),
    ("MAX(MONTHS_BETWEEN(S, U))", "SELECT MAX(MONTHS_BETWEEN(S, U)) FROM {t}"),
    ("COUNT_BIG(*)", "SELECT COUNT_BIG(*) FROM {t}"),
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


def arguments(description, repeat):
    """The command line both this bench and bench_strings.py take."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--runs", type=int, default=7, help="timed runs of each case (the median is given)")
    parser.add_argument("--repeat", type=int, default=repeat, help="statements per timed run")
    parser.add_argument("--only", default="", help="run only the cases whose label this regular expression finds")
    parser.add_argument("--serial", action="store_true",
                        help="no parallel workers: the functions' own cost, without the start of a worker, which on a "
                        "loaded machine varies more than most functions cost")
    parser.add_argument("env", nargs="*", help="env files of host instances")
    return parser.parse_args()


def run_cases(cases, args):
    """Each case on every instance, alternated run by run; the medians and
    each instance's ratios to the first's."""
    instances = [Instance(e, args.serial) for e in env_paths(args.env)]
    try:
        for inst in instances:
            inst.setup()
        print("%d rows, median of %d runs of %d statements%s; ms per statement; load %s" % (
            ROWS, args.runs, args.repeat, ", no parallel workers" if args.serial else "", load()))
        print("%-44s %-28s %9s %9s %9s %9s %7s %7s %7s" % ("case", "instance", "wall", "server", "front", "job",
                                                         "wall/1", "cpu/1", "job/1"))
        for label, sql, *direct in cases:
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
                    print("%-44s %-28s   cannot run it: %s" % (label, inst.name[-28:], failed[i][-120:]))
                    continue
                walls = [s[0] for s in samples[i]]
                wall = statistics.median(walls)
                server = statistics.median(s[1] for s in samples[i])
                front = statistics.median(s[2] for s in samples[i])
                job = statistics.median(s[3] for s in samples[i])
                if first is None:
                    first = (wall, server + front, job)
                print("%-44s %-28s %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f %7.2f  wall %.1f-%.1f" % (
                    label, inst.name[-28:], wall, server, front, job, wall / first[0],
                    (server + front) / first[1] if first[1] else float("nan"),
                    job / first[2] if first[2] else float("nan"), min(walls), max(walls)))
        print("load at the end %s" % load())
    finally:
        for inst in instances:
            inst.close()
    return 0


def main():
    return run_cases(CASES, arguments(__doc__.splitlines()[0], 5))

if __name__ == "__main__":
    sys.exit(main())
