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
  CALL, RETURN, GET DIAGNOSTICS, OPEN, FETCH, CLOSE and SQL statements    as they are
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
    """A statement with no translation here; `token` is where it was met."""
    token = "<END-OF-STATEMENT>"


_ENDS = {"IF", "WHILE", "REPEAT", "LOOP", "FOR", "CASE"}
_NOT_ASSIGNMENTS = {"SCHEMA", "CURRENT", "PATH", "TRANSACTION", "OPTION", "SESSION", "ENCRYPTION", "CONNECTION",
                    "SQLID", "CURRENT_SCHEMA", "CURRENT_PATH", "SEARCH_PATH"}


class _Translator:
    def __init__(self, text):
        # A line comment becomes a bracketed one: a statement moved or joined
        # onto one line must not end inside it.
        self.t = [("comment", "/*%s*/" % tok[2:].replace("*/", "* /")) if kind == "comment" and tok.startswith("--")
                  else (kind, tok) for kind, tok in tokens(text)]
        self.i = 0
        # Per enclosing block: its CONTINUE HANDLER FOR NOT FOUND statements.
        self.not_found = []
        self.conditions = {}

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
        while self.i < len(self.t):
            kind, tok = self.t[self.i]
            up = tok.upper() if kind == "word" else tok
            if depth == 0 and cases == 0 and ((kind == "word" and up in stops) or (semicolon and up == ";")):
                break
            if up == "(":
                depth += 1
            elif up == ")":
                depth -= 1
            elif kind == "word" and up == "CASE":
                cases += 1
            elif kind == "word" and up == "END" and cases:
                cases -= 1
            out.append(tok)
            self.i += 1
        return "".join(out)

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
                   "DECLARE": self.misplaced_declare}.get(first)
        text = handler() if handler else self.plain()
        if first in ("FETCH", "SELECT", "VALUES") and self.not_found and self.not_found[-1]:
            if first != "SELECT" or re.search(r"\bINTO\b", text, re.I):
                text += " IF NOT FOUND THEN %s END IF;" % " ".join(self.not_found[-1])
        return text

    def plain(self):
        return self.expr(()) + self.semicolon()

    def misplaced_declare(self):
        raise SqlPlError("DECLARE after the first statement of a block is not taken here")

    def set_(self):
        if self.peek(1) in _NOT_ASSIGNMENTS:
            return self.plain()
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
        loop = lead + var + " IN" + query + " LOOP" + self.statements({"END"}) + self.end_loop("FOR", label)
        # PL/pgSQL's loop over rows wants its row variable declared.
        return "DECLARE %s RECORD; BEGIN %s END;" % (var.strip(), _labelled(label, loop))

    def leave(self):
        word = self.peek()
        lead = self.take(word)
        target = self.take()
        return lead[:-len(word)] + ("EXIT" if word == "LEAVE" else "CONTINUE") + target + self.semicolon()

    def signal(self):
        lead = self.take("SIGNAL")
        if self.peek() == "SQLSTATE":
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
        return lead[:-6] + "RAISE EXCEPTION USING " + using + ";"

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
            action = self.statement().strip()
            if first == "CONTINUE":
                return "not_found", action
            return "exit", "WHEN %s THEN %s" % (" OR ".join(conds), action)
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


def _labelled(label, loop):
    return ("<<%s>> " % label if label else "") + loop


# Words that start a statement, so never a label after END.
_STATEMENT_WORDS = {"SET", "IF", "CASE", "WHILE", "REPEAT", "LOOP", "FOR", "LEAVE", "ITERATE", "SIGNAL", "VALUES",
                    "CALL", "RETURN", "SELECT", "INSERT", "UPDATE", "DELETE", "OPEN", "FETCH", "CLOSE", "GET",
                    "BEGIN", "DECLARE", "END", "ELSE", "ELSEIF", "WHEN", "UNTIL", "EXECUTE", "PREPARE", "MERGE"}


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


# The words a body starts with that make it SQL PL (else it is one SQL statement).
_PL_START = {"BEGIN", "SET", "IF", "CASE", "WHILE", "REPEAT", "LOOP", "FOR", "SIGNAL", "LEAVE", "ITERATE"}


def is_sql_pl(text):
    t = _Translator(text)
    first = t.peek()
    return first in _PL_START or (first is not None and t.t[t._sig()][0] == "word" and t.peek(1) == ":")


def pl_statements(text):
    """SQL PL statements as PL/pgSQL statements; SqlPlError where a statement
    has no translation here."""
    t = _Translator(text)
    try:
        out = t.statements(set())
        if t.i < len(t.t):
            raise SqlPlError("%s was not expected" % t.t[t.i][1])
    except SqlPlError as e:
        at = t._sig()
        if at is not None:
            e.token = t.t[at][1]
        raise
    return out


def pl_body(text):
    """A routine's SQL PL body as a PL/pgSQL block."""
    return "BEGIN\n" + pl_statements(text) + "\nEND"
