"""Everyday DB2 for i expressions that PostgreSQL's grammar cannot take, on a
text whose literals, delimited names and comments are hidden (rewrite.text):

  DB2                                   sent to PostgreSQL
  a CONCAT b                            a || b
  CONCAT(a, b)                          sysibm.concat(a, b)
  CHAR( VARCHAR( DECIMAL( DEC(          sysibm.char( ... (devhost/sql/13-casts.sql),
  INTEGER( INT( SMALLINT( BIGINT(       where an expression stands; CHAR(10)
  DOUBLE( FLOAT( REAL( DATE( TIME(      after a name, AS or RETURNS stays a type
  TIMESTAMP(
  CHAR(d, ISO|USA|EUR|JIS|LOCAL)        sysibm.char(d, 'ISO')
  CAST('s' AS DATE|TIME|TIMESTAMP[(n)]) sysibm.date('s') ... (the host's string forms)
  DATE|TIME|TIMESTAMP 's'               the same
  JSON_OBJECT(KEY k VALUE v, k : v ...) sysibm.db2_json_text(json_build_object(k, v, ...))
  'yyyy-mm-dd-hh.mm.ss[.ffffff]'        '...'::sysibm.db2_timestamp_string (a string, or
                                        a timestamp where one is wanted)
  'dd.mm.yyyy', 'hh.mm.ss'              '...'::sysibm.db2_date_string, db2_time_string

Where an expression stands is read from the token before the name: an
operator, an opening parenthesis, a comma or a keyword that an expression
follows (SELECT, WHERE, THEN ...). After a name, AS, RETURNS or TYPE the word is
a data type (a column's, a parameter's, CAST's). So the name is qualified only
where PostgreSQL expects an expression, and a text that is wrong there keeps
failing at a token its writer wrote.
"""
import re

from rewrite.text import _PLACEHOLDER, _close_paren, _host_error_call, split_top

# Keywords an expression follows.
_EXPRESSION_AFTER = {
    "SELECT", "DISTINCT", "ALL", "WHERE", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "CASE", "ON", "BY",
    "HAVING", "RETURN", "VALUES", "DEFAULT", "LIKE", "BETWEEN", "ESCAPE", "UNTIL", "WHILE", "IF", "ELSEIF",
    "CONCAT", "FROM", "IN", "FOR",  # EXTRACT(DAY FROM DATE(x)), POSITION(a IN CHAR(x)), SUBSTRING(a FROM 1 FOR INT(x))
}
# Other keywords a name or a clause follows: CONCAT after them is no operator.
_CLAUSE_WORDS = _EXPRESSION_AFTER | {
    "AS", "FROM", "TABLE", "INTO", "JOIN", "UPDATE", "SET", "VIEW", "INDEX", "CREATE", "ALTER", "DROP", "IN", "IS",
    "EXISTS", "RETURNS", "TYPE", "CALL", "USING", "WITH", "FOR", "DECLARE", "DO", "BEGIN", "ANY", "SOME", "UNION",
    "EXCEPT", "INTERSECT", "OVER", "LIMIT", "OFFSET",
}
_OPERATOR_CHARS = set("(,=<>+-*/|%^~![:")

_WORD_CHARS = re.compile(r"[\w#$@]")


def _previous_token(code, pos, kept):
    """The kind ('word', 'number', 'literal', 'name', 'char' or 'start'), text
    and start of the token before pos, comments skipped."""
    while True:
        while pos > 0 and code[pos - 1].isspace():
            pos -= 1
        if pos == 0:
            return "start", "", 0
        if code[pos - 1] == "\x00":
            start = code.rindex("\x00", 0, pos - 1)
            text = kept[int(code[start + 1:pos - 1])]
            if text.startswith(("--", "/*")):
                pos = start
                continue
            return ("name" if text.startswith('"') else "literal"), text, start
        end = pos
        while pos > 0 and _WORD_CHARS.match(code[pos - 1]):
            pos -= 1
        if pos == end:
            # PostgreSQL's x::type is no place for an expression, as JSON_OBJECT's 'k': v is.
            if code[pos - 1] == ":" and pos > 1 and code[pos - 2] == ":":
                return "char", "::", pos - 2
            return "char", code[pos - 1], pos - 1
        token = code[pos:end]
        if token[0].isdigit() or token[0] == "$" and token[1:].isdigit():
            return "number", token, pos
        return "word", token.upper(), pos


def _previous(code, pos, kept):
    """The kind and text of the token before pos (_previous_token)."""
    return _previous_token(code, pos, kept)[:2]


def expression_starts(code, pos, kept):
    """Whether an expression (an operand) starts at pos."""
    kind, text = _previous(code, pos, kept)
    return (kind == "word" and text in _EXPRESSION_AFTER) or (kind == "char" and text in _OPERATOR_CHARS)


