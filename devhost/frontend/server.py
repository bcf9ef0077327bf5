"""DB2 dialect front end of the AS/400 host stand-in.

Sits between the ODBC driver and PostgreSQL, passes the wire protocol through
unchanged and rewrites, in the SQL text of Query and Parse messages only, the
DB2 for i forms that PostgreSQL's grammar cannot take and that no function or
operator on the server can stand in for (CHAR(x, n) and INTEGER(x) are type
names to PostgreSQL, WITH NC isolation clauses, system naming LIB/FILE, ...).
Everything the server can do itself stays in devhost/sql. In the other
direction it words the server's errors as the host does.

Its layers are packages of devhost/ (docs/host-dialect.md, "Where a rule lives"):
frontend (this wire protocol), rewrite (statement rewriting, SQL PL in
rewrite.sqlpl), values (the host's values the front end writes) and catalog
(the driver's catalog reads, RUNSQLSTM); this module listens and starts.

usage: python3 devhost/frontend LISTEN_PORT UPSTREAM_PORT [--pidfile FILE] [--functions FILE]
       python3 devhost/frontend --rewrite < FILE
(--functions: the server's built-in functions, see frontend.errors.load_functions)
"""
import os
import socket
import sys
import threading

from catalog.runsqlstm import REWRITE_SOCKET, serve as runsqlstm_serve
from frontend.channel import Channel
from frontend.errors import load_functions
from frontend.wire import _client_to_server, _server_to_client
from rewrite.rewriter import rewrite


def _serve(client, upstream_port):
    try:
        server = socket.create_connection(("127.0.0.1", upstream_port))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    channel = Channel()
    back = threading.Thread(target=_server_to_client, args=(server, client, channel), daemon=True)
    back.start()
    _client_to_server(client, server, channel)
    back.join()
    client.close()
    server.close()


def _serve_runsqlstm(path):
    """RUNSQLSTM's reading of a member (catalog.runsqlstm) for the server's
    programs, on a socket only this user reaches: the patterns compiled once
    here, not in a process of their own for each command."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    mask = os.umask(0o177)
    try:
        if os.path.lexists(path):
            os.unlink(path)
        listener.bind(path)
        listener.listen(16)
    except OSError as e:
        # A folder whose path is too long for a socket's, say: RUNSQLSTM
        # then reads its members in a process of its own, as it can.
        sys.stderr.write("RUNSQLSTM's socket %s: %s\n" % (path, e))
        listener.close()
        return
    finally:
        os.umask(mask)

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=_runsqlstm_request, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()


def _runsqlstm_request(connection):
    try:
        runsqlstm_serve(connection, rewrite)
    except (OSError, ValueError, UnicodeError):
        # The asking program reads the member itself where no whole answer came.
        pass


def main(argv):
    if len(argv) >= 2 and argv[1] == "--rewrite":
        sys.stdout.write(rewrite(sys.stdin.read()))
        return 0
    listen_port, upstream_port = int(argv[1]), int(argv[2])
    if "--functions" in argv:
        load_functions(argv[argv.index("--functions") + 1])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", listen_port))
    listener.listen(64)
    if "--pidfile" in argv:
        pidfile = argv[argv.index("--pidfile") + 1]
        _serve_runsqlstm(os.path.join(os.path.dirname(os.path.abspath(pidfile)), REWRITE_SOCKET))
        with open(pidfile, "w") as f:
            f.write("%d\n" % os.getpid())
    while True:
        client, _ = listener.accept()
        threading.Thread(target=_serve, args=(client, upstream_port), daemon=True).start()

