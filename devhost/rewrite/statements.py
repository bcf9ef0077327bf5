"""Whole statements of DB2 for i that PostgreSQL writes otherwise, and those
this host does not keep, refused with the reason (SQL0104 naming a word the
statement has). Each takes a statement's text with its literals hidden
(rewrite.text) and gives the text to send, or None when it is not its form.

  DB2                                            sent to PostgreSQL
  RENAME [TABLE|INDEX] l.t TO n                  ALTER TABLE|INDEX l.t RENAME TO n
  TRUNCATE [TABLE] l.t [DROP|REUSE STORAGE]      TRUNCATE TABLE l.t [RESTART IDENTITY]
    [IGNORE DELETE TRIGGERS] [CONTINUE|RESTART IDENTITY] [IMMEDIATE]
  SAVEPOINT s [UNIQUE] ON ROLLBACK RETAIN CURSORS [ON ROLLBACK RETAIN LOCKS]
                                                 SAVEPOINT s
  RELEASE TO SAVEPOINT s                         RELEASE SAVEPOINT s
  SET [CURRENT] PATH [=] a, "B", SYSTEM PATH, USER, CURRENT PATH, *LIBL
                                                 SELECT qsys.set_path(ARRAY[...])
  CREATE TABLE|VIEW|INDEX l.n FOR SYSTEM NAME n  the clause dropped (the system name
                                                 this host makes from the SQL name)
  ... FROM TABLE(f(x)) [AS] c                    ... FROM f(x) [AS] c; TABLE(subselect): LATERAL
  RENAME TABLE l.t TO l.n                        the new name in the object's own library
  CREATE TABLE l.m AS (q) DATA INITIALLY DEFERRED|IMMEDIATE REFRESH DEFERRED [MAINTAINED BY USER]
                                                 CREATE MATERIALIZED VIEW l.m AS q, its rows
                                                 only those REFRESH (or IMMEDIATE) put in
  REFRESH TABLE l.m                              REFRESH MATERIALIZED VIEW l.m
  WITH r AS (... FROM r ...) ...                 WITH RECURSIVE r AS ...
  ... FROM FINAL|NEW TABLE (INSERT|UPDATE ...), OLD TABLE (DELETE ...) [AS] c
                                                 ... FROM qsys.data_change('... RETURNING *', NULL::l.t, path) c
  BEGIN ATOMIC ... END                           DO $$<its SQL PL as PL/pgSQL>$$
  CURRENT TIMEZONE, CURRENT_TIMEZONE             the server's UTC offset as DECIMAL(6, 0) hhmmss
  USER, SESSION_USER, SYSTEM_USER                upper(session_user) (in the rewrite's pipeline)
Refused: CREATE and DROP ALIAS, CREATE OR REPLACE TABLE, FOR SYSTEM
NAME other than the one this host gives, TRUNCATE ... RESTRICT WHEN DELETE
TRIGGERS, system-period temporal tables (ROW BEGIN/END and TRANSACTION START
ID columns, PERIOD SYSTEM_TIME, ADD VERSIONING, FOR SYSTEM_TIME), SET
ENCRYPTION PASSWORD, a compound statement other than BEGIN ATOMIC sent as a
statement, RENAME into another library, OLD TABLE of an UPDATE, a MERGE's
rows, INCLUDE columns. Sequences and global variables: rewrite.variables;
definitions and clauses: rewrite.ddl.
"""
import re

from rewrite.text import _NAME, _close_paren, _dollar, _restore
from rewrite.ddl import ddl_forms
from rewrite.routines import _not_taken
from rewrite.sqlpl.translate import pl_body
from rewrite.sqlpl.read import SqlPlError
from rewrite.variables import _PART, _dotted, _folded, _literal, _refused, variable_forms, variable_reads

