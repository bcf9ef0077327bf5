"""The client's requests of one connection as the front end sends them on:
the job set up before its first statement, and in an open unit of work the
front end's guard savepoint around each request (frontend.own), so that a
failed statement undoes only itself, for every client."""
import re
import struct

from frontend.calls import called_procedure
from frontend.channel import _Kept
from frontend.own import hidden, own_name, statement_kind
from frontend.resultsets import moves_names
from rewrite.text import may_hold, savepoints_end, scan


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body


# Units of work (frontend.own). In an open unit of work each request of the
# client runs behind the front end's guard savepoint; a request that fails is
# rolled back to it and the client hears the failure, then a unit of work that
# goes on (ReadyForQuery "T"). The guard stays after a request that succeeded
# and is released in the same write as the next request, so that a statement
# costs no round trip of its own, only one that fails does (the ROLLBACK TO).
#
# psqlodbc, with autocommit off, runs a statement behind a savepoint of its
# own (and the release of the last one) in the same Query message, and after a
# failure rolls back to that savepoint. PostgreSQL parses a Query message whole
# before it runs any of it: a statement it cannot parse would fail the message,
# the savepoint with it, and the driver, finding no savepoint, would roll back
# the whole unit of work. So the driver's statements go to the server in a
# message of their own, ahead of the statement in the same write; the
# driver's savepoint is then the statement's guard.
class _Guard:
    """The guard's statements of one connection (its mark, frontend.own)."""

    def __init__(self, mark):
        name = own_name("guard", mark).encode()
        self.set = (hidden(b"SAVEPOINT " + name),)
        self.reset = (hidden(b"RELEASE SAVEPOINT " + name), hidden(b"SAVEPOINT " + name))
        self.release = (hidden(b"RELEASE SAVEPOINT " + name),)
        self.undo = (hidden(b"ROLLBACK TO SAVEPOINT " + name),)


_GUARDED = ("plain", "control", "savepoint", "end")
# A COMMIT or ROLLBACK of no other words cannot fail but by ending the unit of
# work (a deferred check, a serialization failure), which no guard outlives: it
# goes without one, and so costs what it did (the driver's SQLEndTran).
_BARE_END = re.compile(r"\s*(?:COMMIT|ROLLBACK|END|ABORT)(?:\s+(?:WORK|TRANSACTION))?\s*;?\s*$", re.I)
# A COMMIT of a unit of work that a statement the front end could not guard
# lost (a text of several statements, a COPY): PostgreSQL ends it as a
# ROLLBACK and answers success. On the host a COMMIT never reports work it did
# not keep: the job hears SQL0918. The unit of work is rolled back then, as the
# host's job must: left failed, it would stop psqlODBC, which takes a failed
# COMMIT for the end of the unit of work and sends no ROLLBACK after it. A
# commit is what PostgreSQL's grammar (TransactionStmt) takes as one: COMMIT and
# END [WORK | TRANSACTION] [AND [NO] CHAIN], PREPARE TRANSACTION (which ends a
# lost unit of work as a ROLLBACK too) and COMMIT PREPARED, comments before it.
_COMMITS = re.compile(r"(?:COMMIT|END|PREPARE\s+TRANSACTION)\b", re.I)
_ROLLBACK_REQUIRED = _message(b"E", b"SERROR\x00VERROR\x00C51021\x00MSQL0918 Rollback required. A statement "
                              b"before this COMMIT failed and its unit of work was lost: the COMMIT rolled it back "
                              b"and kept nothing of it.\x00\x00")
_DRIVER_GUARD = re.compile(r"(?:^|;)\s*SAVEPOINT\s+[\w$]+\s*;\s*$", re.I)
_DRIVER_SAVEPOINT = re.compile(r"\s*SAVEPOINT\s+_EXEC_SVP_[\w$]*\s*;?\s*$", re.I)
_BEGINS = re.compile(r"\bBEGIN\b", re.I)
_DRIVER_SAVEPOINT_NAME = re.compile(r"\bSAVEPOINT\s+(_EXEC_SVP_[\w$]*)\s*;?\s*$", re.I)
# The other cursors of a CALL whose first the driver closes (frontend.cursors):
# those still open.
_CLOSE_CURSORS = b"SELECT qsys.sqlpl_close(ARRAY[%s]::pg_catalog.text[])"


