/*
 * Fills a primary key from a primary-key schema rowset. The first row gives the library, table and
 * key name, and each row puts its column at the place its ORDINAL gives. Column, TblDef and
 * TableQualName read the result.
 */
#include "PKDef.h"

#include "CatalogModel.h"
#include "LibDef.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

namespace {

// A missing or null required field raises error 94, naming the field.
QString required(AdoFields &f, const char *name)
{
    const QVariant v = f.Item(QString::fromLatin1(name)).Value();
    if (!v.isValid() || omb::isDbNull(v))
        throw OmbError(
            94, QStringLiteral("PKDef"), QStringLiteral("Invalid use of Null (%1)").arg(QLatin1String(name)));
    return v.toString();
}

} // namespace

TableDefPtr PKDef::TblDef() const
{
    // Table loads the library's table list on first use and gives nullptr when the table is
    // absent.
    return GetLibrary(LibName)->Table(TableName);
}

QString PKDef::TableQualName() const
{
    return LibName + QLatin1Char('.') + TableName;
}

QString PKDef::Column(int n) const
{
    // 1-based; any position outside 1..column count gives the empty text.
    return n >= 1 && n <= m_cols.size() ? m_cols[n - 1] : QString();
}

void PKDef::Setup(AdoRecordset &rows)
{
    rows.MoveFirst();
    const QList<QList<QVariant>> grid = rows.GetRows();
    // The length of the first list GetRows returns is taken as the key's column count. The rowset
    // is then rewound, because GetRows read it to the end.
    const int count = grid.isEmpty() ? 0 : int(grid.first().size());
    rows.MoveFirst();
    QStringList cols(count);
    AdoFields &f = rows.Fields();
    bool first = true;
    for (; !rows.Eof(); rows.MoveNext()) {
        if (first) {
            // Sources without schemas (SQLite) leave it null; the key pass names the library.
            const QVariant schema = f.Item(QStringLiteral("TABLE_SCHEMA")).Value();
            LibName = !schema.isValid() || omb::isDbNull(schema) ? QString() : schema.toString();
            TableName = required(f, "TABLE_NAME");
            // SQLite names no primary keys: a key without a name is still the key.
            const QVariant name = f.Item(QStringLiteral("PK_NAME")).Value();
            PK_Name = !name.isValid() || omb::isDbNull(name) ? QString() : name.toString();
            first = false;
        }
        const QString column = required(f, "COLUMN_NAME");
        const int ordinal = required(f, "ORDINAL").toInt();
        // With 3 rows, an ordinal of 4 raises error 9. A repeated ordinal overwrites its slot and
        // leaves another slot empty.
        if (ordinal < 1 || ordinal > count)
            throw OmbError(9, QStringLiteral("PKDef"),
                QStringLiteral("Subscript out of range (ordinal %1 of a %2-column key)").arg(ordinal).arg(count));
        cols[ordinal - 1] = column;
    }
    // The list is replaced only after every row passed; a raising row keeps the old columns,
    // though the names above may already have changed.
    m_cols = cols;
}
