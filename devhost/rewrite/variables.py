"""Sequences and global variables of DB2 for i as PostgreSQL keeps them.

  DB2                                            sent to PostgreSQL
  NEXT VALUE FOR l.s, NEXTVAL FOR l.s            sysibm.db2_next_value('"l"."s"'::pg_catalog.regclass)
                                                 (nextval, leaving IDENTITY_VAL_LOCAL as it was)
  PREVIOUS VALUE FOR l.s, PREVVAL FOR l.s        sysibm.db2_previous_value(...) (the value of a
                                                 previous statement, sql/13-identity.sql)
  CREATE SEQUENCE l.s [AS t] ... [NO] ORDER,     CREATE SEQUENCE l.s AS integer (DB2's default
    NO CACHE, AS DECIMAL(p, 0)                   type), ORDER dropped, CACHE 1, AS bigint with
                                                 MAXVALUE 10**p - 1
  CREATE [OR REPLACE] VARIABLE l.v t [DEFAULT e] SELECT qsys.create_variable(...)
  DROP VARIABLE l.v                              SELECT qsys.drop_variable(...)
  SET l.v = e [, l.w = f], SET (l.v, l.w) = (e, f) | (subselect)
                                                 SELECT (l.v(global_variable => 'set', value =>
                                                 sysibm.db2_variable_value(e))) IS NULL, ...
  l.v read in a query or DML statement           l.v(global_variable => 'get')
A variable is a function of its library (devhost/sql/58-variables.sql); its
value is the session's own. A qualified name l.v is read as a variable where
l is no table or correlation name of the statement and l.v stands where an
expression does (not after FROM, JOIN, INTO, UPDATE, TABLE, USING, AS, a cast's
:: or a comma of a FROM list). An unqualified name is never read as one.
"""
import re

from rewrite.text import _NAME, _host_error_call, _restore, outside, scan, split_top

_PART = r"(?:%s|\x00\d+\x00)" % _NAME
_OBJECT = r"(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)" % (_PART, _PART)


def _refused(token, reason):
    return _host_error_call("42601", "SQL0104 Token %s was not valid. %s" % (token.upper(), reason))


def _dotted(name):
    """A qualified name in system naming (L/F) as SQL's (L.F)."""
    return re.sub(r"\s*[./]\s*", ".", name)


def _folded(part, kept):
    """A name as PostgreSQL keeps it: an ordinary one in lower case, a
    delimited one as written."""
    if part.startswith("\x00"):
        text = _restore(part, kept)
        return text[1:-1].replace('""', '"') if text.startswith('"') else text
    return part.lower()


def _literal(text, kept):
    """A string constant for the text, kept aside so that no later rewrite reads inside it."""
    kept.append("'%s'" % text.replace("'", "''"))
    return "\x00%d\x00" % (len(kept) - 1)


def _ident(name):
    return '"%s"' % name.replace('"', '""')


NEXT_VALUE = "sysibm.db2_next_value"
PREVIOUS_VALUE = "sysibm.db2_previous_value"
_SEQUENCE_VALUE = re.compile(r"(?<![\w#$@.\x00])(?P<kind>NEXT\s+VALUE|NEXTVAL|PREVIOUS\s+VALUE|PREVVAL)\s+FOR\s+%s"
                             % _OBJECT, re.I)


def sequence_values(code, kept):
    """NEXT VALUE FOR and PREVIOUS VALUE FOR a sequence, wherever an expression stands."""
    def value(m):
        parts = [_folded(p, kept) for p in (m.group("lib"), m.group("name")) if p]
        function = NEXT_VALUE if m.group("kind").upper().startswith("NEXT") else PREVIOUS_VALUE
        return "%s(%s::pg_catalog.regclass)" % (function, _literal(".".join(_ident(p) for p in parts), kept))
    return _SEQUENCE_VALUE.sub(value, code)


_CREATE_SEQUENCE = re.compile(r"\s*CREATE\s+SEQUENCE\s+%s(?P<options>.*?)\s*;?\s*$" % _OBJECT, re.I | re.S)
_SEQUENCE_TYPE = re.compile(r"\bAS\s+(?:(?P<decimal>DECIMAL|DEC|NUMERIC)\s*(?:\(\s*(?P<p>\d+)\s*(?:,\s*0\s*)?\))?"
                            r"|\w+)", re.I)


