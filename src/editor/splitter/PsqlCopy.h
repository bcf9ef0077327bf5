#pragma once
#include <QStringView>

// Which of psql's commands take the script's lines after them as their data,
// up to a line "\." (or the script's end): psql feeds those lines to the
// server's COPY and reads none of them as SQL. Measured with psql 15 against
// the server (tst_serverreaders).
class PsqlCopy
{
public:
    // A statement (its text, without comments): psql decides by its words,
    // before and whatever the server answers. Its first word is COPY and a
    // FROM outside parentheses is followed by STDIN or STDOUT (words, in any
    // case, not quoted); so it takes the lines after it also when the server
    // refuses it (a table missing, COPY (query) FROM STDIN, an option it does
    // not know), and a dump's data never runs as SQL. After "copy (select 1)
    // from stdin;" psql reads the lines up to "\." and sends none of them;
    // after COPY ... FROM PROGRAM STDIN, FROM 'file', TO STDOUT or TO STDIN it
    // reads on as SQL.
    static bool statementReadsData(QStringView statement);

    // The arguments of psql's \copy (the rest of its line): psql parses them
    // itself, [BINARY] table [.name] [(columns)] or (query), FROM or TO, then
    // its target, and takes the lines after it as the data where it parses
    // them whole and the target is FROM STDIN or STDOUT, unquoted, in any case
    // (PSTDIN is psql's own input, 'stdin' a file of that name). The server's
    // refusal of the COPY psql then sends changes nothing (a table missing).
    // backslashEscapes: psql reads a quoted text of a (query) with backslash
    // escapes (standard_conforming_strings off).
    static bool slashCopyReadsData(QStringView arguments, bool backslashEscapes);
};