class _Text:
    """A Query message's text as the guard reads it: what follows from the
    text (and from whether the client is the ODBC driver) alone, read once
    and kept with it (_texts): a program sends the same few texts again and
    again (the driver's cursor statements, its savepoints in front)."""

    __slots__ = ("text", "start", "statement", "prefix", "rest", "driver_savepoint", "begins", "driver_guard",
                 "called", "closing", "kind", "as_is", "called_rest", "prefix_savepoint", "rest_body",
                 "prefix_length", "sets_path", "rolls_back", "moves_names")

    def __init__(self, key):
        body, odbc = key
        text = self.text = body[:-1].decode("utf-8", "surrogateescape")
        self.sets_path = _sets_path(body)
        self.rolls_back = _rolls_back(body)
        self.moves_names = moves_names(body)
        start = self.start = savepoints_end(text)
        # A statement after the driver's own in front (else the text is all theirs).
        self.statement = bool(text[start:].strip())
        prefix, rest = self.prefix, self.rest = (text[:start], text[start:]) if self.statement else ("", text)
        m = _DRIVER_SAVEPOINT.match(text)
        self.driver_savepoint = _DRIVER_SAVEPOINT_NAME.search(text).group(1) if m else None
        self.begins = bool(prefix) and bool(_BEGINS.search(prefix))
        self.driver_guard = bool(_DRIVER_GUARD.search(prefix))
        self.called = called_procedure(text, odbc) is not None
        self.closing = bool(_DRIVER_CLOSE.match(rest))
        self.kind = "end" if self.closing and ";" in rest else "plain" if self.closing else statement_kind(rest)
        # As it is, after the guard's release (a COPY's data follow the statement).
        self.as_is = (self.closing or self.kind not in _GUARDED or rest.lstrip()[:4].upper() == "COPY"
                      or bool(_BARE_END.match(rest)))
        self.called_rest = called_procedure(rest, odbc) is not None
        m = _DRIVER_SAVEPOINT_NAME.search(prefix) if prefix else None
        self.prefix_savepoint = m.group(1) if m else None
        self.rest_body = rest.encode("utf-8", "surrogateescape") + b"\x00"
        self.prefix_length = len(prefix.encode("utf-8", "surrogateescape"))


_texts = _Kept(_Text)


def _quoted(text):
    return "'%s'" % text.replace("'", "''")


class _Standing:
    """The guard set before an earlier request, which a request stays behind."""
    failed = False


_STANDING = _Standing()
# The driver's close of a cursor of its own (UseDeclareFetch, and its COMMIT
# under autocommit) fails only when the cursor is gone: not guarded.
_DRIVER_CLOSE = re.compile(r'\s*close\s+"SQL_CUR\w*"\s*(?:;\s*commit\s*)?;?\s*$', re.I)
# A job is set up (qsys.job_init: its row, CPIAD02 in its log, the purge of
# ended jobs' state) before its first statement, in a request of its own, so
# that the stand-in's bookkeeping is no part of the client's unit of work.
_JOB_INIT = (b"SELECT qsys.job_init()",)
# The front end's own statements go through the extended protocol under a
# statement and portal name of its own: a simple Query message would drop the
# client's unnamed prepared statement, which psqlodbc prepares in one request
# and binds and executes in the next. A portal of that name that a failed
# request left in the transaction is closed first.
def _own_request(statements, mark):
    """One request (up to its Sync) of the front end's own statements: the
    same few (the guard's) again and again, so made once (_own_requests)."""
    return _own_requests[tuple(statements), mark]


