"""SQL PL, the statements of a DB2 SQL routine or trigger body, as PL/pgSQL.

A small tokenizer keeps comments, strings and delimited names whole, so a
statement is found wherever it starts: after a semicolon, a comment, a label,
BEGIN, THEN, ELSE, DO or another statement's keyword, in any nesting.

  SET v = e [, w = f]          v := e; w := f;
  SET (v, w) = (e, f)          v := e; w := f;
  SET (v, w) = (SELECT ...)    SELECT ... INTO v, w ...
  DECLARE v[, w] type [DEFAULT e]     hoisted before the block: v type := e;
  DECLARE SQLCODE INTEGER, SQLSTATE CHAR(5)   kept after each statement, set in EXIT handlers
  DECLARE c CURSOR [WITH HOLD] FOR q          c CURSOR FOR q;
  DECLARE n CONDITION FOR SQLSTATE 's'        (a name for s)
  DECLARE EXIT|UNDO HANDLER FOR SQLEXCEPTION|SQLSTATE 's'|n s
                               EXCEPTION WHEN OTHERS|SQLSTATE 's' THEN s at the block's end
  DECLARE CONTINUE HANDLER FOR NOT FOUND|SQLSTATE '02000' s
                               IF NOT FOUND THEN s END IF; after each statement that reads or changes rows
  [l:] BEGIN [NOT] [ATOMIC] ... END [l]      [<<l>>] [DECLARE ...] BEGIN ... END [l];
  IF c THEN ... ELSEIF c THEN ... ELSE ... END IF           as it is
  CASE [e] WHEN ... THEN ... ELSE ... END CASE              as it is
  [l:] WHILE c DO ... END WHILE [l]     [<<l>>] WHILE c LOOP ... END LOOP [l];
  [l:] REPEAT ... UNTIL c END REPEAT [l]    [<<l>>] LOOP ... EXIT WHEN c; END LOOP [l];
  [l:] LOOP ... END LOOP [l]            [<<l>>] LOOP ... END LOOP [l];
  [l:] FOR v AS q DO ... END FOR [l]    [<<l>>] FOR v IN q LOOP ... END LOOP [l];
  [l:] FOR v AS c CURSOR FOR q DO ...   a loop over the cursor c (WHERE CURRENT OF c)
  q ... FOR UPDATE OF column, ...       q ... FOR UPDATE
  LEAVE l / ITERATE l          EXIT l / CONTINUE l
  SIGNAL SQLSTATE [VALUE] 's' [SET MESSAGE_TEXT = e]    RAISE EXCEPTION USING ERRCODE = 's', MESSAGE = e;
  VALUES e INTO v, VALUES (e, f) INTO v, w               SELECT e INTO v, SELECT e, f INTO v, w
  RESIGNAL [SQLSTATE 's' | n] [SET MESSAGE_TEXT = e]    RAISE; / RAISE EXCEPTION USING ... (in a handler)
  GET DIAGNOSTICS EXCEPTION 1 v = MESSAGE_TEXT, ...      GET STACKED DIAGNOSTICS ... (in a handler)
  GET DIAGNOSTICS v = ROW_COUNT | RETURN_STATUS          as it is / the status of the last CALL
  EXECUTE IMMEDIATE e          EXECUTE e;
  PREPARE s FROM e; EXECUTE s [INTO ..] [USING ..]       a text variable for s, EXECUTE it
  DECLARE c CURSOR FOR s; OPEN c [USING ..]              c refcursor; OPEN c FOR EXECUTE s [USING ..]
  RETURN e in a procedure      the return status, kept for the caller's GET DIAGNOSTICS
  RETURN q / PIPE (e, f) in a function that RETURNS TABLE   RETURN QUERY q / RETURN NEXT of the row
  inside FOR, a bare column name of its query            v.name
  CALL, RETURN, OPEN, FETCH, CLOSE and SQL statements    as they are
Any other statement is refused (SqlPlError) with a reason naming it: a
routine either runs as the host runs it or is not created at all. The words
that start a statement are listed once, in rewrite.sqlpl.words.

The translator is one class made of its parts: rewrite.sqlpl.read (reading
tokens), rewrite.sqlpl.control (IF, CASE, loops), rewrite.sqlpl.blocks
(BEGIN ... END and its declarations) and rewrite.sqlpl.statements (the
other statements).
"""
import re

from rewrite.sqlpl.blocks import Blocks
from rewrite.sqlpl.control import TEST, Control
from rewrite.sqlpl.fitting import NONE as NOT_FITTED
from rewrite.sqlpl.read import CLOCK, CLOCK_READING, STATEMENT_MARK, Reader, SqlPlError, tokens
from rewrite.sqlpl.statements import IDENTITY_LEVEL, IDENTITY_RESULT, ONE_ROW, OPENED_CURSORS, RETURN_STATUS, Statements
from rewrite.sqlpl.words import LABELLED, SQL_STATEMENTS, STATEMENTS
from rewrite.text import scan