def create_sequence(code):
    """DB2's sequence clauses PostgreSQL writes otherwise."""
    m = _CREATE_SEQUENCE.match(code)
    if not m:
        return None
    options = re.sub(r"\s+(?:NO\s+)?ORDER\b", "", m.group("options"), flags=re.I)
    options = re.sub(r"\bNO\s+CACHE\b", "CACHE 1", options, flags=re.I)
    t = _SEQUENCE_TYPE.search(options)
    if t is None:
        options = " AS integer" + options
    elif t.group("decimal"):
        digits = int(t.group("p") or 5)
        maximum = "" if digits > 18 or re.search(r"\bMAXVALUE\b", options, re.I) else " MAXVALUE %d" % (10 ** digits - 1)
        options = options[:t.start()] + "AS bigint" + maximum + options[t.end():]
    return code[:m.start("options")] + options


_TYPE = re.compile(r"[A-Za-z_][\w. ]*(?:\(\s*\d+\s*(?:,\s*\d+\s*)?\))?[A-Za-z ]*$")
_CREATE_VARIABLE = re.compile(r"""\s*CREATE\s+(?P<replace>OR\s+REPLACE\s+)?VARIABLE\s+%s
                                  (?:\s+FOR\s+SYSTEM\s+NAME\s+(?P<system>%s))?\s+(?P<type>.+?)
                                  (?:\s+DEFAULT\s+(?P<default>.+?))?\s*;?\s*$""" % (_OBJECT, _NAME), re.I | re.X | re.S)
_DROP_VARIABLE = re.compile(r"\s*DROP\s+VARIABLE\s+%s\s*;?\s*$" % _OBJECT, re.I)


def _library(m, kept):
    """The variable's library as an SQL value: the one named, else the default schema."""
    return _literal(_folded(m.group("lib"), kept), kept) if m.group("lib") else "pg_catalog.current_schema()"


def create_variable(code, kept):
    m = _CREATE_VARIABLE.match(code)
    if not m:
        return None
    if m.group("system") and (m.group("system").upper() != m.group("name").upper() or len(m.group("name")) > 10):
        return _refused("SYSTEM", "This host gives a variable the system name its SQL name makes: FOR SYSTEM NAME "
                                  "is taken only where it repeats a name of up to ten characters.")
    if not _TYPE.match(m.group("type")):
        return _refused(m.group("type").split()[0].split("(")[0],
                        "This host takes a built-in type (with its length, precision and scale) for a global variable.")
    default = m.group("default")
    return "SELECT qsys.create_variable(%s, %s, %s, %s, %s, pg_catalog.current_schemas(false)::pg_catalog.text[])" % (
        _library(m, kept), _literal(_folded(m.group("name"), kept), kept), _literal(m.group("type"), kept),
        _literal(_restore(default, kept), kept) if default else "NULL", "true" if m.group("replace") else "false")


def drop_variable(code, kept):
    m = _DROP_VARIABLE.match(code)
    if not m:
        return None
    return "SELECT qsys.drop_variable(%s, %s)" % (_library(m, kept), _literal(_folded(m.group("name"), kept), kept))


_SET = re.compile(r"\s*SET\s+(?P<items>\(?\s*%s\s*[./]\s*%s\b.*?)\s*;?\s*$" % (_NAME, _NAME), re.I | re.S)
_TARGET = re.compile(r"\s*(%s\s*[./]\s*%s)\s*$" % (_NAME, _NAME))
_ASSIGNMENT = re.compile(r"\s*(%s\s*[./]\s*%s)\s*=(?!=)(.*)$" % (_NAME, _NAME), re.S)


def assign_variable(target, value):
    """The call that assigns `value` (an expression, or DEFAULT) to the
    variable `target` (l.v): one form for a SET statement and a routine's SET."""
    target = _dotted(target)
    if re.fullmatch(r"\s*DEFAULT\s*", value, re.I):
        return "%s(global_variable => 'default')" % target
    return "%s(global_variable => 'set', value => sysibm.db2_variable_value(%s))" % (target, value.strip())


def _assigned(target, value):
    """An assignment of a SET statement as an item of its SELECT: never NULL,
    so that the statement, which answers no row (rewrite.rewriter.no_answer,
    SET_VARIABLES), gives none whatever value it assigns."""
    return "(%s) IS NULL" % assign_variable(target, value)


# The SELECT a SET of global variables becomes (the items of _assigned).
SET_VARIABLES = re.compile(r"SELECT \((?:%s)\s*\.\s*(?:%s)\(global_variable => '(?:set|default)'" % (_NAME, _NAME))


