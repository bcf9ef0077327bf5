"""Statement rewriting: the DB2 for i forms PostgreSQL's grammar cannot take."""
import re

from rewrite.text import (_NAME, _SAVEPOINTS, _close_paren, _host_error_call, _protect, _restore, bare_names,
                          other_case, restore_written, scan)
from rewrite.routines import _DROP_TRIGGER, _sql_routine, _sql_trigger
from rewrite.builtins import BuiltinRefusal, builtins
from catalog.driver_reads import driver_current_schema, host_named_catalog_read, is_driver_catalog_read
from frontend.cursors import for_update
from values.expressions import JsonRefusal, call_constants, expressions, json_refusal
from rewrite.statements import SETS_PATH, current_timezone, statement_forms, table_functions, user_registers
from values.types import STATEMENT_CLOCK, float_constants, hex_constants, pg_types, values_rows
from rewrite.variables import SET_VARIABLES, sequence_values
from rewrite.ddl import SET_SCHEMA_HEAD, set_schema, storage_clauses

_ISOLATION = {"NC": "READ UNCOMMITTED", "NONE": "READ UNCOMMITTED", "UR": "READ UNCOMMITTED",
              "CHG": "READ UNCOMMITTED", "CS": "READ COMMITTED", "RS": "REPEATABLE READ",
              "ALL": "REPEATABLE READ", "RR": "SERIALIZABLE"}

_RESERVED_ALIASES = "UNIQUE|PRIMARY|CHECK|USER|ORDER|GROUP|TABLE|COLUMN|DEFAULT|FOREIGN|REFERENCES"


# The schema list psqlodbc reads for SQLTables(SQL_ALL_SCHEMAS): the libraries
# as the host names them (DEMOLIB, QSYS2; catalog.driver_reads names every other
# catalog read so). PostgreSQL's own pg_* schemas (the temporary ones of other
# sessions among them) are no libraries and stay out.
_SCHEMA_LIST = re.compile(
    r"^(\s*SELECT\s+NULL\s*,\s*)nspname(\s*,\s*NULL\s+FROM\s+pg_catalog\.pg_namespace\s+n\s+WHERE)(?=\s)", re.I)


def _upper_library_list(code):
    if not code.lstrip()[:6].lower() == "select":
        return code
    # The alias makes ORDER BY nspname sort the names as they are returned. A
    # user lists the libraries it may use, as the catalog views show their objects.
    return _SCHEMA_LIST.sub(
        r"\1qsys.host_name(nspname) AS nspname\2 nspname !~ '^pg_' AND has_schema_privilege(n.oid, 'USAGE') AND", code, count=1)


# CURRENT SCHEMA as a value: the library as the host names it, an ordinary
# name in upper case (OMBRIX), a delimited one as written; not the register
# SET SCHEMA sets (rewrite.ddl reads that statement).
_CURRENT_SCHEMA = re.compile(r"(?<![\w#$@.\x00])CURRENT(?:\s+|_)SCHEMA(?![\w#$@\"(])", re.I)
_SET_BEFORE = re.compile(r"(?<![\w#$@])SET\s+$", re.I)


def _current_schema(m):
    if _SET_BEFORE.search(m.string, max(0, m.start() - 8), m.start()):
        return m.group(0)
    return "qsys.host_name(pg_catalog.current_schema())"


# schema and takes no library before the index's name.
# Each name ordinary or delimited (a placeholder of the protected text).
_INDEX_NAME = r"(?:%s|\x00\d+\x00)" % _NAME
_CREATE_INDEX = re.compile(r"""^(\s*CREATE\s+(?:UNIQUE\s+(?:WHERE\s+NOT\s+NULL\s+)?)?(?:ENCODED\s+VECTOR\s+)?INDEX\s+)
    (?P<lib>%s)\s*[./]\s*(?P<name>%s)\s+ON\s+(?:(?P<tlib>%s)\s*[./]\s*)?(?P<table>%s)"""
                           % (_INDEX_NAME, _INDEX_NAME, _INDEX_NAME, _INDEX_NAME), re.I | re.X)


