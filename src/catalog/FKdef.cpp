/*
 * Builds a foreign key from the rows of one key in a foreign-keys rowset snapshot and finds its
 * tables again by library and table name on each call. Setup takes names and rules from the first
 * row and places each row's column at its ORDINAL.
 */
#include "FKdef.h"

#include "CatalogModel.h"
#include "LibDef.h"
#include "PKDef.h"
#include "RSAbstract.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>

namespace {

QString required(const RSAbstract &rows, const char *name, int row)
{
    const QVariant v = rows.Value(QString::fromLatin1(name), row);
    if (!v.isValid() || omb::isDbNull(v))
        throw OmbError(
            94, QStringLiteral("FKdef"), QStringLiteral("Invalid use of Null (%1)").arg(QLatin1String(name)));
    return v.toString();
}

QString optional(const RSAbstract &rows, const char *name, int row)
{
    const QVariant v = rows.Value(QString::fromLatin1(name), row);
    // A null value reads as an empty string.
    return !v.isValid() || omb::isDbNull(v) ? QString() : v.toString();
}

QVariant rule(const RSAbstract &rows, const char *name, int row)
{
    // A rowset without the rule column gives an empty QVariant; a rule that is present but null is
    // kept as it comes.
    return rows.FX().Contains(QString::fromLatin1(name)) ? rows.Value(QString::fromLatin1(name), row) : QVariant();
}

} // namespace

TableDefPtr FKdef::PrimaryTable() const
{
    return GetLibrary(PrimaryLibName)->Table(PrimaryTableName);
}

TableDefPtr FKdef::ForeignTable() const
{
    return GetLibrary(ForeignLibName)->Table(ForeignTableName);
}

QString FKdef::Column(int c) const
{
    return c >= 1 && c <= m_cols.size() ? m_cols[c - 1] : QString();
}

QString FKdef::PrimaryColumn(int c) const
{
    const TableDefPtr t = PrimaryTable();
    if (!t)
        return QString();
    const PKDefPtr pk = t->PrimaryKey();
    return pk ? pk->Column(c) : QString();
}

void FKdef::Setup(const RSAbstract &rows, const QList<int> &rowNumbers)
{
    const int count = int(rowNumbers.size());
    QStringList cols(count);
    QStringList refs(count);
    // With no rows Setup returns before assigning anything, so the key keeps whatever it held.
    if (count == 0)
        return;
    const int first = rowNumbers.first();
    // Some drivers (SQLite) give keys no names; an empty name still forms a key.
    FK_NAME = optional(rows, "FK_NAME", first);
    // Sources without schemas (SQLite) leave the schemas null; the key pass names the libraries.
    PrimaryLibName = optional(rows, "PK_TABLE_SCHEMA", first);
    PrimaryTableName = required(rows, "PK_TABLE_NAME", first);
    ForeignLibName = optional(rows, "FK_TABLE_SCHEMA", first);
    ForeignTableName = required(rows, "FK_TABLE_NAME", first);
    UpdateRule = rule(rows, "UPDATE_RULE", first);
    DeleteRule = rule(rows, "DELETE_RULE", first);
    for (const int r : rowNumbers) {
        // A non-numeric ORDINAL reads as 0 and fails the check; ordinals 1, 2 and 4 on three rows
        // fail at 4.
        const int ordinal = required(rows, "ORDINAL", r).toInt();
        if (ordinal < 1 || ordinal > count)
            throw OmbError(9, QStringLiteral("FKdef"),
                QStringLiteral("Subscript out of range (ordinal %1 of a %2-column key)").arg(ordinal).arg(count));
        cols[ordinal - 1] = required(rows, "FK_COLUMN_NAME", r);
        refs[ordinal - 1] = optional(rows, "PK_COLUMN_NAME", r);
    }
    // The column lists change only after every row has passed; an error above leaves them as they
    // were, while the names and rules are already replaced.
    m_cols = cols;
    m_refCols = refs;
}
