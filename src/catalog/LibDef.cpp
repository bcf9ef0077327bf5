#include "LibDef.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "HostTableListLoader.h"
#include "LibraryBulkLoader.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QScopeGuard>

namespace {

QString text(const QVariant &v)
{
    return omb::isDbNull(v) ? QString() : v.toString();
}

} // namespace

TableCollection &LibDef::Tables()
{
    if (!m_tablesLoaded)
        LoadTables();
    return m_tables;
}

TableDefPtr LibDef::Table(const QString &name)
{
    if (!m_tablesLoaded)
        LoadTables();
    return m_tables.Item(name);
}

void LibDef::setName(const QString &name)
{
    Drop();
    m_name = name;
    // A library without a name cannot be looked up; it stays unregistered.
    if (!name.isEmpty())
        CatalogModel::CatalogLibraries().Add(shared_from_this(), name);
}

void LibDef::ClearTables()
{
    while (m_tables.Count() > 0) {
        const TableDefPtr first = m_tables.Item(1);
        try {
            first->Drop();
        } catch (...) {
            // A table that could not unregister itself (its library renamed, the
            // separator changed since the load) still leaves both lists, so the
            // loop ends and no stale entry stays behind.
            if (m_tables.Count() > 0 && m_tables.Item(1) == first)
                m_tables.Remove(1);
            TableCollection &all = CatalogModel::CatalogTables();
            const std::vector<TableDefPtr> items = all.items();
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i] == first) {
                    all.Remove(int(i) + 1);
                    break;
                }
        }
    }
    m_tablesLoaded = false;
}

void LibDef::Refresh()
{
    ClearTables();
    LoadTables();
}

void LibDef::Drop()
{
    try {
        ClearTables();
    } catch (...) {
    }
    try {
        LibraryCollection &libs = CatalogModel::CatalogLibraries();
        if (!m_name.isEmpty() && libs.Item(m_name).get() == this)
            libs.Remove(m_name);
    } catch (...) {
    }
}

void LibDef::LoadTables()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // The object must outlive a load that lets events run (a window may drop it meanwhile).
    const LibDefPtr self = shared_from_this();
    try {
        if (CatalogModel::AS400Mode())
            LoadTables400();
        else
            LoadTablesADO();
    } catch (const std::exception &) {
        // Kept in LoadError() for the window that asked.
    }
}

void LibDef::LoadTables400()
{
    m_loadError.reset();
    try {
        HostTableListLoader loader(shared_from_this());
        loader.run();
    } catch (const std::exception &e) {
        m_loadError = CatalogQuery::asError(e);
        throw;
    }
}

void LibDef::LoadTablesADO()
{
    m_loadError.reset();
    try {
        loadTablesAdoUnchecked();
    } catch (const std::exception &e) {
        m_loadError = CatalogQuery::asError(e);
        throw;
    }
}

void LibDef::loadTablesAdoUnchecked()
{
    if (m_tablesLoaded)
        ClearTables();
    if (m_name.isEmpty()) {
        // An empty restriction would place no condition and list every schema.
        m_tablesLoaded = true;
        m_whenTablesLoaded = QDateTime::currentDateTime();
        return;
    }
    const auto conn = CatalogModel::Connection();
    if (!conn)
        throw OmbError(AdoErrorCode::adErrInvalidConnection, QStringLiteral("Catalog"),
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed "
                           "or invalid in this context."));
    const QList<QVariant> restrictions = CatalogModel::SchemasSupported()
        ? QList<QVariant> { QString(), m_name, QString(), QString() }
        : QList<QVariant> { QString(), QString(), QString(), QString() };
    const AdoRecordsetPtr rs = CatalogQuery::schema(conn, adSchemaTables, restrictions);
    AdoFields &f = rs->Fields();
    AdoField &nameField = f.Item(QStringLiteral("TABLE_NAME"));
    AdoField &schemaField = f.Item(QStringLiteral("TABLE_SCHEMA"));
    AdoField &descriptionField = f.Item(QStringLiteral("DESCRIPTION"));
    AdoField &typeField = f.Item(QStringLiteral("TABLE_TYPE"));
    const bool withoutSchemas = !CatalogModel::SchemasSupported();
    for (; !rs->Eof(); rs->MoveNext()) {
        const TableDefPtr t = TableDef::create();
        const QString tableName = nameField.Value().toString();
        const QString schema = text(schemaField.Value());
        // A library without schemas holds the tables of every schema: a second
        // table of a name is keyed by its schema and name, and every table keeps
        // its schema for the queries that load its columns and keys.
        QString name = tableName;
        if (withoutSchemas && !schema.isEmpty() && m_tables.Contains(tableName))
            name = schema + QLatin1Char('.') + tableName;
        t->SetId(m_name, name);
        if (withoutSchemas)
            t->setSourceSchema(schema);
        t->setSysName(tableName);
        t->setText(text(descriptionField.Value()));
        t->setNcols(0);
        t->setRow_length(0);
        t->setTtype(text(typeField.Value()));
        registerTable(t);
    }
    rs->Close();
    m_tablesLoaded = true;
    m_whenTablesLoaded = QDateTime::currentDateTime();
}

void LibDef::registerTable(const TableDefPtr &table)
{
    m_tables.Add(table, table->Name());
    try {
        CatalogModel::CatalogTables().Add(table, table->QualName());
    } catch (...) {
        // Keep the two lists in step: a table that cannot be registered
        // program-wide is not half in the library either.
        m_tables.Remove(table->Name());
        throw;
    }
}

bool LibDef::bulkLoad(Progress *progress, bool keys)
{
    if (m_bulkLoading)
        return false;
    const LibDefPtr self = shared_from_this();
    m_bulkLoading = true;
    const auto done = qScopeGuard([this] { m_bulkLoading = false; });
    LibraryBulkLoader loader(self, progress);
    return keys ? loader.loadKeys() : loader.loadColumns();
}

bool LibDef::LoadAllColumns(Progress *progress)
{
    return bulkLoad(progress, false);
}

bool LibDef::LoadAllKeys(Progress *progress)
{
    return bulkLoad(progress, true);
}

TableCollection LibDef::SelectedTables(const QString &prefix)
{
    TableCollection selected;
    for (const TableDefPtr &t : Tables())
        if (t->Name().startsWith(prefix, Qt::CaseSensitive))
            selected.Add(t);
    return selected;
}