def _create_index(code, kept):
    """The index made in its table's library under its own name; an index
    named into another library than its table's is refused in the host's
    words, as this host cannot keep it there."""
    m = _CREATE_INDEX.match(code)
    if not m:
        return None

    def server(group):
        # The name as the server reads it: a delimited one exact, an ordinary one folded.
        text = _restore(m.group(group), kept)
        return text[1:-1].replace('""', '"') if text.startswith('"') else text.lower()

    def host(group):
        return other_case(server(group))
    if m.group("tlib") and server("tlib") != server("lib"):
        return _host_error_call("42601", "SQL0104 Token %s was not valid. Valid tokens: ON. This host keeps an index "
                                "in the library of its table %s/%s." % (host("lib"), host("tlib"), host("table")))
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
                            "host takes REFERENCING names undelimited." % restore_written(m.group("quoted"), kept))



def _drop_trigger(code, kept):
    m = _DROP_TRIGGER.match(bare_names(code, kept))
    if not m:
        return None
    return "SELECT qsys.drop_trigger(%s, '%s')" % ("'%s'" % m.group("lib") if m.group("lib") else "NULL",
                                                   m.group("name"))


def rewrite(sql):
    """The text PostgreSQL is sent for a DB2 for i statement, the same for
    every job and user (the server fills in the user's own library, SET
    SCHEMA's among them). A statement the front end cannot rewrite (too deep
    or long for it, or a fault of its own) fails with the host's words and the
    reason; it is never sent on as written, where PostgreSQL would fail it at
    some token of a form it lacks."""
    try:
        return _rewrite(sql)
    except (RecursionError, MemoryError):
        return _host_error_call("54001", "SQL0101 SQL statement too long or complex. This host's front end could "
                                "not rewrite it.")
    except Exception as e:  # noqa: BLE001 - any fault of the rewriting is reported, never sent on
        return _host_error_call("42601", "SQL0104 Token *N was not valid. This host's front end could not rewrite "
                                "the statement: %s." % (type(e).__name__))


# Statements the host answers with no result, which the rewriting makes
# SELECTs of the stand-in's functions (SET SCHEMA in all its forms, SET PATH,
# CREATE and DROP of routines, triggers and variables, SET of global
# variables): the client is to see a
# statement with no columns, as on the host, not the function's row. So such a
# statement, when it is the whole text, reads its SELECT as a subquery and
# answers no column and no row (the subquery's functions run: they are
# volatile, and the whole row is read).
_NO_ANSWER_HEADS = (SET_SCHEMA_HEAD, "SELECT qsys.set_path(", "SELECT qsys.create_variable(",
                    "SELECT qsys.drop_variable(", "SELECT qsys.drop_trigger(")
# A routine's and a trigger's CREATE: what the statement calls, before its first
# dollar quote (the body).
_NO_ANSWER_CALLS = re.compile(r"SELECT\s[^$]*?(?:pg_catalog\.set_config\('qsys\.routine_clauses'"
                              r"|qsys\.create_sql_trigger\()")


def no_answer(statement):
    """The statement as the client is to see it: one of those above wrapped
    so that it answers no column, any other as it is."""
    body = statement.rstrip()
    if _NO_ANSWER_CALLS.match(body):
        # The whole text is the CREATE's (rewrite.routines).
        body = body[:-1].rstrip() if body.endswith(";") else body
    elif body.startswith(_NO_ANSWER_HEADS) or SET_VARIABLES.match(body):
        for pos, kind, tok in scan(body):
            if kind == "dollar":
                return statement
            if tok == ";":
                if body[pos + 1:].strip():
                    return statement
                body = body[:pos]
                break
    else:
        return statement
    return 'SELECT FROM (%s) AS "omb none" WHERE "omb none" IS NULL' % body


_ISOLATION_CLAUSE = re.compile(r"\s+WITH\s+(NC|NONE|UR|CHG|CS|RS|ALL|RR)\s*(?=;|$)", re.I)
_SET_ISOLATION = re.compile(r"\bSET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+(NC|NONE|UR|CHG|CS|RS|ALL|RR)\b", re.I)
_SET_TRANSACTION = re.compile(r"\bSET\s+TRANSACTION\s+ISOLATION\s+LEVEL\b", re.I)
_SYSTEM_NAMING = re.compile(r"\b(FROM|JOIN|INTO|UPDATE|TABLE|CALL|PROCEDURE|FUNCTION|VIEW|TRIGGER|INDEX)(\s+)"
                            r"([A-Za-z_#$@][\w#$@]*)/([A-Za-z_#$@][\w#$@]*)", re.I)
