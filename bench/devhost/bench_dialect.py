#!/usr/bin/env python3
"""The host stand-in's DB2 dialect front end: each rewrite timed on statements
of 1,000, 2,000, 4,000 and 20,000 rows (list items, columns, nested calls), wall
and processor time. A rewrite linear in the statement's length keeps its time
per row as the rows grow; the last column is that time at the size against
the time at 1,000 rows (near 1 when linear, growing with the size when not).

    python3 bench/devhost/bench_dialect.py [rows ...]
"""
import sys
import time

from benchhost import DEVHOST

sys.path.insert(0, DEVHOST)
sys.setrecursionlimit(1000)  # Python's default: no rewrite may need more

import rewrite.ddl  # noqa: E402
import values.expressions  # noqa: E402
import rewrite.rewriter  # noqa: E402
import rewrite.statements  # noqa: E402
import rewrite.text  # noqa: E402
import values.types  # noqa: E402
import rewrite.variables  # noqa: E402


def _rows(n, row, sep=", "):
    return sep.join(row % {"i": i} for i in range(n))


# Each case: a statement of n rows, and the rewrite it exercises (a function of
# the text with its literals hidden, or of the statement as written).
CASES = [
    ("timestamp strings: INSERT ... VALUES",
     lambda n: "INSERT INTO L.T VALUES " + _rows(n, "('2026-12-14-12.00.00', %(i)d)"),
     values.expressions.timestamp_strings),
    ("timestamp strings: IN list",
     lambda n: "SELECT * FROM L.T WHERE TS IN (" + _rows(n, "'2026-12-14-12.00.00'") + ")",
     values.expressions.timestamp_strings),
    ("datetime strings: CAST, TIMESTAMP 's'",
     lambda n: "SELECT " + _rows(n, "CAST('2026-12-14-12.00.00' AS TIMESTAMP), DATE '14.12.2026'") + " FROM T",
     values.expressions.datetime_strings),
    ("CONCAT chain",
     lambda n: "SELECT 'a' " + _rows(n, "CONCAT NAME CONCAT CONCAT(A, B)", " ") + " FROM T",
     values.expressions.concat),
    ("casting functions: a list",
     lambda n: "SELECT " + _rows(n, "CHAR(D, ISO), DECIMAL(X, 5, 2), TIMESTAMP(TS, 0)") + " FROM T",
     values.expressions.casting_functions),
    ("casting functions: nested",
     lambda n: "SELECT " + "CHAR(" * n + "X" + ", USA)" * n + " FROM T",
     values.expressions.casting_functions),
    ("JSON_OBJECT: a list",
     lambda n: "SELECT " + _rows(n, "JSON_OBJECT('k' : %(i)d, KEY 'n' VALUE NAME)") + " FROM T",
     values.expressions.json_objects),
    ("JSON_OBJECT: nested",
     lambda n: "SELECT " + "JSON_OBJECT('k' : " * n + "1" + ")" * n + " FROM T",
     values.expressions.json_objects),
    ("labeled durations",
     lambda n: "SELECT " + _rows(n, "D + 1 DAY - (N) MONTHS, TS - INT(X) HOURS") + " FROM T",
     values.expressions.durations),
    ("LISTAGG",
     lambda n: "SELECT " + _rows(n, "LISTAGG(N, ', ') WITHIN GROUP (ORDER BY N)") + " FROM T GROUP BY K",
     values.expressions.listagg),
    ("types: CREATE TABLE columns",
     lambda n: "CREATE TABLE L.T (" + _rows(n, "C%(i)d DOUBLE, B%(i)d CLOB(1M), V%(i)d VARCHAR(5) CCSID 37") + ")",
     lambda code, kept: values.types.pg_types(code)),
    ("VALUES rows",
     lambda n: "VALUES " + _rows(n, "%(i)d"),
     lambda code, kept: values.types.values_rows(code)),
    ("hex constants",
     lambda n: "SELECT " + _rows(n, "X'00FF'") + " FROM T",
     values.types.hex_constants),
    ("floating-point constants",
     lambda n: "SELECT " + _rows(n, "%(i)d.5E0 * C%(i)d") + " FROM L.T",
     lambda code, kept: values.types.float_constants(code)),
    ("CALL of constants",
     lambda n: "CALL L.P(" + _rows(n, "%(i)d.25, -%(i)dE2, X%(i)d") + ")",
     values.expressions.call_constants),
    ("TABLE(f(x)) in FROM",
     lambda n: "SELECT * FROM " + _rows(n, "TABLE(L.F(%(i)d)) AS A%(i)d"),
     lambda code, kept: rewrite.statements.table_functions(code)),
    ("TABLE(subselect) after LATERAL",
     lambda n: "SELECT * FROM " + _rows(n, "L.T%(i)d, LATERAL TABLE(SELECT 1 FROM L.U) AS X%(i)d"),
     lambda code, kept: rewrite.statements.table_functions(code)),
    ("NEXT VALUE FOR",
     lambda n: "VALUES " + _rows(n, "(NEXT VALUE FOR L.S%(i)d, PREVIOUS VALUE FOR \"S\")"),
     rewrite.variables.sequence_values),
    ("global variables read",
     lambda n: "SELECT " + _rows(n, "L.GV%(i)d + (T.A)") + " FROM L.T, " + _rows(n, "L.U%(i)d X%(i)d"),
     lambda code, kept: rewrite.variables.variable_reads(code)),
    ("global variables set",
     lambda n: "SET " + _rows(n, "L.GV%(i)d = L.X%(i)d + 1"),
     lambda code, kept: rewrite.variables.set_variables(code)),
    ("FINAL TABLE (INSERT ...)",
     lambda n: "SELECT * FROM FINAL TABLE (INSERT INTO L.T VALUES " + _rows(n, "(%(i)d, 'x')") + ")",
     rewrite.statements.data_change_tables),
    ("WITH of many expressions, the last recursive",
     lambda n: "WITH " + _rows(n, "C%(i)d AS (SELECT %(i)d AS X FROM SYSIBM.SYSDUMMY1)") + ", R (N) AS (VALUES 1 UNION ALL "
     "SELECT N + 1 FROM R WHERE N < 5) SELECT * FROM R",
     lambda code, kept: rewrite.statements.recursive_with(code)),
    ("WITH DEFAULT and CONSTRAINT l.c",
     lambda n: "CREATE TABLE L.T (" + _rows(n, "A%(i)d INT NOT NULL WITH DEFAULT CONSTRAINT L.C%(i)d CHECK (A%(i)d > 0)") + ")",
     lambda code, kept: rewrite.statements.statement_forms(code, kept)),
    ("split at commas outside parentheses",
     lambda n: _rows(n, "f(a, (b, c)), 'x, y'"),
     lambda code, kept: rewrite.text.split_top(code)),
    ("literals hidden",
     lambda n: "SELECT " + _rows(n, "'a''b', \"N\" /* c */") + " FROM T",
     lambda code, kept: rewrite.text._protect(code)),
    ("whole front end: INSERT of timestamps",
     lambda n: "INSERT INTO L.T VALUES " + _rows(n, "('2026-12-14-12.00.00', CHAR(%(i)d), 'a' CONCAT 'b')"),
     None),
    ("whole front end: many JSON_OBJECTs",
     lambda n: "SELECT " + _rows(n, "JSON_OBJECT('k' : CHAR(D, ISO))") + " FROM T",
     None),
]


def _timed(run):
    wall, cpu = time.perf_counter(), time.process_time()
    run()
    return time.perf_counter() - wall, time.process_time() - cpu


def main(argv):
    sizes = [int(a) for a in argv[1:]] or [1000, 2000, 4000, 20000]
    print("%-40s %7s %9s %9s %12s %7s" % ("rewrite", "rows", "wall s", "cpu s", "cpu us/row", "x1st"))
    for title, make, form in CASES:
        first = None
        for n in sizes:
            sql = make(n)
            if form is None:
                wall, cpu = _timed(lambda: rewrite.rewriter.rewrite(sql))
            else:
                code, kept = rewrite.text._protect(sql)
                wall, cpu = _timed(lambda: form(code, kept))
            per_row = cpu / n * 1e6
            first = first or per_row or 1e-9
            print("%-40s %7d %9.4f %9.4f %12.2f %7.2f" % (title, n, wall, cpu, per_row, per_row / first))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
