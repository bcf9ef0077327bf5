"""Procedures that return result sets, as DB2 for i returns them.

A DB2 procedure returns the cursors it declared WITH RETURN and left open, in
the order it opened them, as result sets of the CALL (at most its DYNAMIC
RESULT SETS). PostgreSQL's procedure leaves them as open portals, which end
with the transaction: under autocommit, with the CALL's own. So the front end
returns them:

  compiled:  a procedure with DYNAMIC RESULT SETS n and a cursor WITH RETURN
             is made with SET omb.result_sets = 'n' (the mark the front end
             looks for); each OPEN of a returned cursor adds the cursor's
             portal name to the transaction's list (OPENED) and notes n
             (LIMIT); SET RESULT SETS CURSOR c, ... | NONE sets that list.
  at CALL:   under autocommit the front end asks whether the procedure called
             bears the mark, and if so runs the CALL in a transaction of its
             own; in the client's unit of work the CALL goes at once, the
             read of the list behind it. It answers the client with one
             result per cursor (still open, in the order opened, at most n),
             the first one first, before one ReadyForQuery: the driver reads
             that as several results (SQLMoreResults). A cursor's rows go on
             to the client a FETCH of BATCH rows at a time, so the front end
             never holds a result whole. The CALL's own row of OUT and INOUT
             values is no result of the host's: it is left out when result
             sets follow. The cursors are closed, and its own transaction
             committed, before the client hears the end.
  refcursors: a client that reads refcursors itself (REFCURSORS: psqlODBC
             with FetchRefcursors=1, the data source devhost/start writes)
             gets, in its unit of work, a row of the cursors' names instead,
             and FETCHes them a block at a time (frontend.cursors.HandedCursors
             follows them to their close).
  markers:   a CALL with parameter markers comes through the extended
             protocol, of which the driver (libpq) reads a single result, and
             it fills the OUT and INOUT parameters from that result's first
             row: the answer is that row where the procedure has such
             parameters, else the first result set, with a warning (SQL0466)
             naming what was not returned.

A procedure that returns result sets cannot COMMIT or ROLLBACK (the mark is a
SET clause, and its cursors live in the caller's transaction): such a body is
refused at CREATE with the reason.
"""
import re
import struct

from frontend.calls import _starts_bare, called_procedure
from frontend.cursors import HandedCursors, chosen_cursors, limit_of, lists_query
from frontend.messages import Done
from frontend.names import column_named, select_list_naming
from frontend.own import own_name
from rewrite.sqlpl.read import SqlPlError
from rewrite.text import may_hold, other_case, tokens

# These settings' names are also ext/procedure_marks.c's (it reads no other).
MARK = "omb.result_sets"
# The settings a procedure hands back to its caller: devhost/ext/
# routine_settings.c keeps every setting of this prefix past a procedure's
# return (any other a routine changes ends with it).
HANDED = "omb.handed."
OPENED = HANDED + "opened_result_sets"
TO_CLIENT = HANDED + "client_result_sets"
# The cursors returned TO CLIENT by a procedure a procedure called: counted
# by that one's RESULT SETS, not by the one the client called.
PASSED = HANDED + "passed_result_sets"
# The RESULT SETS of the procedure whose cursors OPENED lists (its mark's
# value, noted at each OPEN): the front end need not ask the catalog for it.
LIMIT = HANDED + "result_set_limit"


# --- compiling ----------------------------------------------------------------

def _words(body):
    return [tok.upper() for kind, tok in tokens(body) if kind not in ("ws", "comment")]


def returns_cursors(w):
    """Whether a routine body (its words, _words) declares a cursor WITH
    RETURN or sets its result sets."""
    return any(w[i] == "WITH" and w[i + 1] == "RETURN" for i in range(len(w) - 1)) or any(
        w[i:i + 3] == ["SET", "RESULT", "SETS"] for i in range(len(w) - 2))


