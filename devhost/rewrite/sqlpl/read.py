"""Reading an SQL routine body token by token, for the SQL PL translator
(rewrite.sqlpl.translate): blanks and comments kept with the token they come before,
expressions read up to a word outside parentheses and CASE expressions."""
from frontend.errors import ERRORS
from rewrite.sqlpl.words import STATEMENT_WORDS
from rewrite.text import indexed, outside, scan, tokens
from values.types import STATEMENT_CLOCK
from rewrite.variables import NEXT_VALUE, PREVIOUS_VALUE, variable_reads

# Statements whose qualified names are objects, never a global variable's value.
_OBJECT_STATEMENTS = {"CREATE", "DROP", "ALTER", "COMMENT", "GRANT", "REVOKE", "TRUNCATE", "LOCK", "REFRESH",
                      "OPEN", "CLOSE", "FETCH"}

# The clock a statement of a routine reads: the front end writes CURRENT
# DATE, TIME and TIMESTAMP as the top-level statement's clock, which stands
# still for a whole CALL. The host reads it when each SQL statement of the
# routine runs, every reference in one statement alike: the statement's
# references read this variable, set from the clock just before it.
STATEMENT_CLOCK_CALL = STATEMENT_CLOCK["TIMESTAMP"]
CLOCK = '"omb clock"'
CLOCK_READING = '%s := pg_catalog.clock_timestamp(); ' % CLOCK
# PREVIOUS VALUE FOR a sequence is its value of a previous statement: in a
# statement of a routine that also draws NEXT VALUE (of any sequence), the
# value before the statement, which a mark of the statement's start lets the
# server tell (sql/13-identity.sql); in any other, the sequence's current value.
STATEMENT_MARK = 'PERFORM sysibm.db2_statement_mark(); '

# The host's SQLSTATE of each of PostgreSQL's that the error table always
# words as another (SQL0811's 21000 for a SELECT INTO of several rows, P0003
# here): a handler for the host's state catches PostgreSQL's, and SQLSTATE
# read in a handler is the host's.
_TO_HOST = {}
for _row in ERRORS:
    if isinstance(_row[0], str) and isinstance(_row[2], str):
        _TO_HOST.setdefault(_row[0], set()).add(_row[2])
HOST_STATES = {pg: host.pop() for pg, host in sorted(_TO_HOST.items()) if len(host) == 1 and host != {pg}}
HANDLED_STATE = "(CASE SQLSTATE %s ELSE SQLSTATE END)" % " ".join(
    "WHEN '%s' THEN '%s'" % item for item in sorted(HOST_STATES.items()))


def host_state(variable):
    """A variable holding PostgreSQL's SQLSTATE given the host's."""
    return "%s := %s;" % (variable, HANDLED_STATE.replace("SQLSTATE", variable))


class SqlPlError(ValueError):
    """A statement with no translation here; `token` is where it was met
    (given: the word that names the form refused)."""
    token = "<END-OF-STATEMENT>"

    def __init__(self, reason, token=None):
        super().__init__(reason)
        self.named = token is not None
        if token is not None:
            self.token = token


class Reader:
    """The tokens of a body and the position in them."""

    def __init__(self, text):
        # A line comment becomes a bracketed one: a statement moved or joined
        # onto one line must not end inside it.
        self.t = [("comment", "/*%s*/" % tok[2:].replace("*/", "* /")) if kind == "comment" and tok.startswith("--")
                  else (kind, tok) for kind, tok in tokens(text)]
        self.i = 0
        # Whether the statement being read reads the clock (CLOCK), and draws
        # and reads a sequence's value both (STATEMENT_MARK).
        self.clock_read = False
        self.marked = False
        # Per enclosing FOR loop: its row variable and the names of its columns.
        self.loop_columns = []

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

    def written(self, k=0):
        """The k-th token from here as written (None at the end)."""
        j = self._sig(k)
        return None if j is None else self.t[j][1]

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

    def expr(self, stops, semicolon=True, reads=True):
        """Text up to (not including) a word of `stops` (or ';') outside
        parentheses and CASE expressions; with `reads`, its global variables
        read as at top level."""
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
            elif kind == "word" and up == "SQLSTATE" and getattr(self, "in_handler", 0) and not self._names_state():
                tok = HANDLED_STATE
            elif kind == "word" and self.loop_columns and not column_lists:
                tok = self._loop_column(tok)
            out.append(tok)
            self.i += 1
        text = "".join(out)
        if STATEMENT_CLOCK_CALL in text:
            text = text.replace(STATEMENT_CLOCK_CALL, CLOCK)
            self.clock_read = True
        if PREVIOUS_VALUE in text:
            if NEXT_VALUE in text:
                self.marked = True
            else:
                text = text.replace(PREVIOUS_VALUE + "(", "pg_catalog.currval(")
        return self.variable_reads(text) if reads else text

    def _names_state(self):
        """Whether the word SQLSTATE here names a state (SQLSTATE [VALUE]
        's'), not the variable."""
        after = self._near(1)
        return after is not None and (after == "VALUE" or after.startswith("'"))

    def variable_reads(self, text):
        """The text with its global variables (l.v) read as rewrite.variables reads them."""
        first = next((tok.upper() for _, kind, tok in scan(text) if kind not in ("ws", "comment")), None)
        if first in _OBJECT_STATEMENTS or not hasattr(self, "not_variables"):
            return text
        return variable_reads(text, self.not_variables) or text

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
        return (at is not None and self.t[at][0] == "word" and self.peek() not in STATEMENT_WORDS
                and self.peek(1) != ":")

    def semicolon(self):
        if self.peek() == ";":
            return self.take(";")
        return ";"

    def paren_body(self):
        """After an opening parenthesis: the text up to its closing one,
        which is taken too."""
        for n, _kind, tok, depth in outside(indexed(self.t, self.i), 1):
            if tok == ")" and depth == 0:
                body = "".join(t for _, t in self.t[self.i:n])
                self.i = n + 1
                return body
        raise SqlPlError("a parenthesis not closed")

    def plain(self):
        return self.expr(()) + self.semicolon()
