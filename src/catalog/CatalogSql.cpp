/*
 * Forwards quoting to the runtime's SQL-text helpers and joins names with CatalogModel::Separator,
 * e.g. "qsys" and "qadbxlfi" under "/" give "qsys/qadbxlfi".
 */
#include "CatalogSql.h"

#include <ombRuntime/SqlText.h>

#include "CatalogModel.h"

namespace CatalogSql {

QString literalBody(const QString &value)
{
    return omb::sqlLiteralBody(value);
}

QString literal(const QString &value)
{
    return omb::sqlLiteral(value);
}

QString catalogObject(const QString &library, const QString &file)
{
    return library + CatalogModel::Separator() + file;
}

} // namespace CatalogSql
