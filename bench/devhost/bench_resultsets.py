#!/usr/bin/env python3
"""A procedure's result set of many rows through the host stand-in's dialect
front end: the front end's peak memory (VmHWM of its process) and processor
time, and the client's wall time to the first row and to the end, for a CALL
that returns a cursor over the rows and for the same SELECT run directly.

Each front end compared is started afresh for each run, from a folder of the
front end's sources (the working tree's devhost/ by default; --rev REV adds
the front end of a commit), on the running host instance's server
($OMBRIX_HOST_DIR, /tmp/ombrix-devhost by default). The client speaks the
wire protocol itself, so that its times are the front end's and the server's
and no driver's.

Then the same through the ODBC driver with the program's data source settings
(a client process of its own per run): the time to the first row, to the end,
the client's peak memory and its processor time, for the SELECT, the CALL and
the call escape {call ...}. With autocommit on, the driver reads a CALL's
result whole before SQLExecDirect returns (it reads a cursor of its own a
block at a time only for a text that begins with SELECT or WITH). In the unit
of work (FetchRefcursors=1, as the data source devhost/start writes) the front
end answers a CALL with its cursors' names and the driver fetches each a
block at a time.

    python3 bench/devhost/bench_resultsets.py [--rows N] [--runs N] [--rev REV ...] [--odbc]
        [--devhost DIR]     (DIR: another tree's devhost/, with OMBRIX_HOST_DIR its own host instance)
        [--first ROUNDS [--also DIR:HOSTDIR ...]]   (the first row alone, in the unit of work:
                            round by round with other trees and their host instances, first_rows)

Figures: 29af213 (A) against main's 9fa0278 (B: its devhost/ and bench/ from git archive, its own
host instance started by its own devhost/start), both server clusters on cores 6-7, the benches
pinned to cores 4-7 while another helper built and tested on cores 0-3 (load 3-9 of 8 cores).

--odbc --runs 5, 1,000,000 rows, A B A B (medians of 5; first row, all rows, client peak, client
CPU, front end CPU), each figure A1 / A2 (B1 / B2):

  unit of work  SELECT   3.4 / 4.7 ms (3.8 / 5.0)    4.5 / 5.1 s (4.5 / 6.5)   29.2 MB (29.3-29.4)
                         client 2.1 / 2.2 s (2.0 / 2.5)   front end 2.5 / 3.0 s (2.6 / 3.2)
                CALL     5.9 / 5.4 ms (4.3 / 7.3)    4.8 / 4.4 s (4.1 / 4.9)   29.2 MB (29.2)
                         client 2.2 / 1.9 s (1.7 / 2.1)   front end 2.7 / 2.5 s (2.3 / 2.7)
                {call}   5.3 / 4.9 ms (5.1 / 9.4)    4.3 / 3.6 s (3.5 / 5.2)   29.2-29.3 MB (29.2)
                         client 1.9 / 1.7 s (1.6 / 2.2)   front end 2.4 / 1.9 s (1.9 / 2.8)
  autocommit    SELECT   4.3 / 3.6 ms (4.0 / 3.6)    4.8 / 4.7 s (4.4 / 4.7)   29.2 MB (29.3-29.4)
                CALL     2.80 / 2.90 s (2.41 / 3.05) 4.1 / 4.4 s (3.4 / 4.3)   119.4-119.5 MB (119.4-119.5)
                {call}   2.35 / 4.09 s (2.54 / 3.29) 3.7 / 5.5 s (3.9 / 4.7)   119.5-119.6 MB (119.5)

Medians of 5 at that load move a first row of 4 ms by 2-3 ms from round to round (the unit of
work's CALL at 1.15-1.74x the SELECT's with A, 1.13-1.46x with B): too few to tell the trees apart.
So --first: 60 rounds, each round A's then B's SELECT, CALL and {call}, each run a front end and a
client process of their own (load 5.3-6.4):

  A   SELECT 4.06 ms   CALL 5.45 ms (1.34x)   {call} 5.95 ms (1.47x)
  B   SELECT 3.79 ms   CALL 6.45 ms (1.70x)   {call} 8.07 ms (2.13x)

and again at the end (the merged head, ef0394b, same devhost/ as 29af213), load 8-11:

  A   SELECT 3.80 ms   CALL 5.80 ms (1.52x)   {call} 5.81 ms (1.53x)
  B   SELECT 3.84 ms   CALL 6.58 ms (1.71x)   {call} 8.52 ms (2.22x)

and with the CALL waiting for its lists' answer alone (f852ee5), load 4.6-5.9:

  A   SELECT 3.58 ms   CALL 5.28 ms (1.47x)   {call} 4.98 ms (1.39x)
  B   SELECT 3.45 ms   CALL 5.71 ms (1.66x)   {call} 6.98 ms (2.03x)

and on the landed head (b531584) with nothing else running (load 1-3), the servers and benches
unpinned:

  A   SELECT 4.16 ms   CALL 5.99 ms (1.44x)   {call} 6.05 ms (1.46x)
  B   SELECT 3.95 ms   CALL 6.82 ms (1.73x)   {call} 8.78 ms (2.22x)

The busier the machine, the more the CALL's extra round trip and thread hand-offs cost it.

Where B's CALL spent its time over the SELECT's, on a job's first CALL (the server's log, each
front end message's time): the procedure's bookkeeping at its OPEN, set_config and current_setting
planned along the routine's path (0.4 ms; now one call of the stand-in's C code); the read of the
lists after the CALL, a query of pg_cursor() and set_config planned per job (0.4 ms; now one C
call, 0.15 ms); the front end's rewording of its own statements' answers for no one (0.1-0.3 ms;
dropped) and its rewriting of the driver's FETCH of the handed cursor (0.2 ms on a front end's
first; sent as it is); for {call}, the look-up before it (0.2 ms of the server and a round trip)
after loading the stand-in's C library into the job (0.9 ms; preloaded now). In the unit of work
the call escape now goes at once as its CALL (frontend.resultsets.ResultSets.in_unit). What is left:
the CALL itself (0.5-0.7 ms: the routine compiled on its first call in a job, its cursor's query
planned at its OPEN) and the driver's second request (its savepoint and FETCH). Under autocommit
nothing changed: a server cursor cannot outlive the autocommitted CALL, and the front end reads the
cursors, the driver holding the result whole before the first row (119 MB).

With a procedure's result sets computed with its owner's rights (76c5967: every FETCH of a cursor a
routine acting for another user opened runs as that user, ext/cursor_rights.c) against 0d1114e, each
tree its own host instance (its server's C code its own), load 29-34 of 8 cores (other helpers'
builds and tests), --first 40:

  this     SELECT 14.45 ms   CALL 17.91 ms (1.24x)   {call} 15.60 ms (1.08x)
  0d1114e  SELECT 14.59 ms   CALL 18.49 ms (1.27x)   {call} 17.47 ms (1.20x)

and twice more (load 17-33):

  this     SELECT 13.01 ms   CALL 17.79 ms (1.37x)   {call} 16.99 ms (1.31x)
  0d1114e  SELECT 13.00 ms   CALL 15.16 ms (1.17x)   {call} 18.19 ms (1.40x)
  this     SELECT 10.28 ms   CALL 13.05 ms (1.27x)   {call} 13.93 ms (1.35x)
  0d1114e  SELECT 10.10 ms   CALL 12.98 ms (1.29x)   {call} 15.37 ms (1.52x)

The CALL's first row 0.97x, 1.17x and 1.01x 0d1114e's: the bench's procedure is its caller's own,
so only the hooks' look-ups differ, and the load moves a round's medians by more.

--odbc --runs 3 (medians of 3, which move a first row by several ms at that load), unit of work:
first row SELECT 15.2 / CALL 20.7 / {call} 16.5 ms (0d1114e 14.7 / 13.4 / 18.9 ms), all rows
15.8-17.7 s (16.3-18.8 s), the client's peak 26.6 MB for each (26.5-26.6 MB); autocommit: CALL
10.4 s to the first row at 117.8 MB (12.1 s, 117.3 MB), as before.
"""
import argparse
import base64
import ctypes
import hashlib
import hmac
import os
import resource
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from benchhost import DEVHOST, REPO, TICK, Odbc, connection_text, cpu_ticks, env_paths, read_env