__all__ = ["SqlPlError", "is_sql_pl", "pl_body", "pl_statements", "tokens", "with_recursive", "RETURN_STATUS",
           "COLUMN_FIRST"]

# Why a DB2 statement is not taken, where a reason says more than its name.
_REFUSED = {
    "GOTO": "GOTO is not taken in a routine by this host",
    "SAVEPOINT": "SAVEPOINT is not taken in a routine by this host",
    "RELEASE": "RELEASE SAVEPOINT is not taken in a routine by this host",
    "ALLOCATE": "ALLOCATE CURSOR is not taken by this host: a procedure's result sets go to the client",
    "ASSOCIATE": "ASSOCIATE LOCATORS is not taken by this host: a procedure's result sets go to the client",
    "DESCRIBE": "DESCRIBE is not taken in a routine by this host",
    "CONNECT": "CONNECT is not taken in a routine by this host",
    "DISCONNECT": "DISCONNECT is not taken in a routine by this host",
}
# The statements after which the routine's SQLCODE and SQLSTATE tell whether
# a row was found (and NOT FOUND handlers run), and those that only end well.
# SELECT, WITH and VALUES are taken only with INTO (Statements.select, values).
_READS_ROWS = {"FETCH", "INSERT", "UPDATE", "DELETE", "MERGE", "SELECT", "WITH", "VALUES"}
_ENDS_WELL = {"SET", "CALL", "EXECUTE", "OPEN", "CLOSE", "PREPARE", "CREATE", "DROP", "ALTER", "COMMENT", "GRANT",
              "REVOKE", "TRUNCATE", "LOCK", "REFRESH", "COMMIT", "ROLLBACK"}


# Statements that no CONTINUE handler wraps: IF and CASE (their conditions
# are protected one by one), those that cannot fail, a RESIGNAL (its
# condition goes to the blocks around), and COMMIT and ROLLBACK, which
# PostgreSQL runs in no exception block.
_UNPROTECTED = {"IF", "CASE", "COMMIT", "ROLLBACK", "LEAVE", "ITERATE", "RETURN", "GET", "EXIT", "CONTINUE", "NULL",
                "RESIGNAL"}


