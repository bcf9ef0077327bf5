/*
 * Builds the result window and links its grid with the reader, the report and the runner. In
 * runner mode SetupDW sets the grid up from the statement and reads the first batch, cell moves
 * onto the last row read further batches, and FetchRest reads the rest. In report mode SetupDWGR
 * loads every row of a recordset and applies the report. A close during a read of all rows is put
 * off through m_closePending until FetchRest sees the read end, and a close or destruction
 * releases the runner. Connection and server changes make checkCursorAlive test the cursor for
 * lost rows.
 */
#include "DataWindow.h"
#include "IRunHistory.h"

#include "DataWindowClipboard.h"
#include "DataWindowFileCommands.h"
#include "DataWindowInfoCommands.h"
#include "DataWindowReader.h"
#include "DataWindowReport.h"
#include "DataWindowReportCommands.h"
#include "DataWindowStatusBar.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "frmFetchRemaining.h"
#include "frmMain.h"
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Added to each column's width when presentGrid sizes the columns.
constexpr int kAutoSizeExtraTwips = 200;
}

DataWindow::DataWindow(QWidget *parent)
    : QWidget(parent)
{
    m_toolBar = new QToolBar(this);
    m_grid = new omb::FlexGrid(this);
    m_statusBar = new DataWindowStatusBar(this);

    setObjectName(QStringLiteral("DataWindow"));
    m_grid->setObjectName(QStringLiteral("DG"));
    m_toolBar->setObjectName(QStringLiteral("tbToolBar"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_statusBar);

    // Menus and toolbar come first: the command families made next find their items by name and
    // would find none otherwise.
    buildToolBar();
    buildMenus();
    m_report = std::make_unique<DataWindowReport>(*m_grid);
    m_reader = std::make_unique<DataWindowReader>(*this);
    m_fileCommands = std::make_unique<DataWindowFileCommands>(*this);
    m_reportCommands = std::make_unique<DataWindowReportCommands>(*this);
    m_clipboard = std::make_unique<DataWindowClipboard>(*this);
    m_infoCommands = std::make_unique<DataWindowInfoCommands>(*this);

    connect(m_grid, &omb::FlexGrid::rowColChange, this, &DataWindow::DG_RowColChange);
    connect(m_grid, &omb::FlexGrid::afterMoveColumn, this,
        [this](int col, int position) { m_report->columnMoved(col, position); });
    connect(m_grid, &omb::FlexGrid::mouseDown, this, [this](int button, int, int, int) { DG_MouseDown(button); });
    connect(&Session::instance(), &Session::connectionChanged, this, &DataWindow::checkCursorAlive);
    connect(&Session::instance(), &Session::serverChanged, this, &DataWindow::checkCursorAlive);

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SQL Statement Data Window"));
    // 9960 by 5370 twips, converted to pixels for the screen.
    resize(omb::twipsToPixels(9960), omb::twipsToPixels(5370));
    const SessionOptions &options = Session::instance().options();
    m_grid->setBackColor(omb::fromWinColor(options.RowColor1));
    m_grid->setBackColorAlt(omb::fromWinColor(options.RowColor2));
    // Stays hidden until Show or presentGrid.
    hide();
}

DataWindow::~DataWindow()
{
    // A window destroyed without a close (its frame deleted) still lets its runner go.
    m_reader->cancelReadAll();
    releaseRunner();
    // The menus are owned through m_menus and deleted with the window.
    qDeleteAll(m_menus);
}

std::shared_ptr<ResultCursor> DataWindow::cursor() const
{
    return m_reader->cursor();
}

std::shared_ptr<ombGridReport> DataWindow::gridReport() const
{
    return m_report->report();
}

bool DataWindow::fetchingAll() const
{
    return m_reader->readingAll();
}

frmFetchRemaining *DataWindow::fetchDialog() const
{
    return m_reader->fetchDialog();
}

ResultCursor::ReadResult DataWindow::lastFetchAll() const
{
    return m_reader->lastReadAll();
}

void DataWindow::setYieldInterval(int ms)
{
    m_reader->setYieldInterval(ms);
}

void DataWindow::setYieldHook(std::function<void()> hook)
{
    m_reader->setYieldHook(std::move(hook));
}

// ------------------------------------------------------------------ the runner link

void DataWindow::setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner)
{
    m_runner = runner;
    // A runner without a caller keeps the caller of an earlier runner.
    if (runner && runner->Caller)
        m_caller = runner->Caller;
}

void DataWindow::checkCursorAlive()
{
    const std::shared_ptr<ResultCursor> &cursor = m_reader->cursor();
    // Acts only on a cursor that exists, has not already failed, and now reports lost rows.
    if (!cursor || cursor->failed() || !cursor->checkRowsLost())
        return;
    UpdateStatusBar();
    if (auto *history = dynamic_cast<IRunHistory *>(m_caller.data()))
        history->noteResultError(QStringLiteral("Fetch"),
            QStringLiteral("%1 (%2 rows read): %3").arg(windowTitle()).arg(cursor->rowsRead()).arg(cursor->failure()));
}

void DataWindow::releaseRunner()
{
    if (!m_runner)
        return;
    // m_runner is empty before the runner is called back, so a releaseRunner reached from that
    // call returns at the first test.
    const std::shared_ptr<SQLStmtRunner> runner = std::move(m_runner);
    m_runner.reset();
    runner->releaseDataWindow(this);
}

void DataWindow::setResultSetNumber(int number)
{
    setWindowTitle(QStringLiteral("SQL Statement Data Window - Result Set %1").arg(number));
}

void DataWindow::Show()
{
    // A closed window is never shown again.
    if (m_closed)
        return;
    // A window with no parent becomes a child of the main frame when there is one.
    if (!parentWidget() && Ombrix40MainMod::MainFrame)
        Ombrix40MainMod::MainFrame->addChild(this);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->show();
    show();
}

