#pragma once
#include "CatalogCollection.h"
#include "QuickTable.h"

#include <QString>

#include <memory>

// The program-wide quick tables of QuickPick, in the order they were added and
// keyed by library, "." and table. They live for the run and are never saved;
// the session's list of their keys tells the SQL editor whether any exist, and
// the session's QuickPickIncludeAlias holds the include-alias choice.
class QuickTables
{
public:
    using TablePtr = std::shared_ptr<QuickTable>;
    enum class AddResult { Added, Duplicate, NotFound };

    static const CatalogCollection<TablePtr> &tables();
    static int Count() { return tables().Count(); }
    static TablePtr Item(int position) { return tables().Item(position); }
    static TablePtr Item(const QString &key) { return tables().Item(key); }
    static void Add(const TablePtr &table);
    // A missing key does nothing.
    static void Remove(const QString &key);
    static void Clear();

    static bool IncludeAlias();
    static void setIncludeAlias(bool on);

    // The alias of the next quick table: "T" and the row count of the setup
    // grid (heading included), so that it is an SQL name; a number an existing
    // table already uses is passed over, so no two tables share an alias after
    // a removal.
    static QString NextAlias(int gridRows);
    // Whether a typed alias can stand before a column name in SQL: an ordinary
    // identifier (a letter, then letters, digits and "_"), or empty (no alias).
    static bool isValidAlias(const QString &alias);

    // Reads the table's description and columns from the host's file
    // cross-reference and adds it under the alias (both names upper case).
    // Raises the provider's error; Duplicate and NotFound add nothing.
    static AddResult AddFromHost(const QString &library, const QString &table, int gridRows, TablePtr *added = nullptr);
    // The same from the catalog model (schema rowsets), for sources without the
    // host's cross-reference files; the names are kept as the catalog has them.
    static AddResult AddFromCatalog(
        const QString &library, const QString &table, int gridRows, TablePtr *added = nullptr);
    // What a pick inserts: the column name, or alias, separator and column name
    // (the column name alone when the alias is empty).
    static QString PickText(const QString &alias, const QString &column, bool includeAlias, const QString &separator);

private:
    static CatalogCollection<TablePtr> &store();
    static void publish();
};
