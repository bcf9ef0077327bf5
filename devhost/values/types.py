"""DB2 for i column types and literals that PostgreSQL does not know, as the
closest PostgreSQL type. Types without a PostgreSQL name of their own are
domains in SYSIBM named like the DB2 type (devhost/sql/12-types.sql), which
QSYS2.SYSCOLUMNS and the ODBC driver's catalog calls give back.

  DB2 type                          PostgreSQL
  BLOB[(n[K|M|G])]                  sysibm.blob (bytea)
  CLOB[(n[K|M|G])]                  sysibm.clob (text)
  DBCLOB[(n[K|M|G])]                sysibm.dbclob (text)
  GRAPHIC[(n)]                      sysibm.graphic (bpchar)
  VARGRAPHIC(n)                     sysibm.vargraphic (varchar)
  BINARY[(n)]                       sysibm.binary (bytea)
  VARBINARY(n)                      sysibm.varbinary (bytea)
  CHAR[(n)] FOR BIT DATA            sysibm.char_for_bit_data (bytea)
  VARCHAR(n) FOR BIT DATA           sysibm.varchar_for_bit_data (bytea)
  DECFLOAT[(16|34)]                 sysibm.decfloat (numeric)
  ROWID [GENERATED ...]             sysibm.rowid (bytea, a fresh value by default)
  TIMESTMP                          timestamp
  DOUBLE                            double precision
  ... FOR SBCS|MIXED DATA, CCSID n  (dropped)
  X'hex' (a constant)               pg_catalog.decode('hex', 'hex') (bytea)
  2.9E0 (a floating-point constant) CAST(2.9E0 AS pg_catalog.float8)
The declared length of these domains is not kept.
"""
import re

_LEN = r"(?:\s*\(\s*\d+\s*[KMG]?\s*\))?(?!\s*\()"
_LEN2 = r"(?:\s*\(\s*\d+\s*(?:,\s*\d+\s*)?\))?"
# A type stands after a column or variable name, AS (in CAST), DATA TYPE or
# a parameter mode; a name such as CLOB(x) elsewhere is the function.
_AFTER = r"(?:(?<=[\w#$@\"\x00])\s+|(?<=\()\s*|^\s*)"
# Each pattern, its replacement, and a word every text it matches holds (in
# upper case): a statement without that word is not read by the pattern.
_TYPES = [(re.compile(p, re.I), to, word) for p, to, word in [
    (r"\b(?:CHAR(?:ACTER)?\s+VARYING|VARCHAR)%s\s+FOR\s+BIT\s+DATA\b" % _LEN2, "sysibm.varchar_for_bit_data", "BIT"),
    (r"\bCHAR(?:ACTER)?%s\s+FOR\s+BIT\s+DATA\b" % _LEN2, "sysibm.char_for_bit_data", "BIT"),
    (r"\s+FOR\s+(?:SBCS|MIXED)\s+DATA\b", "", "DATA"),
    (r"\bTIMESTMP\b", "timestamp", "TIMESTMP"),
    (r"%s\bBLOB\b%s" % (_AFTER, _LEN), " sysibm.blob", "BLOB"),
    (r"%s\bCLOB\b%s" % (_AFTER, _LEN), " sysibm.clob", "CLOB"),
    (r"%s\bDBCLOB\b%s" % (_AFTER, _LEN), " sysibm.dbclob", "DBCLOB"),
    (r"%s\bGRAPHIC\b%s" % (_AFTER, _LEN), " sysibm.graphic", "GRAPHIC"),
    (r"%s\bVARGRAPHIC\b%s" % (_AFTER, _LEN), " sysibm.vargraphic", "VARGRAPHIC"),
    (r"%s\bBINARY\b%s(?!\s*CURSOR)" % (_AFTER, _LEN), " sysibm.binary", "BINARY"),
    (r"%s\bVARBINARY\b%s" % (_AFTER, _LEN), " sysibm.varbinary", "VARBINARY"),
    (r"%s\bDECFLOAT\b%s" % (_AFTER, _LEN), " sysibm.decfloat", "DECFLOAT"),
    (r"%s\bROWID\b(?:\s+GENERATED\s+(?:ALWAYS|BY\s+DEFAULT)(?!\s+AS\b))?" % _AFTER, " sysibm.rowid", "ROWID"),
    (r"\bDOUBLE\b(?!\s*(?:PRECISION\b|\())", "double precision", "DOUBLE"),
]]
_CCSID = re.compile(r"(?<=[\w)])\s+CCSID\s+\d+\b", re.I)

