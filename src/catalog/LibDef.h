#pragma once
#include "CatalogPointers.h"
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Progress;

// One library (schema) of the catalog with its table list, loaded on first use:
// from the host cross-reference in AS/400 mode, from the tables schema rowset
// otherwise. A library loads its table list at most once in its life; a fresh
// list takes DropLibrary and a new GetLibrary.
//
// The lazy members never raise: a failing load leaves the tables read so far,
// TablesLoaded false, and the error in LoadError() for the window that asked.
class LibDef : public std::enable_shared_from_this<LibDef>
{
public:
    static LibDefPtr create() { return std::make_shared<LibDef>(); }
    LibDef() = default;
    LibDef(const LibDef &) = delete;
    LibDef &operator=(const LibDef &) = delete;

    bool TablesLoaded() const { return m_tablesLoaded; }
    void setTablesLoaded(bool loaded) { m_tablesLoaded = loaded; }
    QDateTime WhenTablesLoaded() const { return m_whenTablesLoaded; }
    void setWhenTablesLoaded(const QDateTime &when) { m_whenTablesLoaded = when; }
    QString SysName() const { return m_sysName; }
    void setSysName(const QString &name) { m_sysName = name; }
    QString Ttype() const { return m_ttype; }
    void setTtype(const QString &type) { m_ttype = type; }
    QString Text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    QString Name() const { return m_name; }
    // The table list, loaded first when it is not loaded.
    TableCollection &Tables();
    // The table of that name (without regard to case), loading first; nullptr when absent.
    TableDefPtr Table(const QString &name);
    // Re-registers the library under the new name: drops it (and its tables),
    // then adds it to the libraries; a name already registered raises the
    // duplicate-key error and leaves the library unregistered.
    void setName(const QString &name);
    // Drops every table; TablesLoaded becomes false but the library never loads again.
    void ClearTables();
    void Refresh();
    // Drops the tables and unregisters the library, ignoring every error.
    void Drop();
    // Once per object: the mode's loader; never raises (see LoadError).
    void LoadTables();
    // The loaders themselves: they raise, and keep the error in LoadError too.
    void LoadTables400();
    void LoadTablesADO();
    // The columns, and the indexes and keys, of every table not loaded yet, with
    // one catalog query per kind for the library where the catalog allows it
    // (LibraryBulkLoader). False when cancelled; raises the query's error. A
    // second call while one runs (its loop lets events run) returns false at once.
    bool LoadAllColumns(Progress *progress = nullptr);
    bool LoadAllKeys(Progress *progress = nullptr);
    // The tables whose name begins with the prefix (case-sensitive), without keys.
    TableCollection SelectedTables(const QString &prefix);

    bool LoadStarted() const { return m_loadStarted; }
    // The error of the last table-list load, if it failed.
    const std::optional<OmbError> &LoadError() const { return m_loadError; }

    // The table collection as it stands, without loading (for the loaders).
    TableCollection &tableCollection() { return m_tables; }
    // Adds a table to this library under its name and to the program-wide list
    // under its qualified name.
    void registerTable(const TableDefPtr &table);

private:
    void loadTablesAdoUnchecked();
    bool bulkLoad(Progress *progress, bool keys);

    bool m_tablesLoaded = false;
    QDateTime m_whenTablesLoaded;
    QString m_sysName;
    QString m_ttype;
    QString m_text;
    QString m_name;
    TableCollection m_tables;
    bool m_loadStarted = false;
    bool m_bulkLoading = false;
    std::optional<OmbError> m_loadError;
};
