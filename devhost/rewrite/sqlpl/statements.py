"""SQL PL's simple statements as PL/pgSQL: SET, VALUES INTO, SELECT INTO,
SIGNAL, RESIGNAL, GET DIAGNOSTICS, EXECUTE, PREPARE, OPEN, RETURN, PIPE,
CALL, COMMIT and ROLLBACK (a part of the translator in rewrite.sqlpl.translate)."""
import re

from rewrite.sqlpl.blocks import _prepared
from rewrite.sqlpl.fitting import RESULT as FITTED_RESULT
from rewrite.ddl import SET_SCHEMA_HEAD, merge_signals
from frontend.resultsets import HANDED, nested_call, record_open, set_result_sets
from rewrite.sqlpl.read import CLOCK, SqlPlError, host_state
from rewrite.text import close_paren, outside, scan, split_top, tokens
from rewrite.variables import assign_variable, is_variable_target
from values.expressions import call_constants

# SET of a special register PL/pgSQL runs (SET TRANSACTION ISOLATION LEVEL
# reaches here as SET SESSION CHARACTERISTICS; SET SCHEMA as a SELECT, below).
_SET_STATEMENTS = {"SCHEMA", "TRANSACTION", "SESSION", "SEARCH_PATH"}
# SET of a special register or another SET statement this host does not take
# in a routine, and why where a reason says more than its name.
_SET_REFUSED = {
    "CURRENT": None, "PATH": None, "OPTION": None, "ENCRYPTION": None, "CONNECTION": None, "SQLID": None,
    "CURRENT_SCHEMA": None, "CURRENT_PATH": None,
}
# GET DIAGNOSTICS EXCEPTION 1 items PostgreSQL keeps for a condition.
_CONDITION_ITEMS = {"MESSAGE_TEXT", "RETURNED_SQLSTATE", "CONSTRAINT_NAME", "COLUMN_NAME", "TABLE_NAME",
                    "SCHEMA_NAME"}
# A procedure's return status, kept for its caller's GET DIAGNOSTICS: a
# setting it hands back (frontend.resultsets.HANDED).
RETURN_STATUS = HANDED + "return_status"
# The portals of the cursors a routine opened and does not return, closed when
# it returns as the host closes them (a name no DB2 variable can have).
OPENED_CURSORS = '"omb cursors"'
# A routine's identity level (the caller's IDENTITY_VAL_LOCAL, kept by
# sysibm.db2_identity_enter to give back on return), and where a function
# that runs at one keeps its result while it leaves it.
IDENTITY_LEVEL = '"omb identity level"'
IDENTITY_RESULT = '"omb identity result"'
# A SELECT INTO that finds several rows fails on the host (SQL0811, SQLSTATE
# 21000) where PL/pgSQL takes the first. PL/pgSQL checks the rows of an INTO
# while its setting plpgsql.extra_errors names too_many_rows (P0003, which the
# error table words as SQL0811): set for the statement alone, so that no
# function of the stand-in's that the routine reaches runs with it. Set by
# assignments, which leave FOUND and ROW_COUNT as the SELECT left them; a
# failure undoes the setting with the work (a handler's block, or the whole).
ONE_ROW = '"omb one row"'
_ONE_ROW_ON = "%s := pg_catalog.set_config('plpgsql.extra_errors', 'too_many_rows', true);" % ONE_ROW
_ONE_ROW_OFF = "%s := pg_catalog.set_config('plpgsql.extra_errors', 'none', true);" % ONE_ROW


def one_row(select):
    """A SELECT ... INTO that fails where it finds more than one row."""
    return " %s %s %s" % (_ONE_ROW_ON, select.strip(), _ONE_ROW_OFF)



def _unwrap(text):
    """The inside of a text that is one parenthesized group, else None."""
    text = text.strip()
    if not text.startswith("("):
        return None
    close = close_paren(text, 0)
    return text[1:-1] if close >= 0 and not text[close + 1:].strip() else None


def _assignments(text):
    """The assignments of SET v = e, w = f: the text split at its commas
    outside parentheses and brackets (SET A = ARRAY[1, 2, 3] is one)."""
    parts, start, brackets = [], 0, 0
    for pos, _kind, tok, depth in outside(scan(text), 0):
        if tok == "[":
            brackets += 1
        elif tok == "]":
            brackets -= 1
        elif tok == "," and depth == 0 and brackets == 0:
            parts.append(text[start:pos])
            start = pos + 1
    parts.append(text[start:])
    return parts


def _has_into(text):
    return any(kind == "word" and tok.upper() == "INTO" for kind, tok in tokens(text))


