"""SQL routines and triggers in the host's form, made PostgreSQL's."""
import re

from rewrite.text import (_NAME, _PLACEHOLDER, _QUALIFIED, _close_paren, _dollar, _host_error_call, _is_comment,
                          _restore, _split_top, _sql_array, bare_names, restore_written)
from frontend.resultsets import procedure_mark
from rewrite.sqlpl.fitting import NONE as NOT_FITTED, Fitting, declared_pg_type
from rewrite.sqlpl.translate import COLUMN_FIRST, SqlPlError, is_sql_pl, pl_body, pl_statements, tokens, with_recursive
from rewrite.sqlpl.read import STATEMENT_CLOCK_CALL
from rewrite.sqlpl.words import BODY_WORDS
from values.types import pg_types as _pg_types
from rewrite.variables import variable_reads, variables_named

# A routine's name and library, each a name or a delimited name (hidden as
# \x00n\x00 while the statement is read); the name ends where its
# parameters or clauses begin.
_ROUTINE_NAME = r"(?:%s|\x00\d+\x00)" % _NAME
_ROUTINE = re.compile(r"""^\s*CREATE\s+(?P<replace>OR\s+REPLACE\s+)?(?P<kind>PROCEDURE|FUNCTION)\s+
    (?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)(?![\w#$@.\x00])\s*""" % (_ROUTINE_NAME, _ROUTINE_NAME), re.I | re.X)
# A type as the rewriting leaves it: a built-in type the front end names by its
# schema (pg_catalog.date, pg_catalog.time(0), sysibm.clob) is one too.
_TYPE = (r"(?:(?:pg_catalog|sysibm)\s*\.\s*)?(?:DOUBLE\s+PRECISION|CHAR(?:ACTER)?\s+VARYING|[A-Za-z_]\w*)"
         r"(?:\s*\(\s*\d+\s*[KMG]?\s*(?:,\s*\d+\s*)?\))?")
