"""Which columns of a query's result the query names, as the host reads it.

The host names a result column after the column it is (a bare, possibly
qualified, column name) or after the name the query gives it (AS X, or a bare
alias after the expression); every other column (an expression, a constant, a
special register, every column of VALUES) is unnamed and takes its position in
the result, in five digits (00002). PostgreSQL names such columns after what
they compute instead (?column?, upper, the column inside a CAST), so two of
them may clash. The select list read here is the one that names the result:
the first SELECT at the statement's own level, after its common table
expressions and the parentheses around it; a UNION's later branches name
nothing.
"""
from rewrite.text import _LEX, savepoints_end

# Words that end a select list at its own level.
_LIST_END = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "FETCH", "LIMIT", "OFFSET", "UNION",
             "EXCEPT", "INTERSECT", "FOR", "WINDOW", "OPTIMIZE", "WITH", "SKIP"}
# Words a column name or alias cannot be read as: they end an expression.
_NOT_NAMES = {"END", "NULL", "TRUE", "FALSE", "USER", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
              "CURRENT_USER", "CURRENT_SCHEMA", "CURRENT_PATH", "CURRENT_SERVER", "CURRENT_TIMEZONE",
              "SESSION_USER", "SYSTEM_USER", "LOCALTIME", "LOCALTIMESTAMP", "CURRENT_ROLE", "DEFAULT",
              "YEAR", "YEARS", "MONTH", "MONTHS", "DAY", "DAYS", "HOUR", "HOURS", "MINUTE", "MINUTES",
              "SECOND", "SECONDS", "MICROSECOND", "MICROSECONDS"}
# A labeled duration's unit ends its expression: a name after it is an alias.
_DURATIONS = {"YEAR", "YEARS", "MONTH", "MONTHS", "DAY", "DAYS", "HOUR", "HOURS", "MINUTE", "MINUTES", "SECOND",
              "SECONDS", "MICROSECOND", "MICROSECONDS"}
# Words after which a name is part of the expression, not its alias.
_LEADS_ON = {"CONCAT", "AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "ELSE", "THEN", "WHEN", "CASE",
             "DISTINCT", "ESCAPE", "CURRENT", "AS", "SELECT", "ALL", "EXISTS", "MOD"}


def _code(sql):
    # rewrite.text's lexer read here directly: this runs for every result
    # the front end describes.
    return [("dollar" if m.lastgroup == "tag" else m.lastgroup, m.group(0)) for m in _LEX.finditer(sql)
            if m.lastgroup not in ("ws", "comment")]


def _skip_parens(toks, i):
    """The index after the parenthesis that closes the one at toks[i]."""
    depth = 0
    for n in range(i, len(toks)):
        if toks[n][1] == "(":
            depth += 1
        elif toks[n][1] == ")":
            depth -= 1
            if depth == 0:
                return n + 1
    return len(toks)


def _query_start(toks):
    """The index of the SELECT or VALUES that names the result, or -1."""
    i = 0
    # DECLARE c [options] CURSOR [WITH[OUT] HOLD] FOR query: the query's.
    if toks and toks[0][1].upper() == "DECLARE":
        while i < len(toks) and not (toks[i][0] == "word" and toks[i][1].upper() == "FOR"):
            i += 1
        i += 1
    if i < len(toks) and toks[i][1].upper() == "WITH":
        i += 1
        if i < len(toks) and toks[i][1].upper() == "RECURSIVE":
            i += 1
        while i < len(toks):
            # name [(columns)] AS (query) [, ...]
            i += 1
            if i < len(toks) and toks[i][1] == "(":
                i = _skip_parens(toks, i)
            if i < len(toks) and toks[i][1].upper() == "AS":
                i += 1
            if i < len(toks) and toks[i][1] == "(":
                i = _skip_parens(toks, i)
            if i < len(toks) and toks[i][1] == ",":
                i += 1
                continue
            break
    while i < len(toks) and toks[i][1] == "(":
        i += 1
    if i < len(toks) and toks[i][0] == "word" and toks[i][1].upper() in ("SELECT", "VALUES"):
        return i
    return -1


def _items(toks, i):
    """The select list's items from toks[i] on, each a list of tokens."""
    items, item, depth = [], [], 0
    for kind, tok in toks[i:]:
        if depth == 0 and (tok == ")" or (kind == "word" and tok.upper() in _LIST_END) or tok == ";"):
            break
        if tok == "(":
            depth += 1
        elif tok == ")":
            depth -= 1
        if depth == 0 and tok == ",":
            items.append(item)
            item = []
            continue
        item.append((kind, tok))
    items.append(item)
    return items


def _is_name(tok):
    kind, text = tok
    return kind == "qident" or (kind == "word" and text.upper() not in _NOT_NAMES)


def _item_named(item):
    """True when the host names the item's column, False when it does not;
    None for a * (its columns are the tables', however many)."""
    if not item:
        return False
    if item[-1][1] == "*":
        return None
    if len(item) >= 2 and item[-2][0] == "word" and item[-2][1].upper() == "AS" and _is_name(item[-1]):
        return True
    # A bare column: name, or qualifier.name, ...
    if len(item) % 2 == 1 and all(_is_name(t) if n % 2 == 0 else t[1] == "." for n, t in enumerate(item)):
        return True
    # An expression followed by an alias.
    if len(item) >= 2 and _is_name(item[-1]):
        before = item[-2]
        if before[0] in ("str", "num", "qident") or before[1] == ")" or before[1].upper() in _DURATIONS:
            return True
        if before[0] == "word" and before[1].upper() not in _LEADS_ON and before[1].upper() not in _NOT_NAMES:
            return True
    return False


def select_list_naming(sql):
    """For each column of the statement's result, by position: True when the
    query names it, False when it is unnamed; None where it cannot be told (a
    * and the columns after it, or a statement that is no query). An empty
    list for no query."""
    sql = sql or ""
    toks = _code(sql[savepoints_end(sql):])
    start = _query_start(toks)
    if start < 0:
        return []
    if toks[start][1].upper() == "VALUES":
        return None
    i = start + 1
    if i < len(toks) and toks[i][0] == "word" and toks[i][1].upper() in ("DISTINCT", "ALL"):
        i += 1
    out = []
    for item in _items(toks, i):
        named = _item_named(item)
        if named is None:
            break
        out.append(named)
    return out


def column_named(naming, index):
    """True or False for the column at index (from 0) by select_list_naming's
    answer; None where it cannot be told. VALUES names none of its columns."""
    if naming is None:
        return False
    return naming[index] if index < len(naming) else None