# Clause words DB2 does not reserve: a column may have such a name
# (SELECT TYPE CONCAT 'x'), and is one where an expression starts at it.
_UNRESERVED_CLAUSE_WORDS = {"TYPE"}


def _operand_ends(code, pos, kept):
    """Whether an operand ends just before pos (an infix operator follows)."""
    kind, text, start = _previous_token(code, pos, kept)
    if kind in ("number", "literal", "name"):
        return True
    if kind == "char":
        return text in ")]?"
    if kind == "word" and text in _UNRESERVED_CLAUSE_WORDS:
        return _previous(code, start, kept) == ("char", ".") or expression_starts(code, start, kept)
    return kind == "word" and text not in _CLAUSE_WORDS


# The statements whose parentheses hold a routine's signature, a list of types.
_SIGNATURE = re.compile(r"""\s*(?:DROP|COMMENT\s+ON|LABEL\s+ON|ALTER|(?:GRANT|REVOKE)\b[^;]*?\bON)\s+
                            (?:SPECIFIC\s+)?(?:FUNCTION|PROCEDURE|ROUTINE)\b""", re.I | re.X)

_CASTS = re.compile(r"(?<![\w.$#@\"])(CHARACTER|CHAR|VARCHAR|DECIMAL|DEC|INTEGER|INT|SMALLINT|BIGINT|DOUBLE|FLOAT"
                    r"|REAL|DATE|TIME|TIMESTAMP|SUBSTR|LEFT)\s*(?=\()", re.I)
# A cast's name, a parenthesis or a comma: what casting_functions reads.
_CAST_SCAN = re.compile(_CASTS.pattern + r"|[(),]", re.I)
_FORMAT = re.compile(r"\s*(ISO|USA|EUR|JIS|LOCAL)\s*$", re.I)


# SUBSTR or LEFT of a string constant: its length attribute is its own length,
# which sysibm's CHAR forms check the call against (a VARCHAR's declared
# length does not reach a function).
_SUBSTR_OF_LITERAL = re.compile(r"(?<![\w.$#@\"])(SUBSTR|LEFT)(\s*\(\s*)(\x00\d+\x00)(?=\s*,)", re.I)


def _substr_of_literal(code, kept):
    def typed(m):
        if not _is_string(m.group(3), kept) or not expression_starts(code, m.start(), kept):
            return m.group(0)
        return m.group(1) + m.group(2) + m.group(3) + "::pg_catalog.bpchar"
    return _SUBSTR_OF_LITERAL.sub(typed, code)


# SUBSTR and LEFT of a column: the host checks the call against the column's
# length attribute, its declared length, which a VARCHAR's value does not carry
# to a function. The tables the statement names that may hold the column (the
# one its qualifier names, else each table named after FROM, JOIN or UPDATE)
# and the column's name go to the call, where sysibm.db2_length_attribute reads
# the length when the statement is planned (devhost/sql/13-strings.sql).
_NAME_RE = r"(?:[A-Za-z_#$@][\w#$@]*(?![\w#$@])|\x00\d+\x00)"
_SUBSTR_OF_COLUMN = re.compile(r"(?<![\w.$#@\"\x00])(SUBSTR|LEFT)\s*\(\s*(?:(%s)\s*\.\s*)?(%s)\s*(?=,)"
                               % (_NAME_RE, _NAME_RE), re.I)
# Words that follow a table where it has no correlation name, and the words
# that stand where a table would but name none.
_NOT_ALIAS = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "ON", "ORDER", "GROUP", "HAVING",
              "FETCH", "UNION", "EXCEPT", "INTERSECT", "SET", "LIMIT", "OFFSET", "WITH", "FOR", "OPTIMIZE", "USING",
              "NATURAL", "WINDOW", "VALUES", "AND", "OR", "EXCEPTION", "SELECT", "INTO", "RETURN", "END", "WHEN",
              "THEN", "ELSE", "DO", "LOOP", "QUALIFY", "TABLESAMPLE", "AS"}
_NOT_TABLE = {"TABLE", "LATERAL", "UNNEST", "FINAL", "NEW", "OLD", "ONLY", "SELECT", "VALUES", "XMLTABLE",
              "JSON_TABLE", "ROWS"}
_TABLE_REF = r"(%s(?:\s*[./]\s*%s)?)(?!\s*[(.])(?:\s+(?:AS\s+)?(?!(?:%s)(?![\w#$@]))(%s))?" % (
    _NAME_RE, _NAME_RE, "|".join(sorted(_NOT_ALIAS | {"FROM"})), _NAME_RE)
_TABLE_AFTER = re.compile(r"(?:(?<![\w#$@\x00])(?:FROM|JOIN|UPDATE)\s+|,\s*)" + _TABLE_REF, re.I)
_FROM_LIST = re.compile(r"(?<![\w#$@\x00])FROM\s+", re.I)
_COMMON_TABLE = re.compile(r"(?:(?<![\w#$@\x00])WITH|,)\s*(%s)\s*(?:\([^()]*\)\s*)?AS\s*\(" % _NAME_RE, re.I)


