"""The PostgreSQL wire protocol's messages as the front end reads and writes
them: a client's buffer read a message at a time, a message made from its kind
and body."""
import struct

SSL_REQUEST, GSS_REQUEST, CANCEL_REQUEST = 80877103, 80877104, 80877102

class _Reader:
    """The client's side of a connection, read a buffer at a time: a message
    costs no system call of its own (a small statement's request is a few of
    them, each read whole with one recv or none)."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = bytearray()
        self.pos = 0

    def exact(self, n):
        while len(self.buf) - self.pos < n:
            if self.pos:
                del self.buf[:self.pos]
                self.pos = 0
            chunk = self.sock.recv(max(65536, n - len(self.buf)))
            if not chunk:
                raise EOFError
            self.buf += chunk
        out = bytes(self.buf[self.pos:self.pos + n])
        self.pos += n
        return out


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body