# The client frames messages as the front end does.
sys.path.insert(0, DEVHOST)
from frontend.messages import _message  # noqa: E402

LIB = "BENCHRS"


def host_env(folder=None):
    """The host instance's env ($OMBRIX_HOST_DIR's, or the one in `folder`)."""
    path = os.path.join(folder, "env") if folder else env_paths([])[0]
    env = read_env(path)
    env["DIR"] = os.path.dirname(path)
    return env


# --- the wire protocol, as much as the measurement needs ----------------------

def _recv_exact(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError("the front end closed the connection")
        data += chunk
    return bytes(data)


def _read(sock):
    kind = _recv_exact(sock, 1)
    (length,) = struct.unpack("!I", _recv_exact(sock, 4))
    return kind, _recv_exact(sock, length - 4)


def _send(sock, kind, body):
    sock.sendall(_message(kind, body))


def connect(port, user, password, database):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    params = b"user\x00" + user.encode() + b"\x00database\x00" + database.encode() + b"\x00\x00"
    sock.sendall(struct.pack("!II", len(params) + 8, 196608) + params)
    nonce = base64.b64encode(os.urandom(18)).decode()
    first_bare = "n=,r=" + nonce
    salted = auth_message = None
    while True:
        kind, body = _read(sock)
        if kind == b"E":
            raise RuntimeError(body.decode("utf-8", "replace"))
        if kind == b"Z":
            return sock
        if kind != b"R":
            continue
        (code,) = struct.unpack("!I", body[:4])
        if code == 10:  # SASL: SCRAM-SHA-256
            first = ("n,," + first_bare).encode()
            _send(sock, b"p", b"SCRAM-SHA-256\x00" + struct.pack("!I", len(first)) + first)
        elif code == 11:
            server_first = body[4:].decode()
            fields = dict(item.split("=", 1) for item in server_first.split(","))
            salted = hashlib.pbkdf2_hmac("sha256", password.encode(), base64.b64decode(fields["s"]),
                                         int(fields["i"]))
            client_key = hmac.new(salted, b"Client Key", "sha256").digest()
            without_proof = "c=biws,r=" + fields["r"]
            auth_message = ",".join((first_bare, server_first, without_proof)).encode()
            signature = hmac.new(hashlib.sha256(client_key).digest(), auth_message, "sha256").digest()
            proof = bytes(a ^ b for a, b in zip(client_key, signature))
            _send(sock, b"p", (without_proof + ",p=" + base64.b64encode(proof).decode()).encode())


def query(sock, sql):
    """(seconds to the first row, seconds to the end, rows) of a simple query."""
    start = time.perf_counter()
    _send(sock, b"Q", sql.encode() + b"\x00")
    first, rows = None, 0
    while True:
        kind, body = _read(sock)
        if kind == b"D":
            rows += 1
            if first is None:
                first = time.perf_counter() - start
        elif kind == b"E":
            raise RuntimeError(body.decode("utf-8", "replace"))
        elif kind == b"Z":
            return first or 0.0, time.perf_counter() - start, rows


# --- the front ends -------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_front_end(folder, env):
    port = free_port()
    proc = subprocess.Popen([sys.executable, "frontend" if os.path.isdir(os.path.join(folder, "frontend")) else "db2dialect.py", str(port), env["OMBRIX_HOST_PGPORT"], "--functions",
                             os.path.join(env["DIR"], "functions")], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    proc.kill()
    raise RuntimeError("the front end in %s did not start" % folder)


def peak_and_cpu(pid):
    """(peak resident memory in MB, processor seconds) of a process."""
    with open("/proc/%d/status" % pid) as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:")) / 1024.0
    return peak, cpu_ticks(pid) / TICK


def prepare(port, env, rows):
    sock = connect(port, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], env["OMBRIX_HOST_DB"])
    for sql in ("DROP SCHEMA IF EXISTS %s CASCADE" % LIB, "CREATE SCHEMA %s" % LIB,
                "CREATE TABLE %s.BIG (ID INTEGER, NAME VARCHAR(30))" % LIB,
                "INSERT INTO %s.BIG SELECT G, 'name ' || G FROM generate_series(1, %d) G" % (LIB, rows),
                "CREATE PROCEDURE %s.BIGRS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH "
                "RETURN FOR SELECT ID, NAME FROM %s.BIG; OPEN C1; END" % (LIB, LIB)):
        query(sock, sql)
    sock.close()


def measure(folder, env, sql):
    proc, port = start_front_end(folder, env)
    try:
        sock = connect(port, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], env["OMBRIX_HOST_DB"])
        before = resource.getrusage(resource.RUSAGE_SELF)
        first, total, rows = query(sock, sql)
        after = resource.getrusage(resource.RUSAGE_SELF)
        peak, cpu = peak_and_cpu(proc.pid)
        sock.close()
        client = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        return first, total, rows, peak, cpu, client
    finally:
        proc.kill()
        proc.wait()


