"""DB2 for i's built-in functions whose forms PostgreSQL reads as its own, or
cannot read: written as the stand-in's functions of SYSIBM (devhost/sql; the
list of the host's built-ins is sql/10-builtins.sql), so that a DB2 statement
never reaches PostgreSQL's function of the name with PostgreSQL's meaning.

  DECODE(e, s1, r1, ..., [else])      a CASE: the first result whose search
                                      equals e (NULL equal to NULL), else the last
                                      argument or NULL (not PostgreSQL's
                                      decode(bytea, text)); an e that may
                                      change from one computing to the next is
                                      computed once, in a one-row subquery
  MAX(a, b, ...), MIN, GREATEST, LEAST  sysibm.db2_greatest / db2_least: NULL
                                      where any value is (PostgreSQL's GREATEST
                                      passes NULLs over)
  NVL(a, b, ...)                      COALESCE
  POSITION(s IN t [USING u]), POSITION(s, t, u)   sysibm.locate(s, t)
  SUBSTRING(s FROM a [FOR n] [USING u])           sysibm.substring(s, a [, n])
  OVERLAY(s PLACING i FROM a [FOR n] [USING u])   sysibm.overlay(s, i, a [, n])
  TRIM([BOTH | LEADING | TRAILING] [c] FROM s)    sysibm.strip(s, 'B' | 'L' | 'T' [, c])
  STRIP(s, B | L | T | BOTH | LEADING | TRAILING [, c])   the same
  EXTRACT(u FROM x)                   YEAR ... MINUTE the unit's function (an
                                      INTEGER), SECOND its value with the fraction
                                      (DECIMAL(8, 6)), another sysibm.extract('u', x)
  BOOLEAN(x)                          sysibm.boolean(x) (a type's name to PostgreSQL)
  BLOB, BINARY, VARBINARY('s' [, n])  of a string constant, its bytes in the job's CCSID
  JSON_ARRAY(v [FORMAT JSON], ... [ABSENT | NULL ON NULL] [RETURNING t])
  JSON_ARRAY(fullselect ...)          the host's compact JSON array (ABSENT the default)
  JSON_QUERY(j [FORMAT JSON], path [RETURNING t] [wrapper] [quotes]
             [... ON EMPTY] [... ON ERROR])   sysibm.db2_json_query
  JSON_OBJECTAGG([KEY] k VALUE v | k : v [FORMAT JSON] [NULL | ABSENT ON NULL] [RETURNING t])
                                      the host's compact JSON object of the
                                      group (NULL ON NULL the default)
  XMLELEMENT(...), XMLSERIALIZE(...), the other XML functions, JSON_TABLE
  and ROWID, whose forms PostgreSQL would read in its own way: the statement
  is SELECT sysibm.<name>(), which the server refuses in the host's words as
  not kept (NotKept).
"""
import re
import secrets

from frontend.errors import builtin_traits
from rewrite.text import _host_error_call, outside, scan, split_top
from values.expressions import _peel_clauses, _rewrite_calls, expression_starts


class BuiltinRefusal(Exception):
    """A built-in's form this host answers with an error of its own."""

    def __init__(self, state, message):
        super().__init__(message)
        self.state = state

    def statement(self):
        return _host_error_call(self.state, str(self))


def _calls(*names):
    """A call of one of the names, unqualified or qualified SYSIBM, its opening parenthesis last."""
    return re.compile(r"(?<![\w.$#@\"\x00])(?:SYSIBM\s*\.\s*)?(%s)\s*\(" % "|".join(names), re.I)


def _rewritten(code, pattern, make):
    """Each call pattern finds (its opening parenthesis last), its arguments
    rewritten first (a call of the same name inside it), as make(m, inner,
    code) gives the whole call; None keeps it as written."""
    def rewrite(m, close):
        inner = _rewritten(code[m.end():close], pattern, make)
        made = make(m, inner, code)
        return (code[m.start():m.end()] + inner + ")" if made is None else made), close + 1
    return _rewrite_calls(code, pattern, rewrite)


