#pragma once
#include <QString>
#include <QStringList>
#include <ombRuntime/RuntimeExport.h>

// The one quoting module for SQL text the program writes itself: names and
// values read from catalogs or typed by the user must not change what a
// statement does. Nothing else in the program doubles a quote by hand.
namespace omb {

// SQL literals.

// 'text' with each apostrophe doubled: O'Neil -> 'O''Neil'.
OMB_RUNTIME_EXPORT QString sqlLiteral(const QString &value);
// The inside of such a literal (apostrophes doubled, no enclosing apostrophes).
OMB_RUNTIME_EXPORT QString sqlLiteralBody(const QString &value);

// SQL names.

// The name as one delimited identifier between quote, each quote inside doubled.
OMB_RUNTIME_EXPORT QString sqlDelimitedName(const QString &name, const QString &quote = QStringLiteral("\""));
// True for one complete delimited identifier: "..." whose inner quotes are all
// doubled. "t" UNION SELECT 1 --" is no such identifier.
OMB_RUNTIME_EXPORT bool isSqlDelimitedName(const QString &text);
// The parts of a dotted name (blanks around each part removed): each part is
// either undelimited (no quote in it) or one complete delimited identifier. An
// empty list when the text is no such sequence.
OMB_RUNTIME_EXPORT QStringList sqlNameParts(const QString &name);
// A table or column name, maybe dotted, for a statement: ordinary parts as they
// are, complete delimited parts as they are (delimited by quote instead of " when
// quote differs), other parts delimited. A name that cannot be split into such
// parts is delimited as a whole, so it never reaches past its own quotes.
OMB_RUNTIME_EXPORT QString sqlName(const QString &name, const QString &quote = QStringLiteral("\""));
// A name for a generic ODBC source: an ordinary identifier (letters, digits,
// underscores) that no dialect reserves as it is; a reserved word (of the ODBC
// and SQL standards, DB2, PostgreSQL and SQLite) or any other name as a
// delimited identifier.
OMB_RUNTIME_EXPORT QString genericSqlName(const QString &name);
// A DB2 name: an ordinary upper-case identifier as it is, anything else as a
// delimited identifier with its quotes doubled.
OMB_RUNTIME_EXPORT QString db2Name(const QString &name);
// How the ordinary (undelimited) parts of a name written in a statement are
// given to a catalog call, which compares names exactly: as written, folded to
// upper case as DB2 folds them, or to lower case as PostgreSQL does. A
// delimited part ("MyProc") loses its quotes and keeps its case.
enum class NameFold { AsWritten, Upper, Lower };
OMB_RUNTIME_EXPORT QStringList catalogNameParts(const QStringList &written, NameFold fold);
// The order a routine's name is looked up in a catalog until one finds it: as
// written, then as DB2 folds it, then as PostgreSQL does.
inline constexpr NameFold catalogNameFolds[] = { NameFold::AsWritten, NameFold::Upper, NameFold::Lower };

} // namespace omb
