"""Definitions and clauses of DB2 for i that PostgreSQL writes otherwise, and
those this host does not keep, refused with the reason (SQL0104 naming a word
the statement has). Each form takes a statement's text with its literals
hidden (rewrite.text) and gives the text to send, or None.

  DB2                                            sent to PostgreSQL
  c type [NOT NULL] WITH DEFAULT [v]             c type [NOT NULL] DEFAULT v, without v the
                                                 type's: 0, '', the current date, time, timestamp
  CREATE TABLE l.n LIKE l.o [INCLUDING|EXCLUDING IDENTITY, COLUMN DEFAULTS]
                                                 CREATE TABLE l.n (LIKE l.o INCLUDING DEFAULTS
                                                 INCLUDING COMMENTS [INCLUDING IDENTITY])
  RCDFMT f, FOR COLUMN s, ALLOCATE(n), [NOT] VOLATILE, PAGESIZE(n), WITH n DISTINCT VALUES,
  ENCODED VECTOR, an identity's [NO] ORDER and NO CACHE (CREATE TABLE, VIEW, INDEX, ALTER TABLE)
                                                 dropped (CACHE 1): this host makes the record
                                                 format and system names itself (storage_clauses,
                                                 in the rewrite's pipeline)
  GRANT|REVOKE ALTER, INDEX, ... ON l.t          the other rights (only the owner alters a table
                                                 and makes its indexes here)
  CONSTRAINT l.c, CONSTRAINT l."c"               CONSTRAINT c, l the table's library
  ALTER TABLE l.t DROP UNIQUE|CHECK|FOREIGN KEY c  ALTER TABLE l.t DROP CONSTRAINT c
  ALTER TABLE l.t DROP PRIMARY KEY               the table's primary key constraint dropped
  COMMENT ON l.t (c IS 's', ...)                 COMMENT ON COLUMN l.t.c IS 's'; ... in a DO block
  ... FOR READ ONLY, FOR FETCH ONLY, WITH RS USE AND KEEP ... LOCKS, USE CURRENTLY COMMITTED,
  WAIT FOR OUTCOME at a query's end              dropped (see _QUERY_TAIL)
  LOCK TABLE ... IN EXCLUSIVE MODE ALLOW READ    ... IN EXCLUSIVE MODE (PostgreSQL's lets reads by)
  MERGE ... ELSE IGNORE                          MERGE ... (rows no WHEN takes are left alone)
  MERGE ... WHEN [NOT] MATCHED [AND c] THEN SIGNAL SQLSTATE [VALUE] 's' [SET MESSAGE_TEXT = e | (e)]
                                                 WHEN [NOT] MATCHED AND (CASE WHEN (c) THEN
                                                 sysibm.db2_signal('s', e) END) THEN DO NOTHING
  CREATE UNIQUE WHERE NOT NULL INDEX             CREATE UNIQUE INDEX (its NULLs are distinct)
  ... SKIP LOCKED DATA                           SKIP LOCKED
  COMMIT HOLD, ROLLBACK HOLD                     COMMIT, ROLLBACK (cursors WITH HOLD stay open)
  CREATE [DISTINCT] TYPE l.t AS builtin [WITH COMPARISONS]
                                                 CREATE DOMAIN l.t AS builtin
  CREATE OR REPLACE SEQUENCE l.s ...             DROP SEQUENCE IF EXISTS, then CREATE, in a DO block
  ALTER SEQUENCE l.s ... [NO] ORDER, NO CACHE    ORDER dropped, CACHE 1
  COMMENT ON VARIABLE l.v IS 's'                 COMMENT ON FUNCTION l.v(text, text) IS 's'
  GRANT|REVOKE READ, WRITE, ALL ON VARIABLE l.v  ... EXECUTE ON FUNCTION l.v(text, text) ...
  CREATE OR REPLACE VIEW l.v ... AS q            in place, else (other columns) dropped and made anew
  SET CURRENT DEGREE = ...                       nothing (the host's parallel degree changes no result)
  CREATE|DROP COLLECTION l                       CREATE|DROP SCHEMA l
  COMMENT ON|GRANT ... ON SPECIFIC PROCEDURE l.s ... ON PROCEDURE l.s (the specific name is the routine's)
  DROP DISTINCT TYPE, ON DISTINCT TYPE           DROP TYPE, ON TYPE (the domain)
  SET [CURRENT] SCHEMA [=] 'L'                   the path, as SET SCHEMA L
  SET [CURRENT] SCHEMA USER|DEFAULT              the path with the user's own library first
  COMMENT ON CONSTRAINT|TRIGGER l.c IS 's'       COMMENT ON ... c ON its table, in a DO block
  LABEL ON TABLE|INDEX|SEQUENCE l.t IS 's', LABEL ON COLUMN l.t.c [TEXT] IS 's',
  LABEL ON [COLUMN] l.t (c [TEXT] IS 's', ...), LABEL ON [SPECIFIC] PROCEDURE|FUNCTION l.r IS 's'
                                                 qsys.label_on (the object's text, a column's
                                                 heading or text), in a DO block
  DECLARE GLOBAL TEMPORARY TABLE [SESSION.|QTEMP.]t (cols) | LIKE l.o | AS (q) WITH DATA|DEFINITION ONLY
    [WITH REPLACE] [ON COMMIT DELETE|PRESERVE ROWS] [LOGGED]
                                                 CREATE TEMPORARY TABLE t ... ON COMMIT ..., the
                                                 job's QTEMP file (WITH REPLACE: dropped first)
Refused: LABEL ON of what this host keeps no text for (aliases, packages, triggers,
types, variables, constraints, masks, permissions, XML schemas), row change timestamp columns, hidden columns, a declared temporary
table NOT LOGGED or in another library than SESSION and QTEMP, EXCEPTION JOIN,
JSON_TABLE, row and column access control (CREATE MASK,
CREATE PERMISSION, ACTIVATE|DEACTIVATE ... ACCESS CONTROL), ADD COLUMN ...
BEFORE, the other special registers of SET CURRENT, a constraint named into
another library than its table's.
"""
import re

