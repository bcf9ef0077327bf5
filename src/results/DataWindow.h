#pragma once
#include "IDataWindow.h"
#include "SharedMenus.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ResultCursor.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DataWindowClipboard;
class DataWindowFileCommands;
class DataWindowInfoCommands;
class DataWindowReader;
class DataWindowReport;
class DataWindowReportCommands;
class DataWindowStatusBar;
class QAction;
class QMenu;
class QToolBar;
class SQLStmtRunner;
class frmFetchRemaining;
class ombGridReport;
namespace omb {
class FlexGrid;
}

// The result window: one result's rows in a grid, read through a ResultCursor
// in batches as the grid's cursor reaches the last row, or all at once on
// request, with the window's grid report laid onto them after every batch.
//
// Runner mode: the statement runner makes the window, links itself with
// setMyStmtRunner and hands over its cursor in SetupDW; window and runner hold
// each other until the window closes. Report mode: SetupDWGR loads every row of
// an open recordset and lays the given report on; there is no runner.
//
// Reading all rows yields to the event loop. While it runs the window does not
// close (a close cancels the read and happens when the read has stopped), and
// neither a second read nor a batch read starts.
//
// The window holds its widgets, menus and the runner link; each family of
// commands is a class of its own that connects its menu items and toolbar keys
// by name: reading (DataWindowReader), the grid report (DataWindowReport), the
// status bar (DataWindowStatusBar), file and close (DataWindowFileCommands),
// totals, groups, formats, the designer, printing and saving
// (DataWindowReportCommands), the Edit menu (DataWindowClipboard), and the
// CREATE TABLE text, property sheets and charts (DataWindowInfoCommands).
class DataWindow : public QWidget, public IDataWindow, public ChildMenus
{
    Q_OBJECT
public:
    explicit DataWindow(QWidget *parent = nullptr);
    ~DataWindow() override;

    // --- IDataWindow
    void setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner) override;
    std::shared_ptr<SQLStmtRunner> myStmtRunner() const override { return m_runner; }
    void SetupDW(const std::shared_ptr<ResultCursor> &cursor, const AdoCommandPtr &command) override;
    void readRest() override { FetchRest(); }
    void setResultSetNumber(int number) override;
    void Show() override;
    void Hide() override { hide(); }
    void Unload() override;
    QObject *qobject() override { return this; }

    // --- ChildMenus
    QList<QMenu *> menus() const override { return m_menus; }

    // Report mode: every row of rs (from its current row) under the report's columns.
    void SetupDWGR(const AdoRecordsetPtr &rs, const std::shared_ptr<ombGridReport> &report);
    // Reads every remaining row under the progress dialog; returns when it has stopped.
    void FetchRest();
    // Lays the grid report onto the grid again (after a change of the report);
    // does nothing while all rows are being read.
    void ApplyGridReport();
    void UpdateStatusBar();
    // Cuts the link with the runner from both sides.
    void releaseRunner();

    bool reportMode() const { return m_reportMode; }
    bool closed() const { return m_closed; }
    // The result being shown, and the command that produced it (runner mode).
    std::shared_ptr<ResultCursor> cursor() const;
    AdoCommandPtr command() const { return m_command; }
    std::shared_ptr<ombGridReport> gridReport() const;

    // True while FetchRest runs.
    bool fetchingAll() const;
    // The progress dialog of the read that runs, or null.
    frmFetchRemaining *fetchDialog() const;
    // How the last read of all rows ended.
    ResultCursor::ReadResult lastFetchAll() const;
    // How often reading all rows lets the event loop run (milliseconds; 0: after every row).
    void setYieldInterval(int ms);
    // Called after every yield of a read of all rows, for tests that act in the middle of one.
    void setYieldHook(std::function<void()> hook);

    // --- widgets and command families
    omb::FlexGrid *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    DataWindowStatusBar *statusBar() const { return m_statusBar; }
    QMenu *dataWindowMenu() const { return m_dataWindowMenu; }
    // A menu item by its object name ("mnuFileClose", "mnuDWFetchRemaining", ...); null for none.
    QAction *menuAction(const QString &objectName) const { return m_menuActions.value(objectName); }
    // A toolbar button by its key ("FetchRest", "ViewReport", ...); null for none.
    QAction *toolbarButton(const QString &key) const { return m_toolbarButtons.value(key); }
    // Makes a menu item or toolbar button (when there is one) run the command, and enables it.
    void bindItem(QAction *item, std::function<void()> command);
    DataWindowReader &reader() const { return *m_reader; }
    DataWindowReport &report() const { return *m_report; }
    DataWindowReportCommands &reportCommands() const { return *m_reportCommands; }
    DataWindowClipboard &clipboard() const { return *m_clipboard; }
    DataWindowInfoCommands &infoCommands() const { return *m_infoCommands; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // DataWindowMenus.cpp
    void buildMenus();
    void buildToolBar();
    QAction *addMenuItem(
        QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = {}, bool enabled = false);

    void DG_RowColChange();
    void DG_MouseDown(int button);
    // After the connection changed (closed, recycled): a cursor whose remaining
    // rows were lost says so in the status and in the history of its run.
    void checkCursorAlive();
    // The grid with the report's columns and drawing off, before rows are read.
    void layOutGrid();
    // Shows the filled grid: drawing on, the window visible, the first cell current.
    void presentGrid();

    omb::FlexGrid *m_grid = nullptr;
    QToolBar *m_toolBar = nullptr;
    DataWindowStatusBar *m_statusBar = nullptr;
    QMenu *m_dataWindowMenu = nullptr;
    QList<QMenu *> m_menus;
    QHash<QString, QAction *> m_menuActions;
    QHash<QString, QAction *> m_toolbarButtons;

    std::unique_ptr<DataWindowReport> m_report;
    std::unique_ptr<DataWindowReader> m_reader;
    std::unique_ptr<DataWindowFileCommands> m_fileCommands;
    std::unique_ptr<DataWindowReportCommands> m_reportCommands;
    std::unique_ptr<DataWindowClipboard> m_clipboard;
    std::unique_ptr<DataWindowInfoCommands> m_infoCommands;

    std::shared_ptr<SQLStmtRunner> m_runner;
    // The window that started the run, for its history.
    QPointer<QObject> m_caller;
    AdoCommandPtr m_command;
    bool m_reportMode = false;
    bool m_closePending = false;
    bool m_closed = false;
};
