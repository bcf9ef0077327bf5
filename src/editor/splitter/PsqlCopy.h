#pragma once
#include <QStringView>

// Whether psql reads the lines after the statement (its text, without
// comments) as the statement's data, up to a line "\.": only after a COPY
// FROM STDIN that the server accepts does psql feed it data, and the server
// accepts one only in the form its grammar gives (gram.y's CopyStmt):
//
//   COPY [BINARY] table [(column, ...)] FROM {STDIN | STDOUT}
//        [[USING] DELIMITERS 'c'] [WITH] {(option [value], ...) | old options}
//        [WHERE condition]
//
// with the old options BINARY, FREEZE, CSV, HEADER, DELIMITER [AS] 'c', NULL
// [AS] 'x', QUOTE [AS] 'c', ESCAPE [AS] 'c', ENCODING 'e', FORCE QUOTE {* |
// columns}, FORCE NOT NULL columns and FORCE NULL columns. Any other COPY reads
// no data: COPY (query) FROM STDIN, FROM PROGRAM STDIN and a form the grammar
// refuses are syntax errors, a COPY to the client or of a server file takes
// none, and psql reads the lines after them as SQL. (A COPY of that form the
// server refuses when it runs, its table missing or an option it does not
// know, reads none either; that the editor cannot know.)
bool psqlReadsCopyData(QStringView statement);
