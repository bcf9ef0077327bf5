"""Cursors: a FOR UPDATE OF clause in the host's words made PostgreSQL's, and the
cursors of a CALL that the client reads itself."""
import re

from rewrite.text import other_case

# FOR UPDATE OF column, ...: the host names the columns the cursor updates,
# PostgreSQL the tables whose rows it locks. The rows read are locked for
# update all the same, so the column list is dropped, wherever a query stands:
# a statement, a cursor or a FOR loop of a routine.
_FOR_UPDATE_OF = re.compile(r"(\bFOR\s+UPDATE)\s+OF\s+%s(?:\s*,\s*%s)*" % ((r"[\w#$@\x00]+(?:\s*\.\s*[\w#$@\x00]+)*",) * 2),
                            re.I)


def for_update(code):
    """The text (literals, delimited names and comments hidden as \\x00n\\x00)
    with FOR UPDATE OF's column list dropped."""
    return _FOR_UPDATE_OF.sub(r"\1", code)


# The cursors of a CALL that the client reads itself (psqlODBC with
# FetchRefcursors, frontend.resultsets.REFCURSORS): the CALL is answered with a
# row of their names and the driver FETCHes each a block at a time in the
# client's unit of work, the first block of each while it executes the CALL.
# What the front end does about them, as the host treats a procedure's result
# sets:
#   - a first block that fails fails the CALL, its work undone with it: the
#     CALL's guard stays where it was (before the CALL) until the first
#     block of each cursor has come, and where the CALL began the unit of
#     work, the unit is begun anew;
#   - the driver closes, when the application closes the statement (or moves
#     past its last result), only the first cursor of the CALL: the others
#     are closed with it, as the host closes all of a statement's result sets;
#   - a COMMIT or ROLLBACK ends them (none is held: PostgreSQL's cursors of
#     a routine are not);
#   - the columns of every block are named by the cursor's own query, as the
#     host names a result set's columns.
_FETCH = re.compile(r'\s*fetch\s+(?:forward\s+)?\d+\s+(?:in|from)\s+"((?:[^"]|"")+)"\s*;?\s*$', re.I)
_CLOSE = re.compile(r'\s*close\s+"((?:[^"]|"")+)"\s*;?\s*$', re.I)


class HandedCursors:
    """Per client connection: the cursors of the CALLs whose cursors the
    client reads itself, until it closes them or its unit of work ends."""

    def __init__(self):
        # portal -> (its query, the portals of its CALL, first of them first)
        self.portals = {}
        # The portals whose first block has not been asked for yet.
        self.unread = set()
        # How the CALL whose first blocks are awaited is undone: "guard"
        # (the front end's guard before it), "fresh" (it began the unit of
        # work), "driver" (the driver's savepoint before it, `savepoint`).
        self.undo = None
        self.savepoint = None
        # Set before a CALL goes out: how it would be undone (above).
        self.expected = (None, None)

    def expect(self, undo, savepoint=None):
        """Before a CALL goes out: how it is undone (above)."""
        self.expected = (undo, savepoint)

    def hand(self, cursors):
        """A CALL's cursors (portal, query), first first, now the client's."""
        names = tuple(portal for portal, _ in cursors)
        for portal, statement in cursors:
            self.portals[portal] = (statement, names)
        self.unread = set(names)
        self.undo, self.savepoint = self.expected
        if self.undo == "driver" and not self.savepoint:
            self.undo = None

    def ended(self):
        """The unit of work ended: PostgreSQL closed every cursor."""
        self.portals.clear()
        self.unread.clear()
        self.undo = None

    def theirs(self, text):
        """Whether a text (after the driver's statements in front) is the
        driver's FETCH or CLOSE of a cursor handed to it, by a name the
        rewriting leaves as it is ("<unnamed portal 2>": no ordinary name in
        one case, which it would give the server's case): a statement of the
        driver's own, in no DB2 form, that goes on as it is (its rewriting,
        on a job's first CALL, cost more than the FETCH)."""
        if not self.portals:
            return False
        m = _FETCH.match(text) or _CLOSE.match(text)
        name = m.group(1) if m else None
        return name is not None and '"' not in name and other_case(name) == name and name in self.portals

    def request(self, text):
        """What a request of the client (after the driver's statements in
        front) is to the cursors: ("first", query) the first block of one,
        ("fetch", query) a later one, ("close", the other portals of its
        CALL still to close) the driver's close of a CALL's first cursor,
        else None. Forgets what the request ends."""
        if not self.portals:
            return None
        m = _FETCH.match(text)
        if m:
            portal = m.group(1).replace('""', '"')
            if portal not in self.portals:
                return None
            first = portal in self.unread
            self.unread.discard(portal)
            return ("first" if first else "fetch", self.portals[portal][0])
        m = _CLOSE.match(text)
        if m:
            portal = m.group(1).replace('""', '"')
            if portal not in self.portals:
                return None
            names = self.portals[portal][1]
            others = []
            for name in names:
                self.portals.pop(name, None)
                self.unread.discard(name)
                if name != portal:
                    others.append(name)
            # Only the CALL's first cursor is the driver's to close; another's
            # close (an application's own) leaves the rest open.
            return ("close", others if portal == names[0] else [])
        # Any other request: the CALL's execution is over, its first blocks read.
        self.unread.clear()
        return None


# What a CALL's procedure left of its result sets (frontend.resultsets): the
# transaction's lists and the open cursors they name, read in one call that
# empties the lists (devhost/ext/procedure_marks.c, which holds the settings'
# names: a query that read them with pg_cursor() and set_config cost a job's
# first CALL its planning), and chosen here.
def lists_query():
    """The query of the lists (frontend.resultsets' settings), the open cursors
    they name, the procedure's limit and whether the client reads refcursors
    itself (the values in that order), which empties the lists."""
    return "SELECT * FROM qsys.result_set_lists()"


def limit_of(values):
    """The procedure's limit from the values of lists_query: its RESULT SETS
    as noted at its OPENs; 0 where it returns only cursors passed on from
    procedures it called (not counted against it); None where nothing tells
    (a procedure made before the front end noted it: the catalog tells)."""
    listed, passed, _, limit = (list(values) + [None] * 4)[:4]
    if limit:
        return int(limit)
    passed = {name for name in (passed or "").split(",") if name}
    if all(name in passed for name in (listed or "").split("|")[-1].split(",") if name):
        return 0
    return None


def _positions(text, cursors):
    """The names of a list that are open cursors, each at its last place in
    the list (counted from 1)."""
    out = {}
    for place, name in enumerate(text.split(","), 1):
        if name and name in cursors:
            out[name] = place
    return out


def chosen_cursors(values, count):
    """From the values of lists_query: (the cursors returned, still open, in
    the order opened, or as SET RESULT SETS names them, after the last "|";
    those passed on from procedures it called, and at most `count` of its
    own, each as (name, query); the names of every cursor of the list still
    open, which the host closes once it has returned them; how many of its
    own were open: more than `count` is the host's warning)."""
    listed, passed, open_ = (list(values) + [None, None, None])[:3]
    cursors = dict(item.split("\x01", 1) for item in (open_ or "").split("\x02") if "\x01" in item)
    listed = listed or ""
    passed = {name for name in (passed or "").split(",") if name}
    returned = _positions(listed.split("|")[-1], cursors)
    own = sorted((place, name) for name, place in returned.items() if name not in passed)
    chosen = sorted([(place, name) for name, place in returned.items() if name in passed] + own[:count])
    every = list(_positions(listed.replace("|", ","), cursors))
    return [(name, cursors[name]) for _, name in chosen], every, len(own)
