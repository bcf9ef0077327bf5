#!/usr/bin/python3
"""DB2 dialect front end of the AS/400 host stand-in.

Sits between the ODBC driver and PostgreSQL, passes the wire protocol through
unchanged and rewrites, in the SQL text of Query and Parse messages only, the
DB2 for i forms that PostgreSQL's grammar cannot take and that no function or
operator on the server can stand in for (CHAR(x, n) and INTEGER(x) are type
names to PostgreSQL, WITH NC isolation clauses, system naming LIB/FILE, ...).
Everything the server can do itself stays in devhost/sql. In the other
direction it words the server's refusals (SQLSTATE 42501) as the host does.

usage: db2dialect.py LISTEN_PORT UPSTREAM_PORT [--pidfile FILE]
"""
import collections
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
    # The alias makes ORDER BY nspname sort the names as they are returned. A
    # user lists the libraries it may use, as the catalog views show their objects.
    return _SCHEMA_LIST.sub(
        r"\1upper(nspname) AS nspname\2 nspname !~ '^pg_' AND has_schema_privilege(n.oid, 'USAGE') AND", code, count=1)


# --- SQL routines and triggers in the host's form ----------------------------

_NAME = r"[A-Za-z_#$@][\w#$@]*"
_QUALIFIED = r"(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)" % (_NAME, _NAME)
_ROUTINE = re.compile(r"^\s*CREATE\s+(?P<replace>OR\s+REPLACE\s+)?(?P<kind>PROCEDURE|FUNCTION)\s+%s\s*" % _QUALIFIED,
                      re.I)
_TYPE = r"(?:DOUBLE\s+PRECISION|CHAR(?:ACTER)?\s+VARYING|[A-Za-z_]\w*)(?:\s*\(\s*\d+\s*[KMG]?\s*(?:,\s*\d+\s*)?\))?"
# The clauses of CREATE PROCEDURE/FUNCTION ... LANGUAGE SQL, with what each
# means to PostgreSQL (None: nothing, the host's own business).
_ROUTINE_CLAUSES = [(re.compile(r"\s*(?:%s)" % c, re.I), what) for c, what in [
    (r"RETURNS\s+NULL\s+ON\s+NULL\s+INPUT", "strict"),
    (r"CALLED\s+ON\s+NULL\s+INPUT", None),
    (r"RETURNS\s+(?P<type>%s)" % _TYPE, "returns"),
    (r"LANGUAGE\s+SQL\b", None),
    (r"SPECIFIC\s+%s(?:\s*[./]\s*%s)?" % (_NAME, _NAME), None),
    (r"NOT\s+DETERMINISTIC\b", None),
    (r"DETERMINISTIC\b", "deterministic"),
    (r"NO\s+SQL\b|CONTAINS\s+SQL\b|READS\s+SQL\s+DATA\b", None),
    (r"MODIFIES\s+SQL\s+DATA\b", "modifies"),
    (r"(?:NO\s+)?EXTERNAL\s+ACTION\b", None),
    (r"NO\s+SCRATCHPAD\b|SCRATCHPAD(?:\s+\d+)?\b", None),
    (r"(?:NO\s+)?FINAL\s+CALL\b", None),
    (r"(?:ALLOW|DISALLOW)\s+PARALLEL\b", None),
    (r"(?:NO\s+)?DBINFO\b", None),
    (r"(?:DYNAMIC\s+)?RESULT\s+SETS?\s+\d+", None),
    (r"(?:NOT\s+)?FENCED\b", None),
    (r"INHERIT\s+SPECIAL\s+REGISTERS\b", None),
    (r"STATIC\s+DISPATCH\b", None),
    (r"COMMIT\s+ON\s+RETURN\s+(?:YES|NO)\b", None),
    (r"(?:OLD|NEW)\s+SAVEPOINT\s+LEVEL\b", None),
    (r"PROGRAM\s+TYPE\s+(?:SUB|MAIN)\b", None),
]]
_PLPGSQL_BODY = re.compile(r"(?:BEGIN|DECLARE)\b|#|<<", re.I)
_TRIGGER = re.compile(r"""^\s*CREATE\s+(?:OR\s+REPLACE\s+)?TRIGGER\s+%s\s+
    (?P<time>NO\s+CASCADE\s+BEFORE|BEFORE|AFTER|INSTEAD\s+OF)\s+(?P<event>INSERT|DELETE|UPDATE)
    (?:\s+OF\s+(?P<cols>%s(?:\s*,\s*%s)*))?
    \s+ON\s+(?P<table>%s(?:\s*[./]\s*%s)?)
    (?P<refs>\s+REFERENCING(?:\s+(?:(?:OLD|NEW)(?:\s+ROW|\s+TABLE)?|OLD_TABLE|NEW_TABLE)\s+(?:AS\s+)?%s)+)?
    \s+FOR\s+EACH\s+(?P<each>ROW|STATEMENT)
    (?:\s+MODE\s+(?P<mode>DB2ROW|DB2SQL))?\s*""" % (_QUALIFIED, _NAME, _NAME, _NAME, _NAME, _NAME), re.I | re.X)
