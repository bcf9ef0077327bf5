/*
 * Runs the one shared Database Explorer window. The toolbar supplies a library, a set of object
 * kinds and a filter text, and ListTables fills the grid through TableListGrid and then updates
 * the status bar. Toolbar buttons and the Explorer menu's View items end in the same ListTables
 * call, and each copies its check to the other so the two stay in step. Commands on the current
 * row read its TableName, SystemName and Library cells. An event filter on the grid's viewport
 * arms a Ctrl+left press on a relational table's name as a drag, which starts once the mouse has
 * moved far enough.
 */
#include "ColumnsExplorer.h"

#include "CatalogModel.h"
#include "CreateTableStatement.h"
#include "ErrDisplay.h"
#include "ExplorerDiagramCommands.h"
#include "FlexGrid.h"
#include "IndexesListing.h"
#include "LibDef.h"
#include "MdiChild.h"
#include "Ombrix40MainMod.h"
#include "ShellUtilities.h"
#include "TableColumns.h"
#include "TableDef.h"
#include "TableListGrid.h"
#include "TableListToolBar.h"
#include "frmMain.h"
#include "frmQuickSelect.h"
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// QPointer turns null when the window is destroyed, so the next ShowDatabaseExplorer builds a new
// one.
QPointer<ColumnsExplorer> g_shared;

const QString NoTable
    = QStringLiteral("Must be pointing to a table in the Table Selector Window to use this function.");

// Mouse codes as the grid reports them.
constexpr int LeftButton = 1;
// Shift value for Ctrl in the grid's codes; pressDragText builds the combined value as Shift 1,
// Ctrl 2, Alt 4.
constexpr int CtrlKey = 2;

// The columns window reused by ShowColumnsInSharedWindow; it is created again once it has been
// destroyed.
QPointer<TableColumns> g_sharedColumns;

} // namespace

ColumnsExplorer::ColumnsExplorer(QWidget *parent)
    : QWidget(parent)
    , m_tbToolBar(new TableListToolBar(true, this))
    , m_TableList(new omb::FlexGrid(this))
    , m_StatusBar1(new QStatusBar(this))
    , m_diagrams(new ExplorerDiagramCommands(this))
{
    setObjectName(QStringLiteral("ColumnsExplorer"));
    m_TableList->setObjectName(QStringLiteral("TableList"));
    m_StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setWindowTitle(tr("Database Explorer"));
    resize(omb::twipsToPixels(10620), omb::twipsToPixels(6675));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildMenus needs the layout created just above, because it installs its menu bar there, and
    // it needs m_diagrams from the initializer list.
    buildMenus();
    layout->addWidget(m_tbToolBar);
    layout->addWidget(m_TableList, 1);
    layout->addWidget(m_StatusBar1);
    m_StatusBar1->setSizeGripEnabled(false);

    connect(m_tbToolBar, &TableListToolBar::libraryChosen, this, &ColumnsExplorer::ListTables);
    connect(m_tbToolBar, &TableListToolBar::filterEntered, this, [this] {
        // The refresh button reads as pressed whenever a non-blank filter is in effect, and the
        // list is redrawn with that filter.
        m_tbToolBar->button(QStringLiteral("DBRefresh"))
            ->setChecked(!m_tbToolBar->filterBox()->text().trimmed().isEmpty());
        ListTables();
    });
    connect(m_tbToolBar, &TableListToolBar::buttonClicked, this, [this](const QString &key) {
        // Keys that are not commands go to syncKindFromToolbar, which ignores any key that is not
        // an object kind.
        if (key == QLatin1String("RELOAD"))
            ReloadLibrary();
        else if (key == QLatin1String("ADDLIB"))
            AddLibrary();
        else if (key == QLatin1String("DBRefresh"))
            ListTables();
        else
            syncKindFromToolbar(key);
    });
    // The grid's mouse presses and moves arrive at its viewport, so the filter is installed there
    // and not on the grid.
    m_TableList->viewport()->installEventFilter(this);
    connect(m_TableList, &omb::FlexGrid::mouseUp, this, [this](int button, int, int, int) {
        // A release with button code 2 pops up the Explorer menu at the pointer.
        if (button == 2)
            m_mnuExplorer->popup(QCursor::pos());
    });

    // Load: the library list, the toolbar for the mode, the row colours, the first library listed.
    const bool as400 = Session::instance().AS400SpecificMode();
    m_tbToolBar->applyModeTooltips(as400);
    const SessionOptions &o = Session::instance().options();
    m_TableList->setBackColor(omb::fromWinColor(o.RowColor1));
    m_TableList->setBackColorAlt(omb::fromWinColor(o.RowColor2));
    m_TableList->setEditable(false);
    m_tbToolBar->fillLibraries();
    TableListGrid::SetupTableGrid(*m_TableList);
    m_firstBuild = false;
    // With no library listed the grid stays empty: ListTables is not called, because it would
    // report a missing library.
    if (m_tbToolBar->libraryBox()->count() > 0) {
        m_tbToolBar->libraryBox()->setCurrentIndex(0);
        ListTables();
    }
}

