/*
 * Builds the trigger wizard's form and turns its choices into a trigger heading for the routine
 * editor. The four clause combos drive LogicMatrix, which enables the REFERENCING boxes and the
 * update-column grid for the chosen combination. Add Library, table lookup and Refresh fill the
 * library combo, the table name and the grid of that table's columns. OK gathers every field into
 * a TriggerDeclaration through declaration(), hands its text over and closes the window; Cancel
 * only closes it. The single open wizard is kept in a guarded pointer shared by showWizard() and
 * current().
 */
#include "frmTriggerWizard.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "FlexGrid.h"
#include "HostInputBox.h"
#include "LibDef.h"
#include "RoutineHandOver.h"
#include "RoutineMdi.h"
#include "RoutineWizardLayout.h"
#include "TableDef.h"
#include "TriggerReferencing.h"
#include "frmTableList.h"

#include <ombRuntime/UserPrompt.h>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A QPointer clears itself when the wizard is destroyed, so current() returns null once the window
// is gone rather than a dangling pointer.
QPointer<frmTriggerWizard> s_instance;

// Every input problem in the wizard is reported through this one OK-only box titled "User Error",
// with no icon.
void userError(const QString &text)
{
    UserPrompt::Question q;
    q.text = text;
    q.title = QStringLiteral("User Error");
    q.buttons = UserPrompt::Ok;
    q.icon = UserPrompt::Icon::None;
    UserPrompt::current().ask(q);
}

} // namespace