def _tables_named(code, kept):
    """(table as the server reads it, correlation name or None, its last
    name, where it stands) of each table a text names after FROM (and the
    commas of its list), JOIN and UPDATE; a common table expression's name is
    none."""
    ctes = {_name_key(m.group(1), kept) for m in _COMMON_TABLE.finditer(code)}
    starts = [m.end() for m in _FROM_LIST.finditer(code)]
    found = []
    for m in _TABLE_AFTER.finditer(code):
        if m.group(0).startswith(","):
            # A comma joins tables only in a FROM list: the text since the
            # last FROM is a list of tables (no parenthesis, no clause).
            last = max((s for s in starts if s <= m.start()), default=None)
            if last is None or re.search(r"[()]|(?<![\w#$@\x00])(?:WHERE|ON|SELECT|SET|GROUP|ORDER|HAVING)\b",
                                         code[last:m.start()], re.I):
                continue
        table, alias = m.group(1), m.group(2)
        first = re.split(r"\s*[./]\s*", table)
        if first[0].upper() in _NOT_TABLE or (len(first) == 1 and _name_key(first[0], kept) in ctes):
            continue
        if any(_PLACEHOLDER.fullmatch(part) and not kept[int(part[1:-1])].startswith('"') for part in first):
            continue
        if alias and (alias.upper() in _NOT_ALIAS or (_PLACEHOLDER.fullmatch(alias)
                                                     and not kept[int(alias[1:-1])].startswith('"'))):
            alias = None
        found.append((".".join(_server_text(part, kept) for part in first), alias, first[-1], m.start()))
    return found


def _server_text(name, kept):
    """A name as the server is sent it: a delimited one as its placeholder holds it."""
    if _PLACEHOLDER.fullmatch(name):
        return kept[int(name[1:-1])]
    return name


def _name_key(name, kept):
    """A name compared as the server compares it: an ordinary one in any case."""
    text = _server_text(name, kept)
    return text if text.startswith('"') else text.lower()


def _hidden(text, kept):
    """A text of the front end's own, hidden as the statement's literals are,
    so that no later pass reads it again."""
    kept.append(text)
    return "\x00%d\x00" % (len(kept) - 1)


def _quoted(text):
    return "'%s'" % text.replace("'", "''")


def _substr_of_column(code, kept):
    upper = code.upper()
    if "SUBSTR" not in upper and "LEFT" not in upper:
        return code
    tables = None

    def bounded(m):
        nonlocal tables
        if not expression_starts(code, m.start(), kept):
            return m.group(0)
        column = m.group(3)
        if _PLACEHOLDER.fullmatch(column) and not kept[int(column[1:-1])].startswith('"'):
            return m.group(0)  # a string constant: _substr_of_literal's
        if tables is None:
            tables = _tables_named(code, kept)
        qualifier = _name_key(m.group(2), kept) if m.group(2) else None
        # The statement's own tables: those between the semicolons around the call.
        begin, end = code.rfind(";", 0, m.start()), code.find(";", m.end())
        end = len(code) if end < 0 else end
        names = []
        for table, alias, last, at in tables:
            if not begin < at < end:
                continue
            if qualifier is None or qualifier == _name_key(alias or last, kept):
                if table not in names:
                    names.append(table)
        if not names or len(names) > 8:
            return m.group(0)
        pg = m.group(0)[m.group(0).index("(") + 1:]
        function = "sysibm.db2_substr" if m.group(1).upper() == "SUBSTR" else "sysibm.db2_left"
        bound = "sysibm.db2_length_attribute(ARRAY[%s], %s)" % (
            ", ".join(_quoted(re.sub(r"(?i)^(?:QTEMP|SESSION)\.", "pg_temp.", t)) for t in names),
            _quoted(_server_text(column, kept)))
        return "%s(%s, %s" % (function, _hidden(bound, kept), pg)
    return _SUBSTR_OF_COLUMN.sub(bounded, code)


def casting_functions(code, kept):
    """CHAR(x) and the other casting functions where an expression stands, as
    the functions of sysibm that take the host's arguments (SUBSTR and LEFT
    too: PostgreSQL's own would be found first, and take what the host
    refuses); CHAR's and
    VARCHAR's format (ISO, USA ...) as a string. One pass: each parenthesis
    is a frame on a stack, a cast's frame notes its last comma."""
    if _SIGNATURE.match(code):
        return code
    code = _substr_of_literal(_substr_of_column(code, kept), kept)
    out, pos, frames, cast = [], 0, [], None
    for m in _CAST_SCAN.finditer(code):
        tok = m.group(0)
        if tok == "(":
            frames.append([cast, None])
            cast = None
        elif tok == ",":
            if frames:
                frames[-1][1] = m.end()
        elif tok == ")":
            name, comma = frames.pop() if frames else (None, None)
            f = _FORMAT.match(code, comma, m.start()) if name in ("char", "varchar") and comma else None
            if f and comma >= pos:
                out.append(code[pos:f.start(1)] + "'%s'" % f.group(1).upper())
                pos = f.end(1)
        elif expression_starts(code, m.start(), kept):
            name = m.group(1).lower()
            cast = "char" if name == "character" else name
            out.append(code[pos:m.start()] + "sysibm." + cast)
            pos = m.end()
    out.append(code[pos:])
    return "".join(out)