def procedure_mark(body, clauses, kind):
    """The SET clause that marks a procedure whose result sets the front end
    returns ("" for any other routine); SqlPlError for a body that returns
    result sets and ends its own transaction."""
    count = int(clauses.get("result_sets") or 0)
    if kind != "procedure":
        return ""
    words = _words(body)
    if not returns_cursors(words):
        return ""
    for word in ("COMMIT", "ROLLBACK"):
        if word in words:
            raise SqlPlError("%s is not taken in a procedure that returns result sets: its cursors are returned in "
                             "the caller's unit of work" % word, word)
    return " SET %s = '%d'" % (MARK, count)


def record_open(cursor, client=False):
    """After OPEN of a returned cursor: its portal name added to the list (and,
    WITH RETURN TO CLIENT, to the client's: see nested_call), the procedure's
    RESULT SETS noted beside it, in one call of the stand-in's C code
    (devhost/ext/procedure_marks.c: set_config and current_setting in SQL cost
    a job's first CALL their planning along the routine's path)."""
    return " PERFORM qsys.result_set_opened(%s, %s);" % (cursor, "true" if client else "false")


# The variables of a routine that a CALL in it keeps the lists in.
_SAVED = ('"omb returned before call"', '"omb client before call"', '"omb limit before call"')


def nested_call(call, declarations):
    """A CALL inside a routine: the cursors the procedure called returns TO
    CALLER (the host's default) go to this routine, not to the client, so
    after it the list is this routine's again, with only those the procedure
    called returned TO CLIENT added (a procedure called by a procedure may
    return its cursors to the client past its caller)."""
    for name in _SAVED:
        if "%s pg_catalog.text;" % name not in declarations:
            declarations.append("%s pg_catalog.text;" % name)
    passed = ("pg_catalog.substr(coalesce(pg_catalog.current_setting('%s', true), ''), pg_catalog.length(%s) + 1)"
              % (TO_CLIENT, _SAVED[1]))
    return (" %s := coalesce(pg_catalog.current_setting('%s', true), '');"
            " %s := coalesce(pg_catalog.current_setting('%s', true), '');"
            " %s := coalesce(pg_catalog.current_setting('%s', true), '');%s"
            " PERFORM pg_catalog.set_config('%s', %s || %s, true);"
            " PERFORM pg_catalog.set_config('%s', %s, true);"
            " PERFORM pg_catalog.set_config('%s', coalesce(pg_catalog.current_setting('%s', true), '') || %s, true);"
            % (_SAVED[0], OPENED, _SAVED[1], TO_CLIENT, _SAVED[2], LIMIT, call, OPENED, _SAVED[0], passed,
               LIMIT, _SAVED[2], PASSED, PASSED, passed))


def set_result_sets(reader):
    """SET RESULT SETS [WITH RETURN [TO CALLER|TO CLIENT]] CURSOR c, ... |
    NONE: the cursors returned, in that order."""
    word = reader.written()
    lead = reader.take("SET")
    reader.take("RESULT")
    reader.take("SETS")
    if reader.peek() == "WITH":
        reader.take("WITH")
        reader.take("RETURN")
        if reader.peek() == "TO":
            reader.take("TO")
            if reader.peek() not in ("CALLER", "CLIENT"):
                raise SqlPlError("SET RESULT SETS WITH RETURN TO %s is not taken" % reader.written(),
                                 reader.written() or word)
            reader.take()
    if reader.peek() == "NONE":
        reader.take("NONE")
        names = []
    else:
        if reader.peek() != "CURSOR":
            raise SqlPlError("SET RESULT SETS takes CURSOR c, ... or NONE (a locator array is not taken by this "
                             "host)", reader.written() or word)
        reader.take("CURSOR")
        names = [reader.take().strip()]
        while reader.peek() == ",":
            reader.take(",")
            names.append(reader.take().strip())
    for name in names:
        if name.upper() not in reader.cursors:
            raise SqlPlError("SET RESULT SETS of %s, which the routine declares as no cursor" % name, name)
    reader.semicolon()
    # After "|" the cursors returned; all before it are still closed at the end.
    value = " || ".join(["coalesce(current_setting('%s', true), '') || '|'" % OPENED]
                        + ["%s || ','" % n for n in names])
    return lead[:-3] + "PERFORM set_config('%s', %s, true);" % (OPENED, value)