def _top_words(text, words):
    """The positions and texts of the words (upper case) outside parentheses."""
    return [(pos, tok.upper()) for pos, kind, tok, depth in outside(scan(text), 0)
            if depth == 0 and kind == "word" and tok.upper() in words]


def _keyword_parts(text, words):
    """The words (upper case) outside parentheses in their order, and the text
    before the first and after each: SUBSTRING(s FROM a FOR n) gives
    ["FROM", "FOR"] and [s, a, n]."""
    found = _top_words(text, words)
    ends = [pos for pos, _ in found[1:]] + [len(text)]
    parts = [text[:found[0][0]] if found else text]
    parts += [text[pos + len(word):end] for (pos, word), end in zip(found, ends)]
    return [word for _, word in found], parts


def _unit_dropped(args):
    """A call's arguments without a last CODEUNITS16, CODEUNITS32 or OCTETS."""
    if len(args) > 1 and args[-1].strip().upper() in ("CODEUNITS16", "CODEUNITS32", "OCTETS"):
        return args[:-1]
    return args


_USING = re.compile(r"\s+USING\s+(?:CODEUNITS16|CODEUNITS32|OCTETS)\s*$", re.I)


_DECODE = _calls("DECODE")
# The functions a first argument calls (the last part of a qualified name).
_CALLED = re.compile(r"(?<![\w$#@])([A-Za-z_][\w$#@]*)\s*\(")
_NEXT_VALUE = re.compile(r"\bNEXT\s+VALUE\b|\bNEXTVAL\b", re.I)
_OVER = re.compile(r"\bOVER\b", re.I)


def _computed_once(value):
    """Whether DECODE's first argument must be read once through a one-row
    subquery: it may give another value each time it is computed (NEXT VALUE
    FOR, or a function the catalog lists as volatile), and it holds nothing
    that belongs to the statement's own level, which the subquery would take
    to its own (an aggregate or window function: COUNT(*) would count the
    subquery's one row; a grouped expression would no longer be found)."""
    called = [builtin_traits(name) for name in _CALLED.findall(value)]
    if _OVER.search(value) or any(t & {"a", "w"} for t in called):
        return False
    return bool(_NEXT_VALUE.search(value)) or any("v" in t for t in called)
# Statements whose expressions PostgreSQL stores and where it takes no
# subquery (a default, a CHECK, a generated column, an index's key, a
# trigger's WHEN): there the host allows only deterministic functions anyway.
_STORED_EXPRESSIONS = re.compile(r"\s*(?:CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+|ENCODED\s+VECTOR\s+)?"
                                 r"(?:(?:GLOBAL\s+)?TEMPORARY\s+)?(?:TABLE|INDEX|TRIGGER)\b|ALTER\s+TABLE\b"
                                 r"|DECLARE\s+GLOBAL\s+TEMPORARY\b)", re.I)
# The name the value is read by in its one-row subquery: drawn once a front
# end, so that no statement written before it could be read names it (and a
# statement that copies it confuses only itself).
_DECODE_VALUE = "omb_decode_%s" % secrets.token_hex(6)


def _decode(code):
    once = not _STORED_EXPRESSIONS.match(code)

    def rewrite(m, inner, _code):
        args = [a.strip() for a in split_top(inner)]
        if len(args) < 3:
            raise BuiltinRefusal("42605", "SQL0170 Number of arguments for function DECODE not valid.")
        value, rest = args[0], args[1:]
        default = rest.pop() if len(rest) % 2 else None
        # The host computes the expression once and compares it with each
        # search; written into every WHEN, a volatile one (RAND(), NEXT VALUE
        # FOR) would be computed again for each. So such a value is read once
        # through a one-row subquery (PostgreSQL folds it back into the CASE
        # where the value is not volatile).
        shared = once and _computed_once(value)
        read = '"%s"."%s"' % (_DECODE_VALUE, _DECODE_VALUE) if shared else "(%s)" % value
        whens = " ".join("WHEN %s IS NOT DISTINCT FROM (%s) THEN %s" % (read, rest[i], rest[i + 1])
                         for i in range(0, len(rest), 2))
        case = "CASE %s%s END" % (whens, " ELSE %s" % default if default is not None else "")
        if shared:
            # Parenthesised twice: a value of its own wherever it stands (VALUES (SELECT ...) is a query).
            return '((SELECT %s FROM (SELECT (%s) AS "%s") AS "%s"))' % (case, value, _DECODE_VALUE, _DECODE_VALUE)
        return "(%s)" % case
    return _rewritten(code, _DECODE, rewrite)