# The clauses of CREATE PROCEDURE/FUNCTION ... LANGUAGE SQL, with what each
# means to PostgreSQL (None: nothing, the host's own business).
_ROUTINE_CLAUSES = [(re.compile(r"\s*(?:%s)" % c, re.I), what) for c, what in [
    (r"RETURNS\s+NULL\s+ON\s+NULL\s+INPUT", "strict"),
    (r"RETURNS\s+TABLE\s*(?=\()", "table"),
    (r"CALLED\s+ON\s+NULL\s+INPUT", None),
    (r"RETURNS\s+(?P<type>%s)" % _TYPE, "returns"),
    (r"LANGUAGE\s+SQL\b", None),
    (r"SPECIFIC\s+%s(?:\s*[./]\s*%s)?" % (_NAME, _NAME), None),
    (r"NOT\s+DETERMINISTIC\b", None),
    (r"DETERMINISTIC\b", "deterministic"),
    (r"(?P<access>NO\s+SQL|CONTAINS\s+SQL|READS\s+SQL\s+DATA)\b", "access"),
    (r"(?P<access>MODIFIES)\s+SQL\s+DATA\b", "modifies"),
    (r"(?:NO\s+)?EXTERNAL\s+ACTION\b", None),
    (r"NO\s+SCRATCHPAD\b|SCRATCHPAD(?:\s+\d+)?\b", None),
    (r"(?:NO\s+)?FINAL\s+CALL\b", None),
    (r"(?:ALLOW|DISALLOW)\s+PARALLEL\b", None),
    (r"(?:NO\s+)?DBINFO\b", None),
    (r"(?:DYNAMIC\s+)?RESULT\s+SETS?\s+(?P<result_sets>\d+)", "result_sets"),
    (r"(?:NOT\s+)?FENCED\b", None),
    (r"INHERIT\s+SPECIAL\s+REGISTERS\b", None),
    (r"STATIC\s+DISPATCH\b", None),
    (r"COMMIT\s+ON\s+RETURN\s+(?:YES|NO)\b", None),
    (r"(?:OLD|NEW)\s+SAVEPOINT\s+LEVEL\b", None),
    (r"PROGRAM\s+TYPE\s+(?:SUB|MAIN)\b", None),
    (r"(?:NOT\s+)?SECURED\b", None),
    (r"CARDINALITY\s+\d+\b", None),
]]
_PLPGSQL_BODY = re.compile(r"DECLARE\b(?!\s+GLOBAL\s+TEMPORARY\b)|#|<<", re.I)
# The words an SQL routine body starts with (or a label "l:"): without
# LANGUAGE SQL, a body that starts with one of them is the host's SQL routine
# all the same, as LANGUAGE SQL is the default for an SQL body.
_BODY_START = re.compile(r"(?:%s)(?![\w#$@])|%s\s*:(?!=)" % ("|".join(BODY_WORDS), _NAME), re.I)
# SET OPTION of a routine: the options this host takes, with the values it
# takes (None: any), and why it takes no other. Only USRPRF changes anything
# here: a routine runs with its owner's rights (USRPRF *NAMING under SQL
# naming), and with its caller's where it says USRPRF = *USER; it runs in its
# caller's transaction (COMMIT), with SQL naming and ISO dates, which the
# values taken name.
_OPTION_VALUE = r"\*?[\w#$@./]+|\x00\d+\x00"
_SET_OPTION = re.compile(r"\s*SET\s+OPTION\s+", re.I)
_OPTION = re.compile(r"\s*(?P<name>%s)\s*=\s*(?P<value>%s)" % (_NAME, _OPTION_VALUE))
_COMMA = re.compile(r"\s*,")
_OPTIONS = {
    "COMMIT": (None, ""), "DBGVIEW": (None, ""), "TGTRLS": (None, ""), "OUTPUT": (None, ""),
    "ALWBLK": (None, ""), "ALWCPYDTA": (None, ""), "CLOSQLCSR": (None, ""), "DLYPRP": (None, ""),
    "OPTLOB": (None, ""), "DATSEP": (None, ""), "TIMSEP": (None, ""), "LANGID": (None, ""),
    "USRPRF": ({"*USER", "*NAMING"}, "*NAMING gives its routines their owner's rights"),
    "DYNUSRPRF": ({"*USER"}, "its routines run with the caller's rights"),
    "DATFMT": ({"*ISO", "*JIS"}, "it gives dates as ISO"),
    "TIMFMT": ({"*ISO", "*JIS"}, "it gives times as ISO"),
    "DECMPT": ({"*PERIOD", "*SYSVAL", "*JOB"}, "its decimal point is the period"),
    "NAMING": ({"*SQL"}, "its routines use SQL naming"),
    "SRTSEQ": ({"*HEX"}, "it sorts by the characters' codes"),
    "DFTRDBCOL": ({"*NONE"}, "its routines take their library from the path"),
}
_TRIGGER = re.compile(r"""^\s*CREATE\s+(?:OR\s+REPLACE\s+)?TRIGGER\s+%s\s+
    (?P<time>NO\s+CASCADE\s+BEFORE|BEFORE|AFTER|INSTEAD\s+OF)\s+(?P<event>INSERT|DELETE|UPDATE)
    (?:\s+OF\s+(?P<cols>%s(?:\s*,\s*%s)*))?
    \s+ON\s+(?P<table>%s(?:\s*[./]\s*%s)?)
    (?P<refs>\s+REFERENCING(?:\s+(?:(?:OLD|NEW)(?:\s+ROW|\s+TABLE)?|OLD_TABLE|NEW_TABLE)\s+(?:AS\s+)?%s)+)?
    \s+FOR\s+EACH\s+(?P<each>ROW|STATEMENT)
    (?:\s+MODE\s+(?P<mode>DB2ROW|DB2SQL))?\s*""" % (_QUALIFIED, _NAME, _NAME, _NAME, _NAME, _NAME), re.I | re.X)
# The options of a trigger before its condition and action, the host's own
# business (SET OPTION is read as a routine's).
_TRIGGER_OPTION = re.compile(r"\s*(?:(?:NOT\s+)?SECURED\b|PROGRAM\s+NAME\s+%s(?:\s*[./]\s*%s)?(?![\w#$@]))"
                             % (_NAME, _NAME), re.I)
_DROP_TRIGGER = re.compile(r"^\s*DROP\s+TRIGGER\s+%s\s*;?\s*$" % _QUALIFIED, re.I)