def set_variables(code):
    """SET of global variables (a qualified name first): each assigned in one SELECT."""
    m = _SET.match(code)
    if not m:
        return None
    items = m.group("items")
    if items.startswith("("):
        lhs, _, rhs = items.partition("=")
        targets = split_top(lhs.strip()[1:-1], ",") if lhs.strip().endswith(")") else []
        if not targets or not all(_TARGET.match(t) for t in targets) or not rhs.strip().startswith("("):
            return None
        inner = rhs.strip()[1:-1]
        if re.match(r"\s*(?:SELECT|WITH|VALUES)\b", inner, re.I):
            columns = ["c%d" % i for i in range(1, len(targets) + 1)]
            calls = [_assigned(t, "row_values." + c) for t, c in zip(targets, columns)]
            return "SELECT %s FROM (%s) AS row_values(%s)" % (", ".join(calls), variable_reads(inner) or inner,
                                                              ", ".join(columns))
        values = split_top(inner, ",")
        if len(values) != len(targets):
            return None  # PostgreSQL's answer counts them
        pairs = zip(targets, values)
    else:
        pairs = []
        for item in split_top(items, ","):
            a = _ASSIGNMENT.match(item)
            if not a:
                return None
            pairs.append((a.group(1), a.group(2)))
    calls = [_assigned(t, v) for t, v in pairs]
    text = "SELECT " + ", ".join(calls)
    return variable_reads(text) or text


# --- reading a variable ---------------------------------------------------

_READ_STATEMENT = re.compile(r"""\s*(?:DECLARE\s+\S+\s+(?:\w+\s+)*?CURSOR\s+(?:WITH(?:OUT)?\s+HOLD\s+)?FOR\s+)?
                                 (?:(?:SELECT|VALUES|WITH|INSERT|UPDATE|DELETE|MERGE|CREATE\s+(?:OR\s+REPLACE\s+)?VIEW)\b|\()""",
                             re.I | re.X)
# Words after which a name is a table, a type or an alias, never a value.
_NOT_A_VALUE = {"JOIN", "INTO", "UPDATE", "TABLE", "USING", "ONLY", "VIEW", "AS", ":"}
# Functions whose FROM separates their arguments.
_FROM_ARGUMENTS = {"EXTRACT", "TRIM", "SUBSTRING", "POSITION", "OVERLAY"}
_CLAUSES = {"SELECT", "WHERE", "GROUP", "HAVING", "ORDER", "SET", "VALUES", "RETURNING", "UNION", "EXCEPT",
            "INTERSECT", "WINDOW", "FETCH", "LIMIT", "OFFSET"}


def _exposed(toks):
    """The words of a statement that can name a table or a correlation: every
    word that is not a qualifier (not followed by a dot)."""
    return {tok.upper() for i, (_, kind, tok, _) in enumerate(toks)
            if kind == "word" and not (i + 1 < len(toks) and toks[i + 1][2] == ".")}


def _names_a_table(previous, clause):
    """Whether a name after the word or sign `previous` names a table (or a type or an alias)."""
    if previous == "FROM":
        return clause[1] not in _FROM_ARGUMENTS
    return previous in _NOT_A_VALUE or (previous in (",", "(") and clause[0] == "FROM")


def is_variable_target(target, not_variables=()):
    """Whether a SET target (l.v) is a global variable: a qualified name whose
    qualifier is none of `not_variables` (a routine's labels, rows and own
    name, upper case)."""
    m = _TARGET.match(target)
    return bool(m) and re.split(r"\s*[./]\s*", m.group(1).strip())[0].upper() not in not_variables


def _is_variable(toks, i, exposed, previous, clause):
    """Whether the word at toks[i] starts a qualified name l.v that can only be a global variable."""
    if toks[i][1] != "word" or toks[i][2].upper() in exposed or previous == "." or _names_a_table(previous, clause):
        return False
    if i + 2 >= len(toks) or toks[i + 1][2] != "." or toks[i + 2][1] != "word":
        return False
    return i + 3 >= len(toks) or toks[i + 3][2] not in (".", "(")


# A qualified name l.v, with the word or sign before it; and a word that is
# no qualifier (not followed by a dot), such as a table's correlation name.
_QUALIFIED_AT = re.compile(r"(?:(?<![\w#$@.\x00])(%s)|([^\w\s#$@]))?\s*(?<![\w#$@.\x00])(%s)\s*\.\s*(?=[A-Za-z_#$@])"
                           % (_NAME, _NAME))
