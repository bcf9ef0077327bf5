#pragma once
#include <QString>

// Whose lexical rules the script splitter reads a script by: the connected
// server's, so that a statement it cuts out is the statement that server reads.
//
// - PostgreSQL: '' and "" doubled, E'...' with backslash escapes, U&'...',
//   dollar quotes ($$...$$, $tag$...$tag$), nested bracketed comments, and
//   psql's rule for the end of a statement (not inside parentheses, nor inside
//   the BEGIN ... END of CREATE FUNCTION or PROCEDURE).
// - SQLite: '' "" `` doubled, [name], comments not nested, and
//   sqlite3_complete's rule for CREATE TRIGGER ... BEGIN ... END.
// - Db2ForI: '' and "" doubled, nested bracketed comments, compound bodies
//   (BEGIN ... END of procedures, functions, triggers and blocks).
// - Generic: a server not known: standard quotes and comments, compound bodies;
//   a text that servers read differently (a "/*" inside a comment, a dollar
//   quote, a backslash before a closing quote) is a doubt, not a guess.
enum class SqlDialect { Generic, PostgreSQL, SQLite, Db2ForI };

// How a PostgreSQL server reads a '...' literal: with backslash escapes (its
// setting standard_conforming_strings off) now, and after a RESET of the
// setting; every other server reads one as written.
struct StringEscapes
{
    bool now = false;
    bool atReset = false;
};

// The dialect of a connection: AS/400 mode reads DB2 for i; otherwise the DBMS
// name the driver gives (SQL_DBMS_NAME) picks it, and any other is Generic.
SqlDialect sqlDialectFor(const QString &dbmsName, bool as400Mode);

// psql's identifier characters (its lexer's ident_start and ident_cont): a
// letter, "_" or any character past ASCII starts a name; digits and "$"
// continue it. A "$" or an "E" inside a name opens no literal.
inline bool pgIdentStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

inline bool pgIdentChar(QChar c)
{
    return pgIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}
