"""Everyday DB2 for i expressions that PostgreSQL's grammar cannot take, on a
text whose literals, delimited names and comments are hidden (dialect_text):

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

Where an expression stands is read from the token before the name: an
operator, an opening parenthesis, a comma or a keyword that an expression
follows (SELECT, WHERE, THEN ...). After a name, AS, RETURNS or TYPE the word is
a data type (a column's, a parameter's, CAST's). So the name is qualified only
where PostgreSQL expects an expression, and a text that is wrong there keeps
failing at a token its writer wrote.
"""
import re

from dialect_text import _close_paren, _host_error_call, _split_top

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


def _previous(code, pos, kept):
    """The kind ('word', 'number', 'literal', 'name', 'char' or 'start') and
    text of the token before pos, comments skipped."""
    while True:
        while pos > 0 and code[pos - 1].isspace():
            pos -= 1
        if pos == 0:
            return "start", ""
        if code[pos - 1] == "\x00":
            start = code.rindex("\x00", 0, pos - 1)
            text = kept[int(code[start + 1:pos - 1])]
            if text.startswith(("--", "/*")):
                pos = start
                continue
            return ("name" if text.startswith('"') else "literal"), text
        end = pos
        while pos > 0 and _WORD_CHARS.match(code[pos - 1]):
            pos -= 1
        if pos == end:
            # PostgreSQL's x::type is no place for an expression, as JSON_OBJECT's 'k': v is.
            if code[pos - 1] == ":" and pos > 1 and code[pos - 2] == ":":
                return "char", "::"
            return "char", code[pos - 1]
        token = code[pos:end]
        if token[0].isdigit() or token[0] == "$" and token[1:].isdigit():
            return "number", token
        return "word", token.upper()


def expression_starts(code, pos, kept):
    """Whether an expression (an operand) starts at pos."""
    kind, text = _previous(code, pos, kept)
    return (kind == "word" and text in _EXPRESSION_AFTER) or (kind == "char" and text in _OPERATOR_CHARS)


def _operand_ends(code, pos, kept):
    """Whether an operand ends just before pos (an infix operator follows)."""
    kind, text = _previous(code, pos, kept)
    if kind in ("number", "literal", "name"):
        return True
    if kind == "char":
        return text in ")]?"
    return kind == "word" and text not in _CLAUSE_WORDS


# The statements whose parentheses hold a routine's signature, a list of types.
_SIGNATURE = re.compile(r"""\s*(?:DROP|COMMENT\s+ON|LABEL\s+ON|ALTER|(?:GRANT|REVOKE)\b[^;]*?\bON)\s+
                            (?:SPECIFIC\s+)?(?:FUNCTION|PROCEDURE|ROUTINE)\b""", re.I | re.X)

_CASTS = re.compile(r"(?<![\w.$#@\"])(CHARACTER|CHAR|VARCHAR|DECIMAL|DEC|INTEGER|INT|SMALLINT|BIGINT|DOUBLE|FLOAT"
                    r"|REAL|DATE|TIME|TIMESTAMP)\s*(?=\()", re.I)
_FORMATS = re.compile(r",\s*(ISO|USA|EUR|JIS|LOCAL)\s*$", re.I)


def casting_functions(code, kept):
    """CHAR(x) and the other casting functions where an expression stands, as
    the functions of sysibm that take the host's arguments."""
    out, pos = [], 0
    if _SIGNATURE.match(code):
        return code
    for m in _CASTS.finditer(code):
        if m.start() < pos or not expression_starts(code, m.start(), kept):
            continue
        name = m.group(1).lower()
        name = "char" if name == "character" else name
        out.append(code[pos:m.start()])
        out.append("sysibm." + name)
        pos = m.end()
        close = _close_paren(code, pos)
        if name in ("char", "varchar") and close > 0:
            f = _FORMATS.search(code, pos, close)
            if f:
                out.append(code[pos:f.start(1)] + "'%s'" % f.group(1).upper())
                pos = f.end(1)
    out.append(code[pos:])
    return "".join(out)


def _is_string(placeholder, kept):
    m = re.fullmatch(r"\x00(\d+)\x00", placeholder)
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


