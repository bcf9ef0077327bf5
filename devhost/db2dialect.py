#!/usr/bin/python3
"""DB2 dialect front end of the AS/400 host stand-in.

Sits between the ODBC driver and PostgreSQL, passes the wire protocol through
unchanged and rewrites, in the SQL text of Query and Parse messages only, the
DB2 for i forms that PostgreSQL's grammar cannot take and that no function or
operator on the server can stand in for (CHAR(x, n) and INTEGER(x) are type
names to PostgreSQL, WITH NC isolation clauses, system naming LIB/FILE, ...).
Everything the server can do itself stays in devhost/sql. In the other
direction it words the server's errors as the host does.

The pieces: dialect_text (literals, names and comments kept apart),
dialect_rewrite (statement rewriting, DB2 types and literals),
dialect_routines and dialect_sqlpl (SQL routines and triggers, SQL PL),
dialect_errors (the error table); this file is the wire protocol.

usage: db2dialect.py LISTEN_PORT UPSTREAM_PORT [--pidfile FILE] [--functions FILE]
(--functions: the server's built-in functions, see dialect_errors.load_functions)
"""
import collections
import os
import re
import socket
import struct
import sys
import threading

from dialect_errors import _host_error, load_functions
from dialect_names import column_named, select_list_naming
from dialect_own import new_mark, own_name, own_names_refused
from dialect_resultsets import Held, ResultSets
from dialect_units import EXTENDED, Requests
from dialect_rewrite import _DEBUG_WORDS, debug_query, no_answer, rewrite
from dialect_runsqlstm import REWRITE_SOCKET, serve as runsqlstm_serve
from dialect_text import _SAVEPOINTS, _host_error_call, _protect, other_case

SSL_REQUEST, GSS_REQUEST, CANCEL_REQUEST = 80877103, 80877104, 80877102


# --- wire protocol --------------------------------------------------------

