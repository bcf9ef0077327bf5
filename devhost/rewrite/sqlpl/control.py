"""SQL PL's control statements as PL/pgSQL: IF, CASE, WHILE, LOOP, REPEAT,
FOR, LEAVE and ITERATE (a part of the translator in rewrite.sqlpl.translate)."""
from rewrite.sqlpl.read import CLOCK, CLOCK_READING
from rewrite.text import indexed, outside, tokens

# Where CONTINUE handlers reach a condition of IF, CASE, WHILE or REPEAT:
# its value, or NULL where evaluating it failed and a handler ran (then the
# statement after the whole IF, CASE or loop follows, as on the host).
TEST = '"omb test"'
# What a CASE without ELSE that no WHEN matches raises: PostgreSQL's own
# CASE statement's error, as a CASE statement of the host's raises 20000.
_NO_CASE = "CASE WHEN false THEN NULL; END CASE;"


def _labelled(label, loop):
    return ("<<%s>> " % label if label else "") + loop


class Control:
    def if_(self):
        if self.continuing():
            return self.protected_choice("IF")
        out = [self.take("IF"), self.when_condition(), self.take("THEN")]
        while True:
            out.append(self.statements({"ELSEIF", "ELSIF", "ELSE", "END"}))
            word = self.peek()
            if word in ("ELSEIF", "ELSIF"):
                out += [self.take(word), self.when_condition(), self.take("THEN")]
            elif word == "ELSE":
                out.append(self.take("ELSE"))
            else:
                out += [self.take("END"), self.take("IF"), self.semicolon()]
                return "".join(out)

    def case(self):
        if self.continuing():
            return self.protected_choice("CASE")
        out = [self.take("CASE"), self.expr(("WHEN",))]
        while True:
            word = self.peek()
            if word == "WHEN":
                out += [self.take("WHEN"), self.when_condition(), self.take("THEN"),
                        self.statements({"WHEN", "ELSE", "END"})]
            elif word == "ELSE":
                out += [self.take("ELSE"), self.statements({"END"})]
            else:
                out += [self.take("END"), self.take("CASE"), self.semicolon()]
                return "".join(out)

    def when_condition(self):
        """An expression up to THEN, in parentheses: PL/pgSQL reads IF's and
        WHEN's up to the first THEN, a CASE expression's inside it too."""
        return " (%s) " % self.expr(("THEN",)).strip()

    def test(self, condition):
        """A condition's value into TEST, NULL where it failed and a
        CONTINUE handler ran."""
        return self.protect("%s := coalesce((%s), false);" % (TEST, condition.strip()), "%s := NULL;" % TEST)

    def protected_choice(self, kind):
        """IF or CASE where CONTINUE handlers reach its conditions: each
        condition tested in turn, in the order the statement gives them
        (a simple CASE's operand compared with each WHEN's value)."""
        self.take(kind)
        operand = self.expr(("WHEN",)).strip() if kind == "CASE" else None
        stops = {"ELSEIF", "ELSIF", "ELSE", "END"} if kind == "IF" else {"WHEN", "ELSE", "END"}
        branches, otherwise = [], None
        while True:
            word = self.peek()
            if kind == "IF" and not branches or word in ("ELSEIF", "ELSIF", "WHEN"):
                if branches or kind == "CASE":
                    self.take(word)
                condition = self.expr(("THEN",))
                if operand:
                    condition = "(%s) = (%s)" % (operand, condition.strip())
                self.take("THEN")
                branches.append((condition, self.statements(stops)))
            elif word == "ELSE":
                self.take("ELSE")
                otherwise = self.statements({"END"})
            else:
                self.take("END")
                self.take(kind)
                self.semicolon()
                break
        if otherwise is None:
            otherwise = self.protect(_NO_CASE) if kind == "CASE" else ""
        out = otherwise
        for condition, body in reversed(branches):
            out = "%s IF %s THEN %s ELSIF %s IS NOT NULL THEN %s END IF;" % (self.test(condition), TEST, body, TEST, out)
        return out

    def end_loop(self, kind, label):
        out = self.take("END") + self.take(kind)
        if self.end_label():
            out = out[:-len(kind)] + "LOOP" + self.take()
        else:
            out = out[:-len(kind)] + "LOOP" + (" " + label if label else "")
        return out + self.semicolon()

    def while_(self, label):
        lead = self.take("WHILE")
        condition = self.expr(("DO", "LOOP"))
        # WHILE c LOOP is PL/pgSQL's own form, ended by END LOOP.
        kind = "LOOP" if self.peek() == "LOOP" else "WHILE"
        self.take(kind if kind == "LOOP" else "DO")
        body = self.statements({"END"})
        end = self.end_loop(kind, label)
        if self.continuing() or CLOCK in condition:
            # The condition tested at each turn where it must read the clock
            # anew or a CONTINUE handler may take its failure.
            self.clock_read = False
            read = CLOCK_READING if CLOCK in condition else ""
            return _labelled(label, "%sLOOP %s%s EXIT WHEN %s IS NOT TRUE;%s %s" % (
                lead[:-5], read, self.test(condition), TEST, body, end))
        return _labelled(label, lead + condition + " LOOP" + body + end)

    def loop(self, label):
        return _labelled(label, "".join([self.take("LOOP"), self.statements({"END"}), self.end_loop("LOOP", label)]))

    def repeat(self, label):
        lead = self.take("REPEAT")
        body = self.statements({"UNTIL"})
        self.take("UNTIL")
        cond = self.expr(("END",))
        exit_ = " EXIT WHEN " + cond.strip() + "; "
        if self.continuing() or CLOCK in cond:
            self.clock_read = False
            exit_ = " %s%s EXIT WHEN %s IS NOT FALSE; " % (CLOCK_READING if CLOCK in cond else "", self.test(cond), TEST)
        return _labelled(label, lead[:-6] + "LOOP" + body + exit_ + self.end_loop("REPEAT", label))

    def for_(self, label):
        lead = self.take("FOR")
        var = self.take()
        if self.peek() == "IN":  # PL/pgSQL's own FOR ... IN ... LOOP
            query = self.take("IN") + self.expr(("LOOP",))
            self.take("LOOP")
            return _labelled(label, lead + var + query + " LOOP" + self.statements({"END"})
                             + self.end_loop("LOOP", label))
        self.take("AS")
        cursor = None
        if self.peek(1) == "CURSOR":
            cursor = self.take().strip()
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
        end = self.end_loop("FOR", label)
        if cursor:
            # A loop over its named cursor, so that WHERE CURRENT OF the
            # cursor reaches the row the loop is on.
            loop = lead + var + " IN " + cursor + " LOOP" + body + end
            # Null before the loop: the loop's portal gets a name of its own,
            # not the variable's, which a caller's cursor may hold.
            return "DECLARE %s CURSOR FOR%s; BEGIN %s := NULL; %s END;" % (cursor, query, cursor,
                                                                         _labelled(label, loop))
        loop = lead + var + " IN" + query + " LOOP" + body + end
        # PL/pgSQL's loop over rows wants its row variable declared.
        return "DECLARE %s RECORD; BEGIN %s END;" % (var.strip(), _labelled(label, loop))

    def leave(self):
        word = self.peek()
        lead = self.take(word)
        target = self.take()
        return lead[:-len(word)] + ("EXIT" if word == "LEAVE" else "CONTINUE") + target + self.semicolon()


_NOT_NAMES = {"END", "NULL", "TRUE", "FALSE", "DISTINCT", "ALL"}


def _select_names(query):
    """The result column names of a query's select list (upper case), as a
    FOR loop takes them: a name, a qualified name's last part, an alias. A
    column without a name (an expression) or * gives none."""
    toks = [(k, t) for k, t in tokens(query) if k not in ("ws", "comment")]
    start = next((n + 1 for n, kind, tok, depth in outside(indexed(toks))
                  if depth == 0 and kind == "word" and tok.upper() == "SELECT"), None)
    if start is None:
        return set()
    items, item = [], []
    for _n, kind, tok, depth in outside(indexed(toks, start)):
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
