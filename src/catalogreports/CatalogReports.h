#pragma once
#include "ICatalogReports.h"
#include "ReportDestination.h"

#include <QString>

#include <functional>
#include <memory>

class AdoRecordset;
class ReportEngine;

// The catalog reports: each asks where its output goes (unless it is for the
// screen only), opens its rows under the busy cursor, loads its layout from
// "Ombrix Reports.xml" in the program folder and renders into a new print
// preview or a file. A failure ends the busy cursor and is shown with the
// server's or the engine's own message.
class CatalogReports : public ICatalogReports
{
public:
    // Registers the service the query diagram and the explorer call.
    static void registerService();

    void ReportBasicFileAttributes(const QString &library, const QString &table, bool screenOnly) override;
    void ReportTableColumns(const QString &library, const QString &table, bool screenOnly) override;
    void ReportTableIndexes(const QString &library, const QString &table, bool screenOnly) override;
    void ReportSqlUsableIndexes(const QString &library, const QString &table, bool screenOnly) override;
    void ReportIndexStatistics(const QString &library, const QString &table, bool screenOnly) override;
    void ReportDatabaseRelations(const QString &library, const QString &table, bool screenOnly) override;
    void ReportUniqueValues(const QString &library, const QString &table, bool screenOnly) override;
    void ReportCombinedIndexes(const QList<std::shared_ptr<sqlSimpleTable>> &tables, bool screenOnly) override;
    // Always asks where the output goes.
    void ReportSchemaColumns(const QString &library) override;

    // The report router, then for a file route the file dialog; a cancelled
    // dialog gives no route.
    static ReportDestination ChooseReportDestination();
    // Into a new print preview at page width, or into the file.
    static void RenderReport(ReportEngine &engine, const ReportDestination &destination);

private:
    struct RowSource
    {
        std::function<std::shared_ptr<AdoRecordset>()> open;
        // No rows: no report (with the message whenEmpty, if any) instead of an empty one.
        bool skipEmpty = false;
    };
    // The one report run. Returns false when it failed (the user was told) or
    // another report of this object is still running.
    bool run(bool screenOnly, const QString &layoutName, const RowSource &rows, const QString &whenEmpty = QString());

    bool m_running = false;
};