frmTriggerWizard::frmTriggerWizard(QWidget *parent)
    : QWidget(parent)
    , m_cbLibrary(new QComboBox(this))
    , m_cmdAddLibrary(new QPushButton(QStringLiteral("..."), this))
    , m_txtTableName(new QLineEdit(this))
    , m_cmdTableLookup(new QPushButton(QStringLiteral("..."), this))
    , m_cbTiming(new QComboBox(this))
    , m_cbEvent(new QComboBox(this))
    , m_cbForEach(new QComboBox(this))
    , m_cbMode(new QComboBox(this))
    , m_txtProcedureName(new QLineEdit(this))
    , m_txtRefOldRow(new QLineEdit(this))
    , m_txtRefNewRow(new QLineEdit(this))
    , m_txtRefOldTable(new QLineEdit(this))
    , m_txtRefNewTable(new QLineEdit(this))
    , m_cmdRefresh(new QPushButton(tr("Refresh"), this))
    , m_gParms(new omb::FlexGrid(this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
{
    setObjectName(QStringLiteral("frmTriggerWizard"));
    setWindowTitle(tr("Trigger Declaration Wizard"));
    const struct
    {
        QWidget *w;
        const char *name;
    } names[] = { { m_cbLibrary, "cbLibrary" }, { m_cmdAddLibrary, "cmdAddLibrary" },
        { m_txtTableName, "txtTableName" }, { m_cmdTableLookup, "cmdTableLookup" }, { m_cbTiming, "cbTiming" },
        { m_cbEvent, "cbEvent" }, { m_cbForEach, "cbForEach" }, { m_cbMode, "cbMode" },
        { m_txtProcedureName, "txtProcedureName" }, { m_txtRefOldRow, "txtRefOldRow" },
        { m_txtRefNewRow, "txtRefNewRow" }, { m_txtRefOldTable, "txtRefOldTable" },
        { m_txtRefNewTable, "txtRefNewTable" }, { m_cmdRefresh, "cmdRefresh" }, { m_gParms, "gParms" },
        { m_cmdCancel, "cmdCancel" }, { m_cmdOK, "cmdOK" } };
    // Each widget gets its own object name from the table, so it can be found by name.
    for (const auto &n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));
    // The "..." buttons are sized to their text plus 16 pixels; the lookup button copies the width
    // just set on the add button, so both match.
    m_cmdAddLibrary->setFixedWidth(m_cmdAddLibrary->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    m_cmdTableLookup->setFixedWidth(m_cmdAddLibrary->width());
    m_cmdAddLibrary->setToolTip(tr("Add a library to the list of libraries"));
    m_cmdTableLookup->setToolTip(tr("Lookup a table using the Table Lookup form."));
    m_cmdRefresh->setToolTip(tr("Refresh List of Update Columns"));

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("elProcHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(header);
    auto *libRow = new QWidget(header);
    auto *libBox = new QHBoxLayout(libRow);
    libBox->setContentsMargins(0, 0, 0, 0);
    libBox->addWidget(m_cbLibrary, 1);
    libBox->addWidget(m_cmdAddLibrary);
    auto *tableRow = new QWidget(header);
    auto *tableBox = new QHBoxLayout(tableRow);
    tableBox->setContentsMargins(0, 0, 0, 0);
    tableBox->addWidget(m_txtTableName, 1);
    tableBox->addWidget(m_cmdTableLookup);
    // addField takes the row and the column of the header grid: library and table share row 0,
    // then timing/event, for-each/mode, and the trigger name alone on row 3.
    RoutineWizardLayout::addField(grid, 0, 0, tr("&Library"), libRow);
    RoutineWizardLayout::addField(grid, 0, 1, tr("Table Name"), tableRow);
    RoutineWizardLayout::addField(grid, 1, 0, tr("Timing"), m_cbTiming);
    RoutineWizardLayout::addField(grid, 1, 1, tr("Event"), m_cbEvent);
    RoutineWizardLayout::addField(grid, 2, 0, tr("For Each"), m_cbForEach);
    RoutineWizardLayout::addField(grid, 2, 1, tr("Mode"), m_cbMode);
    RoutineWizardLayout::addField(grid, 3, 0, tr("Trigger Name"), m_txtProcedureName);
    auto *refs = new QWidget(header);
    auto *refGrid = new QGridLayout(refs);
    refGrid->setContentsMargins(0, 0, 0, 0);
    RoutineWizardLayout::addField(refGrid, 0, 0, tr("Old Row As"), m_txtRefOldRow);
    RoutineWizardLayout::addField(refGrid, 0, 1, tr("New Row As"), m_txtRefNewRow);
    RoutineWizardLayout::addField(refGrid, 0, 2, tr("Old Table As"), m_txtRefOldTable);
    RoutineWizardLayout::addField(refGrid, 0, 3, tr("New Table As"), m_txtRefNewTable);
    // The four REFERENCING boxes sit in their own sub-grid, which spans both columns of row 4.
    grid->addWidget(refs, 4, 0, 1, 2);

    RoutineWizardLayout::arrange(this, header,
        tr("If making an update trigger, you can optionally check the columns that you "
           "would like to cause the trigger to fire."),
        { m_cmdRefresh }, m_gParms, m_cmdCancel, m_cmdOK);
    resize(680, 560);

    connect(m_cmdAddLibrary, &QPushButton::clicked, this, &frmTriggerWizard::addLibrary);
    connect(m_cmdTableLookup, &QPushButton::clicked, this, &frmTriggerWizard::lookupTable);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmTriggerWizard::refreshColumns);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmTriggerWizard::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmTriggerWizard::cancel);
    // These connections exist before the combos are filled, so each addItems below fires
    // LogicMatrix while later combos are still empty; the call at the end of the constructor sets
    // the final state on the full selection.
    for (QComboBox *c : { m_cbTiming, m_cbEvent, m_cbForEach, m_cbMode })
        connect(c, &QComboBox::currentIndexChanged, this, &frmTriggerWizard::LogicMatrix);

    // Only the first library is selected; an empty list leaves the combo with no current text,
    // which lookupTable then rejects.
    m_cbLibrary->addItems(RoutineWizardLayout::libraryNames());
    if (m_cbLibrary->count() > 0)
        m_cbLibrary->setCurrentIndex(0);
    // With no explicit choice, each combo starts on its first item: BEFORE, INSERT, FOR EACH ROW,
    // MODE DB2SQL.
    m_cbTiming->addItems({ "BEFORE", "AFTER" });
    m_cbEvent->addItems({ "INSERT", "DELETE", "UPDATE" });
    m_cbForEach->addItems({ "FOR EACH ROW", "FOR EACH STATEMENT" });
    m_cbMode->addItems({ "MODE DB2SQL", "MODE DB2ROW" });
    // Six columns and one fixed heading row; rows from 1 down are table columns, filled by
    // refreshColumns.
    m_gParms->setCols(6);
    m_gParms->setRows(1);
    m_gParms->setFixedRows(1);
    m_gParms->setFixedCols(0);
    m_gParms->setEditable(true);
    const char *const headings[] = { "Use", "Column Name", "Data Type", "Len", "Prec", "Description" };
    // Only column 0 ("Use") can be edited; the other five only show the column's definition.
    for (int c = 0; c < 6; ++c) {
        m_gParms->setTextMatrix(0, c, QString::fromLatin1(headings[c]));
        m_gParms->setColEditable(c, c == 0);
    }
    m_gParms->setColDataType(0, omb::flex::TypeBoolean);
    m_gParms->autoSize(0, 5);
    LogicMatrix();
}

frmTriggerWizard *frmTriggerWizard::current()
{
    return s_instance;
}

frmTriggerWizard *frmTriggerWizard::showWizard()
{
    return RoutineMdi::showOne(s_instance);
}

// The grid and Refresh are enabled only for an UPDATE trigger. The boxes are only enabled or
// disabled here; their text is kept, and declaration() reads all four whatever their state.
void frmTriggerWizard::LogicMatrix()
{
    const bool update = m_cbEvent->currentText() == QLatin1String("UPDATE");
    m_gParms->setEnabled(update);
    m_cmdRefresh->setEnabled(update);
    const TriggerReferencing r = TriggerReferencing::allowed(
        m_cbTiming->currentText(), m_cbEvent->currentText(), m_cbForEach->currentText(), m_cbMode->currentText());
    m_txtRefOldRow->setEnabled(r.oldRow);
    m_txtRefNewRow->setEnabled(r.newRow);
    m_txtRefOldTable->setEnabled(r.oldTable);
    m_txtRefNewTable->setEnabled(r.newTable);
}

// Collects the current field values as they stand; nothing here checks that the table or the
// trigger name is filled in.
TriggerDeclaration frmTriggerWizard::declaration() const
{
    TriggerDeclaration d;
    d.library = m_cbLibrary->currentText();
    d.tableName = m_txtTableName->text();
    d.timing = m_cbTiming->currentText();
    d.event = m_cbEvent->currentText();
    d.forEach = m_cbForEach->currentText();
    d.mode = m_cbMode->currentText();
    d.name = m_txtProcedureName->text();
    d.oldRowAs = m_txtRefOldRow->text();
    d.newRowAs = m_txtRefNewRow->text();
    d.oldTableAs = m_txtRefOldTable->text();
    d.newTableAs = m_txtRefNewTable->text();
    // Starts below the fixed heading row, and takes the name in column 1 of each ticked row. The
    // grid is read even when it is disabled, so ticks left from an UPDATE choice are still
    // collected.
    for (int r = m_gParms->fixedRows(); r < m_gParms->rows(); ++r) {
        if (updateColumnTicked(r))
            d.updateColumns << m_gParms->textMatrix(r, 1);
    }
    return d;
}

// The "Use" column is a Boolean column: a tick by mouse or key is kept as its text
// ("True"), a tick set by code as the cell's check state. Either one counts.
bool frmTriggerWizard::updateColumnTicked(int row) const
{
    if (m_gParms->cellChecked(row, 0) == omb::flex::CheckChecked)
        return true;
    const QString text = m_gParms->textMatrix(row, 0).trimmed();
    // A nonzero number such as "-1" also counts as ticked; "0", "False" and an empty cell do not.
    bool number = false;
    const double value = text.toDouble(&number);
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (number && value != 0);
}

void frmTriggerWizard::addLibrary()
{
    const std::optional<QString> answer = HostInputBox::ask(this, tr("Add Library"),
        tr("Enter library name to add to list.  This does not add the library to your list of AS/400 libraries, "
           "only to the Database Explorer"));
    // A cancelled or blank answer gives an empty name and nothing changes. Names are upper-cased,
    // so "mylib" is added as "MYLIB".
    const QString name = answer ? answer->trimmed().toUpper() : QString();
    // A name already in the list is neither added again nor selected.
    if (name.isEmpty() || m_cbLibrary->findText(name, Qt::MatchExactly) >= 0)
        return;
    m_cbLibrary->addItem(name);
    m_cbLibrary->setCurrentIndex(m_cbLibrary->count() - 1);
}

void frmTriggerWizard::lookupTable()
{
    // The lookup needs a library to list tables from; an empty one is refused before the table
    // list opens.
    if (m_cbLibrary->currentText().isEmpty()) {
        userError(tr("Must name a library to list tables"));
        return;
    }
    std::optional<frmTableList::Choice> choice;
    try {
        // The table name typed so far is passed along with the library; any exception from the
        // list is shown as the same library-or-table error.
        choice = frmTableList::choose(m_cbLibrary->currentText(), m_txtTableName->text(), this);
    } catch (const std::exception &) {
        userError(tr("There is a problem with the library or table selected.  Check that the library exists and the "
                     "table exists."));
        return;
    }
    // A list closed without a choice leaves the table name and library as they were.
    if (!choice)
        return;
    m_txtTableName->setText(choice->TableName);
    // A library the list does not hold yet joins it, so the statement names the table's own library.
    int index = m_cbLibrary->findText(choice->Library, Qt::MatchExactly);
    if (index < 0) {
        m_cbLibrary->addItem(choice->Library);
        index = m_cbLibrary->count() - 1;
    }
    m_cbLibrary->setCurrentIndex(index);
}

void frmTriggerWizard::refreshColumns()
{
    TableDefPtr table;
    try {
        // The library's tables are loaded only on first need; later refreshes reuse what the
        // library already holds.
        const LibDefPtr lib = GetLibrary(m_cbLibrary->currentText());
        if (!lib->TablesLoaded())
            lib->LoadTables();
        table = lib->Table(m_txtTableName->text());
    } catch (const std::exception &) {
        userError(tr("There is a problem with the library or table selected.  Check that the library exists and the "
                     "table exists."));
        return;
    }
    // Redraw is switched off while rows are replaced and switched on again on every path that
    // follows, including the error path.
    m_gParms->setRedraw(false);
    // Cutting back to the heading row drops the columns of any table listed before.
    m_gParms->setRows(1);
    try {
        // An unknown table yields a null pointer; throwing here sends it to the same error
        // handling as a failure while reading columns.
        if (!table)
            throw std::runtime_error("no such table");
        for (const ColDefPtr &col : table->Columns()) {
            const int row = m_gParms->addRow({ QString(), col->Name(), col->dtype(), QString::number(col->Lng()),
                col->nScale().toString(), col->Text() });
            // Each new row's "Use" cell is given an explicit unchecked state, so it acts as a
            // check box from the start.
            m_gParms->setCellChecked(row, 0, omb::flex::CheckUnchecked);
        }
    } catch (const std::exception &) {
        // On failure the grid is emptied again, so no partial column list is left for
        // declaration() to read.
        m_gParms->setRows(1);
        m_gParms->setRedraw(true);
        userError(tr("There is a problem with the library or table selected.  Check that the library exists and the "
                     "table exists."));
        return;
    }
    m_gParms->autoSize(0, 5);
    m_gParms->setRedraw(true);
    m_gParms->setFocus();
}

void frmTriggerWizard::ok()
{
    // The statement is built with the catalog's separator between library and name, handed to the
    // editor, and only then the wizard closes.
    RoutineHandOver::deliver(declaration().text(RoutineWizardLayout::catalogSeparator()));
    RoutineMdi::close(this);
}

void frmTriggerWizard::cancel()
{
    // Closes without handing anything over; the entries are lost with the window.
    RoutineMdi::close(this);
}
