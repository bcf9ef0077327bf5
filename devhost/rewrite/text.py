"""The text of a statement as the dialect front end reads it: literals,
delimited names and comments kept apart from the code around them, and the
small pieces of SQL text the other modules build."""
import re

_TOKEN = re.compile(r"""
    (?P<str>[Ee]?'(?:[^']|'')*'?)       # string literal
  | (?P<ident>"(?:[^"]|"")*"?)          # quoted identifier
  | (?P<line>--[^\n]*)                  # line comment
  | (?P<block>/\*.*?(?:\*/|$))          # block comment
  | (?P<dollar>\$(?P<tag>[A-Za-z_]*)\$.*?(?:\$(?P=tag)\$|$))  # dollar quoting
""", re.S | re.X)

# Where _protect hid a text: \x00n\x00, n its place in the texts kept.
_PLACEHOLDER = re.compile(r"\x00(\d+)\x00")

_NAME = r"[A-Za-z_#$@][\w#$@]*"
_QUALIFIED = r"(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)" % (_NAME, _NAME)


# DB2 for i folds an ordinary identifier (a letter, #, $, @ or _, then
# letters, digits, _, #, $, @) to upper case, PostgreSQL to lower case. So the
# stand-in keeps every name in the other case where its case is one: the
# ordinary CUSTOMER (or "CUSTOMER") as customer, the delimited "customer" as
# CUSTOMER, so that the two stay apart as on the host. A name of mixed case,
# or with any other character ("Cust", "a b"), is kept as written. The mapping
# is its own inverse: the same function gives the host's name of a server's.
_ORDINARY_UPPER = re.compile(r"[A-Z_#$@][A-Z0-9_#$@]*")
_ORDINARY_LOWER = re.compile(r"[a-z_#$@][a-z0-9_#$@]*")


def other_case(name):
    """The server's name of a host's name (a bare one, as the catalog or a
    string gives it), and the host's of a server's: an ordinary-looking name
    all in one case in the other case, any other as it is."""
    if _ORDINARY_UPPER.fullmatch(name):
        return name.lower()
    if _ORDINARY_LOWER.fullmatch(name):
        return name.upper()
    return name


def server_name(delimited):
    """A delimited name as the server is sent it, still delimited ("ORDER" is
    a reserved word there): "CUSTOMER" as "customer", the ordinary name's
    form, "customer" as "CUSTOMER", any other as written."""
    inner = delimited[1:-1]
    if len(delimited) < 2 or not delimited.endswith('"') or '"' in inner:
        return delimited
    return '"%s"' % other_case(inner)


def is_folded(delimited):
    """Whether a delimited name, as the server is sent it, is the form an
    ordinary name takes there ("customer")."""
    inner = delimited[1:-1]
    return bool(_ORDINARY_LOWER.fullmatch(inner)) and inner != inner.upper()


# An ordinary name with the host's name characters # and @ (CUST#, NAME@),
# which PostgreSQL's grammar reads as operators: sent as the delimited name
# PostgreSQL keeps the ordinary one as ("cust#"). A # or @ is a name's only
# directly after a character of it, so PostgreSQL's operators between names
# (a @> b, x #> y) and before a value (@ -5) stay operators. A name the host
# begins with # or @ is read as PostgreSQL reads it.
_EXTENDED_NAME = re.compile(r"(?<![\w#$@\x00])[A-Za-z_][\w$]*[#@][\w#$@]*")


def _extended(m, kept):
    kept.append('"%s"' % m.group(0).lower())
    kept.written[len(kept) - 1] = m.group(0)
    return "\x00%d\x00" % (len(kept) - 1)


class Kept(list):
    """The texts _protect hides, as the server is sent them (delimited names
    through server_name); `written` the ones server_name changed, as written,
    by their place."""

    def __init__(self):
        super().__init__()
        self.written = {}


# A user profile where a statement names one (GRANT ... TO, REVOKE ... FROM,
# AUTHORIZATION): the stand-in keeps a profile as a role under its name in
# upper case, which the logon compares exactly, so such a name stays as written.
_PROFILES = re.compile(r"""(?:^|;)\s*(?:GRANT|REVOKE)\b[^;]*?\b(?:TO|FROM)\s+(?P<list>%(p)s(?:\s*,\s*%(p)s)*)
                         |\bAUTHORIZATION\s+(?P<one>%(p)s)""" % {"p": r"(?:[\w#$@]+|\x00\d+\x00)"}, re.I | re.X)