# --- through the ODBC driver ---------------------------------------------------

def first_row_child(port, sql, host):
    """In a client process of its own, in the unit of work (as odbc_child with
    autocommit off): prints the seconds to the first row, then ends the
    statement and the unit of work without reading on."""
    env = host_env(host)
    env["OMBRIX_HOST_PORT"] = port
    odbc = Odbc()
    dbc = odbc.connect(connection_text(env) + ";FetchRefcursors=1;ConnSettings=SET omb.client_refcursors TO 'on'",
                       False)
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    value = ctypes.create_string_buffer(64)
    length = ctypes.c_long()
    start = time.perf_counter()
    rc = odbc.lib.SQLExecDirect(stmt, sql.encode(), -3)
    if rc in (0, 1):
        rc = odbc.lib.SQLFetch(stmt)
    if rc in (0, 1):
        odbc.lib.SQLGetData(stmt, 1, 1, value, 64, ctypes.byref(length))
    first = time.perf_counter() - start
    if rc not in (0, 1):
        print("refused")
        return
    odbc.lib.SQLFreeHandle(3, stmt)
    odbc.close(dbc)
    print("%f" % first)


def first_rows(trees, rounds):
    """--first: the first row alone, in the unit of work, of the SELECT, the
    CALL and {call}, round by round, each tree's front end and host instance
    in turn within a round (so that the machine's changing load falls on all
    alike), each run a client and a front end of its own; the medians and
    their ratio to the SELECT's."""
    times = {}
    for _ in range(rounds):
        for label, folder, host in trees:
            env = host_env(host)
            for kind, sql in (("SELECT", "SELECT ID, NAME FROM %s.BIG" % LIB), ("CALL", "CALL %s.BIGRS()" % LIB),
                              ("{call}", "{call %s.BIGRS()}" % LIB)):
                proc, port = start_front_end(folder, env)
                try:
                    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--first-child", str(port), sql,
                                          host], capture_output=True, text=True, check=True).stdout.strip()
                finally:
                    proc.kill()
                    proc.wait()
                if out != "refused":
                    times.setdefault((label, kind), []).append(float(out))
    print("First row in the unit of work, medians of %d rounds (ratio to the SELECT's)" % rounds)
    for label, _, _ in trees:
        select = statistics.median(times[(label, "SELECT")])
        print("%-30s SELECT %7.2f ms" % (label[-30:], select * 1000) + "".join(
            "   %s %7.2f ms (%.2fx)" % (kind, statistics.median(times[(label, kind)]) * 1000,
                                        statistics.median(times[(label, kind)]) / select)
            for kind in ("CALL", "{call}") if times.get((label, kind))))


