/*
 * Keeps a table's identity, its place in the library list and the program-wide list, and its
 * columns, which load on first use. Each column accessor calls ensureColumns, which loads only
 * while m_columnsLoaded is false. LoadColumns picks the host or the schema-rowset loader and turns
 * a raised error into m_columnLoadError. A successful load, and also setColumns, ends in
 * finishColumnLoad, which sets the flag, the time, the name list and the pending name sort.
 * ClearColumns clears the indexes before the columns.
 */
#include "TableDef.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "CatalogSql.h"
#include "CatalogUtilities.h"
#include "ColDef.h"
#include "LibDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

void TableDef::SetId(const QString &libraryName, const QString &tableName)
{
    m_libName = libraryName;
    m_name = tableName;
}

QString TableDef::QualName() const
{
    return m_libName + CatalogModel::Separator() + m_name;
}

LibDefPtr TableDef::Library() const
{
    try {
        // Item raises on a missing name; the catch turns that, and any other failure of the
        // lookup, into nullptr.
        return GetLibraries().Item(m_libName);
    } catch (...) {
        return nullptr;
    }
}

void TableDef::Drop()
{
    // The columns are cleared before the library is checked, so a Drop that raises still leaves
    // the table without columns.
    ClearColumns();
    const LibDefPtr lib = Library();
    if (!lib)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("The library %1 is not registered.").arg(m_libName));
    // Only this object leaves the lists: another table of the same name (loaded
    // by a newer library object) stays where it is.
    TableCollection &own = lib->tableCollection();
    if (own.Item(m_name).get() != this)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("Invalid procedure call or argument"));
    // The library's list changes before the program-wide list is checked, so a miss there raises
    // with the table already gone from its library.
    own.Remove(m_name);
    TableCollection &all = CatalogModel::CatalogTables();
    const QString key = QualName();
    if (all.Item(key).get() != this)
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("TableDef"),
            QStringLiteral("Invalid procedure call or argument"));
    all.Remove(key);
}

void TableDef::ClearColumns()
{
    if (!m_columnsLoaded)
        return;
    ClearIndexes();
    m_columnsLoaded = false;
    // Each column's own Drop runs before the collection is emptied.
    for (const ColDefPtr &c : m_columns)
        c->Drop();
    m_columns.Clear();
    // An empty collection rather than nullptr, so ColsByName returns a non-null pointer after a
    // clear even if the next load finds no columns.
    m_colsByName = std::make_shared<ColumnCollection>();
    m_sortByName = false;
}

void TableDef::ClearIndexes()
{
    if (!m_keysLoaded)
        return;
    // The primary key and the foreign keys stay until the next pass replaces them.
    m_keys.Clear();
    m_keysLoaded = false;
}

void TableDef::RefreshColumns()
{
    ClearColumns();
    LoadColumns();
}

void TableDef::ensureColumns()
{
    if (!m_columnsLoaded)
        LoadColumns();
}

ColumnCollection &TableDef::Columns()
{
    ensureColumns();
    return m_columns;
}

ColDefPtr TableDef::Column(const QString &name)
{
    ensureColumns();
    return m_columns.Item(name);
}

ColDefPtr TableDef::Column(int position)
{
    ensureColumns();
    return m_columns.Item(position);
}

std::shared_ptr<ColumnCollection> TableDef::ColsByName()
{
    ensureColumns();
    // The sort runs once per load, because only finishColumnLoad sets the flag again. For example,
    // columns loaded as C, A, B come back as A, B, C here, while m_columns keeps C, A, B.
    if (m_sortByName) {
        m_colsByName = std::make_shared<ColumnCollection>(
            SortCollection(m_columns, [](const ColDefPtr &c) { return c->Name(); }));
        m_sortByName = false;
    }
    return m_colsByName;
}

QStringList TableDef::ColList()
{
    ensureColumns();
    return m_columnNames;
}

QStringList TableDef::MatchColList()
{
    ensureColumns();
    QStringList list;
    list.reserve(m_columnNames.size());
    // Each name is stripped on its own, so element i still lines up with element i of ColList.
    for (const QString &n : std::as_const(m_columnNames))
        list << StripSkipChars(n);
    return list;
}

ColumnCollection TableDef::FindMatches(const QString &matchName)
{
    ColumnCollection found;
    // Columns() loads on demand, so FindMatches can start a column load itself.
    for (const ColDefPtr &c : Columns())
        if (c->Matchname() == matchName)
            found.Add(c);
    return found;
}

