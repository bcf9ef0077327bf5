"""Errors of PostgreSQL's as DB2 for i words them."""
import re

from rewrite.text import _SAVEPOINTS, _protect, _restore


# PostgreSQL's object kinds as the host's object types, for SQL0551.
_OBJECT_TYPES = {"schema": "LIB", "table": "FILE", "view": "FILE", "materialized view": "FILE",
                 "sequence": "FILE", "foreign table": "FILE", "relation": "FILE", "function": "SRVPGM",
                 "procedure": "PGM", "routine": "PGM", "type": "SQLUDT"}
_DENIED = re.compile(r'(?:permission denied for|must be owner of) (?:column "[^"]*" of )?(?P<kind>%s) "?(?P<name>[^"]+?)"?$'
                     % "|".join(sorted(_OBJECT_TYPES, key=len, reverse=True)))
_HOST_MESSAGE = re.compile(r"[A-Z]{3}[0-9A-F]{4,5}\b")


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


_NAME_AT = re.compile(r'\s*(?:(?P<lib>"(?:[^"]|"")*"|[\w#$@]+)\s*[./]\s*)?(?P<name>"(?:[^"]|"")*"|[\w#$@]+)')
# Where a statement names the file it acts on: after these words, past TABLE,
# ONLY and IF EXISTS (COMMENT ON TABLE, DROP TABLE IF EXISTS, LOCK TABLE ONLY).
_ACTS_ON = re.compile(r'\b(?:UPDATE|FROM|INTO|TABLE|ON|TRUNCATE|DROP\s+(?:VIEW|INDEX))\s+'
                      r'(?:(?:TABLE|ONLY|IF\s+EXISTS)\s+)*(?=[\w#$@"\x00])', re.I)


def _unquoted(name):
    return name[1:-1].replace('""', '"') if name.startswith('"') else name


def _name_at(text, position):
    """The (library, name) an error's position points at in a text, or None."""
    if not position or position > len(text):
        return None
    q = _NAME_AT.match(text, position - 1)
    if not q:
        return None
    lib = _host_name(_unquoted(q.group("lib"))) if q.group("lib") else None
    return lib, _unquoted(q.group("name"))


def _object_of(sql):
    """The (library, name) of the file a statement acts on, as it names it:
    the target of UPDATE, DELETE, INSERT, LOCK TABLE, ALTER, DROP, TRUNCATE,
    COMMENT ON and CREATE INDEX ... ON, else its first FROM."""
    code, kept = _protect(sql)
    q = _ACTS_ON.search(code)
    if not q:
        return None
    rest = _restore(code[q.end():], kept)
    return _name_at(rest, 1)


def _relation_met(relation, sql):
    """(library, name) of the file a lock wait names: PostgreSQL's relation
    (lib.name where the statement gave a library, as LOCK TABLE ... NOWAIT
    words it), or, where the statement does not name that file (a view's
    based-on file), the file the statement acts on, as the host names the
    file the statement opened."""
    lib, dot, name = relation.partition(".")
    found = (lib.upper(), name) if dot and "." not in name else (None, relation)
    code = _protect(sql)[0]
    if not re.search(r'(?<![\w#$@])%s(?![\w#$@])' % re.escape(found[1]), code, re.I):
        return _object_of(sql) or found
    return found


def _in_use(m, e):
    """A lock wait the job's wait ended (or a lock refused at once): the file
    whose row or whole the statement waited for. The row's relation comes from
    the error (its message or context; a key's index stands for the file the
    statement writes), a file's lock from the position of its
    name in the statement (or in a routine's statement); a lock a statement
    meets elsewhere (DDL, LOCK TABLE) is on the file the statement acts on.
    The library is the one the statement names the file with, else *LIBL."""
    found = None
    context = e["fields"].get("W", "")
    relation = (re.search(r'relation "((?:[^"]|"")+)"', e["message"])
                or re.search(r'in relation "((?:[^"]|"")+)"', context))
    if relation and re.search(r'while (?:inserting index tuple|checking uniqueness of tuple)', context):
        # A key another job's row holds: the wait names the index, the row is
        # the file's the statement writes.
        found = _object_of(e["sql"]) or (None, relation.group(1))
    elif relation:
        found = _relation_met(relation.group(1), e["written"] or e["sql"])
    elif e["position"]:
        found = _name_at(e["sql"], e["position"])
    elif e["fields"].get("p", "").isdigit() and e["fields"].get("q"):
        found = _name_at(e["fields"]["q"], int(e["fields"]["p"]))
    if not found:
        found = _object_of(e["sql"])
    if not found:
        return "SQL0913 Row or object *N in *N type *FILE in use."
    lib, name = found
    if lib is None:
        lib = _named_library(name, e["written"] or e["sql"])
    return "SQL0913 Row or object %s in %s type *FILE in use." % (_host_name(name), lib)


