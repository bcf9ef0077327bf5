/*
 * Tests a position against the text's own span, with both ends included.
 */
#include "Lexeme.h"

bool Lexeme::RowColInRange(qint32 line, qint32 column) const
{
    if (line < BodyStartLine || (line == BodyStartLine && column < StartCol))
        return false;
    if (line > EndLine || (line == EndLine && column > EndCol))
        return false;
    return true;
}