class _Translator(Reader, Control, Blocks, Statements):
    def __init__(self, text, kind=None, table_columns=None, qualifiers=(), closes=False, table_types=None,
                 identity=False, fitting=NOT_FITTED):
        super().__init__(text)
        # Per enclosing block: what its handler for NOT FOUND (or the nearest
        # block's around it that has one) runs.
        self.not_found = []
        # Per enclosing block: its handlers for exceptions, as ("continue",
        # condition, action) or ("exit", condition, None), the more specific first.
        self.handler_scopes = []
        # The labels given to blocks an EXIT handler for NOT FOUND leaves.
        self.block_labels = 0
        self.conditions = {}
        # "procedure", "function" or "trigger" (None: as a trigger).
        self.kind = kind
        # The result columns of a function that RETURNS TABLE (else None).
        self.table_columns = table_columns
        # Their types (PostgreSQL's), to which RETURN q assigns its columns.
        self.table_types = table_types
        # Inside the action of a handler for an exception (a PL/pgSQL exception clause).
        self.in_handler = 0
        # The names of the SQLCODE and SQLSTATE variables the routine declared
        # (None: it declared neither).
        self.status = None
        # Prepared statement names (PREPARE s FROM ...) and the cursors declared over them.
        words = [tok.upper() for kind_, tok in self.t if kind_ not in ("ws", "comment")]
        self.prepared = {words[i + 1] for i in range(len(words) - 2)
                         if words[i] == "PREPARE" and words[i + 2] in ("FROM", "ATTRIBUTES")}
        self.dynamic_cursors = {}
        # The queries of the other cursors, opened FOR them at OPEN.
        self.static_cursors = {}
        # Whether the routine closes the cursors it does not return when it
        # returns (a whole routine's body that declares a cursor).
        self.closes = closes and "CURSOR" in words
        # Whether the routine runs at an identity level of its own, left
        # whichever way it returns (IDENTITY_LEVEL).
        self.identity = identity
        # The parameters and result assigned to their declared types
        # (rewrite.sqlpl.fitting): the OUT ones and the result when the
        # routine returns.
        self.fitting = fitting
        # The cursors a SET RESULT SETS of the routine may return, which the
        # CALL closes or returns (not closed at the routine's end).
        self.set_returned = set()
        for i in range(len(words) - 2):
            if words[i:i + 3] == ["SET", "RESULT", "SETS"]:
                j = i + 3
                while j < len(words) and words[j] != ";":
                    if words[j] not in ("WITH", "RETURN", "TO", "CALLER", "CLIENT", "CURSOR", ",", "NONE"):
                        self.set_returned.add(words[j])
                    j += 1
        # The cursors declared, and those WITH RETURN (frontend.resultsets).
        self.cursors = set()
        self.returned = set()
        self.to_client = set()
        self.declarations = []
        # A CALL resets the return status only where the routine reads it.
        self.reads_status = any(w in ("RETURN_STATUS", "DB2_RETURN_STATUS") for w in words)
        # The qualifiers that name no library (labels, FOR loops' rows, a
        # trigger's rows, the routine itself): l.v with any other l is a
        # global variable (rewrite.variables), read and set as at top level.
        self.not_variables = not_variables(words, kind, qualifiers)

    def statements(self, stops):
        out = []
        while True:
            out.append(self.trivia())
            if self.i >= len(self.t) or self.peek() in stops:
                return "".join(out)
            if self.peek() == ";":  # an empty statement
                self.i += 1
                continue
            out.append(self.statement())

    def statement(self):
        """The next statement; its own expressions' reading of the clock
        first where they read it, and the mark of its start where it draws a
        sequence's value and reads a previous one (a statement inside it
        reads and marks its own)."""
        outer, self.clock_read, outer_mark, self.marked = self.clock_read, False, self.marked, False
        try:
            text = self._statement()
            first = (CLOCK_READING if self.clock_read else "") + (STATEMENT_MARK if self.marked else "")
            return (" " + first + text.lstrip()) if first else text
        finally:
            self.clock_read, self.marked = outer, outer_mark

    def _statement(self):
        first, second = self.peek(), self.peek(1)
        label = ""
        if first and self.t[self._sig()][0] == "word" and second == ":":
            self.take()
            self.take(":")
            label = first
            first = self.peek()
        if first in LABELLED:
            return getattr(self, STATEMENTS[first][0])(label)
        if label:
            raise SqlPlError("a label before %s is not taken here" % first)
        if first not in STATEMENTS and self.peek(1) != ":=":
            self.refuse_statement()
        method = STATEMENTS.get(first, (None, None))[0]
        text = getattr(self, method)() if method else self.plain()
        text += self.after(first)
        # IF and CASE protect their conditions themselves (rewrite.sqlpl.control).
        return text if first in _UNPROTECTED else self.protect(text)

    def after(self, first):
        """What follows a statement: the routine's SQLCODE and SQLSTATE kept,
        and the handler for NOT FOUND of the nearest block that has one run
        when a statement that reads or changes rows found none (an EXIT
        handler's leaves its block then)."""
        reads = first in _READS_ROWS
        out = self.status_after(True) if reads else self.status_after(False) if first in _ENDS_WELL else ""
        if reads and self.not_found and self.not_found[-1]:
            out += " IF NOT FOUND THEN %s END IF;" % " ".join(self.not_found[-1])
        return out

    def refuse_statement(self):
        at = self._sig()
        word = self.t[at][1]
        if self.t[at][0] != "word":
            raise SqlPlError("a statement that starts with %s is not taken in a routine by this host" % word, word)
        raise SqlPlError(_REFUSED.get(word.upper(), "%s is not a statement this host takes in a routine"
                                      % word.upper()), word)


def not_variables(words, kind, qualifiers):
    """The upper-case qualifiers of a body that name no global variable's library."""
    names = {w.upper() for w in qualifiers}
    names |= {words[i] for i in range(len(words) - 1) if words[i + 1] == ":"}
    names |= {words[i + 1] for i in range(len(words) - 2) if words[i] == "FOR" and words[i + 2] == "AS"}
    if kind in (None, "trigger"):
        names |= {"NEW", "OLD"}
    return names


def is_sql_pl(text):
    """Whether a body is SQL PL to translate. A body of one SQL statement is
    not; any other word is, so that a statement with no translation here is
    refused with its reason."""
    first = next(((kind, tok) for _, kind, tok in scan(text) if kind not in ("ws", "comment")), None)
    return first is not None and first[0] == "word" and first[1].upper() not in SQL_STATEMENTS