_UNQUALIFIED = re.compile(r"(?<![\w#$@.\x00])(%s)(?!\s*\.|[\w#$@])" % _NAME)
_TABLE_WORDS = _NOT_A_VALUE | {"FROM"}
_FROM_ARGUMENT_WORDS = re.compile(r"\b(?:%s)\b" % "|".join(_FROM_ARGUMENTS), re.I)


def _may_read_variable(code):
    """False where no qualified name of the statement can be a variable:
    each stands after a word that makes it a table (FROM, JOIN, INTO ...) or
    its qualifier is a word of the statement that is no qualifier (a table's
    or correlation's name). A cheap test before variable_reads' one pass:
    most statements name tables only."""
    qualifiers = []
    for m in _QUALIFIED_AT.finditer(code):
        before = (m.group(1) or m.group(2) or "").upper()
        if before in _TABLE_WORDS and (before != "FROM" or not _FROM_ARGUMENT_WORDS.search(code)):
            continue
        qualifiers.append(m.group(3).upper())
    if not qualifiers:
        return False
    exposed = {w.upper() for w in _UNQUALIFIED.findall(code)}
    return any(q not in exposed for q in qualifiers)


def variable_reads(code, not_variables=None):
    """The statement with each qualified name that can only be a global
    variable read as one; None when it has none. One pass over the tokens
    (rewrite.text's scanner): the clause each parenthesis level is in tells
    a FROM list's comma from a select list's. Given `not_variables` (the
    upper-case qualifiers that name something else in a routine: labels, rows,
    the routine itself), `code` is an expression or statement of a routine's
    SQL PL, read alike."""
    if not_variables is None and (not _READ_STATEMENT.match(code) or not _may_read_variable(code)):
        return None
    toks = [t for t in outside(scan(code)) if t[1] not in ("ws", "comment")]
    exposed = _exposed(toks) | set(not_variables or ())
    clauses = [["", ""]]  # per level: its clause, the word before its parenthesis
    out, pos, previous = [], 0, ""
    for i, (at, kind, tok, depth) in enumerate(toks):
        if depth < 0:
            break  # a ")" that closes nothing: PostgreSQL's answer names it
        del clauses[depth + 1:]
        word = tok.upper() if kind == "word" else ""
        if tok == "(":
            # A parenthesis in a FROM list holds tables (a join) or a subselect.
            clauses.append(["FROM" if _names_a_table(previous, clauses[-1]) else "", previous])
        elif word in ("FROM", "JOIN") and clauses[-1][1] not in _FROM_ARGUMENTS:
            clauses[-1][0] = "FROM"
        elif word == "ON" and clauses[-1][0] == "FROM":
            clauses[-1][0] = "ON"
        elif word in _CLAUSES:
            clauses[-1][0] = ""
        elif tok == "," and clauses[-1][0] == "ON":
            clauses[-1][0] = "FROM"
        if _is_variable(toks, i, exposed, previous, clauses[-1]):
            end = toks[i + 2][0] + len(toks[i + 2][2])
            out += [code[pos:end], "(global_variable => 'get')"]
            pos = end
        previous = word or tok
    if pos == 0:
        return None
    out.append(code[pos:])
    return "".join(out)


_VARIABLE_CALL = re.compile(r"(?<![\w#$@.\x00\"])(%s\s*\.\s*%s)\(global_variable => '(?:get|set|default)'"
                            % (_NAME, _NAME))


def variables_named(text):
    """The checks that each global variable a routine's translated body
    reads or sets exists, as SELECT items that fail with the host's SQL0206
    otherwise (the host refuses such a routine at CREATE); "" for none."""
    names = sorted({re.sub(r"\s+", "", m.group(1)) for m in _VARIABLE_CALL.finditer(text)})
    return "".join("CASE WHEN pg_catalog.to_regprocedure('%s(pg_catalog.text, pg_catalog.text)') IS NULL "
                   "THEN qsys.host_error('42703', 'SQL0206 Column or global variable %s not found.') END, " % (name, name.split(".")[1].upper())
                   for name in names)


def variable_forms(code, kept):
    for form in (lambda c: create_variable(c, kept), lambda c: drop_variable(c, kept), set_variables,
                 create_sequence):
        statement = form(code)
        if statement is not None:
            return statement
    return None
