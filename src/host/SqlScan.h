#pragma once
#include <QString>

// The two small scanning steps the host texts share when they look at SQL
// without a parser: which characters make a host name, and where a quoted
// token (a literal or a delimited name) ends.
class SqlScan
{
public:
    // Letters, digits and _ $ # @.
    static bool isNameChar(QChar c);
    // The end (exclusive) of the quoted token that starts at `at`; a doubled
    // quote stays inside; an unclosed token runs to the end of the text.
    static qsizetype quotedEnd(const QString &text, qsizetype at);
};
