/*
 * Loads the columns, and then the index rows, of every table of a library that has not loaded
 * them, using library-wide catalog queries where it can. Column rows go into per-table Pending
 * buffers, and each buffer is handed to its table only if it built without error and the table
 * still has no columns. step reports progress and lets events run. It ends the load on cancel, or
 * when the library is no longer the one registered under its name. loadKeys runs loadColumns
 * first. In AS/400 mode it then groups the host index rows by the file they are based on;
 * otherwise each table loads its own indexes.
 */
#include "LibraryBulkLoader.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "ColDef.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Progress.h>

#include <QCoreApplication>
#include <QHash>

namespace {

// Rows read between two progress steps. With 1200 rows, step runs after rows 500 and 1000, and
// once more after the loop.
constexpr int kYieldRows = 500;

QString text(const QVariant &v)
{
    // A missing value and a database null both give the empty text.
    return !v.isValid() || omb::isDbNull(v) ? QString() : v.toString();
}

// One table's columns while the library's rows are read; a table whose rows
// cannot form a column list (two names equal but for case) is left to its own
// load, which reports the error.
struct Pending
{
    TableDefPtr table;
    QString key;
    ColumnCollection columns;
    int counter = 0;
    bool failed = false;

    void add(const ColDefPtr &c)
    {
        // After the first duplicate name the buffer is abandoned; the table keeps its own later
        // load, which reports that error.
        if (failed)
            return;
        try {
            columns.Add(c, c->Name());
        } catch (const OmbError &) {
            failed = true;
        }
    }
};

} // namespace

LibraryBulkLoader::LibraryBulkLoader(LibDefPtr library, Progress *progress)
    : m_library(std::move(library))
    , m_progress(progress)
{
}

bool LibraryBulkLoader::step(int done, int total)
{
    if (m_progress)
        m_progress->step(done, total);
    QCoreApplication::processEvents();
    if (m_progress && m_progress->cancelled())
        return false;
    // The pointers are compared, so a library dropped, or replaced by another under the same name,
    // stops the load.
    return CatalogModel::CatalogLibraries().Item(m_library->Name()) == m_library;
}

bool LibraryBulkLoader::loadColumns()
{
    // Tables() loads the list on first use and does not raise, so a failed load is found through
    // LoadError and raised here instead.
    m_library->Tables();
    if (m_library->LoadError())
        throw *m_library->LoadError();
    std::vector<TableDefPtr> tables;
    for (const TableDefPtr &t : m_library->tableCollection())
        if (!t->ColumnsLoaded())
            tables.push_back(t);
    // Nothing to load counts as done, with no query and no progress step.
    if (tables.empty())
        return true;
    return CatalogModel::AS400Mode() ? loadColumnsHost(tables) : loadColumnsGeneric(tables);
}

bool LibraryBulkLoader::loadColumnsHost(const std::vector<TableDefPtr> &tables)
{
    QHash<QString, Pending> pending;
    // Rows are matched to tables by comparing field 13 of each row with the table name. Rows of
    // tables not in this list, such as those already loaded, are skipped.
    for (const TableDefPtr &t : tables)
        pending.insert(t->Name(), Pending { t, t->QualName(), {}, 0, false });
    const auto conn = CatalogQuery::requireConnection();
    const AdoRecordsetPtr rs = CatalogQuery::open(
        conn, TableDef::hostColumnsSql(true), { m_library->Name().trimmed() }, 1000, CatalogQuery::Cursor::Client);
    AdoFields &f = rs->Fields();
    const int total = int(tables.size());
    int rows = 0;
    int done = 0;
    QString current;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString table = text(f.Item(13).Value());
        // done counts the runs of equal table names, since the rows of a table come together. qMin
        // keeps it at most total, because the rows also name tables outside the list.
        if (table != current) {
            current = table;
            ++done;
        }
        const auto p = pending.find(table);
        if (p != pending.end())
            p->add(ColDef::fromHostRow(f, p->key));
        if (++rows % kYieldRows == 0 && !step(qMin(done, total), total))
            return false;
    }
    rs->Close();
    for (const TableDefPtr &t : tables) {
        Pending &p = pending[t->Name()];
        // A table that loaded its own columns while events ran keeps them.
        if (!p.failed && !t->ColumnsLoaded())
            t->setColumns(std::move(p.columns));
    }
    // The final step can still report a cancel or a drop, after the columns were already handed
    // out.
    return step(total, total);
}