_OBJECT = r"(?:%s\s*[./]\s*)?%s" % (_NAME, _NAME)
# Words that end a table reference: after them no correlation name follows.
_CLAUSE_WORDS = "WHERE|GROUP|HAVING|ORDER|FETCH|LIMIT|OFFSET|UNION|EXCEPT|INTERSECT|JOIN|INNER|LEFT|RIGHT|FULL|CROSS|ON|FOR|WITH"


_ALIAS = re.compile(r"\s*(?:CREATE\s+(?:OR\s+REPLACE\s+)?|DROP\s+)(ALIAS)\b", re.I)
_REPLACE_TABLE = re.compile(r"\s*CREATE\s+OR\s+(REPLACE)\s+TABLE\b", re.I)


# System-period temporal tables: their columns, period and versioning, and
# queries of a table's history.
_TEMPORAL = re.compile(r"""\bGENERATED\s+ALWAYS\s+AS\s+(?P<token>ROW|TRANSACTION)\s+(?:BEGIN|END|START\s+ID)\b
                           |\b(?P<period>PERIOD)\s+(?:FOR\s+)?SYSTEM_TIME\b|\bADD\s+(?P<versioning>VERSIONING)\b
                           |\bFOR\s+(?P<system_time>SYSTEM_TIME)\s+(?:AS\s+OF|FROM|BETWEEN)\b""", re.I | re.X)
_ENCRYPTION = re.compile(r"\s*SET\s+(ENCRYPTION)\s+PASSWORD\b", re.I)
# A compound statement sent as one statement (BEGIN ... END); a transaction's
# BEGIN [WORK | TRANSACTION] and psqlodbc's own BEGIN are no such block.
_COMPOUND = re.compile(r"\s*(?:%s\s*:\s*)?(?P<begin>BEGIN)(?P<not>\s+NOT)?(?P<atomic>\s+ATOMIC)?\s+"
                       r"(?!WORK\b|TRANSACTION\b|ISOLATION\b)\S.*\bEND(?:\s+%s)?\s*;?\s*$" % (_NAME, _NAME), re.I | re.S)


def _compound(code, kept):
    """BEGIN ATOMIC ... END as a PL/pgSQL DO block, its SQL PL translated as
    a routine's body is: a failing statement undoes the whole, as ATOMIC
    does. NOT ATOMIC (the host's default) keeps what the statements before a
    failing one did, which one DO block cannot: refused with the reason."""
    m = _COMPOUND.match(code)
    if not m:
        return None
    if m.group("not") or not m.group("atomic"):
        return _refused(m.group("begin"), "This host runs a compound statement only as BEGIN ATOMIC (a failing "
                                          "statement undoes the whole): write BEGIN ATOMIC, or create a procedure "
                                          "with the block as its body and CALL it.")
    text = _restore(re.sub(r"\s*;?\s*$", "", code), kept)
    try:
        body = pl_body(text)
    except SqlPlError as e:
        return _not_taken(e)
    return "DO " + _dollar(body, text)


def _refusals(code):
    m = _TEMPORAL.search(code)
    if m:
        token = m.group("token") or m.group("period") or m.group("versioning") or m.group("system_time")
        return _refused(token, "This host keeps no system-period temporal tables (row begin and end and transaction "
                               "start columns, PERIOD SYSTEM_TIME, versioning, FOR SYSTEM_TIME): keep a history "
                               "table with a trigger.")
    m = _ENCRYPTION.match(code)
    if m:
        return _refused(m.group(1), "This host has no ENCRYPT_RC2, ENCRYPT_TDES, ENCRYPT_AES or DECRYPT functions, "
                                    "so it keeps no encryption password.")
    m = _ALIAS.match(code)
    if m:
        return _refused(m.group(1), "This host keeps no aliases: name the table itself, or create a view over it.")
    m = _REPLACE_TABLE.match(code)
    if m:
        return _refused(m.group(1), "This host does not replace a table: DROP TABLE, then CREATE TABLE.")
    return None


