/*
 * Builds the explorer's diagram and report menu items and runs them. A report item first passes
 * guard, which checks that a table is current. It then goes to report, which gets the
 * ICatalogReports service and calls the item's function with the library, the SQL table name and
 * the system name. The related-table search asks for a skip count, stores it in the session
 * options, then opens a frmQuickSelect picker whose Done signal comes back to Done, and m_CSelFrm
 * marks the one picker whose answer is used. refreshAvailability looks the items up by object
 * name, so addDiagramItems and addReportsMenu must have run first.
 */
#include "ExplorerDiagramCommands.h"

#include "CatalogModel.h"
#include "ColumnsExplorer.h"
#include "ErrDisplay.h"
#include "ICatalogReports.h"
#include "IERDiagram.h"
#include "InputBox.h"
#include "LibDef.h"
#include "SharedMenus.h"
#include "TableDef.h"
#include "TableListToolBar.h"
#include "frmQuickSelect.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QMenu>

#include <cmath>

namespace {

const QString UserError = QStringLiteral("User Error");
const QString MessageA = QStringLiteral("Must have a table selected on the Table Selector screen");
const QString MessageB
    = QStringLiteral("Must be pointing to a table in the Table Selector Window to use this function.");
const QString MessageC = QStringLiteral("Must be pointing at a table in the table view to view the columns");

// The object names of the three diagram items; addDiagramItems creates them and
// refreshAvailability enables them by the same names, so both go through this one array.
const char *const DiagramItems[] = { "mnuExplorerFindRelatedTables", "mnuExplorerDiagram", "mnuExplorerBlankDiagram" };

// Returns null when the library is not known as well as when the table is not in it.
TableDefPtr findTable(const QString &library, const QString &table)
{
    const LibDefPtr lib = GetLibraries().Item(library);
    return lib ? lib->Table(table) : nullptr;
}

} // namespace

ExplorerDiagramCommands::ExplorerDiagramCommands(ColumnsExplorer *explorer)
    : QObject(explorer)
    , m_explorer(explorer)
{
}

// A service lookup that raises is taken as the report module being absent, so callers test for
// null instead of catching.
ICatalogReports *ExplorerDiagramCommands::reports() const
{
    try {
        return Windows::service<ICatalogReports>();
    } catch (const std::exception &) {
        return nullptr;
    }
}

void ExplorerDiagramCommands::addDiagramItems(QMenu *menu)
{
    // Mode 1 draws the matching tables in a diagram; mode 2 hands the candidates to the report
    // service (see Done).
    connect(SharedMenus::addItem(menu, DiagramItems[0], tr("Find Non Declared Related Tables")), &QAction::triggered,
        this, [this] { FindRelatedTables(1); });
    connect(SharedMenus::addItem(menu, DiagramItems[1], tr("Diagram FK Related Table")), &QAction::triggered, this,
        &ExplorerDiagramCommands::DiagramRelated);
    connect(SharedMenus::addItem(menu, DiagramItems[2], tr("&Blank Diagram")), &QAction::triggered, this,
        &ExplorerDiagramCommands::BlankDiagram);
}

