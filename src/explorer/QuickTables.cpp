/*
 * Keeps one ordered, program-wide collection of quick tables and copies its keys into the session
 * after each change. AddFromHost and AddFromCatalog reject a library and table already present,
 * read the description and columns, give the table the next free alias and then go through Add,
 * which stores it and publishes. Remove and Clear publish as well, so the session's
 * QuickPickTables follows the store. The include-alias choice is kept only in the session.
 */
#include "QuickTables.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "ColDef.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QRegularExpression>

namespace {

// An invalid value or a database null becomes an empty string rather than a text form of the null.
QString text(const QVariant &v)
{
    return !v.isValid() || omb::isDbNull(v) ? QString() : v.toString();
}

} // namespace

CatalogCollection<QuickTables::TablePtr> &QuickTables::store()
{
    // A function-local static, created on first use and shared by every caller for the rest of the
    // run.
    static CatalogCollection<TablePtr> s;
    return s;
}

const CatalogCollection<QuickTables::TablePtr> &QuickTables::tables()
{
    return store();
}

void QuickTables::publish()
{
    // The whole key list is rebuilt in store order and replaces the session's list, rather than
    // being edited in place.
    QStringList keys;
    for (const TablePtr &t : store())
        keys << t->key();
    Session::instance().recall().QuickPickTables = keys;
}

void QuickTables::Add(const TablePtr &table)
{
    store().Add(table, table->key());
    publish();
}

void QuickTables::Remove(const QString &key)
{
    // Checked first so that a missing key neither reaches the collection's Remove nor republishes.
    if (!store().Contains(key))
        return;
    store().Remove(key);
    publish();
}

void QuickTables::Clear()
{
    store().Clear();
    publish();
}

bool QuickTables::IncludeAlias()
{
    return Session::instance().recall().QuickPickIncludeAlias;
}

void QuickTables::setIncludeAlias(bool on)
{
    Session::instance().recall().QuickPickIncludeAlias = on;
}

QString QuickTables::NextAlias(int gridRows)
{
    // Starts at the grid row count, at least 1. With 3 rows and T3 already used by a table (in any
    // case), the loop tries T4 and returns it if it is free.
    int n = qMax(1, gridRows);
    const auto used = [](const QString &alias) {
        for (const TablePtr &t : store())
            if (t->Alias.compare(alias, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (used(QLatin1Char('T') + QString::number(n)))
        ++n;
    return QLatin1Char('T') + QString::number(n);
}

bool QuickTables::isValidAlias(const QString &alias)
{
    // A letter, then up to 127 letters, digits or underscores, which allows at most 128
    // characters.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,127}$"));
    return alias.isEmpty() || name.match(alias).hasMatch();
}

QuickTables::AddResult QuickTables::AddFromHost(
    const QString &library, const QString &table, int gridRows, TablePtr *added)
{
    // Host names are upper-cased before both the duplicate test and storage, so mylib.cust and
    // MYLIB.CUST count as one table.
    const QString lib = library.toUpper();
    const QString tbl = table.toUpper();
    for (const TablePtr &t : store())
        if (t->TableName == tbl && t->Library == lib)
            return AddResult::Duplicate;

    const auto conn = CatalogQuery::requireConnection();
    const QString sep = CatalogModel::Separator();
    const auto described = CatalogQuery::open(conn,
        QStringLiteral("select trim(dbxtxt) from qsys") + sep + QStringLiteral("qadbxlfi where dbxlib=? and dbxfil=?"),
        { lib, tbl }, 250, CatalogQuery::Cursor::Client);
    // A closed recordset or no row means the file is not described. Nothing has been stored yet at
    // this point.
    if (described->State() != adStateOpen || described->Eof())
        return AddResult::NotFound;
    auto quick = std::make_shared<QuickTable>();
    quick->Library = lib;
    quick->TableName = tbl;
    // Only the first field of the first row is read, as the description.
    quick->TableDescription = text(described->Fields().Item(0).Value());
    described->Close();

    const auto fields = CatalogQuery::open(conn,
        QStringLiteral("select trim(DBILFL),trim(DBITXT),trim(DBIFLD),dbipos,dbityp,dbifln from qsys") + sep
            + QStringLiteral("qadbilfi where dbilib=? and dbilfi=? order by dbipos"),
        { lib, tbl }, 250, CatalogQuery::Cursor::Client);
    // A described file with no field rows is also NotFound, so a table without columns is not
    // added.
    if (fields->State() != adStateOpen || fields->Eof())
        return AddResult::NotFound;
    // Rows arrive ordered by position, which gives the columns their order in the table.
    for (; !fields->Eof(); fields->MoveNext()) {
        AdoFields &f = fields->Fields();
        const QString name = text(f.Item(0).Value());
        // A name listed twice keeps its first row: the key must stay unique.
        if (quick->columns().Item(name))
            continue;
        // Select positions: 0 name (also the key), 1 text, 2 system name, 3 position as offset, 4
        // type (trimmed) and 5 length.
        quick->columns().Add(name, text(f.Item(2).Value()), text(f.Item(4).Value()).trimmed(), text(f.Item(1).Value()),
            f.Item(5).Value().toInt(), f.Item(3).Value().toInt(), name);
    }
    fields->Close();
    // The alias is chosen only after every read, checked against the tables already stored.
    quick->Alias = NextAlias(gridRows);
    Add(quick);
    if (added)
        *added = quick;
    return AddResult::Added;
}

QuickTables::AddResult QuickTables::AddFromCatalog(
    const QString &library, const QString &table, int gridRows, TablePtr *added)
{
    // The names are trimmed for the lookup. Library and table are then taken from the definition,
    // so the catalog's case is kept.
    const TableDefPtr def = GetLibrary(library.trimmed())->Table(table.trimmed());
    if (!def)
        return AddResult::NotFound;
    const QString lib = def->LibName();
    const QString tbl = def->Name();
    // Catalog names are not upper-cased, so this duplicate test ignores case.
    for (const TablePtr &t : store())
        if (t->TableName.compare(tbl, Qt::CaseInsensitive) == 0 && t->Library.compare(lib, Qt::CaseInsensitive) == 0)
            return AddResult::Duplicate;
    ColumnCollection &cols = def->Columns();
    // Columns() runs first. A load error it recorded is thrown as the provider's error, and no
    // table with partial columns is added.
    if (def->ColumnLoadError())
        throw *def->ColumnLoadError();
    if (cols.isEmpty())
        return AddResult::NotFound;
    auto quick = std::make_shared<QuickTable>();
    quick->Library = lib;
    quick->TableName = tbl;
    quick->TableDescription = def->Text();
    for (const ColDefPtr &c : cols) {
        if (quick->columns().Item(c->Name()))
            continue;
        // A column without a system name uses its name in that place, and colnum becomes the
        // offset.
        quick->columns().Add(c->Name(), c->SysName().isEmpty() ? c->Name() : c->SysName(), c->dtype(), c->Text(),
            c->Lng(), c->colnum(), c->Name());
    }
    quick->Alias = NextAlias(gridRows);
    Add(quick);
    if (added)
        *added = quick;
    return AddResult::Added;
}

QString QuickTables::PickText(const QString &alias, const QString &column, bool includeAlias, const QString &separator)
{
    // With alias T2, column NAME and separator ".", the result is T2.NAME. With includeAlias off
    // or an empty alias it is NAME alone.
    return includeAlias && !alias.isEmpty() ? alias + separator + column : column;
}
