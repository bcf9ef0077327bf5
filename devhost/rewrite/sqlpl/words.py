"""The one list of the words that start a statement of an SQL routine body.

Every other list is made from it: the statements the translator takes as they
are written, its handler of each other statement, the words that are never a
label after END, the SQL statements a body of one statement may be (that
body stays LANGUAGE sql), and the words an SQL routine's body starts with
(rewrite.routines). A word that is not here is refused when the routine is
created, with a reason that names it.
"""

# word: (the _Translator method that translates it, or None: as written;
#        what it is: "sql" an SQL statement, "pl" PL/pgSQL's own, "sqlpl" SQL PL)
STATEMENTS = {
    # SQL statements: as written, or with the translation their method gives.
    "SELECT": ("select", "sql"), "WITH": ("select", "sql"), "VALUES": ("values", "sql"),
    "INSERT": ("data_change", "sql"), "UPDATE": ("data_change", "sql"), "DELETE": ("data_change", "sql"),
    "MERGE": ("data_change", "sql"), "CALL": ("call", "sql"),
    "CREATE": (None, "sql"), "DROP": (None, "sql"), "ALTER": (None, "sql"), "COMMENT": (None, "sql"),
    "GRANT": (None, "sql"), "REVOKE": (None, "sql"), "TRUNCATE": (None, "sql"), "LOCK": (None, "sql"),
    "REFRESH": (None, "sql"),
    # Cursors.
    "OPEN": ("open_", "sqlpl"), "FETCH": ("data_change", "sqlpl"), "CLOSE": (None, "sqlpl"),
    # SQL PL.
    "BEGIN": ("block", "sqlpl"), "WHILE": ("while_", "sqlpl"), "REPEAT": ("repeat", "sqlpl"),
    "LOOP": ("loop", "sqlpl"), "FOR": ("for_", "sqlpl"),
    "SET": ("set_", "sqlpl"), "IF": ("if_", "sqlpl"), "CASE": ("case", "sqlpl"), "LEAVE": ("leave", "sqlpl"),
    "ITERATE": ("leave", "sqlpl"), "SIGNAL": ("signal", "sqlpl"), "RESIGNAL": ("resignal", "sqlpl"),
    "DECLARE": ("misplaced_declare", "sqlpl"), "GET": ("diagnostics", "sqlpl"), "EXECUTE": ("execute", "sqlpl"),
    "PREPARE": ("prepare", "sqlpl"), "RETURN": ("return_", "sqlpl"), "PIPE": ("pipe", "sqlpl"),
    "COMMIT": ("transaction", "sqlpl"), "ROLLBACK": ("transaction", "sqlpl"),
    # PL/pgSQL's own, in a body written in PostgreSQL's words.
    "NULL": (None, "pl"), "PERFORM": (None, "pl"), "RAISE": (None, "pl"), "EXIT": (None, "pl"),
    "CONTINUE": (None, "pl"),
}

# Statements that start with a label ("l:") and the blocks' own words.
LABELLED = {"BEGIN", "WHILE", "REPEAT", "LOOP", "FOR"}
# The words that end or divide a statement of SQL PL: never a label after END.
_DIVIDERS = {"END", "ELSE", "ELSEIF", "ELSIF", "WHEN", "UNTIL"}
STATEMENT_WORDS = set(STATEMENTS) | _DIVIDERS
# The SQL statements a body of one statement is (LANGUAGE sql to PostgreSQL).
SQL_STATEMENTS = {word for word, (_, what) in STATEMENTS.items() if what == "sql"}
# The words a routine body of the host's SQL starts with (not PL/pgSQL's own).
BODY_WORDS = sorted(word for word, (_, what) in STATEMENTS.items() if what != "pl")