from rewrite.text import _NAME, _close_paren, _dollar, _restore, other_case, outside, scan, split_top
from frontend.errors import _host_name
from rewrite.variables import _PART, _dotted, _refused, create_sequence, variable_reads
from values.types import STATEMENT_CLOCK

_OBJECT = r"(?:%s\s*[./]\s*)?%s" % (_PART, _PART)


# (pattern, reason): a pattern that starts with \s* is the statement's start,
# any other is looked for anywhere in the statement.
_NOT_KEPT = [
    (re.compile(r"\bGENERATED\s+(?:ALWAYS|BY\s+DEFAULT)\s+FOR\s+EACH\s+ROW\s+ON\s+UPDATE\s+AS\s+(ROW)\s+CHANGE\b", re.I),
     "This host keeps no row change timestamp columns: set the column in an UPDATE trigger."),
    (re.compile(r"\bIMPLICITLY\s+(HIDDEN)\b", re.I),
     "This host keeps no hidden columns: SELECT * gives every column."),
    (re.compile(r"\b(EXCEPTION)\s+JOIN\b", re.I),
     "This host has no EXCEPTION JOIN: LEFT JOIN the table and keep the rows whose joined key IS NULL."),
    (re.compile(r"\b(JSON_TABLE)\s*\(", re.I), "This host (PostgreSQL 15) has no JSON_TABLE."),
    (re.compile(r"\s*CREATE\s+(?:OR\s+REPLACE\s+)?(MASK|PERMISSION)\b", re.I),
     "This host keeps no row and column access control: grant rights on a view instead."),
    (re.compile(r"\s*ALTER\s+TABLE\s+%s\s+(ACTIVATE|DEACTIVATE)\s+(?:ROW|COLUMN)\s+ACCESS\s+CONTROL\b" % _OBJECT, re.I),
     "This host keeps no row and column access control: grant rights on a view instead."),
    (re.compile(r"\s*ALTER\s+TABLE\b.*\bADD\s+(?:COLUMN\s+)?%s\s+.*?\b(BEFORE)\s+%s\s*(?:,|;?\s*$)" % (_PART, _PART),
                re.I | re.S),
     "This host adds a column after the table's other columns: leave out BEFORE."),
    (re.compile(r"\s*SET\s+(?:CURRENT\s+|CURRENT_)(?!DEGREE\b|SCHEMA\b|PATH\b)(?:SYSIBM\s*\.\s*)?(\w+)", re.I),
     "This host keeps no such special register: of the CURRENT registers it sets SCHEMA, PATH and DEGREE."),
]


def _not_kept(code):
    for pattern, reason in _NOT_KEPT:
        m = pattern.match(code) if pattern.pattern.startswith(r"\s*") else pattern.search(code)
        if m:
            return _refused(m.group(1), reason)
    return None


# A type's own default, which WITH DEFAULT without a value gives a column.
_TYPE_DEFAULTS = [
    (r"SMALLINT|INTEGER|INT|BIGINT|DECIMAL|DEC|NUMERIC|REAL|DOUBLE|FLOAT|DECFLOAT|FLOAT[48]|INT[248]", "0"),
    (r"CHAR|CHARACTER|VARCHAR|BPCHAR|CLOB|DBCLOB|GRAPHIC|VARGRAPHIC|TEXT|NCHAR|NVARCHAR", "''"),
    (r"BINARY|VARBINARY|BLOB|BYTEA|ROWID", "'\\x'::pg_catalog.bytea"),
    # The current date or time when the row is made, read per statement as the host does.
    (r"DATE", STATEMENT_CLOCK["DATE"]), (r"TIME", STATEMENT_CLOCK["TIME"]),
    (r"TIMESTAMP|TIMESTMP", "CAST(%s AS pg_catalog.timestamp)" % STATEMENT_CLOCK["TIMESTAMP"]),
]
_WITH_DEFAULT = re.compile(r"\bWITH\s+DEFAULT\b(?!\s*(?:,|\)|$|;|NOT\b|CONSTRAINT\b|PRIMARY\b|UNIQUE\b|CHECK\b"
                           r"|REFERENCES\b|GENERATED\b|IMPLICITLY\b|CCSID\b))", re.I)
_WITH_DEFAULT_BARE = re.compile(r"\bWITH\s+DEFAULT\b", re.I)
_COLUMN_TYPE = re.compile(r"\s*(?:ADD\s+(?:COLUMN\s+)?|ALTER\s+(?:COLUMN\s+)?)?(?:%s)\s+(?:(?:SYSIBM|PG_CATALOG)\s*\.\s*)?(\w+)"
                          % _PART, re.I)


