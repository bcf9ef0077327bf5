/*
 * Looks up a table through the catalog model, turns its columns into the wizard's ColumnInfo
 * records, and builds the name a statement uses for the table. Failures come back as message
 * strings instead of exceptions, and an empty optional means success. When the catalog is neither
 * in AS/400 mode nor supports schemas, the reference takes the table's source schema and system
 * name.
 */
#include "InsUpdDelWizCatalog.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "LibDef.h"
#include "TableDef.h"

#include <exception>

namespace {

TableDefPtr findTable(const QString &library, const QString &table)
{
    const LibDefPtr lib = GetLibrary(library);
    // Null when the library is unknown or has no table of that name.
    return lib ? lib->Table(table) : nullptr;
}

} // namespace

std::optional<QString> InsUpdDelWizCatalog::loadColumnInfo(
    const QString &library, const QString &table, QList<InsUpdDelWizText::ColumnInfo> &info)
{
    // Cleared first, so any failure path returns with info empty.
    info.clear();
    try {
        const TableDefPtr t = findTable(library, table);
        if (!t)
            return QStringLiteral("The table %1 is not in the library %2.").arg(table, library);
        const ColumnCollection &columns = t->Columns();
        // The column load error is reported only when the columns did not load.
        if (!t->ColumnsLoaded() && t->ColumnLoadError())
            return t->ColumnLoadError()->description();
        for (const ColDefPtr &c : columns) {
            // Nullability becomes "Y" or "N". The other fields are copied in catalog order.
            info.append({ c->Name(), c->Nullable() ? QStringLiteral("Y") : QStringLiteral("N"), c->dtype(), c->Lng(),
                c->nScale(), c->nPrec(), c->CMaxLng(), c->COctLng() });
        }
    } catch (const std::exception &e) {
        info.clear();
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

QString InsUpdDelWizCatalog::tableReference(const QString &library, const QString &table)
{
    const bool as400 = CatalogModel::AS400Mode();
    // A catalog without schemas keeps its tables in a library of its own
    // making, which no statement can name.
    const bool schemaLess = !as400 && !CatalogModel::SchemasSupported();
    // AS/400 mode never counts as schema-less. When the table cannot be found, the name stays as
    // given and the schema stays empty.
    QString name = table;
    QString schema;
    if (schemaLess) {
        if (const TableDefPtr t = findTable(library, table)) {
            schema = t->SourceSchema();
            if (!t->SysName().isEmpty())
                name = t->SysName();
        }
    }
    return InsUpdDelWizText::tableReference(library, name, CatalogModel::Separator(), as400, schemaLess, schema);
}
