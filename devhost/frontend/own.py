"""The names the front end gives its own work on the server, and the units of
work it keeps for the client.

Names. The front end sets savepoints, prepares statements and opens portals of
its own in the client's session. A user's statement must never write or meet
one of them: a user's ROLLBACK TO SAVEPOINT finds the newest savepoint of the
name, a user's cursor of the name would stop (or be closed by) the front end's
portal. So each name carries a mark drawn at random for each connection (a
job's second job has another), which no one sees: savepoint names are nowhere
to read but in the statement's text, which the front end sends with a comment
ahead of it longer than the server keeps of a statement for pg_stat_activity
(hidden()); the portals and statements are closed before the client hears the
end of the request. A text that writes the mark all the same, anywhere (the
driver's savepoint statements in front included), is refused
(own_names_refused).

Units of work. On the host a failed statement undoes only itself, for every
client. PostgreSQL ends the whole transaction block instead, so in an open
unit of work the front end runs each request of the client behind a savepoint
of its own (the guard) and rolls back to it when the request fails: the
client hears the failure and a unit of work that goes on (statement_kind says
which requests it guards).
"""
import re
import secrets

from rewrite.text import _host_error_call, _protect, leads, may_hold

def new_mark():
    """A connection's mark."""
    return secrets.token_hex(8)


def own_name(word, mark):
    """A name of the front end's own work: omb_<word>_<mark>."""
    return "omb_%s_%s" % (word, mark)


# pg_stat_activity shows the first track_activity_query_size bytes of a
# statement (1024, devhost/start): a comment longer than that ahead of a text
# that names the mark leaves nothing of it there, to the job's owner either.
_UNSEEN = b"/*" + b" " * 1100 + b"*/ "


def hidden(statement):
    """A statement of the front end's own that names its mark, as sent."""
    return _UNSEEN + statement


def own_names_refused(sql, mark):
    """The refusal of a text that writes the connection's mark, else None."""
    if mark not in sql.lower():
        return None
    return _host_error_call("42601", "SQL0104 Token %s was not valid. This host keeps names that hold it for its "
                            "own work." % mark.upper())


# The first word of a statement of the client's, and what the guard does
# about it:
#   plain    guarded; after it the guard stays until the next request, which
#            releases it first (in the same write as that request: no round
#            trip of its own);
#   control  RELEASE / ROLLBACK TO a savepoint the client set before the guard:
#            guarded, and when it succeeds the guard went with it;
#   savepoint  a new savepoint of the client's: not guarded (it would sit on
#            the guard, and the guard's release would take it along), the
#            guard released before it;
#   end      COMMIT, ROLLBACK and the like end the unit of work, guard and all;
#   start    BEGIN: no statement of the unit of work.
_KINDS = (
    ("control", re.compile(r"\s*(?:RELEASE|ROLLBACK(?:\s+(?:WORK|TRANSACTION))?\s+TO)\b", re.I)),
    ("savepoint", re.compile(r"\s*SAVEPOINT\b", re.I)),
    ("end", re.compile(r"\s*(?:COMMIT|END|ABORT|ROLLBACK|PREPARE\s+TRANSACTION)\b", re.I)),
    ("start", re.compile(r"\s*(?:BEGIN|START\s+TRANSACTION)\b", re.I)),
)
_ANY_CONTROL = re.compile(r"(?:^|;)\s*(?:RELEASE|ROLLBACK|SAVEPOINT|COMMIT|END|ABORT|BEGIN|START|PREPARE\s+TRANSACTION)\b",
                          re.I)
# The words of _ANY_CONTROL: a text with none of them is not searched.
_CONTROL_WORDS = ("release", "rollback", "savepoint", "commit", "end", "abort", "begin", "start", "prepare")
# The words that start a kind of _KINDS (the same words): a text that starts
# with any other character of ASCII is plain.
_KIND_LEADS = leads(_CONTROL_WORDS)


def statement_kind(sql):
    """The kind (above) of a text of the client's, its first statement
    deciding; "mixed" for a text of several statements of which a later one
    ends, starts or names a savepoint: it goes as it is, unguarded."""
    lead = sql.lstrip()[:1]
    if lead in _KIND_LEADS or not lead.isascii():
        kind = next((name for name, pattern in _KINDS if pattern.match(sql)), "plain")
    else:
        kind = "plain"
    body = sql.rstrip().rstrip(";")
    # The text as written first: a control word after a ";" anywhere (in a
    # string too) before the statements are told apart.
    if ";" in body and may_hold(body, _CONTROL_WORDS) and _ANY_CONTROL.search(body, body.index(";")):
        code = _protect(sql)[0].rstrip().rstrip(";")
        if ";" in code and _ANY_CONTROL.search(code, code.index(";")):
            return "mixed"
    return kind
