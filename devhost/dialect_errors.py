"""Errors of PostgreSQL's as DB2 for i words them."""
import re

from dialect_text import _protect


# PostgreSQL's object kinds as the host's object types, for SQL0551.
_OBJECT_TYPES = {"schema": "LIB", "table": "FILE", "view": "FILE", "materialized view": "FILE",
                 "sequence": "FILE", "foreign table": "FILE", "relation": "FILE", "function": "SRVPGM",
                 "procedure": "PGM", "routine": "PGM", "type": "SQLUDT"}
_DENIED = re.compile(r'(?:permission denied for|must be owner of) (?:column "[^"]*" of )?(?P<kind>%s) "?(?P<name>[^"]+?)"?$'
                     % "|".join(sorted(_OBJECT_TYPES, key=len, reverse=True)))
_HOST_MESSAGE = re.compile(r"[A-Z]{3}[0-9A-F]{4}\b")


def host_refusal(message, sql=""):
    """A refusal of PostgreSQL's (SQLSTATE 42501) as DB2 for i words it:
    SQL0551 with the object's library and type, SQL0552 for a right that no
    object carries. The library of a file or routine is the one the statement
    names it with, else *LIBL; a library's own is QSYS. Messages of the
    stand-in's own (already a host message) stay as they are."""
    if _HOST_MESSAGE.match(message):
        return message
    m = _DENIED.match(message)
    if not m:
        what = re.sub(r"^permission denied to ", "", re.sub(r"^permission denied for ", "use ", message))
        return "SQL0552 Not authorized to %s." % what.rstrip(".")
    name, kind = m.group("name"), _OBJECT_TYPES[m.group("kind")]
    if kind == "LIB":
        lib = "QSYS"
    else:
        code = _protect(sql)[0]
        q = re.search(r'(?<![\w#$@.])([A-Za-z_#$@][\w#$@]*)\s*\.\s*%s(?![\w#$@])' % re.escape(name), code, re.I)
        lib = q.group(1).upper() if q else "*LIBL"
    return "SQL0551 Not authorized to object %s in %s type *%s." % (name.upper(), lib, kind)


_UNTERMINATED = re.compile(r'unterminated quoted string at or near "(?P<text>.*)"$', re.S)
_SYNTAX = re.compile(r'(?:syntax error|trailing junk after numeric literal) at or near "(?P<token>.*)"$', re.S)
# What the ODBC driver adds to a query it reads through a cursor, which a text
# quoted back from the statement leaves out.
_DRIVER_FETCH = re.compile(r';\s*fetch\s+\d+\s+in\s+"SQL_CUR\w*"\s*$', re.I)


def _host_name(name):
    """A name as the host's messages give it: an ordinary identifier (lower
    case here) in upper case, a delimited one as it is."""
    return name.upper() if name == name.lower() else name


def _named_library(name, sql):
    """The library a statement names an object with (QTEMP.T24, L/F), else *LIBL."""
    code = _protect(sql)[0]
    q = re.search(r'(?<![\w#$@.])([A-Za-z_#$@][\w#$@]*)\s*[./]\s*%s(?![\w#$@])' % re.escape(name), code, re.I)
    return q.group(1).upper() if q else "*LIBL"


def _syntax(m, e):
    token = _DRIVER_FETCH.sub("", m.group("token"))
    # The driver's ";" before its fetch is where the statement ended.
    if token == ";" and _DRIVER_FETCH.search(e["sql"]):
        token = ""
    return "SQL0104 Token %s was not valid." % (token if token else "<END-OF-STATEMENT>")


def _unterminated(m, e):
    return "SQL0010 String constant beginning %s not delimited." % _DRIVER_FETCH.sub("", m.group("text"))


def _correlation(m, e):
    """The column a qualifier the statement does not have names, where the
    error's position points at it."""
    column = "*N"
    if e["position"]:
        q = re.match(r'\s*(?:"(?:[^"]|"")*"|[\w#$@]+)\s*\.\s*("(?:[^"]|"")*"|[\w#$@]+)', e["sql"][e["position"] - 1:])
        if q:
            column = q.group(1).strip('"') if q.group(1).startswith('"') else q.group(1).upper()
    return "SQL0206 Column or global variable %s not found." % column


