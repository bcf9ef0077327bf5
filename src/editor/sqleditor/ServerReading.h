#pragma once
#include "ScriptStatements.h"
#include "SqlDialect.h"

#include <QString>

// How the connected server reads the SQL editor's script, as the session's
// main connection and its driver say: whose rules (AS/400 mode, or the
// driver's DBMS name) and, on PostgreSQL, its reading of '...' literals now and
// after a RESET. Every command that takes statements from the script, and the
// editor's colours, read it so.
class ServerReading
{
public:
    static SqlDialect dialect();
    // PostgreSQL's standard_conforming_strings as the driver says.
    static StringEscapes escapes();
    // Whether the editor's text is one statement as it stands, wherever the
    // cursor is: it holds a statement and no ";" that ends one (a ";" in a
    // literal, a delimited name or a comment ends nothing). Every command that
    // takes the statement at the cursor takes it so.
    static bool isWholeTextStatement(const QString &editorText);
    // Before a batch's statement k on PostgreSQL: where the server reads
    // '...' literals otherwise than the script said it would there (a SET
    // undone by a rollback, a function that set it), the statements from k on
    // read anew as it reads them, or why they may not be sent; else the batch
    // as it is.
    static ScriptStatements::Batch readAsTheServerReadsNow(
        const ScriptStatements &script, const ScriptStatements::Batch &batch, qsizetype k);
};