ColumnsExplorer::~ColumnsExplorer() = default;

ColumnsExplorer *ColumnsExplorer::shared()
{
    return g_shared;
}

ColumnsExplorer *ColumnsExplorer::ShowDatabaseExplorer()
{
    if (!g_shared) {
        g_shared = new ColumnsExplorer;
        g_shared->Show();
    } else if (auto *sub = qobject_cast<QMdiSubWindow *>(g_shared->parentWidget())) {
        sub->showNormal();
        sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        g_shared->show();
        g_shared->raise();
        g_shared->activateWindow();
    }
    return g_shared;
}

void ColumnsExplorer::Show()
{
    MdiChild::show(this);
}

void ColumnsExplorer::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

QAction *ColumnsExplorer::menuAction(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

QString ColumnsExplorer::CurrentTableName() const
{
    return TableListGrid::currentCell(*m_TableList, QStringLiteral("TableName"));
}

QString ColumnsExplorer::CurrentSystemName() const
{
    return TableListGrid::currentCell(*m_TableList, QStringLiteral("SystemName"));
}

QString ColumnsExplorer::CurrentLibrary() const
{
    return TableListGrid::currentCell(*m_TableList, QStringLiteral("Library"));
}

bool ColumnsExplorer::hasCurrentTable() const
{
    return TableListGrid::hasCurrentTable(*m_TableList);
}

QString ColumnsExplorer::DragText(int button, int shift, int mouseRow, const QString &columnKey,
    const QString &relational, const QString &table, const QString &library)
{
    // Example: button 1, shift 2 (Ctrl alone), row 3, key "TableName", relational "Y", table
    // "ORDERS", library "LIB" gives "ORDERS", a tab, then "LIB". Shift 3 (Ctrl+Shift), row 0 or
    // relational "N" gives empty.
    if (button != LeftButton || shift != CtrlKey || mouseRow < 1)
        return QString();
    if (columnKey != QLatin1String("TableName") && columnKey != QLatin1String("SystemName"))
        return QString();
    if (relational != QLatin1String("Y") || table.isEmpty())
        return QString();
    return table + QLatin1Char('\t') + library;
}

QString ColumnsExplorer::pressDragText(
    const QPoint &viewportPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) const
{
    const QModelIndex idx = m_TableList->indexAt(viewportPos);
    if (!idx.isValid())
        return QString();
    // gridRow turns the view index into the row numbering that rows() and textMatrix use.
    const int row = m_TableList->gridModel()->gridRow(idx);
    const int tableCol = m_TableList->colIndex(QStringLiteral("TableName"));
    const int libCol = m_TableList->colIndex(QStringLiteral("Library"));
    // Without either column, or on a row past the end of the grid, the press starts no drag.
    if (tableCol < 0 || libCol < 0 || row >= m_TableList->rows())
        return QString();
    const QString table = m_TableList->textMatrix(row, tableCol);
    // Qt's button and modifiers become grid codes so one rule, DragText, serves both; any button
    // other than left becomes 0 and fails.
    const int buttonCode = button == Qt::LeftButton ? LeftButton : 0;
    const int shift = (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? CtrlKey : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
    // The catalog is asked only for a press that could start a drag.
    if (DragText(buttonCode, shift, row, m_TableList->colKey(idx.column()), QStringLiteral("Y"), table, QString())
            .isEmpty())
        return QString();
    // The first test assumed "Y"; this one uses the table's real flag and the library from the
    // row's own Library cell.
    QString relational;
    try {
        // The table is looked up in the toolbar's library. If the lookup throws, relational stays
        // empty and DragText returns empty.
        if (const TableDefPtr t = GetLibrary(m_tbToolBar->library())->Table(table))
            relational = t->pRelational();
    } catch (const std::exception &) {
        // A table the catalog cannot name does not drag.
    }
    return DragText(buttonCode, shift, row, m_TableList->colKey(idx.column()), relational, table,
        m_TableList->textMatrix(row, libCol));
}

bool ColumnsExplorer::eventFilter(QObject *watched, QEvent *event)
{
    // Events for any other watched object get the default handling.
    if (watched != m_TableList->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The press position is kept so MouseMove can measure how far the pointer has gone.
        m_dragFrom = me->position().toPoint();
        m_dragText = pressDragText(m_dragFrom, me->button(), me->modifiers());
        // A press that arms no drag falls through to the grid's own handling.
        if (m_dragText.isEmpty())
            break;
        // A drag press makes its row current without the Ctrl-click selection of the grid.
        m_TableList->setFocus(Qt::MouseFocusReason);
        if (const QModelIndex idx = m_TableList->indexAt(m_dragFrom); idx.isValid()) {
            // Row and column are set by hand because the press is consumed below and the grid
            // never sees it.
            m_TableList->setRow(m_TableList->gridModel()->gridRow(idx));
            m_TableList->setCol(idx.column());
        }
        // Consuming the press keeps the grid from treating the Ctrl-click as a selection toggle.
        return true;
    }
    case QEvent::MouseMove: {
        if (m_dragText.isEmpty())
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        // A move with the left button up disarms the drag, since no release for the armed press
        // will come now.
        if (!(me->buttons() & Qt::LeftButton)) {
            m_dragText.clear();
            break;
        }
        // An armed press never turns into a range selection.
        if ((me->position().toPoint() - m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            // The text is cleared before exec, which runs its own event loop until the drop, so
            // later moves cannot start the same drag again.
            auto *mime = new QMimeData;
            mime->setText(m_dragText);
            m_dragText.clear();
            auto *drag = new QDrag(m_TableList);
            drag->setMimeData(mime);
            // Only a copy is offered; the grid keeps its rows.
            drag->exec(Qt::CopyAction);
        }
        // Shorter moves are swallowed as well, so the grid never sees them.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release disarms the drag and still reaches the grid.
        m_dragText.clear();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ColumnsExplorer::ListTables()
{
    if (m_tbToolBar->library().trimmed().isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"),
            QStringLiteral("You must specify a library in order to list tables."), QString(), QString());
        return;
    }
    // Field 0 filters on object name and field 2 on description; toggleFilterField switches
    // between them.
    const int field = m_filterByName ? 0 : 2;
    // The guard lets the code detect that this window was deleted while the fill ran.
    QPointer<ColumnsExplorer> self(this);
    QString failure;
    // Thrown errors and a partial-fill failure both end up in failure, so this slot never lets an
    // exception escape and reports once, at the end.
    try {
        failure = TableListGrid::FillTableGrid(
            m_tbToolBar->library(), *m_TableList, m_tbToolBar->filter(field), Session::instance().AS400SpecificMode())
                      .failure;
    } catch (const OmbError &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // The host's table-list load lets events run: the window may have closed meanwhile.
    if (!self)
        return;
    UpdateListStatus();
    m_TableList->setFocus();
    // A library whose objects cannot all be read lists what was read, and
    // says what is missing.
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("List Tables"), failure, QString(), QString());
}

void ColumnsExplorer::UpdateListStatus()
{
    try {
        const LibDefPtr lib = GetLibrary(m_tbToolBar->library());
        // rows() - 1 leaves out the grid's first row: 26 grid rows report 25 listed objects
        // against the library's table count.
        m_StatusBar1->showMessage(
            TableListing::statusText(m_tbToolBar->library(), m_TableList->rows() - 1, lib->Tables().Count()));
    } catch (const std::exception &) {
        // Any failure, such as a library that cannot be opened, blanks the status instead of
        // leaving an old count.
        m_StatusBar1->showMessage(QString());
    }
}

void ColumnsExplorer::ReloadLibrary()
{
    // The library is dropped and then listed again, both inside one busy period.
    BeginBusy();
    DropLibrary(m_tbToolBar->library());
    ListTables();
    EndBusy();
}

void ColumnsExplorer::AddLibrary()
{
    m_tbToolBar->AddLibrary();
}

void ColumnsExplorer::RefreshLibraryList()
{
    // fillLibraries rebuilds the library list, so the current choice is saved first and selected
    // again only if one was set.
    const QString remembered = m_tbToolBar->library();
    m_tbToolBar->fillLibraries();
    if (!remembered.isEmpty())
        m_tbToolBar->selectLibrary(remembered);
}

void ColumnsExplorer::syncKindFromToolbar(const QString &key)
{
    // Maps a toolbar kind key to the View item that mirrors it; these are the same five pairs as
    // the kinds table in buildExplorerMenu.
    static const QHash<QString, QString> items { { QStringLiteral("PF"), QStringLiteral("mnuExpViewPhy") },
        { QStringLiteral("TB"), QStringLiteral("mnuExpViewSQLTables") },
        { QStringLiteral("VW"), QStringLiteral("mnuExpViewSQLViews") },
        { QStringLiteral("AL"), QStringLiteral("mnuExpViewAliases") },
        { QStringLiteral("LF"), QStringLiteral("mnuExpViewLogicals") } };
    if (!items.contains(key))
        return;
    // The toolbar button has already toggled; the menu item copies its state before the list is
    // redrawn.
    menuAction(items.value(key))->setChecked(m_tbToolBar->button(key)->isChecked());
    ListTables();
}

void ColumnsExplorer::toggleKind(const QString &key, QAction *item)
{
    // The item's check has already flipped; the toolbar key follows it.
    m_tbToolBar->button(key)->setChecked(item->isChecked());
    ListTables();
}

void ColumnsExplorer::toggleFilterField()
{
    QAction *name = menuAction(QStringLiteral("mnuExpFilterObjectName"));
    QAction *desc = menuAction(QStringLiteral("mnuExpFilterObjectDesc"));
    // Both checks are set outright, because a checkable action flips its own check when triggered.
    m_filterByName = !m_filterByName;
    name->setChecked(m_filterByName);
    desc->setChecked(!m_filterByName);
    ListTables();
}

void ColumnsExplorer::RetrieveCreateStatement()
{
    if (!hasCurrentTable()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"), NoTable, QString(), QString());
        return;
    }
    // An empty result means no table or no columns were found, and nothing is copied.
    std::optional<QString> sql;
    BeginBusy();
    try {
        sql = CreateTableStatement::Retrieve(CurrentLibrary(), CurrentTableName());
    } catch (const OmbError &e) {
        // Each error path ends the busy state before the message is shown, so busy never outlasts
        // the dialog.
        EndBusy();
        ErrDisplay::ErrDisp(QStringLiteral("Retrieve SQL Create Statement"), e.description(), QString(), QString());
        return;
    } catch (const std::exception &e) {
        EndBusy();
        ErrDisplay::ErrDisp(
            QStringLiteral("Retrieve SQL Create Statement"), QString::fromLocal8Bit(e.what()), QString(), QString());
        return;
    }
    EndBusy();
    if (!sql)
        return;
    QClipboard *clipboard = QApplication::clipboard();
    // The clipboard is cleared first so only the statement text remains on it.
    clipboard->clear();
    clipboard->setText(*sql);
    ErrDisplay::ErrDisp(QStringLiteral("Information..."),
        QStringLiteral("Clipboard now contains Create Table Statement"), QString(), QString());
}

void ColumnsExplorer::ShowColumns()
{
    if (!hasCurrentTable())
        return;
    // Each call opens a new columns window; ShowColumnsInSharedWindow reuses one instead.
    auto *w = new TableColumns;
    w->InvokeColumnsDisplay(CurrentLibrary(), CurrentTableName());
}

void ColumnsExplorer::ShowColumnsInSharedWindow()
{
    if (!hasCurrentTable())
        return;
    if (!g_sharedColumns)
        g_sharedColumns = new TableColumns;
    // Reusing the window replaces what it showed with the current row's table.
    g_sharedColumns->InvokeColumnsDisplay(CurrentLibrary(), CurrentTableName());
}

void ColumnsExplorer::ShowIndexes()
{
    if (!hasCurrentTable())
        return;
    auto *w = new IndexesListing;
    // The window is shown before its indexes are drawn into it.
    w->Show();
    w->DrawIndexes(CurrentLibrary(), CurrentTableName());
}

void ColumnsExplorer::QuickSelect()
{
    if (!hasCurrentTable()) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"), NoTable, QString(), QString());
        return;
    }
    // The SQL name is the key of the library's tables; the picker finds a table
    // by its system name as well.
    auto *picker = new frmQuickSelect;
    // The picker gets the SQL table name and not the system name.
    picker->Setup(CurrentTableName(), CurrentLibrary(), 0);
    picker->Show();
}

void ColumnsExplorer::Sort(bool ascending)
{
    // The sort uses the grid's current column, so the user picks the column by selecting a cell in
    // it.
    TableListGrid::SortByCurrentColumn(*m_TableList, ascending);
}