void TableDef::LoadColumns()
{
    // Cleared at the start, so after a good load ColumnLoadError is empty, and after a failed one
    // it holds only that load's error.
    m_columnLoadError.reset();
    // Held so that a window dropping the table meanwhile does not end the object mid-load.
    const TableDefPtr self = shared_from_this();
    try {
        if (CatalogModel::AS400Mode())
            LoadColumns400();
        else
            LoadColumnsADO();
    } catch (const std::exception &e) {
        // Whatever m_columns held when the error was raised stays there. finishColumnLoad does not
        // run, so neither the flag nor Ncols is updated.
        m_columnLoadError = CatalogQuery::asError(e);
    }
}

void TableDef::LoadColumns400()
{
    const auto conn = CatalogQuery::requireConnection();
    const QString sql = hostColumnsSql(false);
    // The two parameters fill the two ? of the single-table query in order: library, then table
    // name, both trimmed.
    const AdoRecordsetPtr rs
        = CatalogQuery::open(conn, sql, { m_libName.trimmed(), m_name.trimmed() }, 1000, CatalogQuery::Cursor::Client);
    m_columns.Clear();
    const QString key = QualName();
    // A recordset that did not open gives zero columns, but the table still counts as loaded.
    if (rs->State() == adStateOpen) {
        AdoFields &f = rs->Fields();
        for (; !rs->Eof(); rs->MoveNext()) {
            const ColDefPtr c = ColDef::fromHostRow(f, key);
            m_columns.Add(c, c->Name());
        }
        rs->setActiveConnection(nullptr);
    }
    finishColumnLoad();
}

void TableDef::LoadColumnsADO()
{
    const auto conn = CatalogQuery::requireConnection();
    const AdoRecordsetPtr rs
        = CatalogQuery::schema(conn, adSchemaColumns, { QString(), restrictionSchema(), restrictionName(), QString() });
    m_columns.Clear();
    const QString key = QualName();
    const ColDef::SchemaFields f(rs->Fields());
    // The counter gives each column its 1-based position in rowset order; for example, the third
    // row read becomes column 3.
    int counter = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++counter;
        const ColDefPtr c = ColDef::fromSchemaRow(f, key, counter);
        m_columns.Add(c, c->Name());
    }
    rs->Close();
    finishColumnLoad();
}

// For a whole library the query adds table_name as its last column, drops the table_name condition
// so only the library parameter is left, and orders by table and then ordinal. The separator joins
// qsys2 and syscolumns.
QString TableDef::hostColumnsSql(bool wholeLibrary)
{
    // Trimmed names cast back to the catalog's own sizes: bounded columns come
    // back in blocks of rows, where unbounded text is read value by value.
    return QStringLiteral(
               "select cast(trim(column_name) as varchar(128)),is_nullable,cast(trim(data_Type) as varchar(8)),"
               "length,numeric_scale, numeric_precision, character_maximum_length, character_octet_length, "
               "cast(trim(ifnull(column_heading,'')) as varchar(60)), cast(trim(ifnull(column_text,'')) as "
               "varchar(50)), ordinal_position,has_default,system_column_name")
        + (wholeLibrary ? QStringLiteral(",cast(trim(table_name) as varchar(128)) from qsys2")
                        : QStringLiteral(" from qsys2"))
        + CatalogModel::Separator()
        + (wholeLibrary
                ? QStringLiteral("syscolumns where table_schema = ? order by table_name,ordinal_position")
                : QStringLiteral("syscolumns where table_schema = ? and table_name=? order by ordinal_position"));
}

void TableDef::setColumns(ColumnCollection columns)
{
    // The column load is skipped entirely, and any earlier load error is forgotten.
    m_columnLoadError.reset();
    m_columns = std::move(columns);
    finishColumnLoad();
}

void TableDef::finishColumnLoad()
{
    // Ncols now takes the loaded count in place of the host list's field count, even when the
    // count is zero.
    m_ncols = m_columns.Count();
    // With no columns the previous name list and sort state stay, so ColList can still show names
    // from an earlier load.
    if (m_ncols > 0) {
        m_columnNames.clear();
        for (const ColDefPtr &c : m_columns)
            m_columnNames << c->Name();
        // Sorted when first asked for: few callers want it, and a whole library loads thousands of tables.
        m_sortByName = true;
    }
    // The flag is set even for zero columns, so a table without columns is not queried again on
    // each access.
    m_columnsLoaded = true;
    m_whenColumnsLoaded = QDateTime::currentDateTime();
}