def odbc_child(port, sql, autocommit=True):
    """In a client process of its own: prints seconds to the first row, to the
    end, the rows, the process's peak memory in MB and its processor seconds
    (or the driver's refusal). With autocommit off the driver is asked to read
    a procedure's refcursors itself (FetchRefcursors=1), in the unit of work
    it opened, and the front end told so (omb.client_refcursors): the CALL is
    answered with its cursors, which the driver fetches a block at a time."""
    env = host_env()
    env["OMBRIX_HOST_PORT"] = port
    odbc = Odbc()
    text = connection_text(env) + ("" if autocommit else
                                   ";FetchRefcursors=1;ConnSettings=SET omb.client_refcursors TO 'on'")
    dbc = odbc.connect(text, autocommit)
    stmt = ctypes.c_void_p()
    odbc.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
    value = ctypes.create_string_buffer(64)
    length = ctypes.c_long()
    start = time.perf_counter()
    rc = odbc.lib.SQLExecDirect(stmt, sql.encode(), -3)
    first, rows = None, 0
    while rc in (0, 1):
        rc = odbc.lib.SQLFetch(stmt)
        if rc in (0, 1):
            odbc.lib.SQLGetData(stmt, 1, 1, value, 64, ctypes.byref(length))
            rows += 1
            if first is None:
                first = time.perf_counter() - start
    total = time.perf_counter() - start
    if rc != 100:
        state, text = ctypes.create_string_buffer(6), ctypes.create_string_buffer(512)
        odbc.lib.SQLGetDiagRec(3, stmt, 1, state, None, text, 512, None)
        print("refused %s %s" % (state.value.decode(), text.value.decode("utf-8", "replace")[:120]))
        return
    odbc.lib.SQLFreeHandle(3, stmt)
    odbc.close(dbc)
    usage = resource.getrusage(resource.RUSAGE_SELF)
    peak, _ = peak_and_cpu(os.getpid())
    print("%f %f %d %f %f" % (first or 0.0, total, rows, peak, usage.ru_utime + usage.ru_stime))


