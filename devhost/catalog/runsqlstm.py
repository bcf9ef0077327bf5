#!/usr/bin/python3
"""RUNSQLSTM's reading of a source member, as the client's statements are read.

The command runs inside the server (QSYS.QCMDEXC), where the front end never
sees the member's statements. The server hands the member's text to this
program (COPY FROM PROGRAM in qsys.runsqlstm_statements) and runs what it
answers: the member split into statements by DB2 for i's rules and each one
rewritten by the front end's own rewrite(), so a member reads CONCAT,
labeled durations and the DB2 built-ins exactly as the SQL editor's
statements do.

usage: catalog/runsqlstm.py BASE64_TEXT
Prints one line per statement: the rewritten statement in base64 (COPY's text
format then needs no escaping).

A process of its own for each RUNSQLSTM would import the whole front end:
some 270 patterns compiled and its modules read anew, a few tenths of a
second of processor time a command. So it asks the front end of the stand-in
whose server started it, which has them compiled once: the front end serves
the same reading on a socket beside its pid file (REWRITE_SOCKET, the folder
that holds the server's data folder, the server's working folder). Where that
socket is missing or not the server user's own, it reads the member itself.
"""
import base64
import json
import os
import re
import socket
import stat
import sys

REWRITE_SOCKET = "rewrite.sock"
# The last line of the front end's answer: no base64 line is one.
_ANSWER_END = b"."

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


def answer_lines(text, rewrite):
    """The program's output for a member's text: a line for each statement."""
    return [base64.b64encode(rewrite(statement).encode("utf-8")) for statement in statements(text)]


def _text(encoded, validate=False):
    """A member's text from its base64 (b"-" for the empty text, since an
    empty word would not reach the program)."""
    return base64.b64decode(encoded, validate=validate).decode("utf-8") if encoded != b"-" else ""


def _received(connection):
    """All a socket sends until it shuts its side."""
    chunks = []
    while True:
        chunk = connection.recv(65536)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


def _own(path, kind):
    """Whether path is a `kind` (stat.S_ISDIR, S_ISSOCK) of this user that no
    other may write to: a socket planted by another user never answers."""
    try:
        st = os.lstat(path)
    except OSError:
        return False
    return kind(st.st_mode) and st.st_uid == os.getuid() and not st.st_mode & 0o022


def _asked(encoded):
    """The front end's lines for the text in base64 (b"-" for the empty
    text), or None where there is no front end to ask or it did not answer whole."""
    folder = os.path.dirname(os.getcwd())
    path = os.path.join(folder, REWRITE_SOCKET)
    if not _own(folder, stat.S_ISDIR) or not _own(path, stat.S_ISSOCK):
        return None
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(60)
            s.connect(path)
            s.sendall(encoded + b"\n")
            s.shutdown(socket.SHUT_WR)
            answer = _received(s)
    except OSError:
        return None
    lines = answer.split(b"\n")
    if len(lines) < 2 or lines[-1] != b"" or lines[-2] != _ANSWER_END:
        return None
    return lines[:-2]


def serve(connection, rewrite):
    """One request on the front end's socket: the text in base64 on one
    line, answered with the lines and the end mark."""
    with connection:
        text = _text(_received(connection).strip(), validate=True)
        connection.sendall(b"".join(line + b"\n" for line in answer_lines(text, rewrite)) + _ANSWER_END + b"\n")


def host_error_line(encoded, functions=None):
    """A failed statement's error in the host's words, through the front end's
    one error table (frontend/errors.py), as RUNSQLSTM's SQL9010 and its job log
    give it: the JSON {state, message, sql, fields} in base64 in, the line
    "SQLSTATE message" in base64 out (the message as it was where it is already
    the host's)."""
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from frontend import errors
    if functions and os.path.exists(functions):
        errors.load_functions(functions)
    error = json.loads(base64.b64decode(encoded, validate=True).decode("utf-8"))
    state, message = error.get("state", ""), error.get("message", "")
    fields = {k: str(v) for k, v in (error.get("fields") or {}).items() if v is not None}
    words = None if errors._HOST_MESSAGE.match(message) else \
        errors.host_words(state, message, error.get("sql", ""), error.get("sql", ""), fields)
    state, message = words or (state, message)
    return base64.b64encode(("%s %s" % (state, message)).encode("utf-8"))


def _functions_file():
    """The built-in functions' list devhost/start wrote beside the server's data folder."""
    return os.path.join(os.path.dirname(os.getcwd()), "functions")


def main(argv):
    if len(argv) > 2 and argv[1] == "--error":
        sys.stdout.buffer.write(host_error_line(argv[2].encode("ascii"), _functions_file()) + b"\n")
        return 0
    # "-" is the empty text (an empty word would not reach the program).
    encoded = argv[1].encode("ascii") if len(argv) > 1 else b"-"
    lines = _asked(encoded)
    if lines is None:
        sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        from frontend import errors
        from rewrite.rewriter import rewrite
        # The rewriting reads what the built-in functions are, as the front end's does.
        if os.path.exists(_functions_file()):
            errors.load_functions(_functions_file())
        lines = answer_lines(_text(encoded), rewrite)
    sys.stdout.buffer.write(b"".join(line + b"\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