void DataWindow::Unload()
{
    if (m_closed)
        return;
    // Closing the subwindow closes the frame with the window; closeEvent decides whether it
    // happens.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    if (m_reader->readingAll()) {
        // The read holds this window on its stack: it stops at its next row and
        // closes the window then.
        m_reader->cancelReadAll();
        m_closePending = true;
        event->ignore();
        return;
    }
    releaseRunner();
    // Set only when the close is accepted, so a deferred close leaves the window usable.
    m_closed = true;
    event->accept();
}

// ------------------------------------------------------------------ set-ups

void DataWindow::presentGrid()
{
    m_grid->setRedraw(true);
    Show();
    if (m_grid->rows() > 1) {
        // With one column the first cell is row 1, column 0; otherwise row 1, column 1.
        m_grid->select(1, std::min(1, m_grid->cols() - 1));
        m_grid->setFocus();
        m_grid->autoSize(0, m_grid->cols() - 1, false, kAutoSizeExtraTwips);
    }
}

void DataWindow::SetupDW(const std::shared_ptr<ResultCursor> &cursor, const AdoCommandPtr &command)
{
    // Without a runner or a cursor nothing is set up.
    if (!m_runner || !cursor)
        return;
    m_command = command;
    // The values this statement was bound with, not whatever a later run binds.
    const AdoRecordsetPtr bound = Session::instance().recall().LastBoundParms;
    // Copied only for a command with parameters and an open recordset of bound values.
    if (command && command->Parameters().Count() > 0 && bound && bound->State() != adStateClosed)
        m_infoCommands->noteBoundParameters(bound->Clone());
    m_reader->setCursor(cursor);
    // Grid moves while the grid is set up and the first batch read must not start a batch read.
    m_reader->setIgnoreRowColChange(true);
    try {
        m_report->setupFromStatement(*cursor->recordset());
    } catch (...) {
        // On a throw the grid is left drawing and cell moves are handled again.
        m_grid->setRedraw(true);
        m_reader->setIgnoreRowColChange(false);
        throw;
    }
    // The rows read so far are still shown; a failure text is reported only after that.
    const QString failure = m_reader->readFirstBatch();
    presentGrid();
    UpdateStatusBar();
    m_reader->setIgnoreRowColChange(false);
    if (!failure.isEmpty())
        ErrDisplay::ErrDisp(QStringLiteral("Fetch"), failure, QString(), QString());
}

void DataWindow::SetupDWGR(const AdoRecordsetPtr &rs, const std::shared_ptr<ombGridReport> &report)
{
    m_report->setReport(report);
    m_reportMode = true;
    // Report mode switches these off; a name with no item is skipped.
    for (const char *name : { "mnuDWFetchRemaining", "mnuDWBuildSQLCreate", "mnuDWConnectionProperties",
             "mnuDWCommandProperties", "mnuDWFieldInformation", "mnuDWRecordsetProperties" })
        if (QAction *a = menuAction(QString::fromLatin1(name)))
            a->setEnabled(false);
    if (QAction *a = toolbarButton(QStringLiteral("FetchRest")))
        a->setEnabled(false);

    m_grid->setRedraw(false);
    bool loaded = false;
    try {
        m_report->mapToGrid();
        loaded = m_reader->loadAll(rs);
    } catch (...) {
        m_grid->setRedraw(true);
        throw;
    }
    // Running events can close and delete the window; the guard sees that before any member is
    // touched.
    QPointer<DataWindow> self(this);
    if (loaded) {
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
    presentGrid();
    QCoreApplication::processEvents();
    if (!self)
        return;
    ApplyGridReport();
    UpdateStatusBar();
}

// ------------------------------------------------------------------ reading

void DataWindow::FetchRest()
{
    QPointer<DataWindow> self(this);
    // Stops when the read did not finish or the window is gone.
    if (!m_reader->readAll() || !self)
        return;
    if (m_closePending) {
        // A close put off during the read happens now that the read has stopped.
        m_closePending = false;
        Unload();
    }
}

void DataWindow::DG_RowColChange()
{
    // In report mode or without a runner a cell move only updates the status.
    if (m_reportMode || !m_runner) {
        UpdateStatusBar();
        return;
    }
    if (m_reader->ignoreRowColChange())
        return;
    // The status is updated only when readAtLastRow returns true.
    if (!m_reader->readAtLastRow())
        return;
    UpdateStatusBar();
}

// ------------------------------------------------------------------ grid report and status

void DataWindow::ApplyGridReport()
{
    // A read of all rows re-applies the report once it has stopped; laying it on
    // in the middle would put aggregate rows among the rows still being appended.
    if (m_reader->readingAll())
        return;
    // Sorting and totalling a large result takes a moment; the pointer says so.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_report->apply();
    } catch (...) {
        // The wait cursor is taken down even when applying the report throws.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void DataWindow::UpdateStatusBar()
{
    const std::shared_ptr<ResultCursor> &cursor = m_reader->cursor();
    QString records;
    if (m_reportMode || !m_runner || !cursor)
        // A report counts its grid: the totals it lays among the rows are rows of it.
        records = QString::number(m_grid->rows() - 1);
    else
        records = QString::number(cursor->rowsRead())
            + (cursor->moreRows()      ? QStringLiteral("...")
                    : cursor->failed() ? QStringLiteral(" (incomplete)")
                                       : QString());
    m_statusBar->showState(m_grid->row(), m_grid->col(), records);
}

void DataWindow::DG_MouseDown(int button)
{
    // Button code 2 opens the window's menu at the pointer.
    if (button == 2)
        m_dataWindowMenu->popup(QCursor::pos());
}
