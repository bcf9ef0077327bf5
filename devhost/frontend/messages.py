"""The PostgreSQL wire protocol's messages as the front end reads and writes
them: a client's buffer read a message at a time, a message made from its kind
and body, and the mark that a request's answer has come."""
import _thread
import struct

SSL_REQUEST, GSS_REQUEST, CANCEL_REQUEST = 80877103, 80877104, 80877102
# A message's kind as a bytes object of its own, by its byte (no slice of a
# buffer made for each message), and the length that follows it.
KINDS = [bytes((i,)) for i in range(256)]
LENGTH = struct.Struct("!I")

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

    def message(self):
        """The next typed message: (its kind, its body), taken from the
        buffer whole (read on until it is)."""
        buf = self.buf
        while True:
            pos = self.pos
            if len(buf) - pos < 5:
                self._more(5 - (len(buf) - pos))
                continue
            length = LENGTH.unpack_from(buf, pos + 1)[0]
            if length < 4:
                break
            end = pos + 1 + length
            if len(buf) >= end:
                self.pos = end
                return KINDS[buf[pos]], bytes(buf[pos + 5:end])
            self._more(end - len(buf))
        head = self.exact(5)
        (length,) = struct.unpack("!I", head[1:])
        return head[:1], self.exact(length - 4)

    def _more(self, n):
        """One read more into the buffer, the unread part moved to its start:
        n bytes at least are wanted."""
        if self.pos:
            del self.buf[:self.pos]
            self.pos = 0
        chunk = self.sock.recv(max(65536, n))
        if not chunk:
            raise EOFError
        self.buf += chunk


def _message(kind, body):
    return kind + struct.pack("!I", len(body) + 4) + body


class Done:
    """That the answer to a request has come, for a thread that waits for it:
    threading.Event's set, is_set and wait at a small part of its cost (an
    Event's Condition tries, each time one is made, three attributes that a
    plain lock lacks, and each miss is an exception). A lock held from the
    start is the latch: set releases it, a waiter takes it and hands it on."""

    __slots__ = ("_latch", "_set")

    def __init__(self):
        self._latch = _thread.allocate_lock()
        self._latch.acquire()
        self._set = False

    def set(self):
        if not self._set:
            self._set = True
            try:
                self._latch.release()
            except RuntimeError:
                pass  # set twice at the same moment: released once already

    def is_set(self):
        return self._set

    def wait(self):
        if not self._set:
            with self._latch:
                pass
        return True