_DROP_TRIGGER = re.compile(r"^\s*DROP\s+TRIGGER\s+%s\s*;?\s*$" % _QUALIFIED, re.I)


def _pg_types(text):
    text = re.sub(r"\bTIMESTMP\b", "timestamp", text, flags=re.I)
    text = re.sub(r"\b(?:DB)?CLOB\b(?:\s*\(\s*\d+\s*[KMG]?\s*\))?", "text", text, flags=re.I)
    text = re.sub(r"\bBLOB\b(?:\s*\(\s*\d+\s*[KMG]?\s*\))?", "bytea", text, flags=re.I)
    text = re.sub(r"\b(?:VAR)?GRAPHIC\b", "varchar", text, flags=re.I)
    return re.sub(r"\bDOUBLE\b(?!\s+PRECISION)", "double precision", text, flags=re.I)


def _pl_assignments(body):
    """SQL PL's assignment statement SET x = e is x := e in PL/pgSQL (only
    where a statement starts, so UPDATE ... SET stays)."""
    return re.sub(r"((?:^|;|\bBEGIN(?:\s+ATOMIC)?|\bTHEN|\bELSE|\bDO)\s*)SET\s+([A-Za-z_#$@][\w#$@.]*)\s*=",
                  r"\1\2 :=", body, flags=re.I)


def _is_comment(code, pos, kept):
    m = re.match(r"\s*\x00(\d+)\x00", code[pos:])
    if m and kept[int(m.group(1))].startswith(("/*", "--")):
        return m.end()
    return 0


def _dollar(text, sql):
    tag = "db2body"
    while "$%s$" % tag in sql:
        tag += "x"
    return "$%s$%s$%s$" % (tag, text, tag)


def _routine_parts(code, kept):
    """The heading of CREATE PROCEDURE/FUNCTION ... LANGUAGE SQL <body>: its
    match, the parameter list, the clauses found and where the body starts;
    None when the statement is no such routine."""
    m = _ROUTINE.match(code)
    if not m or not re.search(r"\bLANGUAGE\s+SQL\b", code, re.I) or re.search(r"\bAS\s*\x00", code, re.I):
        return None
    pos = m.end()
    parms = "()"
    if code[pos:pos + 1] == "(":
        close = _close_paren(code, pos)
        if close < 0:
            return None
        parms = code[pos:close + 1]
        pos = close + 1
    found = {}
    while True:
        skipped = _is_comment(code, pos, kept)
        if skipped:
            pos += skipped
            continue
        for clause, what in _ROUTINE_CLAUSES:
            c = clause.match(code, pos)
            if c:
                if what:
                    found[what] = c.groupdict().get("type") or True
                pos = c.end()
                break
        else:
            break
    return m, parms, found, pos