# RENAME's names, each ordinary or delimited (a placeholder here).
_RENAMED = r"(?:(?P<lib>%s)\s*[./]\s*)?%s" % (_PART, _PART)
_RENAME = re.compile(r"""\s*RENAME\s+(?:(?P<kind>TABLE|INDEX)\s+)?(?P<object>%s)\s+TO\s+(?:(?P<newlib>%s)\s*[./]\s*)?
                         (?P<new>%s)(?:\s+FOR\s+SYSTEM\s+NAME\s+(?P<system>%s))?\s*;?\s*$""" % (_RENAMED, _PART, _PART, _NAME),
                     re.I | re.X)
_RENAME_SYSTEM = re.compile(r"\s*RENAME\s+(?:(?:TABLE|INDEX)\s+)?%s\s+TO\s+(SYSTEM)\s+NAME\b" % _RENAMED, re.I)


def _system_name_refused(name, system):
    return _refused("SYSTEM", "This host gives a file the system name its SQL name makes (a name of up to ten "
                              "characters itself, a longer one its first five characters and five digits): FOR "
                              "SYSTEM NAME is taken only where it repeats such a name.")


def _rename(code, kept):
    m = _RENAME_SYSTEM.match(code)
    if m:
        return _refused(m.group(2), "This host makes a file's system name from its SQL name: rename the file itself.")
    m = _RENAME.match(code)
    if not m:
        return None
    new = _folded(m.group("new"), kept)
    if m.group("system") and (m.group("system").lower() != new or len(new) > 10):
        return _system_name_refused(m.group("new"), m.group("system"))
    # The new name may be qualified, with the library the object is in.
    lib = m.group("lib")
    if m.group("newlib") and (_folded(lib, kept) if lib else None) != _folded(m.group("newlib"), kept):
        return _refused(_restore(m.group("newlib"), kept), "RENAME keeps an object in its library: qualify the new "
                                                           "name with the library the object is in, or not at all.")
    kind = (m.group("kind") or "TABLE").upper()
    return "ALTER %s %s RENAME TO %s" % (kind, _dotted(m.group("object")), m.group("new"))


# A materialized query table, refreshed by the user (the host's only kind):
# PostgreSQL's materialized view.
_MQT = re.compile(r"""\s*CREATE\s+TABLE\s+(?P<object>(?:%s\s*[./]\s*)?%s)\s+AS\s*\((?P<query>.*)\)\s*
                      DATA\s+INITIALLY\s+(?P<data>DEFERRED|IMMEDIATE)\s+REFRESH\s+DEFERRED
                      (?:\s+MAINTAINED\s+BY\s+USER)?(?:\s+(?:ENABLE|DISABLE)\s+QUERY\s+OPTIMIZATION)?\s*;?\s*$"""
                  % (_PART, _PART), re.I | re.X | re.S)
_REFRESH = re.compile(r"\s*REFRESH\s+TABLE\s+(?P<object>(?:%s\s*[./]\s*)?%s)\s*;?\s*$" % (_PART, _PART), re.I)


# A materialized query table's rows are its query's only while REFRESH TABLE
# (or a DATA INITIALLY IMMEDIATE creation) fills it, so that a DATA INITIALLY
# DEFERRED table reads as empty until its first REFRESH TABLE, as on the host.
_MQT_FILLING = "pg_catalog.current_setting('qsys.mqt_refresh', true) = 'on'"


def _mqt_filled(statement, kept):
    body = ("BEGIN PERFORM pg_catalog.set_config('qsys.mqt_refresh', 'on', true); %s; "
            "PERFORM pg_catalog.set_config('qsys.mqt_refresh', '', true); END" % statement)
    return "DO " + _dollar(_restore(body, kept), statement + "".join(kept))


