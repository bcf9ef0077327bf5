/*
 * Builds the editor's three list tabs for procedures, user defined functions and triggers, each
 * with a library combo, a refresh button and a grid, and fills the grids from recordsets that
 * RoutineLists returns for the session's main connection. Each refresh reads the library choice,
 * clears its grid, runs the query and shows the rows with show and layoutGrid, reporting any
 * exception in a message. Grids get column keys from the recordset's field names, and cell and
 * selectedRow are how ProcedureCommands reads the selection back. Row 0 of every grid is a fixed
 * heading row.
 */
#include "ProcedureLists.h"

#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "frmProcedureEditor.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/WinColor.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

namespace {

// Moves the combo, button, grid and optional extra widget into a new page. The controls share the
// top row, column 2 takes the spare width so they stay at the left, and the grid spans row 1
// across all three columns and takes the spare height.
QWidget *listPage(QWidget *parent, QComboBox *combo, QPushButton *button, omb::FlexGrid *grid, QWidget *extra = nullptr)
{
    auto *page = new QWidget(parent);
    combo->setParent(page);
    button->setParent(page);
    grid->setParent(page);
    combo->setEditable(true);
    combo->setMinimumContentsLength(20);
    auto *layout = new QGridLayout(page);
    layout->addWidget(combo, 0, 0);
    layout->addWidget(button, 0, 1);
    if (extra) {
        extra->setParent(page);
        layout->addWidget(extra, 0, 2);
    }
    layout->setColumnStretch(2, 1);
    layout->addWidget(grid, 1, 0, 1, 3);
    layout->setRowStretch(1, 1);
    return page;
}

// Gives a grid only its heading row, one fixed row of the given captions, with row 0 made tall
// enough for the line breaks in the captions.
void designedHeadings(omb::FlexGrid *grid, const QStringList &headings)
{
    grid->clear();
    grid->setCols(int(headings.size()));
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFixedCols(0);
    for (int c = 0; c < headings.size(); ++c)
        grid->setTextMatrix(0, c, headings.at(c));
    grid->autoSizeRows(0);
}

} // namespace

// The widgets are made without parents and handed to their pages by listPage; this object is
// parented to the editor.
ProcedureLists::ProcedureLists(frmProcedureEditor *editor, QTabWidget *tabs)
    : QObject(editor)
    , m_editor(editor)
    , m_LibCombo(new QComboBox)
    , m_cmdProcList(new QPushButton(tr("&Refresh Procedures List")))
    , m_procGrid(new omb::FlexGrid)
    , m_chkSystemSchemas(new QCheckBox(tr("Show &System Schemas")))
    , m_cmbFuncs(new QComboBox)
    , m_cmdRefreshFunctionsList(new QPushButton(tr("&Refresh Functions List")))
    , m_fgFuncs(new omb::FlexGrid)
    , m_cmbTrig(new QComboBox)
    , m_cmdTriggerList(new QPushButton(tr("&Refresh Trigger List")))
    , m_fgTrigs(new omb::FlexGrid)
{
    m_LibCombo->setObjectName(QStringLiteral("LibCombo"));
    m_cmdProcList->setObjectName(QStringLiteral("cmdProcList"));
    m_procGrid->setObjectName(QStringLiteral("procGrid"));
    m_cmbFuncs->setObjectName(QStringLiteral("cmbFuncs"));
    m_cmdRefreshFunctionsList->setObjectName(QStringLiteral("cmdRefreshFunctionsList"));
    m_fgFuncs->setObjectName(QStringLiteral("fgFuncs"));
    m_cmbTrig->setObjectName(QStringLiteral("cmbTrig"));
    m_cmdTriggerList->setObjectName(QStringLiteral("cmdTriggerList"));
    m_fgTrigs->setObjectName(QStringLiteral("fgTrigs"));
    m_chkSystemSchemas->setObjectName(QStringLiteral("chkSystemSchemas"));
    m_chkSystemSchemas->setToolTip(tr("With <All Libraries>, list the routines of the database's own schemas "
                                      "(pg_catalog, information_schema and the like) as well"));
    // The host lists its libraries from its own catalog; the choice is for other sources.
    m_chkSystemSchemas->setVisible(!Session::instance().AS400SpecificMode());
    tabs->addTab(listPage(tabs, m_LibCombo, m_cmdProcList, m_procGrid, m_chkSystemSchemas), tr("Procedure List"));
    tabs->addTab(listPage(tabs, m_cmbFuncs, m_cmdRefreshFunctionsList, m_fgFuncs), tr("User Defined Functions"));
    tabs->addTab(listPage(tabs, m_cmbTrig, m_cmdTriggerList, m_fgTrigs), tr("Triggers"));

    for (omb::FlexGrid *g : { m_procGrid, m_fgFuncs, m_fgTrigs }) {
        g->setSelectionMode(omb::flex::SelectionByRow);
        g->setAllowUserResizing(1);
    }
    const SessionOptions &o = Session::instance().options();
    for (omb::FlexGrid *g : { m_procGrid, m_fgFuncs, m_fgTrigs }) {
        g->setBackColor(omb::fromWinColor(o.RowColor1));
        g->setBackColorAlt(omb::fromWinColor(o.RowColor2));
    }
    // These headings show until the first refresh of each list replaces the grid's contents.
    designedHeadings(m_fgFuncs,
        { "Routine\r\nName", "Routine\r\nSchema", "Specific\r\nName", "Func\r\nType", "External\r\nName", "Language",
            "#\r\nResults", "#\r\nParms", "Creator", "Creation\r\nDate/Time", "Parm\r\nPassing", "Deterministic",
            "SQL\r\nData", "External\r\nAction", "Called\r\non Null", "Scratch\r\nPad", "Final\r\nCall", "Parallel",
            "DB Info", "User\r\nDefined Cast" });
    designedHeadings(m_fgTrigs,
        { "Library", "Table", "Event", "Timing", "Action\r\nOrder", "Action\r\nOrientation", "Triger\r\nMode",
            "Trigger\r\nProgram Name", "Trigger\r\nPrg Lib", "Operative?", "Thread\r\nSafe?", "MT\r\nJob Action",
            "Repeated\r\nChange?", "Update\r\nCondition", "Trigger\r\nSchema", "Trigger\r\nName", "Final\r\nCall",
            "Parallel", "DB Info", "User\r\nDefined Cast" });

    connect(m_cmdProcList, &QPushButton::clicked, this, &ProcedureLists::refreshProcedures);
    connect(m_cmdRefreshFunctionsList, &QPushButton::clicked, this, &ProcedureLists::refreshFunctions);
    connect(m_cmdTriggerList, &QPushButton::clicked, this, &ProcedureLists::refreshTriggers);
}