def _made_request(key):
    statements, mark = key
    _OWN = own_name("unit", mark).encode() + b"\x00"
    out = bytearray()
    for sql in statements:
        out += (_message(b"C", b"P" + _OWN) + _message(b"C", b"S" + _OWN)
                + _message(b"P", _OWN + sql + b"\x00" + struct.pack("!h", 0))
                + _message(b"B", _OWN + _OWN + struct.pack("!hhh", 0, 0, 0))
                + _message(b"E", _OWN + struct.pack("!I", 0))
                + _message(b"C", b"P" + _OWN) + _message(b"C", b"S" + _OWN))
    return bytes(out + _message(b"S", b""))


_own_requests = _Kept(_made_request)
EXTENDED = (b"P", b"B", b"D", b"E", b"C")

# The job's path. On the host CURRENT SCHEMA, CURRENT PATH and the library list
# are the job's, outside commitment control: a ROLLBACK leaves them as they
# are. PostgreSQL's search_path is a setting that a ROLLBACK (or ROLLBACK TO)
# puts back as it was when the transaction (or savepoint) began. So the front
# end holds the job's path: after a request that may have set it (SET SCHEMA,
# SET PATH, a search_path of the user's own) it reads the server's before the
# next request, and after a request that rolled back it gives the server the
# held path again, before the next request in the same write. The path a job
# starts with is read with its set-up. Only the job's own statements change
# it: a routine's SET or set_config, another user's in a view, default or
# trigger included, ends when the routine returns (devhost/ext/
# routine_settings.c), so nothing is given back before every request.
_SETS_PATH = re.compile(rb"\bSET\s+(?:SESSION\s+|LOCAL\s+)?search_path\b|set_config\s*\(\s*'search_path'"
                        rb"|\bqsys\.set_path\s*\(|\bRESET\s+(?:search_path|ALL)\b|\bDISCARD\s+ALL\b", re.I)
_ROLLS_BACK = re.compile(rb"\bROLLBACK\b|\bABORT\b", re.I)
# What each alternative of those two patterns holds: a text with none of them
# (most) is not searched.
_PATH_WORDS = (b"search_path", b"set_path", b"reset", b"discard")
_ROLLBACK_WORDS = (b"rollback", b"abort")
_READ_PATH = (b"SELECT pg_catalog.current_setting('search_path')",)


def _sets_path(text):
    """Whether a request's text (bytes) may set the job's path."""
    return may_hold(text, _PATH_WORDS) and _SETS_PATH.search(text) is not None


def _rolls_back(text):
    return may_hold(text, _ROLLBACK_WORDS) and _ROLLS_BACK.search(text) is not None


def _set_path(path):
    return (b"SELECT pg_catalog.set_config('search_path', '%s', false)" % path.replace(b"'", b"''"),)


def _row_value(row):
    """The first column of a DataRow message, None when it is NULL."""
    (length,) = struct.unpack("!i", row[7:11])
    return None if length < 0 else row[11:11 + length]


def _parsed_text(body):
    """The text of a Parse message."""
    start = body.find(b"\x00") + 1
    end = body.find(b"\x00", start)
    return body[start:end if end >= 0 else len(body)].decode("utf-8", "surrogateescape")


def _parsed_kind(body):
    """The kind (frontend.own.statement_kind) of the text of a Parse message."""
    return statement_kind(_parsed_text(body))


def _bound_statement(body):
    """The name of the prepared statement a Bind message binds."""
    start = body.find(b"\x00") + 1
    return body[start:body.find(b"\x00", start)]


def _lost_commit(text):
    """Whether a text of the client's in a failed unit of work is its COMMIT."""
    start = next((pos for pos, kind, _ in scan(text) if kind not in ("ws", "comment")), len(text))
    return bool(_COMMITS.match(text, start)) and statement_kind(text[start:]) == "end"


def _ready(status):
    return _message(b"Z", status)


class _EndKept:
    """The client's socket as frontend.resultsets answers it: everything goes
    on but the ReadyForQuery that ends the answer, which the front end sends."""

    def __init__(self, client):
        self.client = client
        self.end = None

    def sendall(self, data):
        if len(data) >= 6 and data[-6:-1] == b"Z\x00\x00\x00\x05":
            self.end, data = bytes(data[-6:]), data[:-6]
        if data:
            self.client.sendall(data)


