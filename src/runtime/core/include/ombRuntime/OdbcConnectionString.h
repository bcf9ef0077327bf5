#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

// Values spliced into ODBC connection strings. A value holding ';', braces,
// '=' or blanks at either end is wrapped in braces (a '}' inside doubled), as
// ODBC allows, so that a password such as "a;DSN=x" cannot add keywords.
namespace omb {

OMB_RUNTIME_EXPORT QString odbcQuoteValue(const QString &value);
// "KEY=value;" with the value quoted when needed.
OMB_RUNTIME_EXPORT QString odbcPair(const QString &key, const QString &value);

} // namespace omb