def _with_default(code):
    """WITH DEFAULT v as DEFAULT v; WITH DEFAULT alone as DEFAULT with the
    column type's default, each column found as a top-level element of the
    column list (CREATE TABLE) or of the statement (ALTER TABLE ... ADD)."""
    if not _WITH_DEFAULT_BARE.search(code) or not re.match(r"\s*(?:CREATE|ALTER)\s+TABLE\b", code, re.I):
        return None
    code = _WITH_DEFAULT.sub("DEFAULT", code)
    open_at = code.find("(") if re.match(r"\s*CREATE\b", code, re.I) else -1
    close = _close_paren(code, open_at) if open_at >= 0 else -1
    body = code[open_at + 1:close] if close >= 0 else code
    parts = []
    for element in split_top(body, ","):
        bare = _WITH_DEFAULT_BARE.search(element)
        if bare:
            column = _COLUMN_TYPE.match(re.sub(r"^\s*ALTER\s+TABLE\s+%s\s+" % _OBJECT, "", element, flags=re.I))
            value = next((v for types, v in _TYPE_DEFAULTS if column and re.fullmatch(types, column.group(1), re.I)),
                         None)
            if value is None:
                return _refused("WITH", "This host gives WITH DEFAULT the type's default only for a built-in type: "
                                        "write DEFAULT and the value.")
            element = element[:bare.start()] + "DEFAULT " + value + element[bare.end():]
        parts.append(element)
    if close >= 0:
        return code[:open_at + 1] + ",".join(parts) + code[close:]
    return ",".join(parts)


_LIKE = re.compile(r"\s*CREATE\s+TABLE\s+(?P<object>%s)\s+LIKE\s+(?P<source>%s)(?P<options>(?:\s+\w+)*)\s*;?\s*$"
                   % (_OBJECT, _OBJECT), re.I)


def _like(code):
    m = _LIKE.match(code)
    if not m:
        return None
    options = " ".join(m.group("options").upper().split())
    copied = ["INCLUDING COMMENTS"]
    if "EXCLUDING COLUMN DEFAULTS" not in options:
        copied.append("INCLUDING DEFAULTS")
    if "INCLUDING IDENTITY" in options:
        copied.append("INCLUDING IDENTITY")
    return "CREATE TABLE %s (LIKE %s %s)" % (_dotted(m.group("object")), _dotted(m.group("source")), " ".join(copied))


_DROP_CONSTRAINT = re.compile(r"\bDROP\s+(?:UNIQUE|CHECK|FOREIGN\s+KEY)\s+(?=%s)" % _PART, re.I)
_DROP_PRIMARY = re.compile(r"\s*ALTER\s+TABLE\s+(?P<object>%s)\s+DROP\s+PRIMARY\s+KEY\s*;?\s*$" % _OBJECT, re.I)


# CONSTRAINT l.c (l delimited or not, so c): PostgreSQL keeps a constraint in
# its table's schema and takes its name unqualified.
_CONSTRAINT_TABLE = re.compile(r"\s*(?:CREATE|ALTER)\s+TABLE\s+(?:(?P<lib>%s)\s*[./]\s*)?%s" % (_PART, _PART), re.I)
_QUALIFIED_CONSTRAINT = re.compile(r"\bCONSTRAINT\s+(?P<lib>%s)\s*\.\s*(?=%s)" % (_PART, _PART), re.I)


def _constraint_names(code, kept):
    table = _CONSTRAINT_TABLE.match(code)
    if not table or not _QUALIFIED_CONSTRAINT.search(code):
        return None
    table_lib = _restore(table.group("lib"), kept) if table.group("lib") else None
    for m in _QUALIFIED_CONSTRAINT.finditer(code):
        lib = _restore(m.group("lib"), kept)
        if table_lib is None or _host_library(lib) != _host_library(table_lib):
            return _refused(lib, "This host keeps a constraint in the library of its table: qualify its name with "
                                 "the table's library, or not at all.")
    return _QUALIFIED_CONSTRAINT.sub("CONSTRAINT ", code)


def _host_library(name):
    """A library name as the host compares it: a delimited one as written, an ordinary one in upper case."""
    return name[1:-1].replace('""', '"') if name.startswith('"') else name.upper()


_FILE_STATEMENT = re.compile(r"\s*(?:CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+(?:WHERE\s+NOT\s+NULL\s+)?)?"
                             r"(?:ENCODED\s+VECTOR\s+)?(?:TABLE|VIEW|INDEX)|ALTER\s+TABLE)\b", re.I)
# What the host keeps of a file that this host makes itself or has no use
# for: the record format's and a column's system name, storage sizes, an
# index's page size and kind (an encoded vector index is an index here).
_STORAGE = re.compile(r"""\s+RCDFMT\s+%s(?=\s|;|$)|\s+FOR\s+COLUMN\s+%s(?=\s)|\s+ALLOCATE\s*\(\s*\d+\s*\)
                          |\s+(?:NOT\s+)?VOLATILE(?:\s+CARDINALITY\s+\d+)?(?=\s|;|$)|\s+PAGESIZE\s*\(?\s*\d+\s*\)?
                          |\s+WITH\s+\d+\s+DISTINCT\s+VALUES\b|(?<=\s)ENCODED\s+VECTOR\s+(?=INDEX\b)
                          |\s+(?:NO\s+)?ORDER\b(?!\s+BY\b)""" % (_NAME, _NAME), re.I | re.X)


def storage_clauses(code):
    """The storage clauses of CREATE TABLE, VIEW, INDEX and ALTER TABLE
    dropped (in the rewrite's pipeline, before the index's own rewrite, which
    ends the statement's); an identity's NO CACHE is CACHE 1."""
    if not _FILE_STATEMENT.match(code):
        return code
    code = _STORAGE.sub("", code)
    # A unique index that takes many NULLs is PostgreSQL's unique index.
    code = re.sub(r"^(\s*CREATE\s+UNIQUE)\s+WHERE\s+NOT\s+NULL(?=\s+INDEX\b)", r"\1", code, flags=re.I)
    return re.sub(r"\bNO\s+CACHE\b", "CACHE 1", code, flags=re.I)