def _is_string(placeholder, kept):
    m = _PLACEHOLDER.fullmatch(placeholder)
    return bool(m) and kept[int(m.group(1))][:1] in ("'", "E", "e") and "'" in kept[int(m.group(1))][:2]


_CAST_STRING = re.compile(r"(?<![\w.$#@\"])CAST\s*\(\s*(\x00\d+\x00)\s+AS\s+(DATE|TIME|TIMESTAMP)"
                          r"(?:\s*\(\s*(\d+)\s*\))?\s*\)", re.I)
_TYPED_STRING = re.compile(r"(?<![\w.$#@\"])(DATE|TIME|TIMESTAMP)\s*(\x00\d+\x00)", re.I)


def datetime_strings(code, kept):
    """A string made a date, time or timestamp (CAST('s' AS TIMESTAMP),
    TIMESTAMP 's') is read in the host's string forms."""
    def cast(m):
        if not _is_string(m.group(1), kept):
            return m.group(0)
        kind = m.group(2).lower()
        if kind == "timestamp" and m.group(3):
            return "sysibm.timestamp(%s, %s)" % (m.group(1), m.group(3))
        return "sysibm.%s(%s)" % (kind, m.group(1))

    def typed(m):
        if not _is_string(m.group(2), kept) or not expression_starts(code, m.start(), kept):
            return m.group(0)
        return "sysibm.%s(%s)" % (m.group(1).lower(), m.group(2))
    code = _CAST_STRING.sub(cast, code)
    return _TYPED_STRING.sub(typed, code)


# The host's string forms of a timestamp, a date (EUR) and a time (ISO, EUR)
# that PostgreSQL's input does not read, each with the type such a literal is
# given (devhost/sql/13-strings.sql).
_HOST_FORMS = [
    (re.compile(r"'\s*\d{4}-\d{1,2}-\d{1,2}-\d{1,2}\.\d{1,2}\.\d{1,2}(?:\.\d{1,12})?\s*'"), "sysibm.db2_timestamp_string"),
    (re.compile(r"'\s*\d{1,2}\.\d{1,2}\.\d{4}\s*'"), "sysibm.db2_date_string"),
    (re.compile(r"'\s*\d{1,2}\.\d{2}\.\d{2}\s*'"), "sysibm.db2_time_string"),
]
# The functions that read a string in the host's forms themselves, or a
# parenthesis, or a literal: what timestamp_strings reads.
_READERS = (r"(?:\bsysibm\.\w+|(?<![\w.$#@\"])(?:CAST|YEAR|MONTH|DAY|HOUR|MINUTE|SECOND|MICROSECOND|DAYOFWEEK"
            r"|DAYOFWEEK_ISO|DAYOFYEAR|DAYNAME|MONTHNAME|WEEK|WEEK_ISO|QUARTER|DAYS|MIDNIGHT_SECONDS|LAST_DAY|ADD_MONTHS"
            r"|VARCHAR_FORMAT))\s*\(")
_STRING_SCAN = re.compile(r"(?P<reader>%s)|(?P<paren>[()])|\x00(?P<n>\d+)\x00" % _READERS, re.I)


def timestamp_strings(code, kept):
    """A string in one of the host's date, time and timestamp forms that
    PostgreSQL does not read as sysibm.db2_..._string (devhost/sql/13-strings.sql):
    the string where a string is wanted, a date, time or timestamp where one
    is. Not an argument of a function that reads the host's forms itself (the
    casting functions, YEAR ...). One pass: a stack of the parentheses, each
    marked whether it holds such a function's arguments."""
    out, pos, readers = [], 0, []
    for m in _STRING_SCAN.finditer(code):
        if m.group("reader"):
            readers.append(True)
        elif m.group("paren") == "(":
            readers.append(False)
        elif m.group("paren"):
            if readers:
                readers.pop()
        elif not (readers and readers[-1]):
            literal = kept[int(m.group("n"))]
            for form, kind in _HOST_FORMS:
                if form.fullmatch(literal):
                    out.append(code[pos:m.end()] + "::" + kind)
                    pos = m.end()
                    break
    out.append(code[pos:])
    return "".join(out)


_OPEN_PAREN = re.compile(r"\s*\(")
_CONCAT = re.compile(r"(?<![\w.$#@\"])CONCAT(?![\w#$@])", re.I)