_EXTREMES = _calls("MAX", "MIN", "GREATEST", "LEAST")


def _extremes(code):
    def rewrite(m, inner, _code):
        args = split_top(inner)
        if len(args) < 2:
            return None
        name = "db2_greatest" if m.group(1).upper() in ("MAX", "GREATEST") else "db2_least"
        return "sysibm.%s(%s)" % (name, ",".join(args))
    return _rewritten(code, _EXTREMES, rewrite)


_NVL = _calls("NVL")


def _nvl(code):
    return _rewritten(code, _NVL, lambda m, inner, _code: "COALESCE(%s)" % inner)


_POSITION = _calls("POSITION")


def _position(code):
    def rewrite(m, inner, _code):
        found = _top_words(inner, {"IN"})
        if found:
            pos = found[0][0]
            return "sysibm.locate(%s,%s)" % (inner[:pos], _USING.sub("", inner[pos + 2:]))
        args = split_top(inner)
        if len(args) == 3:
            return "sysibm.locate(%s,%s)" % tuple(_unit_dropped(args))
        return None
    return _rewritten(code, _POSITION, rewrite)


_SUBSTRING = _calls("SUBSTRING")


def _substring(code):
    def rewrite(m, inner, _code):
        words, parts = _keyword_parts(_USING.sub("", inner), {"FROM", "FOR"})
        if words in (["FROM"], ["FROM", "FOR"]):
            return "sysibm.substring(%s)" % ",".join(parts)
        args = split_top(inner)
        if len(_unit_dropped(args)) < len(args):
            return "sysibm.substring(%s)" % ",".join(_unit_dropped(args))
        return None
    return _rewritten(code, _SUBSTRING, rewrite)


_OVERLAY = _calls("OVERLAY")


def _overlay(code):
    def rewrite(m, inner, _code):
        words, parts = _keyword_parts(_USING.sub("", inner), {"PLACING", "FROM", "FOR"})
        if words in (["PLACING", "FROM"], ["PLACING", "FROM", "FOR"]):
            return "sysibm.overlay(%s)" % ",".join(parts)
        return None
    return _rewritten(code, _OVERLAY, rewrite)


_SIDES = {"BOTH": "B", "B": "B", "LEADING": "L", "L": "L", "TRAILING": "T", "T": "T"}
_TRIM = _calls("TRIM")
_SIDE = re.compile(r"\s*(BOTH|LEADING|TRAILING|B|L|T)(?![\w#$@])", re.I)


def _trim(code):
    def rewrite(m, inner, _code):
        found = _top_words(inner, {"FROM"})
        if not found:
            return "sysibm.strip(%s)" % inner
        head, source = inner[:found[0][0]], inner[found[0][0] + 4:]
        side = _SIDE.match(head)
        how = _SIDES[side.group(1).upper()] if side else "B"
        strip = head[side.end():] if side else head
        return "sysibm.strip(%s,'%s'%s)" % (source, how, "," + strip if strip.strip() else "")
    return _rewritten(code, _TRIM, rewrite)


_STRIP = _calls("STRIP")


def _strip(code):
    def rewrite(m, inner, _code):
        args = split_top(inner)
        if len(args) < 2 or args[1].strip().upper() not in _SIDES:
            return None
        return "sysibm.strip(%s,'%s'%s)" % (args[0], _SIDES[args[1].strip().upper()],
                                            "".join("," + a for a in args[2:]))
    return _rewritten(code, _STRIP, rewrite)


_EXTRACT = _calls("EXTRACT")
_FIELD = re.compile(r"\s*([A-Za-z_]+)\s+FROM\s", re.I)
_FIELD_FUNCTIONS = {"YEAR": "sysibm.year", "MONTH": "sysibm.month", "DAY": "sysibm.day", "HOUR": "sysibm.hour",
                    "MINUTE": "sysibm.minute", "SECOND": "sysibm.db2_extract_second"}