# A query's closing clauses that change nothing here: FOR READ ONLY, an
# isolation clause with its lock options (PostgreSQL's FOR UPDATE locks the
# rows), USE CURRENTLY COMMITTED (PostgreSQL reads the committed rows) and
# WAIT FOR OUTCOME (a job waits for a row another job changes), in any order.
_QUERY_TAIL = re.compile(r"""(?:\s+(?:FOR\s+(?:READ|FETCH)\s+ONLY|USE\s+CURRENTLY\s+COMMITTED|WAIT\s+FOR\s+OUTCOME
                              |WITH\s+(?:NC|NONE|UR|CHG|CS|RS|ALL|RR)(?:\s+KEEP\s+LOCKS
                              |\s+USE\s+AND\s+KEEP\s+(?:SHARE|UPDATE|EXCLUSIVE)\s+LOCKS)?))+\s*(?=;|$)""", re.I | re.X)


def _clauses(code):
    """The clauses PostgreSQL writes otherwise, in a statement that stays itself."""
    changed = code
    if re.match(r"\s*ALTER\s+TABLE\b", changed, re.I):
        changed = _DROP_CONSTRAINT.sub("DROP CONSTRAINT ", changed)
    changed = _QUERY_TAIL.sub("", changed)
    if re.match(r"\s*LOCK\s+TABLE\b", changed, re.I):
        changed = re.sub(r"\s+ALLOW\s+READ\s*(?=;|$)", "", changed, flags=re.I)
    if re.match(r"\s*MERGE\b", changed, re.I):
        changed = merge_signals(re.sub(r"\s+ELSE\s+IGNORE\s*(?=;|$)", "", changed, flags=re.I))
    changed = re.sub(r"\bSKIP\s+LOCKED\s+DATA\b", "SKIP LOCKED", changed, flags=re.I)
    changed = re.sub(r"^(\s*(?:COMMIT|ROLLBACK)(?:\s+WORK)?)\s+HOLD\s*(?=;|$)", r"\1", changed, flags=re.I)
    if re.match(r"\s*ALTER\s+SEQUENCE\b", changed, re.I):
        changed = re.sub(r"\s+(?:NO\s+)?ORDER\b", "", changed, flags=re.I)
        changed = re.sub(r"\bNO\s+CACHE\b", "CACHE 1", changed, flags=re.I)
    return changed if changed != code else None


def _merge_clauses(code):
    """(start, end, the words after THEN's position, THEN's end) of each WHEN [NOT] MATCHED clause of a
    MERGE, read outside parentheses and CASE expressions: its WHEN to the next clause's or the statement's end."""
    words = [(pos, tok.upper()) for pos, kind, tok, depth in outside(scan(code)) if depth == 0 and kind == "word"]
    def starts_clause(i):
        after = [w for _, w in words[i + 1:i + 3]]
        return words[i][1] == "WHEN" and (after[:1] == ["MATCHED"] or after == ["NOT", "MATCHED"])
    starts = [i for i in range(len(words)) if starts_clause(i)]
    clauses = []
    for n, i in enumerate(starts):
        end = words[starts[n + 1]][0] if n + 1 < len(starts) else len(code.rstrip().rstrip(";").rstrip())
        cases, then = 0, None
        for pos, w in words[i + 1:starts[n + 1] if n + 1 < len(starts) else len(words)]:
            cases += (w == "CASE") - (w == "END")
            if w == "THEN" and cases == 0:
                then = pos + 4
                break
        if then is not None:
            clauses.append((words[i][0], end, then))
    return clauses


_MATCHED = re.compile(r"WHEN\s+(?:NOT\s+)?MATCHED", re.I)
_SIGNAL = re.compile(r"\s*SIGNAL\s+SQLSTATE\s+(?:VALUE\s+)?(?P<state>\x00\d+\x00|'[^']*')\s*"
                     r"(?:SET\s+MESSAGE_TEXT\s*=\s*(?P<text>.+?)|\((?P<diagnostic>.+)\))?\s*$", re.I | re.S)


def merge_signals(code):
    """A MERGE's SIGNAL (the host's third kind of WHEN clause, beside the data
    changes): a condition that raises the SQLSTATE with its text, tested
    where the WHEN clause stands among the others, so that a row no earlier
    clause takes and the clause's own condition holds for fails the MERGE.
    The text as a statement has it (its strings hidden) or as a routine's body
    does (the SQL PL translator's)."""
    out, at = [], 0
    for start, end, then in _merge_clauses(code):
        signal = _SIGNAL.match(code[then:end])
        if not signal:
            continue
        head = _MATCHED.match(code, start)
        condition = code[head.end():then - 4].strip()
        text = signal.group("text") or signal.group("diagnostic") or "NULL"
        raised = "sysibm.db2_signal(%s, %s)" % (signal.group("state"), text.strip())
        if condition:
            # AND c, as written after MATCHED
            raised = "(CASE WHEN (%s) THEN %s END)" % (re.sub(r"^AND\s+", "", condition, flags=re.I), raised)
        out.append(code[at:start] + "%s AND %s THEN DO NOTHING " % (head.group(0), raised))
        at = end
    return "".join(out) + code[at:] if out else code