def concat(code, kept):
    """CONCAT between two operands is ||; CONCAT(a, b) where an expression
    stands is the function (NULL when either is)."""
    out, pos = [], 0
    for m in _CONCAT.finditer(code):
        if _operand_ends(code, m.start(), kept):
            out.append(code[pos:m.start()] + "||")
            pos = m.end()
        elif _OPEN_PAREN.match(code, m.end()) and expression_starts(code, m.start(), kept):
            out.append(code[pos:m.start()] + "sysibm.concat")
            pos = m.end()
    out.append(code[pos:])
    return "".join(out)


class JsonRefusal(Exception):
    pass


_JSON_OBJECT = re.compile(r"(?<![\w.$#@\"])JSON_OBJECT\s*\(", re.I)
_JSON_CLAUSES = re.compile(r"""\s+(?:(?P<nulls>NULL|ABSENT)\s+ON\s+NULL|RETURNING\s+\w+(?:\s*\(\s*\d+\s*[KMG]?\s*\))?
                               (?:\s+FORMAT\s+JSON)?|(?P<unique>WITH|WITHOUT)\s+UNIQUE(?:\s+KEYS)?)\s*$""", re.I | re.X)
_JSON_ENTRY = re.compile(r"^\s*(?:KEY\s+)?(?P<key>.+?)\s+VALUE\s+(?P<value>.+?)(?P<json>\s+FORMAT\s+JSON)?\s*$",
                         re.I | re.S)
_JSON_VALUE_FORMAT = re.compile(r"^(?P<value>.+?)(?P<json>\s+FORMAT\s+JSON)?\s*$", re.I | re.S)


def _json_object(inner):
    """The arguments of JSON_OBJECT as json_build_object's, or JsonRefusal.
    An entry's value that is a JSON_OBJECT of its own (\x01n\x01, see
    json_objects) goes in as JSON, unwrapped (\x02n\x02)."""
    absent = False
    while True:
        c = _JSON_CLAUSES.search(inner)
        if not c:
            break
        if c.group("nulls"):
            absent = c.group("nulls").upper() == "ABSENT"
        if c.group("unique") and c.group("unique").upper() == "WITH":
            raise JsonRefusal("WITH UNIQUE KEYS")
        inner = inner[:c.start()]
    args = []
    for entry in split_top(inner, ",") if inner.strip() else []:
        m = _JSON_ENTRY.match(entry)
        if m:
            key, value, as_json = m.group("key"), m.group("value"), m.group("json")
        else:
            colon = split_top(entry, ":")
            if len(colon) != 2:
                raise JsonRefusal(entry.strip())
            v = _JSON_VALUE_FORMAT.match(colon[1])
            key, value, as_json = colon[0], v.group("value"), v.group("json")
        value = value.strip()
        if _NESTED.fullmatch(value):
            # A JSON function's value is JSON inside another, as FORMAT JSON.
            value, as_json = "\x02%s\x02" % value[1:-1], False
        args += [key.strip(), "(%s)::pg_catalog.json" % value if as_json else value]
    built = "json_build_object(%s)" % ", ".join(args)
    return "json_strip_nulls(%s)" % built if absent else built


# What json_objects reads: a JSON_OBJECT's start and every parenthesis.
_JSON_SCAN = re.compile(_JSON_OBJECT.pattern + r"|[()]", re.I)
_NESTED = re.compile(r"\x01\d+\x01")
_MADE = re.compile(r"([\x01\x02])(\d+)\1")


def json_objects(code, kept):
    """JSON_OBJECT with DB2's entries (KEY k VALUE v, k VALUE v, k : v), FORMAT
    JSON, NULL|ABSENT ON NULL and RETURNING, as a compact JSON text as the
    host writes it. WITH UNIQUE KEYS is refused. One pass over the text: each
    JSON_OBJECT, innermost first, is read once with its inner ones standing as
    \x01n\x01 (made[n]); then one pass puts them in."""
    if not _JSON_OBJECT.search(code):
        return code
    made, parens, frames, pos = [], [], [[]], 0
    for m in _JSON_SCAN.finditer(code):
        if m.group(0) == ")" and not parens:
            continue
        if m.group(0) not in "()":
            frames[-1].append(code[pos:m.start()])
            frames.append([])
            parens.append(True)
            pos = m.end()
        elif m.group(0) == "(":
            parens.append(False)
        elif parens.pop():
            inner = "".join(frames.pop()) + code[pos:m.start()]
            made.append(_json_object(inner))
            frames[-1].append("\x01%d\x01" % (len(made) - 1))
            pos = m.end()
    if len(frames) > 1:
        return code  # a JSON_OBJECT not closed: PostgreSQL names where the text ends
    frames[-1].append(code[pos:])
    return _put_in("".join(frames[-1]), made)


