#!/usr/bin/python3
"""RUNSQLSTM's reading of a source member, as the client's statements are read.

The command runs inside the server (QSYS.QCMDEXC), where the front end never
sees the member's statements. The server hands the member's text to this
program (COPY FROM PROGRAM in qsys.runsqlstm_statements) and runs what it
answers: the member split into statements by DB2 for i's rules and each one
rewritten by the front end's own rewrite(), so a member reads CONCAT,
labeled durations and the DB2 built-ins exactly as the SQL editor's
statements do.

usage: dialect_runsqlstm.py BASE64_TEXT
Prints one line per statement: the rewritten statement in base64 (COPY's text
format then needs no escaping).
"""
import base64
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dialect_rewrite import rewrite  # noqa: E402 - after the module's own folder is on the path

# DB2 for i's lexical pieces: strings ('' inside), delimited names ("" inside),
# line comments and bracketed comments, which nest. No dollar quoting: that is
# PostgreSQL's, and $ is a name character on the host.
_PIECE = re.compile(r"""
    (?P<str>[XxGgNn]?'(?:[^']|'')*'?)
  | (?P<ident>"(?:[^"]|"")*"?)
  | (?P<line>--[^\n]*)
  | (?P<open>/\*)
  | (?P<word>[A-Za-z_#$@][\w#$@]*)
  | (?P<semi>;)
  | (?P<other>[^'"\-/;A-Za-z_#$@]+|.)
""", re.S | re.X)

# An END that closes what opened no BEGIN of its own: END IF, END LOOP, ...
_END_OF_CONTROL = ("IF", "LOOP", "WHILE", "FOR", "REPEAT")


def _skip_comment(text, pos):
    """The position after the bracketed comment opened at pos (nested ones
    inside), or the end of the text."""
    depth = 0
    while pos < len(text):
        if text.startswith("/*", pos):
            depth += 1
            pos += 2
        elif text.startswith("*/", pos):
            depth -= 1
            pos += 2
            if depth == 0:
                return pos
        else:
            pos += 1
    return pos


def statements(text):
    """The statements of a member, split at each ";" outside strings, names,
    comments and compound statements (BEGIN ... END, CASE ... END), trimmed;
    empty ones and those of comments only left out."""
    out = []
    start = 0
    pos = 0
    depth = 0
    pending_end = False
    meaningful = False
    while pos < len(text):
        if text.startswith("/*", pos):
            pos = _skip_comment(text, pos)
            continue
        m = _PIECE.match(text, pos)
        kind, tok = m.lastgroup, m.group(0)
        pos = m.end()
        if kind == "word":
            meaningful = True
            word = tok.upper()
            if pending_end:
                # The word after END names what it ends (END IF, END CASE): no opener.
                pending_end = False
                if word not in _END_OF_CONTROL:
                    depth = max(depth - 1, 0)
                if word in _END_OF_CONTROL or word == "CASE":
                    continue
            if word in ("BEGIN", "CASE"):
                depth += 1
            elif word == "END":
                pending_end = True
        elif kind == "semi":
            if pending_end:
                pending_end = False
                depth = max(depth - 1, 0)
            if depth == 0:
                if meaningful:
                    out.append(text[start:m.start()].strip())
                start, meaningful = pos, False
        elif kind in ("str", "ident") or (kind == "other" and tok.strip()):
            meaningful = True
    if meaningful and text[start:].strip():
        out.append(text[start:].strip())
    return out


def main(argv):
    # "-" is the empty text (an empty word would not reach the program).
    text = base64.b64decode(argv[1]).decode("utf-8") if len(argv) > 1 and argv[1] != "-" else ""
    for statement in statements(text):
        print(base64.b64encode(rewrite(statement).encode("utf-8")).decode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
