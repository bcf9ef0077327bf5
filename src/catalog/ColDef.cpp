/*
 * Builds column definitions from two kinds of catalog row: a host query read by field position,
 * and a schema columns rowset whose fields SchemaFields looks up by name once in its constructor.
 * Both paths turn missing or null values into empty text, 0, or a kept database NULL through the
 * helpers below. A column stores its table's key rather than the table, so Table looks the table
 * up in the program-wide list. Matchname and SQLEqvExpr apply the current skip count to the name.
 */
#include "ColDef.h"

#include "CatalogModel.h"
#include "CatalogSql.h"
#include "TableDef.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v);
}

// Two catalog values differ only when both are known and unequal.
bool differs(const QVariant &a, const QVariant &b)
{
    // e.g. a precision of 10 against a NULL precision does not count as a difference.
    if (isNull(a) || isNull(b))
        return false;
    return a.toString() != b.toString();
}

QString text(const QVariant &v)
{
    return isNull(v) ? QString() : v.toString();
}

// Values that the catalog may leave null keep the NULL; everything else arrives as it was read.
QVariant nullable(const QVariant &v)
{
    return v.isValid() ? v : omb::dbNull();
}

bool truth(const QVariant &v)
{
    // Only a boolean true, or the trimmed text "true" in any case, "1", "Y" or "y", reads as true;
    // "YES", "0" and "N" read as false.
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
        || s.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

} // namespace

ColDefPtr ColDef::fromHostRow(AdoFields &f, const QString &key)
{
    const ColDefPtr c = ColDef::create();
    c->SetId(key, text(f.Item(0).Value()));
    // Host flags count as set only for exactly "Y" after trimming; "y", "N" or NULL read as false.
    c->setNullable(text(f.Item(1).Value()).trimmed() == QLatin1String("Y"));
    c->setDtype(text(f.Item(2).Value()));
    const QVariant lng = f.Item(3).Value();
    // A NULL length becomes 0, while scale, precision and the two character lengths keep their
    // NULL.
    c->setLng(isNull(lng) ? 0 : lng.toInt());
    c->setnScale(nullable(f.Item(4).Value()));
    c->setnPrec(nullable(f.Item(5).Value()));
    c->setCMaxLng(nullable(f.Item(6).Value()));
    c->setCOctLng(nullable(f.Item(7).Value()));
    c->setHeading(text(f.Item(8).Value()));
    c->setText(text(f.Item(9).Value()));
    c->setColnum(f.Item(10).Value().toInt());
    c->setHasDefault(text(f.Item(11).Value()).trimmed() == QLatin1String("Y"));
    c->setSysName(text(f.Item(12).Value()).trimmed());
    return c;
}

ColDef::SchemaFields::SchemaFields(AdoFields &f)
    : name(f.Item(QStringLiteral("COLUMN_NAME")))
    , nullable(f.Item(QStringLiteral("IS_NULLABLE")))
    , type(f.Item(QStringLiteral("DATA_TYPE")))
    , hasDefault(f.Item(QStringLiteral("COLUMN_HASDEFAULT")))
    , defaultValue(f.Item(QStringLiteral("COLUMN_DEFAULT")))
    , scale(f.Item(QStringLiteral("NUMERIC_SCALE")))
    , precision(f.Item(QStringLiteral("NUMERIC_PRECISION")))
    , maxLength(f.Item(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")))
    , octetLength(f.Item(QStringLiteral("CHARACTER_OCTET_LENGTH")))
    , flags(f.Item(QStringLiteral("COLUMN_FLAGS")))
    , dateTimePrecision(f.Item(QStringLiteral("DATETIME_PRECISION")))
    , description(f.Item(QStringLiteral("DESCRIPTION")))
    , ordinal(f.Item(QStringLiteral("ORDINAL_POSITION")))
{
}

ColDefPtr ColDef::fromSchemaRow(const SchemaFields &f, const QString &key, int counter)
{
    const ColDefPtr c = ColDef::create();
    c->SetId(key, text(f.name.Value()));
    c->setNullable(truth(f.nullable.Value()));
    c->setDtype(AdoTypes::constantName(f.type.Value().toInt()));
    c->setHasDefault(truth(f.hasDefault.Value()));
    c->setDefaultValue(nullable(f.defaultValue.Value()));
    c->setnScale(nullable(f.scale.Value()));
    c->setnPrec(nullable(f.precision.Value()));
    const QVariant cmax = nullable(f.maxLength.Value());
    c->setCMaxLng(cmax);
    // The length comes from the character maximum length, so a column with NULL there gets 0.
    c->setLng(isNull(cmax) ? 0 : cmax.toInt());
    c->setCOctLng(nullable(f.octetLength.Value()));
    c->setFlags(nullable(f.flags.Value()));
    c->setDateTimePrecision(nullable(f.dateTimePrecision.Value()));
    c->setHeading(text(f.description.Value()));
    // The schema row has no separate column text, so the description serves as both heading and
    // text.
    c->setText(c->Heading());
    const QVariant ordinal = f.ordinal.Value();
    c->setColnum(isNull(ordinal) ? counter : ordinal.toInt());
    return c;
}

TableDefPtr ColDef::Table() const
{
    // A miss answers nullptr, e.g. after the table was dropped; the column does not keep its table
    // alive.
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
    // Always joined with '.', not the catalog separator, e.g. table key "SALES/ORDERS" and column
    // "QTY" give "SALES/ORDERS.QTY".
    return m_tableKey + QLatin1Char('.') + m_name;
}

bool ColDef::SameType(const ColDef &other) const
{
    // Type and length must match exactly; precision and scale are compared only where both columns
    // know them.
    return m_dtype == other.m_dtype && m_lng == other.m_lng && !differs(m_nPrec, other.m_nPrec)
        && !differs(m_nScale, other.m_nScale);
}

QString ColDef::SQLEqvExpr() const
{
    const int skip = CatalogModel::SkipCharCount();
    QString expr;
    // e.g. skip 2 and name "XXQTY" give "substring(column_name,3,length(trim(column_name))-2) =
    // 'QTY' ", comparing the stripped catalog name with this column's stripped name.
    if (skip == 0)
        expr = QStringLiteral("column_name");
    else
        expr = QStringLiteral("substring(column_name,") + QString::number(skip + 1)
            + QStringLiteral(",length(trim(column_name))-") + QString::number(skip) + QStringLiteral(")");
    expr += QStringLiteral(" = '") + CatalogSql::literalBody(Matchname()) + QStringLiteral("' ");
    // In AS400 mode the host's data_type must also equal this column's type text.
    if (CatalogModel::AS400Mode())
        expr += QStringLiteral("and data_type = '") + CatalogSql::literalBody(m_dtype) + QStringLiteral("'");
    return expr;
}