class Requests:
    """The client's requests of one connection, as they go to the server.

    The end of a request in a unit of work (its ReadyForQuery) is the front
    end's to tell: the thread that reads the server's answers decides it as
    the end comes in (`_Apart.follow`), and when the request failed sends the
    statements that set the unit of work right (the guard's ROLLBACK TO) and
    tells the client once they are done. The thread that reads the client
    never waits for an answer of a request that succeeds; it sends a request
    only once every earlier one has been answered (Channel.settled)."""

    def __init__(self, client, server, channel):
        self.client, self.server, self.channel = client, server, channel
        self.guards = _Guard(channel.mark)
        self.guard = False        # the guard is set on the server now
        self.job = False          # the job is set up
        self.batch = None         # extended protocol: None (no batch), else (guard entry or None, status, kind)
        self.refusing = False     # extended protocol: a lost unit of work's COMMIT up to its Sync
        self.prepared = {}        # extended protocol: the kind of each statement prepared, by its name
        self.driver_guard = False  # the last request was the driver's own savepoint
        self.driver_savepoint = None  # the name it set
        self.path = None          # the job's path as last read, None until the job sets one
        self.path_set = False     # a request since then may have set it: read it first
        self.path_undone = False  # a request since then rolled back: the server's may be older
        self.path_start = None    # the read of the path the job starts with
        self.path_parsed = False  # the statement that gives it back is prepared
        self.path_bind = None     # (path, the rest of the request that gives it back)
        self.path_given = None    # the last request that gave it back

    def _note_path(self, text):
        """What a request's text (as sent) may do to the job's path."""
        self.channel.results.note_text(text)
        self._note_path_facts(_sets_path(text), _rolls_back(text))

    def _note_path_facts(self, sets_path, rolls_back):
        self.path_set = self.path_set or sets_path
        self.path_undone = self.path_undone or rolls_back

    def _job_path(self, out):
        """Before a request: the job's path read, or given back to the server (above)."""
        if self.path_start is not None and self.path_start.done.is_set():
            if not self.path_start.failed and self.path_start.capture and self.path is None:
                self.path = _row_value(self.path_start.capture[0])
            self.path_start = None
        if self.path_set:
            entry = self._hidden(_READ_PATH, out)
            entry.capture = []
            self._write(out)
            out.clear()
            entry.done.wait()
            if not entry.failed and entry.capture:
                self.path = _row_value(entry.capture[0])
                self.path_set = False
        elif self.path is not None and self.path_undone:
            out += self._path_request()
            self.path_given = self.channel.apart_starts(shown=False)
        self.path_undone = False

    def _path_request(self):
        """The request that gives the server the job's path: a statement of
        the front end's own prepared once (again after a request of it failed:
        an aborted transaction, a DISCARD or DEALLOCATE of the client's), then
        bound to the path, executed and its portal closed."""
        if self.path_given is not None and self.path_given.done.is_set() and self.path_given.failed:
            self.path_parsed = False
        name = own_name("path", self.channel.mark).encode() + b"\x00"
        out = bytearray()
        if not self.path_parsed:
            self.path_parsed = True
            out += (_message(b"C", b"S" + name)
                    + _message(b"P", name + b"SELECT pg_catalog.set_config('search_path', $1, false)\x00"
                               + struct.pack("!hI", 1, 25)))
        if self.path_bind is None or self.path_bind[0] != self.path:
            self.path_bind = (self.path, _message(b"B", name + name + struct.pack("!hhi", 0, 1, len(self.path))
                                                  + self.path + struct.pack("!h", 0))
                              + _message(b"E", name + struct.pack("!I", 0)) + _message(b"C", b"P" + name)
                              + _message(b"S", b""))
        return bytes(out) + self.path_bind[1]

    def _hidden(self, statements, out):
        """A request of the front end's own, unseen by the client, to go out in `out`."""
        out += _own_request(statements, self.channel.mark)
        return self.channel.apart_starts(shown=False)

    def _write(self, data):
        with self.channel.sending:
            self.server.sendall(data)

    def _start(self, out):
        if not self.job:
            self.job = True
            self._hidden(_JOB_INIT, out)
            # The job's path as it starts, read with its set-up (nobody waits for it).
            self.path_start = self._hidden(_READ_PATH, out)
            self.path_start.capture = []

    def _guard_ahead(self, out, kind, guarded):
        """The guard's statements ahead of a request in a unit of work: the
        entry that sets the guard (None when the request is not guarded)."""
        entry = None
        if self.guard and (guarded or kind != "end"):
            entry = self._hidden(self.guards.reset if guarded else self.guards.release, out)
        elif guarded:
            entry = self._hidden(self.guards.set, out)
        self.guard = False
        return entry if guarded else None

    def _after(self, end, kind, guard, behind=None):
        """The end of a request in a unit of work: (the end the client gets,
        the statements that must run first to make it so, or None)."""
        status = end[5:6] if end else b"E"
        if behind is not None and behind.failed or guard is None or guard.failed:
            self.guard = False
            return end, None
        if status == b"E":
            return _ready(b"T"), self.guards.undo
        self.guard = status == b"T" and kind == "plain"
        return end, None

    @staticmethod
    def _fresh_after(end, failed):
        """The end of a request that began a unit of work: when it failed, the
        unit of work is begun anew, empty, as the client expects it open."""
        if failed and end and end[5:6] in (b"E", b"I"):
            return _ready(b"T"), (b"ROLLBACK", b"BEGIN") if end[5:6] == b"E" else (b"BEGIN",)
        return end, None

    def _then(self, end, fixed, fix, kept_guard):
        """Sends the statements `fix` from the thread that reads the server;
        the client gets `fixed` once they succeed, else `end`."""
        def done(entry):
            if kept_guard:
                self.guard = not entry.failed
            return (end or _ready(b"E")) if entry.failed else fixed
        with self.channel.sending:
            entry = self.channel.apart_starts(shown=False)
            entry.follow = done
            self.server.sendall(_own_request(fix, self.channel.mark))
        return b""

    def _follow_guard(self, kind, guard, behind=None):
        def ended(held):
            fixed, fix = self._after(held.end, kind, guard, behind)
            return self._then(held.end, fixed, fix, True) if fix else (fixed or _ready(b"E"))
        return ended

    def _follow_first(self, handed, prefix, behind):
        """The end of the first block of a CALL's cursor (HandedCursors):
        when it failed, the CALL's work is undone, the client hearing the
        failure and a unit of work that goes on. The driver takes the failure
        for its FETCH's alone: where the CALL began the unit of work, the unit
        is begun anew (with the driver's savepoint in front of the FETCH set
        again, for it to roll back to); where the driver's savepoint stands
        before the CALL, the front end rolls back to it."""
        if handed.undo == "fresh":
            savepoint = _DRIVER_SAVEPOINT_NAME.search(prefix)
            fix = (b"ROLLBACK", b"BEGIN") + ((b"SAVEPOINT " + savepoint.group(1).encode(),) if savepoint else ())
        else:
            fix = (b"ROLLBACK TO SAVEPOINT " + handed.savepoint.encode(),)

        def ended(held):
            self.guard = False
            end = held.end
            if (behind is not None and behind.failed) or not end or end[5:6] != b"E":
                return end or _ready(b"E")
            return self._then(end, _ready(b"T"), fix, False)
        return ended

    def _follow_fresh(self, held):
        fixed, fix = self._fresh_after(held.end, held.failed)
        return self._then(held.end, fixed, fix, False) if fix else (fixed or _ready(b"E"))

    def _now(self, end, fixed, fix, kept_guard):
        """The same as _then, from the thread that reads the client (after a
        CALL that frontend.resultsets answered)."""
        if fix:
            out = bytearray()
            entry = self._hidden(fix, out)
            self._write(out)
            entry.done.wait()
            if kept_guard:
                self.guard = not entry.failed
            fixed = end if entry.failed else fixed
        self.client.sendall(fixed or _ready(b"E"))

    def _held(self, data, follow, behind=None):
        """Sends a request whose end the front end tells (follow)."""
        with self.channel.sending:
            held = self.channel.apart_starts(held=True, behind=behind)
            held.follow = follow
            self.server.sendall(data)
        self.channel.request_sent(self.server)

    def _results(self, body, out):
        """A CALL of a procedure that returns result sets, answered by
        frontend.resultsets (True), and its end; (False, None) for any other."""
        kept = _EndKept(self.client)
        if out:
            self._write(out)
            out.clear()
        if not self.channel.results.query(self.server, kept, body):
            return False, None
        return True, kept.end

    def _autocommit_end(self, end):
        """The end of a request under autocommit that the front end ran in a
        transaction of its own (frontend.resultsets): one left open, by a
        failure of the front end's own statements, is rolled back."""
        left = end is not None and end[5:6] != b"I"
        self._now(end, _ready(b"I"), (b"ROLLBACK",) if left else None, False)

    def query(self, body):
        channel, out = self.channel, bytearray()
        status = channel.settled()
        facts = _texts[body, channel.odbc]
        text = facts.text
        handed = channel.results.handed
        if status == b"I":
            handed.ended()
        if status == b"E" and _lost_commit(text):
            self._refuse_commit()
            return
        self._start(out)
        self._job_path(out)
        channel.results.note_moved(facts.moves_names)
        self._note_path_facts(facts.sets_path, facts.rolls_back)
        prefix, rest = facts.prefix, facts.rest
        driver_guard, self.driver_guard = self.driver_guard, facts.driver_savepoint is not None
        if self.driver_guard:
            self.driver_savepoint = facts.driver_savepoint
        begins = facts.begins
        cursor = handed.request(rest) if facts.statement else None
        if cursor is not None:
            if cursor[0] == "close":
                if cursor[1] and status == b"T":
                    self._hidden((_CLOSE_CURSORS % ", ".join(_quoted(p) for p in cursor[1]).encode(
                        "utf-8", "surrogateescape"),), out)
            else:
                # Its columns are named by the cursor's query.
                channel.last_written = cursor[1]
        if status != b"T" and begins and not facts.driver_guard:
            self._fresh(body, facts.called, out)
            return
        if status != b"T" and not begins:
            self.guard = False
            if facts.called:
                taken, end = self._results(body, out)
                if taken:
                    if status == b"I":
                        self._autocommit_end(end)
                    else:
                        self.client.sendall(end or _ready(b"E"))
                    return
            self._send(out + _message(b"Q", body))
            return
        kind = facts.kind
        if facts.as_is:
            # As it is, after the guard's release (a COPY's data follow the statement).
            self._guard_ahead(out, kind, False)
            self._send(out + _message(b"Q", body))
            return
        guarded = not driver_guard and not facts.driver_guard
        behind = None
        first = cursor is not None and cursor[0] == "first"
        rest_body = facts.rest_body
        if first and handed.undo == "guard" and self.guard and not prefix and guarded:
            # The first block of a CALL's cursor: the guard stays before the
            # CALL, whose work a failure undoes (frontend.cursors).
            self._held(out + _message(b"Q", rest_body), self._follow_guard(kind, _STANDING))
            return
        if prefix:
            self._guard_ahead(out, kind, False)
            behind = channel.apart_starts()
            out += _message(b"Q", prefix.encode("utf-8", "surrogateescape") + b"\x00")
            # The server places an error in the text it got, the client looks for it in the text it sent.
            channel.after_apart(facts.prefix_length)
            guard = self._hidden(self.guards.set, out) if guarded else None
        else:
            guard = self._guard_ahead(out, kind, guarded)
        if first and handed.undo in ("fresh", "driver"):
            # The first block of a CALL's cursor: a failure undoes the CALL.
            self._held(out + _message(b"Q", rest_body), self._follow_first(handed, prefix, behind), behind)
            return
        if facts.called_rest:
            if facts.prefix_savepoint or driver_guard:
                handed.expect("driver", facts.prefix_savepoint or self.driver_savepoint)
            else:
                handed.expect("guard" if guard is not None else None)
            taken, end = self._results(rest_body, out)
            if taken:
                self._now(end, *self._after(end, kind, guard, behind), True)
                return
        self._held(out + _message(b"Q", rest_body), self._follow_guard(kind, guard, behind), behind)

    def _note_prepared(self, body):
        """The kind of a statement the client prepares, by its name, for the
        batches that bind it later (a savepoint of the client's set then sits
        on the guard, which must not be released under it)."""
        name = body[:body.find(b"\x00")]
        if len(self.prepared) >= 512 and name not in self.prepared:
            self.prepared.clear()
        self.prepared[name] = _parsed_kind(body)

    def _refuse_commit(self):
        """A lost unit of work's COMMIT: rolled back, and the client hears SQL0918."""
        out = bytearray()
        entry = self._hidden((b"ROLLBACK",), out)
        self._write(out)
        entry.done.wait()
        self.guard = False
        self.client.sendall(_ROLLBACK_REQUIRED + _ready(b"E" if entry.failed else b"I"))

    def _fresh(self, body, called, out):
        """A text that begins a unit of work (the driver's BEGIN in front of
        the statement): the unit holds nothing before the statement, so it
        needs no guard (_fresh_after). `called`: the text is a CALL."""
        self.guard = False
        if called:
            self.channel.results.handed.expect("fresh")
            taken, end = self._results(body, out)
            if taken:
                self._now(end, *self._fresh_after(end, end is None or end[5:6] == b"E"), False)
                return
        self._held(out + _message(b"Q", body), self._follow_fresh)

    def _send(self, data):
        with self.channel.sending:
            self.channel.request_starts()
            self.server.sendall(data)
        self.channel.request_sent(self.server)

    def extended(self, kind, body):
        channel, out = self.channel, bytearray()
        if self.refusing:
            # The rest of a lost unit of work's COMMIT, up to its Sync, which answers it.
            if kind == b"S":
                self.refusing = False
                self._refuse_commit()
            return
        if self.batch is None and kind in EXTENDED:
            status = channel.settled()
            if status == b"E" and kind == b"P" and _lost_commit(_parsed_text(body)):
                self.refusing = True
                return
            self._start(out)
            self._job_path(out)
            guard = None
            # (One statement a Parse: a text of several fails, and is guarded as any other.)
            # A batch that binds a statement prepared before runs that statement.
            statement = (_parsed_kind(body) if kind == b"P"
                         else self.prepared.get(_bound_statement(body), "plain") if kind == b"B" else "plain")
            statement = statement if statement in _GUARDED else "plain"
            if status == b"T":
                guard = self._guard_ahead(out, statement, not self.driver_guard)
            else:
                self.guard = False
            self.driver_guard = False
            self.batch = (guard, status, statement)
            if out:
                self._write(out)
        if kind == b"P":
            self._note_path(body)
            self._note_prepared(body)
        kept = _EndKept(self.client)
        ahead = channel.results.extended(kind, body, self.server, kept)
        if kind != b"S":
            if ahead is not None:
                self._write(ahead + kind + struct.pack("!I", len(body) + 4) + body)
            return
        (guard, status, statement), self.batch = self.batch or (None, channel.status, "plain"), None
        if ahead is None:   # a CALL answered by frontend.resultsets
            if guard is not None:
                self._now(kept.end, *self._after(kept.end, statement, guard), True)
            elif status == b"I":
                self._autocommit_end(kept.end)
            else:
                self.client.sendall(kept.end or _ready(b"E"))
            return
        message = ahead + kind + struct.pack("!I", len(body) + 4) + body
        if guard is None:
            self._send(message)
        else:
            self._held(message, self._follow_guard(statement, guard))