def _drop_primary_key(code, kept):
    """DROP PRIMARY KEY: the table's primary key constraint, whatever its
    name; SQL0539 as the host answers for a table without one."""
    m = _DROP_PRIMARY.match(code)
    if not m:
        return None
    table = _restore(_dotted(m.group("object")), kept)
    parts = [p if p.startswith('"') else p.upper() for p in table.split(".")]
    missing = "SQL0539 Table %s in %s does not have a primary or unique key." % (
        parts[-1], parts[0] if len(parts) > 1 else "*LIBL")
    body = ("DECLARE c pg_catalog.name; BEGIN SELECT conname INTO c FROM pg_catalog.pg_constraint WHERE conrelid = %s::pg_catalog.regclass "
            "AND contype = 'p'; IF c IS NULL THEN PERFORM qsys.host_error('42888', %s); END IF; "
            "EXECUTE pg_catalog.format('ALTER TABLE %%s DROP CONSTRAINT %%I', %s::pg_catalog.regclass, c); END"
            % (_quoted(table), _quoted(missing), _quoted(table)))
    return "DO " + _dollar(body, code + "".join(kept))


def _quoted(text):
    return "'%s'" % text.replace("'", "''")


_COMMENT_COLUMNS = re.compile(r"\s*COMMENT\s+ON\s+(?P<object>%s)\s*\((?P<items>.*)\)\s*;?\s*$" % _OBJECT, re.I | re.S)
_COMMENT_ITEM = re.compile(r"\s*(?P<column>%s)\s+IS\s+(?P<text>\x00\d+\x00)\s*$" % _PART, re.I)


def _comment_columns(code, kept):
    m = _COMMENT_COLUMNS.match(code)
    if not m:
        return None
    statements = []
    for item in split_top(m.group("items"), ","):
        i = _COMMENT_ITEM.match(item)
        if not i:
            return None  # PostgreSQL's answer names the word
        statements.append("COMMENT ON COLUMN %s.%s IS %s;" % (_dotted(m.group("object")), i.group("column"),
                                                             i.group("text")))
    return "DO " + _dollar("BEGIN %s END" % _restore(" ".join(statements), kept), code + "".join(kept))


_DISTINCT_TYPE = re.compile(r"\s*CREATE\s+(?:DISTINCT\s+)?TYPE\s+(?P<object>%s)\s+AS\s+(?P<type>.+?)"
                            r"(?:\s+WITH\s+COMPARISONS)?\s*;?\s*$" % _OBJECT, re.I | re.S)


def _distinct_type(code):
    m = _DISTINCT_TYPE.match(code)
    if not m or m.group("type").lstrip().startswith("("):
        return None  # a composite type is PostgreSQL's own
    return "CREATE DOMAIN %s AS %s" % (_dotted(m.group("object")), m.group("type"))


_REPLACE_SEQUENCE = re.compile(r"\s*CREATE\s+OR\s+REPLACE\s+(SEQUENCE\s+(?P<object>%s).*?)\s*;?\s*$" % _OBJECT,
                               re.I | re.S)


def _replace_sequence(code, kept):
    m = _REPLACE_SEQUENCE.match(code)
    if not m:
        return None
    create = create_sequence("CREATE " + m.group(1))
    body = "BEGIN DROP SEQUENCE IF EXISTS %s; %s; END" % (_dotted(m.group("object")), create)
    return "DO " + _dollar(_restore(body, kept), code + "".join(kept))


_VARIABLE_OBJECT = re.compile(r"(\b(?:ON|COMMENT\s+ON)\s+)VARIABLE\s+(%s)" % _OBJECT, re.I)
_VARIABLE_RIGHTS = re.compile(r"\s*(GRANT|REVOKE)\s+(?:(?:READ|WRITE|ALL(?:\s+PRIVILEGES)?)\s*,?\s*)+(?=ON\s+VARIABLE\b)",
                              re.I)


def _variable_objects(code):
    """COMMENT ON, GRANT and REVOKE of a global variable: of its function."""
    if not re.match(r"\s*(?:COMMENT|GRANT|REVOKE)\b", code, re.I) or not _VARIABLE_OBJECT.search(code):
        return None
    code = _VARIABLE_RIGHTS.sub(lambda m: "%s EXECUTE " % m.group(1).upper(), code)
    return _VARIABLE_OBJECT.sub(lambda m: "%sFUNCTION %s(pg_catalog.text, pg_catalog.text)" % (m.group(1), _dotted(m.group(2))), code)


_REPLACE_VIEW = re.compile(r"\s*CREATE\s+OR\s+REPLACE\s+(VIEW\s+(?P<object>%s)\b.*?)\s*;?\s*$" % _OBJECT, re.I | re.S)


def _replace_view(code, kept):
    """CREATE OR REPLACE VIEW: where PostgreSQL cannot replace the view in
    place (a column dropped, renamed or of another type), the view dropped and
    made anew, as the host replaces it whatever its columns."""
    m = _REPLACE_VIEW.match(code)
    if not m:
        return None
    view = variable_reads("CREATE " + m.group(1)) or "CREATE " + m.group(1)
    body = ("BEGIN %s; EXCEPTION WHEN invalid_table_definition THEN DROP VIEW %s; %s; END"
            % (view.replace("CREATE VIEW", "CREATE OR REPLACE VIEW", 1), _dotted(m.group("object")), view))
    return "DO " + _dollar(_restore(body, kept), code + "".join(kept))


