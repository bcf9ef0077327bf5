#!/usr/bin/env python3
"""What the guard of a job's run-time state costs (devhost/ext/job_state.c,
routine_settings.c: another user's call runs in a frame of its own): the job's
own routines, which the guard leaves alone, and the rows of another user's
procedure's result set, which the job fetches through a frame-less fetch as
that user (ext/cursor_rights.c). Each host instance given (env files, as
devhost/start writes them; give the old trees' instances beside this one's)
gets, for its login role, a procedure, a PL/pgSQL function and a row trigger
of its own, a table, and for its second user a procedure returning a cursor
over a table of ROWS rows granted to everyone; then, alternating between the
instances run by run (A B C, C B A, ...) so that the machine's load falls on
each alike, one psql session per case and run, straight to the server as the
login role:

  - CALL of the job's own procedure 10,000 times (a DO block's loop);
  - INSERT of 100,000 rows into the job's table under its own row trigger;
  - the job's own function over 200,000 rows (SELECT pg_catalog.sum(f(g)));
  - the guest's procedure's result set of ROWS rows, CALLed in a unit of work
    and fetched 1,000 rows a FETCH to its end.

Per instance, medians over the runs: wall ms (psql's own timing of the
statements) and the job's own CPU ms (its backend's, from the scheduler's
account), with the spread (lowest-highest) of each; and the ratio of each to
the first instance's.

    python3 bench/devhost/bench_owncode.py [--runs N] [--rows N] ENV [ENV ...]

ENV defaults to $OMBRIX_HOST_DIR/env (/tmp/ombrix-devhost/env); the first
named is the reference of the ratios.

Measured on the shared 8-core machine while other helpers built and tested,
this stand-in (f91dfab) against 405934ef's and 0d1114e's, each its own host
instance, alternated in one run; the ratios of the medians, wall / the job's
CPU, to 405934ef's:

                                 11 runs, load 40-43   15 runs, load 26-38   15 runs, load 18-25
    own procedure x10,000        0.93 / 0.84           1.06 / 1.10           0.76 / 0.90
    own row trigger x100,000     1.17 / 1.32           0.86 / 0.97           1.03 / 1.09
    own function x200,000        1.12 / 1.26           0.97 / 0.98           1.04 / 1.06
    guest's result set x1M rows  1.00 / 1.16           0.88 / 0.97           0.93 / 0.92

0d1114e's own routines came out at 0.67-1.31 of 405934ef's in the same runs
(the guard adds one comparison of the running user with the frame's to each
call of the job's own routine): at that load a run's median moves by more
than the guard can cost. The guest's result set against 0d1114e: 0.95 / 1.01
and 0.89 / 0.96.
"""
import argparse
import os
import statistics
import subprocess
import sys

from benchhost import cpu_ns, env_paths, psql_command, read_env

LIB = "ocbench"
GLIB = "ocguest"

OWN = """
DROP SCHEMA IF EXISTS {lib} CASCADE;
CREATE SCHEMA {lib};
CREATE PROCEDURE {lib}.bump(INOUT n integer) LANGUAGE plpgsql AS $$ BEGIN n := n + 1; END $$;
CREATE FUNCTION {lib}.twice(a integer) RETURNS integer LANGUAGE plpgsql AS $$ BEGIN RETURN a * 2; END $$;
CREATE TABLE {lib}.rows (k integer, d integer);
CREATE FUNCTION {lib}.mark() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.d := NEW.k * 2; RETURN NEW; END $$;
CREATE TRIGGER mark BEFORE INSERT ON {lib}.rows FOR EACH ROW EXECUTE FUNCTION {lib}.mark();
"""
GUEST = """
DROP SCHEMA IF EXISTS {glib} CASCADE;
CREATE SCHEMA {glib};
GRANT USAGE ON SCHEMA {glib} TO PUBLIC;
CREATE TABLE {glib}.big (id integer, name varchar(30));
INSERT INTO {glib}.big SELECT g, 'name ' || g FROM generate_series(1, {rows}) g;
GRANT SELECT ON {glib}.big TO PUBLIC;
CREATE PROCEDURE {glib}.bigrs(INOUT c refcursor) LANGUAGE plpgsql AS $$
BEGIN OPEN c FOR SELECT id, name FROM {glib}.big; END $$;
GRANT EXECUTE ON PROCEDURE {glib}.bigrs(refcursor) TO PUBLIC;
"""