def pl_statements(text, kind=None, table_columns=None, qualifiers=(), closes=False, table_types=None,
                  identity=False, fitting=NOT_FITTED):
    """SQL PL statements as PL/pgSQL statements; SqlPlError where a statement
    has no translation here. `kind` is "procedure", "function" or "trigger";
    `table_columns` the result columns of a function that RETURNS TABLE;
    `closes` whether the statements close their cursors not returned when the
    routine returns (their caller declares OPENED_CURSORS); `identity` whether
    they leave the routine's identity level when it returns (their caller
    declares IDENTITY_LEVEL); `fitting` the parameters and result they assign
    to their declared types as the routine returns (rewrite.sqlpl.fitting,
    whose variables their caller declares)."""
    t = _Translator(with_recursive(text), kind, table_columns, qualifiers, closes, table_types, identity,
                    fitting)
    try:
        out = t.statements(set())
        if t.i < len(t.t):
            raise SqlPlError("%s was not expected" % t.t[t.i][1])
    except SqlPlError as e:
        at = t._sig()
        if at is not None and not e.named:
            e.token = t.t[at][1]
        raise
    # The statements' own variables: the clock they read, a condition's
    # value where CONTINUE handlers reach it, the setting a SELECT INTO's
    # check of its rows takes.
    t.declarations += ["%s %s;" % (name, kind_) for name, kind_ in ((CLOCK, "pg_catalog.timestamptz"),
                                                                     (TEST, "boolean"), (ONE_ROW, "pg_catalog.text"))
                       if name in out]
    if t.declarations:
        # The prepared statements' texts, for the whole routine as on the host.
        out = "DECLARE " + " ".join(t.declarations) + " BEGIN " + out + " END;"
    return out


def with_recursive(text):
    """A body's WITH as PostgreSQL's WITH RECURSIVE where a common table
    expression reads itself, as at top level (the host's WITH takes one as
    it is): its strings, names and comments kept apart while it is read."""
    from rewrite.statements import recursive_with  # which reads SQL PL bodies through this module
    kept, code = [], []
    for kind, tok in tokens(text):
        if kind in ("str", "qident", "comment", "dollar", "hidden"):
            code.append("\x00%d\x00" % len(kept))
            kept.append(tok)
        else:
            code.append(tok)
    changed = recursive_with("".join(code))
    return text if changed is None else re.sub(r"\x00(\d+)\x00", lambda m: kept[int(m.group(1))], changed)


# The words of a body that can change or read IDENTITY_VAL_LOCAL at its own
# level: a single-row INSERT (MERGE's too, as PostgreSQL draws the value), the
# function itself, and dynamic SQL, whose text may hold either. Looked for in
# the whole text, strings included (a dynamic statement's text). A routine it
# calls keeps a level of its own, so a body without them needs none.
_IDENTITY_WORDS = re.compile(r"(?<![\w#$@])(?:INSERT|MERGE|IDENTITY_VAL_LOCAL|EXECUTE|PREPARE)(?![\w#$@])", re.I)


# PL/pgSQL's own option for a name that is both a column and a variable: the column.
COLUMN_FIRST = "#variable_conflict use_column\n"


def pl_body(text, kind=None, table_columns=None, qualifiers=(), table_types=None, fitting=NOT_FITTED):
    """A routine's SQL PL body as a PL/pgSQL block. A procedure that ends
    without RETURN returns the status 0. In a function that RETURNS TABLE,
    a name is a column of the statement where one is (as on the host), not
    the result column of the same name. A procedure or function runs at an
    identity level of its own (sysibm.db2_identity_enter): inside it
    IDENTITY_VAL_LOCAL starts as NULL, and its caller's value is back when it
    returns, by RETURN or at its end (an error undoes the level's bookkeeping
    with the work, but not the sequences' values). Its parameters and result
    are assigned to their declared types (`fitting`) as it starts and returns,
    as the host assigns them. A name that is a column of a table its statement
    reads and a variable or parameter of the routine is the column, as the
    host resolves it (IBM's "References to SQL parameters and SQL variables":
    a name is checked first as a column), in a function that RETURNS TABLE a
    result column's name too."""
    identity = kind in ("procedure", "function") and _IDENTITY_WORDS.search(text) is not None
    end = "\nPERFORM set_config('%s', '0', false);" % RETURN_STATUS if kind == "procedure" else ""
    head = COLUMN_FIRST
    body = pl_statements(text, kind, table_columns, qualifiers, closes=True, table_types=table_types,
                         identity=identity, fitting=fitting)
    end += fitting.leaving()
    declare = fitting.declarations()
    if identity:
        declare.append("%s numeric := sysibm.db2_identity_enter();" % IDENTITY_LEVEL)
        if kind == "function" and table_columns is None:
            declare.append("%s pg_catalog.record;" % IDENTITY_RESULT)
        end += "\nPERFORM sysibm.db2_identity_leave(%s);" % IDENTITY_LEVEL
    if OPENED_CURSORS in body:
        # The host closes a routine's cursors that it does not return when the
        # routine ends, whichever way it returns (an error closes them with the
        # work it undoes).
        declare.append("%s pg_catalog.text[] := '{}';" % OPENED_CURSORS)
        end += "\nPERFORM qsys.sqlpl_close(%s);" % OPENED_CURSORS
    return (head + ("DECLARE " + "\n".join(declare) + "\n" if declare else "") + "BEGIN\n" + fitting.entering().lstrip()
            + body + end + "\nEND")