_TABLE_RIGHTS = re.compile(r"\s*(?P<verb>GRANT|REVOKE)\s+(?P<rights>.+?)\s+ON\s+(?!VARIABLE\b|FUNCTION\b|PROCEDURE\b"
                           r"|SCHEMA\b|SEQUENCE\b|TYPE\b|DISTINCT\b|SPECIFIC\b)", re.I | re.S)


def _table_rights(code):
    """ALTER and INDEX among a table's rights: PostgreSQL has neither (only a
    table's owner alters it or makes its indexes), so they are left out."""
    m = _TABLE_RIGHTS.match(code)
    if not m:
        return None
    rights = [r.strip() for r in split_top(m.group("rights"), ",")]
    kept_rights = [r for r in rights if r.upper() not in ("ALTER", "INDEX")]
    if len(kept_rights) == len(rights):
        return None
    if not kept_rights:
        return _refused(rights[0], "Only a table's owner alters it and makes its indexes here: grant other rights.")
    return code[:m.start("rights")] + ", ".join(kept_rights) + code[m.end("rights"):]


# SET SCHEMA moves the job's default schema only: the first name of its path,
# the rest (the SQL path, where functions, procedures and types are found, and
# the tail every path ends with: sql/13-paths.sql) as it was, so the libraries
# a SET PATH named stay there. The server computes the path from the job's
# own, in the statement itself, so that the front end holds it as any other
# path a statement sets (frontend.units). In a routine it is a PERFORM.
SET_SCHEMA_HEAD = "SELECT pg_catalog.set_config('search_path', qsys.schema_path("


def set_schema(name, kept):
    """SET SCHEMA's statement for the library `name` as PostgreSQL names it
    (None: the user's own), its name kept aside as a string constant."""
    if name is None:
        arg = "NULL"
    else:
        kept.append("'%s'" % name.replace("'", "''"))
        arg = "\x00%d\x00" % (len(kept) - 1)
    return SET_SCHEMA_HEAD + "%s, pg_catalog.current_setting('search_path')), false)" % arg


_COLLECTION = re.compile(r"(\s*(?:CREATE|DROP)\s+)COLLECTION\b", re.I)
_DISTINCT_TYPE_WORD = re.compile(r"(\b(?:ON|DROP)\s+)DISTINCT\s+TYPE\b", re.I)
_ON_SPECIFIC = re.compile(r"(\bON\s+)SPECIFIC\s+(PROCEDURE|FUNCTION|ROUTINE)\b", re.I)
_SCHEMA_STRING = re.compile(r"\s*SET\s+(?:CURRENT\s+)?SCHEMA\s*=?\s*(?P<name>\x00\d+\x00)\s*;?\s*$", re.I)


def _older_names(code, kept):
    """CREATE and DROP COLLECTION (the older word for a schema), COMMENT ON
    and GRANT|REVOKE ... ON SPECIFIC PROCEDURE|FUNCTION (the routine's name
    is its specific name here), DISTINCT TYPE in COMMENT ON, GRANT, REVOKE and
    DROP (a type here), SET SCHEMA with a string."""
    if _COLLECTION.match(code):
        return _COLLECTION.sub(r"\1SCHEMA", code, count=1)
    if re.match(r"\s*(?:COMMENT|GRANT|REVOKE)\b", code, re.I) and _ON_SPECIFIC.search(code):
        return _ON_SPECIFIC.sub(r"\1\2", code)
    if re.match(r"\s*(?:COMMENT|GRANT|REVOKE|DROP)\b", code, re.I) and _DISTINCT_TYPE_WORD.search(code):
        return _DISTINCT_TYPE_WORD.sub(r"\1TYPE", code, count=1)
    m = _SCHEMA_STRING.match(code)
    if m and _restore(m.group("name"), kept).startswith("'"):
        name = _restore(m.group("name"), kept)[1:-1].replace("''", "'")
        return set_schema(other_case(name), kept)
    return None


# COMMENT ON CONSTRAINT l.c and COMMENT ON TRIGGER l.t: PostgreSQL names a
# constraint and a trigger with its table, which the front end finds.
_COMMENT_ON_NAMED = re.compile(r"\s*COMMENT\s+ON\s+(?P<kind>CONSTRAINT|TRIGGER)\s+(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)"
                               r"\s+IS\s+(?P<text>\x00\d+\x00)\s*;?\s*$" % (_PART, _PART), re.I)
# The library of a trigger is its trigger program's (the stand-in names the
# trigger's function after it, in the trigger's library) or its table's.
_NAMED_TABLE = {
    "CONSTRAINT": "SELECT k.conrelid::pg_catalog.regclass::pg_catalog.text FROM pg_catalog.pg_constraint k WHERE k.conname = %s AND "
                  "k.conrelid <> 0 AND k.connamespace::pg_catalog.regnamespace::pg_catalog.text = %s",
    "TRIGGER": "SELECT g.tgrelid::pg_catalog.regclass::pg_catalog.text FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class r ON r.oid = "
               "g.tgrelid JOIN pg_catalog.pg_proc f ON f.oid = g.tgfoid WHERE g.tgname = %s AND NOT g.tgisinternal "
               "AND %s IN (f.pronamespace::pg_catalog.regnamespace::pg_catalog.text, r.relnamespace::pg_catalog.regnamespace::pg_catalog.text) LIMIT 1",
}