def _routine_body(code):
    """A routine's body as its statement ends: without the blanks around it
    and the statement's own semicolon."""
    return code.strip().rstrip(";").strip()


def _sql_routine(code, kept, sql, written):
    """CREATE PROCEDURE/FUNCTION ... LANGUAGE SQL <body> as PostgreSQL's
    CREATE ... LANGUAGE plpgsql|sql AS $$<body>$$. `written` is the statement
    before any rewriting (literals and comments hidden as in `code`), whose
    body the catalog gives back."""
    parts = _routine_parts(code, kept)
    if parts is None:
        return None
    m, parms, found, pos = parts
    body = _routine_body(code[pos:])
    # The host keeps the body as it was written, line ends and blanks
    # included; PostgreSQL keeps only the rewritten one.
    as_written = _routine_parts(written, kept)
    text = _restore(_routine_body(written[as_written[3]:]), kept) if as_written else _restore(body, kept)
    function = m.group("kind").upper() == "FUNCTION"
    if _PLPGSQL_BODY.match(body):
        language = "plpgsql"
        body = _pl_assignments(re.sub(r"^BEGIN\s+ATOMIC\b", "BEGIN", body, flags=re.I))
    elif function and re.match(r"RETURN\b", body, re.I):
        language, body = "plpgsql", "BEGIN\n" + body + ";\nEND"
    else:
        language = "sql"
    name = (m.group("lib") + "." if m.group("lib") else "") + m.group("name")
    out = "CREATE %s%s %s%s" % ("OR REPLACE " if m.group("replace") else "", m.group("kind").upper(), name,
                                 _restore(_pg_types(parms), kept))
    if function:
        if "returns" in found:
            out += " RETURNS " + _pg_types(found["returns"])
        out += " LANGUAGE " + language
        out += (" IMMUTABLE" if "deterministic" in found else " VOLATILE" if "modifies" in found else " STABLE")
        if "strict" in found:
            out += " STRICT"
    else:
        out += " LANGUAGE " + language
    create = out + " AS " + _dollar(_restore(body, kept), sql)
    # PostgreSQL keeps a parameter's type without its length (CHAR(500) is
    # bpchar), so the routine is made by a function that records the declared
    # sizes for the catalog, as the host's keeps them.
    declared = [_declared_type(p) for p in _split_parms(parms)]
    if function and "returns" in found:
        declared.append(_declared_type(found["returns"]))
    return "SELECT qsys.create_sql_routine(%s, %s, %s, %s, %s)" % (
        _dollar(create, sql + create), _sql_array([d[0] for d in declared], "text"),
        _sql_array([d[1] for d in declared], "integer"), _sql_array([d[2] for d in declared], "integer"),
        _dollar(text, sql + create))


# A DB2 data type as a routine's parameter or result declares it: the name,
# then a length or precision (with K, M or G for large objects) and a scale.
_DECLARED = re.compile(r"""\s*(?P<type>DOUBLE\s+PRECISION|CHAR(?:ACTER)?\s+VARYING|[A-Za-z_]\w*)
    (?:\s*\(\s*(?P<len>\d+)\s*(?P<unit>[KMG])?\s*(?:,\s*(?P<scale>\d+)\s*)?\))?(?![\w#$@])""", re.I | re.X)
_PARM = re.compile(r"\s*(?:(?:IN|OUT|INOUT)\s+)?%s\s+(?=[A-Za-z_])" % _NAME, re.I)
# Each type under its catalog name, with the length and scale the host takes
# when the declaration gives none (None: no length at all).
_DECLARED_NAMES = {
    "CHAR": ("CHAR", 1, None), "CHARACTER": ("CHAR", 1, None),
    "VARCHAR": ("VARCHAR", None, None), "CHAR VARYING": ("VARCHAR", None, None),
    "CHARACTER VARYING": ("VARCHAR", None, None),
    "DECIMAL": ("DECIMAL", 5, 0), "DEC": ("DECIMAL", 5, 0), "NUMERIC": ("NUMERIC", 5, 0),
    "GRAPHIC": ("GRAPHIC", 1, None), "VARGRAPHIC": ("VARGRAPHIC", None, None),
    "CLOB": ("CLOB", 1048576, None), "DBCLOB": ("DBCLOB", 1048576, None), "BLOB": ("BLOB", 1048576, None),
    "INT": ("INTEGER", None, None), "TIMESTAMP": ("TIMESTMP", None, None),
    "FLOAT": ("DOUBLE", None, None), "DOUBLE PRECISION": ("DOUBLE", None, None),
}
_UNITS = {"K": 1024, "M": 1024 * 1024, "G": 1024 * 1024 * 1024}


