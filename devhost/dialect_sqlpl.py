"""SQL PL, the statements of a DB2 SQL routine or trigger body, as PL/pgSQL.

A small tokenizer keeps comments, strings and delimited names whole, so a
statement is found wherever it starts: after a semicolon, a comment, a label,
BEGIN, THEN, ELSE, DO or another statement's keyword, in any nesting.

  SET v = e [, w = f]          v := e; w := f;
  SET (v, w) = (e, f)          v := e; w := f;
  SET (v, w) = (SELECT ...)    SELECT ... INTO v, w ...
  DECLARE v[, w] type [DEFAULT e]     hoisted before the block: v type := e;
  DECLARE c CURSOR [WITH HOLD] [WITH RETURN ...] FOR q     c CURSOR FOR q;
  DECLARE n CONDITION FOR SQLSTATE 's'                      (a name for s)
  DECLARE EXIT|UNDO HANDLER FOR SQLEXCEPTION|SQLSTATE 's'|n s
                               EXCEPTION WHEN OTHERS|SQLSTATE 's' THEN s at the block's end
  DECLARE CONTINUE HANDLER FOR NOT FOUND s
                               IF NOT FOUND THEN s END IF; after each FETCH and SELECT ... INTO
  [l:] BEGIN [NOT] [ATOMIC] ... END [l]      [<<l>>] [DECLARE ...] BEGIN ... END [l];
  IF c THEN ... ELSEIF c THEN ... ELSE ... END IF           as it is
  CASE [e] WHEN ... THEN ... ELSE ... END CASE              as it is
  [l:] WHILE c DO ... END WHILE [l]     [<<l>>] WHILE c LOOP ... END LOOP [l];
  [l:] REPEAT ... UNTIL c END REPEAT [l]    [<<l>>] LOOP ... EXIT WHEN c; END LOOP [l];
  [l:] LOOP ... END LOOP [l]            [<<l>>] LOOP ... END LOOP [l];
  [l:] FOR v AS [c CURSOR FOR] q DO ... END FOR [l]    [<<l>>] FOR v IN q LOOP ... END LOOP [l];
  LEAVE l / ITERATE l          EXIT l / CONTINUE l
  SIGNAL SQLSTATE [VALUE] 's' [SET MESSAGE_TEXT = e]    RAISE EXCEPTION USING ERRCODE = 's', MESSAGE = e;
  VALUES e INTO v              SELECT e INTO v
  RESIGNAL [SQLSTATE 's' | n] [SET MESSAGE_TEXT = e]    RAISE; / RAISE EXCEPTION USING ... (in a handler)
  GET DIAGNOSTICS EXCEPTION 1 v = MESSAGE_TEXT, ...      GET STACKED DIAGNOSTICS ... (in a handler)
  GET DIAGNOSTICS v = ROW_COUNT | RETURN_STATUS          as it is / the status of the last CALL
  EXECUTE IMMEDIATE e          EXECUTE e;
  PREPARE s FROM e; EXECUTE s [INTO ..] [USING ..]       a text variable for s, EXECUTE it
  DECLARE c CURSOR FOR s; OPEN c [USING ..]              c refcursor; OPEN c FOR EXECUTE s [USING ..]
  RETURN e in a procedure      the return status, kept for the caller's GET DIAGNOSTICS
  inside FOR, a bare column name of its query            v.name
  CALL, RETURN, OPEN, FETCH, CLOSE and SQL statements    as they are
Any other statement is refused (SqlPlError) with a reason naming it: a
routine either runs as the host runs it or is not created at all.
"""
import re

from dialect_types import pg_types