def _extract(code):
    def rewrite(m, inner, _code):
        field = _FIELD.match(inner)
        if not field:
            return None
        value = inner[field.end():]
        unit = field.group(1).upper()
        if unit in _FIELD_FUNCTIONS:
            return "%s(%s)" % (_FIELD_FUNCTIONS[unit], value)
        return "sysibm.extract('%s',%s)" % (unit.lower(), value)
    return _rewritten(code, _EXTRACT, rewrite)


_BOOLEAN = re.compile(r"(?<![\w.$#@\"\x00])BOOLEAN\s*\(", re.I)


def _boolean(code, kept):
    return _rewritten(code, _BOOLEAN, lambda m, inner, text: "sysibm.boolean(%s)" % inner
                      if expression_starts(text, m.start(), kept) else None)


# BLOB, BINARY and VARBINARY of a string constant: the string's bytes in the
# job's CCSID (sysibm.blob(text) ...), where PostgreSQL would read the
# constant as its own binary input, the type of the function's name.
_BINARY = _calls("BLOB", "BINARY", "VARBINARY")
_STRING_FIRST = re.compile(r"\s*\x00(\d+)\x00\s*$")


def _binary(code, kept):
    def rewrite(m, inner, _code):
        args = split_top(inner)
        first = _STRING_FIRST.match(args[0])
        if not first or not kept[int(first.group(1))].startswith("'"):
            return None
        return "sysibm.%s(%s)" % (m.group(1).lower(), ",".join(["CAST(%s AS pg_catalog.text)" % args[0]] + args[1:]))
    return _rewritten(code, _BINARY, rewrite)


_JSON_NULLS = re.compile(r"""\s+(?:(?P<nulls>NULL|ABSENT)\s+ON\s+NULL
                             |RETURNING\s+\w+(?:\s*\(\s*\d+\s*[KMG]?\s*\))?(?:\s+CCSID\s+\d+)?(?:\s+FORMAT\s+JSON)?
                             |(?P<unique>WITH|WITHOUT)\s+UNIQUE(?:\s+KEYS)?)\s*$""", re.I | re.X)
_FORMAT_JSON = re.compile(r"^(?P<value>.+?)(?P<json>\s+FORMAT\s+JSON)?\s*$", re.I | re.S)
# A value that is JSON itself: another JSON function's.
_JSON_FUNCTION = re.compile(r"\s*(?:SYSIBM\s*\.\s*)?(?:JSON_OBJECT|JSON_ARRAY|JSON_QUERY|JSON_ARRAYAGG|"
                            r"JSON_OBJECTAGG|db2_json_array|db2_json_query|db2_json_text)\s*\(", re.I)


def _json_value(value):
    """A JSON function's argument as PostgreSQL's json: FORMAT JSON and
    another JSON function's value as the JSON they are, any other value as
    to_json makes it (a string quoted, a number as it is)."""
    v = _FORMAT_JSON.match(value)
    text = v.group("value").strip()
    if v.group("json") or _JSON_FUNCTION.match(text):
        return "CAST(%s AS pg_catalog.json)" % text
    # json_build_array takes a literal of no type (a string, NULL), which to_json does not.
    return "(pg_catalog.json_build_array(%s) -> 0)" % text


def _json_clauses(inner, default_absent):
    """The clauses at the end of a JSON function's arguments: whether it
    leaves NULL values out, and what stands before the clauses."""
    clauses, rest = _peel_clauses(inner, _JSON_NULLS)
    absent = default_absent
    for c in clauses:
        if c.group("nulls"):
            absent = c.group("nulls").upper() == "ABSENT"
        if c.group("unique") and c.group("unique").upper() == "WITH":
            raise BuiltinRefusal("42601", "SQL0104 Token UNIQUE was not valid. This host does not check JSON "
                                 "keys for duplicates: WITH UNIQUE KEYS is not taken.")
    return absent, rest


_JSON_ARRAY = _calls("JSON_ARRAY")
_FULLSELECT = re.compile(r"\s*\(*\s*(?:SELECT|VALUES|WITH)\b", re.I)


