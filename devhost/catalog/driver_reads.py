"""The ODBC driver's own catalog reads in the host's names.

psqlodbc answers SQLTables, SQLColumns, SQLPrimaryKeys, SQLForeignKeys,
SQLStatistics, SQLProcedures and SQLProcedureColumns, and describes a result's columns, by
reading pg_catalog itself. A host's driver gives and finds every name as the
host's catalog holds it: the ordinary ORDERS, the delimited "mixed" as mixed.
The stand-in keeps names in the other case (rewrite.text.other_case), so in
such a read each name the driver selects is given through qsys.host_name,
and each name it restricts on is compared as the host's: an exact name by the
server's form of the name given (the catalog's index still serves), a pattern
by the host's name of each row. A selected name stays of type name, as the
driver binds it.

A read is the driver's when it is written as the driver writes it: "select"
in lower case and a blank, over pg_catalog.pg_namespace."""
import re

from rewrite.text import other_case

_COLUMN = r"(?:\w+\.)?(?P<bare>nspname|relname|attname|proname|conname%s)"
# A name column as an item of the select list (alone, or before AS), not
# inside a call; one already given through qsys.host_name is left. A
# routine's parameter names (proargnames) are a list of names.
_SELECTED = re.compile(r"(?<![\w.(])(?P<col>%s)(?=\s*(?:,|\s+as\s|$))" % (_COLUMN % "|proargnames"), re.I)
_COLUMN = _COLUMN % ""
_COMPARED = re.compile(r"(?<![\w.(])(?P<col>%s)\s*(?P<op>=|like)\s*\x00(?P<lit>\d+)\x00" % _COLUMN, re.I)
_DRIVER_SELECT = re.compile(r"select\s")
_AFTER_AS = re.compile(r"\bas\s+\Z", re.I)
_FROM = re.compile(r"\bfrom\b", re.I)


# The driver reads the current schema once, and restricts a catalog call that
# names no library to it: the host's name of it, as every name here.
_DRIVER_CURRENT_SCHEMA = "select current_schema()"


def driver_current_schema(code):
    if code.strip() == _DRIVER_CURRENT_SCHEMA:
        return "select qsys.host_name(pg_catalog.current_schema())::pg_catalog.name AS current_schema"
    return None


def is_driver_catalog_read(code):
    return _DRIVER_SELECT.match(code) is not None and "pg_catalog.pg_namespace" in code


def _select_list_end(code):
    depth = 0
    for i, ch in enumerate(code):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif depth == 0 and ch in "fF" and _FROM.match(code, i) and not code[i - 1:i].isalnum():
            return i
    return len(code)


def _plain_literal(text):
    """The value of a '...' literal without backslashes, else None."""
    if len(text) >= 2 and text[0] == "'" and text[-1] == "'" and "\\" not in text:
        return text[1:-1].replace("''", "'")
    return None


# A type the driver casts to by its bare name ('x'::name, 1::int2) is
# PostgreSQL's whatever the user's path finds first: the user's own table NAME
# or INT2 in a library on the path is a row type of that name. The SQL words
# for types (integer, char, varchar ...) are the grammar's, which no path
# reaches (and pg_catalog."char" is another type than char).
_BARE_CAST = re.compile(r"::\s*(?P<type>[A-Za-z_]\w*)(?![\w.$])")
_TYPE_WORDS = {"bigint", "bit", "boolean", "char", "character", "dec", "decimal", "double", "float", "int", "integer",
               "interval", "national", "nchar", "numeric", "real", "smallint", "time", "timestamp", "varchar"}


def _system_casts(code):
    return _BARE_CAST.sub(lambda m: m.group(0) if m.group("type").lower() in _TYPE_WORDS
                          else "::pg_catalog." + m.group("type"), code)


