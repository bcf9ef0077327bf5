#include "ColDef.h"

#include "CatalogModel.h"
#include "CatalogSql.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v);
}

// Two catalog values differ only when both are known and unequal.
bool differs(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return false;
    return a.toString() != b.toString();
}

} // namespace

TableDefPtr ColDef::Table() const
{
    return CatalogModel::CatalogTables().Item(m_tableKey);
}

void ColDef::SetId(const QString &tableKey, const QString &columnName)
{
    m_tableKey = tableKey;
    m_name = columnName;
}

QString ColDef::Matchname() const
{
    return StripSkipChars(m_name);
}

QString ColDef::QualName() const
{
    return m_tableKey + QLatin1Char('.') + m_name;
}

bool ColDef::SameType(const ColDef &other) const
{
    return m_dtype == other.m_dtype && m_lng == other.m_lng && !differs(m_nPrec, other.m_nPrec)
        && !differs(m_nScale, other.m_nScale);
}

QString ColDef::SQLEqvExpr() const
{
    const int skip = CatalogModel::SkipCharCount();
    QString expr;
    if (skip == 0)
        expr = QStringLiteral("column_name");
    else
        expr = QStringLiteral("substring(column_name,") + QString::number(skip + 1)
            + QStringLiteral(",length(trim(column_name))-") + QString::number(skip) + QStringLiteral(")");
    expr += QStringLiteral(" = '") + CatalogSql::literalBody(Matchname()) + QStringLiteral("' ");
    if (CatalogModel::AS400Mode())
        expr += QStringLiteral("and data_type = '") + CatalogSql::literalBody(m_dtype) + QStringLiteral("'");
    return expr;
}