// Loads the same library names into all three combos, each led by the all-libraries item and left
// on it.
void ProcedureLists::fillLibraries(const QStringList &names)
{
    for (QComboBox *c : { m_LibCombo, m_cmbFuncs, m_cmbTrig }) {
        c->clear();
        c->addItem(RoutineLists::allLibraries());
        c->addItems(names);
        c->setCurrentIndex(0);
    }
}

// Resets the procedure grid to its eight-column heading layout, with drawing off while it changes.
// Columns 3 to 5 are counts and align right, and the heading cells of columns 0 to 6 are centred.
void ProcedureLists::SetupProcGrid()
{
    m_procGrid->setRedraw(false);
    designedHeadings(m_procGrid,
        { "Library", "Specific Name", "Ext Pgm Name", "InVars", "OutVars", "InOutVars", "Ext Language",
            "Routine Name" });
    for (int c : { 0, 1, 2, 6, 7 })
        m_procGrid->setColAlignment(c, omb::flex::AlignLeftCenter);
    for (int c : { 3, 4, 5 })
        m_procGrid->setColAlignment(c, omb::flex::AlignRightCenter);
    m_procGrid->setCell(omb::FlexGridModel::CellAlignment, 0, 0, 0, 6, omb::flex::AlignCenterCenter);
    m_procGrid->autoSize(0, 7);
    m_procGrid->setRedraw(true);
}

// Reads the combo as a library choice. An item identical to the text is taken as it stands, with
// all set only for item 0; other typed text is trimmed and put in upper case. Example: typing
// sales gives SALES and not all. Empty text prompts the user and gives nothing.
std::optional<LibraryChoice> ProcedureLists::libraryChoice(QComboBox *combo)
{
    const int index = combo->findText(combo->currentText(), Qt::MatchExactly);
    // The item must equal the current text exactly, not only be found by findText.
    if (index < 0 || combo->currentText() != combo->itemText(index)) {
        const QString typed = combo->currentText().trimmed();
        if (typed.isEmpty()) {
            UserPrompt::Question q;
            q.text = QStringLiteral("No library selected and no entry into combo list. Enter or select a library to "
                                    "continue.");
            q.title = QStringLiteral("User Error");
            q.buttons = UserPrompt::Ok;
            UserPrompt::current().ask(q);
            return std::nullopt;
        }
        return LibraryChoice { typed.toUpper(), false };
    }
    return LibraryChoice { combo->itemText(index), index == 0 };
}

