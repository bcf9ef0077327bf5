#pragma once
#include <QString>
#include <QStringList>

// The one place where the catalog puts names and values into SQL text. Names
// read from catalogs or typed by the user go into statements as parameters
// where the statement allows it; where a predicate is built as text (match
// queries), they go through literal(), which doubles apostrophes so that a name
// cannot end the literal and change the statement.
namespace CatalogSql {

// The text between apostrophes, each apostrophe doubled: O'Neil -> 'O''Neil'.
QString literal(const QString &value);
// The inside of a literal only (apostrophes doubled, no enclosing apostrophes).
QString literalBody(const QString &value);
// A catalog file of a system library ("qsys", "qadbxlfi") joined by the checked
// catalog separator.
QString catalogObject(const QString &library, const QString &file);

} // namespace CatalogSql