_CREATE_QTEMP = re.compile(r"\bCREATE(\s+OR\s+REPLACE)?\s+(TABLE|VIEW)\s+QTEMP\s*\.\s*(?=[A-Za-z_#$@\x00])", re.I)
_QTEMP_NAME = re.compile(r"(?<![\w#$@.\x00])(?:QTEMP|SESSION)\s*\.\s*(?=[A-Za-z_#$@\x00])", re.I)
_RESERVED_ALIAS = re.compile(r"\bAS(\s+)(%s)\b" % _RESERVED_ALIASES, re.I)
# CURRENT DATE / TIME / TIMESTAMP (and NOW()) read the clock once per
# statement on the host, all references in one statement alike
# (values.types.STATEMENT_CLOCK).
_CURRENT_DATETIME = re.compile(r"(?<![\w#$@.\x00])(?:CURRENT(?:\s+|_)(DATE|TIME|TIMESTAMP)(?![\w#$@]|\s*\()"
                               r"|NOW\s*\(\s*\))", re.I)


def _statement_clock(m):
    return STATEMENT_CLOCK[m.group(1).upper() if m.group(1) else None]


# DATE and XML as types: the system's, whatever the path finds first under the
# name (on the host a built-in type name always means the built-in type; to
# PostgreSQL they are names like any other, and a table DATE in the user's
# library makes a row type of that name, first in the user's path). A type
# stands in CAST's AS, after RETURNS or DATA TYPE, and in a definition (CREATE,
# ALTER, DECLARE) after a column's, parameter's or variable's name.
_BUILT_IN_TYPE = re.compile(r"(?<![\w#$@.\x00\"])(DATE|XML|TIME)(?![\w#$@\"]|\s*[(.]|\s+ZONE\b)", re.I)
# The host's TIME has whole seconds: time(0), whose fitting cuts a fraction off
# (sysibm.db2_time_scale in sql/13-casts.sql).
_BUILT_IN_NAME = {"DATE": "pg_catalog.date", "XML": "pg_catalog.xml", "TIME": "pg_catalog.time(0)"}
_DEFINES = re.compile(r"\s*(?:CREATE|ALTER|DECLARE)\b", re.I)
_TYPE_AFTER = {"AS", "RETURNS", "TYPE"}
_NOT_A_NAME = {"SELECT", "WHERE", "AND", "OR", "NOT", "ON", "BY", "SET", "WHEN", "THEN", "ELSE", "IS", "IN", "VALUES",
               "DISTINCT", "RETURN", "FROM", "JOIN", "HAVING", "AS", "CALL", "INTO", "TABLE", "VIEW", "INDEX", "ALL",
               "LIKE", "BETWEEN", "END", "CASE", "COLUMN", "ADD", "DROP", "ALTER", "CREATE", "DECLARE", "CONSTRAINT",
               "KEY", "UNIQUE", "PRIMARY", "WITH", "DEFAULT", "NULL", "OF", "FOR", "TO", "DO", "IF", "ELSEIF",
               "ORDER", "GROUP", "LIMIT", "FETCH", "OPEN", "CLOSE", "LEAVE", "ITERATE", "SIGNAL"}
_WORD_BEFORE = re.compile(r"([\w#$@\"]+)\s*$")


def _built_in_types(code):
    defines = _DEFINES.match(code[_SAVEPOINTS.match(code).end():]) is not None

    def typed(m):
        before = _WORD_BEFORE.search(code, max(0, m.start() - 40), m.start())
        word = before.group(1).upper() if before else ""
        if word in _TYPE_AFTER and (word != "AS" or _CLOSING.match(code, m.end())):
            return _BUILT_IN_NAME[m.group(1).upper()]
        if defines and word and word not in _NOT_A_NAME and not word[0].isdigit():
            return _BUILT_IN_NAME[m.group(1).upper()]
        return m.group(0)
    return _BUILT_IN_TYPE.sub(typed, code)