def _split_parms(parms):
    """The declarations of a parameter list "(a, b)", split at its own commas."""
    inner = parms.strip()[1:-1]
    out, depth, start = [], 0, 0
    for i, ch in enumerate(inner):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            out.append(inner[start:i])
            start = i + 1
    if inner.strip():
        out.append(inner[start:])
    return out


def _declared_type(text):
    """(type, length or precision, scale) of a parameter declaration
    "[IN|OUT|INOUT] name type ..." or of a bare type; (None, None, None) when
    the type is not understood."""
    text = re.sub(r"\x00\d+\x00", " ", text)
    p = _PARM.match(text)
    d = _DECLARED.match(text, p.end() if p else 0)
    if not d or d.group("type").upper() == "TABLE":
        return None, None, None
    name = re.sub(r"\s+", " ", d.group("type")).upper()
    kind, length, scale = _DECLARED_NAMES.get(name, (name, None, None))
    if d.group("len"):
        length = int(d.group("len")) * _UNITS.get((d.group("unit") or "").upper(), 1)
        if d.group("scale"):
            scale = int(d.group("scale"))
    return kind, length, scale


def _sql_array(values, kind):
    return "ARRAY[%s]::%s[]" % (", ".join("NULL" if v is None else "'%s'" % v.replace("'", "''")
                                          if isinstance(v, str) else str(int(v)) for v in values), kind)


def _sql_trigger(code, kept, sql):
    """CREATE TRIGGER in the host's form as a call of qsys.create_sql_trigger."""
    m = _TRIGGER.match(code)
    if not m:
        return None
    pos = m.end()
    # A trigger rebuilt from the catalog names its condition in a comment first.
    while _is_comment(code, pos, kept):
        pos += _is_comment(code, pos, kept)
    when = ""
    w = re.match(r"\s*WHEN\s*(?=\()", code[pos:], re.I)
    if w:
        open_at = pos + w.end()
        close = _close_paren(code, open_at)
        if close < 0:
            return None
        when = code[open_at:close + 1]
        pos = close + 1
    while _is_comment(code, pos, kept):
        pos += _is_comment(code, pos, kept)
    body = code[pos:].strip()
    if not body or re.match(r"EXECUTE\s+(?:FUNCTION|PROCEDURE)\b", body, re.I):
        return None
    aliases = ""
    tables = ""
    # The host's catalog keeps the REFERENCING names and the condition and
    # action as written: old row, new row, old table, new table.
    names = {}
    condition = when
    row_names = {}
    for side, kind, alias in _references(m.group("refs") or ""):
        if kind == "TABLE":
            names[side + " TABLE"] = alias
            tables += " %s TABLE AS %s" % (side, alias)
        else:
            names[side + " ROW"] = alias
            row_names[alias.upper()] = side
            # A row named after its own side needs no alias. The row is named
            # through the name the trigger function gives it where no DB2 name
            # can reach (see qsys.create_sql_trigger), so that neither
            # REFERENCING OLD AS NEW NEW AS OLD nor a name equal to the
            # trigger's or the table's resolves one name through another.
            if alias.upper() != side:
                aliases += '  %s ALIAS FOR "%s row";\n' % (alias, side.lower())
    if row_names:
        # Both names at once, so that one row's name never turns into the other's.
        when = re.sub(r"(?<![\w#$@.])(%s)(?=\s*\.)" % "|".join(re.escape(a) for a in row_names),
                      lambda r: row_names[r.group(1).upper()], when, flags=re.I)
    time = "BEFORE" if m.group("time").upper().endswith("BEFORE") else m.group("time").upper()
    head = "%s %s" % (time, m.group("event").upper())
    if m.group("cols"):
        head += " OF " + re.sub(r"\s+", " ", m.group("cols"))
    head += " ON " + re.sub(r"\s*/\s*", ".", m.group("table"))
    if tables:
        head += " REFERENCING" + tables
    head += " FOR EACH " + m.group("each").upper()
    if when:
        head += " WHEN " + when
    lib = m.group("lib") or re.match(r"(?:(%s)\s*[./])?" % _NAME, m.group("table")).group(1)
    # Without MODE the host runs an AFTER trigger in DB2SQL mode, any other in DB2ROW.
    mode = (m.group("mode") or ("DB2SQL" if time == "AFTER" else "DB2ROW")).upper()
    refs = _sql_array([names.get(k) for k in ("OLD ROW", "NEW ROW", "OLD TABLE", "NEW TABLE")], "text")
    statement = _restore(body, kept).strip().rstrip(";").strip()
    return "SELECT qsys.create_sql_trigger(%s, '%s', %s, %s, %s, '%s', %s, %s, %s)" % (
        "'%s'" % lib if lib else "NULL", m.group("name"), _dollar(_restore(head, kept), sql),
        "'DECLARE\n%s'" % aliases if aliases else "NULL", _dollar(_restore(_pl_assignments(body), kept), sql),
        mode, refs, _dollar(_restore(condition, kept), sql) if condition else "NULL", _dollar(statement, sql))