# The host reads the clock once per statement (CURRENT DATE, TIME, TIMESTAMP,
# and a column's default of the current date or time); PostgreSQL's
# CURRENT_TIMESTAMP, LOCALTIME and now() stand still for the whole
# transaction, a unit of work of minutes under commitment control.
# statement_timestamp() is the time the server took the statement's message
# (the Query, or the Execute of the extended protocol). Keyed by the register's
# name; None is NOW().
STATEMENT_CLOCK = {"DATE": "CAST(pg_catalog.statement_timestamp() AS pg_catalog.date)",
                   # The host's time of day has whole seconds and no zone.
                   "TIME": "CAST(pg_catalog.date_trunc('second', CAST(pg_catalog.statement_timestamp() "
                           "AS pg_catalog.timestamp)) AS pg_catalog.time)",
                   "TIMESTAMP": "pg_catalog.statement_timestamp()", None: "pg_catalog.statement_timestamp()"}


_CLOSE_AFTER = re.compile(r"\s*\)")


def _as_before(text, pos):
    """Whether the word just before pos (blanks skipped) is AS: read
    backwards over that word only."""
    while pos > 0 and text[pos - 1].isspace():
        pos -= 1
    return pos >= 2 and text[pos - 2:pos].upper() == "AS" and not (
        pos > 2 and (text[pos - 3].isalnum() or text[pos - 3] in "_#$@"))


def _typed(to):
    """The replacement of a type's match, unless the name stands as a column's
    new name (SELECT e AS DOUBLE): after AS a type is only CAST's, which the
    closing parenthesis follows."""
    def replace(m):
        if _as_before(m.string, m.start() + len(m.group(0)) - len(m.group(0).lstrip())) \
                and not _CLOSE_AFTER.match(m.string, m.end()):
            return m.group(0)
        return to
    return replace


def pg_types(text):
    """The DB2 types of a text (a type, a column list or a whole statement
    with its literals hidden) as PostgreSQL's."""
    upper = text.upper()
    for pattern, to, word in _TYPES:
        if word in upper:  # most statements name none of these types: no pass over them
            text = pattern.sub(_typed(to), text)
    return _CCSID.sub("", text) if "CCSID" in upper else text


# A floating-point constant (a mantissa and an exponent: 2.9E0, 1.5E-3) is a
# DOUBLE on the host (IBM's "Constants"), where PostgreSQL reads it as a
# decimal: 9223372036854775807.9E0 is 2**63 and given a BIGINT overflows.
_FLOAT = re.compile(r"(?<![\w#$@.\x00])((?:\d+\.?\d*|\.\d+)[Ee][+-]?\d+)(?![\w#$@.])")
FLOAT_CONSTANT = "CAST(%s AS pg_catalog.float8)"


def float_constants(code):
    """Each floating-point constant of a text (its literals hidden) as a double."""
    return _FLOAT.sub(lambda m: FLOAT_CONSTANT % m.group(1), code)


_HEX = re.compile(r"(?<![\w#$@\x00])[Xx]\x00(\d+)\x00")


def hex_constants(code, kept):
    """X'00FF' as a binary string (PostgreSQL reads it as a bit string)."""
    def binary(m):
        literal = kept[int(m.group(1))]
        digits = literal[1:-1]
        if not re.fullmatch(r"(?:[0-9A-Fa-f]{2})*", digits):
            return m.group(0)
        return "pg_catalog.decode('%s', 'hex')" % digits
    return _HEX.sub(binary, code)


_VALUES = re.compile(r"\bVALUES\s+(?=[^(\s])", re.I)
_ROW_END = re.compile(r"(?:;|\b(?:ORDER|FETCH|LIMIT|OFFSET|UNION|EXCEPT|INTERSECT|INTO|WITH)\b"
                      r"|\bFOR\s+(?:UPDATE|READ|FETCH)\b)", re.I)


def values_rows(code):
    """VALUES 1, 2 (a row a value) as VALUES (1), (2): PostgreSQL wants each
    row in parentheses."""
    out, pos = [], 0
    for m in _VALUES.finditer(code):
        if m.start() < pos:
            continue
        out.append(code[pos:m.end()])
        rows, depth, start, i = [], 0, m.end(), m.end()
        while i < len(code):
            ch = code[i]
            if ch == "(":
                depth += 1
            elif ch == ")":
                if depth == 0:
                    break
                depth -= 1
            elif depth == 0 and ch == ",":
                rows.append(code[start:i])
                start = i + 1
            elif depth == 0 and _ROW_END.match(code, i) and (ch == ";" or not re.match(r"[\w#$@]", code[i - 1])):
                break
            i += 1
        rows.append(code[start:i])
        last = rows[-1].rstrip()
        trail = rows[-1][len(last):]
        rows[-1] = last
        out.append(", ".join("(%s)" % r.strip() for r in rows) + trail)
        pos = i
    out.append(code[pos:])
    return "".join(out)
