#!/usr/bin/python3
"""DB2 dialect front end of the AS/400 host stand-in.

Sits between the ODBC driver and PostgreSQL, passes the wire protocol through
unchanged and rewrites, in the SQL text of Query and Parse messages only, the
DB2 for i forms that PostgreSQL's grammar cannot take and that no function or
operator on the server can stand in for (CHAR(x, n) and INTEGER(x) are type
names to PostgreSQL, WITH NC isolation clauses, system naming LIB/FILE, ...).
Everything the server can do itself stays in devhost/sql.

usage: db2dialect.py LISTEN_PORT UPSTREAM_PORT [--pidfile FILE]
"""
import os
import re
import socket
import struct
import sys
import threading

SSL_REQUEST, GSS_REQUEST, CANCEL_REQUEST = 80877103, 80877104, 80877102

# --- SQL rewriting --------------------------------------------------------

_TOKEN = re.compile(r"""
    (?P<str>[Ee]?'(?:[^']|'')*'?)       # string literal
  | (?P<ident>"(?:[^"]|"")*"?)          # quoted identifier
  | (?P<line>--[^\n]*)                  # line comment
  | (?P<block>/\*.*?(?:\*/|$))          # block comment
  | (?P<dollar>\$(?P<tag>[A-Za-z_]*)\$.*?(?:\$(?P=tag)\$|$))  # dollar quoting
""", re.S | re.X)

_ISOLATION = {"NC": "READ UNCOMMITTED", "NONE": "READ UNCOMMITTED", "UR": "READ UNCOMMITTED",
              "CHG": "READ UNCOMMITTED", "CS": "READ COMMITTED", "RS": "REPEATABLE READ",
              "ALL": "REPEATABLE READ", "RR": "SERIALIZABLE"}

_RESERVED_ALIASES = "UNIQUE|PRIMARY|CHECK|USER|ORDER|GROUP|TABLE|COLUMN|DEFAULT|FOREIGN|REFERENCES"


def _protect(sql):
    """Replaces literals, quoted names and comments by placeholders."""
    kept = []

    def hide(m):
        kept.append(m.group(0))
        return "\x00%d\x00" % (len(kept) - 1)
    return _TOKEN.sub(hide, sql), kept


def _restore(code, kept):
    return re.sub(r"\x00(\d+)\x00", lambda m: kept[int(m.group(1))], code)