void ExplorerDiagramCommands::addReportsMenu(QMenu *menu)
{
    QMenu *r = menu->addMenu(tr("&Reports"));
    r->setObjectName(QStringLiteral("mnuExplorerReports"));
    using Call = void (*)(ICatalogReports &, const QString &, const QString &, const QString &);
    // Arguments: library, SQL table name, system name.
    const auto item = [this, r](const char *name, const QString &caption, Guard g, Call call) {
        // Each report item runs through report, and the guard chosen here decides which message a
        // missing table gets.
        connect(
            SharedMenus::addItem(r, name, caption), &QAction::triggered, this, [this, g, call] { report(g, call); });
    };
    // Items whose report takes the host's system name guard with B; those taking the SQL table
    // name guard with C, whose message speaks of the table view.
    item("mnuExplorerReportsBasic", tr("Basic Attributes"), Guard::B,
        [](ICatalogReports &c, const QString &l, const QString &, const QString &s) {
            c.ReportBasicFileAttributes(l, s, false);
        });
    item("mnuExplorerReportsDBColumns", tr("Table Columns Report"), Guard::B,
        [](ICatalogReports &c, const QString &l, const QString &, const QString &s) {
            c.ReportTableColumns(l, s, false);
        });
    item("mnuExplorerReportsRelations", tr("Database Relations"), Guard::B,
        [](ICatalogReports &c, const QString &l, const QString &, const QString &s) {
            c.ReportDatabaseRelations(l, s, false);
        });
    // Not a report but the related-table search in mode 2, which is why refreshAvailability also
    // requires the diagram window for it.
    connect(SharedMenus::addItem(r, "mnuExplorerReportsRelationsExtended", tr("Extended DB Replations")),
        &QAction::triggered, this, [this] { FindRelatedTables(2); });
    item("mnuExplorerReportsUniqueValues", tr("Unique Values Report"), Guard::C,
        [](ICatalogReports &c, const QString &l, const QString &t, const QString &) {
            c.ReportUniqueValues(l, t, false);
        });
    item("mnuExplorerReportsIndexSelectivity", tr("Index Selectivity Report"), Guard::B,
        [](ICatalogReports &c, const QString &l, const QString &t, const QString &) {
            c.ReportIndexStatistics(l, t, false);
        });
    // The SQL-usable indexes come from the catalog model by SQL name; the host's
    // index report matches system file names.
    item("mnuExplorerReportsSQLIndexes", tr("SQL &Usable Indexes"), Guard::C,
        [](ICatalogReports &c, const QString &l, const QString &t, const QString &) {
            c.ReportSqlUsableIndexes(l, t, false);
        });
    item("mnuExplorerReportsDBIndexes", tr("DB Indexes Report"), Guard::B,
        [](ICatalogReports &c, const QString &l, const QString &, const QString &s) {
            c.ReportTableIndexes(l, s, false);
        });
    QAction *sep = r->addSeparator();
    sep->setObjectName(QStringLiteral("mnuExplorerReportsSep"));
    // Guard None lets this run with no current table; report then takes the library from the tool
    // bar's library box.
    item("mnuExplorerReportsSQLColumns", tr("&Columns Listing, (All Tables in Library)"), Guard::None,
        [](ICatalogReports &c, const QString &l, const QString &, const QString &) { c.ReportSchemaColumns(l); });
}

void ExplorerDiagramCommands::refreshAvailability()
{
    const bool diagrams = Windows::available<IERDiagram>();
    const bool haveReports = reports() != nullptr;
    for (const char *name : DiagramItems)
        m_explorer->menuAction(QString::fromLatin1(name))->setEnabled(diagrams);
    // The reports menu is found under the explorer by object name. Every item but the extended
    // relations one needs only the report service.
    for (QAction *a : m_explorer->findChild<QMenu *>(QStringLiteral("mnuExplorerReports"))->actions()) {
        if (a->isSeparator())
            continue;
        a->setEnabled(a->objectName() == QLatin1String("mnuExplorerReportsRelationsExtended") ? diagrams && haveReports
                                                                                              : haveReports);
    }
}

bool ExplorerDiagramCommands::guard(Guard g) const
{
    // None always passes; A, B and C pass only while the explorer has a current table.
    if (g == Guard::None || m_explorer->hasCurrentTable())
        return true;
    // Guard C is titled Input Error and the others User Error; each of A, B and C has its own
    // text.
    ErrDisplay::ErrDisp(g == Guard::C ? QStringLiteral("Input Error") : UserError,
        g == Guard::A       ? MessageA
            : g == Guard::B ? MessageB
                            : MessageC,
        QString(), QString());
    return false;
}

void ExplorerDiagramCommands::report(
    Guard g, void (*call)(ICatalogReports &, const QString &, const QString &, const QString &))
{
    // The table check comes before the service lookup, so a missing table is reported even when
    // the report module is absent.
    if (!guard(g))
        return;
    ICatalogReports *r = reports();
    if (!r)
        return;
    // The library of a listing without rows is the one the library box shows.
    const QString library
        = m_explorer->hasCurrentTable() ? m_explorer->CurrentLibrary() : m_explorer->toolBar()->library();
    // A failing report is shown in the error window instead of escaping the menu action's slot.
    try {
        call(*r, library, m_explorer->CurrentTableName(), m_explorer->CurrentSystemName());
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Catalog Report"), QString::fromLocal8Bit(e.what()), QString(), QString());
    }
}