def _not_taken(error, written=None, kind=None):
    """A statement that fails as the host's parser would, naming the SQL PL
    statement that has no translation here. The token named is one of the
    text as written (`written`): a word the front end's rewriting made is not
    the user's, so the written text's own refusal is named then."""
    reason = str(error)
    token = error.token
    if written is not None and token != "<END-OF-STATEMENT>" and not _written_token(token, written):
        # The refusal of the text as written, else none that names a word.
        reason = "the statement is not taken in a routine by this host"
        token = "*N"
        try:
            pl_statements(written, kind)
        except SqlPlError as e:
            if e.token == "<END-OF-STATEMENT>" or _written_token(e.token, written):
                reason, token = str(e), e.token
    return _host_error_call("42601", "SQL0104 Token %s was not valid. %s%s." % (token, reason[:1].upper(),
                                                                                reason[1:]))


def _written_token(token, written):
    return token.upper() in {t.upper() for _, t in tokens(written)}


def _routine_parts(code, kept):
    """The heading of CREATE PROCEDURE/FUNCTION ... LANGUAGE SQL <body>: its
    match, the parameter list, the clauses found and where the body starts;
    None when the statement is no such routine."""
    m = _ROUTINE.match(code)
    if not m or any(m.group(g) and not _delimited(m.group(g), kept) for g in ("lib", "name")):
        return None
    pos = m.end()
    while _is_comment(code, pos, kept):  # a comment between the name and the parameters
        pos += _is_comment(code, pos, kept)
        pos += len(code[pos:]) - len(code[pos:].lstrip())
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
                pos = c.end()
                if what == "table":
                    # RETURNS TABLE (column type, ...): the columns as written.
                    close = _close_paren(code, pos)
                    if close < 0:
                        return None
                    found[what], pos = code[pos:close + 1], close + 1
                elif what:
                    found[what] = c.groupdict().get("type") or c.groupdict().get("result_sets") or True
                    if c.groupdict().get("access"):
                        found["access"] = c.group("access").split()[0].upper()
                break
        else:
            if "options" not in found and _SET_OPTION.match(code, pos):
                pos = _set_option(code, _SET_OPTION.match(code, pos).end(), kept, found)
                continue
            break
    # PostgreSQL's own forms (a body AS '...', another LANGUAGE, EXTERNAL NAME)
    # are no SQL routine of the host's; without LANGUAGE SQL the body must
    # start as one does.
    rest = code[pos:]
    if re.match(r"\s*(?:LANGUAGE|EXTERNAL)\b", rest, re.I) or any(
            kept[int(n)].startswith(("'", "$", "E'", "e'")) for n in re.findall(r"\bAS\s*\x00(\d+)\x00", rest, re.I)):
        return None
    if not re.search(r"\bLANGUAGE\s+SQL\b", code[:pos], re.I) and not _BODY_START.match(rest.lstrip()):
        return None
    return m, parms, found, pos


def _delimited(name, kept):
    """Whether a placeholder of the routine's name is a delimited name (not a
    literal or comment); a name as it is passes."""
    p = _PLACEHOLDER.fullmatch(name)
    return p is None or kept[int(p.group(1))].startswith('"')