def _signalled(m, e):
    """An error a routine raised (SIGNAL, RAISE): the host's SQL0438 with the
    SQLSTATE the routine gave. Without a message text PostgreSQL gives the
    SQLSTATE as the message; the host's diagnostic text is empty then."""
    text = "" if e["message"] == e["state"] else e["message"]
    return "SQL0438 Application raised error with diagnostic text: %s." % text


def _aggregate(m, e):
    """An aggregate function where none may stand: the function the error's
    position points at."""
    at = _name_at(e["sql"], e["position"])
    return "SQL0120 Use of aggregate function %s not valid." % (_host_name(at[1]) if at else "*N")


def _savepoint_outside(m, e):
    """SAVEPOINT, ROLLBACK TO or RELEASE a savepoint outside a unit of work (as
    under autocommit, commitment control *NONE on the host, where no savepoint
    can be): the savepoint the statement names is invalid in this context."""
    code, kept = _protect(e["written"] or e["sql"])
    names = re.findall(r'\b(?:ROLLBACK(?:\s+WORK)?\s+TO|RELEASE(?:\s+TO)?|(?<![\w#$@])(?=SAVEPOINT))'
                       r'(?:\s*SAVEPOINT)?\s+([\w#$@]+|\x00\d+\x00)', code, re.I)
    name = _restore(names[-1], kept) if names else "*N"
    return "SQL0880 SAVEPOINT %s does not exist or is invalid in this context." % _host_name(_unquoted(name))


# PostgreSQL's names of the types the host has under its own.
_HOST_TYPES = {"integer": "INTEGER", "smallint": "SMALLINT", "bigint": "BIGINT", "numeric": "DECIMAL",
               "real": "REAL", "double precision": "DOUBLE", "character": "CHAR", "character varying": "VARCHAR",
               "text": "CLOB", "bytea": "BLOB", "date": "DATE", "time without time zone": "TIME",
               "timestamp without time zone": "TIMESTAMP", "boolean": "BOOLEAN"}


def _host_type(name):
    """A type PostgreSQL names in a message, as the host names it (a DB2 type kept as a domain by its own name)."""
    bare = re.sub(r"^(?:pg_catalog|sysibm)\.", "", re.sub(r"\(.*\)$", "", name.strip('"')))
    return _HOST_TYPES.get(bare, bare.upper())


def _generated_always(m, e):
    """A value given a GENERATED ALWAYS column (an identity's)."""
    column = re.search(r'column "([^"]+)"', e["message"])
    return "SQL0798 Value cannot be specified for GENERATED ALWAYS column %s." % (
        _host_name(column.group(1)) if column else "*N")


# PostgreSQL's kinds of object as the host's object types, for SQL0478.
_DROPPED_TYPES = {"table": "FILE", "view": "FILE", "materialized view": "FILE", "sequence": "FILE", "index": "FILE",
                  "schema": "LIB", "function": "SRVPGM", "procedure": "PGM", "routine": "PGM", "type": "SQLUDT",
                  "domain": "SQLUDT"}


def _depended_on(m, e):
    """A DROP (RESTRICT, the host's way) of what another object depends on."""
    return ("SQL0478 DROP, ALTER, TRANSFER OWNERSHIP or REVOKE on object type *%s cannot be processed."
            % _DROPPED_TYPES.get(m.group("kind").lower(), "N"))