def _materialized(code, kept):
    m = _MQT.match(code)
    if m:
        create = 'CREATE MATERIALIZED VIEW %s AS SELECT * FROM (%s) AS "query" WHERE %s' % (
            _dotted(m.group("object")), variable_reads(m.group("query")) or m.group("query"), _MQT_FILLING)
        return _mqt_filled(create, kept) if m.group("data").upper() == "IMMEDIATE" else create
    m = _REFRESH.match(code)
    if m:
        return _mqt_filled("REFRESH MATERIALIZED VIEW %s" % _dotted(m.group("object")), kept)
    return None


_SYSTEM_NAME = re.compile(r"""(\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+)?(?:TABLE|VIEW|INDEX)\s+
                               (?:%s\s*[./]\s*)?(?P<name>%s))\s+FOR\s+SYSTEM\s+NAME\s+(?P<system>%s)""" %
                          (_NAME, _NAME, _NAME), re.I | re.X)


def _for_system_name(code):
    m = _SYSTEM_NAME.match(code)
    if not m:
        return None
    if m.group("system").upper() != m.group("name").upper() or len(m.group("name")) > 10:
        return _system_name_refused(m.group("name"), m.group("system"))
    return m.group(1) + code[m.end():]


_TRUNCATE = re.compile(r"\s*TRUNCATE\s+(?:TABLE\s+)?(?P<object>%s)(?P<options>(?:\s+\w+)*)\s*;?\s*$" % _OBJECT, re.I)
_TRUNCATE_OPTIONS = re.compile(r"""\s+(?:(?P<storage>DROP|REUSE)\s+STORAGE|(?P<triggers>IGNORE|RESTRICT\s+WHEN)\s+DELETE
                                   \s+TRIGGERS|(?P<identity>CONTINUE|RESTART)\s+IDENTITY|(?P<immediate>IMMEDIATE))""",
                               re.I | re.X)


def _truncate(code):
    m = _TRUNCATE.match(code)
    if not m:
        return None
    options, pos, restart = m.group("options"), 0, False
    while pos < len(options):
        o = _TRUNCATE_OPTIONS.match(options, pos)
        if not o:
            return None  # PostgreSQL's answer names the word
        if o.group("triggers") and o.group("triggers").upper().startswith("RESTRICT"):
            return _refused("RESTRICT", "This host does not look for delete triggers before TRUNCATE: IGNORE DELETE "
                                        "TRIGGERS is taken.")
        if o.group("identity"):
            restart = o.group("identity").upper() == "RESTART"
        pos = o.end()
    return "TRUNCATE TABLE %s%s" % (_dotted(m.group("object")), " RESTART IDENTITY" if restart else "")


_SAVEPOINT = re.compile(r"""\s*SAVEPOINT\s+(?P<name>%s)(?:\s+UNIQUE)?\s+ON\s+ROLLBACK\s+RETAIN\s+CURSORS
                            (?:\s+ON\s+ROLLBACK\s+RETAIN\s+LOCKS)?\s*;?\s*$""" % _NAME, re.I | re.X)
_RELEASE = re.compile(r"\s*RELEASE\s+TO\s+SAVEPOINT\s+(?P<name>%s)\s*;?\s*$" % _NAME, re.I)


def _savepoint(code):
    m = _SAVEPOINT.match(code)
    if m:
        return "SAVEPOINT %s" % m.group("name")
    m = _RELEASE.match(code)
    if m:
        return "RELEASE SAVEPOINT %s" % m.group("name")
    return None


_SET_PATH = re.compile(r"\s*SET\s+(?:CURRENT\s+|CURRENT_)?PATH\s*=?\s*(?P<items>.+?)\s*;?\s*$", re.I | re.S)
_PATH_ITEM = re.compile(r"""\s*(?:(?P<system>SYSTEM\s+PATH)|(?P<current>CURRENT(?:\s+|_)PATH|\*LIBL)
                            |(?P<user>CURRENT(?:\s+|_)USER|SESSION_USER|USER)|(?P<quoted>\x00\d+\x00)|(?P<name>%s))\s*$"""
                        % _NAME, re.I | re.X)


