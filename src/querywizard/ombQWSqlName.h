#pragma once
#include <QString>

// A name the generator writes into the statement (a library, table, alias or
// column): as it is when it is an ordinary identifier, delimited when the text
// as it stands would not be one name (a blank in it, a reserved word such as
// ORDER), so that the statement stays valid and the text generated for ordinary
// names stays as it always was. A name already delimited is kept.
QString ombQWSqlName(const QString &name);