# Every error of PostgreSQL's that the host words otherwise, in one table:
# PostgreSQL's SQLSTATE, its message (where one SQLSTATE covers several host
# messages), then the host's SQLSTATE, message and native error (SQLCODE).
# In a message, {name} and {column} are the names the error gives (in the
# host's case), {lib} the library the error or else the statement names the
# object with (*LIBL without one), {schema} the library of the error's table
# and {constraint} its constraint. A row whose message is None keeps
# PostgreSQL's words (no host message fits). The native error is what the host
# returns; psqlodbc reports its own, so it is documentation here.
ERRORS = [
    # Rights (SQL0551/SQL0552, see host_refusal).
    ("42501", None, "42501", lambda m, e: host_refusal(e["message"], e["sql"]), -551),
    # Objects that do not exist.
    ("42P01", r'relation "(?:(?P<lib>[^".]+)\.)?(?P<name>[^"]+)" does not exist$', "42704",
     "SQL0204 {name} in {lib} type *FILE not found.", -204),
    ("42P01", r'(?:table|view|materialized view|sequence|foreign table) "(?P<name>[^"]+)" does not exist$', "42704",
     "SQL0204 {name} in {lib} type *FILE not found.", -204),
    ("42704", r'index "(?P<name>[^"]+)" does not exist$', "42704", "SQL0204 {name} in {lib} type *FILE not found.",
     -204),
    ("42704", r'type "(?:(?P<lib>[^".]+)\.)?(?P<name>[^"]+)" does not exist$', "42704",
     "SQL0204 {name} in {lib} type *SQLUDT not found.", -204),
    ("3F000", r'schema "(?P<name>[^"]+)" does not exist$', "42704", "SQL0204 {name} in QSYS type *LIB not found.",
     -204),
    ("42883", r'(?:function|procedure) (?:(?P<lib>[^".(]+)\.)?(?P<name>[^.(]+)\(.*\) does not exist$', "42704",
     "SQL0204 {name} in {lib} type *N not found.", -204),
    ("42703", r'column "?(?:[^".]+\.)?(?P<column>[^".]+)"? (?:of relation "[^"]+" )?does not exist$', "42703",
     "SQL0206 Column or global variable {column} not found.", -206),
    # A qualifier (a correlation name) that the statement's FROM does not hold.
    ("42P01", r'(?:missing FROM-clause entry|invalid reference to FROM-clause entry) for table', "42703",
     _correlation, -206),
    # Objects that exist already.
    ("42P07", r'relation "(?P<name>[^"]+)" already exists$', "42710",
     "SQL0601 {name} in {lib} type *FILE already exists.", -601),
    ("42P06", r'schema "(?P<name>[^"]+)" already exists$', "42710", "SQL0601 {name} in QSYS type *LIB already exists.",
     -601),
    ("42723", r'(?:function|procedure) "?(?P<name>[^"(]+)"? already exists', "42723",
     "SQL0454 Routine {name} in {lib} already exists.", -454),
    # Constraints.
    ("23505", None, "23505", "SQL0803 Duplicate key value specified.", -803),
    ("23503", r'update or delete on table', "23504", "SQL0532 Delete prevented by referential constraint {constraint} "
     "in {schema}.", -532),
    ("23503", None, "23503", "SQL0530 Operation not allowed by referential constraint {constraint} in {schema}.", -530),
    ("23502", None, "23502", "SQL0407 Null values not allowed in column or variable {column}.", -407),
    ("23514", None, "23513", "SQL0545 INSERT, UPDATE, or MERGE not allowed by CHECK constraint.", -545),
    # Values.
    ("22001", None, "22001", "SQL0404 Value for column or variable *N too long.", -404),
    ("22012", None, "22012", "SQL0802 Data conversion or data mapping error.", -802),
    ("22003", r'numeric field overflow', "22003", "SQL0406 Conversion error on assignment to column *N.", -406),
    ("22003", None, "22003", "SQL0802 Data conversion or data mapping error.", -802),
    ("22P02", None, "22018", "SQL0420 Character in CAST argument not valid.", -420),
    ("22007", None, "22007", "SQL0181 Value in date, time, or timestamp string not valid.", -181),
    ("22008", r'date/time field value out of range|(?:date|timestamp|time) out of range', "22007",
     "SQL0181 Value in date, time, or timestamp string not valid.", -181),
    # FETCH FIRST -1 ROWS: the host's parser takes no sign there.
    ("2201W", None, "42601", "SQL0104 Token - was not valid.", -104),
    # The host takes CHR(0); this host's strings cannot hold a NUL.
    ("54000", r'null character not permitted', "22023", "SQL0171 Argument 1 of function CHR not valid.", -171),
    # Texts the host's parser refuses.
    ("42601", _UNTERMINATED.pattern, "42603", _unterminated, -10),
    ("42601", _SYNTAX.pattern, "42601", _syntax, -104),
    ("42601", r'syntax error at end of input$', "42601", "SQL0104 Token <END-OF-STATEMENT> was not valid.", -104),
]
_ERRORS = [(state, re.compile(pattern, re.S) if pattern else None, host_state, text, native)
           for state, pattern, host_state, text, native in ERRORS]


def host_words(state, message, sql="", written="", fields=None):
    """(SQLSTATE, message) of an error of PostgreSQL's as DB2 for i answers
    it, or None where it has no host form here. `sql` is the statement as the
    server got it, `written` as the client sent it (QTEMP.X is X to the
    server); `fields` the error's other fields by their code (s schema, t
    table, c column, n constraint, P position)."""
    fields = fields or {}
    for pg_state, pattern, host_state, text, _native in _ERRORS:
        if pg_state != state:
            continue
        m = pattern.match(message) if pattern else re.match("", message)
        if not m:
            continue
        if text is None:
            return None
        position = fields.get("P", "")
        e = {"message": message, "sql": sql, "position": int(position) if position.isdigit() else 0}
        if callable(text):
            return host_state, text(m, e)
        groups = m.groupdict()
        values = {k: _host_name(v) for k, v in groups.items() if v}
        name = groups.get("name") or ""
        if groups.get("lib"):
            values["lib"] = _host_name(groups["lib"])
        else:
            values["lib"] = _named_library(name, written or sql) if name else "*LIBL"
        values.setdefault("column", _host_name(fields.get("c", "*N")))
        values["schema"] = _host_name(fields["s"]) if fields.get("s") else values["lib"]
        values["constraint"] = _host_name(fields.get("n", "*N"))
        return host_state, text.format(**values)
    return None


def _host_error(body, sql, written=""):
    """An ErrorResponse body with the message in the host's words where the
    host words it (host_words)."""
    fields = [f for f in body.split(b"\x00") if f]
    named = {f[:1].decode("ascii", "replace"): f[1:].decode("utf-8", "surrogateescape") for f in fields}
    state, message = named.get("C", ""), named.get("M", "")
    if _HOST_MESSAGE.match(message):
        return body
    words = host_words(state, message, sql, written, named)
    if words is None:
        return body
    out = []
    for f in fields:
        if f[:1] == b"C":
            f = b"C" + words[0].encode("ascii")
        elif f[:1] == b"M":
            f = b"M" + words[1].encode("utf-8", "surrogateescape")
        out.append(f)
    return b"\x00".join(out) + b"\x00\x00"

