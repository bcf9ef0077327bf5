"""A routine's parameters and result assigned to their declared types.

PostgreSQL keeps a parameter's and a result's type without its length,
precision and scale (DECIMAL(5, 2) is numeric, CHAR(8) bpchar, TIME(0) time),
so a routine would take and hand back values its declared types cannot hold.
The host assigns each as a column is assigned (IBM's "Numeric assignments":
1.239 given a DECIMAL(5, 2) is 1.23, 12345.678 SQL0406; a string too long for
a CHAR(8) SQL0404). A routine's body does so here: each IN and INOUT
parameter as the routine starts, each OUT and INOUT parameter whenever it
returns, and a function's result at each RETURN, through a variable of the
declared type, which PostgreSQL's assignment fits (the numeric assignment rule
of sql/12-numbers.sql, a CHAR's and a GRAPHIC's blanks, a TIME's whole seconds,
a TIMESTAMP(n)'s n fraction digits, cut as sql/13-casts.sql cuts them).

  IN P DECIMAL(5, 2)        DECLARE "omb fit 1" pg_catalog.numeric(5, 2) := P; BEGIN P := "omb fit 1"; ...
  OUT Q DECIMAL(7, 3)       ... "omb fit 2" := Q; Q := "omb fit 2"; RETURN;
  RETURNS DECIMAL(5, 2)     RETURN e   "omb result" := e; RETURN "omb result";
"""
from collections import namedtuple

_FIT = '"omb fit %d"'
RESULT = '"omb result"'


class Fitting(namedtuple("Fitting", "parameters result")):
    """`parameters`: (name as the body reads it, PostgreSQL's declared type,
    IN, OUT or INOUT) of each parameter whose declared type PostgreSQL does not
    keep; `result`: a function's declared result type of that kind, or None."""

    def __bool__(self):
        return bool(self.parameters) or self.result is not None

    def declarations(self):
        """The variables of the declared types, an IN parameter's given its value."""
        out = ["%s %s%s;" % (_FIT % i, kind, " := %s" % name if mode != "OUT" else "")
               for i, (name, kind, mode) in enumerate(self.parameters, 1)]
        if self.result is not None:
            out.append("%s %s;" % (RESULT, self.result))
        return out

    def entering(self):
        """Each IN and INOUT parameter given its fitted value as the routine starts."""
        return "".join(" %s := %s;" % (name, _FIT % i)
                       for i, (name, kind, mode) in enumerate(self.parameters, 1) if mode != "OUT")

    def leaving(self):
        """Each OUT and INOUT parameter fitted to its type as the routine returns."""
        return "".join(" %s := %s; %s := %s;" % (_FIT % i, name, name, _FIT % i)
                       for i, (name, kind, mode) in enumerate(self.parameters, 1) if mode != "IN")


NONE = Fitting((), None)


def declared_pg_type(kind, length, scale):
    """PostgreSQL's type, with its modifier, of a declared type (as the
    catalog names it, with its length or precision and scale) whose modifier
    PostgreSQL's parameters and results lose; None for any other."""
    if kind in ("DECIMAL", "NUMERIC") and length:
        return "pg_catalog.numeric(%d, %d)" % (length, scale or 0)
    if kind in ("CHAR", "GRAPHIC") and length:
        return "pg_catalog.bpchar(%d)" % length
    if kind in ("VARCHAR", "VARGRAPHIC") and length:
        return "pg_catalog.varchar(%d)" % length
    if kind == "TIME":
        return "pg_catalog.time(0)"
    if kind == "TIMESTMP" and length is not None and length < 6:
        return "pg_catalog.timestamp(%d)" % length
    return None
