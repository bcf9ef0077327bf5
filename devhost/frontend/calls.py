"""The forms of a CALL the front end knows in a client's text: the statement
itself and the ODBC driver's call escape, read past the driver's statements
in front (frontend.resultsets answers them)."""
import re

from rewrite.text import leads, savepoints_end, scan

_NAME = r'(?:[A-Za-z_][\w$]*|"(?:[^"]|"")+")'
_CALL = re.compile(r"CALL\s+(%s(?:\s*\.\s*%s)?)\s*\(" % (_NAME, _NAME), re.I)
# What the ODBC driver sends for the call escape {call l.p(...)}: the
# procedure's name as a function's in a SELECT, which PostgreSQL refuses for
# a procedure; in parentheses where the escape follows other text (a
# comment). A table function's TABLE(...) is not such a name.
_ESCAPE = re.compile(r"(\(\s*)?SELECT\s+\*\s+FROM\s+(?!TABLE\s*\()(%s(?:\s*\.\s*%s)?)\s*\("
                     % (_NAME, _NAME), re.I)


# The call escape of a procedure named without parentheses, {call l.p}: the
# ODBC driver sends only SELECT * FROM l.p, a table's query to PostgreSQL.
# Taken for the escape only from the driver (Channel.odbc): a client that is
# none (psql, a libpq program) means the table, and pays no look-up. Through
# the data source (UseDeclareFetch) a query of the user's own comes inside
# the driver's DECLARE ... CURSOR, never as this bare text; where the driver
# does send a user's query bare, a relation of the name wins (_lookup).
_BARE_ESCAPE = re.compile(r"SELECT\s+\*\s+FROM\s+(?!TABLE\b)(%s(?:\s*\.\s*%s)?)\s*;?\s*\Z" % (_NAME, _NAME), re.I)


# The first characters of a CALL and of the call escape's forms (_CALL,
# _ESCAPE, _BARE_ESCAPE) in either case: a statement that starts with any other
# character of ASCII is none of them.
_CALL_LEADS = leads(("CALL", "SELECT"), "(")
# The characters a blank or a comment starts with (rewrite.text._LEX).
_COMMENT_LEADS = frozenset("-/")


def _statement_start(sql, start):
    """Where the statement starts: past the blanks and comments in front."""
    lead = sql[start:start + 1]
    if lead and lead not in _COMMENT_LEADS and not lead.isspace():
        return start
    for pos, kind, _ in scan(sql, start):
        if kind not in ("ws", "comment"):
            return pos
    return len(sql)


def _escape_call(sql, m):
    """The CALL of the escape's form matched by m: the text up to the
    parenthesis that closes the arguments, which ends the statement (else
    None: a query of a function among other things)."""
    depth = 0
    for pos, kind, tok in scan(sql, m.end()):
        if tok == "(":
            depth += 1
        elif tok == ")":
            if depth == 0:
                rest = sql[pos + 1:].strip()
                if m.group(1):
                    if not rest.startswith(")"):
                        return None
                    rest = rest[1:].strip()
                if rest and rest != ";":
                    return None
                return "CALL %s(%s)" % (m.group(2), sql[m.end():pos])
            depth -= 1
    return None


def called_procedure(sql, odbc=False):
    """(the driver's statements before it, the procedure's name, the CALL to
    run in its place where the text is the driver's form of the call escape,
    else None, and whether that form names no arguments) of a text that is a
    CALL, else None. `odbc`: the text is the ODBC driver's."""
    start = savepoints_end(sql)
    at = _statement_start(sql, start)
    lead = sql[at:at + 1]
    if not lead or (lead not in _CALL_LEADS and lead.isascii()):
        return None
    m = _CALL.match(sql, at)
    if m:
        return sql[:start], m.group(1), None, False
    m = _ESCAPE.match(sql, at)
    call = _escape_call(sql, m) if m else None
    if call:
        return sql[:start], m.group(2), sql[:start] + sql[start:at] + call, False
    m = _BARE_ESCAPE.match(sql, at) if odbc else None
    if m:
        return sql[:start], m.group(1), "%s%sCALL %s()" % (sql[:start], sql[start:at], m.group(1)), True
    return None


def _starts_bare(sql):
    """Whether a text's statement, past the driver's own statements in
    front, starts with its first word (blanks before it at most)."""
    start = savepoints_end(sql)
    return not sql[start:_statement_start(sql, start)].strip()