# The host's own timestamp form, which PostgreSQL's timestamp input does not read.
_DB2_TIMESTAMP = re.compile(r"'\s*\d{4}-\d{1,2}-\d{1,2}-\d{1,2}\.\d{1,2}\.\d{1,2}(?:\.\d{1,12})?\s*'")
_ARGUMENT_OF_CAST = re.compile(r"(?:\bsysibm\.\w+|\bCAST)\s*\(\s*$", re.I)


def timestamp_strings(code, kept):
    """A string in the host's timestamp form as sysibm.db2_timestamp_string
    (devhost/sql/13-casts.sql): the string where a string is wanted, a
    timestamp where one is. Not where a casting function reads it already."""
    def typed(m):
        if not _DB2_TIMESTAMP.fullmatch(kept[int(m.group(1))]) or _ARGUMENT_OF_CAST.search(code, 0, m.start()):
            return m.group(0)
        return m.group(0) + "::sysibm.db2_timestamp_string"
    return re.sub(r"\x00(\d+)\x00", typed, code)


_CONCAT = re.compile(r"(?<![\w.$#@\"])CONCAT(?![\w#$@])", re.I)


def concat(code, kept):
    """CONCAT between two operands is ||; CONCAT(a, b) where an expression
    stands is the function (NULL when either is)."""
    out, pos = [], 0
    for m in _CONCAT.finditer(code):
        if _operand_ends(code, m.start(), kept):
            out.append(code[pos:m.start()] + "||")
            pos = m.end()
        elif re.match(r"\s*\(", code[m.end():]) and expression_starts(code, m.start(), kept):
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
    """The arguments of JSON_OBJECT as json_build_object's, or JsonRefusal."""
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
    for entry in _split_top(inner, ",") if inner.strip() else []:
        m = _JSON_ENTRY.match(entry)
        if m:
            key, value, as_json = m.group("key"), m.group("value"), m.group("json")
        else:
            colon = _split_top(entry, ":")
            if len(colon) != 2:
                raise JsonRefusal(entry.strip())
            v = _JSON_VALUE_FORMAT.match(colon[1])
            key, value, as_json = colon[0], v.group("value"), v.group("json")
        value = value.strip()
        nested = re.fullmatch(r"sysibm\.db2_json_text\((.*)\)", value, re.S)
        if nested and _close_paren(value, len("sysibm.db2_json_text")) == len(value) - 1:
            # A JSON function's value is JSON inside another, as FORMAT JSON.
            value, as_json = nested.group(1), False
        args += [key.strip(), "(%s)::json" % value if as_json else value]
    built = "json_build_object(%s)" % ", ".join(args)
    return "sysibm.db2_json_text(%s)" % ("json_strip_nulls(%s)" % built if absent else built)


def json_objects(code, kept):
    """JSON_OBJECT with DB2's entries (KEY k VALUE v, k VALUE v, k : v), FORMAT
    JSON, NULL|ABSENT ON NULL and RETURNING, as a compact JSON text as the
    host writes it. WITH UNIQUE KEYS is refused."""
    m = _JSON_OBJECT.search(code)
    if not m:
        return code
    close = _close_paren(code, m.end() - 1)
    if close < 0:
        return code
    inner = json_objects(code[m.end():close], kept)
    try:
        call = _json_object(inner)
    except JsonRefusal as e:
        raise JsonRefusal(str(e))
    return code[:m.start()] + call + json_objects(code[close + 1:], kept)


def json_refusal(error):
    return _host_error_call("42601", "SQL0104 Token UNIQUE was not valid. This host does not check JSON_OBJECT keys "
                            "for duplicates: WITH UNIQUE KEYS is not taken." if str(error) == "WITH UNIQUE KEYS" else
                            "SQL0104 Token JSON_OBJECT was not valid. An entry of JSON_OBJECT is KEY k VALUE v, "
                            "k VALUE v or k : v.")


def expressions(code, kept):
    """Every rewrite of this module, in order: CONCAT first (CHAR after it
    stands where an expression does), JSON_OBJECT last (its ':' entries)."""
    code = concat(code, kept)
    code = datetime_strings(code, kept)
    code = casting_functions(code, kept)
    code = timestamp_strings(code, kept)
    return json_objects(code, kept)