def _comment_on_named(code, kept):
    m = _COMMENT_ON_NAMED.match(code)
    if not m:
        return None
    kind = m.group("kind").upper()
    lib = _folded_text(m.group("lib"), kept) if m.group("lib") else None
    name = _folded_text(m.group("name"), kept)
    where = "pg_catalog.quote_ident(%s)" % (_quoted(lib) if lib else "pg_catalog.current_schema()")
    missing = "SQL0204 %s in %s type *N not found." % (_host_name(name), _host_name(lib) if lib else "*LIBL")
    body = ("DECLARE target pg_catalog.text; BEGIN %s INTO target; IF target IS NULL THEN PERFORM qsys.host_error('42704', %s); "
            "END IF; EXECUTE pg_catalog.format('COMMENT ON %s %%I ON %%s IS %%L', %s, target, %s); END"
            % (_NAMED_TABLE[kind] % (_quoted(name), where), _quoted(missing), kind, _quoted(name),
               _restore(m.group("text"), kept)))
    return "DO " + _dollar(body, code + "".join(kept))


# LABEL ON: a label is kept apart from the object's comment (sql/20-catalog.sql,
# qsys.labels): the object's text, a column's heading or its text.
_LABEL_ON = re.compile(r"\s*LABEL\s+ON\s+", re.I)
_LABEL_TEXT = r"\s+(?P<part>TEXT\s+)?IS\s+(?P<text>\x00\d+\x00)\s*;?\s*$"
_LABEL_OBJECT = re.compile(r"(?P<kind>TABLE|INDEX|SEQUENCE)\s+(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)\s+IS\s+"
                           r"(?P<text>\x00\d+\x00)\s*;?\s*$" % (_PART, _PART), re.I)
_LABEL_COLUMN = re.compile(r"COLUMN\s+(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)\s*\.\s*(?P<column>%s)%s"
                           % (_PART, _PART, _PART, _LABEL_TEXT), re.I)
_LABEL_COLUMNS = re.compile(r"(?:COLUMN\s+)?(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)\s*\((?P<items>.*)\)\s*;?\s*$"
                            % (_PART, _PART), re.I | re.S)
_LABEL_ITEM = re.compile(r"\s*(?P<column>%s)%s" % (_PART, _LABEL_TEXT), re.I)
_LABEL_ROUTINE = re.compile(r"(?:SPECIFIC\s+)?(?:PROCEDURE|FUNCTION)\s+(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)"
                            r"\s*(?P<parms>\([^()]*(?:\([^()]*\)[^()]*)*\))?\s+IS\s+(?P<text>\x00\d+\x00)\s*;?\s*$"
                            % (_PART, _PART), re.I)
# What this host keeps no text for, and why.
_LABEL_REFUSED = re.compile(r"(ALIAS|PACKAGE|TRIGGER|TYPE|DISTINCT|VARIABLE|CONSTRAINT|MASK|PERMISSION|XSROBJECT)\b",
                            re.I)
_LABEL_REASONS = {
    "ALIAS": "This host keeps no aliases.",
    "PACKAGE": "This host keeps no SQL packages.",
    "MASK": "This host keeps no row and column access control.",
    "PERMISSION": "This host keeps no row and column access control.",
    "XSROBJECT": "This host keeps no XML schemas.",
}


def _label_on(code, kept):
    """LABEL ON as calls of qsys.label_on, one per label, in a DO block."""
    m = _LABEL_ON.match(code)
    if not m:
        return None
    rest = code[m.end():]
    labels = []
    o = _LABEL_OBJECT.match(rest)
    c = _LABEL_COLUMN.match(rest)
    r = _LABEL_ROUTINE.match(rest)
    if o:
        labels.append((o.group("kind").upper(), o, None, "T"))
    elif c:
        labels.append(("COLUMN", c, c.group("column"), "T" if c.group("part") else "H"))
    elif r:
        labels.append(("ROUTINE", r, None, "T"))
    else:
        many = _LABEL_COLUMNS.match(rest)
        refused = _LABEL_REFUSED.match(rest)
        if refused or not many:
            word = refused.group(1).upper() if refused else None
            return _refused(refused.group(1) if refused else "LABEL", _LABEL_REASONS.get(
                word, "This host keeps a label of a table, view, index, sequence, column, procedure or function: "
                      "COMMENT ON keeps a long comment of the others."))
        for item in split_top(many.group("items"), ","):
            i = _LABEL_ITEM.match(item + " ")
            if not i:
                return None  # PostgreSQL's answer names the word
            labels.append(("COLUMN", many, i.group("column"), "T" if i.group("part") else "H", i.group("text")))
    calls = []
    for label in labels:
        kind, n, column, part = label[:4]
        text = label[4] if len(label) > 4 else n.group("text")
        nargs = "NULL"
        if kind == "ROUTINE" and n.group("parms"):
            inner = n.group("parms")[1:-1]
            nargs = str(len(split_top(inner, ",")) if inner.strip() else 0)
        calls.append("PERFORM qsys.label_on(%s, %s, %s, %s, %s, %s, %s);" % (
            _quoted(kind), _quoted(_folded_text(n.group("lib"), kept)) if n.group("lib") else "NULL",
            _quoted(_folded_text(n.group("name"), kept)),
            _quoted(_folded_text(column, kept)) if column else "NULL", _quoted(part), nargs,
            _restore(text, kept)))
    return "DO " + _dollar("BEGIN %s END" % " ".join(calls), code + "".join(kept))


def _folded_text(part, kept):
    """A name as PostgreSQL keeps it: an ordinary one in lower case, a delimited one as written."""
    text = _restore(part, kept)
    return text[1:-1].replace('""', '"') if text.startswith('"') else text.lower()


def _current_degree(code):
    if re.match(r"\s*SET\s+(?:CURRENT\s+|CURRENT_)DEGREE\b", code, re.I):
        return "DO $$BEGIN END$$"
    return None