class _Reader:
    """The client's side of a connection, read a buffer at a time: a message
    costs no system call of its own (a small statement's request is a few of
    them, each read whole with one recv or none)."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = bytearray()
        self.pos = 0

    def exact(self, n):
        while len(self.buf) - self.pos < n:
            if self.pos:
                del self.buf[:self.pos]
                self.pos = 0
            chunk = self.sock.recv(max(65536, n - len(self.buf)))
            if not chunk:
                raise EOFError
            self.buf += chunk
        out = bytes(self.buf[self.pos:self.pos + n])
        self.pos += n
        return out


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body


# The call goes through the extended protocol under a statement and portal name of
# its own. A simple Query message (or a Parse of the unnamed statement) would drop
# the client's unnamed prepared statement, which psqlodbc prepares in one request
# (Parse, Describe, Sync) and binds and executes in the next: "unnamed prepared
# statement does not exist".
def _debug_call(call, mark):
    _DEBUG_NAME = own_name("optimizer_debug", mark).encode() + b"\x00"
    return (_message(b"C", b"S" + _DEBUG_NAME)                       # a left-over statement of that name
            + _message(b"P", _DEBUG_NAME + call + b"\x00" + struct.pack("!h", 0))
            + _message(b"B", _DEBUG_NAME + _DEBUG_NAME + struct.pack("!hhh", 0, 0, 0))
            + _message(b"E", _DEBUG_NAME + struct.pack("!I", 0))
            + _message(b"C", b"P" + _DEBUG_NAME)
            + _message(b"C", b"S" + _DEBUG_NAME)
            + _message(b"S", b""))


class _Apart:
    """The answer to statements the front end sends apart from the client's
    request. Shown (the driver's own statements sent ahead, see
    dialect_units): the client sees their completions and errors, but not
    the end of their request. Hidden (the front end's own guard): the client
    sees nothing of it. Held (the client's request in a unit of work): the
    client sees all but the end, which the front end sends; nothing at all
    when the driver's statements sent `behind` it failed."""

    def __init__(self, shown=True, held=False, behind=None):
        self.done = threading.Event()
        self.failed = False
        self.shown = shown
        self.held = held
        self.behind = behind
        self.end = None
        # What the client gets at the end (held) or at the end of a hidden
        # request of the front end's that follows one (dialect_units).
        self.follow = None
        # A list: the rows (DataRow messages) of a hidden request the front end reads.
        self.capture = None


class Channel:
    """One client connection. After each request (a simple query or an
    extended-protocol Sync) that ran a query, a connection that has spoken of
    message debug gets qsys.optimizer_debug(query) run on its backend, as the
    optimizer writes its messages into the job log; the client never sees the
    answer to that call. The server answers requests in order, so a queue with
    one entry per request sorts the answers out: False the client's, True a
    call the client never sees, an _Apart the driver's statements sent ahead."""

    def __init__(self):
        self.lock = threading.Lock()
        self.answered_all = threading.Condition(self.lock)
        # Both threads write to the server: a request and its place in the
        # queue of answers go together.
        self.sending = threading.RLock()
        self.answers = collections.deque()
        self.watching = False
        self.pending = None
        self.last_sql = ""
        self.last_written = ""
        self.shift = 0
        # The server's transaction status at its last ReadyForQuery: I idle,
        # T in a transaction block, E in a failed one.
        self.status = b"I"
        # The mark of the front end's own names in this connection (dialect_own).
        self.mark = new_mark()
        # The CALLs of procedures that return result sets (dialect_resultsets).
        self.results = ResultSets(self)
        # Whether the client is the ODBC driver (psqlODBC), known by the
        # settings it sends first on every connection: only its texts are
        # read as its escapes' forms (dialect_resultsets).
        self.odbc = False

    def sql_seen(self, sql, written=""):
        # The last statement sent, where a refusal finds the library of the
        # object it names (as written: QTEMP.X goes to the server as X).
        self.last_sql = sql
        self.last_written = written
        self.shift = 0
        if not self.watching and _DEBUG_WORDS.search(sql):
            self.watching = True
        if self.watching:
            query = debug_query(sql)
            if query is not None:
                self.pending = query

    def after_apart(self, length):
        """The text that goes on to the server starts `length` bytes into the
        client's."""
        self.shift = length
        self.last_sql = self.last_sql.encode("utf-8", "surrogateescape")[length:].decode("utf-8", "surrogateescape")

    def request_starts(self):
        """Before a Query or Sync message goes out: its answer is the client's."""
        with self.lock:
            self.answers.append(False)

    def apart_starts(self, shown=True, held=False, behind=None):
        """Before statements go out apart from the client's request (_Apart)."""
        apart = _Apart(shown, held, behind)
        with self.lock:
            self.answers.append(apart)
        return apart

    def request_sent(self, server):
        """After a Query or Sync message, the end of a request."""
        if self.pending is None:
            return
        query, self.pending = self.pending, None
        call = ("SELECT qsys.optimizer_debug('%s')" % query.replace("'", "''")).encode("utf-8", "surrogateescape")
        with self.sending:
            with self.lock:
                self.answers.append(True)
            server.sendall(_debug_call(call, self.mark))

    def hold(self, own=False):
        """Before a request whose answer the front end reads and then tells
        the client itself (dialect_resultsets); `own`: of its own statements."""
        held = Held(own)
        with self.lock:
            self.answers.append(held)
        return held

    def current(self):
        """The entry of the request the server answers now (False: none)."""
        with self.lock:
            return self.answers[0] if self.answers else False

    def answered(self):
        """The request answered now; whoever waits for it is told once its
        answer has gone to the client (finished)."""
        with self.lock:
            entry = self.answers.popleft() if self.answers else None
            if not self.answers:
                self.answered_all.notify_all()
            return entry

    def settled(self):
        """The server's transaction status once every request sent has been
        answered (a client may send its next request before the last answer)."""
        with self.lock:
            self.answered_all.wait_for(lambda: not self.answers)
            return self.status

    @staticmethod
    def finished(entries):
        for entry in entries:
            if isinstance(entry, (_Apart, Held)):
                entry.done.set()

    def closed(self):
        """The server is gone: nothing waits for an answer any more."""
        with self.lock:
            for entry in self.answers:
                if isinstance(entry, (_Apart, Held)):
                    entry.failed = True
                    entry.done.set()
            self.answers.clear()
            self.answered_all.notify_all()


# LOCK TABLE. On the host a job under autocommit (commitment control *NONE)
# takes the lock, which lasts to the end of its unit of work, the statement
# itself; PostgreSQL refuses LOCK TABLE outside a transaction block ("can only
# be used in transaction blocks"), but not inside a block of code: there the
# lock lasts to the end of the transaction, the statement's own under
# autocommit, the unit of work's otherwise. Errors are worded for the LOCK TABLE
# as written (sql_seen), which names the file.
_LOCK_TABLE = re.compile(r"\s*LOCK\s+TABLE\s", re.I)


def lock_in_unit_of_work(sql):
    """The text with its LOCK TABLE statement (after the driver's own
    statements) run in a block of code; any other text as it is."""
    start = _SAVEPOINTS.match(sql).end()
    statement = sql[start:].rstrip()
    if statement.endswith(";"):
        statement = statement[:-1]
    if not _LOCK_TABLE.match(statement) or ";" in _protect(statement)[0]:
        return sql
    # A dollar quote the statement does not hold: one past the highest of its kind.
    taken = [int(n or 0) for n in re.findall(r"\$omb(\d*)\$", statement)]
    tag = "$omb%d$" % (max(taken) + 1) if taken else "$omb$"
    return "%sDO %sBEGIN %s; END%s" % (sql[:start], tag, statement, tag)


class _Kept(dict):
    """The last answers of a function of a statement's text alone, by the
    text: a program sends the same few statements again and again (the
    driver's cursor statements, a prepared INSERT's text), and their rewrite
    and the reading of their select list are the most of what a small
    statement costs the front end. Bounded: emptied when full."""

    def __init__(self, function, size=512):
        super().__init__()
        self.function, self.size = function, size

    def __call__(self, text):
        try:
            return self[text]
        except KeyError:
            if len(self) >= self.size:
                self.clear()
            answer = self[text] = self.function(text)
            return answer


_rewritten = _Kept(rewrite)
_naming = _Kept(select_list_naming)


def _rewrite_text(sql, channel):
    # The driver's own statements in front (BEGIN, its savepoint) go to the
    # server whatever becomes of the statement: a statement the rewriting
    # refuses fails alone, and the driver's savepoint is there to roll back to.
    # A statement is never sent on as it came when the rewriting fails: it
    # fails with the reason (rewrite() itself answers so for its own faults).
    start = _SAVEPOINTS.match(sql).end()
    if channel:
        # The mark anywhere, the driver's savepoint statements in front included.
        refused = own_names_refused(sql, channel.mark)
        if refused:
            refused = (sql[:start] if channel.mark not in sql[:start].lower() else "") + refused
            channel.sql_seen(refused, sql)
            return refused
    try:
        statement = sql[start:]
        if channel is None or not channel.results.handed.theirs(statement):
            statement = no_answer(_rewritten(statement))
        new_sql = sql[:start] + statement
        if channel:
            channel.sql_seen(new_sql, sql)
        return lock_in_unit_of_work(new_sql)
    except Exception as e:  # noqa: BLE001 - refused, never sent on as written
        return sql[:start] + _host_error_call("42601", "SQL0104 Token *N was not valid. This host's front end could "
                                              "not read the statement: %s." % type(e).__name__)


def _rewrite_message(kind, body, channel=None):
    """The body of a Query or Parse message with its text rewritten. A Parse
    message that holds no text where the protocol puts it goes on as it came:
    the server refuses it as the malformed message it is, and runs nothing."""
    if kind == b"Q":
        sql = body[:-1].decode("utf-8", "surrogateescape")
        return _rewrite_text(sql, channel).encode("utf-8", "surrogateescape") + b"\x00"
    if kind == b"P":
        name_end = body.find(b"\x00")
        sql_end = body.find(b"\x00", name_end + 1)
        if name_end < 0 or sql_end < 0:
            return body
        sql = body[name_end + 1:sql_end].decode("utf-8", "surrogateescape")
        new_sql = _rewrite_text(sql, channel)
        return body[:name_end + 1] + new_sql.encode("utf-8", "surrogateescape") + body[sql_end:]
    return body


# What psqlODBC sends first on a connection, whatever its settings.
_ODBC_DRIVER_START = b"SET DateStyle = 'ISO';SET extra_float_digits = 2;"


def _client_to_server(client, server, channel):
    requests = Requests(client, server, channel)
    reader = _Reader(client)
    try:
        while True:  # untyped start-up packets
            head = reader.exact(4)
            (length,) = struct.unpack("!I", head)
            body = reader.exact(length - 4)
            server.sendall(head + body)
            code = struct.unpack("!I", body[:4])[0] if len(body) >= 4 else 0
            if code == CANCEL_REQUEST:
                return
            if code not in (SSL_REQUEST, GSS_REQUEST):
                break
        while True:
            head = reader.exact(5)
            kind = head[:1]
            (length,) = struct.unpack("!I", head[1:])
            body = reader.exact(length - 4)
            if kind == b"Q" and not channel.odbc and body.startswith(_ODBC_DRIVER_START):
                channel.odbc = True
            if kind in (b"Q", b"P"):
                body = _rewrite_message(kind, body, channel)
            if kind == b"Q":
                requests.query(body)
            elif kind in EXTENDED or kind in (b"S", b"H"):
                requests.extended(kind, body)
            else:
                server.sendall(kind + struct.pack("!I", len(body) + 4) + body)
    except (EOFError, OSError):
        pass
    finally:
        for s in (server, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _answer(kind, message, channel):
    """What the client gets of one message of the server's: nothing of a call
    of the front end's own or of the end of the driver's statements sent
    ahead; an error in the host's words; result columns named as the host
    names them; anything else as it came."""
    entry = channel.current()
    if kind == b"Z":
        channel.status = bytes(message[5:6])
    if isinstance(entry, _Apart):
        entry.failed = entry.failed or kind == b"E"
        if kind == b"D" and entry.capture is not None:
            entry.capture.append(bytes(message))
        if entry.held:
            if kind == b"Z":
                entry.end = bytes(message)
                return entry.follow(entry) if entry.follow else b""
            if entry.behind is not None and entry.behind.failed:
                return b""
        elif kind == b"Z" and entry.follow:
            return entry.follow(entry)
        # The end of their request is never the client's: the held request after them ends it.
        elif not entry.shown or kind == b"Z":
            return b""
    elif entry is True:
        return b""
    if kind == b"E":
        body = _host_error(bytes(message[5:]), channel.last_sql, channel.last_written)
        return _message(b"E", _shifted(body, channel.shift))
    if kind == b"T":
        # A procedure's cursor read FETCH by FETCH is named by its own query.
        rows = entry.rows if isinstance(entry, Held) else None
        written = rows.statement if rows is not None else channel.last_written
        return _message(b"T", host_column_names(bytes(message[5:]), written))
    return message


def _server_to_client(server, client, channel):
    buf = bytearray()
    ended = []
    started = False
    try:
        while True:
            data = server.recv(65536)
            if not data:
                break
            buf += data
            out = bytearray()
            pos = 0
            while pos < len(buf):
                kind = buf[pos:pos + 1]
                if not started and kind in (b"N", b"S", b"G"):
                    # The one-byte answer to an SSL or GSS request.
                    out += kind
                    pos += 1
                    continue
                if len(buf) - pos < 5:
                    break
                (length,) = struct.unpack("!I", buf[pos + 1:pos + 5])
                if len(buf) - pos < 1 + length:
                    break
                started = True
                raw = buf[pos:pos + 1 + length]
                held = channel.current()
                if isinstance(held, Held):
                    if held.own and held.rows is None:
                        # The front end's own statements (a CALL's look-up,
                        # its lists): the client gets nothing of their answer.
                        if kind == b"Z":
                            channel.status = bytes(raw[5:6])
                        answer = b""
                    else:
                        answer = _answer(kind, raw, channel)
                    held.keep(kind, raw, answer)
                else:
                    out += _answer(kind, raw, channel)
                if kind == b"Z":
                    ended.append(channel.answered())
                pos += 1 + length
            del buf[:pos]
            if out:
                client.sendall(out)
            Channel.finished(ended)
            ended.clear()
    except OSError:
        pass
    finally:
        channel.closed()
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


# Result column names. PostgreSQL names a result column the statement did not
# name after what it computes: ?column?, the function called (upper, concat,
# count), the type cast to (int4, bpchar) or the keyword (case, current_date).
# Two such columns clash (SELECT 'a' CONCAT 'b', CODE CONCAT ']' gives two
# ?column?). The host names an unnamed column by its position in the result,
# in five digits (00001, 00002), so that no two clash. A column of a table, or
# one the statement names (AS X, a bare alias, a delimited name), keeps its
# name; so do the named columns of a table function.
_KEYWORD_NAMES = {"case", "array", "row", "exists", "current_date", "current_time", "current_timestamp",
                  "localtime", "localtimestamp", "current_user", "session_user", "user", "current_role",
                  "current_catalog", "current_schema", "system_user"}
_TYPE_NAMES = {"bpchar", "varchar", "text", "int2", "int4", "int8", "numeric", "float4", "float8", "bool",
               "date", "time", "timetz", "timestamp", "timestamptz", "interval", "bytea", "json", "jsonb",
               "xml", "uuid", "name", "oid"}
_WORD = r"[A-Za-z_#$@][\w#$@]*(?![\w#$@])"


def _written_names(text):
    """(the words of a statement's code not followed by "(", lower case; the
    words followed by "(", lower case; its delimited names as they are)."""
    code, kept = _protect(text)
    words = {w.lower() for w in re.findall(r"(?<![\w#$@])(%s)(?!\s*\()" % _WORD, code)}
    calls = {w.lower() for w in re.findall(r"(?<![\w#$@])(%s)(?=\s*\()" % _WORD, code)}
    quoted = {kept[int(n)][1:-1].replace('""', '"') for n in re.findall(r"\x00(\d+)\x00", code)
              if kept[int(n)].startswith('"') and kept[int(n)].endswith('"') and len(kept[int(n)]) > 1}
    return words, calls, quoted


def _unnamed(name, written):
    words, calls, quoted = written
    if name == "?column?":
        return True
    if name in quoted:
        return False
    if name in _KEYWORD_NAMES:
        return True
    # A type's name is a made-up one only where the query casts: a column of a
    # table function or a view may well be called NAME, DATE or TEXT. Where
    # the text at hand is not the query (a procedure's cursor under a CALL),
    # there is no telling, and the name is taken for a made-up one.
    if name in calls or (name in _TYPE_NAMES and ("cast" in calls or "select" not in words)):
        return name not in words
    return False


# A column's attributes after its name: table, column number, type, its
# length, its modifier (for a time, its fraction digits), format. A time the
# server computes (TIME('10:11:12'), CURRENT TIME, a function's result) has no
# modifier, which the driver describes as six fraction digits and the program
# then shows as 10:11:12.000000; the host's TIME has none, as a TIME column of
# the stand-in's says (time(0)).
_TIME_TYPE = struct.pack("!I", 1083)
_NO_TYPMOD = struct.pack("!i", -1)
_WHOLE_SECONDS = struct.pack("!i", 0)


def host_column_names(body, written_sql):
    """A RowDescription body with each column the statement did not name named
    by its position, as the host names it, and each time of the host's
    precision (a body it cannot read as it came)."""
    try:
        return _renamed_columns(body, written_sql)
    except (ValueError, struct.error):
        return body


def _renamed_columns(body, written_sql):
    (count,) = struct.unpack("!h", body[:2])
    # The statement's words are read only for a result that has a column of
    # no table: a table's rows keep their names, whatever the statement.
    written = None
    naming = _naming(written_sql or "")
    out, pos = [body[:2]], 2
    for i in range(count):
        end = body.index(b"\x00", pos)
        name = body[pos:end].decode("utf-8", "surrogateescape")
        (table,) = struct.unpack("!I", body[end + 1:end + 5])
        if table == 0:
            # The select list tells where it can (dialect_names); the words
            # where it cannot (a *, a statement that is no query).
            named = column_named(naming, i)
            if named is None:
                written = written or _written_names(written_sql or "")
            if named is False or (named is None and _unnamed(name, written)):
                name = "%05d" % (i + 1)
        # The host's name of the column: ID for the server's id, low for its LOW.
        name = other_case(name)
        attributes = body[end + 1:end + 19]
        if attributes[6:10] == _TIME_TYPE and attributes[12:16] == _NO_TYPMOD:
            attributes = attributes[:12] + _WHOLE_SECONDS + attributes[16:]
        out.append(name.encode("utf-8", "surrogateescape") + b"\x00" + attributes)
        pos = end + 19
    return b"".join(out) + body[pos:]


def _shifted(body, shift):
    """An ErrorResponse body whose position (counted in characters) is moved
    `shift` bytes of the client's text on."""
    fields = body.split(b"\x00")
    for i, f in enumerate(fields):
        if f[:1] == b"P" and f[1:].isdigit() and shift:
            fields[i] = b"P%d" % (int(f[1:]) + shift)
    return b"\x00".join(fields)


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
    """RUNSQLSTM's reading of a member (dialect_runsqlstm) for the server's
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


if __name__ == "__main__":
    sys.exit(main(sys.argv))