def host_named_catalog_read(code, kept):
    """A driver's catalog read (is_driver_catalog_read) in the host's names."""
    code = _system_casts(code)
    end = _select_list_end(code)

    def selected(m):
        if _AFTER_AS.search(code, 0, m.start()):
            return m.group(0)
        if m.group("bare").lower() == "proargnames":
            given = ("CASE WHEN {0} IS NOT NULL THEN ARRAY(SELECT qsys.host_name(u.n) FROM pg_catalog.unnest({0}) "
                     "WITH ORDINALITY AS u(n, o) ORDER BY u.o) END".format(m.group("col")))
        else:
            given = "qsys.host_name(%s)::pg_catalog.name" % m.group("col")
        return "%s%s" % (given, "" if code[m.end():].lstrip()[:3].lower() == "as "
                                         else " AS " + m.group("bare"))
    head = _SELECTED.sub(selected, code[:end])

    def compared(m):
        literal = kept[int(m.group("lit"))]
        value = _plain_literal(literal)
        if m.group("op") == "=" and value is not None:
            kept.append("'%s'" % other_case(value).replace("'", "''"))
            return "%s = \x00%d\x00" % (m.group("col"), len(kept) - 1)
        return "qsys.host_name(%s) %s \x00%s\x00" % (m.group("col"), m.group("op"), m.group("lit"))
    rest = code[end:]
    if _PROCEDURES.search(head):
        # SQLProcedures: a trigger's program is no procedure or function of
        # the host's catalog (SYSROUTINES leaves it out too).
        rest = _PROC_JOIN.sub(r"\g<0> and pg_proc.prorettype not in (2279, 3838)", rest, count=1)
    if _PROCEDURE_COLUMNS.search(head):
        # SQLProcedureColumns: a DB2 type the stand-in keeps as a domain
        # (CLOB, BLOB, FOR BIT DATA, GRAPHIC ...) by the type it stands for,
        # which the driver knows, where it would call the domain unknown.
        head = _ARG_TYPES.sub(_base_types, head)
    if _COLUMNS.search(head):
        # SQLColumns: the columns of tables and views (SYSCOLUMNS' files); an
        # index, a sequence or a composite type has none on the host, where
        # the driver's own read takes every relation the names match.
        rest = _COLUMNS_JOIN.sub(r"\g<0> and c.relkind in ('r', 'p', 'v', 'm', 'f')", rest, count=1)
    return head + _COMPARED.sub(compared, rest)


# The driver's SQLProcedures read, and its join; 2279 and 3838 are the oids of
# the pseudo-types trigger and event_trigger, fixed in every PostgreSQL.
_PROCEDURES = re.compile(r"\bas\s+PROCEDURE_CAT\b", re.I)
_PROC_JOIN = re.compile(r"\bwhere\s+pg_proc\.pronamespace\s*=\s*pg_namespace\.oid\b", re.I)
# The driver's SQLProcedureColumns read, and the types it selects: the
# result's, the parameters' (an oidvector's text), all arguments' (an array).
_PROCEDURE_COLUMNS = re.compile(r"\bproargnames\b.*\bproallargtypes\b", re.I | re.S)
_ARG_TYPES = re.compile(r"(?<![\w.(])(?P<col>prorettype|proargtypes|proallargtypes)(?=\s*(?:,|$))", re.I)
_BASE_TYPES = {
    "prorettype": "qsys.db2_base(prorettype) AS prorettype",
    "proargtypes": "pg_catalog.array_to_string(ARRAY(SELECT qsys.db2_base(u.t) FROM pg_catalog.unnest(proargtypes::pg_catalog.oid[]) "
                   "WITH ORDINALITY AS u(t, o) ORDER BY u.o), ' ') AS proargtypes",
    "proallargtypes": "CASE WHEN proallargtypes IS NOT NULL THEN ARRAY(SELECT qsys.db2_base(u.t) FROM "
                      "pg_catalog.unnest(proallargtypes) WITH ORDINALITY AS u(t, o) ORDER BY u.o) END AS proallargtypes",
}


def _base_types(m):
    return _BASE_TYPES[m.group("col").lower()]


# The driver's SQLColumns read (its select list names the column's relation's
# rules and kind after its NOT NULL), and its join of the relation.
_COLUMNS = re.compile(r"\ba\.attnotnull\s*,\s*c\.relhasrules\s*,\s*c\.relkind\b", re.I)
_COLUMNS_JOIN = re.compile(r"\bpg_catalog\.pg_class\s+c\s+inner\s+join\s+pg_catalog\.pg_namespace\s+n\s+on\s+"
                           r"n\.oid\s*=\s*c\.relnamespace\b", re.I)