# DECLARE GLOBAL TEMPORARY TABLE: the job's own table in QTEMP (SESSION.T is
# QTEMP.T; the rewrite has already made either qualifier pg_temp, the job's
# temporary schema, where a temporary table goes anyway). The host empties it
# at COMMIT unless ON COMMIT PRESERVE ROWS, as PostgreSQL's ON COMMIT DELETE
# ROWS does.
_DGTT = re.compile(r"""\s*DECLARE\s+GLOBAL\s+TEMPORARY\s+TABLE\s+(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)\s*
                       (?:(?P<columns>\()|LIKE\s+(?P<source>%s)|AS\s*(?P<query>\())""" % (_PART, _PART, _OBJECT),
                   re.I | re.X)
_DGTT_OPTION = re.compile(r"""\s*(?:(?P<replace>WITH\s+REPLACE)|ON\s+COMMIT\s+(?P<commit>DELETE|PRESERVE)\s+ROWS
                              |(?P<data>WITH\s+DATA|WITH\s+NO\s+DATA|DEFINITION\s+ONLY)|(?P<logged>LOGGED)
                              |(?P<copy>(?:INCLUDING|EXCLUDING)\s+(?:IDENTITY(?:\s+COLUMN\s+ATTRIBUTES)?
                                |COLUMN\s+DEFAULTS))|RCDFMT\s+%s)(?![\w#$@])""" % _NAME, re.I | re.X)


def _dgtt_options(text):
    """The options after a declared temporary table's columns, source or
    query: a dict of those found, or the refusal of the first one this host
    does not keep."""
    found, pos = {"copy": []}, 0
    while text[pos:].strip() not in ("", ";"):
        o = _DGTT_OPTION.match(text, pos)
        if not o:
            word = re.match(r"\s*(\S+)", text[pos:]).group(1)
            if word.upper() == "NOT" or word.upper() == "ON":
                return _refused("LOGGED" if word.upper() == "NOT" else "ROLLBACK",
                                "This host logs a temporary table as any other: a ROLLBACK gives its rows back "
                                "as they were, so NOT LOGGED and ON ROLLBACK are not taken (leave them out).")
            return _refused(word, "This host takes WITH REPLACE, ON COMMIT DELETE|PRESERVE ROWS, LOGGED, WITH "
                                  "DATA, DEFINITION ONLY and the copy options in DECLARE GLOBAL TEMPORARY TABLE.")
        for key in ("replace", "commit", "data", "logged"):
            if o.group(key):
                found[key] = o.group(key).upper().split()[-1] if key != "data" else o.group(key).upper()
        if o.group("copy"):
            words = o.group("copy").upper().split()
            found["copy"].append(" ".join(words[:2] if words[1] == "IDENTITY" else words))
        pos = o.end()
    return found


def _declared_temporary(code, kept):
    m = _DGTT.match(code)
    if not m:
        return None
    if m.group("lib") and _host_library(_restore(m.group("lib"), kept)) not in ("SESSION", "PG_TEMP"):
        return _refused(_restore(m.group("lib"), kept), "A declared temporary table is the job's own, in QTEMP: "
                                                        "qualify it with SESSION or QTEMP, or not at all.")
    name = m.group("name")
    if m.group("columns") or m.group("query"):
        open_at = m.end() - 1
        close = _close_paren(code, open_at)
        if close < 0:
            return None
        inside, rest = code[open_at:close + 1], code[close + 1:]
    else:
        inside, rest = None, code[m.end():]
    options = _dgtt_options(rest)
    if isinstance(options, str):
        return options
    if m.group("query"):
        query = inside[1:-1]
        create = "CREATE TEMPORARY TABLE %s ON COMMIT %s ROWS AS %s WITH %sDATA" % (
            name, options.get("commit", "DELETE"), variable_reads(query) or query,
            "" if options.get("data") == "WITH DATA" else "NO ")
    else:
        table = (_like("CREATE TABLE %s LIKE %s %s" % (name, m.group("source"), " ".join(options["copy"])))
                 if m.group("source") else "CREATE TABLE %s %s" % (name, inside))
        table = _with_default(table) or table
        if table.startswith("SELECT qsys.host_error"):
            return table
        create = "CREATE TEMPORARY TABLE" + table[len("CREATE TABLE"):] + " ON COMMIT %s ROWS" % options.get(
            "commit", "DELETE")
    if "replace" not in options:
        return create
    body = "BEGIN DROP TABLE IF EXISTS pg_temp.%s; %s; END" % (name, create)
    return "DO " + _dollar(_restore(body, kept), code + "".join(kept))


def ddl_forms(code, kept):
    for form in (lambda c: _label_on(c, kept), _not_kept, lambda c: _declared_temporary(c, kept), lambda c: _drop_primary_key(c, kept),
                 lambda c: _comment_columns(c, kept),
                 _distinct_type, lambda c: _replace_sequence(c, kept), lambda c: _replace_view(c, kept),
                 _variable_objects, _table_rights, _current_degree, lambda c: _older_names(c, kept),
                 lambda c: _comment_on_named(c, kept)):
        statement = form(code)
        if statement is not None:
            return statement
    # Clauses of a statement that stays itself, one after the other; a
    # refusal ends the statement.
    changed = code
    for clause in (_like, lambda c: _constraint_names(c, kept), _with_default, _clauses):
        changed = clause(changed) or changed
        if changed.startswith("SELECT qsys.host_error"):
            return changed
    return changed if changed != code else None