def _close_paren(text, start):
    """Index of the parenthesis closing the one at text[start], or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def _qualify_casts(code):
    """CHAR(x[, n]) and INTEGER(x)/INT(x) as functions become sysibm.char( /
    sysibm.integer(. A type with a length, like CHAR(10) in a column
    definition or a cast, is left alone."""
    out = []
    pos = 0
    for m in re.finditer(r"(?<![\w.$#@\"])(CHAR|CHARACTER|INTEGER|INT)\s*(?=\()", code, re.I):
        if m.start() < pos:
            continue
        open_at = m.end()
        close_at = _close_paren(code, open_at)
        inner = code[open_at + 1:close_at] if close_at > 0 else ""
        name = m.group(1).upper()
        if name in ("CHAR", "CHARACTER") and re.fullmatch(r"\s*\d+\s*", inner):
            continue
        prev = code[:m.start()].rstrip()
        if re.search(r"\bAS$", prev, re.I) and name in ("CHAR", "CHARACTER"):
            continue
        out.append(code[pos:m.start()])
        out.append("sysibm." + ("char" if name.startswith("CHAR") else "integer"))
        pos = m.end()
    out.append(code[pos:])
    return "".join(out)


# The schema list psqlodbc reads for SQLTables(SQL_ALL_SCHEMAS). A host's
# driver lists its libraries in upper case (DEMOLIB, QSYS2), the names its
# catalog files hold; PostgreSQL keeps the unquoted schemas in lower case.
# Only this list changes: upper-case catalog restrictions already find the
# lower-case objects (psqlodbc tries a name again in lower case when the
# upper-case one finds nothing). PostgreSQL's own pg_* schemas (the temporary
# ones of other sessions among them) are no libraries and stay out.
_SCHEMA_LIST = re.compile(
    r"^(\s*SELECT\s+NULL\s*,\s*)nspname(\s*,\s*NULL\s+FROM\s+pg_catalog\.pg_namespace\s+n\s+WHERE)(?=\s)", re.I)


def _upper_library_list(code):
    # The alias makes ORDER BY nspname sort the names as they are returned.
    return _SCHEMA_LIST.sub(r"\1upper(nspname) AS nspname\2 nspname !~ '^pg_' AND", code, count=1)


def rewrite(sql):
    code, kept = _protect(sql)
    original = code
    code = _upper_library_list(code)
    code = _qualify_casts(code)
    # WITH NC | NONE | UR | CHG | CS | RS | ALL | RR at the end of a statement.
    code = re.sub(r"\s+WITH\s+(NC|NONE|UR|CHG|CS|RS|ALL|RR)\s*(?=;|$)", "", code, flags=re.I)
    # SET TRANSACTION ISOLATION LEVEL x: DB2 keeps it for the connection.
    code = re.sub(r"\bSET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+(NC|NONE|UR|CHG|CS|RS|ALL|RR)\b",
                  lambda m: "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL "
                  + _ISOLATION[m.group(1).upper()], code, flags=re.I)
    code = re.sub(r"\bSET\s+TRANSACTION\s+ISOLATION\s+LEVEL\b",
                  "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL", code, flags=re.I)
    # System naming LIB/FILE after the keywords that name a table or routine.
    code = re.sub(r"\b(FROM|JOIN|INTO|UPDATE|TABLE|CALL)(\s+)([A-Za-z_#$@][\w#$@]*)/([A-Za-z_#$@][\w#$@]*)",
                  r"\1\2\3.\4", code, flags=re.I)
    # QTEMP.X is the job's own file: the unqualified name finds the job's
    # temporary view first, else the shared qtemp.x that reports it missing.
    code = re.sub(r"(?<![\w#$@.\x00])QTEMP\s*\.\s*(?=[A-Za-z_#$@\x00])", "", code, flags=re.I)
    # Column aliases that are reserved words in PostgreSQL but not in DB2.
    code = re.sub(r"\bAS(\s+)(%s)\b" % _RESERVED_ALIASES,
                  lambda m: 'AS%s"%s"' % (m.group(1), m.group(2).lower()), code, flags=re.I)
    # CURRENT DATE / TIME / TIMESTAMP / SERVER / SCHEMA.
    code = re.sub(r"\bCURRENT\s+(DATE|TIME|TIMESTAMP)\b", lambda m: "CURRENT_" + m.group(1).upper(),
                  code, flags=re.I)
    code = re.sub(r"\bCURRENT\s+SERVER\b", "current_database()", code, flags=re.I)
    code = re.sub(r"\bSET\s+(?:CURRENT\s+)?SCHEMA\s*=?\s*([A-Za-z_#$@][\w#$@]*)\s*(?=;|$)",
                  r'SET search_path = \1, "$user", public, sysibm, qtemp', code, flags=re.I)
    code = re.sub(r"\bCURRENT\s+SCHEMA\b", "CURRENT_SCHEMA", code, flags=re.I)
    # DROP SPECIFIC PROCEDURE/FUNCTION name: the specific name is the routine name.
    code = re.sub(r"\bDROP\s+SPECIFIC\s+(PROCEDURE|FUNCTION|ROUTINE)\b", r"DROP \1", code, flags=re.I)
    # OPTIMIZE FOR n ROWS has no PostgreSQL counterpart and changes no result.
    code = re.sub(r"\s+OPTIMIZE\s+FOR\s+\d+\s+ROWS?\b", "", code, flags=re.I)
    if code == original:
        return sql
    return _restore(code, kept)


# --- wire protocol --------------------------------------------------------

def _recv_exact(sock, n):
    buf = bytearray()
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            raise EOFError
        buf += chunk
    return bytes(buf)


def _rewrite_message(kind, body):
    if kind == b"Q":
        sql = body[:-1].decode("utf-8", "surrogateescape")
        return rewrite(sql).encode("utf-8", "surrogateescape") + b"\x00"
    if kind == b"P":
        name_end = body.index(b"\x00")
        sql_end = body.index(b"\x00", name_end + 1)
        sql = body[name_end + 1:sql_end].decode("utf-8", "surrogateescape")
        new_sql = rewrite(sql).encode("utf-8", "surrogateescape")
        return body[:name_end + 1] + new_sql + body[sql_end:]
    return body


def _client_to_server(client, server):
    try:
        while True:  # untyped start-up packets
            head = _recv_exact(client, 4)
            (length,) = struct.unpack("!I", head)
            body = _recv_exact(client, length - 4)
            server.sendall(head + body)
            code = struct.unpack("!I", body[:4])[0] if len(body) >= 4 else 0
            if code == CANCEL_REQUEST:
                return
            if code not in (SSL_REQUEST, GSS_REQUEST):
                break
        while True:
            kind = _recv_exact(client, 1)
            (length,) = struct.unpack("!I", _recv_exact(client, 4))
            body = _recv_exact(client, length - 4)
            if kind in (b"Q", b"P"):
                try:
                    body = _rewrite_message(kind, body)
                except Exception:  # a text we cannot read goes to the server as it came
                    pass
            server.sendall(kind + struct.pack("!I", len(body) + 4) + body)
    except (EOFError, OSError):
        pass
    finally:
        for s in (server, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _server_to_client(server, client):
    try:
        while True:
            data = server.recv(65536)
            if not data:
                break
            client.sendall(data)
    except OSError:
        pass
    finally:
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _serve(client, upstream_port):
    try:
        server = socket.create_connection(("127.0.0.1", upstream_port))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    back = threading.Thread(target=_server_to_client, args=(server, client), daemon=True)
    back.start()
    _client_to_server(client, server)
    back.join()
    client.close()
    server.close()


def main(argv):
    if len(argv) >= 2 and argv[1] == "--rewrite":
        sys.stdout.write(rewrite(sys.stdin.read()))
        return 0
    listen_port, upstream_port = int(argv[1]), int(argv[2])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", listen_port))
    listener.listen(64)
    if "--pidfile" in argv:
        with open(argv[argv.index("--pidfile") + 1], "w") as f:
            f.write("%d\n" % os.getpid())
    while True:
        client, _ = listener.accept()
        threading.Thread(target=_serve, args=(client, upstream_port), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