# --- the CALL -----------------------------------------------------------------

def _literal(text):
    return "'%s'" % text.replace("'", "''")


# The call escape of a procedure that returns no result sets: its CALL runs as
# the client's own request would (a procedure that ends its unit of work may).
PLAIN = -2
# A procedure without the mark whose body CALLs others: it returns no cursor
# of its own, but passes on those they return TO CLIENT. It bears no SET
# clause (under one, a COMMIT of a procedure it calls is refused), so it is
# known by its body's text in the stand-in's catalog (qsys.routine_src);
# where one it calls ends the unit of work, its CALL runs again as the
# client's own request, and nothing is passed on.
PASS = -3
# A client whose driver reads a procedure's refcursors itself, a block at a
# time (psqlODBC's FetchRefcursors=1 with UseDeclareFetch=1), says so with
# this setting (its data source's ConnSettings); in a unit of work of its own
# its CALL is answered with a row of the cursors, left open for it to fetch,
# so that neither the front end nor the driver holds a result whole.
REFCURSORS = "omb.client_refcursors"


# The bare form's answer where the name finds a table or view (-1 to the
# caller): kept per connection (ResultSets.bare), see there.
RELATION = -4


def _lookup(name, bare=False):
    """The query for what the procedure's mark says (qsys.procedure_result_sets,
    from the system caches: the most result sets it returns; -1 for none
    bears it; PASS; NULL for no procedure of the name; for the bare call
    escape, RELATION where the name finds a table or view, whose query the
    text is to PostgreSQL), and whether the client reads refcursors itself."""
    query = "SELECT qsys.procedure_result_sets(%s), pg_catalog.current_setting('%s', true)" % (
        _literal(name), REFCURSORS)
    if not bare:
        return query
    return ("SELECT CASE WHEN pg_catalog.to_regclass(%s) IS NOT NULL THEN %d "
            "ELSE qsys.procedure_result_sets(%s) END, pg_catalog.current_setting('%s', true)"
            % (_literal(name), RELATION, _literal(name), REFCURSORS))


# What may change the table or view a bare name finds for a job: its own DDL,
# its path, a unit of work undone (a file made in it gone). Another job's DDL
# changes it only by dropping the file, whose query then fails as it would.
_MOVES_NAMES = re.compile(rb"\b(?:SET|CREATE|DROP|ALTER|RENAME|ROLLBACK|ABORT|DISCARD|RESET|QCMDEXC)\b", re.I)
_NAME_MOVERS = (b"set", b"create", b"drop", b"alter", b"rename", b"rollback", b"abort", b"discard", b"qcmdexc")


def moves_names(text):
    """Whether a request's text (bytes, as sent) may change the relation a
    bare name finds (_MOVES_NAMES)."""
    return may_hold(text, _NAME_MOVERS) and _MOVES_NAMES.search(text) is not None


# The lists read after a CALL (frontend.cursors).
_LISTS = lists_query()


class Held:
    """A request of the front end's own whose answer the client does not get
    as it comes: each message kept with what the client would get of it."""

    def __init__(self, own=False):
        self.done = Done()
        self.failed = False
        self.messages = []
        # A request of the front end's own statements: the client gets
        # nothing of its protocol's bookkeeping (ParseComplete and the like).
        self.own = own
        # A request whose rows go on to the client as they come (_Rows).
        self.rows = None

    def keep(self, kind, raw, answer):
        if self.rows is not None:
            self.rows.take(kind, raw, answer)
            if kind == b"D":
                return
        self.messages.append((kind, bytes(raw), answer))
        self.failed = self.failed or kind == b"E"

    def status(self):
        """The transaction status of its ReadyForQuery."""
        for kind, raw, _ in self.messages:
            if kind == b"Z":
                return raw[5:6]
        return b"E"

    def client_part(self, without_call=False):
        """What the client gets of it, without its ReadyForQuery (and, with
        without_call, without the CALL's own answer: its row of OUT and INOUT
        values and its completion)."""
        out = bytearray()
        for kind, raw, answer in self.messages:
            if kind == b"Z" or (self.own and kind in (b"1", b"2", b"3", b"n", b"t")) \
                    or (without_call and (kind in (b"T", b"D") or (kind == b"C" and raw[5:9] == b"CALL"))):
                continue
            out += _unbound(answer) if kind == b"T" else answer
        return bytes(out)

    def fields(self):
        """The text values of its first DataRow."""
        for kind, raw, _ in self.messages:
            if kind == b"D":
                (count,) = struct.unpack("!h", raw[5:7])
                pos, out = 7, []
                for _ in range(count):
                    (length,) = struct.unpack("!i", raw[pos:pos + 4])
                    pos += 4
                    out.append(None if length < 0 else raw[pos:pos + length].decode("utf-8", "surrogateescape"))
                    pos += max(length, 0)
                return out
        return []