def _put_in(text, made):
    """The JSON_OBJECTs json_objects made, put in their places (as the host's
    compact text where wrapped, \x01n\x01; as JSON, \x02n\x02), by a stack."""
    out, todo = [], [(text, 0)]
    while todo:
        text, pos = todo.pop()
        m = _MADE.search(text, pos)
        if not m:
            out.append(text[pos:])
            continue
        out.append(text[pos:m.start()])
        todo.append((text, m.end()))
        if m.group(1) == "\x01":
            out.append("sysibm.db2_json_text(")
            todo.append((")", 0))
        todo.append((made[int(m.group(2))], 0))
    return "".join(out)


def json_refusal(error):
    if isinstance(error, FormRefusal):
        return _host_error_call("42601", str(error))
    return _host_error_call("42601", "SQL0104 Token UNIQUE was not valid. This host does not check JSON_OBJECT keys "
                            "for duplicates: WITH UNIQUE KEYS is not taken." if str(error) == "WITH UNIQUE KEYS" else
                            "SQL0104 Token JSON_OBJECT was not valid. An entry of JSON_OBJECT is KEY k VALUE v, "
                            "k VALUE v or k : v.")


_UNIT = re.compile(r"(?<![\w#$@.\x00])(YEAR|MONTH|DAY|HOUR|MINUTE|SECOND|MICROSECOND)S?(?![\w#$@])(?!\s*\()", re.I)
_WORD_BEFORE = re.compile(r"[\w#$@.]")


def _operand_start(code, end, opens):
    """Where the operand that ends at end starts (a number, a name, a
    literal, (e) or f(e)), or -1: read backwards over that operand only."""
    i = end
    while i > 0 and code[i - 1].isspace():
        i -= 1
    if i == 0:
        return -1
    if code[i - 1] == ")":
        i = opens.get(i - 1, -1)
        if i < 0:
            return -1
    elif code[i - 1] == "\x00":
        return code.rindex("\x00", 0, i - 1)
    elif not _WORD_BEFORE.match(code[i - 1]):
        return -1
    while i > 0 and _WORD_BEFORE.match(code[i - 1]):
        i -= 1
    return i


def durations(code, kept):
    """A labeled duration after + or - (D + 1 DAY, TS - N HOURS, CURRENT DATE
    + (X) MONTHS) as sysibm.db2_duration(n, 'DAY'), which the host's
    arithmetic takes (devhost/sql/13-dates.sql): a date stays a date, a time a
    time. One pass for the parentheses, each operand read backwards once."""
    units = list(_UNIT.finditer(code))
    if not units:
        return code
    opens, stack = {}, []
    for i, ch in enumerate(code):
        if ch == "(":
            stack.append(i)
        elif ch == ")" and stack:
            opens[i] = stack.pop()
    out, pos = [], 0
    for m in units:
        start = _operand_start(code, m.start(), opens)
        if start < pos:
            continue
        sign = start
        while sign > 0 and code[sign - 1].isspace():
            sign -= 1
        if sign == 0 or code[sign - 1] not in "+-":
            continue
        out.append(code[pos:start] + "sysibm.db2_duration(%s, '%s')" % (code[start:m.start()].strip(), m.group(1).upper()))
        pos = m.end()
    out.append(code[pos:])
    return "".join(out)


def _rewrite_calls(code, pattern, rewrite):
    """Each call pattern finds (its opening parenthesis last) whose parentheses
    close and that stands outside one rewritten already, as rewrite(m, close)
    gives it: (the text put in its place, where what it replaces ends), or None
    to leave the call as written."""
    out, pos = [], 0
    for m in pattern.finditer(code):
        if m.start() < pos:
            continue
        close = _close_paren(code, m.end() - 1)
        if close < 0:
            continue
        made = rewrite(m, close)
        if made is None:
            continue
        out.append(code[pos:m.start()] + made[0])
        pos = made[1]
    out.append(code[pos:])
    return "".join(out)


def _peel_clauses(text, pattern):
    """The clauses pattern finds one after another at the end of text, the
    last first, and what stands before them."""
    found = []
    while True:
        c = pattern.search(text)
        if not c:
            return found, text
        found.append(c)
        text = text[:c.start()]


_LISTAGG = re.compile(r"(?<![\w.$#@\"])LISTAGG\s*\(", re.I)
_WITHIN_GROUP = re.compile(r"\s*WITHIN\s+GROUP\s*(\()\s*(ORDER\s+BY\b)?", re.I)