bool LibraryBulkLoader::loadColumnsGeneric(const std::vector<TableDefPtr> &tables)
{
    // Rows are told apart by schema and name as the rowset gives them.
    const bool schemas = CatalogModel::SchemasSupported();
    // The separator joins schema and name into one key. Schema S with table T gives "S",
    // separator, "T"; with schemas supported the key is the separator followed by "T".
    const QChar sep(0x1f);
    QHash<QString, Pending> pending;
    for (const TableDefPtr &t : tables)
        pending.insert(
            (schemas ? QString() : t->SourceSchema()) + sep + t->SysName(), Pending { t, t->QualName(), {}, 0, false });
    const auto conn = CatalogQuery::requireConnection();
    const AdoRecordsetPtr rs = CatalogQuery::schema(
        conn, adSchemaColumns, { QString(), schemas ? m_library->Name() : QString(), QString(), QString() });
    AdoField &schemaField = rs->Fields().Item(QStringLiteral("TABLE_SCHEMA"));
    AdoField &nameField = rs->Fields().Item(QStringLiteral("TABLE_NAME"));
    const ColDef::SchemaFields f(rs->Fields());
    const int total = int(tables.size());
    int rows = 0;
    // The rows of a table come together: the table is looked up again only
    // when the schema or name changes.
    QString lastSchema;
    QString lastName;
    Pending *current = nullptr;
    bool first = true;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString schema = schemas ? QString() : text(schemaField.Value());
        const QString name = text(nameField.Value());
        if (first || name != lastName || schema != lastSchema) {
            first = false;
            lastSchema = schema;
            lastName = name;
            const auto p = pending.find(schema + sep + name);
            // This points into the hash; it stays valid because nothing is inserted while the rows
            // are read.
            current = p == pending.end() ? nullptr : &*p;
        }
        if (current) {
            // counter numbers the table's columns 1, 2, 3 in row order.
            ++current->counter;
            const ColDefPtr c = ColDef::fromSchemaRow(f, current->key, current->counter);
            // The PostgreSQL driver numbers ORDINAL_POSITION through the whole
            // result, not per table; the rows of a table come in column order.
            c->setColnum(current->counter);
            current->add(c);
        }
        // While reading, no table count is known, so -1 stands in for the done count.
        if (++rows % kYieldRows == 0 && !step(-1, total))
            return false;
    }
    rs->Close();
    for (const TableDefPtr &t : tables) {
        Pending &p = pending[(schemas ? QString() : t->SourceSchema()) + sep + t->SysName()];
        if (!p.failed && !t->ColumnsLoaded())
            t->setColumns(std::move(p.columns));
    }
    return step(total, total);
}

bool LibraryBulkLoader::loadKeys()
{
    // A cancelled or dropped column load stops here; keys are never loaded before columns.
    if (!loadColumns())
        return false;
    std::vector<TableDefPtr> tables;
    for (const TableDefPtr &t : m_library->tableCollection())
        if (!t->KeysLoaded())
            tables.push_back(t);
    const int total = int(tables.size());
    if (CatalogModel::AS400Mode()) {
        QHash<QString, QList<KeyColTemp>> rowsByFile;
        if (!tables.empty()) {
            const auto conn = CatalogQuery::requireConnection();
            const QString lib = m_library->Name().trimmed();
            const AdoRecordsetPtr rs = CatalogQuery::open(
                conn, TableDef::hostIndexListSql(true), { lib, lib }, 500, CatalogQuery::Cursor::Client);
            // The client-side rowset is detached from the connection before its rows are read.
            rs->setActiveConnection(nullptr);
            AdoFields &f = rs->Fields();
            for (; !rs->Eof(); rs->MoveNext())
                rowsByFile[text(f.Item(QStringLiteral("BASED_ON")).Value()).trimmed()] << TableDef::hostIndexRow(f);
            rs->Close();
        }
        for (int i = 0; i < total; ++i) {
            // value() gives an empty list for a table that no index is based on.
            tables[std::size_t(i)]->setIndexRows(rowsByFile.value(tables[std::size_t(i)]->SysName().trimmed()));
            // A cancel after any table leaves the later tables to load on first use.
            if (!step(i + 1, total))
                return false;
        }
        return true;
    }
    for (int i = 0; i < total; ++i) {
        // Outside AS/400 mode, each table runs its own index query.
        tables[std::size_t(i)]->LoadIndexes();
        if (!step(i + 1, total))
            return false;
    }
    return true;
}
