#pragma once
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "IExportWizard.h"
#include <ombRuntime/Progress.h>

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class AdoFields;
class IsamTarget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class ResultCursor;
namespace omb {
class FlexGrid;
}

// The export wizard: copies every row of one open result into a new table of
// a desktop database or file format. "Choose Destination" takes the export
// type, the table name and the target path; "Setup Table" shows the table to
// be made (the user may change target names, types and nulls with Insert,
// Enter and Escape) and starts the export; "Errors" lists the rows the target
// refused, and below them why the current one was refused.
//
// While the export runs the window shows only its status bar (state, rows
// read, written, failed, rows per second, each figure with its name) and a
// Stop key; afterwards it has the size it had before the run again (with the
// status bar below its tabs), so that its help text is never cut. A second
// start while one runs is refused, and closing the window stops the run,
// keeping what was written, and closes it once the run has ended. After a
// run "&Export" starts another export: the rows were read once, so it runs
// the statement again for them.
//
// A procedure may change data each time it runs: the wizard is given a call
// unrun (SetupCall) and calls it only when the user exports, or asks on the
// "Setup Table" tab for the columns of its result ("Call Procedure"), each
// time after asking (IProcedureCallConsent), and an export only once the
// target has been checked (a table of that name there already is told before
// anything runs). Opened and closed unused, it has called nothing.
class WizExport3 : public QWidget, public IExportWizard, private Progress
{
    Q_OBJECT
public:
    enum Tab { ChooseDestination = 0, SetupTable = 1, Errors = 2 };
    static constexpr int WidthTwips = 8175;
    static constexpr int ReadyHeightTwips = 3960;
    static constexpr int DoneHeightTwips = 4236;

    explicit WizExport3(QWidget *parent = nullptr);
    ~WizExport3() override;

    // IExportWizard
    void SetupExport(const AdoRecordsetPtr &rs) override { SetStmt(rs); }
    void SetupCall(const AdoCommandPtr &command) override;
    void Show() override;
    // Closes the window, in the frame or alone; during a run, once it has stopped.
    void closeWindow();

    // Keeps the recordset (read forward from its current row) and fills the table grid.
    void SetStmt(const AdoRecordsetPtr &rs);
    static QString TypeAsStr(const AdoField &field);

    bool running() const { return m_running; }
    ExportRun::Counts counts() const { return m_counts; }
    omb::FlexGrid *tableGrid() const { return m_EG; }
    omb::FlexGrid *errorGrid() const { return m_ErrG; }

signals:
    // The export has ended (completed, stopped or failed) and the window is ready again.
    void exportFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Progress
    void step(qint64, qint64) override { }
    bool cancelled() const override { return m_stopRequested; }

    void buildUi();
    void cmdExport_Click();
    void Command3_Click();
    void startCellEdit();
    void finishCellEdit();
    void cancelCellEdit();
    void showReady();
    void showRunning();
    void showDone(bool withErrors);
    void setWindowHeight(int twips);
    // The window's frame at that size, kept inside the workspace.
    void placeFrame(QSize size);
    void showCounts(const ExportRun::Counts &counts);
    void addFailedRow(const ExportRun::FailedRow &row);
    void updateByteOrderMarkState();
    // An Access target that is missing: asks whether to create it and does;
    // false when the export is not to go on.
    bool offerNewDatabase();
    // Fills the Setup Table from the result's fields.
    void describeFields(const AdoFields &fields);
    // The statement run (again) for the rows of an export, or for the
    // columns of a call's result: a new cursor over its command and values.
    // False, the user told why, when it cannot run or the user keeps a
    // procedure from being called; why says what the call is for.
    bool runSource(const QString &why);
    // "Call Procedure": the call's result, for its columns and the export.
    void cmdCallProcedure_Click();
    // The export cannot start from the source: the user told why.
    bool sourceRefused();
    // The target holds a table of that name already: the user told so.
    bool tableTaken(const IsamTarget &target, const QString &table);
    QWidget *frameWidget();

    std::unique_ptr<ResultCursor> m_source;
    // The procedure call given unrun, until its first run.
    AdoCommandPtr m_call;
    // The Setup Table's lines as the source described them, with what the grid does not show.
    QList<ExportTableStructure::Line> m_lines;
    QTabWidget *m_SSTab1;
    QLabel *m_Label8;
    QComboBox *m_Combo2;
    QLabel *m_Label7;
    QLineEdit *m_txtTable;
    QLabel *m_Label2;
    QLineEdit *m_TargetFileName;
    QPushButton *m_Command3;
    QCheckBox *m_chkByteOrderMark;
    QCheckBox *m_chkFormulaGuard;
    QLabel *m_Label3;
    QLabel *m_Label1;
    // While a call is unrun: where its columns come from, and the key that calls it.
    QLabel *m_lblCallColumns;
    QPushButton *m_cmdCallProcedure;
    omb::FlexGrid *m_EG;
    QLineEdit *m_Text1;
    QPushButton *m_cmdExport;
    QPushButton *m_Command2;
    omb::FlexGrid *m_ErrG;
    // Why the target refused the failed row the cursor stands on.
    QLabel *m_lblErrorReason;
    QStatusBar *m_MsB;
    QLabel *m_panels[5];
    QPushButton *m_cmdStop;

    int m_widthPixels = 0;
    // The frame's size when the run began: what it returns to afterwards.
    QSize m_sizeBeforeRun;
    bool m_running = false;
    // An export read m_source: the next one runs the statement again.
    bool m_sourceRead = false;
    bool m_stopRequested = false;
    bool m_closeAfterRun = false;
    ExportRun::Counts m_counts;
    QElapsedTimer m_clock;
};