def _set_path(code, kept):
    m = _SET_PATH.match(code)
    if not m:
        return None
    parts = []
    for item in m.group("items").split(","):
        i = _PATH_ITEM.match(item)
        if not i:
            return None
        if i.group("system"):
            parts.append("ARRAY['sysibm', 'qsys', 'qsys2']")
        elif i.group("current"):
            parts.append("current_schemas(false)::pg_catalog.text[]")
        elif i.group("user"):
            parts.append("ARRAY[lower(session_user)]")
        elif i.group("quoted"):
            name = _restore(i.group("quoted"), kept)
            if not name.startswith('"'):
                return None
            parts.append("ARRAY['%s']" % name[1:-1].replace('""', '"').replace("'", "''"))
        else:
            parts.append("ARRAY['%s']" % i.group("name").lower())
    return "SELECT qsys.set_path(%s)" % " || ".join(parts)


_TABLE_FUNCTION = re.compile(r"(?<![\w#$@.\"])TABLE\s*\(", re.I)
_FROM_WORD = re.compile(r"(?<![\w#$@])(FROM|JOIN|LATERAL)$", re.I)


def _table_reference_before(code, end):
    """The word that makes TABLE( at `end` a table reference (FROM, JOIN,
    LATERAL, or "," of a list), or None. Reads back over the blanks only, so
    that each TABLE( costs no more than the text before it to its word."""
    i = end
    while i > 0 and code[i - 1].isspace():
        i -= 1
    if i > 0 and code[i - 1] == ",":
        return ","
    m = _FROM_WORD.search(code, max(0, i - 8), i)
    return m.group(1).upper() if m else None


def table_functions(code):
    """TABLE(f(x)) in FROM as PostgreSQL's f(x); TABLE(subselect) as LATERAL
    (once: LATERAL TABLE(subselect) is LATERAL (subselect))."""
    out, pos = [], 0
    for m in _TABLE_FUNCTION.finditer(code):
        before = None if m.start() < pos else _table_reference_before(code, m.start())
        if before is None:
            continue
        close = _close_paren(code, m.end() - 1)
        if close < 0:
            continue
        inner = code[m.end():close]
        out.append(code[pos:m.start()])
        if re.match(r"\s*\(?\s*(?:SELECT|WITH|VALUES)\b", inner, re.I):
            out.append("(%s)" % inner if before == "LATERAL" else "LATERAL (%s)" % inner)
        else:
            out.append(inner)
        pos = close + 1
    out.append(code[pos:])
    return "".join(out)


_DATA_CHANGE = re.compile(r"(?<![\w#$@.\x00])(?P<kind>FINAL|NEW|OLD)\s+TABLE\s*\(", re.I)
_DATA_CHANGE_TARGET = re.compile(r"\s*(?P<verb>INSERT\s+INTO|UPDATE|DELETE\s+FROM|MERGE)\s+(?P<target>(?:%s\s*\.\s*)?%s)"
                                 % (_PART, _PART), re.I)
# A data-change statement's rows are the ones it inserted or updated (FINAL,
# NEW TABLE) or deleted (OLD TABLE); the host takes no other pairing.
_DATA_CHANGE_TAKEN = {("FINAL", "INSERT"), ("NEW", "INSERT"), ("FINAL", "UPDATE"), ("NEW", "UPDATE"),
                      ("OLD", "DELETE")}


def _data_change_refusal(kind, verb, inner):
    if verb == "MERGE":
        return _refused("MERGE", "This host's MERGE gives no rows back: select from FINAL TABLE of an INSERT or "
                                 "UPDATE, or OLD TABLE of a DELETE.")
    if (kind, verb) == ("OLD", "UPDATE"):
        return _refused("OLD", "This host gives an UPDATE's rows only as they are after it (FINAL TABLE, NEW TABLE).")
    if (kind, verb) not in _DATA_CHANGE_TAKEN:
        return _refused(kind, "%s TABLE does not take %s." % (kind, verb))
    if re.search(r"\bINCLUDE\s*\(", inner, re.I):
        return _refused("INCLUDE", "This host's data-change statements give back only the table's own columns.")
    return None