def listagg(code, kept):
    """LISTAGG([ALL|DISTINCT] e [, sep]) [WITHIN GROUP (ORDER BY ...)] as
    string_agg(e, sep ORDER BY ...): no separator is ''; each value a string as
    sql/60-strings.sql's sysibm.db2_listagg_value gives it (a CHAR's blanks kept)."""
    def rewrite(m, close):
        args = split_top(code[m.end():close])
        if len(args) > 2:
            return None
        order, end = "", close + 1
        w = _WITHIN_GROUP.match(code, close + 1)
        if w and w.group(2):
            wclose = _close_paren(code, w.start(1))
            if wclose < 0:
                return None
            order, end = " " + code[w.start(2):wclose], wclose + 1
        first = re.match(r"\s*(DISTINCT\s+|ALL\s+)?", args[0], re.I)
        value = args[0][first.end():].strip()
        distinct = bool(first.group(1)) and first.group(1).strip().upper() == "DISTINCT"
        ordered = re.match(r"\s*ORDER\s+BY\s+(.*?)(\s+(?:ASC|DESC))?\s*$", order, re.I | re.S)
        if distinct and ordered and ordered.group(1).strip().upper() == value.upper():
            # PostgreSQL orders DISTINCT values only by the value aggregated.
            order = " ORDER BY sysibm.db2_listagg_value(%s)%s" % (value, ordered.group(2) or "")
        return "string_agg(%ssysibm.db2_listagg_value(%s), %s%s)" % (
            "DISTINCT " if distinct else "", value, args[1].strip() if len(args) > 1 else "''", order), end
    return _rewrite_calls(code, _LISTAGG, rewrite)


class FormRefusal(JsonRefusal):
    """A form this host's stand-in does not take: the message names what to
    write instead."""


_JSON_ARRAYAGG = re.compile(r"(?<![\w.$#@\"])JSON_ARRAYAGG\s*\(", re.I)
_JSON_AGG_CLAUSES = re.compile(r"""\s+(?:(?P<nulls>NULL|ABSENT)\s+ON\s+NULL|RETURNING\s+\w+(?:\s*\(\s*\d+\s*[KMG]?\s*\))?
                                   (?:\s+CCSID\s+\d+)?(?:\s+FORMAT\s+JSON)?)\s*$""", re.I | re.X)
_ORDER_BY = re.compile(r"\bORDER\s+BY\b", re.I)


def json_arrayaggs(code, kept):
    """JSON_ARRAYAGG(e [FORMAT JSON] [ORDER BY ...] [ABSENT|NULL ON NULL]
    [RETURNING ...]) as the host's compact JSON array text: PostgreSQL's
    json_agg, the null values left out unless NULL ON NULL (the host's
    default is ABSENT); an array of only null values left out is [], no rows
    at all NULL. A JSON function's value (JSON_OBJECT) goes in as JSON."""
    def rewrite(m, close):
        clauses, inner = _peel_clauses(code[m.end():close], _JSON_AGG_CLAUSES)
        absent = True
        for c in clauses:
            if c.group("nulls"):
                absent = c.group("nulls").upper() == "ABSENT"
        order = ""
        for o in _ORDER_BY.finditer(inner):
            if not any(o.start() > p and o.start() < _close_paren(inner, p) for p in
                       (i for i, ch in enumerate(inner[:o.start()]) if ch == "(")):
                inner, order = inner[:o.start()], " " + inner[o.start():].strip()
                break
        v = _JSON_VALUE_FORMAT.match(inner.strip())
        if not v:
            return None
        value = v.group("value").strip()
        as_json = bool(v.group("json")) or _JSON_OBJECT.match(value) is not None
        element = "(%s)::pg_catalog.json" % value if as_json else value
        agg = "pg_catalog.json_agg(%s%s)" % (element, order)
        if absent:
            agg = ("coalesce(%s FILTER (WHERE (%s) IS NOT NULL), CASE WHEN pg_catalog.count(*) > 0 "
                   "THEN '[]'::pg_catalog.json END)" % (agg, value))
        return "sysibm.db2_json_text(%s)" % agg, close + 1
    return _rewrite_calls(code, _JSON_ARRAYAGG, rewrite)


_JSON_VALUE = re.compile(r"(?<![\w.$#@\"])JSON_VALUE\s*\(", re.I)
_JSON_VALUE_CLAUSES = re.compile(r"""\s+(?:RETURNING\s+(?P<type>\w+(?:\s+\w+)?(?:\s*\(\s*\d+\s*[KMG]?\s*(?:,\s*\d+\s*)?\))?)
                                     (?:\s+CCSID\s+\d+)?
                                     |(?P<act>NULL|ERROR|DEFAULT\s+(?P<default>.+?))\s+ON\s+(?P<on>EMPTY|ERROR))\s*$""",
                                 re.I | re.X | re.S)