def measure_odbc(folder, env, sql, autocommit=True):
    """(first row, all rows, rows, client peak MB, client CPU s, front end CPU
    s) of one run through the driver, or the refusal's text."""
    proc, port = start_front_end(folder, env)
    try:
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--odbc-child", str(port), sql,
                              "on" if autocommit else "off"],
                             capture_output=True, text=True, check=True).stdout.strip()
        if out.startswith("refused"):
            return out
        first, total, rows, peak, cpu = out.split()
        return float(first), float(total), int(rows), float(peak), float(cpu), peak_and_cpu(proc.pid)[1]
    finally:
        proc.kill()
        proc.wait()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--odbc-child":
        odbc_child(sys.argv[2], sys.argv[3], sys.argv[4] == "on")
        return
    if len(sys.argv) == 5 and sys.argv[1] == "--first-child":
        first_row_child(sys.argv[2], sys.argv[3], sys.argv[4])
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rev", action="append", default=[], help="also a commit's front end")
    parser.add_argument("--devhost", default=DEVHOST,
                        help="the front end's folder (the working tree's devhost/ by default): another tree's, "
                             "run against its own host instance ($OMBRIX_HOST_DIR)")
    parser.add_argument("--odbc", action="store_true", help="only the figures through the ODBC driver")
    parser.add_argument("--first", type=int, metavar="ROUNDS",
                        help="only the first row in the unit of work, ROUNDS rounds (see first_rows)")
    parser.add_argument("--also", action="append", default=[], metavar="DIR:HOSTDIR",
                        help="with --first: another tree's devhost/ and its own host instance's folder, in turn")
    args = parser.parse_args()
    env = host_env()
    if args.first:
        trees = [("working tree" if args.devhost == DEVHOST else args.devhost, args.devhost, env["DIR"])]
        trees += [(d, d, h) for d, h in (a.split(":", 1) for a in args.also)]
        for _, folder, host in trees:
            proc, port = start_front_end(folder, host_env(host))
            try:
                prepare(port, host_env(host), args.rows)
            finally:
                proc.kill()
                proc.wait()
        first_rows(trees, args.first)
        for _, folder, host in trees:
            proc, port = start_front_end(folder, host_env(host))
            try:
                sock = connect(port, env["OMBRIX_HOST_UID"], host_env(host)["OMBRIX_HOST_PWD"], env["OMBRIX_HOST_DB"])
                query(sock, "DROP SCHEMA %s CASCADE" % LIB)
                sock.close()
            finally:
                proc.kill()
                proc.wait()
        return
    folders = [("working tree" if args.devhost == DEVHOST else args.devhost, args.devhost)]
    temp = tempfile.TemporaryDirectory()
    for rev in args.rev:
        target = os.path.join(temp.name, rev)
        os.makedirs(target)
        archive = subprocess.run(["git", "-C", REPO, "archive", rev, "devhost"], check=True, capture_output=True)
        subprocess.run(["tar", "-x", "-C", target, "--strip-components=1"], input=archive.stdout, check=True)
        folders.append((rev, target))
    proc, port = start_front_end(folders[0][1], env)
    try:
        prepare(port, env, args.rows)
    finally:
        proc.kill()
        proc.wait()
    print("%d rows; medians of %d runs, each front end started afresh" % (args.rows, args.runs))
    print("%-14s %-9s %10s %10s %10s %12s %12s" % ("front end", "statement", "first row", "all rows",
                                                   "peak MB", "its CPU s", "client CPU s"))
    for label, folder in folders if not args.odbc else []:
        # The call escape as the ODBC driver sends it.
        for kind, sql in (("CALL", "CALL %s.BIGRS()" % LIB), ("{call}", "SELECT * FROM %s.BIGRS()" % LIB),
                          ("SELECT", "SELECT ID, NAME FROM %s.BIG" % LIB)):
            try:
                runs = [measure(folder, env, sql) for _ in range(args.runs)]
            except RuntimeError as e:
                print("%-14s %-9s refused %s" % (label, kind, str(e)[:100].replace("\x00", " ")))
                continue
            if any(r[2] != args.rows for r in runs):
                print("%s %s: %s rows, not %d" % (label, kind, [r[2] for r in runs], args.rows))
            med = [statistics.median(r[i] for r in runs) for i in range(6)]
            print("%-14s %-9s %9.2fs %9.2fs %10.1f %12.2f %12.2f" % (label, kind, med[0], med[1], med[3], med[4],
                                                                   med[5]))
    for autocommit in (True, False):
        print("\nThrough the ODBC driver (UseDeclareFetch=1, Fetch=1000), autocommit %s"
              % ("on" if autocommit else "off (the unit of work open; FetchRefcursors=1, omb.client_refcursors on)"))
        print("%-14s %-9s %10s %10s %16s %12s %14s" % ("front end", "statement", "first row", "all rows",
                                                       "client peak MB", "client CPU s", "front end CPU s"))
        for label, folder in folders:
            for kind, sql in (("SELECT", "SELECT ID, NAME FROM %s.BIG" % LIB), ("CALL", "CALL %s.BIGRS()" % LIB),
                              ("{call}", "{call %s.BIGRS()}" % LIB)):
                runs = [measure_odbc(folder, env, sql, autocommit) for _ in range(args.runs)]
                refused = [r for r in runs if isinstance(r, str)]
                if refused:
                    print("%-14s %-9s %s" % (label, kind, refused[0]))
                    continue
                if any(r[2] != args.rows for r in runs):
                    print("%s %s: %s rows, not %d" % (label, kind, [r[2] for r in runs], args.rows))
                med = [statistics.median(r[i] for r in runs) for i in range(6)]
                print("%-14s %-9s %9.4fs %9.2fs %16.1f %12.2f %14.2f" % (label, kind, med[0], med[1], med[3], med[4],
                                                                       med[5]))
    proc, port = start_front_end(folders[0][1], env)
    try:
        sock = connect(port, env["OMBRIX_HOST_UID"], env["OMBRIX_HOST_PWD"], env["OMBRIX_HOST_DB"])
        query(sock, "DROP SCHEMA %s CASCADE" % LIB)
        sock.close()
    finally:
        proc.kill()
        proc.wait()


if __name__ == "__main__":
    main()