// Returns the grid's current row, or 0 when no current column is set or the row is a heading row
// or past the end; with one fixed row, 0 therefore means no selection. Example: a grid showing
// only its heading has 1 row and current row 0, and gives 0.
int ProcedureLists::selectedRow(const omb::FlexGrid *grid)
{
    const int row = grid->row();
    return grid->col() >= 0 && row >= grid->fixedRows() && row < grid->rows() ? row : 0;
}

// Reads a cell by column key; a missing key gives an empty string, the same as an empty cell.
QString ProcedureLists::cell(const omb::FlexGrid *grid, int row, const QString &key)
{
    const int col = grid->colIndex(key);
    return col < 0 ? QString() : grid->textMatrix(row, col);
}

// Keys each column with its field's name in upper case, so cell can find it by name. When the
// column and field counts differ, no key is set and cell then finds nothing.
void ProcedureLists::BindGrid(omb::FlexGrid &grid, AdoRecordset &rs)
{
    if (grid.cols() != rs.Fields().Count())
        return;
    for (int i = 0; i < grid.cols(); ++i)
        grid.setColKey(i, rs.Fields().Item(i).Name().toUpper());
}

// Fills the grid from the recordset, then writes any headings given over row 0, stopping when
// either the headings or the columns run out. The current row is set to the first data row, or to
// 0 when there is none, which selectedRow reads as no selection.
void ProcedureLists::show(omb::FlexGrid *grid, AdoRecordset &rs, const QStringList &headings, bool keyed)
{
    grid->setRedraw(false);
    grid->clear();
    grid->setFixedCols(0);
    grid->setDataSource(rs);
    grid->setFixedRows(1);
    if (keyed)
        BindGrid(*grid, rs);
    for (int c = 0; c < headings.size() && c < grid->cols(); ++c)
        grid->setTextMatrix(0, c, headings.at(c));
    grid->setRow(grid->rows() > 1 ? 1 : 0);
    grid->setRedraw(true);
}

// Aligns the first columns' headings to the bottom centre, turns on sorting by heading and sizes
// every column to its contents. columns caps the heading alignment: with 20 grid columns and
// columns 16, headings 0 to 15 change. A grid with no columns is left alone.
void ProcedureLists::layoutGrid(omb::FlexGrid *grid, int columns, bool fitHeading)
{
    const int last = qMin(columns, grid->cols()) - 1;
    if (last < 0)
        return;
    grid->setCell(omb::FlexGridModel::CellAlignment, 0, 0, 0, last, omb::flex::AlignCenterBottom);
    if (fitHeading)
        grid->autoSizeRows(0);
    grid->setRowHeight(0, 500);
    grid->setExplorerBar(omb::flex::ExplorerSort);
    // Room for the sort arrow a heading shows once clicked.
    grid->autoSize(0, grid->cols() - 1, false, 240);
    grid->setFocus();
}

// Shows a list failure: an OmbError gives its description and number, and other exceptions give
// their what() text.
void ProcedureLists::reportFailure(const QString &what, const std::exception &e)
{
    const auto *ombError = dynamic_cast<const OmbError *>(&e);
    ErrDisplay::ErrDisp(what, ombError ? ombError->description() : QString::fromLocal8Bit(e.what()), QString(),
        ombError ? QVariant(qlonglong(ombError->number())) : QVariant());
}

// Refills the procedure list for the combo's choice. The grid is reset to its eight headings
// before the query, so a failure leaves the headings with no rows. Host and DB2 lists get their
// own headings and layout; SQL Server and other sources keep what the recordset filled in, keyed
// but without layout.
void ProcedureLists::refreshProcedures()
{
    const std::optional<LibraryChoice> choice = libraryChoice(m_LibCombo);
    if (!choice)
        return;
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    const RoutineSource source = routineSourceOf(s.AS400SpecificMode(), conn.get());
    SetupProcGrid();
    try {
        if (!conn)
            throw OmbError(3709, QStringLiteral("ProcedureLists"), tr("Not connected to a database"));
        const AdoRecordsetPtr rs
            = RoutineLists::procedures(conn, s.CatalogSeparator(), source, *choice, m_chkSystemSchemas->isChecked());
        switch (source) {
        case RoutineSource::Host:
            show(m_procGrid, *rs, RoutineLists::procedureHeadings400(), true);
            layoutGrid(m_procGrid, 8, true);
            break;
        case RoutineSource::Db2Nt:
            show(m_procGrid, *rs, RoutineLists::procedureHeadingsDb2(), true);
            layoutGrid(m_procGrid, 8, true);
            break;
        case RoutineSource::SqlServer:
        case RoutineSource::Other:
            show(m_procGrid, *rs, {}, true);
            break;
        }
    } catch (const std::exception &e) {
        reportFailure(tr("Procedure List"), e);
    }
}

