#pragma once
#include "BatchPainting.h"
#include "CodeRange.h"
#include "IRunHistory.h"
#include "ISqlEditor.h"
#include "SQLPrs1.h"
#include "ScriptStatements.h"
#include "SharedMenus.h"
#include "frmDocumentHistory.h"
#include <ombRuntime/Commands.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CodeEditor;
class EditorFileCommands;
class EditorAssistHandlers;
class QAction;
class QMenu;
class QSplitter;
class QMdiArea;
class QToolBar;
class SQLStmtRunner;
class frmDocumentStatementCommands;
class frmDocumentStatusBar;
namespace omb {
class FlexGrid;
}

// The SQL editor window: an MDI child in which the user types, opens and runs
// SQL scripts. A new window is made for every use; there is no list of them.
//
// Runs go through a statement runner whose events the window follows in its
// status bar and logs in its history grid. The window holds one runner at a
// time (xx): every run replaces it, and a replaced runner's remaining events no
// longer reach the window.
class frmDocument : public QWidget, public ChildMenus, public ISqlEditor, public IRunHistory
{
    Q_OBJECT
public:
    // IRunHistory: a red row in the history pane, shown.
    void noteResultError(const QString &operation, const QString &description) override;
    explicit frmDocument(QWidget *parent = nullptr);
    ~frmDocument() override;

    // Makes a new, empty editor, adds it to the frame (when there is one) and shows it.
    static frmDocument *NewSqlEditor();
    // The editor's part of start-up: the new-editor command and the editor
    // window other modules open (ISqlEditor). Start-up calls this once.
    static void registerWindow(QObject *owner = nullptr);

    // The window kind; this window is kind 1.
    qint32 FormType() const { return 1; }

    // --- files
    // Loads the file into the editor (no save prompt), makes it the window's file,
    // adds it to the recent files and brings the window to the front. A file that
    // cannot be read is reported and changes nothing.
    // False (after saying why) when the file cannot be read.
    bool OpenFile(const QString &path) override;
    // The editor's text, replaced as a whole.
    void setScript(const QString &text) override;
    // Closes the window, and its frame when it is an MDI child.
    void Unload() override;
    QString FileName() const { return m_fileName; }
    // Also sets the caption: the path, or "Unnamed Document..." for none.
    void setFileName(const QString &path);

    // --- runs
    // The statement at the cursor, or "" after the window has shown why there is none.
    QString GetSqlStmt();
    // The statement at the cursor from one scan of the text: what is sent, the
    // statement as written and the line to mark; when there is none, the error
    // window has said why.
    ScriptStatements::Pick pickStatement();
    void ExecuteCurrentStatement();
    // Runs every statement from the one at the cursor to the last.
    void ExecuteAllFromPos();
    // Cuts the history back to its header row.
    void ClearLog();

    bool BatchRunning() const { return m_batchRunning; }
    bool BatchPaused() const { return m_batchPaused; }
    bool StatementFailed() const { return m_statementFailed; }
    CodeRange LastSelection() const { return m_lastSelection; }
    // The current runner; empty between runs.
    std::shared_ptr<SQLStmtRunner> xx() const { return m_xx; }
    // A new runner in xx whose events reach this window (replacing the one before).
    std::shared_ptr<SQLStmtRunner> startRunner();
    // The Statement menu's generators and hand-offs.
    frmDocumentStatementCommands *statementCommands() const { return m_statementCommands; }
    // The window's splitter, made at its first use.
    SQLPrs1 &splitter();

    // --- controls
    CodeEditor *editor() const { return m_rtfTexT; }
    // The File, Edit, print and member commands of this window.
    EditorFileCommands *fileCommands() const { return m_files; }
    omb::FlexGrid *historyGrid() const { return m_fgHist; }
    frmDocumentHistory &history() { return m_history; }
    frmDocumentStatusBar *statusBarControl() const { return m_stBar; }
    QString panelText(int index) const;
    QToolBar *toolBar() const { return m_tbToolBar; }
    // A toolbar button by its key ("New", "Execute", ...); null for none.
    QAction *toolbarButton(const QString &key) const;
    // What a toolbar key does; a button without an action is disabled.
    void setToolbarAction(const QString &key, std::function<void()> action);
    // A menu item by its object name ("mnuFileSave", "mnuStatementExecute", ...).
    QAction *menuAction(const QString &objectName) const;
    QMenu *fileMenu() const { return m_mnuFile; }
    QMenu *editMenu() const { return m_mnuEdit; }
    QMenu *statementMenu() const { return m_mnuStatement; }