def data_change_tables(code, kept):
    """FROM FINAL|NEW|OLD TABLE (INSERT|UPDATE|DELETE ...) [AS] c as the rows
    of the statement RETURNING *, read through qsys.data_change in the
    table's row type; ORDER BY INPUT SEQUENCE as the order INSERT gives them.
    Returns (text, refused) or None."""
    out, pos = [], 0
    for m in _DATA_CHANGE.finditer(code):
        target = None if m.start() < pos else _DATA_CHANGE_TARGET.match(code, m.end())
        close = _close_paren(code, m.end() - 1) if target else -1
        if close < 0:
            continue
        inner = code[m.end():close]
        verb = target.group("verb").split()[0].upper()
        refusal = _data_change_refusal(m.group("kind").upper(), verb, inner)
        if refusal:
            return refusal, True
        statement = _restore((variable_reads(inner) or inner).strip() + " RETURNING *", kept)
        out += [code[pos:m.start()], "qsys.data_change(%s, NULL::%s, pg_catalog.current_setting('search_path')) "
                "AS \"data change\"" % (_literal(statement, kept), target.group("target"))]
        pos = close + 1
    if not out:
        return None
    out.append(code[pos:])
    text = "".join(out)
    # A correlation name of the user's own replaces the one given here.
    text = re.sub(r'(AS "data change")(\s+(?:AS\s+)?(?!(?:%s)\b)%s)' % (_CLAUSE_WORDS, _NAME),
                  lambda a: a.group(2), text, flags=re.I)
    return re.sub(r"\s+ORDER\s+BY\s+INPUT\s+SEQUENCE\b", "", text, flags=re.I), False


# A WITH that opens common table expressions, wherever a query stands: the
# statement's first word, after DECLARE ... CURSOR FOR, INSERT INTO t [(c)],
# CREATE TABLE ... AS (, CREATE VIEW ... AS, a subquery's parenthesis.
_WITH_START = re.compile(r"(?<![\w#$@.\x00])WITH(?!\s+RECURSIVE\b)(?=\s)", re.I)
_CTE_HEAD = re.compile(r"\s*(?P<name>%s)\s*(?:\([^()]*\)\s*)?AS\s*\(" % _PART, re.I)


def _recursive_at(code, start):
    """Whether the WITH ending at `start` opens common table expressions one
    of which reads itself (each body read once); None when it opens none."""
    pos = start
    while True:
        head = _CTE_HEAD.match(code, pos)
        close = _close_paren(code, head.end() - 1) if head else -1
        if close < 0:
            return None
        if re.search(r"(?<![\w#$@.\x00])%s(?![\w#$@])" % re.escape(head.group("name")), code[head.end():close], re.I):
            return True
        comma = re.match(r"\s*,", code[close + 1:close + 1 + 64])
        if not comma:
            return False
        pos = close + 1 + comma.end()


def recursive_with(code):
    """WITH as PostgreSQL's WITH RECURSIVE where a common table expression
    reads itself: the host's WITH takes a recursive one as it is."""
    out, pos = [], 0
    for start in _WITH_START.finditer(code):
        if _recursive_at(code, start.end()):
            out += [code[pos:start.end()], " RECURSIVE"]
            pos = start.end()
    if not out:
        return None
    out.append(code[pos:])
    return "".join(out)


# The host's time zone register: a DECIMAL(6, 0) duration hhmmss of the
# server's offset from UTC (-50000 for UTC-5), from PostgreSQL's offset in
# seconds.
_ZONE_SECONDS = "pg_catalog.date_part('timezone', pg_catalog.now())"
_TIMEZONE = ("CAST(pg_catalog.sign({0}) * (pg_catalog.div(pg_catalog.abs({0})::numeric, 3600) * 10000 + "
             "pg_catalog.div(pg_catalog.mod(pg_catalog.abs({0})::numeric, 3600), 60) * 100 + "
             "pg_catalog.mod(pg_catalog.abs({0})::numeric, 60)) AS DECIMAL(6, 0))").format(_ZONE_SECONDS)
