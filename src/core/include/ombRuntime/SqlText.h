#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

// The one quoting helper for SQL text the program writes itself: names and
// values read from catalogs or typed by the user must not change what a
// statement does.
namespace omb {

// 'text' with each apostrophe doubled: O'Neil -> 'O''Neil'.
OMB_RUNTIME_EXPORT QString sqlLiteral(const QString &value);
// The inside of such a literal (apostrophes doubled, no enclosing apostrophes).
OMB_RUNTIME_EXPORT QString sqlLiteralBody(const QString &value);
// A DB2 name: an ordinary upper-case identifier as it is, anything else as a
// delimited identifier with its quotes doubled.
OMB_RUNTIME_EXPORT QString db2Name(const QString &name);

} // namespace omb