void ExplorerDiagramCommands::BlankDiagram()
{
    // Null when no module has registered the diagram window.
    IERDiagram *d = Windows::create<IERDiagram>();
    if (!d)
        return;
    d->setCaption(tr("Blank Database Diagram"));
    d->BlankDrawing();
    d->Show();
}

void ExplorerDiagramCommands::DiagramRelated()
{
    if (!guard(Guard::A))
        return;
    // The current row may name a table the catalog model doesn't hold; that case gets message A as
    // well.
    const TableDefPtr table = findTable(m_explorer->CurrentLibrary(), m_explorer->CurrentTableName());
    if (!table) {
        ErrDisplay::ErrDisp(UserError, MessageA, QString(), QString());
        return;
    }
    IERDiagram *d = Windows::create<IERDiagram>();
    if (!d)
        return;
    d->setCaption(table->LibName() + QStringLiteral(" / ") + table->Name());
    d->DrawERD(table, false);
    d->Show();
}

std::optional<qint16> ExplorerDiagramCommands::skipCount(const QString &answer)
{
    bool ok = false;
    const double v = answer.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // nearbyint rounds in the current rounding mode, by default to nearest with halves to even:
    // "2.5" gives 2, "3.5" gives 4, "-0.4" gives -0, which passes as 0, and "32767.6" gives 32768
    // and is refused.
    const double rounded = std::nearbyint(v);
    if (rounded < 0 || rounded > 32767)
        return std::nullopt;
    return qint16(rounded);
}

void ExplorerDiagramCommands::FindRelatedTables(int mode)
{
    const std::optional<QString> answer
        = InputBox::ask(tr("Enter the number of characters to skip for matching column names"),
            tr("Set column skip characters"), QStringLiteral("0"), m_explorer->window());
    // A cancelled box is treated like a non-numeric answer.
    const std::optional<qint16> count = answer ? skipCount(*answer) : std::nullopt;
    if (!count) {
        ErrDisplay::ErrDisp(UserError, QStringLiteral("Skip characters must be numeric!"), QString(), QString());
        return;
    }
    // The count is stored before the table check, so it stays set even when the search then stops
    // at the guard.
    SessionOptions options = Session::instance().options();
    options.SkipCharCount = *count;
    Session::instance().setOptions(options);
    if (!guard(Guard::A))
        return;
    auto *picker = new frmQuickSelect;
    // Only the newest picker's Done reaches this object; an earlier picker still open is cut off.
    if (m_CSelFrm)
        disconnect(m_CSelFrm, nullptr, this, nullptr);
    m_CSelFrm = picker;
    connect(picker, &frmQuickSelect::Done, this,
        [this, picker](const QStringList &columns, bool ok) { Done(picker, columns, ok); });
    picker->Setup(m_explorer->CurrentTableName(), m_explorer->CurrentLibrary(), mode);
    picker->Show();
}

void ExplorerDiagramCommands::Done(frmQuickSelect *picker, const QStringList &columns, bool ok)
{
    // An answer from any picker but the one held is ignored, including when the held one is
    // already gone and the QPointer reads null.
    if (picker != m_CSelFrm)
        return;
    // Mode, library and table come from the picker, as FindRelatedTables set them up, before it is
    // let go.
    const int mode = picker->Mymode();
    const QString library = picker->vLib();
    const QString tableName = picker->vTbl();
    m_CSelFrm = nullptr;
    // Cancel or an empty column choice ends the search with nothing drawn.
    if (!ok || columns.isEmpty())
        return;
    const TableDefPtr table = findTable(library, tableName);
    // No window is made when the table has left the catalog model.
    IERDiagram *d = table ? Windows::create<IERDiagram>() : nullptr;
    if (!d)
        return;
    d->setCaption(library);
    try {
        if (mode == 1) {
            d->DrawXmatch(table, columns, true);
            d->Show();
            return;
        }
        // In mode 2 the match runs without drawing, only to collect the candidates.
        const std::shared_ptr<LinkCandidates> candidates = d->DrawXmatch(table, columns, false);
        // The search draws nothing worth showing: the window goes at once.
        d->Unload();
        // Without the report service the candidates are dropped.
        if (ICatalogReports *r = reports())
            r->ShowRelationCandidates(table, candidates);
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(QStringLiteral("Related Tables"), QString::fromLocal8Bit(e.what()), QString(), QString());
    }
}

frmQuickSelect *ExplorerDiagramCommands::CSelFrm() const
{
    return m_CSelFrm;
}
