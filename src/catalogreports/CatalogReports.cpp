/*
 * Runs the catalog reports from a row source through the report engine to a destination. Each
 * public Report method passes run a layout name and a RowSource. The source's open lambda picks
 * the rows: host catalog queries when CatalogModel::AS400Mode() is on, otherwise rows built from
 * the loaded model, or hostOnly for reports that need the host. run refuses re-entry, obtains a
 * destination, opens the rows under BusyScope, loads the layout and renders through RenderReport.
 * Caught errors are shown only after the busy cursor has ended.
 */
#include "CatalogReports.h"

#include "CatalogModel.h"
#include "CatalogModelRows.h"
#include "CatalogReportData.h"
#include "IndexReportRows.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ReportEngine.h"
#include "ReportRoute.h"
#include "ShellUtilities.h"
#include "frmReportRouter.h"
#include "sqlSimpleTable.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace {

// Ends the busy cursor on every way out of a report.
class BusyScope
{
public:
    // Copying is deleted below, so each BeginBusy is matched by exactly one EndBusy.
    BusyScope() { BeginBusy(); }
    ~BusyScope() { EndBusy(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// Errors the reports word for the user themselves: shown as they are.
constexpr long PlainErrors[] = { 30203, 30204 };

// Reports that read the host's own files or statistics.
const QString NeedsHost = QStringLiteral("This report needs an AS/400 connection.");

// Declared to return a recordset so it can sit in a lambda return or a ternary beside the real row
// sources. It never returns.
std::shared_ptr<AdoRecordset> hostOnly()
{
    throw OmbError(30206, QStringLiteral("CatalogReports"), NeedsHost);
}

// Wraps the server's or engine's message with the layout name so the user can tell which report
// failed.
void showFailure(const QString &layoutName, const QString &message)
{
    UserPrompt::current().ask({ QStringLiteral("The report \"%1\" failed:\n\n%2").arg(layoutName, message),
        QStringLiteral("Ombrix Enterprise"), UserPrompt::Ok, UserPrompt::Icon::Critical });
}

} // namespace

void CatalogReports::registerService()
{
    Windows::registerService<ICatalogReports>([] { return std::make_unique<CatalogReports>(); });
}

// When the router gives a route of zero or below, or one that none() reports, the destination is
// returned as it is. No file dialog is shown, and fileName keeps the last name used.
ReportDestination CatalogReports::ChooseReportDestination()
{
    ReportDestination destination;
    destination.route = frmReportRouter::choose(QApplication::activeWindow());
    destination.fileName = ReportDestination::lastFileName();
    if (destination.route <= 0 || destination.none())
        return destination;
    UserPrompt::FileDialogSpec spec;
    spec.filter = ReportDestination::filter(destination.route);
    spec.fileName = ReportDestination::lastFileName();
    // A report usually goes to a new file.
    spec.mode = UserPrompt::FileMode::AnyFile;
    const std::optional<QString> chosen = UserPrompt::current().openFile(spec);
    // A cancelled dialog or an empty name clears the remembered file name and stores the route
    // None. It then returns a default-constructed destination.
    if (!chosen || chosen->isEmpty()) {
        ReportDestination::setLastFileName(QString());
        ReportRoute::setValue(ReportRoute::None);
        return {};
    }
    // The extension is set to suit the route's format. The result is remembered so the next dialog
    // starts from it.
    destination.fileName = ReportDestination::withExtension(destination.route, *chosen);
    ReportDestination::setLastFileName(destination.fileName);
    return destination;
}

void CatalogReports::RenderReport(ReportEngine &engine, const ReportDestination &destination)
{
    if (destination.screen()) {
        auto *preview = new PrintPreview();
        preview->showPreview();
        preview->VP().setZoomMode(PrintDoc::ZoomPageWidth);
        engine.Render(preview->VP());
        preview->VP().setZoomMode(PrintDoc::ZoomPageWidth);
        return;
    }
    // A destination that none() reports renders nothing. Any other non-screen route writes the
    // file in the format matching its route.
    if (!destination.none())
        engine.RenderToFile(destination.fileName, ReportDestination::formatCode(destination.route));
}

bool CatalogReports::run(bool screenOnly, const QString &layoutName, const RowSource &rows, const QString &whenEmpty)
{
    // A report yields while it asks and reads; a second one started meanwhile waits its turn.
    if (m_running)
        return false;
    m_running = true;
    // Resets m_running on every return and on any exception leaving run.
    const auto done = qScopeGuard([this] { m_running = false; });
    ReportDestination destination;
    if (screenOnly) {
        // The screen choice is also stored as the current route value, just as the router would
        // store it.
        ReportRoute::setValue(ReportRoute::Screen);
        destination.route = ReportRoute::Screen;
    } else {
        destination = ChooseReportDestination();
    }
    // Nothing chosen is not a failure, so run returns true without opening any rows.
    if (destination.none())
        return true;
    QString failure;
    bool plain = false;
    bool empty = false;
    {
        // Kept in an inner block so the busy cursor ends before any message box appears below.
        BusyScope busy;
        try {
            const std::shared_ptr<AdoRecordset> recordset = rows.open();
            // Bof and Eof both true means no rows. This is checked only when skipEmpty is set;
            // other reports render even with no rows.
            empty = rows.skipEmpty && recordset->Bof() && recordset->Eof();
            if (!empty) {
                ReportEngine engine;
                engine.Load(ReportEngine::programLayoutFile(), layoutName);
                // The record source is cleared so the engine takes its rows from the recordset set
                // next.
                engine.setRecordSource(QString());
                engine.setRecordset(recordset);
                RenderReport(engine, destination);
                if (recordset->State() != 0)
                    recordset->Close();
            }
        } catch (const OmbError &e) {
            failure = e.description();
            // Errors numbered in PlainErrors are shown by themselves. Any other OmbError, and any
            // std::exception, is wrapped by showFailure with the layout name.
            plain = std::find(std::begin(PlainErrors), std::end(PlainErrors), e.number()) != std::end(PlainErrors);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!failure.isEmpty()) {
        if (plain)
            UserPrompt::current().ask({ failure, QStringLiteral("Ombrix Enterprise"), UserPrompt::Ok });
        else
            showFailure(layoutName, failure);
        return false;
    }
    // whenEmpty is shown only when rows were skipped for being empty.
    if (empty && !whenEmpty.isEmpty())
        UserPrompt::current().ask({ whenEmpty, QStringLiteral("Ombrix Enterprise"), UserPrompt::Ok });
    return true;
}

void CatalogReports::ReportBasicFileAttributes(const QString &library, const QString &table, bool screenOnly)
{
    // The lambdas capture the arguments by reference, which holds because run calls open before
    // this method returns.
    run(screenOnly, QStringLiteral("Basic File Attributes"), { [&] {
        if (!CatalogModel::AS400Mode())
            return hostOnly();
        return CatalogReportData::fileAttributes(Session::instance().MainConnection(), library, table);
    } });
}

void CatalogReports::ReportDatabaseRelations(const QString &library, const QString &table, bool screenOnly)
{
    run(screenOnly, QStringLiteral("DSPDBR Basic"), { [&] {
        if (!CatalogModel::AS400Mode())
            return hostOnly();
        return CatalogReportData::databaseRelations(Session::instance().MainConnection(), library, table);
    } });
}

void CatalogReports::ReportTableIndexes(const QString &library, const QString &table, bool screenOnly)
{
    run(screenOnly, QStringLiteral("TableIndexes"), { [&] {
        // Outside host mode this report uses rows built from the model instead of failing.
        if (!CatalogModel::AS400Mode())
            return CatalogModelRows::tableIndexes(library, table);
        return CatalogReportData::tableIndexes(Session::instance().MainConnection(), library, table);
    } });
}

void CatalogReports::ReportSchemaColumns(const QString &library)
{
    // Passes false, so the user is always asked for a destination.
    run(false, QStringLiteral("ColumnsList"), { [&] {
        if (!CatalogModel::AS400Mode())
            return CatalogModelRows::columns(library);
        return CatalogReportData::schemaColumns(Session::instance().MainConnection(), library);
    } });
}

void CatalogReports::ReportTableColumns(const QString &library, const QString &table, bool screenOnly)
{
    run(screenOnly, QStringLiteral("ColumnsList"), { [&] {
        if (!CatalogModel::AS400Mode())
            return CatalogModelRows::columns(library, table);
        return CatalogReportData::tableColumns(Session::instance().MainConnection(), library, table);
    } });
}

void CatalogReports::ReportSqlUsableIndexes(const QString &library, const QString &table, bool screenOnly)
{
    // Built from the model in every mode, with no host check.
    run(screenOnly, QStringLiteral("SQL Usable Indexes"),
        { [&] { return IndexReportRows::usableIndexes(library, table); }, true });
}

void CatalogReports::ReportIndexStatistics(const QString &library, const QString &table, bool screenOnly)
{
    run(screenOnly, QStringLiteral("Index Statistics"),
        { [&] { return CatalogModel::AS400Mode() ? IndexReportRows::indexStatistics(library, table) : hostOnly(); },
            true },
        QStringLiteral("No Indexes on this physical file!"));
}

void CatalogReports::ReportUniqueValues(const QString &library, const QString &table, bool screenOnly)
{
    run(screenOnly, QStringLiteral("Unique Values Report"),
        { [&] { return CatalogModel::AS400Mode() ? IndexReportRows::uniqueValues(library, table) : hostOnly(); },
            true });
}

void CatalogReports::ReportCombinedIndexes(const QList<std::shared_ptr<sqlSimpleTable>> &tables, bool screenOnly)
{
    // Null entries are skipped. refs stays alive through run, which the reference capture below
    // relies on.
    QList<IndexReportRows::TableRef> refs;
    for (const std::shared_ptr<sqlSimpleTable> &t : tables)
        if (t)
            refs.append({ t->Schema, t->TableName });
    run(screenOnly, QStringLiteral("Combined Indexes"),
        { [&] { return IndexReportRows::combinedIndexes(refs); }, true });
}