_LEX = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>--[^\n]*|/\*.*?(?:\*/|$))
  | (?P<str>[EeXxGgNn]?'(?:[^']|'')*'?)
  | (?P<qident>"(?:[^"]|"")*"?)
  | (?P<dollar>\$(?P<tag>[A-Za-z_]*)\$.*?(?:\$(?P=tag)\$|$))
  | (?P<word>[A-Za-z_#$@][\w#$@]*)
  | (?P<num>\d+(?:\.\d*)?(?:[Ee][+-]?\d+)?|\.\d+)
  | (?P<op>:=|<>|<=|>=|\|\||.)
""", re.S | re.X)


def tokens(text):
    """(kind, text) of each token of a text: ws, comment, str, qident,
    dollar, word, num or op."""
    return [(m.lastgroup if m.lastgroup != "tag" else "dollar", m.group(0)) for m in _LEX.finditer(text)]


class SqlPlError(ValueError):
    """A statement with no translation here; `token` is where it was met
    (given: the word that names the form refused)."""
    token = "<END-OF-STATEMENT>"

    def __init__(self, reason, token=None):
        super().__init__(reason)
        self.named = token is not None
        if token is not None:
            self.token = token


_ENDS = {"IF", "WHILE", "REPEAT", "LOOP", "FOR", "CASE"}
_NOT_ASSIGNMENTS = {"SCHEMA", "CURRENT", "PATH", "TRANSACTION", "OPTION", "SESSION", "ENCRYPTION", "CONNECTION",
                    "SQLID", "CURRENT_SCHEMA", "CURRENT_PATH", "SEARCH_PATH"}


# The statements that go to PL/pgSQL as they are written: SQL statements and
# PL/pgSQL's own. Any other word that starts a statement is refused, so that a
# form with no translation here fails when the routine is created, never when
# it is called.
_AS_WRITTEN = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH", "CALL", "OPEN", "FETCH", "CLOSE",
               "CREATE", "DROP", "ALTER", "COMMENT", "GRANT", "REVOKE", "TRUNCATE", "LOCK", "REFRESH",
               "NULL", "PERFORM", "RAISE", "EXIT", "CONTINUE"}
# Why a DB2 statement is not taken, where a reason says more than its name.
_REFUSED = {
    "GOTO": "GOTO is not taken in a routine by this host",
    "SAVEPOINT": "SAVEPOINT is not taken in a routine by this host",
    "RELEASE": "RELEASE SAVEPOINT is not taken in a routine by this host",
    "ALLOCATE": "ALLOCATE CURSOR is not taken by this host: its procedures return no result sets",
    "ASSOCIATE": "ASSOCIATE LOCATORS is not taken by this host: its procedures return no result sets",
    "DESCRIBE": "DESCRIBE is not taken in a routine by this host",
    "CONNECT": "CONNECT is not taken in a routine by this host",
    "DISCONNECT": "DISCONNECT is not taken in a routine by this host",
}
# SET of a special register PL/pgSQL runs (SET SCHEMA reaches here as
# search_path, SET TRANSACTION ISOLATION LEVEL as SET SESSION CHARACTERISTICS).
_SET_STATEMENTS = {"SCHEMA", "TRANSACTION", "SESSION", "SEARCH_PATH"}
_NOT_ASSIGNMENTS = _NOT_ASSIGNMENTS - _SET_STATEMENTS
# GET DIAGNOSTICS EXCEPTION 1 items PostgreSQL keeps for a condition.
_CONDITION_ITEMS = {"MESSAGE_TEXT", "RETURNED_SQLSTATE", "CONSTRAINT_NAME", "COLUMN_NAME", "TABLE_NAME",
                    "SCHEMA_NAME"}
# A procedure's return status, kept for its caller's GET DIAGNOSTICS.
RETURN_STATUS = "qsys.return_status"


class _Translator:
    def __init__(self, text, kind=None):
        # A line comment becomes a bracketed one: a statement moved or joined
        # onto one line must not end inside it.
        self.t = [("comment", "/*%s*/" % tok[2:].replace("*/", "* /")) if kind == "comment" and tok.startswith("--")
                  else (kind, tok) for kind, tok in tokens(text)]
        self.i = 0
        # Per enclosing block: its CONTINUE HANDLER FOR NOT FOUND statements.
        self.not_found = []
        self.conditions = {}
        # "procedure", "function" or "trigger" (None: as a trigger).
        self.kind = kind
        # Per enclosing FOR loop: its row variable and the names of its columns.
        self.loop_columns = []
        # Inside the action of an EXIT or UNDO handler (a PL/pgSQL exception clause).
        self.in_handler = 0
        # Prepared statement names (PREPARE s FROM ...) and the cursors declared over them.
        words = [tok.upper() for kind_, tok in self.t if kind_ not in ("ws", "comment")]
        self.prepared = {words[i + 1] for i in range(len(words) - 2)
                         if words[i] == "PREPARE" and words[i + 2] in ("FROM", "ATTRIBUTES")}
        self.dynamic_cursors = {}
        self.declarations = []
        # A CALL resets the return status only where the routine reads it.
        self.reads_status = any(w in ("RETURN_STATUS", "DB2_RETURN_STATUS") for w in words)

    # --- reading -----------------------------------------------------------
    def _sig(self, k=0):
        """Index of the k-th token from here that is no blank or comment."""
        j, n = self.i, -1
        while j < len(self.t):
            if self.t[j][0] not in ("ws", "comment"):
                n += 1
                if n == k:
                    return j
            j += 1
        return None

    def peek(self, k=0):
        j = self._sig(k)
        return None if j is None else self.t[j][1].upper() if self.t[j][0] == "word" else self.t[j][1]

    def trivia(self):
        out = []
        while self.i < len(self.t) and self.t[self.i][0] in ("ws", "comment"):
            out.append(self.t[self.i][1])
            self.i += 1
        return "".join(out)

    def take(self, word=None):
        """Blanks and comments, then the next token (which must be `word`)."""
        lead = self.trivia()
        if self.i >= len(self.t):
            raise SqlPlError("end of the body where %s was expected" % (word or "a token"))
        tok = self.t[self.i][1]
        if word is not None and tok.upper() != word:
            raise SqlPlError("%s where %s was expected" % (tok, word))
        self.i += 1
        return lead + tok

    def expr(self, stops, semicolon=True):
        """Text up to (not including) a word of `stops` (or ';') outside
        parentheses and CASE expressions."""
        out, depth, cases = [], 0, 0
        # Depths of the parentheses that hold a column list (INSERT INTO t (a, b)).
        column_lists = []
        while self.i < len(self.t):
            kind, tok = self.t[self.i]
            up = tok.upper() if kind == "word" else tok
            if depth == 0 and cases == 0 and ((kind == "word" and up in stops) or (semicolon and up == ";")):
                break
            if up == "(":
                depth += 1
                if self._opens_column_list():
                    column_lists.append(depth)
            elif up == ")":
                if column_lists and column_lists[-1] == depth:
                    column_lists.pop()
                depth -= 1
            elif kind == "word" and up == "CASE":
                cases += 1
            elif kind == "word" and up == "END" and cases:
                cases -= 1
            elif kind == "word" and self.loop_columns and not column_lists:
                tok = self._loop_column(tok)
            out.append(tok)
            self.i += 1
        return "".join(out)

    def _near(self, step):
        """The token next to the current one that is no blank or comment,
        before it (step -1) or after it (step 1), upper-cased if a word."""
        j = self.i + step
        while 0 <= j < len(self.t) and self.t[j][0] in ("ws", "comment"):
            j += step
        if not 0 <= j < len(self.t):
            return None
        return self.t[j][1].upper() if self.t[j][0] == "word" else self.t[j][1]

    def _opens_column_list(self):
        """Whether the parenthesis here opens INSERT's or MERGE's column list."""
        j, seen = self.i - 1, []
        while j >= 0 and len(seen) < 4:
            if self.t[j][0] not in ("ws", "comment"):
                seen.append(self.t[j][1].upper() if self.t[j][0] == "word" else self.t[j][1])
            j -= 1
        if seen[:1] == ["INSERT"]:
            return True
        return (len(seen) >= 2 and seen[1] == "INTO") or (len(seen) >= 4 and seen[1] == "." and seen[3] == "INTO")

    def _loop_column(self, tok):
        """A bare name of a FOR loop's column as the loop's row field: the
        host takes a column of the loop's query by its name alone. A name
        after a qualifier or AS, before "(" or ".", or the target of an
        UPDATE's SET names something else."""
        up = tok.upper()
        row = next((var for var, names in reversed(self.loop_columns) if up in names), None)
        if row is None:
            return tok
        before, after = self._near(-1), self._near(1)
        if before in (".", "AS") or after in ("(", ".", ":=") or (after == "=" and before in ("SET", ",")):
            return tok
        return "%s.%s" % (row, tok)

    def end_label(self):
        """Whether a label follows END [kind]: a name, not the next
        statement's keyword or label."""
        at = self._sig()
        return (at is not None and self.t[at][0] == "word" and self.peek() not in _STATEMENT_WORDS
                and self.peek(1) != ":")

    def semicolon(self):
        if self.peek() == ";":
            return self.take(";")
        return ";"

    # --- statements --------------------------------------------------------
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
        first, second = self.peek(), self.peek(1)
        label = ""
        if first and self.t[self._sig()][0] == "word" and second == ":":
            self.take()
            self.take(":")
            label = first
            first = self.peek()
        if first == "BEGIN":
            return self.block(label)
        loop = {"WHILE": self.while_, "REPEAT": self.repeat, "LOOP": self.loop, "FOR": self.for_}.get(first)
        if loop:
            return loop(label)
        if label:
            raise SqlPlError("a label before %s is not taken here" % first)
        handler = {"SET": self.set_, "IF": self.if_, "CASE": self.case, "LEAVE": self.leave,
                   "ITERATE": self.leave, "SIGNAL": self.signal, "VALUES": self.values,
                   "DECLARE": self.misplaced_declare, "RESIGNAL": self.resignal, "GET": self.diagnostics,
                   "EXECUTE": self.execute, "PREPARE": self.prepare, "RETURN": self.return_, "CALL": self.call,
                   "OPEN": self.open_, "COMMIT": self.transaction, "ROLLBACK": self.transaction}.get(first)
        if handler is None and first not in _AS_WRITTEN and self.peek(1) != ":=":
            self.refuse_statement()
        text = handler() if handler else self.plain()
        if first in ("FETCH", "SELECT", "VALUES") and self.not_found and self.not_found[-1]:
            if first != "SELECT" or re.search(r"\bINTO\b", text, re.I):
                text += " IF NOT FOUND THEN %s END IF;" % " ".join(self.not_found[-1])
        return text

    def plain(self):
        return self.expr(()) + self.semicolon()

    def refuse_statement(self):
        at = self._sig()
        word = self.t[at][1]
        if self.t[at][0] != "word":
            raise SqlPlError("a statement that starts with %s is not taken in a routine by this host" % word, word)
        raise SqlPlError(_REFUSED.get(word.upper(), "%s is not a statement this host takes in a routine"
                                      % word.upper()), word)

    def misplaced_declare(self):
        self.global_temporary()
        raise SqlPlError("DECLARE after the first statement of a block is not taken here")

    def global_temporary(self):
        """DECLARE GLOBAL TEMPORARY TABLE, here after its DECLARE, refused."""
        at = self._sig(1) if self.peek() == "DECLARE" else self._sig()
        if self.peek(1 if self.peek() == "DECLARE" else 0) == "GLOBAL":
            raise SqlPlError("DECLARE GLOBAL TEMPORARY TABLE is not taken in a routine by this host: QTEMP files "
                             "are made by its commands", self.t[at][1])

    def set_(self):
        if self.peek(1) in _SET_STATEMENTS:
            return self.plain()
        if self.peek(1) in _NOT_ASSIGNMENTS:
            word = self.t[self._sig(1)][1]
            raise SqlPlError("SET %s is not taken in a routine by this host" % word.upper(), word)
        lead = self.take("SET")
        if self.peek() == "(":
            self.take("(")
            targets = _split(self.paren_body())
            self.take("=")
            self.trivia()
            self.take("(")
            inner = self.paren_body()
            self.semicolon()
            if re.match(r"\s*(?:SELECT|WITH|VALUES)\b", inner, re.I):
                return lead[:-3] + _select_into(inner, targets)
            values = _split(inner)
            if len(values) != len(targets):
                raise SqlPlError("SET of %d targets to %d values" % (len(targets), len(values)))
            return lead[:-3] + " ".join("%s := %s;" % (t.strip(), v.strip()) for t, v in zip(targets, values))
        parts = _split(self.expr(()))
        self.semicolon()
        out = []
        for part in parts:
            m = re.match(r"\s*([^=]+?)\s*=(?!=)(.*)$", part, re.S)
            if not m:
                raise SqlPlError("SET without =")
            out.append("%s := %s;" % (m.group(1), m.group(2).strip()))
        return lead[:-3] + " ".join(out)

    def paren_body(self):
        """After an opening parenthesis: the text up to its closing one,
        which is taken too."""
        out, depth = [], 0
        while self.i < len(self.t):
            tok = self.t[self.i][1]
            self.i += 1
            if tok == "(":
                depth += 1
            elif tok == ")":
                if depth == 0:
                    return "".join(out)
                depth -= 1
            out.append(tok)
        raise SqlPlError("a parenthesis not closed")

    def if_(self):
        out = [self.take("IF"), self.expr(("THEN",)), self.take("THEN")]
        while True:
            out.append(self.statements({"ELSEIF", "ELSIF", "ELSE", "END"}))
            word = self.peek()
            if word in ("ELSEIF", "ELSIF"):
                out += [self.take(word), self.expr(("THEN",)), self.take("THEN")]
            elif word == "ELSE":
                out.append(self.take("ELSE"))
            else:
                out += [self.take("END"), self.take("IF"), self.semicolon()]
                return "".join(out)

    def case(self):
        out = [self.take("CASE"), self.expr(("WHEN",))]
        while True:
            word = self.peek()
            if word == "WHEN":
                out += [self.take("WHEN"), self.expr(("THEN",)), self.take("THEN"),
                        self.statements({"WHEN", "ELSE", "END"})]
            elif word == "ELSE":
                out += [self.take("ELSE"), self.statements({"END"})]
            else:
                out += [self.take("END"), self.take("CASE"), self.semicolon()]
                return "".join(out)

    def end_loop(self, kind, label):
        out = self.take("END") + self.take(kind)
        if self.end_label():
            out = out[:-len(kind)] + "LOOP" + self.take()
        else:
            out = out[:-len(kind)] + "LOOP" + (" " + label if label else "")
        return out + self.semicolon()

    def while_(self, label):
        out = [self.take("WHILE"), self.expr(("DO", "LOOP"))]
        # WHILE c LOOP is PL/pgSQL's own form, ended by END LOOP.
        kind = "LOOP" if self.peek() == "LOOP" else "WHILE"
        self.take(kind if kind == "LOOP" else "DO")
        out += [" LOOP", self.statements({"END"}), self.end_loop(kind, label)]
        return _labelled(label, "".join(out))

    def loop(self, label):
        return _labelled(label, "".join([self.take("LOOP"), self.statements({"END"}), self.end_loop("LOOP", label)]))

    def repeat(self, label):
        lead = self.take("REPEAT")
        body = self.statements({"UNTIL"})
        self.take("UNTIL")
        cond = self.expr(("END",))
        return _labelled(label, lead[:-6] + "LOOP" + body + " EXIT WHEN " + cond.strip() + "; "
                         + self.end_loop("REPEAT", label))

    def for_(self, label):
        lead = self.take("FOR")
        var = self.take()
        if self.peek() == "IN":  # PL/pgSQL's own FOR ... IN ... LOOP
            query = self.take("IN") + self.expr(("LOOP",))
            self.take("LOOP")
            return _labelled(label, lead + var + query + " LOOP" + self.statements({"END"})
                             + self.end_loop("LOOP", label))
        self.take("AS")
        if self.peek(1) == "CURSOR":
            self.take()
            self.take("CURSOR")
            if self.peek() == "WITH":
                self.take("WITH")
                self.take("HOLD")
            self.take("FOR")
        query = self.expr(("DO",))
        self.take("DO")
        # The host takes the query's columns by their names alone as well.
        self.loop_columns.append((var.strip(), _select_names(query)))
        body = self.statements({"END"})
        self.loop_columns.pop()
        loop = lead + var + " IN" + query + " LOOP" + body + self.end_loop("FOR", label)
        # PL/pgSQL's loop over rows wants its row variable declared.
        return "DECLARE %s RECORD; BEGIN %s END;" % (var.strip(), _labelled(label, loop))

    def leave(self):
        word = self.peek()
        lead = self.take(word)
        target = self.take()
        return lead[:-len(word)] + ("EXIT" if word == "LEAVE" else "CONTINUE") + target + self.semicolon()

    def signal(self):
        lead = self.take("SIGNAL")
        return lead[:-6] + self.raise_condition(required=True)

    def raise_condition(self, required):
        """SQLSTATE 's' | a condition name, then SET MESSAGE_TEXT = e, as
        RAISE EXCEPTION; without a condition (RESIGNAL SET ...) the one
        being handled."""
        if not required and self.peek() in ("SET", ";", None, "END"):
            state = "SQLSTATE"
        elif self.peek() == "SQLSTATE":
            self.take("SQLSTATE")
            if self.peek() == "VALUE":
                self.take("VALUE")
            state = self.take().strip()
        else:
            name = self.take().strip().upper()
            if name not in self.conditions:
                raise SqlPlError("SIGNAL of an unknown condition %s" % name)
            state = self.conditions[name]
        using = "ERRCODE = %s" % state
        if self.peek() == "SET":
            self.take("SET")
            self.take("MESSAGE_TEXT")
            self.take("=")
            using += ", MESSAGE = " + self.expr(()).strip()
        elif self.peek() == "(":
            self.take("(")
            using += ", MESSAGE = " + self.paren_body().strip()
        self.semicolon()
        return "RAISE EXCEPTION USING " + using + ";"

    def resignal(self):
        word = self.t[self._sig()][1]
        if not self.in_handler:
            raise SqlPlError("RESIGNAL outside the action of an EXIT or UNDO handler is not taken by this host", word)
        lead = self.take("RESIGNAL")
        if self.peek() in (";", None, "END"):
            return lead[:-8] + "RAISE" + self.semicolon()
        return lead[:-8] + self.raise_condition(required=False)

    def diagnostics(self):
        lead = self.take("GET")
        if self.peek() in ("CURRENT", "STACKED"):
            self.take()
        self.take("DIAGNOSTICS")
        if self.peek() in ("EXCEPTION", "CONDITION"):
            word = self.t[self._sig()][1]
            if not self.in_handler:
                raise SqlPlError("GET DIAGNOSTICS %s outside the action of an EXIT or UNDO handler is not taken "
                                 "by this host" % word.upper(), word)
            self.take()
            number = self.take().strip()
            if number != "1":
                raise SqlPlError("GET DIAGNOSTICS %s %s is not taken: this host keeps one condition"
                                 % (word.upper(), number), number)
            items = []
            for target, item in self.diagnostics_items():
                if item.upper() not in _CONDITION_ITEMS:
                    raise SqlPlError("GET DIAGNOSTICS %s 1 item %s is not taken by this host (it keeps %s)"
                                     % (word.upper(), item.upper(), ", ".join(sorted(_CONDITION_ITEMS))), item)
                items.append("%s = %s" % (target, item.upper()))
            return lead[:-3] + "GET STACKED DIAGNOSTICS " + ", ".join(items) + ";"
        counts, statuses = [], []
        for target, item in self.diagnostics_items():
            if item.upper() == "ROW_COUNT":
                counts.append("%s = ROW_COUNT" % target)
            elif item.upper() in ("RETURN_STATUS", "DB2_RETURN_STATUS"):
                statuses.append("%s := coalesce(nullif(current_setting('%s', true), '')::integer, 0);"
                                % (target, RETURN_STATUS))
            else:
                raise SqlPlError("GET DIAGNOSTICS item %s is not taken by this host (it keeps ROW_COUNT and "
                                 "RETURN_STATUS)" % item.upper(), item)
        # ROW_COUNT first: it is the count of the statement before.
        out = lead[:-3] + ("GET DIAGNOSTICS " + ", ".join(counts) + "; " if counts else "")
        return out + " ".join(statuses)

    def diagnostics_items(self):
        """target = item, ... up to the statement's end, as (target, item)."""
        out = []
        for part in _split(self.expr(())):
            m = re.match(r"\s*(.+?)\s*=\s*([A-Za-z_][\w]*)\s*$", part, re.S)
            if not m:
                raise SqlPlError("GET DIAGNOSTICS without target = item")
            out.append((m.group(1), m.group(2)))
        self.semicolon()
        return out

    def execute(self):
        lead = self.take("EXECUTE")
        if self.peek() == "IMMEDIATE":
            self.take("IMMEDIATE")
            # The statement text runs as it is: a text made at run time is not
            # rewritten by the front end.
            return lead + " " + self.expr(()).strip() + self.semicolon()
        at = self._sig()
        if at is None or self.t[at][0] != "word":
            return lead + self.plain()  # PL/pgSQL's own EXECUTE of a text
        name = self.take().strip()
        if name.upper() not in self.prepared:
            raise SqlPlError("EXECUTE of %s, which no PREPARE of the routine names, is not taken by this host" % name,
                             name)
        rest = self.expr(())
        if re.search(r"\bDESCRIPTOR\b", rest, re.I):
            raise SqlPlError("EXECUTE ... USING DESCRIPTOR is not taken by this host", "DESCRIPTOR")
        return lead + " " + _prepared(name) + rest + self.semicolon()

    def prepare(self):
        lead = self.take("PREPARE")
        name = self.take().strip()
        if self.peek() != "FROM":
            word = self.t[self._sig()][1] if self._sig() is not None else "<END-OF-STATEMENT>"
            raise SqlPlError("PREPARE %s %s is not taken by this host (it takes PREPARE s FROM text)"
                             % (name, word.upper()), word)
        self.take("FROM")
        text = self.expr(()).strip()
        declaration = "%s text;" % _prepared(name)
        if declaration not in self.declarations:
            self.declarations.append(declaration)
        # The host's parameter markers (?) are PostgreSQL's $1, $2, ... to EXECUTE ... USING.
        return lead[:-7] + "%s := qsys.sqlpl_markers(%s)%s" % (_prepared(name), text, self.semicolon())

    def open_(self):
        name = self.peek(1)
        if name not in self.dynamic_cursors:
            return self.plain()
        lead = self.take("OPEN")
        cursor = self.take()
        return lead + cursor + " FOR EXECUTE " + self.dynamic_cursors[name] + self.expr(()) + self.semicolon()

    def return_(self):
        if self.kind != "procedure":
            return self.plain()
        lead = self.take("RETURN")
        value = self.expr(()).strip()
        self.semicolon()
        # A procedure returns no value to PostgreSQL: its status is kept for the
        # caller, NULL as 0 as on the host.
        status = "coalesce((%s)::integer, 0)::text" % value if value else "'0'"
        return lead[:-6] + "PERFORM set_config('%s', %s, false); RETURN;" % (RETURN_STATUS, status)

    def call(self):
        text = self.plain()
        if self.reads_status:
            return " PERFORM set_config('%s', '0', false);" % RETURN_STATUS + text
        return text

    def transaction(self):
        word = self.t[self._sig()][1]
        if self.peek(1) == "TO":
            raise SqlPlError("ROLLBACK TO SAVEPOINT is not taken in a routine by this host", word)
        if self.kind != "procedure":
            raise SqlPlError("%s is not taken in a function or trigger" % word.upper(), word)
        return self.plain()

    def values(self):
        text = self.plain()
        if not re.search(r"\bINTO\b", text, re.I):
            return text
        return re.sub(r"^(\s*)VALUES", r"\1SELECT", text, flags=re.I)

    # --- blocks ------------------------------------------------------------
    def block(self, label):
        lead = self.take("BEGIN")
        if self.peek() == "NOT":
            self.take("NOT")
        if self.peek() == "ATOMIC":
            self.take("ATOMIC")
        declarations, exits, not_found = [], [], []
        saved = dict(self.conditions)
        while self.peek() == "DECLARE":
            kind = self.declaration()
            if kind is None:
                continue
            what, text = kind
            if what == "var":
                declarations.append(text)
            elif what == "exit":
                exits.append(text)
            else:
                not_found.append(text)
        self.not_found.append((self.not_found[-1] if self.not_found else []) + not_found)
        body = self.statements({"END"})
        self.not_found.pop()
        self.conditions = saved
        end = self.take("END")
        if self.end_label():
            end += self.take()
        elif label:
            end += " " + label
        out = ("<<%s>> " % label if label else "") + lead[:-5]
        if declarations:
            out += "DECLARE " + " ".join(declarations) + " "
        out += "BEGIN" + body
        if exits:
            out += " EXCEPTION " + " ".join(exits) + " "
        return out + end + self.semicolon()

    def declaration(self):
        self.take("DECLARE")
        second = self.peek(1)
        first = self.peek()
        if first in ("CONTINUE", "EXIT", "UNDO") and second == "HANDLER":
            self.take()
            self.take("HANDLER")
            self.take("FOR")
            conds = []
            while True:
                conds.append(self.condition())
                if self.peek() != ",":
                    break
                self.take(",")
            if first == "CONTINUE" and conds != ["NOT FOUND"]:
                raise SqlPlError("a CONTINUE handler for other than NOT FOUND is not taken here")
            if first != "CONTINUE" and ("NOT FOUND" in conds or "SQLWARNING" in conds):
                raise SqlPlError("an EXIT handler for NOT FOUND or SQLWARNING is not taken here")
            if first != "CONTINUE":
                self.in_handler += 1
            try:
                action = self.statement().strip()
            finally:
                if first != "CONTINUE":
                    self.in_handler -= 1
            if first == "CONTINUE":
                return "not_found", action
            return "exit", "WHEN %s THEN %s" % (" OR ".join(conds), action)
        self.global_temporary()
        name = self.take().strip()
        if self.peek() == "CONDITION":
            self.take("CONDITION")
            self.take("FOR")
            self.condition_state(name)
            self.semicolon()
            return None
        if self.peek() in ("CURSOR", "INSENSITIVE", "SENSITIVE", "ASENSITIVE", "SCROLL", "NO"):
            while self.peek() != "CURSOR":
                self.take()
            self.take("CURSOR")
            while self.peek() in ("WITH", "WITHOUT", "HOLD", "RETURN", "TO", "CALLER", "CLIENT"):
                self.take()
            self.take("FOR")
            query = self.expr(())
            self.semicolon()
            if query.strip().upper() in self.prepared:
                # A cursor over a prepared statement: opened FOR EXECUTE of its text.
                self.dynamic_cursors[name.upper()] = _prepared(query.strip())
                return "var", "%s refcursor;" % name
            return "var", "%s CURSOR FOR%s;" % (name, query)
        names = [name]
        while self.peek() == ",":
            self.take(",")
            names.append(self.take().strip())
        kind = self.expr(("DEFAULT",))
        default = ""
        if self.peek() == "DEFAULT":
            self.take("DEFAULT")
            default = " := " + self.expr(()).strip()
        self.semicolon()
        return "var", " ".join("%s %s%s;" % (n, pg_types(kind.strip()), default) for n in names)

    def condition_state(self, name):
        self.take("SQLSTATE")
        if self.peek() == "VALUE":
            self.take("VALUE")
        self.conditions[name.upper()] = self.take().strip()

    def condition(self):
        word = self.peek()
        if word == "SQLEXCEPTION":
            self.take()
            return "OTHERS"
        if word == "SQLWARNING":
            self.take()
            return "SQLWARNING"
        if word == "NOT":
            self.take("NOT")
            self.take("FOUND")
            return "NOT FOUND"
        if word == "SQLSTATE":
            self.take("SQLSTATE")
            if self.peek() == "VALUE":
                self.take("VALUE")
            return "SQLSTATE " + self.take().strip()
        name = self.take().strip().upper()
        if name not in self.conditions:
            raise SqlPlError("a handler for an unknown condition %s" % name)
        return "SQLSTATE " + self.conditions[name]


def _prepared(name):
    """The variable that holds the text of prepared statement `name`, under a
    name no DB2 name is (a blank in it)."""
    return '"prepared %s"' % name.upper().replace('"', '')


_NOT_NAMES = {"END", "NULL", "TRUE", "FALSE", "DISTINCT", "ALL"}


def _select_names(query):
    """The result column names of a query's select list (upper case), as a
    FOR loop takes them: a name, a qualified name's last part, an alias. A
    column without a name (an expression) or * gives none."""
    toks = [(k, t) for k, t in tokens(query) if k not in ("ws", "comment")]
    depth, start = 0, None
    for n, (kind, tok) in enumerate(toks):
        if tok == "(":
            depth += 1
        elif tok == ")":
            depth -= 1
        elif depth == 0 and kind == "word" and tok.upper() == "SELECT":
            start = n + 1
            break
    if start is None:
        return set()
    items, item, depth = [], [], 0
    for kind, tok in toks[start:]:
        if tok == "(":
            depth += 1
        elif tok == ")":
            depth -= 1
        if depth == 0 and kind == "word" and tok.upper() in ("FROM", "INTO", "UNION", "EXCEPT", "INTERSECT"):
            break
        if depth == 0 and tok == ",":
            items.append(item)
            item = []
        else:
            item.append((kind, tok))
    items.append(item)
    names = set()
    for item in items:
        if not item or item[-1][0] != "word" or item[-1][1].upper() in _NOT_NAMES:
            continue
        if len(item) == 1 or item[-2][1] in (".",) or item[-2][0] in ("word", "str", "num") or item[-2][1] == ")":
            names.add(item[-1][1].upper())
    return names


def _labelled(label, loop):
    return ("<<%s>> " % label if label else "") + loop


# Words that start a statement, so never a label after END.
_STATEMENT_WORDS = {"SET", "IF", "CASE", "WHILE", "REPEAT", "LOOP", "FOR", "LEAVE", "ITERATE", "SIGNAL", "VALUES",
                    "CALL", "RETURN", "SELECT", "INSERT", "UPDATE", "DELETE", "OPEN", "FETCH", "CLOSE", "GET",
                    "BEGIN", "DECLARE", "END", "ELSE", "ELSEIF", "WHEN", "UNTIL", "EXECUTE", "PREPARE", "MERGE",
                    "RESIGNAL"}


def _split(text):
    """A text split at its commas outside parentheses."""
    out, depth, start = [], 0, 0
    parts = tokens(text)
    pos = 0
    for kind, tok in parts:
        if tok == "(":
            depth += 1
        elif tok == ")":
            depth -= 1
        elif tok == "," and depth == 0:
            out.append(text[start:pos])
            start = pos + 1
        pos += len(tok)
    out.append(text[start:])
    return out


def _select_into(query, targets):
    """SELECT a, b FROM ... as SELECT a, b INTO t1, t2 FROM ..."""
    m = re.search(r"\bFROM\b", query, re.I)
    into = " INTO " + ", ".join(t.strip() for t in targets) + " "
    if not m:
        return query.strip() + into + ";"
    return query[:m.start()].strip() + into + query[m.start():].strip() + ";"


# The SQL statements a body of one statement is (LANGUAGE sql to PostgreSQL).
_SQL_STATEMENTS = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH", "CALL", "VALUES", "CREATE", "DROP",
                   "ALTER", "COMMENT", "GRANT", "REVOKE", "TRUNCATE", "LOCK", "REFRESH"}


def is_sql_pl(text):
    """Whether a body is SQL PL to translate. A body of one SQL statement is
    not; any other word is, so that a statement with no translation here is
    refused with its reason."""
    t = _Translator(text)
    at = t._sig()
    return at is not None and t.t[at][0] == "word" and t.peek() not in _SQL_STATEMENTS


def pl_statements(text, kind=None):
    """SQL PL statements as PL/pgSQL statements; SqlPlError where a statement
    has no translation here. `kind` is "procedure", "function" or "trigger"."""
    t = _Translator(text, kind)
    try:
        out = t.statements(set())
        if t.i < len(t.t):
            raise SqlPlError("%s was not expected" % t.t[t.i][1])
    except SqlPlError as e:
        at = t._sig()
        if at is not None and not e.named:
            e.token = t.t[at][1]
        raise
    if t.declarations:
        # The prepared statements' texts, for the whole routine as on the host.
        out = "DECLARE " + " ".join(t.declarations) + " BEGIN " + out + " END;"
    return out


def pl_body(text, kind=None):
    """A routine's SQL PL body as a PL/pgSQL block. A procedure that ends
    without RETURN returns the status 0."""
    end = "\nPERFORM set_config('%s', '0', false);" % RETURN_STATUS if kind == "procedure" else ""
    return "BEGIN\n" + pl_statements(text, kind) + end + "\nEND"