_CLOSING = re.compile(r"\s*\)")

_CURRENT_SERVER = re.compile(r"\bCURRENT\s+SERVER\b", re.I)
_SET_SCHEMA = re.compile(r"\bSET\s+(?:CURRENT\s+)?SCHEMA\s*=?\s*([A-Za-z_#$@][\w#$@]*|\x00(\d+)\x00)\s*(?=;|$)", re.I)
_CURRENT_USER = re.compile(r"\bCURRENT\s+USER\b", re.I)
# SET SCHEMA USER | SESSION_USER | SYSTEM_USER | DEFAULT: the user's own
# library, as a job under SQL naming starts with it.
_SCHEMA_USER_WORDS = {"USER", "SESSION_USER", "SYSTEM_USER", "DEFAULT"}


def _set_schema(m, kept):
    if m.group(2):
        written = kept[int(m.group(2))]
        if not written.startswith('"'):
            return m.group(0)
        return set_schema(written[1:-1].replace('""', '"'), kept)
    word = m.group(1)
    return set_schema(None if word.upper() in _SCHEMA_USER_WORDS else word.lower(), kept)

_CURRENT_PATH = re.compile(r"\bCURRENT(?:\s+|_)PATH\b", re.I)
# CALL L.P of a procedure without parameters: the host takes it without
# parentheses, PostgreSQL's CALL wants them.
_CALL_UNBRACKETED = re.compile(r"(\s*CALL\s+(?:(?:%s|\x00\d+\x00)\s*\.\s*)?(?:%s|\x00\d+\x00))(\s*;?\s*)\Z"
                               % (_NAME, _NAME), re.I)
_DROP_SPECIFIC = re.compile(r"\bDROP\s+SPECIFIC\s+(PROCEDURE|FUNCTION|ROUTINE)\b", re.I)
_OPTIMIZE = re.compile(r"\s+OPTIMIZE\s+FOR\s+\d+\s+ROWS?\b", re.I)


# psqlodbc's close of its own cursor (UseDeclareFetch), with the commit under
# autocommit: half of the texts a query brings, nothing in them to rewrite.
_DRIVER_CLOSE = re.compile(r'close "SQL_CUR\w+"(?:;(?:commit|rollback))?\Z')


