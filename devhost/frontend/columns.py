"""A result's columns named and typed as the host names them, in the server's
RowDescription on its way to the client."""
import re
import struct

from frontend.channel import _Kept
from frontend.names import column_named, select_list_naming
from rewrite.text import _protect, other_case

_naming = _Kept(select_list_naming)


# Result column names. PostgreSQL names a result column the statement did not
# name after what it computes: ?column?, the function called (upper, concat,
# count), the type cast to (int4, bpchar) or the keyword (case, current_date).
# Two such columns clash (SELECT 'a' CONCAT 'b', CODE CONCAT ']' gives two
# ?column?). The host names an unnamed column by its position in the result,
# in five digits (00001, 00002), so that no two clash. A column of a table, or
# one the statement names (AS X, a bare alias, a delimited name), keeps its
# name; so do the named columns of a table function.
_KEYWORD_NAMES = {"case", "array", "row", "exists", "current_date", "current_time", "current_timestamp",
                  "localtime", "localtimestamp", "current_user", "session_user", "user", "current_role",
                  "current_catalog", "current_schema", "system_user"}
_TYPE_NAMES = {"bpchar", "varchar", "text", "int2", "int4", "int8", "numeric", "float4", "float8", "bool",
               "date", "time", "timetz", "timestamp", "timestamptz", "interval", "bytea", "json", "jsonb",
               "xml", "uuid", "name", "oid"}
_WORD = r"[A-Za-z_#$@][\w#$@]*(?![\w#$@])"


def _written_names(text):
    """(the words of a statement's code not followed by "(", lower case; the
    words followed by "(", lower case; its delimited names as they are)."""
    code, kept = _protect(text)
    words = {w.lower() for w in re.findall(r"(?<![\w#$@])(%s)(?!\s*\()" % _WORD, code)}
    calls = {w.lower() for w in re.findall(r"(?<![\w#$@])(%s)(?=\s*\()" % _WORD, code)}
    quoted = {kept[int(n)][1:-1].replace('""', '"') for n in re.findall(r"\x00(\d+)\x00", code)
              if kept[int(n)].startswith('"') and kept[int(n)].endswith('"') and len(kept[int(n)]) > 1}
    return words, calls, quoted


def _unnamed(name, written):
    words, calls, quoted = written
    if name == "?column?":
        return True
    if name in quoted:
        return False
    if name in _KEYWORD_NAMES:
        return True
    # A type's name is a made-up one only where the query casts: a column of a
    # table function or a view may well be called NAME, DATE or TEXT. Where
    # the text at hand is not the query (a procedure's cursor under a CALL),
    # there is no telling, and the name is taken for a made-up one.
    if name in calls or (name in _TYPE_NAMES and ("cast" in calls or "select" not in words)):
        return name not in words
    return False


# A column's attributes after its name: table, column number, type, its
# length, its modifier (for a time, its fraction digits), format. A time the
# server computes (TIME('10:11:12'), CURRENT TIME, a function's result) has no
# modifier, which the driver describes as six fraction digits and the program
# then shows as 10:11:12.000000; the host's TIME has none, as a TIME column of
# the stand-in's says (time(0)).
_TIME_TYPE = struct.pack("!I", 1083)
_NO_TYPMOD = struct.pack("!i", -1)
_WHOLE_SECONDS = struct.pack("!i", 0)


def host_column_names(body, written_sql):
    """A RowDescription body with each column the statement did not name named
    by its position, as the host names it, and each time of the host's
    precision (a body it cannot read as it came)."""
    return _described[body, written_sql]


def _described_columns(key):
    try:
        return _renamed_columns(*key)
    except (ValueError, struct.error):
        return key[0]


# A small statement's result is described again and again alike (the same
# query, the same columns): its renaming, a function of the two alone, is kept.
_described = _Kept(_described_columns)


def _renamed_columns(body, written_sql):
    (count,) = struct.unpack("!h", body[:2])
    # The statement's words are read only for a result that has a column of
    # no table: a table's rows keep their names, whatever the statement.
    written = None
    naming = _naming[written_sql or ""]
    out, pos = [body[:2]], 2
    for i in range(count):
        end = body.index(b"\x00", pos)
        name = body[pos:end].decode("utf-8", "surrogateescape")
        (table,) = struct.unpack("!I", body[end + 1:end + 5])
        if table == 0:
            # The select list tells where it can (frontend.names); the words
            # where it cannot (a *, a statement that is no query).
            named = column_named(naming, i)
            if named is None:
                written = written or _written_names(written_sql or "")
            if named is False or (named is None and _unnamed(name, written)):
                name = "%05d" % (i + 1)
        # The host's name of the column: ID for the server's id, low for its LOW.
        name = other_case(name)
        attributes = body[end + 1:end + 19]
        if attributes[6:10] == _TIME_TYPE and attributes[12:16] == _NO_TYPMOD:
            attributes = attributes[:12] + _WHOLE_SECONDS + attributes[16:]
        out.append(name.encode("utf-8", "surrogateescape") + b"\x00" + attributes)
        pos = end + 19
    return b"".join(out) + body[pos:]