def _set_option(code, pos, kept, found):
    """SET OPTION name = value, ... after a routine's clauses: the position
    after it; found["refused"] the first option this host does not take, as
    (token, reason)."""
    found["options"] = True
    while True:
        o = _OPTION.match(code, pos)
        if not o:
            found.setdefault("refused", (_restore(code[pos:].split()[0], kept) if code[pos:].strip()
                                         else "<END-OF-STATEMENT>", "SET OPTION without name = value"))
            return pos
        name, value = o.group("name").upper(), _restore(o.group("value"), kept)
        values, why = _OPTIONS.get(name, (set(), ""))
        if name not in _OPTIONS:
            found.setdefault("refused", (o.group("name"), "SET OPTION %s is not taken by this host" % name))
        elif values is not None and value.upper() not in values:
            found.setdefault("refused", (value, "SET OPTION %s = %s is not taken by this host: %s"
                                         % (name, value.upper(), why)))
        elif name == "USRPRF":
            found["usrprf"] = value.upper()
        pos = o.end()
        comma = _COMMA.match(code, pos)
        if not comma:
            return pos
        pos = comma.end()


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
    if "refused" in found:
        token, reason = found["refused"]
        return _host_error_call("42601", "SQL0104 Token %s was not valid. %s." % (token, reason))
    body = _routine_body(code[pos:])
    # The host keeps the body as it was written, line ends and blanks
    # included; PostgreSQL keeps only the rewritten one.
    as_written = _routine_parts(written, kept)
    text = restore_written(_routine_body(written[as_written[3]:]) if as_written else body, kept)
    function = m.group("kind").upper() == "FUNCTION"
    kind = "function" if function else "procedure"
    # The routine's name qualifies its parameters: no global variable's library.
    found["qualifiers"] = [_restore(m.group("name"), kept).strip('"')]
    # The parameters and result assigned to their declared types, which
    # PostgreSQL keeps without their length, precision and scale.
    found["fitting"] = _fitting(parms, found, as_written, kept, function)
    try:
        language, pg_body = _pg_body(body, kept, kind, found)
        mark = procedure_mark(_restore(body, kept), found, kind)
    except SqlPlError as e:
        return _not_taken(e, text, kind)
    name = _restore((m.group("lib") + "." if m.group("lib") else "") + m.group("name"), kept)
    out = "CREATE %s%s %s%s" % ("OR REPLACE " if m.group("replace") else "", m.group("kind").upper(), name,
                                 _restore(_pg_types(parms), kept))
    if function:
        if "table" in found:
            out += " RETURNS TABLE " + _restore(_pg_types(found["table"]), kept)
        elif "returns" in found:
            out += " RETURNS " + _pg_types(found["returns"])
        out += " LANGUAGE " + language
        out += (" IMMUTABLE" if "deterministic" in found else " VOLATILE" if "modifies" in found else " STABLE")
        if "strict" in found:
            out += " STRICT"
    else:
        out += " LANGUAGE " + language + mark
    if found.get("usrprf") == "*USER" and not (kind == "procedure" and _ENDS_TRANSACTION.search(pg_body)):
        # The caller's rights, which the stand-in's event trigger
        # (qsys.guard_owner_rights) reads from this setting; a procedure that
        # ends its own transaction keeps them without it (PostgreSQL runs
        # COMMIT only in a procedure without SET).
        out += " SET qsys.usrprf = '*USER'"
    create = out + " AS " + _dollar(pg_body, sql)
    # PostgreSQL keeps a parameter's type without its length (CHAR(500) is
    # bpchar), so the routine is made by a function that records the declared
    # sizes for the catalog, as the host's keeps them.
    # The types as written: the rewritten ones are PostgreSQL's.
    written_parms, written_found = (as_written[1], as_written[2]) if as_written else (parms, found)
    declared = [_declared_type(p) for p in _split_parms(written_parms)]
    if function and "returns" in written_found:
        declared.append(_declared_type(written_found["returns"]))
    elif function and "table" in written_found:
        # A table function's result columns follow its parameters.
        declared.extend(_declared_type(c) for c in _split_parms(written_found["table"]))
    # The clauses the catalog gives back as the CREATE said them (the setting
    # is read, and cleared, by qsys.record_routine_parms).
    clauses = "%d|%s|%s" % (int(written_found.get("result_sets") or 0) if not function else 0,
                            _ACCESS.get(written_found.get("access"), "READS" if function else "MODIFIES"),
                            "YES" if "deterministic" in written_found else "NO")
    return ("SELECT %sCASE WHEN pg_catalog.set_config('qsys.routine_clauses', '%s', true) IS NOT NULL THEN "
            "qsys.create_sql_routine(%s, %s, %s, %s, %s) END AS create_sql_routine"
            % (variables_named(pg_body), clauses, _dollar(create, sql + create),
               _sql_array([d[0] for d in declared], "text"), _sql_array([d[1] for d in declared], "integer"),
               _sql_array([d[2] for d in declared], "integer"), _dollar(text, sql + create)))


# A translated body's own COMMIT or ROLLBACK.
_ENDS_TRANSACTION = re.compile(r"\b(?:COMMIT|ROLLBACK)\b", re.I)

# SQL_DATA_ACCESS of the catalog for each data-access clause.
_ACCESS = {"NO": "NONE", "CONTAINS": "CONTAINS", "READS": "READS", "MODIFIES": "MODIFIES"}


# RETURN query, the body of a table function of one query.
_RETURN_QUERY = re.compile(r"RETURN\s+((?:SELECT|WITH|VALUES)\b|\()", re.I)


def _table_columns(columns, kept):
    """The names of RETURNS TABLE (name type, ...) as written."""
    return [_restore(c.split()[0], kept) for c in _split_parms(columns)]


