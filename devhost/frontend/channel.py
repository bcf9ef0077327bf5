"""One client connection as the front end keeps it: the queue of the answers
it waits for, the job's mark, its procedures' result sets, and the text of each
request rewritten on its way to the server."""
import collections
import re
import struct
import threading

from frontend.messages import Done, _message
from frontend.own import new_mark, own_name, own_names_refused
from frontend.resultsets import Held, ResultSets
from rewrite.rewriter import _DEBUG_NAMES, _DEBUG_WORDS, debug_query, no_answer, rewrite
from rewrite.text import _host_error_call, _protect, may_hold, savepoints_end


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
    frontend.units): the client sees their completions and errors, but not
    the end of their request. Hidden (the front end's own guard): the client
    sees nothing of it. Held (the client's request in a unit of work): the
    client sees all but the end, which the front end sends; nothing at all
    when the driver's statements sent `behind` it failed."""

    def __init__(self, shown=True, held=False, behind=None):
        self.done = Done()
        self.failed = False
        self.shown = shown
        self.held = held
        self.behind = behind
        self.end = None
        # What the client gets at the end (held) or at the end of a hidden
        # request of the front end's that follows one (frontend.units).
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
        # Threads waiting for every answer (settled): answered tells them.
        self.settling = 0
        self.watching = False
        self.pending = None
        self.last_sql = ""
        self.last_written = ""
        self.shift = 0
        # The server's transaction status at its last ReadyForQuery: I idle,
        # T in a transaction block, E in a failed one.
        self.status = b"I"
        # The mark of the front end's own names in this connection (frontend.own).
        self.mark = new_mark()
        # The CALLs of procedures that return result sets (frontend.resultsets).
        self.results = ResultSets(self)
        # Whether the client is the ODBC driver (psqlODBC), known by the
        # settings it sends first on every connection: only its texts are
        # read as its escapes' forms (frontend.resultsets).
        self.odbc = False

    def sql_seen(self, sql, written=""):
        # The last statement sent, where a refusal finds the library of the
        # object it names (as written: QTEMP.X goes to the server as X).
        self.last_sql = sql
        self.last_written = written
        self.shift = 0
        if not self.watching and may_hold(sql, _DEBUG_NAMES) and _DEBUG_WORDS.search(sql):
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
        the client itself (frontend.resultsets); `own`: of its own statements."""
        held = Held(own)
        with self.lock:
            self.answers.append(held)
        return held

    def current(self):
        """The entry of the request the server answers now (False: none).
        Read by the thread that reads the server's answers, the one thread
        that takes entries off the queue: the other only adds to its end, so
        the head it sees stays the head without the lock."""
        answers = self.answers
        return answers[0] if answers else False

    def answered(self):
        """The request answered now; whoever waits for it is told once its
        answer has gone to the client (finished)."""
        self.lock.acquire()
        try:
            entry = self.answers.popleft() if self.answers else None
            if not self.answers and self.settling:
                self.answered_all.notify_all()
            return entry
        finally:
            self.lock.release()

    def settled(self):
        """The server's transaction status once every request sent has been
        answered (a client may send its next request before the last answer).
        The queue empty, every answer's status is noted (at its end, before
        it was taken off): the lock is taken only to wait."""
        if not self.answers:
            return self.status
        with self.lock:
            self.settling += 1
            try:
                self.answered_all.wait_for(lambda: not self.answers)
            finally:
                self.settling -= 1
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
    start = savepoints_end(sql)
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
    """The last answers of a function of a statement's text alone (or of a
    key that holds the text), by its argument: a program sends the same few
    statements again and again (the driver's cursor statements, a prepared
    INSERT's text), and their rewrite and the reading of their select list
    are the most of what a small statement costs the front end. Bounded:
    emptied when full, and a text longer than `longest` (a routine's body,
    an INSERT of many rows) is not kept. Read as kept[text] (a kept answer
    costs a dictionary's look-up alone) or kept(text)."""

    def __init__(self, function, size=512, longest=16384):
        super().__init__()
        self.function, self.size, self.longest = function, size, longest

    def __missing__(self, key):
        answer = self.function(key)
        if len(key if isinstance(key, (str, bytes)) else key[0]) <= self.longest:
            if len(self) >= self.size:
                self.clear()
            self[key] = answer
        return answer

    def __call__(self, text):
        return self[text]


def _rewritten_answer(statement):
    return no_answer(rewrite(statement))


# A statement's text as the server is sent it, and the whole text with a LOCK
# TABLE in a block of code: functions of the text alone.
_rewritten = _Kept(_rewritten_answer)
_locked = _Kept(lock_in_unit_of_work)


def _rewrite_text(sql, channel):
    # The driver's own statements in front (BEGIN, its savepoint) go to the
    # server whatever becomes of the statement: a statement the rewriting
    # refuses fails alone, and the driver's savepoint is there to roll back to.
    # A statement is never sent on as it came when the rewriting fails: it
    # fails with the reason (rewrite() itself answers so for its own faults).
    start = savepoints_end(sql)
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
            statement = _rewritten[statement]
        new_sql = sql[:start] + statement
        if channel:
            channel.sql_seen(new_sql, sql)
        return _locked[new_sql]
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