def _json_arrays(code):
    def rewrite(m, inner, _code):
        absent, inner = _json_clauses(inner, True)
        if _FULLSELECT.match(inner):
            query = _FORMAT_JSON.match(inner)
            element = "CAST(q.v AS pg_catalog.json)" if query.group("json") else "pg_catalog.to_json(q.v)"
            return ("((SELECT sysibm.db2_json_array(%s, VARIADIC coalesce(pg_catalog.array_agg(%s), "
                    "CAST('{}' AS pg_catalog.json[]))) FROM (%s) AS q(v)))"
                    % ("true" if absent else "false", element, query.group("value")))
        values = [_json_value(v) for v in split_top(inner)] if inner.strip() else []
        return "sysibm.db2_json_array(%s%s)" % ("true" if absent else "false",
                                               "".join(", " + v for v in values))
    return _rewritten(code, _JSON_ARRAY, rewrite)


_JSON_QUERY = _calls("JSON_QUERY")
_JSON_QUERY_CLAUSES = re.compile(r"""\s+(?:RETURNING\s+\w+(?:\s*\(\s*\d+\s*[KMG]?\s*\))?(?:\s+CCSID\s+\d+)?
                                        (?:\s+FORMAT\s+JSON)?
                                     |(?P<wrapper>WITHOUT(?:\s+ARRAY)?|WITH(?:\s+(?:CONDITIONAL|UNCONDITIONAL))?
                                        (?:\s+ARRAY)?)\s+WRAPPER
                                     |(?P<quotes>KEEP|OMIT)\s+QUOTES(?:\s+ON\s+SCALAR\s+STRING)?
                                     |(?P<act>NULL|ERROR|EMPTY\s+ARRAY|EMPTY\s+OBJECT)\s+ON\s+(?P<on>EMPTY|ERROR))\s*$""",
                                 re.I | re.X)


def _json_queries(code):
    def rewrite(m, inner, _code):
        args = split_top(inner)
        if len(args) != 2:
            return None
        clauses, path = _peel_clauses(args[1], _JSON_QUERY_CLAUSES)
        wrapper, omit, on = "WITHOUT", False, {"EMPTY": "NULL", "ERROR": "NULL"}
        for c in clauses:
            if c.group("wrapper"):
                w = c.group("wrapper").upper().split()
                wrapper = "WITHOUT" if w[0] == "WITHOUT" else "CONDITIONAL" if "CONDITIONAL" in w else "UNCONDITIONAL"
            elif c.group("quotes"):
                omit = c.group("quotes").upper() == "OMIT"
            elif c.group("act"):
                if c.group("act").upper() == "ERROR":
                    raise BuiltinRefusal("42601", "SQL0104 Token ERROR was not valid. JSON_QUERY ... ERROR ON %s is not "
                                         "taken by this host's stand-in: it takes NULL, EMPTY ARRAY or EMPTY OBJECT "
                                         "ON EMPTY and ON ERROR." % c.group("on").upper())
                on[c.group("on").upper()] = " ".join(c.group("act").upper().split())
        j = _FORMAT_JSON.match(args[0])
        return ("sysibm.db2_json_query(CAST(%s AS pg_catalog.text), CAST(%s AS pg_catalog.text), '%s', %s, '%s', '%s')"
                % (j.group("value").strip(), path.strip(), wrapper, "true" if omit else "false", on["EMPTY"],
                   on["ERROR"]))
    return _rewritten(code, _JSON_QUERY, rewrite)


_JSON_OBJECTAGG = _calls("JSON_OBJECTAGG")
_KEY_VALUE = re.compile(r"^\s*(?:KEY\s+)?(?P<key>.+?)\s+VALUE\s+(?P<value>.+?)\s*$", re.I | re.S)


def _json_objectaggs(code):
    def rewrite(m, inner, _code):
        absent, inner = _json_clauses(inner, False)
        entry = _KEY_VALUE.match(inner)
        if entry:
            key, value = entry.group("key"), entry.group("value")
        else:
            colon = split_top(inner, ":")
            if len(colon) != 2:
                return None
            key, value = colon
        v = _FORMAT_JSON.match(value)
        agg = "pg_catalog.json_object_agg(%s, %s)" % (key.strip(), _json_value(value))
        if absent:
            agg += " FILTER (WHERE (%s) IS NOT NULL)" % v.group("value").strip()
        return "sysibm.db2_json_text(%s)" % agg
    return _rewritten(code, _JSON_OBJECTAGG, rewrite)