def _merge_twice(m, e):
    """A MERGE whose source gives one row of its target twice: the target as the statement names it."""
    target = _object_of(e["written"] or e["sql"]) or ("*N", "*N")
    lib = target[0] or _named_library(target[1], e["written"] or e["sql"])
    return ("SQL0788 Same row of target table %s in %s was identified more than once for an update, delete, or "
            "insert operation of the MERGE statement." % (_host_name(target[1]), lib))


def _no_return(m, e):
    """An SQL function whose end was reached without a RETURN: the function the error's context names."""
    f = re.search(r'function (?:"?([^".(]+)"?\.)?"?([^".(]+)"?\(', e["fields"].get("W", ""))
    if not f:
        return "SQL0578 RETURN statement not executed for SQL function *N."
    return "SQL0578 RETURN statement not executed for SQL function %s in %s." % (
        _host_name(f.group(2)), _host_name(f.group(1)) if f.group(1) else "*LIBL")


# The functions of PostgreSQL's own catalog and of SYSIBM and QSYS2 (the
# host's built-in functions here), each name with the numbers of arguments it
# takes (lowest, highest; None: any more), as devhost/start lists them for the
# front end (load_functions). Empty, every missing function is SQL0204.
_BUILTINS = {}
_BUILTIN_LIBS = {"SYSIBM", "QSYS2", "PG_CATALOG"}
# Of each such name, what any function of the name may be (pg_proc's prokind:
# "a" aggregate, "w" window; provolatile: "v" volatile), for the rewriting.
_TRAITS = {}


