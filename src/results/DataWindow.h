#pragma once
#include "AdoRecordset.h"
#include "IDataWindow.h"
#include "SharedMenus.h"
#include "frmFetchRemaining.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class SQLStmtRunner;
class frmFetchRemaining;
class ombGridReport;
namespace omb {
class FlexGrid;
}

// The result window: one recordset's rows in a grid, read in batches as the
// cursor reaches the last row, or all at once on request, with the window's
// grid report laid onto them after every batch.
//
// Runner mode: the statement runner makes the window, links itself with
// setMyStmtRunner and calls SetupDW; window and runner hold each other until
// the window closes. Report mode: SetupDWGR loads every row of an open
// recordset and lays the given report on; there is no runner.
//
// Reading all rows yields to the event loop. While it runs the window does not
// close (a close cancels the read and happens when the read has stopped), and
// neither a second read nor a batch read starts.
class DataWindow : public QWidget, public IDataWindow, public ChildMenus
{
    Q_OBJECT
public:
    explicit DataWindow(QWidget *parent = nullptr);
    ~DataWindow() override;

    // --- IDataWindow
    void setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner) override;
    std::shared_ptr<SQLStmtRunner> myStmtRunner() const override { return m_runner; }
    void SetupDW() override;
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
    // Lays GridReport onto the grid again (after a change of the report).
    void ApplyGridReport();
    void UpdateStatusBar();

    bool reportMode() const { return m_reportMode; }
    // True while FetchRest runs.
    bool fetchingAll() const { return m_fetchingAll; }
    // The progress dialog of the read that runs, or null.
    frmFetchRemaining *fetchDialog() const { return m_fetchDialog; }
    // How often reading all rows lets the event loop run (milliseconds; 0: after every row).
    void setYieldInterval(int ms) { m_yieldIntervalMs = ms; }
    // Called after every yield of a read of all rows, for tests that act in the middle of one.
    void setYieldHook(std::function<void()> hook) { m_yieldHook = std::move(hook); }

    std::shared_ptr<ombGridReport> GridReport;
    bool CancelFetch = false;

    omb::FlexGrid *DG = nullptr;
    QToolBar *tbToolBar = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *mnuDataWindow = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = {},
                         bool enabled = false);
    void FetchNextBatch();
    void DG_RowColChange();
    void DG_AfterMoveColumn(int col, int position);
    void DG_MouseDown(int button);
    void mnuFileClose_Click();
    // Grid column of every recordset field by its key, and of "R#" (-1 when absent).
    void mapColumns(const AdoRecordset &rs);
    // Appends one grid row for the recordset's current row; never raises.
    void appendRecord(const AdoRecordset &rs, const QString &recordNumber);
    void breakRunnerLink();
    QString whyReadStopped(const std::exception &e) const;

    std::shared_ptr<SQLStmtRunner> m_runner;
    bool m_reportMode = false;
    bool m_fetchingAll = false;
    bool m_fetchingBatch = false;
    bool m_closePending = false;
    bool m_closed = false;
    int m_yieldIntervalMs = 20;
    std::function<void()> m_yieldHook;
    QPointer<frmFetchRemaining> m_fetchDialog;

    std::vector<int> m_fieldCols;
    int m_recordCol = -1;
    QStringList m_rowTexts;

    QList<QMenu *> m_menus;
    QLabel *m_panels[4] = {};
    QAction *m_fetchRestButton = nullptr;
    QAction *mnuDWFetchRemaining = nullptr;
};
