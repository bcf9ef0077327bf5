"""The two directions of one connection: the client's messages to the server,
their SQL text rewritten, and the server's answers to the client, errors in
the host's words and result columns named as the host names them."""
import socket
import struct

from frontend.channel import Channel, _Apart, _rewrite_message
from frontend.columns import host_column_names
from frontend.errors import _host_error
from frontend.messages import CANCEL_REQUEST, GSS_REQUEST, KINDS, LENGTH, SSL_REQUEST, _message, _Reader
from frontend.resultsets import Held
from frontend.units import EXTENDED, Requests


# What psqlODBC sends first on a connection, whatever its settings.
_ODBC_DRIVER_START = b"SET DateStyle = 'ISO';SET extra_float_digits = 2;"


def _client_to_server(client, server, channel):
    requests = Requests(client, server, channel)
    reader = _Reader(client)
    try:
        while True:  # untyped start-up packets
            head = reader.exact(4)
            (length,) = struct.unpack("!I", head)
            body = reader.exact(length - 4)
            server.sendall(head + body)
            code = struct.unpack("!I", body[:4])[0] if len(body) >= 4 else 0
            if code == CANCEL_REQUEST:
                return
            if code not in (SSL_REQUEST, GSS_REQUEST):
                break
        while True:
            kind, body = reader.message()
            if kind == b"Q" and not channel.odbc and body.startswith(_ODBC_DRIVER_START):
                channel.odbc = True
            if kind in (b"Q", b"P"):
                body = _rewrite_message(kind, body, channel)
            if kind == b"Q":
                requests.query(body)
            elif kind in EXTENDED or kind in (b"S", b"H"):
                requests.extended(kind, body)
            else:
                server.sendall(kind + struct.pack("!I", len(body) + 4) + body)
    except (EOFError, OSError):
        pass
    finally:
        for s in (server, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _answer(kind, message, channel, entry):
    """What the client gets of one message of the server's, an answer to the
    request `entry` (Channel.current): nothing of a call of the front end's
    own or of the end of the driver's statements sent ahead; an error in the
    host's words; result columns named as the host names them; anything else
    as it came."""
    if kind == b"Z":
        channel.status = bytes(message[5:6])
    if isinstance(entry, _Apart):
        entry.failed = entry.failed or kind == b"E"
        if kind == b"D" and entry.capture is not None:
            entry.capture.append(bytes(message))
        if entry.held:
            if kind == b"Z":
                entry.end = bytes(message)
                return entry.follow(entry) if entry.follow else b""
            if entry.behind is not None and entry.behind.failed:
                return b""
        elif kind == b"Z" and entry.follow:
            return entry.follow(entry)
        # The end of their request is never the client's: the held request after them ends it.
        elif not entry.shown or kind == b"Z":
            return b""
    elif entry is True:
        return b""
    if kind == b"E":
        body = _host_error(bytes(message[5:]), channel.last_sql, channel.last_written)
        return _message(b"E", _shifted(body, channel.shift))
    if kind == b"T":
        # A procedure's cursor read FETCH by FETCH is named by its own query.
        rows = entry.rows if isinstance(entry, Held) else None
        written = rows.statement if rows is not None else channel.last_written
        return _message(b"T", host_column_names(bytes(message[5:]), written))
    return message


# The kinds whose answer _answer changes, or which it notes, under a request of
# the client's own (False): every other goes on as it came.
_NOTED = (b"E", b"T", b"Z")


def _server_to_client(server, client, channel):
    buf = bytearray()
    ended = []
    started = False
    length_at = LENGTH.unpack_from
    try:
        while True:
            data = server.recv(65536)
            if not data:
                break
            buf += data
            out = bytearray()
            pos = 0
            size = len(buf)
            while pos < size:
                kind = KINDS[buf[pos]]
                if not started and kind in (b"N", b"S", b"G"):
                    # The one-byte answer to an SSL or GSS request.
                    out += kind
                    pos += 1
                    continue
                if size - pos < 5:
                    break
                end = pos + 1 + length_at(buf, pos + 1)[0]
                if size < end:
                    break
                started = True
                raw = buf[pos:end]
                held = channel.current()
                if held is False and kind not in _NOTED:
                    out += raw
                elif isinstance(held, Held):
                    if held.own and held.rows is None:
                        # The front end's own statements (a CALL's look-up,
                        # its lists): the client gets nothing of their answer.
                        if kind == b"Z":
                            channel.status = bytes(raw[5:6])
                        answer = b""
                    else:
                        answer = _answer(kind, raw, channel, held)
                    held.keep(kind, raw, answer)
                else:
                    out += _answer(kind, raw, channel, held)
                if kind == b"Z":
                    ended.append(channel.answered())
                pos = end
            del buf[:pos]
            if out:
                client.sendall(out)
            if ended:
                Channel.finished(ended)
                ended.clear()
    except OSError:
        pass
    finally:
        channel.closed()
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
def _shifted(body, shift):
    """An ErrorResponse body whose position (counted in characters) is moved
    `shift` bytes of the client's text on."""
    fields = body.split(b"\x00")
    for i, f in enumerate(fields):
        if f[:1] == b"P" and f[1:].isdigit() and shift:
            fields[i] = b"P%d" % (int(f[1:]) + shift)
    return b"\x00".join(fields)
