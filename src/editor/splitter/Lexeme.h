#pragma once
#include "LexErr.h"
#include "PsqlMeta.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <memory>

// One statement of a script: where its text lies and the text itself, with
// comments removed, its pieces joined by single blanks and without the ";".
//
// StartLine may lie above BodyStartLine: blank and comment lines between two
// statements belong to the later one, so a caret on them still finds a statement.
class Lexeme
{
public:
    qint32 BodyStartLine = 0;
    qint32 StartLine = 0;
    qint32 StartCol = 0;
    qint32 StartOffset = 0;
    qint32 EndLine = 0;
    qint32 EndCol = 0;
    qint32 EndOffset = 0;
    // The last line of the data that follows a COPY ... FROM STDIN in the
    // script (the line "\." that ends it), which belongs to the statement; 0
    // where none follows.
    qint32 DataEndLine = 0;
    QList<LexErrPtr> Errors;
    // PostgreSQL: psql's meta-commands in the statement's range (its lines,
    // those above it back to the statement before included) that change no
    // statement's text, and so were passed over; each says which and why.
    QList<LexErrPtr> Notes;
    // PostgreSQL: where psql would put a variable's value into the statement
    // (:name, :'name', :"name", :{?name} of a variable it holds), with the
    // reason in words: psql sends another text than this one, so the program
    // sends none. Null when psql sends the statement as it stands.
    LexErrPtr Interpolated;
    // PostgreSQL: the psql variables the script had set where the statement
    // begins, for a scan that starts there.
    PsqlMeta::VariablesPtr Variables;
    QString Text;
    // PostgreSQL: whether the statement was read with backslash escapes in its
    // '...' literals (standard_conforming_strings off).
    bool BackslashEscapes = false;

    // The last line of the statement's range: its ";" or the end of its data.
    qint32 LastLine() const { return std::max(EndLine, DataEndLine); }
    bool LineInRange(qint32 line) const { return StartLine <= line && line <= LastLine(); }
    bool OffsetInRange(qint32 offset) const { return StartOffset <= offset && offset <= EndOffset; }
    // Measured from the first character of the text to the ";", not over the widened lines.
    bool RowColInRange(qint32 line, qint32 column) const;
};

using LexemePtr = std::shared_ptr<Lexeme>;