_CURRENT_TIMEZONE = re.compile(r"(?<![\w#$@.\x00])CURRENT(?:\s+TIME\s*ZONE|\s+TIMEZONE|_TIMEZONE)(?![\w#$@])", re.I)
# USER, SESSION_USER and SYSTEM_USER where a value stands: the job's user
# profile, upper case (PostgreSQL's USER is the current role, and its 15 has no
# SYSTEM_USER). Not a name (after ".", AS, before "." or "("), nor the word SET
# SCHEMA and SET PATH take as a library (see _SCHEMA_USER in rewrite.ddl).
_USER = re.compile(r"(?<![\w#$@.\x00\"*])(?<!search_path = )(?<!AS )(?:USER|SESSION_USER|SYSTEM_USER)"
                   r"(?![\w#$@\"])(?!\s*[.(])", re.I)
# USER as a keyword: MAINTAINED BY USER, GRANT ... TO USER, INSERT ... OVERRIDING USER VALUE.
_KEYWORD_BEFORE = re.compile(r"(?<![\w#$@])(?:BY|TO|OVERRIDING)\s+$", re.I)
# SET PATH (or SET CURRENT PATH) at the start of a statement.
SETS_PATH = re.compile(r"\s*SET\s+(?:CURRENT\s+|CURRENT_)?PATH\b", re.I)


def current_timezone(code):
    """CURRENT TIMEZONE as the host gives it (before CURRENT TIME is rewritten)."""
    return _CURRENT_TIMEZONE.sub(lambda m: _TIMEZONE, code)


def user_registers(code):
    """USER, SESSION_USER and SYSTEM_USER as the host gives them (after SET
    SCHEMA and CURRENT USER are rewritten)."""
    if SETS_PATH.match(code):
        return code
    return _USER.sub(lambda m: m.group(0) if _KEYWORD_BEFORE.search(code, max(0, m.start() - 16), m.start())
                     else "pg_catalog.upper(session_user::pg_catalog.text)", code)


# A query or data change, which rewrite.ddl's forms (definitions, SET, GRANT,
# COMMENT, LOCK, MERGE, COMMIT ... each read from the statement's first word)
# leave alone unless it has one of the words its clauses and refusals look for
# anywhere: the test that spares such a statement those forms' passes. A form
# of rewrite.ddl that reads a query or data change needs its word here.
_QUERY_START = re.compile(r"\s*(?:SELECT|INSERT|UPDATE|DELETE|VALUES|WITH|CALL|\(|DECLARE\s+(?!GLOBAL\b))", re.I)
_DDL_WORDS = re.compile(r"GENERATED|IMPLICITLY|EXCEPTION|JSON_TABLE|ONLY|COMMITTED|OUTCOME|SKIP"
                        r"|WITH\s+(?:NC|NONE|UR|CHG|CS|RS|ALL|RR|DEFAULT)\b", re.I)


def _ddl_forms(code, kept):
    if _QUERY_START.match(code) and not _DDL_WORDS.search(code):
        return None
    return ddl_forms(code, kept)


def statement_forms(code, kept):
    for form in (_refusals, lambda c: _compound(c, kept), lambda c: _rename(c, kept), _for_system_name, _truncate, _savepoint,
                 lambda c: _set_path(c, kept),
                 lambda c: variable_forms(c, kept), lambda c: _materialized(c, kept),
                 lambda c: _ddl_forms(c, kept)):
        statement = form(code)
        if statement is not None:
            return statement
    unchanged = code
    code = recursive_with(code) or code
    changed = data_change_tables(code, kept)
    if changed is not None:
        text, refused = changed
        return text if refused else variable_reads(text) or text
    return variable_reads(code) or (code if code is not unchanged else None)