def _rewrite(sql):
    if _DRIVER_CLOSE.match(sql):
        return sql
    code, kept = _protect(sql)
    original = code
    code = _upper_library_list(code)
    if is_driver_catalog_read(code):
        code = host_named_catalog_read(code, kept)
    elif schema_read := driver_current_schema(code):
        return schema_read
    try:
        code = expressions(builtins(code, kept), kept)
    except BuiltinRefusal as e:
        return e.statement()
    except JsonRefusal as e:
        return json_refusal(e)
    code = pg_types(hex_constants(values_rows(code), kept))
    # Each rewrite below runs only where its words are in the statement (the
    # upper-case text a superset of them): a small statement costs a few
    # substring tests, not a pass for each.
    up = code.upper()
    if "WITH" in up:
        # WITH NC | NONE | UR | CHG | CS | RS | ALL | RR at the end of a statement.
        code = _ISOLATION_CLAUSE.sub("", code)
    if "TRANSACTION" in up:
        # SET TRANSACTION ISOLATION LEVEL x: DB2 keeps it for the connection.
        code = _SET_ISOLATION.sub(lambda m: "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL "
                                  + _ISOLATION[m.group(1).upper()], code)
        code = _SET_TRANSACTION.sub("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL", code)
    if "/" in code:
        # System naming LIB/FILE after the keywords that name a table or routine.
        code = _SYSTEM_NAMING.sub(r"\1\2\3.\4", code)
    if "CALL" in up:
        code = call_constants(_CALL_UNBRACKETED.sub(r"\1()\2", code, count=1), kept)
    if "E" in up:
        code = float_constants(code)
    if "QTEMP" in up or "SESSION" in up:
        # A table or view made in QTEMP is the job's own: a temporary one, which no
        # other job (of the same user either) sees and which ends with the job.
        code = _CREATE_QTEMP.sub(lambda m: "CREATE%s TEMPORARY %s " % (m.group(1) or "", m.group(2).upper()), code)
        # QTEMP.X is the job's own file, its temporary table or view: pg_temp.X,
        # never a library's X nor a type's. SESSION.X, a declared temporary
        # table's name, is QTEMP.X on the host.
        code = _QTEMP_NAME.sub("pg_temp.", code)
    if "AS" in up:
        # Column aliases that are reserved words in PostgreSQL but not in DB2.
        code = _RESERVED_ALIAS.sub(lambda m: 'AS%s"%s"' % (m.group(1), m.group(2).lower()), code)
    if "CURRENT" in up:
        # CURRENT TIMEZONE (before CURRENT TIME).
        code = current_timezone(code)
        code = _CURRENT_SERVER.sub("current_database()", code)
    if "CURRENT" in up or "NOW" in up:
        code = _CURRENT_DATETIME.sub(_statement_clock, code)
    if "DATE" in up or "XML" in up or "TIME" in up:
        code = _built_in_types(code)
    if "SCHEMA" in up:
        # SET SCHEMA L, "Mixed" (a delimited name: a string is rewrite.ddl's).
        code = _SET_SCHEMA.sub(lambda m: _set_schema(m, kept), code)
        code = _CURRENT_SCHEMA.sub(_current_schema, code)
    if "USER" in up:
        code = _CURRENT_USER.sub("CURRENT_USER", code)
        code = user_registers(code)
    # CURRENT PATH as a value (SET PATH names it too, see rewrite.statements).
    if "PATH" in up and not SETS_PATH.match(code[_SAVEPOINTS.match(code).end():]):
        code = _CURRENT_PATH.sub("sysibm.db2_current_path()", code)
    # FOR UPDATE OF names columns on the host, tables to PostgreSQL.
    code = storage_clauses(for_update(sequence_values(table_functions(code), kept)))
    if "SPECIFIC" in up:
        # DROP SPECIFIC PROCEDURE/FUNCTION name: the specific name is the routine name.
        code = _DROP_SPECIFIC.sub(r"DROP \1", code)
    if "OPTIMIZE" in up:
        # OPTIMIZE FOR n ROWS has no PostgreSQL counterpart and changes no result.
        code = _OPTIMIZE.sub("", code)
    # SQL routines and triggers: whole statements of their own.
    prefix = _SAVEPOINTS.match(code).end()
    statement = _sql_routine(code[prefix:], kept, sql, original[_SAVEPOINTS.match(original).end():])
    if statement is None:
        statement = _sql_trigger(code[prefix:], kept, sql, original[_SAVEPOINTS.match(original).end():])
    if statement is not None:
        return _restore(code[:prefix], kept) + statement
    for other in (lambda c: _drop_trigger(c, kept), lambda c: _create_index(c, kept),
                  lambda c: _quoted_reference(c, kept),
                  lambda c: statement_forms(c, kept)):
        statement = other(code[prefix:])
        if statement is not None:
            return _restore(code[:prefix], kept) + _restore(statement, kept)
    if code == original and not kept.written:
        return sql
    return _restore(code, kept)


# --- optimizer debug messages ---------------------------------------------

# A query, also as psqlodbc declares a cursor for it (UseDeclareFetch).
_QUERY = re.compile(r"""\s*(?:DECLARE\s+(?:"[^"]*"|\S+)\s+(?:BINARY\s+)?(?:(?:NO\s+)?SCROLL\s+)?CURSOR\s+
                        (?:WITH(?:OUT)?\s+HOLD\s+)?FOR\s+)?(?=(?:SELECT|WITH|VALUES)\b)""", re.I | re.X)
_DEBUG_WORDS = re.compile(r"MESSAGES_DEBUG|STRDBG", re.I)
# Its words, for a look (rewrite.text.may_hold) that rules most texts out at once.
_DEBUG_NAMES = ("messages_debug", "strdbg")



def debug_query(sql):
    """The query a text runs (without a cursor declaration or the statements
    around it), or None."""
    code, kept = _protect(sql)
    m = _QUERY.match(code, _SAVEPOINTS.match(code).end())
    if not m:
        return None
    return _restore(code[m.end():].split(";")[0], kept)