// Fills the procedure grid with one addItem per row that procedureRows400 returns, for the library
// in the combo or for all libraries. Unlike refreshProcedures, it resets the grid only after the
// query succeeds, so a failure keeps the old list.
void ProcedureLists::FillProcGrid400()
{
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    // Any item but "<All Libraries>" filters, by the combo's text in upper case.
    const bool all = m_LibCombo->currentIndex() == 0 && m_LibCombo->currentText() == m_LibCombo->itemText(0);
    // An empty library asks for all libraries.
    const QString library = all ? QString() : m_LibCombo->currentText().trimmed().toUpper();
    try {
        if (!conn)
            throw OmbError(3709, QStringLiteral("ProcedureLists"), tr("Not connected to a database"));
        const QStringList rows = RoutineLists::procedureRows400(conn, s.CatalogSeparator(), library);
        SetupProcGrid();
        m_procGrid->setRedraw(false);
        for (const QString &row : rows)
            m_procGrid->addItem(row);
        m_procGrid->setFixedRows(1);
        // Selecting the first data row and column 0 gives selectedRow a row to return.
        if (m_procGrid->rows() > 1) {
            m_procGrid->setRow(1);
            m_procGrid->setCol(0);
        }
        m_editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        m_procGrid->autoSize(0, 7);
        m_procGrid->setRedraw(true);
    } catch (const std::exception &e) {
        // Drawing may have been turned off before the throw, so it is turned back on here.
        m_procGrid->setRedraw(true);
        reportFailure(tr("Procedure List"), e);
    }
}

// Refills the list as FillProcGrid400 does, then gives the grid focus.
void ProcedureLists::RefreshProcGrid()
{
    FillProcGrid400();
    m_procGrid->setFocus();
}

// Refills the function list. Only the host's list gets keys, headings and the 20-column layout;
// other sources show the recordset unkeyed, so cell finds nothing there and only reads by
// position, such as column 5, work.
void ProcedureLists::refreshFunctions()
{
    const std::optional<LibraryChoice> choice = libraryChoice(m_cmbFuncs);
    if (!choice)
        return;
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    const RoutineSource source = routineSourceOf(s.AS400SpecificMode(), conn.get());
    m_fgFuncs->clear();
    m_fgFuncs->setRows(1);
    try {
        if (!conn)
            throw OmbError(3709, QStringLiteral("ProcedureLists"), tr("Not connected to a database"));
        const AdoRecordsetPtr rs = RoutineLists::functions(conn, s.CatalogSeparator(), source, *choice);
        if (source == RoutineSource::Host) {
            show(m_fgFuncs, *rs, RoutineLists::functionHeadings400(), true);
            layoutGrid(m_fgFuncs, 20, true);
        } else {
            show(m_fgFuncs, *rs, {}, false);
        }
    } catch (const std::exception &e) {
        reportFailure(tr("Function List"), e);
    }
}

// Refills the trigger list with keys and the trigger headings; the heading row is not fitted to
// its text.
void ProcedureLists::refreshTriggers()
{
    const std::optional<LibraryChoice> choice = libraryChoice(m_cmbTrig);
    if (!choice)
        return;
    Session &s = Session::instance();
    const AdoConnectionPtr conn = s.MainConnection();
    m_fgTrigs->clear();
    m_fgTrigs->setRows(1);
    try {
        if (!conn)
            throw OmbError(3709, QStringLiteral("ProcedureLists"), tr("Not connected to a database"));
        const AdoRecordsetPtr rs = RoutineLists::triggers(conn, s.CatalogSeparator(), *choice);
        show(m_fgTrigs, *rs, RoutineLists::triggerHeadings(), true);
        layoutGrid(m_fgTrigs, 16, false);
    } catch (const std::exception &e) {
        reportFailure(tr("Trigger List"), e);
    }
}