# One entry of a REFERENCING clause: OLD|NEW [ROW|TABLE] [AS] name, or
# OLD_TABLE|NEW_TABLE [AS] name. Whole words only: a name such as NEWROW or
# OLDNEW holds the words without being them.
_REFERENCE = re.compile(r"""\s*(?:(?P<side>OLD|NEW)(?:\s+(?P<kind>ROW|TABLE))?|(?P<both>OLD_TABLE|NEW_TABLE))
                            \s+(?:AS\s+)?(?P<alias>%s)(?![\w#$@])""" % _NAME, re.I | re.X)


def _references(refs):
    """The entries of a REFERENCING clause as (OLD|NEW, ROW|TABLE, name)."""
    refs = re.sub(r"^\s*REFERENCING\b", "", refs, flags=re.I)
    out = []
    pos = 0
    while pos < len(refs) and refs[pos:].strip():
        r = _REFERENCE.match(refs, pos)
        if not r:
            raise ValueError("REFERENCING clause not understood: " + refs[pos:])
        if r.group("both"):
            side, kind = r.group("both")[:3].upper(), "TABLE"
        else:
            side, kind = r.group("side").upper(), (r.group("kind") or "ROW").upper()
        out.append((side, kind, r.group("alias")))
        pos = r.end()
    return out


# CREATE [UNIQUE] INDEX l.i ON l.f: PostgreSQL keeps an index in its table's
# schema and takes no library before the index's name.
_CREATE_INDEX = re.compile(r"""^(\s*CREATE\s+(?:UNIQUE\s+(?:WHERE\s+NOT\s+NULL\s+)?)?(?:ENCODED\s+VECTOR\s+)?INDEX\s+)
    (?P<lib>%s)\s*[./]\s*(?P<name>%s)\s+ON\s+(?:(?P<tlib>%s)\s*[./]\s*)?(?P<table>%s)""" % (_NAME, _NAME, _NAME, _NAME),
                           re.I | re.X)


