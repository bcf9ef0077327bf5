"""A cursor's FOR UPDATE OF clause in the host's words, made PostgreSQL's."""
import re

# FOR UPDATE OF column, ...: the host names the columns the cursor updates,
# PostgreSQL the tables whose rows it locks. The rows read are locked for
# update all the same, so the column list is dropped, wherever a query stands:
# a statement, a cursor or a FOR loop of a routine.
_FOR_UPDATE_OF = re.compile(r"(\bFOR\s+UPDATE)\s+OF\s+%s(?:\s*,\s*%s)*" % ((r"[\w#$@\x00]+(?:\s*\.\s*[\w#$@\x00]+)*",) * 2),
                            re.I)


def for_update(code):
    """The text (literals, delimited names and comments hidden as \\x00n\\x00)
    with FOR UPDATE OF's column list dropped."""
    return _FOR_UPDATE_OF.sub(r"\1", code)
