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

_NAME = r"[A-Za-z_#$@][\w#$@]*"
_QUALIFIED = r"(?:(?P<lib>%s)\s*[./]\s*)?(?P<name>%s)" % (_NAME, _NAME)


def _protect(sql):
    """Replaces literals, quoted names and comments by placeholders."""
    kept = []

    def hide(m):
        kept.append(m.group(0))
        return "\x00%d\x00" % (len(kept) - 1)
    return _TOKEN.sub(hide, sql), kept


def _restore(code, kept):
    return re.sub(r"\x00(\d+)\x00", lambda m: kept[int(m.group(1))], code)


def _close_paren(text, start):
    """Index of the parenthesis closing the one at text[start], or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1



def _is_comment(code, pos, kept):
    m = re.match(r"\s*\x00(\d+)\x00", code[pos:])
    if m and kept[int(m.group(1))].startswith(("/*", "--")):
        return m.end()
    return 0


def _dollar(text, sql):
    tag = "db2body"
    while "$%s$" % tag in sql:
        tag += "x"
    return "$%s$%s$%s$" % (tag, text, tag)



def _split_top(text, sep):
    """text split at sep outside parentheses."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == sep and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def _sql_array(values, kind):
    return "ARRAY[%s]::%s[]" % (", ".join("NULL" if v is None else "'%s'" % v.replace("'", "''")
                                          if isinstance(v, str) else str(int(v)) for v in values), kind)



def _host_error_call(state, message):
    """A statement that fails with the host's message."""
    return "SELECT qsys.host_error('%s', '%s')" % (state, message.replace("'", "''"))




# psqlodbc runs a statement of a transaction behind savepoint statements of
# its own, in the same text.
# psqlodbc runs a statement of a transaction behind statements of its own
# (BEGIN, savepoints) in the same text.
_SAVEPOINTS = re.compile(r"""^(?:\s*(?:(?:SAVEPOINT|RELEASE(?:\s+SAVEPOINT)?|ROLLBACK\s+TO(?:\s+SAVEPOINT)?)\s+[\w$]+
                                  |BEGIN(?:\s+(?:WORK|TRANSACTION))?)\s*;)*""", re.I | re.X)