def _create_index(code):
    """The index made in its table's library under its own name; an index
    named into another library than its table's is refused in the host's
    words, as this host cannot keep it there."""
    m = _CREATE_INDEX.match(code)
    if not m:
        return None
    if m.group("tlib") and m.group("tlib").upper() != m.group("lib").upper():
        return _host_error_call("42601", "SQL0104 Token %s was not valid. Valid tokens: ON. This host keeps an index "
                                "in the library of its table %s/%s." % (m.group("lib").upper(), m.group("tlib").upper(),
                                                                        m.group("table").upper()))
    return "%s%s ON %s%s%s" % (m.group(1), m.group("name"), m.group("tlib") + "." if m.group("tlib") else "",
                               m.group("table"), code[m.end():])


# REFERENCING with a delimited name ("n"): this host takes only ordinary
# identifiers there, as its catalog keeps the names in upper case.
_QUOTED_REFERENCE = re.compile(r"""^\s*CREATE\s+(?:OR\s+REPLACE\s+)?TRIGGER\b.*?\bREFERENCING\b
    (?:\s+(?:(?:OLD|NEW)(?:\s+ROW|\s+TABLE)?|OLD_TABLE|NEW_TABLE)\s+(?:AS\s+)?%s)*
    \s+(?:(?:OLD|NEW)(?:\s+ROW|\s+TABLE)?|OLD_TABLE|NEW_TABLE)\s+(?:AS\s+)?(?P<quoted>\x00\d+\x00)""" % _NAME,
                               re.I | re.X | re.S)


def _quoted_reference(code, kept):
    m = _QUOTED_REFERENCE.match(code)
    if not m:
        return None
    return _host_error_call("42601", "SQL0104 Token %s was not valid. Valid tokens: an ordinary identifier. This "
                            "host takes REFERENCING names undelimited." % _restore(m.group("quoted"), kept))


def _host_error_call(state, message):
    """A statement that fails with the host's message."""
    return "SELECT qsys.host_error('%s', '%s')" % (state, message.replace("'", "''"))


