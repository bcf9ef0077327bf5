#pragma once
#include "CatalogPointers.h"
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// One table of a library: an SQL table or view, a physical or logical file, or
// an alias. The table-list loaders create it with the list's facts; its columns
// load on first use (SYSCOLUMNS in AS/400 mode, the columns schema rowset
// otherwise). Indexes, keys, members and statistics hang off the same object.
//
// The lazy members never raise: a failing column load leaves the columns read
// so far, ColumnsLoaded false (so the next access tries again), and the error
// in ColumnLoadError().
class TableDef : public std::enable_shared_from_this<TableDef>
{
public:
    static TableDefPtr create() { return std::make_shared<TableDef>(); }
    TableDef() = default;
    TableDef(const TableDef &) = delete;
    TableDef &operator=(const TableDef &) = delete;

    // --- facts of the table list (and of the statistics, which fill the first two)
    qint32 TotalEntries() const { return m_totalEntries; }
    void setTotalEntries(qint32 n) { m_totalEntries = n; }
    qint32 DeletedEntries() const { return m_deletedEntries; }
    void setDeletedEntries(qint32 n) { m_deletedEntries = n; }
    qint32 pMaxKeys() const { return m_maxKeys; }
    void setpMaxKeys(qint32 n) { m_maxKeys = n; }
    bool pIsSource() const { return m_isSource; }
    void setpIsSource(bool source) { m_isSource = source; }
    QString pRelational() const { return m_relational; }
    void setpRelational(const QString &v) { m_relational = v; }
    QString pOwner() const { return m_owner; }
    void setpOwner(const QString &v) { m_owner = v; }
    QString pDBAttribute() const { return m_dbAttribute; }
    void setpDBAttribute(const QString &v) { m_dbAttribute = v; }
    QString pIsUpdateable() const { return m_isUpdateable; }
    void setpIsUpdateable(const QString &v) { m_isUpdateable = v; }
    QVariant pLastChange() const { return m_lastChange; }
    void setpLastChange(const QVariant &v) { m_lastChange = v; }
    QString pAliasLib() const { return m_aliasLib; }
    void setpAliasLib(const QString &v) { m_aliasLib = v; }
    QString pAliasFile() const { return m_aliasFile; }
    void setpAliasFile(const QString &v) { m_aliasFile = v; }
    QString pAliasMember() const { return m_aliasMember; }
    void setpAliasMember(const QString &v) { m_aliasMember = v; }
    QString SysName() const { return m_sysName; }
    void setSysName(const QString &v) { m_sysName = v; }
    // The field count of the host table list (0 from the generic list) until the
    // columns load; then the number of columns loaded.
    int Ncols() const { return m_ncols; }
    void setNcols(int n) { m_ncols = n; }
    bool ColumnsLoaded() const { return m_columnsLoaded; }
    QDateTime WhenColumnsLoaded() const { return m_whenColumnsLoaded; }
    bool KeysLoaded() const { return m_keysLoaded; }
    void setKeysLoaded(bool loaded) { m_keysLoaded = loaded; }
    QDateTime WhenKeysLoaded() const { return m_whenKeysLoaded; }
    void setWhenKeysLoaded(const QDateTime &when) { m_whenKeysLoaded = when; }
    qint32 Row_length() const { return m_rowLength; }
    void setRow_length(qint32 n) { m_rowLength = n; }
    QString Text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    // "ALIAS", "DDS LGL", "DDS PHY", "SQL TBL", "VIEW", "UNKNOWN" in AS/400 mode;
    // the provider's table type otherwise.
    QString Ttype() const { return m_ttype; }
    void setTtype(const QString &v) { m_ttype = v; }

    // --- identity and lifecycle
    void SetId(const QString &libraryName, const QString &tableName);
    QString LibName() const { return m_libName; }
    QString Name() const { return m_name; }
    // Library name, catalog separator, table name: the key in the program-wide table list.
    QString QualName() const;
    // The registered library of this table; nullptr when there is none (never creates one).
    LibDefPtr Library() const;
    // Clears the columns and unregisters the table from its library and from the
    // program-wide list; raises when the library is gone or either removal misses.
    void Drop();
    // Only when the columns are loaded: clears the indexes, then the columns.
    // Ncols and the column-name list keep their values.
    void ClearColumns();
    // Only when the keys are loaded.
    void ClearIndexes();
    void RefreshColumns();

    // --- columns, loaded on first use
    ColumnCollection &Columns();
    // By name without regard to case; nullptr when absent.
    ColDefPtr Column(const QString &name);
    // By 1-based position in load order; nullptr outside 1..count.
    ColDefPtr Column(int position);
    // The columns sorted by name (character codes); nullptr when no load has found
    // a column and ClearColumns has never run.
    std::shared_ptr<ColumnCollection> ColsByName();
    // The column names in column order (element 0 is column 1).
    QStringList ColList();
    // The match names of ColList.
    QStringList MatchColList();
    // The columns whose match name equals the text exactly, in column order, without keys.
    ColumnCollection FindMatches(const QString &matchName);
    // Loads the columns again, whatever ColumnsLoaded says; never raises.
    void LoadColumns();
    // The loaders themselves; they raise.
    void LoadColumns400();
    void LoadColumnsADO();

    const std::optional<OmbError> &ColumnLoadError() const { return m_columnLoadError; }

private:
    void ensureColumns();
    void finishColumnLoad();

    qint32 m_totalEntries = 0;
    qint32 m_deletedEntries = 0;
    qint32 m_maxKeys = 0;
    bool m_isSource = false;
    QString m_relational;
    QString m_owner;
    QString m_dbAttribute;
    QString m_isUpdateable;
    QVariant m_lastChange;
    QString m_aliasLib;
    QString m_aliasFile;
    QString m_aliasMember;
    QString m_sysName;
    int m_ncols = 0;
    bool m_columnsLoaded = false;
    QDateTime m_whenColumnsLoaded;
    bool m_keysLoaded = false;
    QDateTime m_whenKeysLoaded;
    qint32 m_rowLength = 0;
    QString m_text;
    QString m_ttype;

    QString m_libName;
    QString m_name;
    ColumnCollection m_columns;
    QStringList m_columnNames;
    std::shared_ptr<ColumnCollection> m_colsByName;
    std::optional<OmbError> m_columnLoadError;
};
