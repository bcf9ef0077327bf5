"""Whole statements of DB2 for i that PostgreSQL writes otherwise, and those
this host does not keep, refused with the reason (SQL0104 naming a word the
statement has). Each takes a statement's text with its literals hidden
(dialect_text) and gives the text to send, or None when it is not its form.

  DB2                                            sent to PostgreSQL
  RENAME [TABLE|INDEX] l.t TO n                  ALTER TABLE|INDEX l.t RENAME TO n
  TRUNCATE [TABLE] l.t [DROP|REUSE STORAGE]      TRUNCATE TABLE l.t [RESTART IDENTITY]
    [IGNORE DELETE TRIGGERS] [CONTINUE|RESTART IDENTITY] [IMMEDIATE]
  SAVEPOINT s [UNIQUE] ON ROLLBACK RETAIN CURSORS [ON ROLLBACK RETAIN LOCKS]
                                                 SAVEPOINT s
  RELEASE TO SAVEPOINT s                         RELEASE SAVEPOINT s
  SET [CURRENT] PATH [=] a, "B", SYSTEM PATH, USER, CURRENT PATH, *LIBL
                                                 SELECT qsys.set_path(ARRAY[...])
  CREATE TABLE|VIEW|INDEX l.n FOR SYSTEM NAME n  the clause dropped (the system name
                                                 this host makes from the SQL name)
  ... FROM TABLE(f(x)) [AS] c                    ... FROM f(x) [AS] c; TABLE(subselect): LATERAL
Refused: LABEL ON, CREATE and DROP ALIAS, CREATE OR REPLACE TABLE, FOR SYSTEM
NAME other than the one this host gives, TRUNCATE ... RESTRICT WHEN DELETE
TRIGGERS.
"""
import re

from dialect_text import _NAME, _close_paren, _host_error_call, _restore

_OBJECT = r"(?:%s\s*[./]\s*)?%s" % (_NAME, _NAME)


def _dotted(name):
    """A qualified name in system naming (L/F) as SQL's (L.F)."""
    return re.sub(r"\s*[./]\s*", ".", name)


def _refused(token, reason):
    return _host_error_call("42601", "SQL0104 Token %s was not valid. %s" % (token.upper(), reason))


_LABEL = re.compile(r"\s*(LABEL)\s+ON\b", re.I)
_ALIAS = re.compile(r"\s*(?:CREATE\s+(?:OR\s+REPLACE\s+)?|DROP\s+)(ALIAS)\b", re.I)
_REPLACE_TABLE = re.compile(r"\s*CREATE\s+OR\s+(REPLACE)\s+TABLE\b", re.I)


def _refusals(code):
    m = _LABEL.match(code)
    if m:
        return _refused(m.group(1), "This host keeps one text per object, its comment: COMMENT ON sets it "
                                    "(the label, column heading and long comment alike).")
    m = _ALIAS.match(code)
    if m:
        return _refused(m.group(1), "This host keeps no aliases: name the table itself, or create a view over it.")
    m = _REPLACE_TABLE.match(code)
    if m:
        return _refused(m.group(1), "This host does not replace a table: DROP TABLE, then CREATE TABLE.")
    return None


_RENAME = re.compile(r"""\s*RENAME\s+(?:(?P<kind>TABLE|INDEX)\s+)?(?P<object>%s)\s+TO\s+(?P<new>%s)
                         (?:\s+FOR\s+SYSTEM\s+NAME\s+(?P<system>%s))?\s*;?\s*$""" % (_OBJECT, _NAME, _NAME),
                     re.I | re.X)
_RENAME_SYSTEM = re.compile(r"\s*RENAME\s+(?:(?:TABLE|INDEX)\s+)?%s\s+TO\s+(SYSTEM)\s+NAME\b" % _OBJECT, re.I)


def _system_name_refused(name, system):
    return _refused("SYSTEM", "This host gives a file the system name its SQL name makes (a name of up to ten "
                              "characters itself, a longer one its first five characters and five digits): FOR "
                              "SYSTEM NAME is taken only where it repeats such a name.")


def _rename(code):
    m = _RENAME_SYSTEM.match(code)
    if m:
        return _refused(m.group(1), "This host makes a file's system name from its SQL name: rename the file itself.")
    m = _RENAME.match(code)
    if not m:
        return None
    if m.group("system") and (m.group("system").upper() != m.group("new").upper() or len(m.group("new")) > 10):
        return _system_name_refused(m.group("new"), m.group("system"))
    kind = (m.group("kind") or "TABLE").upper()
    return "ALTER %s %s RENAME TO %s" % (kind, _dotted(m.group("object")), m.group("new"))


_SYSTEM_NAME = re.compile(r"""(\s*CREATE\s+(?:OR\s+REPLACE\s+)?(?:UNIQUE\s+)?(?:TABLE|VIEW|INDEX)\s+
                               (?:%s\s*[./]\s*)?(?P<name>%s))\s+FOR\s+SYSTEM\s+NAME\s+(?P<system>%s)""" %
                          (_NAME, _NAME, _NAME), re.I | re.X)