def _table_types(columns, kept):
    """The types of RETURNS TABLE (name type, ...) as PostgreSQL's."""
    return [_restore(_pg_types(c.strip().split(None, 1)[1]), kept) for c in _split_parms(columns)]


def _pg_body(body, kept, kind, found):
    """(PostgreSQL's language, the body in it) of a routine's body in the
    host's SQL; SqlPlError where a statement of it has no translation."""
    pg_body = _restore(body, kept)
    columns = _table_columns(found["table"], kept) if "table" in found else None
    if _PLPGSQL_BODY.match(body):
        # PL/pgSQL as it stands: DECLARE before BEGIN, << labels >>.
        return "plpgsql", pg_body
    if columns is not None and _RETURN_QUERY.match(body):
        # A table function of one query: its rows, as an SQL function.
        return "sql", _sql_statement(_restore(body[_RETURN_QUERY.match(body).start(1):], kept))
    if is_sql_pl(pg_body) or (kind == "function" and re.match(r"RETURN\b", body, re.I)):
        types = _table_types(found["table"], kept) if "table" in found else None
        return "plpgsql", pl_body(pg_body, kind, columns, found.get("qualifiers", ()), types,
                                  found.get("fitting", NOT_FITTED))
    if kind == "procedure" and found.get("fitting", NOT_FITTED).entering():
        # A body of one statement: as a compound statement of it, so that its
        # parameters are assigned to their declared types first, a name
        # that is a column and a parameter still the column (as in an SQL
        # body); one SQL PL does not take stays an SQL body, its parameters as
        # they come.
        try:
            return "plpgsql", pl_body(
                "BEGIN %s; END" % pg_body.rstrip().rstrip(";"), kind, None, found.get("qualifiers", ()), None,
                found["fitting"])
        except SqlPlError:
            pass
    return "sql", _sql_statement(pg_body)


def _sql_statement(text):
    """A body of one SQL statement as it runs in the routine: a recursive
    WITH as at top level, and the clock read when the statement runs (each
    reference by itself), not the CALL's."""
    return with_recursive(text).replace(STATEMENT_CLOCK_CALL, "(SELECT pg_catalog.clock_timestamp())")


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
    "BINARY": ("BINARY", 1, None), "VARBINARY": ("VARBINARY", None, None), "DECFLOAT": ("DECFLOAT", 34, None),
    "TIMESTMP": ("TIMESTMP", None, None), "DOUBLE": ("DOUBLE", None, None),
    # NCHAR is the host's GRAPHIC of CCSID 1200; a ROWID is 40 bytes.
    "NCHAR": ("GRAPHIC", 1, None), "ROWID": ("ROWID", 40, None),
}
_UNITS = {"K": 1024, "M": 1024 * 1024, "G": 1024 * 1024 * 1024}


_BIT_DATA = re.compile(r"\bFOR\s+BIT\s+DATA\b", re.I)
_MODE_PARM = re.compile(r"\s*(?:(?P<mode>IN|OUT|INOUT)\s+)?(?P<name>%s)\s+" % _NAME, re.I)


def _fitting(parms, found, as_written, kept, function):
    """The parameters and result (rewrite.sqlpl.fitting) whose declared types
    PostgreSQL keeps without their length, precision or scale: each with its
    name as the body reads it and its type as written."""
    written_parms, written_found = (as_written[1], as_written[2]) if as_written else (parms, found)
    parameters = []
    written = _split_parms(written_parms)
    for i, p in enumerate(_split_parms(parms)):
        m = _MODE_PARM.match(p)
        declared = written[i] if i < len(written) else p
        kind = None if _BIT_DATA.search(declared) else declared_pg_type(*_declared_type(declared))
        if m and kind:
            parameters.append((_restore(m.group("name"), kept), kind, (m.group("mode") or "IN").upper()))
    result = None
    if function and "returns" in written_found and "table" not in found:
        result = declared_pg_type(*_declared_type(written_found["returns"]))
    return Fitting(tuple(parameters), result)


def _split_parms(parms):
    """The declarations of a parameter list "(a, b)", split at its own commas."""
    inner = parms.strip()[1:-1]
    return _split_top(inner, ",") if inner.strip() else []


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


