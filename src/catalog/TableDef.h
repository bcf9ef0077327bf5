#pragma once
#include "CatalogPointers.h"
#include "KeyColTemp.h"
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class AdoFields;
class AdoRecordset;
class ShapedRecordset;

// One table of a library: an SQL table or view, a physical or logical file, or
// an alias. The table-list loaders create it with the list's facts; its columns
// load on first use (SYSCOLUMNS in AS/400 mode, the columns schema rowset
// otherwise), its indexes and keys in one pass on first use (the host's
// cross-reference files or the indexes rowset, then the key rowsets), its
// members and statistics on request (DSPFD outfiles).
//
// The lazy members never raise: a failing column load leaves the columns read
// so far, ColumnsLoaded false (so the next access tries again), and the error
// in ColumnLoadError(). A failing key pass changes nothing of what the table
// held before, leaves KeysLoaded false (the next access tries again) and keeps
// its error in KeyLoadError().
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
    void RefreshIndexes();

    // --- members and statistics of the first member (AS/400 mode)
    // The members of the file, read once per object; a failure ends the list silently.
    MemberCollection &GetMembers();
    bool MembersLoaded() const { return m_membersLoaded; }
    // Once per object: TotalEntries and DeletedEntries of the first member.
    // Raises when the statistics have no row.
    void GetBasicStats();
    bool StatsFetched() const { return m_statsFetched; }

    // --- indexes and keys, loaded in one pass on first use
    KeyCollection &Keys();
    PKDefPtr PrimaryKey();
    // The primary key as loaded, without loading; nullptr before the key pass.
    PKDefPtr LoadedPrimaryKey() const { return m_keysLoaded ? m_primaryKey : nullptr; }
    FKCollection &Foreignkeys();
    FKCollection &Relatedkeys();
    // Runs the mode's pass when the keys are not loaded; never raises.
    void LoadIndexes();
    // The passes themselves; they raise, and commit nothing when they do.
    void LoadIndexes400();
    void LoadIndexesADO();
    // The host index-column rows of the table; raises the provider's error.
    std::shared_ptr<AdoRecordset> ADOIndexList();
    // The key rowsets; nullptr when the lookup failed.
    std::shared_ptr<AdoRecordset> ADOPrimaryKey();
    std::shared_ptr<AdoRecordset> ADOForeignKeys();
    std::shared_ptr<AdoRecordset> ADORelatedKeys();
    // Removes that index object from Keys.
    void KeyDrop(const KeyDef *key);
    const std::optional<OmbError> &KeyLoadError() const { return m_keyLoadError; }
    // The indexes that index-column rows describe, as the passes build them:
    // grouped by library and index name, columns in key position order, each
    // keyed by its name (a second index of one name by library and name).
    KeyCollection buildKeys(const QList<KeyColTemp> &rows) const;

    // --- keys in other shapes
    // The primary key and indexes, each with its columns (INDEX_NAME, PRIMARY, UNIQUE; SCOLS).
    ShapedRecordset IndexSetRS();
    // The referenced and the referencing tables, each with the columns on the other side.
    ShapedRecordset RelationshipRS();
    // The columns in the primary key, foreign keys or indexes as loaded, in column order.
    ColumnCollection AllKeyColumns(bool checkPrimary, bool checkForeign, bool checkIndices);
    // A catalog query listing other tables' columns whose match names equal those
    // of the chosen columns (all columns when cols is not given). Empty lists
    // restrict nothing. Raises when a chosen column is not a column of the table.
    QString MatchQuery1(const std::optional<QStringList> &libs, const std::optional<QStringList> &tbls,
        const std::optional<QStringList> &cols);

    // The schema the generic table list found the table in; the catalog
    // queries of a library without schemas ("<Default>") restrict by it, so that
    // two tables of one name in different schemas keep their own columns and keys.
    QString SourceSchema() const { return m_sourceSchema; }
    void setSourceSchema(const QString &schema) { m_sourceSchema = schema; }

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

    // --- for the loaders of a whole library (LibraryBulkLoader)
    // Takes the columns of a complete load, as a column load would.
    void setColumns(ColumnCollection columns);
    // Runs the key pass on index-column rows read for the whole library;
    // never raises (KeyLoadError).
    void setIndexRows(const QList<KeyColTemp> &rows);
    // An index-column row of the host query.
    static KeyColTemp hostIndexRow(AdoFields &fields);
    // The host query of a table's index-column rows (parameters: system name
    // and library, twice), or of a whole library's (parameter: the library,
    // twice; BASED_ON names the indexed file's system name).
    static QString hostIndexListSql(bool wholeLibrary);
    // The host column query of one table, or of a whole library (TABLE_NAME last).
    static QString hostColumnsSql(bool wholeLibrary);

private:
    void ensureColumns();
    void ensureKeys();
    void finishColumnLoad();
    // The schema and table name the generic catalog rowsets are asked for.
    QString restrictionSchema() const;
    QString restrictionName() const;
    void commitKeys(KeyCollection keys);
    void keyPass(PKDefPtr &primary, FKCollection &foreign, FKCollection &related);
    // A schema and table name of a key rowset as this catalog names them.
    void catalogName(QString &schema, QString &table) const;
    void LoadMembers();
    std::shared_ptr<AdoRecordset> OpenMemberStats();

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
    bool m_sortByName = false;
    std::optional<OmbError> m_columnLoadError;
    QString m_sourceSchema;

    KeyCollection m_keys;
    PKDefPtr m_primaryKey;
    FKCollection m_foreignkeys;
    FKCollection m_relatedkeys;
    std::optional<OmbError> m_keyLoadError;

    MemberCollection m_members;
    bool m_membersLoaded = false;
    bool m_statsFetched = false;
};