class NotKept(BuiltinRefusal):
    """A statement naming a built-in this host does not keep whose form
    PostgreSQL's grammar reads (XMLELEMENT's NAME, XMLSERIALIZE's AS) or
    refuses (XMLGROUP's AS, JSON_TABLE's COLUMNS, ROWID's string, which it
    would take for a cast) in its own way: the statement is a call of the
    stand-in's routine of the name (sql/61-not-kept.sql), which the server
    refuses with the list's reason, as it refuses every other call of it."""

    def __init__(self, name):
        super().__init__("42601", name)
        self.name = name.lower()

    def statement(self):
        return "SELECT sysibm.%s(%s)" % (self.name, "*" if self.name in _AGGREGATES else "")


_AGGREGATES = {"xmlagg", "xmlgroup"}
_UNREAD = _calls("XMLAGG", "XMLATTRIBUTES", "XMLCOMMENT", "XMLCONCAT", "XMLDOCUMENT", "XMLELEMENT", "XMLFOREST",
                 "XMLGROUP", "XMLNAMESPACES", "XMLPARSE", "XMLPI", "XMLROW", "XMLSERIALIZE", "XMLTEXT",
                 "XMLVALIDATE", "XSLTRANSFORM", "XMLTABLE", "JSON_TABLE", "ROWID")


def _unread(code):
    m = _UNREAD.search(code)
    if m:
        raise NotKept(m.group(1))
    return code


# The host's date and time functions that read its date, time and timestamp
# strings themselves (sysibm's text forms): named by their library, so that
# values.expressions leaves such a string a string in their arguments.
_READS_HOST_STRINGS = re.compile(r"(?<![\w.$#@\"\x00])(NEXT_DAY|MONTHS_BETWEEN|JULIAN_DAY|ADD_DAYS|ADD_HOURS|"
                                 r"ADD_MINUTES|ADD_SECONDS|ADD_YEARS|FIRST_DAY|TIMESTAMP_ISO|ROUND_TIMESTAMP|"
                                 r"TRUNC_TIMESTAMP|DAYOFMONTH|TO_CHAR|TO_DATE|TO_TIMESTAMP)(?=\s*\()", re.I)


def _host_string_readers(code):
    return _READS_HOST_STRINGS.sub(lambda m: "sysibm." + m.group(1).lower(), code)


# Each form by the words a statement must hold for it (upper case), so that
# a statement holding none costs a few substring tests.
_FORMS = (("DECODE", _decode), ("NVL", _nvl), ("POSITION", _position), ("SUBSTRING", _substring),
          ("OVERLAY", _overlay), ("TRIM", _trim), ("STRIP", _strip), ("EXTRACT", _extract), ("MAX", _extremes),
          ("MIN", _extremes), ("GREATEST", _extremes), ("LEAST", _extremes), ("JSON_ARRAY", _json_arrays),
          ("JSON_QUERY", _json_queries), ("JSON_OBJECTAGG", _json_objectaggs), ("XML", _unread),
          ("XSLT", _unread), ("JSON_TABLE", _unread), ("ROWID", _unread),
          ("DAY", _host_string_readers), ("MONTHS_BETWEEN", _host_string_readers),
          ("TIMESTAMP", _host_string_readers), ("JULIAN", _host_string_readers), ("ADD_", _host_string_readers),
          ("TO_", _host_string_readers))


def builtins(code, kept):
    """Every form above in a statement whose literals, delimited names and
    comments stand hidden (rewrite.text._protect); BuiltinRefusal where the
    host answers the form with an error."""
    up = code.upper()
    done = set()
    for word, form in _FORMS:
        if word in up and form not in done:
            done.add(form)
            code = form(code)
    if "BOOLEAN" in up:
        code = _boolean(code, kept)
    if "BINARY" in up or "BLOB" in up:
        code = _binary(code, kept)
    return code