def _trigger_parts(code, kept):
    """(the match of a trigger's heading, the statement as read, where its
    action starts, its WHEN condition) of CREATE TRIGGER in the host's form;
    None when the text is none, or the refusal of an option as a text."""
    # The trigger's, the table's and the columns' names may be delimited ones
    # that are ordinary names ("TRG1"); REFERENCING names are refused delimited.
    head = re.search(r"\b(?:REFERENCING|FOR\s+EACH)\b", code, re.I)
    if head and re.match(r"\s*CREATE\s+(?:OR\s+REPLACE\s+)?TRIGGER\b", code, re.I):
        code = bare_names(code[:head.start()], kept) + code[head.start():]
    m = _TRIGGER.match(code)
    if not m:
        return None
    clauses = _trigger_clauses(code, m.end(), kept)
    if clauses is None or isinstance(clauses, str):
        return clauses
    return (m, code) + clauses


def _sql_trigger(code, kept, sql, written=None):
    """CREATE TRIGGER in the host's form as a call of qsys.create_sql_trigger.
    `written` is the statement before any rewriting (literals and comments
    hidden as in `code`), whose condition and action the catalog gives back."""
    parts = _trigger_parts(code, kept)
    if parts is None or isinstance(parts, str):
        return parts
    m, code, pos, when = parts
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
    # A global variable in the condition is read as in the action.
    when = variable_reads(when, {"NEW", "OLD"}) or when if when else when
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
    # The condition and action as the user wrote them (CONCAT, VARCHAR(x)),
    # not as rewritten for PostgreSQL.
    as_written = _trigger_parts(written, kept) if written else None
    if as_written is not None and not isinstance(as_written, str):
        condition = as_written[3]
        statement = restore_written(as_written[1][as_written[2]:], kept).strip().rstrip(";").strip()
    else:
        statement = restore_written(body, kept).strip().rstrip(";").strip()
    if _PLPGSQL_BODY.match(body):
        # PL/pgSQL as it stands (a trigger rebuilt from PostgreSQL's function).
        action = _restore(body, kept)
    else:
        try:
            action = COLUMN_FIRST + pl_statements(_restore(body, kept), "trigger",
                                                  qualifiers=list(row_names) + [m.group("name")])
        except SqlPlError as e:
            return _not_taken(e, _trigger_action(sql), "trigger")
    return "SELECT %sqsys.create_sql_trigger(%s, '%s', %s, %s, %s, '%s', %s, %s, %s)" % (
        variables_named(action + " " + when),
        "'%s'" % lib if lib else "NULL", m.group("name"), _dollar(_restore(head, kept), sql),
        "'DECLARE\n%s'" % aliases if aliases else "NULL", _dollar(action, sql),
        mode, refs, _dollar(restore_written(condition, kept), sql) if condition else "NULL", _dollar(statement, sql))


def _trigger_clauses(code, pos, kept):
    """The options and the WHEN condition of a trigger after FOR EACH ...
    MODE ...: (where its action starts, the condition or ""), the refusal of
    an option this host does not take, or None when the text is no trigger
    of the host's form. A trigger rebuilt from the catalog names its
    condition in a comment first."""
    found = {}
    while True:
        skipped = _is_comment(code, pos, kept)
        option = _TRIGGER_OPTION.match(code, pos + skipped)
        if option:
            pos = option.end()
        elif _SET_OPTION.match(code, pos + skipped) and "options" not in found:
            pos = _set_option(code, _SET_OPTION.match(code, pos + skipped).end(), kept, found)
        elif skipped:
            pos += skipped
        else:
            break
    if "refused" in found:
        token, reason = found["refused"]
        return _host_error_call("42601", "SQL0104 Token %s was not valid. %s." % (token, reason))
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
    return pos, when


def _trigger_action(sql):
    """A trigger's action as written: the text after FOR EACH ROW|STATEMENT,
    its MODE and its WHEN condition."""
    heads = list(re.finditer(r"\bFOR\s+EACH\s+(?:ROW|STATEMENT)(?:\s+MODE\s+DB2(?:ROW|SQL))?\s*", sql, re.I))
    if not heads:
        return sql
    pos = heads[-1].end()
    while _TRIGGER_OPTION.match(sql, pos):
        pos = _TRIGGER_OPTION.match(sql, pos).end()
    pos = len(sql) - len(sql[pos:].lstrip())
    w = re.match(r"WHEN\s*(?=\()", sql[pos:], re.I)
    if w and _close_paren(sql, pos + w.end()) > 0:
        pos = _close_paren(sql, pos + w.end()) + 1
    return sql[pos:].strip().rstrip(";")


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