def _select_into(query, targets):
    """SELECT a, b FROM ... as SELECT a, b INTO t1, t2 FROM ..."""
    m = re.search(r"\bFROM\b", query, re.I)
    into = " INTO " + ", ".join(t.strip() for t in targets) + " "
    if not m:
        return query.strip() + into + ";"
    return query[:m.start()].strip() + into + query[m.start():].strip() + ";"


class Statements:
    def set_(self):
        word = self.written(1)
        if self.peek(1) in _SET_STATEMENTS:
            return self.plain()
        if self.peek(1) == "RESULT" and self.peek(2) == "SETS":
            if self.kind != "procedure":
                raise SqlPlError("SET RESULT SETS is taken only in a procedure", word)
            return set_result_sets(self)
        if self.peek(1) in _SET_REFUSED:
            raise SqlPlError(_SET_REFUSED[self.peek(1)] or "SET %s is not taken in a routine by this host"
                             % word.upper(), word)
        lead = self.take("SET")
        if self.peek() == "(":
            self.take("(")
            targets = split_top(self.paren_body())
            self.take("=")
            self.trivia()
            self.take("(")
            inner = self.variable_reads(self.paren_body())
            self.semicolon()
            if re.match(r"\s*(?:SELECT|WITH|VALUES)\b", inner, re.I):
                return lead[:-3] + self.select_into(inner, targets)
            values = split_top(inner)
            if len(values) != len(targets):
                raise SqlPlError("SET of %d targets to %d values" % (len(targets), len(values)))
            return lead[:-3] + " ".join(self.assignment(t, v) for t, v in zip(targets, values))
        parts = _assignments(self.expr((), reads=False))
        self.semicolon()
        out = []
        for part in parts:
            m = re.match(r"\s*([^=]+?)\s*=(?!=)(.*)$", part, re.S)
            if not m:
                raise SqlPlError("SET without =", word)
            out.append(self.assignment(m.group(1), self.variable_reads(m.group(2))))
        return lead[:-3] + " ".join(out)

    def assignment(self, target, value):
        """target := value, or the assignment of a global variable (l.v) as at top level."""
        if is_variable_target(target, self.not_variables):
            return "PERFORM %s;" % assign_variable(target, value)
        return "%s := %s;" % (target.strip(), value.strip())

    def select_into(self, query, targets):
        """SET (targets) = (query): the routine's variables INTO, the global
        variables assigned from the row's columns."""
        if not any(is_variable_target(t, self.not_variables) for t in targets):
            return one_row(_select_into(query, targets))
        columns = ["c%d" % n for n in range(1, len(targets) + 1)]
        values = ", ".join(["row_values.%s" % c for t, c in zip(targets, columns)
                            if not is_variable_target(t, self.not_variables)]
                           + [assign_variable(t, "row_values." + c) for t, c in zip(targets, columns)
                              if is_variable_target(t, self.not_variables)])
        locals_ = [t.strip() for t in targets if not is_variable_target(t, self.not_variables)]
        into = " INTO " + ", ".join(locals_) if locals_ else ""
        verb = "SELECT" if locals_ else "PERFORM"
        return "%s %s%s FROM (%s) AS row_values(%s) LIMIT 1;" % (verb, values, into, query, ", ".join(columns))

    def values(self):
        """VALUES e INTO v as SELECT e INTO v; VALUES (e, f) INTO v, w as
        SELECT e, f INTO v, w (the row's values, not a row)."""
        word = self.written()
        lead = self.take("VALUES")
        row = self.expr(("INTO",))
        if self.peek() != "INTO":
            raise SqlPlError("VALUES without INTO is not taken in a routine: its row goes nowhere", word)
        rest = self.variable_into(self.plain())
        inside = _unwrap(row)
        if inside is not None:
            row = " " + inside + " "
        return lead[:-6] + "SELECT" + row + rest

    def select(self):
        """SELECT ... INTO as it is; a query without INTO has nowhere to put
        its rows in a routine (the host takes it only in a cursor)."""
        word = self.written()
        text = self.plain()
        if text.lstrip().startswith(SET_SCHEMA_HEAD):
            # SET SCHEMA, as the rewrite gave it: the routine's own path.
            return "PERFORM" + text.lstrip()[len("SELECT"):]
        if not _has_into(text):
            raise SqlPlError("%s without INTO is not taken in a routine: its rows go nowhere (a cursor returns "
                             "them)" % word.upper(), word)
        return one_row(self.variable_into(text))

    def data_change(self):
        text = self.plain()
        if re.match(r"\s*MERGE\b", text, re.I):
            return merge_signals(text)
        return self.variable_into(text) if re.match(r"\s*FETCH\b", text, re.I) else text

    def variable_into(self, text):
        """Global variables among the INTO targets of SELECT, VALUES or FETCH:
        each read into a text variable of the routine, then assigned as SET
        assigns it where a row was found (without a row a target keeps its
        value, as on the host)."""
        m = re.search(r"\bINTO\b(.*?)(?=\bFROM\b|;?\s*$)", text, re.I | re.S)
        targets, assigned = [], []
        for target in split_top(m.group(1)) if m else []:
            name = re.sub(r"\(\s*global_variable\s*=>\s*'get'\s*\)", "", target).strip()
            if is_variable_target(name, self.not_variables):
                held = '"into %s"' % re.sub(r"\s+", "", name).upper().replace('"', "")
                if "%s pg_catalog.text;" % held not in self.declarations:
                    self.declarations.append("%s pg_catalog.text;" % held)
                assigned.append("PERFORM %s;" % assign_variable(name, held))
                target = " %s " % held
            targets.append(target)
        if not assigned:
            return text
        return (text[:m.start(1)] + ",".join(targets) + text[m.end(1):]
                + " IF FOUND THEN %s END IF;" % " ".join(assigned))

    def signal(self):
        lead = self.take("SIGNAL")
        return lead[:-6] + self.raise_condition(required=True)

    def raise_condition(self, required):
        """SQLSTATE 's' | a condition name, then SET MESSAGE_TEXT = e, as
        RAISE EXCEPTION; without a condition (RESIGNAL SET ...) the one
        being handled."""
        if not required and self.peek() in ("SET", ";", None, "END"):
            state = "SQLSTATE"
        else:
            state = self.named_state("SIGNAL of")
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
        word = self.written()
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
            return lead[:-3] + self.condition_diagnostics()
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

    def condition_diagnostics(self):
        """GET DIAGNOSTICS EXCEPTION|CONDITION 1 v = item, ... in a handler."""
        word = self.written()
        if not self.in_handler:
            raise SqlPlError("GET DIAGNOSTICS %s outside the action of an EXIT or UNDO handler is not taken "
                             "by this host" % word.upper(), word)
        self.take()
        number = self.take().strip()
        if number != "1":
            raise SqlPlError("GET DIAGNOSTICS %s %s is not taken: this host keeps one condition"
                             % (word.upper(), number), number)
        items, states = [], ""
        for target, item in self.diagnostics_items():
            if item.upper() == "RETURNED_SQLSTATE":
                # The host's SQLSTATE of the condition, where PostgreSQL's differs.
                states += " " + host_state(target)
            if item.upper() not in _CONDITION_ITEMS:
                raise SqlPlError("GET DIAGNOSTICS %s 1 item %s is not taken by this host (it keeps %s)"
                                 % (word.upper(), item.upper(), ", ".join(sorted(_CONDITION_ITEMS))), item)
            items.append("%s = %s" % (target, item.upper()))
        return "GET STACKED DIAGNOSTICS " + ", ".join(items) + ";" + states

    def diagnostics_items(self):
        """target = item, ... up to the statement's end, as (target, item)."""
        out = []
        for part in split_top(self.expr(())):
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
            word = self.written() or "<END-OF-STATEMENT>"
            raise SqlPlError("PREPARE %s %s is not taken by this host (it takes PREPARE s FROM text)"
                             % (name, word.upper()), word)
        self.take("FROM")
        text = self.expr(()).strip()
        declaration = "%s pg_catalog.text;" % _prepared(name)
        if declaration not in self.declarations:
            self.declarations.append(declaration)
        # The host's parameter markers (?) are PostgreSQL's $1, $2, ... to EXECUTE ... USING.
        return lead[:-7] + "%s := qsys.sqlpl_markers(%s)%s" % (_prepared(name), text, self.semicolon())

    def open_(self):
        name = self.peek(1)
        returned = (record_open(self.written(1), name in self.to_client) if name in self.returned
                    else "" if name in self.set_returned else self.opened(self.written(1)))
        if name in self.static_cursors:
            self.clock_read = self.clock_read or CLOCK in self.static_cursors[name]
            lead = self.take("OPEN")
            cursor = self.take()
            return lead + cursor + " FOR" + self.static_cursors[name] + self.semicolon() + returned
        if name not in self.dynamic_cursors:
            return self.plain() + returned
        lead = self.take("OPEN")
        cursor = self.take()
        return (lead + cursor + " FOR EXECUTE " + self.dynamic_cursors[name] + self.expr(()) + self.semicolon()
                + returned)

    def opened(self, cursor):
        """After OPEN of a cursor the routine does not return: its portal
        noted, for the routine's end to close it (CLOSE_CURSORS)."""
        if not self.closes:
            return ""
        return (' IF NOT %s::pg_catalog.text = ANY (%s) THEN %s := array_append(%s, %s::pg_catalog.text); END IF;'
                % (cursor, OPENED_CURSORS, OPENED_CURSORS, OPENED_CURSORS, cursor))

    def closing(self):
        """Before the routine returns: its cursors that are not returned
        closed, and its identity level left."""
        out = " PERFORM qsys.sqlpl_close(%s);" % OPENED_CURSORS if self.closes else ""
        out += self.fitting.leaving()
        if self.identity:
            out += " PERFORM sysibm.db2_identity_leave(%s);" % IDENTITY_LEVEL
        return out

    def return_(self):
        if self.table_columns is not None:
            return self.return_rows()
        fitted = self.kind == "function" and self.fitting.result is not None
        if self.kind != "procedure" and not (self.kind == "function" and (self.identity or fitted)):
            return self.closing() + self.plain()
        if self.kind == "function":
            lead = self.take("RETURN")
            value = self.expr(()).strip()
            self.semicolon()
            if fitted:
                # The result assigned to its declared type, computed before the
                # routine's level is left.
                return lead[:-6] + "%s := (%s);%s RETURN %s;" % (FITTED_RESULT, value, self.closing(), FITTED_RESULT)
            if not self.identity:
                return lead + " " + value + ";"
            # The result is the value at the function's own level (RETURN
            # IDENTITY_VAL_LOCAL()): computed before the level is left.
            return (lead[:-6] + "SELECT %s AS v INTO %s;%s RETURN %s.v;"
                    % (value, IDENTITY_RESULT, self.closing(), IDENTITY_RESULT))
        lead = self.take("RETURN")
        value = self.expr(()).strip()
        self.semicolon()
        # A procedure returns no value to PostgreSQL: its status is kept for the
        # caller, NULL as 0 as on the host.
        status = "coalesce((%s)::integer, 0)::pg_catalog.text" % value if value else "'0'"
        return (lead[:-6] + "PERFORM set_config('%s', %s, false);%s RETURN;"
                % (RETURN_STATUS, status, self.closing()))

    def return_rows(self):
        """RETURN of a table function: RETURN query (its rows, then the end),
        or RETURN alone (the rows piped so far)."""
        lead = self.take("RETURN")
        query = self.expr(()).strip()
        self.semicolon()
        if not query:
            return lead[:-6] + self.closing() + " RETURN;"
        if self.table_types:
            # Each column assigned to its result column's type, as the host
            # assigns it (PostgreSQL's RETURN QUERY wants the types exact).
            query = "SELECT %s FROM (%s) AS \"omb rows\"(%s)" % (
                ", ".join('"omb rows"."omb %d"::%s' % (k, t) for k, t in enumerate(self.table_types, 1)), query,
                ", ".join('"omb %d"' % k for k in range(1, len(self.table_types) + 1)))
        return lead + " QUERY " + query + ";" + self.closing() + " RETURN;"

    def pipe(self):
        """PIPE (e, f) / PIPE e in a table function: one row of its result."""
        word = self.written()
        if self.table_columns is None:
            raise SqlPlError("PIPE is taken only in a function that RETURNS TABLE", word)
        lead = self.take("PIPE")
        values = self.expr(()).strip()
        self.semicolon()
        inside = _unwrap(values) if len(self.table_columns) > 1 else None
        if inside is not None:
            values = inside
        parts = split_top(values) if len(self.table_columns) > 1 else [values]
        if len(parts) != len(self.table_columns):
            raise SqlPlError("PIPE of %d values to %d result columns" % (len(parts), len(self.table_columns)), word)
        return lead[:-4] + " ".join("%s := %s;" % (c, v.strip()) for c, v in zip(self.table_columns, parts)) \
            + " RETURN NEXT;"

    def call(self):
        text = nested_call(call_constants(self.plain()), self.declarations)
        if self.reads_status:
            return " PERFORM set_config('%s', '0', false);" % RETURN_STATUS + text
        return text

    def transaction(self):
        word = self.written()
        if self.peek(1) == "TO":
            raise SqlPlError("ROLLBACK TO SAVEPOINT is not taken in a routine by this host", word)
        if self.kind != "procedure":
            raise SqlPlError("%s is not taken in a function or trigger" % word.upper(), word)
        return self.plain()