    QList<QMenu *> menus() const override;

    // Seconds with thousands separators and three decimals, as the batch rows show them.
    static QString ElapsedText(double seconds);

    // The F4 quick pick: inserts the picked text at the caret.
    void QuickPick();
    // The editor's colours read the script as the statement commands do, by
    // the connected server's rules and its reading of '...' literals now;
    // called when the connection changes and after runs (a run may set it).
    void refreshReading();
    // Sends the host's start-debug or end-debug command; errors are ignored.
    void SetHostDebug(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildMenus();
    void buildFileMenu();
    void buildEditMenu();
    void buildToolsMenu();
    void buildStatementMenu();
    void refreshCommandAvailability();
    void dispatchToolbar(const QString &key);
    void Form_Load();
    void onSelectionChanged(const CodeRange &range);
    void onKeyDown(int keyCode, Qt::KeyboardModifiers modifiers);
    void readSelection();
    void resetPanels();
    // A new runner in xx, with this window as its caller and its events connected here.
    void newRunner();
    void dropRunner();
    void runBatch();
    void runInBatch(const LexemePtr &statement);
    // A "Note" row for each: what the editor passed over before the statement it runs.
    void addNotes(const QStringList &notes);
    // Before a batch's statement k on PostgreSQL: false when the server reads
    // strings otherwise than the script said it would there and the rest of
    // the script, read anew, may not be sent (the batch has stopped, saying why).
    bool readAsTheServerReads(const ScriptStatements &script, ScriptStatements::Batch &batch, qsizetype k);
    // The frame's workspace this window is a child of; null when it stands alone.
    QMdiArea *workspace() const;
    void addColouredRow(const QString &action, const QString &text, quint32 back);

    // Runner events.
    void xx_StatementHasParms(qint32 Nparms);
    void XX_StatementPrep();
    void XX_ParametersRefresh();
    void XX_StatementExecute();
    void XX_OpenComplete();
    void XX_FirstFetchComplete();
    void XX_RunComplete();
    void xx_StatementError(
        const QString &Operation, const QString &Description, const QString &SQLState, const QVariant &NativeError);
    void xx_RunCanceled();
    void xx_HandedOff();

    QToolBar *m_tbToolBar;
    QSplitter *m_ElasticOne1;
    CodeEditor *m_rtfTexT;
    EditorFileCommands *m_files = nullptr;
    omb::FlexGrid *m_fgHist;
    frmDocumentStatusBar *m_stBar;
    frmDocumentHistory m_history;
    BatchPainting m_painting;
    EditorAssistHandlers *m_assistHandlers = nullptr;
    frmDocumentStatementCommands *m_statementCommands = nullptr;

    QList<QMenu *> m_menus;
    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuEdit = nullptr;
    QMenu *m_mnuTools = nullptr;
    QMenu *m_mnuStatement = nullptr;
    QHash<QString, QAction *> m_toolbarButtons;
    QHash<QString, std::function<void()>> m_toolbarActions;
    // The keys that run a shared command, with their command.
    QHash<QString, CommandId> m_toolbarCommands;

    std::shared_ptr<SQLStmtRunner> m_xx;
    bool m_batchRunning = false;
    bool m_batchPaused = false;
    bool m_statementFailed = false;
    // Set when the window closes while a batch yields, so the batch stops.
    bool m_closing = false;
    CodeRange m_lastSelection;
    std::unique_ptr<SQLPrs1> m_SQLPrs1;
    // The reading the editor's colours follow.
    std::shared_ptr<const class ScriptReading> m_reading;
    QString m_fileName;
};