def _for_system_name(code):
    m = _SYSTEM_NAME.match(code)
    if not m:
        return None
    if m.group("system").upper() != m.group("name").upper() or len(m.group("name")) > 10:
        return _system_name_refused(m.group("name"), m.group("system"))
    return m.group(1) + code[m.end():]


_TRUNCATE = re.compile(r"\s*TRUNCATE\s+(?:TABLE\s+)?(?P<object>%s)(?P<options>(?:\s+\w+)*)\s*;?\s*$" % _OBJECT, re.I)
_TRUNCATE_OPTIONS = re.compile(r"""\s+(?:(?P<storage>DROP|REUSE)\s+STORAGE|(?P<triggers>IGNORE|RESTRICT\s+WHEN)\s+DELETE
                                   \s+TRIGGERS|(?P<identity>CONTINUE|RESTART)\s+IDENTITY|(?P<immediate>IMMEDIATE))""",
                               re.I | re.X)


def _truncate(code):
    m = _TRUNCATE.match(code)
    if not m:
        return None
    options, pos, restart = m.group("options"), 0, False
    while pos < len(options):
        o = _TRUNCATE_OPTIONS.match(options, pos)
        if not o:
            return None  # PostgreSQL's answer names the word
        if o.group("triggers") and o.group("triggers").upper().startswith("RESTRICT"):
            return _refused("RESTRICT", "This host does not look for delete triggers before TRUNCATE: IGNORE DELETE "
                                        "TRIGGERS is taken.")
        if o.group("identity"):
            restart = o.group("identity").upper() == "RESTART"
        pos = o.end()
    return "TRUNCATE TABLE %s%s" % (_dotted(m.group("object")), " RESTART IDENTITY" if restart else "")


_SAVEPOINT = re.compile(r"""\s*SAVEPOINT\s+(?P<name>%s)(?:\s+UNIQUE)?\s+ON\s+ROLLBACK\s+RETAIN\s+CURSORS
                            (?:\s+ON\s+ROLLBACK\s+RETAIN\s+LOCKS)?\s*;?\s*$""" % _NAME, re.I | re.X)
_RELEASE = re.compile(r"\s*RELEASE\s+TO\s+SAVEPOINT\s+(?P<name>%s)\s*;?\s*$" % _NAME, re.I)


def _savepoint(code):
    m = _SAVEPOINT.match(code)
    if m:
        return "SAVEPOINT %s" % m.group("name")
    m = _RELEASE.match(code)
    if m:
        return "RELEASE SAVEPOINT %s" % m.group("name")
    return None


_SET_PATH = re.compile(r"\s*SET\s+(?:CURRENT\s+|CURRENT_)?PATH\s*=?\s*(?P<items>.+?)\s*;?\s*$", re.I | re.S)
_PATH_ITEM = re.compile(r"""\s*(?:(?P<system>SYSTEM\s+PATH)|(?P<current>CURRENT(?:\s+|_)PATH|\*LIBL)
                            |(?P<user>CURRENT(?:\s+|_)USER|SESSION_USER|USER)|(?P<quoted>\x00\d+\x00)|(?P<name>%s))\s*$"""
                        % _NAME, re.I | re.X)


def _set_path(code, kept):
    m = _SET_PATH.match(code)
    if not m:
        return None
    parts = []
    for item in m.group("items").split(","):
        i = _PATH_ITEM.match(item)
        if not i:
            return None
        if i.group("system"):
            parts.append("ARRAY['sysibm', 'qsys', 'qsys2']")
        elif i.group("current"):
            parts.append("current_schemas(false)::text[]")
        elif i.group("user"):
            parts.append("ARRAY[lower(session_user)]")
        elif i.group("quoted"):
            name = _restore(i.group("quoted"), kept)
            if not name.startswith('"'):
                return None
            parts.append("ARRAY['%s']" % name[1:-1].replace('""', '"').replace("'", "''"))
        else:
            parts.append("ARRAY['%s']" % i.group("name").lower())
    return "SELECT qsys.set_path(%s)" % " || ".join(parts)


_TABLE_FUNCTION = re.compile(r"(?<![\w#$@.\"])TABLE\s*\(", re.I)
_FROM_BEFORE = re.compile(r"(?:\b(?:FROM|JOIN|LATERAL)|,)\s*$", re.I)


def table_functions(code):
    """TABLE(f(x)) in FROM as PostgreSQL's f(x); TABLE(subselect) as LATERAL."""
    out, pos = [], 0
    for m in _TABLE_FUNCTION.finditer(code):
        if m.start() < pos or not _FROM_BEFORE.search(code, 0, m.start()):
            continue
        close = _close_paren(code, m.end() - 1)
        if close < 0:
            continue
        inner = code[m.end():close]
        out.append(code[pos:m.start()])
        if re.match(r"\s*\(?\s*(?:SELECT|WITH|VALUES)\b", inner, re.I):
            out.append("LATERAL (%s)" % inner)
        else:
            out.append(inner)
        pos = close + 1
    out.append(code[pos:])
    return "".join(out)


def statement_forms(code, kept):
    for form in (_refusals, _rename, _for_system_name, _truncate, _savepoint, lambda c: _set_path(c, kept)):
        statement = form(code)
        if statement is not None:
            return statement
    return None