def _drop_trigger(code):
    m = _DROP_TRIGGER.match(code)
    if not m:
        return None
    return "SELECT qsys.drop_trigger(%s, '%s')" % ("'%s'" % m.group("lib") if m.group("lib") else "NULL",
                                                   m.group("name"))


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
    code = re.sub(r"\b(FROM|JOIN|INTO|UPDATE|TABLE|CALL|PROCEDURE|FUNCTION|VIEW|TRIGGER|INDEX)(\s+)([A-Za-z_#$@][\w#$@]*)/([A-Za-z_#$@][\w#$@]*)",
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
    # SQL routines and triggers: whole statements of their own.
    prefix = _SAVEPOINTS.match(code).end()
    statement = _sql_routine(code[prefix:], kept, sql, original[_SAVEPOINTS.match(original).end():])
    if statement is None:
        statement = _sql_trigger(code[prefix:], kept, sql)
    if statement is not None:
        return _restore(code[:prefix], kept) + statement
    for other in (_drop_trigger, _create_index, lambda c: _quoted_reference(c, kept)):
        statement = other(code[prefix:])
        if statement is not None:
            return _restore(code[:prefix], kept) + _restore(statement, kept)
    if code == original:
        return sql
    return _restore(code, kept)


# --- refusals in the host's words -----------------------------------------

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


_MISSING_RELATION = re.compile(r'relation "(?P<name>[^"]+)" does not exist$')
_MISSING_SCHEMA = re.compile(r'schema "(?P<name>[^"]+)" does not exist$')
_UNTERMINATED = re.compile(r'unterminated quoted string at or near "(?P<text>.*)"$', re.S)
_SYNTAX = re.compile(r'syntax error at or near "(?P<token>.*)"$', re.S)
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


def host_words(state, message, sql="", written=""):
    """(SQLSTATE, message) of an error of PostgreSQL's as DB2 for i answers
    it, or None where it has no host form here. `sql` is the statement as the
    server got it, `written` as the client sent it (QTEMP.X is X to the
    server)."""
    if state == "42501":
        return state, host_refusal(message, sql)
    if state == "42P01":
        m = _MISSING_RELATION.match(message)
        if m:
            lib, _, name = m.group("name").rpartition(".")
            lib = _host_name(lib) if lib else _named_library(name, written or sql)
            return "42704", "SQL0204 %s in %s type *FILE not found." % (_host_name(name), lib)
    if state == "3F000":
        m = _MISSING_SCHEMA.match(message)
        if m:
            return "42704", "SQL0204 %s in QSYS type *LIB not found." % _host_name(m.group("name"))
    if state == "42601":
        m = _UNTERMINATED.match(message)
        if m:
            return "42603", "SQL0010 String constant beginning %s not delimited." % _DRIVER_FETCH.sub("", m.group("text"))
        m = _SYNTAX.match(message)
        if m:
            token = _DRIVER_FETCH.sub("", m.group("token"))
            # The driver's ";" before its fetch is where the statement ended.
            if token == ";" and _DRIVER_FETCH.search(sql):
                token = ""
            return state, "SQL0104 Token %s was not valid." % (token if token else "<END-OF-STATEMENT>")
        if message == "syntax error at end of input":
            return state, "SQL0104 Token <END-OF-STATEMENT> was not valid."
    return None


def _host_error(body, sql, written=""):
    """An ErrorResponse body with the message in the host's words where the
    host words it (host_words)."""
    fields = [f for f in body.split(b"\x00") if f]
    state = next((f[1:].decode("ascii", "replace") for f in fields if f[:1] == b"C"), "")
    message = next((f[1:].decode("utf-8", "surrogateescape") for f in fields if f[:1] == b"M"), "")
    if _HOST_MESSAGE.match(message):
        return body
    words = host_words(state, message, sql, written)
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


# --- wire protocol --------------------------------------------------------

def _recv_exact(sock, n):
    buf = bytearray()
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            raise EOFError
        buf += chunk
    return bytes(buf)


# --- optimizer debug messages ---------------------------------------------

# A query, also as psqlodbc declares a cursor for it (UseDeclareFetch).
_QUERY = re.compile(r"""\s*(?:DECLARE\s+(?:"[^"]*"|\S+)\s+(?:BINARY\s+)?(?:(?:NO\s+)?SCROLL\s+)?CURSOR\s+
                        (?:WITH(?:OUT)?\s+HOLD\s+)?FOR\s+)?(?=(?:SELECT|WITH|VALUES)\b)""", re.I | re.X)
_DEBUG_WORDS = re.compile(r"MESSAGES_DEBUG|STRDBG", re.I)


# psqlodbc runs a statement of a transaction behind savepoint statements of
# its own, in the same text.
# psqlodbc runs a statement of a transaction behind statements of its own
# (BEGIN, savepoints) in the same text.
_SAVEPOINTS = re.compile(r"""^(?:\s*(?:(?:SAVEPOINT|RELEASE(?:\s+SAVEPOINT)?|ROLLBACK\s+TO(?:\s+SAVEPOINT)?)\s+[\w$]+
                                  |BEGIN(?:\s+(?:WORK|TRANSACTION))?)\s*;)*""", re.I | re.X)


def debug_query(sql):
    """The query a text runs (without a cursor declaration or the statements
    around it), or None."""
    code, kept = _protect(sql)
    m = _QUERY.match(code, _SAVEPOINTS.match(code).end())
    if not m:
        return None
    return _restore(code[m.end():].split(";")[0], kept)


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body


# The call goes through the extended protocol under a statement and portal name of
# its own. A simple Query message (or a Parse of the unnamed statement) would drop
# the client's unnamed prepared statement, which psqlodbc prepares in one request
# (Parse, Describe, Sync) and binds and executes in the next: "unnamed prepared
# statement does not exist".
_DEBUG_NAME = b"omb_optimizer_debug\x00"


def _debug_call(call):
    return (_message(b"C", b"S" + _DEBUG_NAME)                       # a left-over statement of that name
            + _message(b"P", _DEBUG_NAME + call + b"\x00" + struct.pack("!h", 0))
            + _message(b"B", _DEBUG_NAME + _DEBUG_NAME + struct.pack("!hhh", 0, 0, 0))
            + _message(b"E", _DEBUG_NAME + struct.pack("!I", 0))
            + _message(b"C", b"P" + _DEBUG_NAME)
            + _message(b"C", b"S" + _DEBUG_NAME)
            + _message(b"S", b""))


class Channel:
    """One client connection. After each request (a simple query or an
    extended-protocol Sync) that ran a query, a connection that has spoken of
    message debug gets qsys.optimizer_debug(query) run on its backend, as the
    optimizer writes its messages into the job log; the client never sees the
    answer to that call. The server answers requests in order, so a queue of
    'drop this answer' flags, one per request, sorts the answers out."""

    def __init__(self):
        self.lock = threading.Lock()
        self.answers = collections.deque()
        self.watching = False
        self.pending = None
        self.last_sql = ""
        self.last_written = ""

    def sql_seen(self, sql, written=""):
        # The last statement sent, where a refusal finds the library of the
        # object it names (as written: QTEMP.X goes to the server as X).
        self.last_sql = sql
        self.last_written = written
        if not self.watching and _DEBUG_WORDS.search(sql):
            self.watching = True
        if self.watching:
            query = debug_query(sql)
            if query is not None:
                self.pending = query

    def request_starts(self):
        """Before a Query or Sync message goes out: its answer is the client's."""
        with self.lock:
            self.answers.append(False)

    def request_sent(self, server):
        """After a Query or Sync message, the end of a request."""
        if self.pending is None:
            return
        query, self.pending = self.pending, None
        call = ("SELECT qsys.optimizer_debug('%s')" % query.replace("'", "''")).encode("utf-8", "surrogateescape")
        with self.lock:
            self.answers.append(True)
        server.sendall(_debug_call(call))

    def dropping(self):
        with self.lock:
            return bool(self.answers) and self.answers[0]

    def answered(self):
        with self.lock:
            if self.answers:
                self.answers.popleft()


def _rewrite_message(kind, body, channel=None):
    if kind == b"Q":
        sql = body[:-1].decode("utf-8", "surrogateescape")
        new_sql = rewrite(sql)
        if channel:
            channel.sql_seen(new_sql, sql)
        return new_sql.encode("utf-8", "surrogateescape") + b"\x00"
    if kind == b"P":
        name_end = body.index(b"\x00")
        sql_end = body.index(b"\x00", name_end + 1)
        sql = body[name_end + 1:sql_end].decode("utf-8", "surrogateescape")
        new_sql = rewrite(sql)
        if channel:
            channel.sql_seen(new_sql, sql)
        return body[:name_end + 1] + new_sql.encode("utf-8", "surrogateescape") + body[sql_end:]
    return body


def _client_to_server(client, server, channel):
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
                    body = _rewrite_message(kind, body, channel)
                except Exception:  # a text we cannot read goes to the server as it came
                    pass
            if kind in (b"Q", b"S"):
                channel.request_starts()
            server.sendall(kind + struct.pack("!I", len(body) + 4) + body)
            if kind in (b"Q", b"S"):
                channel.request_sent(server)
    except (EOFError, OSError):
        pass
    finally:
        for s in (server, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _server_to_client(server, client, channel):
    buf = bytearray()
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
                drop = channel.dropping()
                if not drop and kind == b"E":
                    body = _host_error(bytes(buf[pos + 5:pos + 1 + length]), channel.last_sql, channel.last_written)
                    out += kind + struct.pack("!I", len(body) + 4) + body
                elif not drop:
                    out += buf[pos:pos + 1 + length]
                if kind == b"Z":
                    channel.answered()
                pos += 1 + length
            del buf[:pos]
            if out:
                client.sendall(out)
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
    channel = Channel()
    back = threading.Thread(target=_server_to_client, args=(server, client, channel), daemon=True)
    back.start()
    _client_to_server(client, server, channel)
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