def _profiles_as_written(code, kept):
    for m in _PROFILES.finditer(code):
        for n in _PLACEHOLDER.findall(m.group("list") or m.group("one")):
            kept[int(n)] = kept.written.pop(int(n), kept[int(n)])


def _protect(sql):
    """Replaces literals, quoted names and comments by placeholders. This is
    where the front end reads every delimited name of a statement it passes
    on (a routine's or trigger's body included), so the one place where a
    delimited name becomes the server's."""
    kept = Kept()

    def hide(m):
        text = m.group(0)
        kept.append(server_name(text) if m.lastgroup == "ident" else text)
        if kept[-1] != text:
            kept.written[len(kept) - 1] = text
        return "\x00%d\x00" % (len(kept) - 1)
    code = _TOKEN.sub(hide, sql)
    if "#" in code or "@" in code:
        code = _EXTENDED_NAME.sub(lambda m: _extended(m, kept), code)
    if kept.written:
        _profiles_as_written(code, kept)
    return code, kept


def bare_names(code, kept):
    """The text with each delimited name that server_name folded as the
    ordinary name it is (\"TRG1\" as trg1), for the front end's own forms
    that read a name where only an ordinary one was expected."""
    written = getattr(kept, "written", {})
    return _PLACEHOLDER.sub(lambda m: kept[int(m.group(1))][1:-1] if int(m.group(1)) in written
                            and is_folded(kept[int(m.group(1))]) else m.group(0), code)


def _restore(code, kept):
    return _PLACEHOLDER.sub(lambda m: kept[int(m.group(1))], code)


def restore_written(code, kept):
    """The text with its placeholders as the statement wrote them: for what
    the host's catalog keeps as written (a routine's body, a trigger's action)."""
    written = getattr(kept, "written", {})
    return _PLACEHOLDER.sub(lambda m: written.get(int(m.group(1)), kept[int(m.group(1))]), code)


# The one lexer of the front end's scanners: a text as written (strings,
# delimited names, comments) or as _protect leaves it (each of those a
# placeholder, "hidden").
_LEX = re.compile(r"""
    (?P<ws>\s+)
  | (?P<hidden>\x00\d+\x00)
  | (?P<comment>--[^\n]*|/\*.*?(?:\*/|$))
  | (?P<str>[EeXxGgNn]?'(?:[^']|'')*'?)
  | (?P<qident>"(?:[^"]|"")*"?)
  | (?P<dollar>\$(?P<tag>[A-Za-z_]*)\$.*?(?:\$(?P=tag)\$|$))
  | (?P<word>[A-Za-z_#$@][\w#$@]*)
  | (?P<num>\d+(?:\.\d*)?(?:[Ee][+-]?\d+)?|\.\d+)
  | (?P<op>:=|<>|<=|>=|\|\||.)
""", re.S | re.X)


def tokens(text, start=0):
    """(kind, text) of each token of a text from start: ws, hidden, comment,
    str, qident, dollar, word, num or op."""
    return [(kind, tok) for _, kind, tok in scan(text, start)]


def scan(text, start=0):
    """(position, kind, text) of each token of a text from start."""
    for m in _LEX.finditer(text, start):
        yield m.start(), (m.lastgroup if m.lastgroup != "tag" else "dollar"), m.group(0)


def indexed(toks, start=0):
    """(index, kind, text) of each token of a token list from start."""
    for n in range(start, len(toks)):
        yield (n,) + tuple(toks[n])


def outside(items, depth=0):
    """The one scanner of "a comma or a word outside parentheses": for each
    (key, kind, token) of scan() or indexed(), (key, kind, token, depth),
    depth the number of parentheses open around the token (a parenthesis
    stands at the depth outside it). Given depth > 0 the scan starts inside
    that many parentheses; it ends after the token that closes more than
    were open (at depth -1). One pass, no recursion."""
    for key, kind, tok in items:
        if tok == ")":
            depth -= 1
            yield key, kind, tok, depth
            if depth < 0:
                return
            continue
        yield key, kind, tok, depth
        if tok == "(":
            depth += 1


