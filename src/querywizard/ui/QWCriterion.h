#pragma once
#include <QString>

// A criterion typed into the columns page, checked and written in the form the
// model joins into conditions: operator, one blank, value.
struct QWCriterion
{
    // The accepted text, or an empty text with the message in error.
    static QString accept(const QString &typed, int adoType, bool expression, QString *error);
    // A value that already is one well-formed SQL string literal.
    static bool isLiteral(const QString &value);
};