# A result set goes to the client as it is read, this many rows a FETCH, so
# that the front end holds no more of it than that.
BATCH = 1000


class _Rows:
    """One result set on its way to the client: its columns (the first FETCH's
    RowDescription, named as the host names them) and its rows as each FETCH
    brings them; the completion is the front end's, once the last FETCH ends."""

    def __init__(self, client, statement):
        self.client = client
        self.statement = statement
        self.naming = select_list_naming(statement)
        self.described = False
        self.count = 0
        self.fetched = 0
        self.pending = bytearray()

    def take(self, kind, raw, answer):
        if kind == b"T" and not self.described:
            self.described = True
            self.pending += _unbound(_message(b"T", _host_names(bytes(raw[5:]), bytes(answer[5:]), self.naming)))
        elif kind == b"D":
            self.pending += answer
            self.fetched += 1
            if len(self.pending) >= 1 << 16:
                self.flush()
        elif kind == b"C":
            self.count += self.fetched
        elif kind in (b"E", b"N"):
            self.pending += answer
        if kind in (b"C", b"E", b"Z"):
            self.flush()

    def flush(self):
        if self.pending:
            self.client.sendall(bytes(self.pending))
            self.pending.clear()


def _host_names(raw, answer, naming):
    """A RowDescription body (as the server sent it, and as the front end
    names it by its words) with each column named as the host names it by
    the query's select list (frontend.names), by the words where that cannot
    tell."""
    try:
        (count,) = struct.unpack("!h", raw[:2])
        out, pos, apos = [raw[:2]], 2, 2
        for i in range(count):
            end = raw.index(b"\x00", pos)
            aend = answer.index(b"\x00", apos)
            named = column_named(naming, i)
            name = (other_case(raw[pos:end].decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape")
                    if named else answer[apos:aend] if named is None else b"%05d" % (i + 1))
            # The attributes as the client is given them (a time's precision, host_column_names).
            out.append(name + answer[aend:aend + 19])
            pos, apos = end + 19, aend + 19
        return b"".join(out) + raw[pos:]
    except (ValueError, struct.error):
        return answer


def _warning(state, text):
    """A NoticeResponse: the host's warning (a positive SQLCODE) as the client gets it."""
    fields = b"".join(code + value.encode("utf-8", "surrogateescape") + b"\x00"
                      for code, value in ((b"S", "WARNING"), (b"V", "WARNING"), (b"C", state), (b"M", text)))
    return _message(b"N", fields + b"\x00")


def _procedure_words(name):
    """(procedure, library) of a name as written, for the host's messages."""
    parts = [p.strip() for p in name.split(".")]
    words = [p[1:-1].replace('""', '"') if p.startswith('"') else p.upper() for p in parts]
    return words[-1], (words[0] if len(words) > 1 else "*LIBL")


def _unbound(message):
    """A RowDescription message with no column tied to a table's. The driver
    describes the results after a single statement's first by the table
    columns it learnt for the first (SQLMoreResults re-reads the columns only
    after a text of several statements); columns tied to no table it takes
    from each result as it comes."""
    try:
        (count,) = struct.unpack("!h", message[5:7])
        out, pos = bytearray(message[:7]), 7
        for _ in range(count):
            end = message.index(b"\x00", pos)
            out += message[pos:end + 1] + b"\x00" * 6 + message[end + 7:end + 19]
            pos = end + 19
        return bytes(out + message[pos:])
    except (ValueError, struct.error):
        return message


def _ident(name):
    """A portal's name as format('%I') writes it."""
    if re.fullmatch(r"[a-z_][a-z0-9_$]*", name):
        return name
    return '"%s"' % name.replace('"', '""')


def _cursor_row(portals):
    """A result of one row: a refcursor column (type 1790) per portal, each
    holding its name."""
    fields = b"".join(b"RESULT_SET_%d\x00" % (i + 1) + struct.pack("!IhIhih", 0, 0, 1790, -1, -1, 0)
                      for i in range(len(portals)))
    values = b"".join(struct.pack("!i", len(p.encode())) + p.encode() for p in portals)
    return (_message(b"T", struct.pack("!h", len(portals)) + fields)
            + _message(b"D", struct.pack("!h", len(portals)) + values)
            + _message(b"C", b"SELECT 1\x00"))


def _in_routine(held):
    """The request failed inside a routine: its error names the routine's
    context (a failure of the CALL itself, before any body ran, names none)."""
    for kind, raw, _ in held.messages:
        if kind == b"E":
            return any(f[:1] == b"W" for f in bytes(raw[5:]).split(b"\x00"))
    return False


def _ended_own_unit(held):
    """The request failed because a procedure tried to end the unit of work
    the front end had begun around it (SQLSTATE 2D000)."""
    for kind, raw, _ in held.messages:
        if kind == b"E":
            fields = bytes(raw[5:]).split(b"\x00")
            return any(f[:1] == b"C" and f[1:] == b"2D000" for f in fields)
    return False


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body


# The front end's own statements go through the extended protocol under a
# statement and portal name of their own: a simple Query message would drop
# the client's unnamed prepared statement, which psqlodbc may prepare in one
# request and bind and execute in the next.
def _request(statements, mark):
    """One request of statements, each answered with its RowDescription."""
    _NAME_OWN = own_name("result_sets", mark).encode() + b"\x00"
    out = bytearray()
    for statement in statements:
        # A portal left by a request that failed lives on in the aborted transaction.
        out += (_message(b"C", b"P" + _NAME_OWN)
                + _message(b"C", b"S" + _NAME_OWN)
                + _message(b"P", _NAME_OWN + statement.encode("utf-8", "surrogateescape") + b"\x00\x00\x00")
                + _message(b"B", _NAME_OWN + _NAME_OWN + struct.pack("!hhh", 0, 0, 0))
                + _message(b"D", b"P" + _NAME_OWN)
                + _message(b"E", _NAME_OWN + struct.pack("!I", 0))
                + _message(b"C", b"P" + _NAME_OWN)
                + _message(b"C", b"S" + _NAME_OWN))
    return bytes(out + _message(b"S", b""))


class ResultSets:
    """Per client connection: the CALLs whose result sets the front end
    returns. `channel` queues the answers (its hold()), `status` is the
    server's last transaction status."""

    def __init__(self, channel):
        self.channel = channel
        # Extended protocol: statement name -> result sets of the CALL it
        # prepares; the batch to answer at Sync (its count, whether the front
        # end began the transaction).
        self.statements = {}
        self.portals = {}
        # The bare call escape's text is also every plain query of a table
        # the driver sends without a cursor (UseDeclareFetch=0): the names
        # found to be a table or view, so that such a query asks the catalog
        # once per name, not each time (forgotten as _MOVES_NAMES says).
        self.bare = set()
        # The last look-up's answer: the client reads refcursors itself.
        self.refcursors = False
        # The cursors handed to such a client (frontend.cursors).
        self.handed = HandedCursors()
        self.batch = None

    def send(self, server, data, own=False, rows=None):
        """Sends a request whose answer the front end reads (a Held, returned
        once answered): the request and its place in the queue of answers go
        together, whichever thread writes to the server."""
        with self.channel.sending:
            held = self.channel.hold(own=own)
            held.rows = rows
            server.sendall(data)
        held.done.wait()
        return held

    def ask(self, server, *statements):
        return self.send(server, _request(statements, self.channel.mark), own=True)

    def result_sets(self, server, sql):
        """The most result sets the procedure a text CALLs returns (-1: not
        one of those, or not a CALL); of the call escape's form, PLAIN for
        a procedure that returns none (the CALL runs in its place)."""
        called = called_procedure(sql, self.channel.odbc)
        if called is None or self.channel.status == b"E":
            return -1
        if called[3] and called[1] in self.bare:
            self.refcursors = False
            return -1
        held = self.ask(server, _lookup(called[1], called[3]))
        values = held.fields()
        if held.failed or not values or values[0] is None:
            count = -1
        else:
            count = int(values[0])
            # The call escape of a procedure that bears no mark: its CALL runs in its place.
            if count == -1 and called[2] is not None:
                count = PLAIN
        self.refcursors = not held.failed and len(values) > 1 and values[1] == "on"
        if count == RELATION:
            if len(self.bare) >= 1000:
                self.bare.clear()
            self.bare.add(called[1])
            return -1
        return count

    def note_text(self, text):
        """A request's text (as sent): what it may change of the names kept."""
        self.note_moved(bool(self.bare) and moves_names(text))

    def note_moved(self, moved):
        """note_text with its answer of moves_names given."""
        if moved and self.bare:
            self.bare.clear()

    def begin(self, server):
        """Under autocommit, a transaction of the front end's own, so that the
        cursors outlive the CALL."""
        if self.channel.status != b"I":
            return False
        return not self.ask(server, "BEGIN").failed

    def finish(self, server, client, call, count, began, name, extended=False, refcursors=False, lists=None):
        """After the CALL's answer (`call`, a Held): its result sets, the
        cursors closed, the front end's transaction ended, one ReadyForQuery.

        As the host answers: the result sets are the CALL's results, the
        first one first, with the values of OUT and INOUT parameters left to
        the parameters. Through the extended protocol (a CALL with parameter
        markers) the driver reads one result of an execution, and fills its
        OUT and INOUT parameters from that result's first row: such a CALL of
        a procedure with those parameters is answered with their row, and
        one without them with its first result set; a warning names what is
        not returned."""
        warnings = []
        status = call.status()
        if call.failed:
            client.sendall(call.client_part())
        else:
            cursors, close, opened = chosen_cursors(self.ask(server, _LISTS).fields() if lists is None else lists,
                                                    count)
            procedure, library = _procedure_words(name)
            if opened > count:
                warnings.append(_warning("0100E", "SQL0464 Procedure %s in %s returned %d query result sets, which "
                                         "exceeds the defined limit %d." % (procedure, library, opened, count)))
            values = any(kind == b"D" for kind, _, _ in call.messages)
            sent = [] if extended and values else cursors[:1] if extended else cursors
            if len(sent) < len(cursors):
                warnings.append(_warning("0100C", "SQL0466 Procedure %s in %s returned %d result sets. A CALL with "
                                         "parameter markers returns its first result here (%s); a CALL without "
                                         "markers returns them all."
                                         % (procedure, library, len(cursors), "the values of its OUT and INOUT "
                                            "parameters" if values else "its first result set")))
            if refcursors and sent and status == b"T" and not warnings:
                # The client's unit of work holds the cursors: it reads them
                # itself. (A warning the driver would not pass on, as it reads
                # only its FETCHes' answers: the front end reads them then.)
                client.sendall(call.client_part(without_call=True) + _cursor_row([c for c, _ in sent]))
                close = [c for c in close if c not in {c for c, _ in sent}]
                self.handed.hand(sent)
                sent = []
            else:
                client.sendall(call.client_part(without_call=bool(sent)))
            for cursor, statement in sent:
                status = self.stream(server, client, cursor, statement)
                if status != b"T":
                    break
                # With the first result: the driver reports a warning with
                # the execution only while it reads that one.
                client.sendall(b"".join(warnings))
                warnings = []
            if close and status == b"T":
                status = self.ask(server, *("CLOSE " + _ident(c) for c in close)).status()
        if began:
            status = self.ask(server, "COMMIT" if status == b"T" else "ROLLBACK").status()
        client.sendall(b"".join(warnings) + b"Z" + struct.pack("!I", 5) + status)

    def stream(self, server, client, cursor, statement):
        """One cursor's rows to the client, FETCH by FETCH, as one result; the
        transaction status after it."""
        rows = _Rows(client, statement)
        fetch = _request(['FETCH FORWARD %d FROM "%s"' % (BATCH, cursor.replace('"', '""'))], self.channel.mark)
        while True:
            rows.fetched = 0
            held = self.send(server, fetch, own=True, rows=rows)
            if held.failed or held.status() != b"T":
                return held.status()
            if rows.fetched < BATCH:
                break
        client.sendall(_message(b"C", b"SELECT %d\x00" % rows.count))
        return b"T"

    # --- the simple query protocol
    def query(self, server, client, body):
        """A Query message that CALLs a procedure returning result sets: run
        and answered here (True); any other: False."""
        sql = body[:-1].decode("utf-8", "surrogateescape")
        called = called_procedure(sql, self.channel.odbc)
        in_unit = called is not None and (self.channel.status == b"T" or re.search(r"\bBEGIN\b", called[0], re.I))
        if in_unit and called[2] is None:
            return self.in_unit(server, client, body, sql, called[1])
        if in_unit and not called[3] and self.in_unit(server, client, called[2].encode("utf-8", "surrogateescape")
                                                      + b"\x00", sql, called[1], probe=True):
            return True
        count = self.result_sets(server, sql)
        if count < 0 and count not in (PLAIN, PASS):
            return False
        prefix, name, call, _ = called
        if call is not None:
            body = call.encode("utf-8", "surrogateescape") + b"\x00"
        if in_unit and count != PLAIN:
            # The call escape of a procedure that returns result sets.
            return self.in_unit(server, client, body, sql, name, max(count, 0))
        if count == PLAIN:
            held = self.send(server, b"Q" + struct.pack("!I", len(body) + 4) + body)
            client.sendall(held.client_part() + b"Z" + struct.pack("!I", 5) + held.status())
            return True
        passing = count == PASS
        count = max(count, 0)
        # The driver's own BEGIN before the CALL (autocommit off): its transaction.
        began = not re.search(r"\bBEGIN\b", prefix, re.I) and self.begin(server)
        # The driver reads the cursors only of a text that starts with the
        # CALL (or its escape): not after a comment.
        refcursors = self.refcursors and not began and _starts_bare(sql)
        held = self.send(server, b"Q" + struct.pack("!I", len(body) + 4) + body)
        if passing and began and _ended_own_unit(held):
            self.ask(server, "ROLLBACK")
            held = self.send(server, b"Q" + struct.pack("!I", len(body) + 4) + body)
            client.sendall(held.client_part() + b"Z" + struct.pack("!I", 5) + held.status())
            return True
        self.finish(server, client, held, count, began, name, refcursors=refcursors)
        return True

    def in_unit(self, server, client, body, sql, name, count=None, probe=False):
        """A CALL as written (no escape) in an open unit of work (or one the
        driver's BEGIN in front of it opens): it needs no
        transaction of the front end's own, so it goes out at once, the query
        of the lists behind it in the same write, and no look-up of the
        catalog before it: whether it returns result sets the lists tell, and
        how many it may return the procedure noted (the catalog tells where
        it did not; `count`: it told already, for the call escape, which
        needs the look-up to know a procedure's from a function's). The
        answer as for any CALL (finish).

        `probe`: the call escape's CALL, sent as at once without the look-up
        that tells a procedure's name from a function's, behind a savepoint
        of the front end's own (or first in the unit of work it begins). Where
        it fails before a routine's body ran (no routine context in the error:
        a function's name, no such routine, a wrong argument), it is undone,
        and False returned: the escape goes the look-up's way."""
        savepoint = own_name("call", self.channel.mark)
        fresh = probe and self.channel.status != b"T"
        # A probe in a unit of work already open goes behind a savepoint; the
        # first statement of one is undone by its ROLLBACK.
        guarded = probe and not fresh
        with self.channel.sending:
            if guarded:
                self.channel.hold(own=True)
            held = self.channel.hold()
            lists = self.channel.hold(own=True)
            server.sendall((_request(["SAVEPOINT " + savepoint], self.channel.mark) if guarded else b"")
                           + b"Q" + struct.pack("!I", len(body) + 4) + body
                           + _request((["RELEASE SAVEPOINT " + savepoint] if guarded else []) + [_LISTS],
                                      self.channel.mark))
        # The answers come in order: the lists' done, the CALL's is (one wake-up, not two).
        lists.done.wait()
        held.done.wait()
        if probe and held.failed and not _in_routine(held):
            undone = self.ask(server, *(["ROLLBACK"] if fresh else ["ROLLBACK TO SAVEPOINT " + savepoint,
                                                                     "RELEASE SAVEPOINT " + savepoint]))
            if not undone.failed:
                return False
        values = lists.fields()
        if held.failed or lists.failed or not values or not values[0]:
            # Nothing handed back: the CALL's own answer.
            client.sendall(held.client_part() + b"Z" + struct.pack("!I", 5) + lists.status())
            return True
        if count is None:
            count = limit_of(values)
        if count is None:
            count = max(self.result_sets(server, sql), 0)
        self.refcursors = len(values) > 4 and values[4] == "on"
        self.finish(server, client, held, count, False, name, refcursors=self.refcursors and _starts_bare(sql),
                    lists=values)
        return True

    # --- the extended protocol
    def extended(self, kind, body, server, client):
        """A message of the extended protocol. From the Parse or Bind of a CALL
        that returns result sets to the Sync, the batch is kept back: at the
        Sync it goes to the server, behind the front end's BEGIN when it
        executes the CALL, and is answered here. What to send before the
        message (b"": nothing), or None when the message is taken."""
        if kind == b"P":
            name_end = body.index(b"\x00")
            sql_end = body.index(b"\x00", name_end + 1)
            sql = body[name_end + 1:sql_end].decode("utf-8", "surrogateescape")
            count = self.result_sets(server, sql)
            called = called_procedure(sql, self.channel.odbc) if count >= 0 or count in (PLAIN, PASS) else None
            self.statements[body[:name_end]] = (max(count, 0) if count == PASS else count,
                                                called[1] if called else "", count == PASS)
            # PLAIN: only its text changes; it goes in the batch of its Sync as it is.
            if called and self.batch is None:
                self.batch = []
            if called and called[2] is not None:
                body = body[:name_end + 1] + called[2].encode("utf-8", "surrogateescape") + body[sql_end:]
        elif kind == b"B":
            portal_end = body.index(b"\x00")
            statement = body[portal_end + 1:body.index(b"\x00", portal_end + 1)]
            self.portals[body[:portal_end]] = self.statements.get(statement, (-1, "", False))
            if self.portals[body[:portal_end]][0] >= 0 and self.batch is None:
                self.batch = []
        if self.batch is None:
            return b""
        message = kind + struct.pack("!I", len(body) + 4) + body
        if kind != b"S":
            self.batch.append((kind, body, message))
            return None
        batch, self.batch = self.batch, None
        executed = [b[:b.index(b"\x00")] for k, b, _ in batch if k == b"E"]
        count, name, passing = max([self.portals.get(p, (-1, "", False)) for p in executed] or [(-1, "", False)])
        ahead = b"".join(m for _, _, m in batch)
        if count < 0:
            return ahead
        began = self.begin(server)
        held = self.send(server, ahead + message)
        if passing and began and _ended_own_unit(held):
            self.ask(server, "ROLLBACK")
            held = self.send(server, ahead + message)
            client.sendall(held.client_part() + b"Z" + struct.pack("!I", 5) + held.status())
            return None
        self.finish(server, client, held, count, began, name, extended=True)
        return None
