"""SQL PL's compound statements as PL/pgSQL blocks: BEGIN ... END, its
declarations (variables, cursors, conditions, handlers) and the SQLCODE and
SQLSTATE variables a routine declares (a part of the translator in
rewrite.sqlpl.translate)."""
from frontend.errors import ERRORS
from rewrite.sqlpl.read import CLOCK, HOST_STATES, SqlPlError
from values.types import pg_types

# The host's SQLCODE of each of PostgreSQL's SQLSTATEs the error table maps
# (its first row of the state); a condition the routine raises itself
# (SIGNAL) is SQL0438's.
_SQLCODES = {"02000": 100, "P0002": 100}
for _row in ERRORS:
    if isinstance(_row[0], str) and isinstance(_row[4], int):
        _SQLCODES.setdefault(_row[0], _row[4])
_SQLCODE_OF_STATE = "CASE SQLSTATE %s ELSE -438 END" % " ".join(
    "WHEN '%s' THEN %d" % (state, code) for state, code in sorted(_SQLCODES.items()))


def _prepared(name):
    """The variable that holds the text of prepared statement `name`, under a
    name no DB2 name is (a blank in it)."""
    return '"prepared %s"' % name.upper().replace('"', '')


# A block that an EXIT handler for NOT FOUND leaves gets a label of its own
# where it has none, under a name no DB2 label is (a blank in it).
_BLOCK_LABEL = '"omb block %d"'


