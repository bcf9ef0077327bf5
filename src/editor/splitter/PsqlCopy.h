#pragma once
#include <QStringView>

// Whether psql reads the lines after the statement (its text, without
// comments) as the statement's data, up to a line "\.". psql decides by the
// statement's words, before and whatever the server answers: a statement
// whose first word is COPY and in which a FROM outside parentheses is followed
// by STDIN or STDOUT (words, in any case, not quoted) takes the lines after
// it, also when the server refuses it (a table missing, COPY (query) FROM
// STDIN, an option it does not know), so that a dump's data never runs as
// SQL. Measured with psql 15 against the server: after "copy (select 1) from
// stdin;" psql reads the lines up to "\." and sends none of them; after COPY
// ... FROM PROGRAM STDIN, FROM 'file', TO STDOUT or TO STDIN it reads on as
// SQL.
bool psqlReadsCopyData(QStringView statement);