def _close_paren(text, start):
    """Index of the parenthesis closing the one at text[start], or -1."""
    for pos, _kind, tok, depth in outside(scan(text, start + 1), 1):
        if depth == 0 and tok == ")":
            return pos
    return -1


def close_paren(text, start):
    return _close_paren(text, start)


_HIDDEN_AT = re.compile(r"\s*\x00(\d+)\x00")


def _is_comment(code, pos, kept):
    """The length of the blanks and comment at pos, or 0."""
    m = _HIDDEN_AT.match(code, pos)
    if m and kept[int(m.group(1))].startswith(("/*", "--")):
        return m.end() - pos
    return 0


def _dollar(text, sql):
    tag = "db2body"
    while "$%s$" % tag in sql:
        tag += "x"
    return "$%s$%s$%s$" % (tag, text, tag)



def split_top(text, sep=","):
    """text split at sep (a one-character operator: "," or ":") outside
    parentheses; strings, delimited names and comments are no separators."""
    parts, start = [], 0
    for pos, _kind, tok, depth in outside(scan(text), 0):
        if tok == sep and depth == 0:
            parts.append(text[start:pos])
            start = pos + len(sep)
    parts.append(text[start:])
    return parts


_split_top = split_top


# The array types the front end writes into a user's statement, by the
# system's own names: an unqualified `text` would be whatever the path finds
# first under the name (a user's table TEXT makes a row type of that name).
_ARRAY_OF = {"text": "pg_catalog.text", "integer": "pg_catalog.int4"}


def _sql_array(values, kind):
    return "ARRAY[%s]::%s[]" % (", ".join("NULL" if v is None else "'%s'" % v.replace("'", "''")
                                          if isinstance(v, str) else str(int(v)) for v in values), _ARRAY_OF[kind])



def _host_error_call(state, message):
    """A statement that fails with the host's message."""
    return "SELECT qsys.host_error('%s', '%s')" % (state, message.replace("'", "''"))




# psqlodbc runs a statement of a transaction behind statements of its own
# (BEGIN, savepoints) in the same text.
_SAVEPOINTS = re.compile(r"""^(?:\s*(?:(?:SAVEPOINT|RELEASE(?:\s+SAVEPOINT)?|ROLLBACK\s+TO(?:\s+SAVEPOINT)?)\s+[\w$]+
                                  |BEGIN(?:\s+(?:WORK|TRANSACTION))?)\s*;)*""", re.I | re.X)


def leads(words, others=""):
    """The characters a text that starts with one of `words` (or with one of
    `others`) starts with, a word's first letter in either case: a text that
    starts with any other character of ASCII starts with none of them, which
    is most texts, and need not go to a pattern to be told so."""
    return frozenset(c for word in words for c in (word[0].lower(), word[0].upper())) | frozenset(others)


# The words that start _SAVEPOINTS' statements.
_SAVEPOINT_LEADS = leads(("SAVEPOINT", "RELEASE", "ROLLBACK", "BEGIN"))


def savepoints_end(sql):
    """Where a text's statement starts, past the driver's statements in front
    (_SAVEPOINTS): 0 for a text without them, told by its first character where
    it can be (a character outside ASCII may fold to one of those letters)."""
    lead = sql.lstrip()[:1]
    if not lead or (lead not in _SAVEPOINT_LEADS and lead.isascii()):
        return 0
    return _SAVEPOINTS.match(sql).end()


def may_hold(text, words):
    """Whether a text (str or bytes) may hold one of `words` (lower case, of
    the text's type) in any case, as a pattern compiled with re.I finds it:
    False only where it holds none, so that the pattern need not look. A str
    with characters outside ASCII may fold to them ("\u017f" is an s to re.I):
    it is never ruled out."""
    if isinstance(text, str) and not text.isascii():
        return True
    low = text.lower()
    # find, not in: bytes' "in" first tries its operand as an integer, an
    # exception raised and cleared each time.
    for word in words:
        if low.find(word) >= 0:
            return True
    return False

