#pragma once
#include <QList>
#include <QString>

#include <memory>

class LinkCandidate;
class TableDef;
class sqlSimpleTable;
template <typename T> class L2Coll;

// The catalog reports the query diagram's nodes and the explorer run, each shown on the screen in a
// new print preview. The catalog reports module registers it as a service
// (Windows::registerService<ICatalogReports>); without it the commands are disabled.
// A report shows its own failures; what it raises the caller reports.
class ICatalogReports
{
public:
    virtual ~ICatalogReports() = default;
    virtual void ReportBasicFileAttributes(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportTableColumns(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportTableIndexes(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportSqlUsableIndexes(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportIndexStatistics(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportDatabaseRelations(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportUniqueValues(const QString &library, const QString &table, bool screenOnly) = 0;
    virtual void ReportCombinedIndexes(const QList<std::shared_ptr<sqlSimpleTable>> &tables, bool screenOnly) = 0;
    // Every column of every table of the library; it always asks for the destination.
    virtual void ReportSchemaColumns(const QString &library) = 0;
    // The relation candidates the ER diagram's name matching found for the table,
    // one row per column pair, in a grid window.
    virtual void ShowRelationCandidates(const std::shared_ptr<TableDef> &table,
        const std::shared_ptr<L2Coll<std::shared_ptr<LinkCandidate>>> &candidates)
        = 0;
};