CASES = [
    ("own procedure x10,000", "DO $$ DECLARE n integer := 0; BEGIN FOR i IN 1 .. 10000 LOOP CALL {lib}.bump(n); "
                              "END LOOP; END $$;"),
    ("own row trigger x100,000", "BEGIN;\nINSERT INTO {lib}.rows SELECT g FROM generate_series(1, 100000) g;\n"
                                 "ROLLBACK;"),
    ("own function x200,000", "SELECT pg_catalog.sum({lib}.twice(g)) FROM generate_series(1, 200000) g;"),
]


def psql(env, user, password, script):
    extra = dict(os.environ, PGPASSWORD=password, PGOPTIONS="-c client_min_messages=warning")
    return subprocess.run(psql_command(env, user) + ["-v", "ON_ERROR_STOP=1", "-f", "-"], input=script,
                          capture_output=True, text=True, check=True, env=extra).stdout


def fetch_script(rows):
    fetches = "".join("FETCH FORWARD 1000 FROM result;\n" for _ in range((rows + 999) // 1000 + 1))
    return "BEGIN;\nCALL {glib}.bigrs('result');\n" + fetches + "COMMIT;"


def timed(env, script):
    """One psql session: its backend's CPU and psql's timing of the script's
    statements (ms), the session's start and the sleeps around it apart."""
    text = ("SELECT 'pid', pg_backend_pid();\n\\o /dev/null\n\\! sleep 0.2\n\\timing on\n" + script
            + "\n\\timing off\n\\o\nSELECT 'done';\n\\! sleep 0.3\n")
    proc = subprocess.Popen(psql_command(env, env["OMBRIX_HOST_UID"]) + ["-v", "ON_ERROR_STOP=1", "-f", "-"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            env=dict(os.environ, PGPASSWORD=env["OMBRIX_HOST_PWD"],
                                     PGOPTIONS="-c client_min_messages=warning"))
    proc.stdin.write(text)
    proc.stdin.close()
    pid = int(proc.stdout.readline().split("|")[1])
    before = cpu_ns(pid)
    wall = 0.0
    cpu = None
    for line in proc.stdout:
        if line.startswith("Time: "):
            wall += float(line.split()[1])
        elif line.strip() == "done":
            cpu = (cpu_ns(pid) - before) / 1e6
    proc.wait()
    if proc.returncode or cpu is None:
        sys.exit("bench_owncode: a run failed")
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("env", nargs="*")
    args = parser.parse_args()
    paths = env_paths(args.env)
    envs = [read_env(p) for p in paths]
    for env in envs:
        psql(env, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], OWN.format(lib=LIB))
        psql(env, env["OMBRIX_HOST_GUEST_UID"], env["OMBRIX_HOST_GUEST_PWD"],
             GUEST.format(glib=GLIB, rows=args.rows))
    cases = [(name, script.format(lib=LIB)) for name, script in CASES]
    cases.append(("guest's result set x%d rows" % args.rows, fetch_script(args.rows).format(glib=GLIB)))
    figures = {}
    loads = []
    try:
        # Once each before the runs: a table's first reads set its rows' hint bits.
        for name, script in cases:
            for env in envs:
                timed(env, script)
        for run in range(args.runs):
            loads.append(os.getloadavg()[0])
            order = list(range(len(envs))) if run % 2 == 0 else list(range(len(envs)))[::-1]
            for name, script in cases:
                for i in order:
                    figures.setdefault((name, i), []).append(timed(envs[i], script))
    finally:
        for env in envs:
            psql(env, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], "DROP SCHEMA IF EXISTS %s CASCADE;" % LIB)
            psql(env, env["OMBRIX_HOST_GUEST_UID"], env["OMBRIX_HOST_GUEST_PWD"],
                 "DROP SCHEMA IF EXISTS %s CASCADE;" % GLIB)
    print("%d runs alternated, load %.1f-%.1f (median %.1f)" % (args.runs, min(loads), max(loads),
                                                               statistics.median(loads)))
    for name, _ in cases:
        print("  %s" % name)
        base = None
        for i, path in enumerate(paths):
            rows = figures[(name, i)]
            wall, cpu = statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)
            spread = "%.0f-%.0f / %.0f-%.0f" % (min(r[0] for r in rows), max(r[0] for r in rows),
                                               min(r[1] for r in rows), max(r[1] for r in rows))
            if base is None:
                base = (wall, cpu)
                ratio = ""
            else:
                ratio = "  wall %.2fx  cpu %.2fx" % (wall / base[0], cpu / base[1])
            print("    %-44s wall %8.1f ms  job cpu %8.1f ms  (%s)%s" % (path, wall, cpu, spread, ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