class Blocks:
    def block(self, label):
        lead = self.take("BEGIN")
        if self.peek() == "NOT":
            self.take("NOT")
        if self.peek() == "ATOMIC":
            self.take("ATOMIC")
        declarations, exits, handlers = [], [], []
        not_found = None
        saved = dict(self.conditions), self.status
        target = label or None
        while self.peek() == "DECLARE":
            if self.peek(1) in ("SQLCODE", "SQLSTATE") and self.status is None:
                self.status = set()
            kind = self.declaration()
            if kind is None:
                continue
            what, text = kind
            if what == "var":
                declarations.append(text)
                continue
            first, conds, action = text
            if "NOT FOUND" in conds:
                if first != "CONTINUE" and target is None:
                    self.block_labels += 1
                    target = _BLOCK_LABEL % self.block_labels
                # The block's own handler for NOT FOUND, not one around it.
                not_found = [action] if first == "CONTINUE" else [action, "EXIT %s;" % target]
                conds = [c for c in conds if c != "NOT FOUND"]
            if not conds:
                continue
            if first == "CONTINUE":
                handlers += [("continue", c, action) for c in conds]
            else:
                exits.append("WHEN %s THEN %s%s" % (" OR ".join(conds), self.status_of_condition(), action))
                handlers += [("exit", c, None) for c in conds]
        self.not_found.append(not_found if not_found is not None else self.not_found[-1] if self.not_found else [])
        # The host activates the handler for a condition's own SQLSTATE
        # before one for a whole class, in the innermost block that has one.
        self.handler_scopes.append(sorted(handlers, key=lambda h: h[1] in ("OTHERS", "SQLWARNING")))
        try:
            body = self.statements({"END"})
        finally:
            self.handler_scopes.pop()
            self.not_found.pop()
        self.conditions, self.status = saved
        end = self.take("END")
        if self.end_label():
            end += self.take()
        elif target:
            end += " " + target
        out = ("<<%s>> " % target if target else "") + lead[:-5]
        if declarations:
            out += "DECLARE " + " ".join(declarations) + " "
        out += "BEGIN" + body
        if exits:
            out += " EXCEPTION " + " ".join(exits) + " "
        return out + end + self.semicolon()

    def continuing(self):
        """Whether a CONTINUE handler for an exception reaches the statement
        being read."""
        return any(kind == "continue" for scope in self.handler_scopes for kind, _c, _a in scope)

    def protect(self, statement, on_error=""):
        """A statement in the reach of CONTINUE handlers: when it fails with
        a condition one handles, its work is undone (as a failed statement's
        is), the handler's action runs and the statement after it follows.
        A condition that an EXIT handler of a nearer block takes goes on to
        that block. `on_error` follows the action."""
        whens, continues = [], False
        for scope in reversed(self.handler_scopes):
            for kind, cond, action in scope:
                if kind == "continue":
                    continues = True
                    whens.append("WHEN %s THEN %s%s %s" % (cond, self.status_of_condition(), action, on_error))
                else:
                    whens.append("WHEN %s THEN RAISE;" % cond)
        if not continues:
            return statement
        while whens[-1].endswith("THEN RAISE;"):
            whens.pop()
        return " BEGIN %s EXCEPTION %s END;" % (statement.strip(), " ".join(whens))

    def declaration(self):
        self.take("DECLARE")
        first, second = self.peek(), self.peek(1)
        if first in ("CONTINUE", "EXIT", "UNDO") and second == "HANDLER":
            return self.handler(first)
        self.global_temporary()
        name = self.take().strip()
        if self.peek() == "CONDITION":
            self.take("CONDITION")
            self.take("FOR")
            self.condition_state(name)
            self.semicolon()
            return None
        if self.peek() in ("CURSOR", "INSENSITIVE", "SENSITIVE", "ASENSITIVE", "SCROLL", "NO"):
            return self.cursor(name)
        names = [name]
        while self.peek() == ",":
            self.take(",")
            names.append(self.take().strip())
        if self.status is not None:
            self.status |= {n.upper() for n in names if n.upper() in ("SQLCODE", "SQLSTATE")}
        kind = self.expr(("DEFAULT",), reads=False)
        default = ""
        if self.peek() == "DEFAULT":
            self.take("DEFAULT")
            # A default is read as its block starts, before any statement.
            read = self.clock_read
            default = " := " + self.expr(()).strip().replace(CLOCK, "pg_catalog.clock_timestamp()")
            self.clock_read = read
        self.semicolon()
        return "var", " ".join("%s %s%s;" % (n, pg_types(kind.strip()), default) for n in names)

    def cursor(self, name):
        while self.peek() != "CURSOR":
            self.take()
        self.take("CURSOR")
        before = None
        self.cursors.add(name.upper())
        while self.peek() in ("WITH", "WITHOUT", "HOLD", "RETURN", "TO", "CALLER", "CLIENT"):
            if self.peek() == "RETURN" and before != "WITHOUT":
                # Returned to the client as a result set when left open (frontend.resultsets).
                self.returned.add(name.upper())
            if self.peek() == "CLIENT" and before == "TO":
                self.to_client.add(name.upper())
            before = self.peek()
            self.take()
        self.take("FOR")
        # The query reads the clock when it is opened (open_).
        read = self.clock_read
        query = self.expr(())
        self.clock_read = read
        self.semicolon()
        if query.strip().upper() in self.prepared:
            # A cursor over a prepared statement: opened FOR EXECUTE of its text.
            self.dynamic_cursors[name.upper()] = _prepared(query.strip())
            return "var", "%s pg_catalog.refcursor;" % name
        # Opened FOR its query at OPEN, the variable null until then: each
        # call opens its cursor under a portal name of its own, so that a
        # caller's cursor of the same name, or this routine's from an earlier
        # call in the unit of work, is another cursor (PostgreSQL would name
        # the portal after the variable).
        self.static_cursors[name.upper()] = query
        return "var", "%s pg_catalog.refcursor;" % name

    def handler(self, first):
        word = self.written()
        self.take()
        self.take("HANDLER")
        self.take("FOR")
        conds = []
        while True:
            conds.append(self.condition())
            if self.peek() != ",":
                break
            self.take(",")
        if "SQLWARNING" in conds:
            raise SqlPlError("a handler for SQLWARNING is not taken here: PostgreSQL raises no warning as a condition, "
                             "so it would never run", word)
        # The action of a handler for an exception runs where the condition
        # is caught (PL/pgSQL's exception clause), where RESIGNAL and GET
        # DIAGNOSTICS EXCEPTION reach it; one for NOT FOUND runs after the
        # statement that found no row. Either is translated in the blocks
        # around its own, whose handlers take what it raises, as on the host.
        caught = "NOT FOUND" not in conds
        if caught:
            self.in_handler += 1
        try:
            action = self.statement().strip()
        finally:
            if caught:
                self.in_handler -= 1
        return "handler", (first, conds, action)

    def condition_state(self, name):
        self.conditions[name.upper()] = self.sqlstate()

    def sqlstate(self):
        """SQLSTATE [VALUE] 's': the string as written."""
        self.take("SQLSTATE")
        if self.peek() == "VALUE":
            self.take("VALUE")
        return self.take().strip()

    def named_state(self, what):
        """SQLSTATE [VALUE] 's' or the name of a declared condition: its
        state; what says where an unknown name was met."""
        if self.peek() == "SQLSTATE":
            return self.sqlstate()
        name = self.take().strip().upper()
        if name not in self.conditions:
            raise SqlPlError("%s an unknown condition %s" % (what, name))
        return self.conditions[name]

    def condition(self):
        """A handler's condition: OTHERS, SQLWARNING, NOT FOUND (also
        SQLSTATE '02000', which it is) or SQLSTATE 's'."""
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
        state = self.named_state("a handler for")
        if state == "'02000'":
            return "NOT FOUND"
        # PostgreSQL's own SQLSTATEs that the host words as this one.
        return " OR ".join(["SQLSTATE " + state] + ["SQLSTATE '%s'" % pg for pg, host in sorted(HOST_STATES.items())
                                                     if "'%s'" % host == state])

    def global_temporary(self):
        """DECLARE GLOBAL TEMPORARY TABLE, here after its DECLARE, refused."""
        at = self._sig(1) if self.peek() == "DECLARE" else self._sig()
        if self.peek(1 if self.peek() == "DECLARE" else 0) == "GLOBAL":
            raise SqlPlError("DECLARE GLOBAL TEMPORARY TABLE is not taken in a routine by this host: declare the "
                             "table as a statement of its own before the CALL", self.t[at][1])

    def misplaced_declare(self):
        self.global_temporary()
        raise SqlPlError("DECLARE after the first statement of a block is not taken here")

    # --- SQLCODE and SQLSTATE ------------------------------------------------
    def _status(self, code, state):
        out = "sqlcode := %s; " % code if "SQLCODE" in self.status else ""
        # In a handler's action SQLSTATE is PostgreSQL's own of the condition
        # handled, which the host's SQLSTATE is there too.
        if "SQLSTATE" in self.status and not self.in_handler:
            out += "sqlstate := %s; " % state
        return out

    def status_after(self, found):
        """What keeps the routine's SQLCODE and SQLSTATE after a statement:
        0 and '00000', or after a statement that reads or changes rows, 100
        and '02000' when it found none."""
        if not self.status:
            return ""
        if not found:
            return " " + self._status("0", "'00000'")
        return " IF FOUND THEN %sELSE %sEND IF;" % (self._status("0", "'00000'"), self._status("100", "'02000'"))

    def status_of_condition(self):
        """At the start of an EXIT or UNDO handler: the SQLCODE of the
        condition handled."""
        if not self.status or "SQLCODE" not in self.status:
            return ""
        return "sqlcode := %s; " % _SQLCODE_OF_STATE
