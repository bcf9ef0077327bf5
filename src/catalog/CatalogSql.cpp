#include "CatalogSql.h"

#include "CatalogModel.h"

namespace CatalogSql {

QString literalBody(const QString &value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return s;
}

QString literal(const QString &value)
{
    return QLatin1Char('\'') + literalBody(value) + QLatin1Char('\'');
}

QString catalogObject(const QString &library, const QString &file)
{
    return library + CatalogModel::Separator() + file;
}

} // namespace CatalogSql