def json_values(code, kept):
    """JSON_VALUE(j [FORMAT JSON], path [RETURNING type] [... ON EMPTY] [...
    ON ERROR]) as the scalar PostgreSQL's jsonb_path_query_first finds (lax,
    as the host's paths are by default), in the type RETURNING names (the
    host's default is a string). NULL and DEFAULT ON EMPTY are taken; ERROR
    ON EMPTY or ON ERROR is refused, as is a path given a name (AS)."""
    def rewrite(m, close):
        args = split_top(code[m.end():close])
        if len(args) != 2:
            return None
        returning, default = None, None
        clauses, rest = _peel_clauses(args[1], _JSON_VALUE_CLAUSES)
        for c in clauses:
            if c.group("type"):
                returning = c.group("type")
            elif c.group("act").upper() == "ERROR":
                raise FormRefusal("SQL0104 Token ERROR was not valid. JSON_VALUE ... ERROR ON %s is not taken by "
                                  "this host's stand-in: it takes NULL or DEFAULT ON EMPTY and NULL ON ERROR."
                                  % c.group("on").upper())
            elif c.group("default") and c.group("on").upper() == "EMPTY":
                default = c.group("default").strip()
        if re.search(r"\bAS\s+[\w\"]+\s*$", rest, re.I):
            raise FormRefusal("SQL0104 Token AS was not valid. JSON_VALUE's path takes no name here.")
        j = _JSON_VALUE_FORMAT.match(args[0].strip())
        value = "sysibm.db2_json_value((%s)::pg_catalog.text, (%s)::pg_catalog.text)" % (
            j.group("value").strip(), rest.strip())
        if default is not None:
            value = "coalesce(%s, (%s)::pg_catalog.text)" % (value, default)
        if returning:
            value = "CAST(%s AS %s)" % (value, returning)
        return value, close + 1
    return _rewrite_calls(code, _JSON_VALUE, rewrite)


_CONNECT_BY = re.compile(r"(?<![\w.$#@\"])CONNECT\s+BY\b", re.I)


def refused_forms(code):
    """Forms of the host's SQL that the stand-in refuses, each with what to
    write instead: a hierarchical query (CONNECT BY)."""
    if _CONNECT_BY.search(code):
        raise FormRefusal("SQL0104 Token CONNECT was not valid. Hierarchical queries (START WITH ... CONNECT BY) "
                          "are not taken by this host's stand-in: write a recursive common table expression "
                          "(WITH t (...) AS (initial SELECT UNION ALL SELECT ... FROM t JOIN ...)) instead.")
    return code


def expressions(code, kept):
    """Every rewrite of this module, in order: CONCAT first (CHAR after it
    stands where an expression does), JSON_OBJECT last (its ':' entries;
    JSON_ARRAYAGG before it, which takes a JSON_OBJECT's value as JSON)."""
    up = code.upper()
    if "CONNECT" in up:
        code = refused_forms(code)
    code = concat(code, kept)
    code = datetime_strings(code, kept)
    code = casting_functions(code, kept)
    code = timestamp_strings(code, kept)
    code = durations(code, kept)
    code = listagg(code, kept)
    if "JSON_" in up:  # most statements name no JSON function: no pass over them
        code = json_arrayaggs(code, kept)
        code = json_values(code, kept)
    return json_objects(code, kept)


# A CALL's constant arguments, given to the procedure as string constants:
# the host finds a procedure by its name and number of arguments and assigns
# each argument to its parameter (IBM's CALL), where PostgreSQL finds one by
# the arguments' types (a decimal constant finds no INTEGER parameter, an
# INTEGER one no SMALLINT). A string constant PostgreSQL reads as the
# parameter's type, through the numeric assignment rule ('2.9' given an
# INTEGER is 2: sql/12-numbers.sql). A floating-point constant is given as
# the double it is (9223372036854775807.9E0 is 2**63, past a BIGINT; a whole
# one's digits exact).
_CALL_HEAD = re.compile(r"\s*CALL\s+(?:%s\s*\.\s*)?%s\s*\(" % (_NAME_RE, _NAME_RE), re.I)
_NUMBER = re.compile(r"\s*[+-]?\s*(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*\Z")
# A floating-point constant as the front end wrote it (values.types.float_constants).
_DOUBLE = re.compile(r"(\s*[+-]?\s*)CAST\((\d[\d.]*[eE][+-]?\d+|\.\d+[eE][+-]?\d+) AS pg_catalog\.float8\)\s*\Z")


def call_constants(code, kept=None):
    """CALL l.p(2.9, -1E2, x) as CALL l.p('2.9', '-1E2', x): a text whose
    literals are hidden in `kept`, or (None) one whose literals stand as
    written (a routine's SQL PL)."""
    m = _CALL_HEAD.match(code)
    if not m:
        return code
    close = _close_paren(code, m.end() - 1)
    if close < 0:
        return code
    args = split_top(code[m.end():close], ",")
    for i, a in enumerate(args):
        double = _DOUBLE.match(a)
        if double:
            a = double.group(1) + double.group(2)
        if _NUMBER.match(a):
            number = re.sub(r"\s+", "", a)
            if "e" in number.lower():
                double = float(number)
                if double in (float("inf"), float("-inf")):
                    continue
                number = str(int(double)) if double == int(double) else repr(double)
            text = _quoted(number)
            args[i] = a[:len(a) - len(a.lstrip())] + (_hidden(text, kept) if kept is not None else text)
    return code[:m.end()] + ",".join(args) + code[close:]