def load_functions(path):
    """Reads the built-in functions from a file of lines
    "name|least|most|kind|volatility" (most empty for a variadic function)."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if len(parts) not in (3, 5) or not parts[1].isdigit():
                continue
            most = int(parts[2]) if parts[2].isdigit() else None
            _BUILTINS.setdefault(parts[0], []).append((int(parts[1]), most))
            _TRAITS.setdefault(parts[0], set()).update(parts[3:])


def builtin_traits(name):
    """What a built-in function of the name may be: a set of pg_proc's kinds
    and volatilities ("a", "w", "v", ...); empty for a name not listed."""
    return _TRAITS.get(name.lower(), set())


def _missing_function(m, e):
    """A function call PostgreSQL finds no function for. A built-in function
    (unqualified, or in SYSIBM or QSYS2) that takes no such number of
    arguments is the host's SQL0170; any other is not found (SQL0204), as the
    host answers for a user-defined function whose signature does not match."""
    name, lib = m.group("name"), m.group("lib")
    args = m.group("args").strip()
    count = len(args.split(", ")) if args else 0
    takes = _BUILTINS.get(name.lower()) if m.group("kind") == "function" and (
        lib is None or lib.upper() in _BUILTIN_LIBS) else None
    if takes and not any(least <= count and (most is None or count <= most) for least, most in takes):
        return "42605", "SQL0170 Number of arguments for function %s not valid." % _host_name(name)
    # The library the user named the function with: the front end qualifies
    # the casting functions with SYSIBM itself, and a name the user never wrote
    # must not appear in the message.
    where = _named_library(name, e["written"]) if e["written"] else (_host_name(lib) if lib else _named_library(name, e["sql"]))
    return "42704", "SQL0204 %s in %s type *N not found." % (_host_name(name), where)


# Every error of PostgreSQL's that the host words otherwise, in one table:
# PostgreSQL's SQLSTATE, its message (where one SQLSTATE covers several host
# messages), then the host's SQLSTATE, message and native error (SQLCODE).
# In a message, {name}, {column} and {number} are what the error gives (names
# in the host's case), {lib} the library the error or else the statement names
# the object with (*LIBL without one), {schema} the library of the error's
# table and {constraint} its constraint. A message may be a function of the
# match and the error, giving the text or (SQLSTATE, text). An error no row
# matches takes its class's host message (_CLASSES below). A row whose
# SQLSTATE is None matches any, and one with a sixth element only errors whose
# fields (by their code) match it; a host SQLSTATE of None keeps the error's.
# The native error is what the host returns; psqlodbc reports its own, so it
# is documentation here.
ERRORS = [
    # An error a routine raised itself (SIGNAL, RESIGNAL with a new SQLSTATE,
    # RAISE), whatever its SQLSTATE: PostgreSQL names the RAISE statement as
    # the error's source, never for its own errors nor one a handler passes on.
    (None, None, None, _signalled, -438, {"R": r"exec_stmt_raise$"}),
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
    # A global variable that does not exist, read or set (the front end calls
    # L.V(global_variable => ...), see rewrite.variables).
    ("42883", r'function (?:[^".(]+\.)?(?P<name>[^.(]+)\(global_variable => unknown(?:, value => \w+)?\) does not exist$',
     "42703", "SQL0206 Column or global variable {name} not found.", -206),
    # SET V = e of a variable named without its library: this host reads and
    # sets a global variable only by its qualified name.
    ("42704", r'unrecognized configuration parameter "(?P<name>[^"]+)"$', "42703",
     "SQL0206 Column or global variable {name} not found.", -206),
    # A routine named by a specific name (COMMENT ON, GRANT ... SPECIFIC).
    ("42883", r'could not find a (?:procedure|function|routine) named "(?:(?P<lib>[^".]+)\.)?(?P<name>[^"]+)"$', "42704",
     "SQL0204 {name} in {lib} type *N not found.", -204),
    # PREVIOUS VALUE FOR a sequence before NEXT VALUE FOR it in this session.
    ("55000", r'currval of sequence "(?P<name>[^"]+)" is not yet defined in this session$', "51035",
     "SQL0845 PREVIOUS VALUE expression cannot be used before NEXT VALUE expression generates a value in the "
     "current application process for sequence {name} in {lib}.", -845),
    # A built-in function with a number of arguments it does not take is SQL0170.
    ("42883", r'(?P<kind>function|procedure) (?:(?P<lib>[^".(]+)\.)?(?P<name>[^.(]+)\((?P<args>.*)\) does not exist$',
     "42704", _missing_function, -204),
    # A procedure named where a function is wanted (in a query; the call
    # escape the ODBC driver sends as SELECT * FROM l.p(...) is run as the
    # CALL it is, frontend.resultsets), or CALL of a function: no routine of
    # that kind by that name.
    ("42809", r'(?:(?P<lib>[^".(]+)\.)?(?P<name>[^.(]+)\(.*\) is a procedure$', "42704",
     "SQL0204 {name} in {lib} type *N not found. {name} is a procedure, which this host runs by CALL only, "
     "not in a query.", -204),
    ("42809", r'(?:(?P<lib>[^".(]+)\.)?(?P<name>[^.(]+)\(.*\) is not a procedure$', "42704",
     "SQL0204 {name} in {lib} type *PGM not found.", -204),
    # Operands of types an operator does not take (a date compared with a number).
    ("42883", r'operator does not exist: .+? (?P<op>=|<>|<|>|<=|>=|!=) [^ ]+$', "42818",
     lambda m, e: "SQL0401 Comparison operator %s operands not compatible." % m.group("op").replace("!=", "<>"), -401),
    ("42883", r'operator does not exist: (?:.+? )?(?P<op>[^ ]+) [^ ]+$', "42819", "SQL0402 {op} use not valid.", -402),
    ("42701", r'column "(?P<column>[^"]+)" specified more than once$', "42711",
     "SQL0612 {column} is a duplicate column name.", -612),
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
    # Names and values the statement gives in a wrong place or number.
    ("42702", r'column reference "(?P<name>[^"]+)" is ambiguous$', "42702", "SQL0203 Name {name} is ambiguous.", -203),
    ("42601", r'INSERT has more (?:expressions than target columns|target columns than expressions)$'
     r'|number of columns does not match number of values$|VALUES lists must all be the same length$', "42802",
     "SQL0117 Statement contains wrong number of values.", -117),
    ("42601", r'each (?:UNION|INTERSECT|EXCEPT) query must have the same number of columns$', "42826",
     "SQL0421 Operands of set operator not same number of columns.", -421),
    ("42P10", r'ORDER BY position (?P<number>-?\d+) is not in select list$', "42805",
     "SQL0125 Number {number} in ORDER BY clause not valid.", -125),
    ("42803", r'aggregate functions are not allowed in ', "42903", _aggregate, -120),
    ("42803", r'column "(?:[^"]+\.)?(?P<column>[^".]+)" must appear in the GROUP BY clause'
     r'|subquery uses ungrouped column "(?:[^"]+\.)?(?P<column2>[^".]+)" from outer query', "42803",
     lambda m, e: "SQL0122 Column %s or expression in SELECT list not valid."
     % _host_name(m.group("column") or m.group("column2")), -122),
    ("21000", r'more than one row returned by a subquery', "21000",
     "SQL0811 Result of SELECT INTO statement or subquery more than one row.", -811),
    ("P0003", r'query returned more than one row', "21000",
     "SQL0811 Result of SELECT INTO statement or subquery more than one row.", -811),
    ("3B001", r'savepoint "(?P<name>[^"]+)" does not exist$', "3B001",
     "SQL0880 SAVEPOINT {name} does not exist or is invalid in this context.", -880),
    ("25P01", r'(?:ROLLBACK TO |RELEASE )?SAVEPOINT can only be used in transaction blocks$', "3B001",
     _savepoint_outside, -880),
    # A lock the job's wait ended (lock_timeout), a deadlock (the host has
    # none: its waits end by their time), or one refused at once (NOWAIT).
    ("55P03", None, "57033", _in_use, -913),
    ("40P01", None, "57033", _in_use, -913),
    ("42701", r'column "(?P<column>[^"]+)" of relation "[^"]+" already exists$', "42711",
     "SQL0612 {column} is a duplicate column name.", -612),
    ("42P16", r'multiple primary keys for table "(?P<name>[^"]+)" are not allowed$', "42889",
     "SQL0624 Table {name} in {lib} already has a primary key.", -624),
    ("42830", r'there is no unique constraint matching given keys for referenced table "(?P<name>[^"]+)"$', "42890",
     "SQL0573 Table {name} in {lib} does not have a matching parent key.", -573),
    ("42601", r'subquery has too many columns$|subquery must return only one column$', "42823",
     "SQL0412 Subquery with more than one result column not valid.", -412),
    ("42804", r'column "(?P<column>[^"]+)" is of type .+ but expression is of type ', "42821",
     "SQL0408 Value for column or variable {column} not compatible.", -408),
    ("42883", r'operator is not unique: (?:.+? )?(?P<op>[^ ]+) [^ ]+$', "42819", "SQL0402 {op} use not valid.", -402),
    ("42704", r'role "(?P<name>[^"]+)" does not exist$', "42704", "SQL0204 {name} in QSYS type *USRPRF not found.",
     -204),
    # A value given a column the database generates (GENERATED ALWAYS).
    ("428C9", r'(?:cannot insert a non-DEFAULT value into|column "[^"]+" can only be updated to DEFAULT)', "428C9",
     _generated_always, -798),
    # Objects another depends on (DROP ... RESTRICT, the host's default).
    ("2BP01", r'cannot drop (?P<kind>materialized view|\w+) ', "42893", _depended_on, -478),
    ("44000", r'new row violates check option for view "(?P<name>[^"]+)"', "44000",
     "SQL0161 INSERT or UPDATE not allowed because a resulting row does not satisfy view definition {name} in {lib}.",
     -161),
    ("34000", r'cursor "(?P<name>[^"]+)" does not exist$', "34000", "SQL0504 Cursor {name} not declared.", -504),
    ("24000", r'cursor "(?P<name>[^"]+)" is not positioned on a row', "24504",
     "SQL0508 Cursor {name} not positioned on a locked row.", -508),
    ("24000", r'cursor "(?P<name>[^"]+)" is held from a previous', "24501", "SQL0501 Cursor {name} not open.", -501),
    ("25006", None, "25006", "SQL0817 Update operation not allowed.", -817),
    ("42846", r'cannot cast type (?P<source>.+) to (?P<target>.+)$', "42846",
     lambda m, e: "SQL0461 Value of type %s cannot be cast to type %s." % (_host_type(m.group("source")),
                                                                         _host_type(m.group("target"))), -461),
    ("54011", r'tables can have at most \d+ columns', "54011",
     "SQL0680 Too many columns specified for a table, view, or table function.", -680),
    ("26000", r'prepared statement "(?P<name>[^"]+)" does not exist$', "26501",
     "SQL0514 Prepared statement {name} not found.", -514),
    # A MERGE whose source gives one target row twice.
    ("21000", r'MERGE command cannot affect row a second time', "21506", _merge_twice, -788),
    # An SQL routine's end reached without RETURN, a CASE statement no WHEN takes.
    ("2F005", None, "2F005", _no_return, -578),
    ("20000", None, "20000", "SQL0773 Case not found for CASE statement.", -773),
    # Cancelled (SQLCancel, the job's own time limit).
    ("57014", r'canceling statement due to user request', "57014",
     "SQL0952 Processing of the SQL statement ended: cancelled at the job's request.", -952),
    ("57014", r'canceling statement due to statement timeout', "57014",
     "SQL0952 Processing of the SQL statement ended: the job's query time limit was reached.", -952),
    ("57014", None, "57014", "SQL0952 Processing of the SQL statement ended.", -952),
    # A procedure's COMMIT or ROLLBACK in its caller's unit of work, which
    # PostgreSQL ends only for a CALL that is a transaction of its own.
    ("2D000", r'invalid transaction termination', "2D528",
     "SQL0751 COMMIT or ROLLBACK not allowed in a procedure called inside a unit of work: this host ends a unit of "
     "work in a procedure only under autocommit.", -751),
    # Constraints.
    ("23505", None, "23505", "SQL0803 Duplicate key value specified.", -803),
    ("23503", r'update or delete on table', "23504", "SQL0532 Delete prevented by referential constraint {constraint} "
     "in {schema}.", -532),
    ("23503", None, "23503", "SQL0530 Operation not allowed by referential constraint {constraint} in {schema}.", -530),
    ("23502", None, "23502", "SQL0407 Null values not allowed in column or variable {column}.", -407),
    # A date or timestamp result outside the host's range (sysibm.db2_date_result).
    ("23514", None, "22008", "SQL0183 Result of date or timestamp expression not valid.", -183,
     {"n": r"^db2_date_range$"}),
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
    # An identity column's or a sequence's values used up (NO CYCLE).
    ("2200H", None, "23522", "SQL0359 Value for identity column or sequence not available.", -359),
    ("22023", r'character number must be positive', "22023", "SQL0171 Argument 1 of function CHR not valid.", -171),
    ("22025", None, "22025", "SQL0130 ESCAPE character or LIKE pattern not valid.", -130),
    ("22019", None, "22019", "SQL0130 ESCAPE character or LIKE pattern not valid.", -130),
    ("54000", r'requested length too large|(?:result|array size) exceeds the maximum', "54006",
     "SQL0137 Result too long.", -137),
    # FETCH FIRST -1 ROWS: the host's parser takes no sign there.
    ("2201W", None, "42601", "SQL0104 Token - was not valid.", -104),
    # The host takes CHR(0); this host's strings cannot hold a NUL.
    ("54000", r'null character not permitted', "22023", "SQL0171 Argument 1 of function CHR not valid.", -171),
    # Texts the host's parser refuses.
    ("42601", _UNTERMINATED.pattern, "42603", _unterminated, -10),
    ("42601", _SYNTAX.pattern, "42601", _syntax, -104),
    ("42601", r'syntax error at end of input$', "42601", "SQL0104 Token <END-OF-STATEMENT> was not valid.", -104),
]
# Every other error, by its class (the first two characters of PostgreSQL's
# SQLSTATE, from PostgreSQL's list of error codes): the host's SQLSTATE (None
# keeps the error's, where it is one of the SQL standard's the host shares)
# and message, whose text names the statement and the construct it stopped at
# (the token at the error's position) where the host has no message of its
# own, never PostgreSQL's words, which name its own objects.
_CLASSES = {
    "0A": ("42601", "SQL0104 Token {construct} was not valid.", -104),
    "09": ("09000", "SQL0723 SQL trigger *N in *N failed with SQLCODE -901 SQLSTATE {state}.", -723),
    "0B": ("25000", "SQL0918 Rollback required.", -918),
    "0F": ("0F001", "SQL0423 Locator *N not valid.", -423),
    "0L": ("42501", "SQL0552 Not authorized to grant or revoke that authority.", -552),
    "0P": ("42501", "SQL0552 Not authorized to grant or revoke that authority.", -552),
    "20": ("20000", "SQL0773 Case not found for CASE statement.", -773),
    "21": ("21000", "SQL0811 Result of SELECT INTO statement or subquery more than one row.", -811),
    "22": ("22023", "SQL0802 Data conversion or data mapping error.", -802),
    "23": ("23000", "SQL0545 INSERT, UPDATE, or MERGE not allowed by CHECK constraint.", -545),
    "24": ("24501", "SQL0501 Cursor *N not open.", -501),
    "25": ("25000", "SQL0918 Rollback required.", -918),
    "26": ("26501", "SQL0514 Prepared statement *N not found.", -514),
    "27": ("27000", "SQL0723 SQL trigger *N in *N failed with SQLCODE -901 SQLSTATE 27000.", -723),
    "28": ("08001", "SQL30082 Security processing failed with reason 24 (USERNAME AND/OR PASSWORD INVALID).",
           -30082),
    "2B": ("42893", "SQL0478 DROP, ALTER, TRANSFER OWNERSHIP or REVOKE on object type *N cannot be processed.", -478),
    "2D": ("2D528", "SQL0751 COMMIT or ROLLBACK not allowed in a function or trigger.", -751),
    "2F": ("2F004", "SQL0577 Modifying SQL data not permitted in a function or trigger.", -577),
    "34": ("34000", "SQL0504 Cursor *N not declared.", -504),
    "38": ("38000", "SQL0443 Trigger program or external procedure detected an error.", -443),
    "39": ("39001", "SQL0443 Trigger program or external procedure detected an error.", -443),
    "3B": ("3B001", "SQL0880 SAVEPOINT *N does not exist or is invalid in this context.", -880),
    "3D": ("42704", "SQL0204 *N in QSYS type *RDB not found.", -204),
    "3F": ("42704", "SQL0204 *N in QSYS type *LIB not found.", -204),
    "40": ("57033", "SQL0913 Row or object *N in *N type *FILE in use.", -913),
    "42": ("42601", "SQL0104 Token {construct} was not valid.", -104),
    "44": ("44000", "SQL0161 INSERT or UPDATE not allowed because a resulting row does not satisfy view definition "
                    "*N in *N.", -161),
    "53": ("57011", "SQL0904 Resource limit exceeded.", -904),
    "54": ("54001", "SQL0101 SQL statement too long or complex.", -101),
    "55": ("55019", "SQL7008 *N in *N not valid for operation.", -7008),
    "57": ("57014", "SQL0952 Processing of the SQL statement ended.", -952),
    "P0": ("58004", "SQL0901 SQL system error.", -901),
}
# Any other class (system errors, configuration, foreign data, internal).
_SYSTEM_ERROR = ("58004", "SQL0901 SQL system error.", -901)

# PostgreSQL's own names, and the stand-in's, that no message the host gives
# holds: a token so named is no construct of the user's statement.
_INTERNAL = re.compile(r'pg_|plpgsql|sysibm\.|qsys\.|qsysjob|_seq\b|\bomb\b|omb_|"omb ', re.I)
# The statement's first words: its verb, as the host names a statement.
_VERB = re.compile(r"\s*\(*\s*((?:CREATE|DROP|ALTER)(?:\s+OR\s+REPLACE)?\s+(?:UNIQUE\s+)?\w+|DECLARE\s+GLOBAL|\w+)",
                   re.I)
_TOKEN_AT = re.compile(r'\s*("(?:[^"]|"")*"|[\w#$@]+|\S)')


def _statement(e):
    """The statement's verb as the client wrote it (INSERT, CREATE TABLE), past the driver's own statements."""
    text = e["written"] or e["sql"]
    code = _protect(text)[0]
    m = _VERB.match(code, _SAVEPOINTS.match(code).end())
    return re.sub(r"\s+", " ", m.group(1)).upper() if m else "*N"


def _construct(e):
    """The token the error's position points at in the statement, where it is one of the user's, else *N."""
    text, position = e["sql"], e["position"]
    if not position or position > len(text):
        return "*N"
    m = _TOKEN_AT.match(text, position - 1)
    if not m or _INTERNAL.search(m.group(1)):
        return "*N"
    token = m.group(1)
    return token if token.startswith('"') else token.upper()


def _by_class(state, e):
    """(SQLSTATE, message) of an error no row of the table words: its class's host message, naming the statement
    (and the construct where the error points at one of the statement's own)."""
    host_state, text, _native = _CLASSES.get(state[:2], _SYSTEM_ERROR)
    construct, statement = _construct(e), _statement(e)
    words = text.format(construct=construct, state=state)
    if statement == "*N":
        # No statement (the job's logon): the message alone.
        return host_state, words
    where = "%s statement" % statement if construct == "*N" else "%s statement at %s" % (statement, construct)
    return host_state, "%s This host's stand-in could not run the %s." % (words, where)


_ERRORS = [(row[0], re.compile(row[1], re.S) if row[1] else None, row[2], row[3], row[4],
            {code: re.compile(p, re.S) for code, p in (row[5] if len(row) > 5 else {}).items()})
           for row in ERRORS]


def host_words(state, message, sql="", written="", fields=None):
    """(SQLSTATE, message) of an error of PostgreSQL's as DB2 for i answers
    it: a row's of the table, else its class's. `sql` is the statement as the
    server got it, `written` as the client sent it (QTEMP.X is X to the
    server); `fields` the error's other fields by their code (s schema, t
    table, c column, n constraint, P position)."""
    fields = fields or {}
    for pg_state, pattern, host_state, text, _native, wanted in _ERRORS:
        if pg_state is not None and pg_state != state:
            continue
        if any(not p.search(fields.get(code, "")) for code, p in wanted.items()):
            continue
        m = pattern.match(message) if pattern else re.match("", message)
        if not m:
            continue
        host_state = host_state or state
        position = fields.get("P", "")
        e = {"message": message, "sql": sql, "written": written, "state": state, "fields": fields,
             "position": int(position) if position.isdigit() else 0}
        if callable(text):
            words = text(m, e)
            return words if isinstance(words, tuple) else (host_state, words)
        groups = m.groupdict()
        values = {k: _host_name(v) for k, v in groups.items() if v}
        name = groups.get("name") or ""
        # pg_temp is the front end's name for QTEMP (and SESSION): the library is the one written.
        if groups.get("lib") and groups["lib"] != "pg_temp":
            values["lib"] = _host_name(groups["lib"])
        else:
            values["lib"] = _named_library(name, written or sql) if name else "*LIBL"
        values.setdefault("column", _host_name(fields.get("c", "*N")))
        values["schema"] = _host_name(fields["s"]) if fields.get("s") else values["lib"]
        values["constraint"] = _host_name(fields.get("n", "*N"))
        return host_state, text.format(**values)
    position = fields.get("P", "")
    return _by_class(state, {"message": message, "sql": sql, "written": written, "state": state, "fields": fields,
                             "position": int(position) if position.isdigit() else 0})


# What an error says besides its message: PostgreSQL's detail and hint, the
# routines and queries it ran in (context, internal query), all in its words
# and its names. A message of the host's own (the stand-in's) keeps its
# detail and hint, which are the host's too.
_POSTGRESQL_ONLY = (b"W", b"q", b"p")
_REWORDED_ONLY = (b"D", b"H")


def _host_error(body, sql, written=""):
    """An ErrorResponse body with the message in the host's words (host_words)
    and nothing of PostgreSQL's words beside it."""
    fields = [f for f in body.split(b"\x00") if f]
    named = {f[:1].decode("ascii", "replace"): f[1:].decode("utf-8", "surrogateescape") for f in fields}
    state, message = named.get("C", ""), named.get("M", "")
    if not sql and not written:
        # No statement yet: the job's logon, whose refusals the driver and the
        # program read as the server gives them (a password not accepted).
        return body
    words = None if _HOST_MESSAGE.match(message) else host_words(state, message, sql, written, named)
    out = []
    for f in fields:
        if f[:1] in _POSTGRESQL_ONLY or (words is not None and f[:1] in _REWORDED_ONLY):
            continue
        if words is not None and f[:1] == b"C":
            f = b"C" + words[0].encode("ascii")
        elif words is not None and f[:1] == b"M":
            f = b"M" + words[1].encode("utf-8", "surrogateescape")
        out.append(f)
    return b"\x00".join(out) + b"\x00\x00"

