/*
 * The SQL editor window. The constructor lays out the toolbar, a splitter holding the editor and
 * the history grid, and the status bar, then Form_Load resets the run state and ties the editor's
 * colours to session changes. Single runs and batches scan the editor text with ScriptStatements
 * under the server's current reading. Each statement then goes to a fresh SQLStmtRunner, whose
 * signals fill status-bar panels and history rows. m_xx holds only the current runner, and
 * dropRunner disconnects it so its late events go nowhere. A batch runs inside runBatch, yielding
 * to the event loop between statements, and stops on failure, bind parameters, window close or an
 * unreadable rest.
 */
#include "frmDocument.h"

#include "EditorFileCommands.h"

#include "CodeEditor.h"
#include "DatabaseConnection.h"
#include "EditorAssistHandlers.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "IQuickPick.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "ScriptReading.h"
#include "ServerReading.h"
#include "SharedMenus.h"
#include "UnitOfWork.h"
#include "frmDocumentStatementCommands.h"
#include "frmDocumentStatusBar.h"
#include "frmMain.h"
#include <ombRuntime/ClText.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Ombrix40MainMod;

namespace {

// Height of one text line and the fixed parts of the quick-pick position, in twips.
constexpr int QuickPickLineTwips = 250;
// Fixed offsets in twips; QuickPick converts every pixel value to twips before adding these.
constexpr int QuickPickTopExtra = 270;
constexpr int QuickPickLeftExtra = 1845;

} // namespace

// Members are initialised in declaration order, which this list follows. The editor and the grid
// become children of the splitter, and m_history and m_painting are built on the grid after it
// exists.
frmDocument::frmDocument(QWidget *parent)
    : QWidget(parent)
    , m_tbToolBar(new QToolBar(this))
    , m_ElasticOne1(new QSplitter(Qt::Vertical, this))
    , m_rtfTexT(new CodeEditor(m_ElasticOne1))
    , m_fgHist(new omb::FlexGrid(m_ElasticOne1))
    , m_stBar(new frmDocumentStatusBar(this))
    , m_history(m_fgHist)
    , m_painting(this, m_fgHist, m_history)
{
    setObjectName(QStringLiteral("frmDocument"));
    m_tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_ElasticOne1->setObjectName(QStringLiteral("ElasticOne1"));
    m_rtfTexT->setObjectName(QStringLiteral("rtfTexT"));
    m_fgHist->setObjectName(QStringLiteral("fgHist"));
    m_stBar->setObjectName(QStringLiteral("StBar"));
    setWindowTitle(QStringLiteral("SQL Editor"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tbToolBar);
    layout->addWidget(m_ElasticOne1, 1);
    layout->addWidget(m_stBar);
    m_ElasticOne1->setChildrenCollapsible(false);
    // The design gives the editor 2160 and the history 855 twips of the panel.
    m_ElasticOne1->setStretchFactor(0, 2160);
    m_ElasticOne1->setStretchFactor(1, 855);
    // Initial sizes in the same 2160:855 ratio as the stretch factors.
    m_ElasticOne1->setSizes({ 2160, 855 });
    // The design size in twips at the screen's logical DPI: 8220 twips at 96 dpi is 8220 / 1440 *
    // 96 = 548 pixels.
    const int w = omb::twipsToPixels(8220, logicalDpiX());
    const int h = omb::twipsToPixels(4125, logicalDpiY());
    resize(w, h);

    buildToolBar();
    buildMenus();
    m_statementCommands = new frmDocumentStatementCommands(*this);

    // The window passes its focus on to the editor.
    setFocusProxy(m_rtfTexT);
    connect(m_rtfTexT, &CodeEditor::selectionRangeChanged, this, &frmDocument::onSelectionChanged);
    connect(m_rtfTexT, &CodeEditor::keyDown, this, &frmDocument::onKeyDown);

    // Form_Load runs while m_files is still null; the file commands are created only after it.
    Form_Load();

    // File, print and member commands, shared with the code window.
    m_files = new EditorFileCommands(m_rtfTexT, this, EditorFileCommands::SqlEditor,
        { [this] { return FileName(); }, [this](const QString &p) { setFileName(p); },
            [this](const QString &p) { OpenFile(p); } });
    m_files->attachMenus(m_mnuFile, m_mnuEdit);
    // Each shared toolbar key goes through setToolbarAction, which also refreshes which buttons
    // are enabled.
    for (const QString &key : m_files->toolbarKeys())
        setToolbarAction(key, m_files->toolbarAction(key));
}

frmDocument::~frmDocument()
{
    // A runner still waiting for its parameters must not report to a dead window.
    dropRunner();
}

void frmDocument::Form_Load()
{
    // Panels 1 and 2 hold the caret's 1-based line and column; panels 4 to 8 hold the run figures,
    // zeroed here.
    m_batchRunning = false;
    m_batchPaused = false;
    m_statementFailed = false;
    m_history.reset();
    setFileName(QString());
    m_stBar->setPanelText(1, QStringLiteral("1"));
    m_stBar->setPanelText(2, QStringLiteral("1"));
    for (int i = 4; i <= 8; ++i)
        m_stBar->setPanelText(i, QStringLiteral("0.000"));

    EditorAssistHandlers::chooseLanguage(m_rtfTexT, EditorAssist);
    m_assistHandlers = new EditorAssistHandlers(m_rtfTexT, EditorAssist, this);
    // Text dropped on the editor is inserted as text.
    m_assistHandlers->setDropAction(EditorAssistHandlers::DropInsertsText);

    m_rtfTexT->setCaretLineVisible(true);
    m_rtfTexT->setCaretLineBackgroundColor(QColor(245, 245, 255));
    m_rtfTexT->setIndentationGuides(true);
    m_rtfTexT->setTabWidth(2);
    m_rtfTexT->setWrapMode(QsciScintilla::WrapNone);
    m_stBar->setInsertMode(!m_rtfTexT->overwriteMode());
    // Sets the reading once now; the three session signals below redo it on each connection,
    // server or mode change.
    refreshReading();
    const Session *session = &Session::instance();
    connect(session, &Session::connectionChanged, this, &frmDocument::refreshReading);
    connect(session, &Session::serverChanged, this, &frmDocument::refreshReading);
    connect(session, &Session::modeChanged, this, &frmDocument::refreshReading);
}

void frmDocument::refreshReading()
{
    const SqlDialect dialect = ServerReading::dialect();
    // Escapes matter only on PostgreSQL. Other dialects compare with default escapes, so a
    // driver's escape setting never forces a new reading for them.
    const StringEscapes escapes = dialect == SqlDialect::PostgreSQL ? ServerReading::escapes() : StringEscapes();
    // The same dialect and escapes keep the current reader, so the editor is not handed a new one
    // for nothing.
    if (m_reading && m_reading->dialect() == dialect && m_reading->escapes().now == escapes.now
        && m_reading->escapes().atReset == escapes.atReset)
        return;
    m_reading = std::make_shared<ScriptReading>(dialect, escapes);
    m_rtfTexT->setTextReader(m_reading);
}

// ---- window ---------------------------------------------------------------

frmDocument *frmDocument::NewSqlEditor()
{
    auto *w = new frmDocument;
    // Inside the main frame the MDI subwindow holds the editor; standing alone, the window deletes
    // itself when closed.
    if (MainFrame) {
        QMdiSubWindow *sub = MainFrame->addChild(w);
        sub->show();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    w->m_rtfTexT->setFocus();
    return w;
}

void frmDocument::registerWindow(QObject *owner)
{
    Commands::registerHandler(
        CommandId::NewSqlEditor, [] { NewSqlEditor(); }, owner);
    // Each module that asks Windows for an ISqlEditor gets a new, shown editor.
    Windows::registerFactory<ISqlEditor>([]() -> ISqlEditor * { return NewSqlEditor(); }, owner);
}

void frmDocument::setScript(const QString &text)
{
    m_rtfTexT->setText(text);
}

void frmDocument::Unload()
{
    // As an MDI child, closing the subwindow closes the frame together with the editor.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmDocument::setFileName(const QString &path)
{
    m_fileName = path;
    const QString caption = path.isEmpty() ? QStringLiteral("Unnamed Document...") : path;
    setWindowTitle(caption);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(caption);
}

bool frmDocument::OpenFile(const QString &path)
{
    QString error;
    if (!EditorFileCommands::openScript(m_rtfTexT, path, &error)) {
        // openScript may fail with an empty error; then nothing is shown, but the method still
        // returns false.
        if (!error.isEmpty())
            showMessage(error);
        return false;
    }
    setFileName(path);
    if (RecentFiles)
        RecentFiles->AddMRUItem(path);
    // Brings the window forward in the MDI area, or raises it on its own when it has no frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        raise();
    }
    // m_files is null until the constructor has built it.
    if (m_files)
        m_files->RefreshMruMenu();
    return true;
}

void frmDocument::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Row heights depend on the grid's width, so they are refitted on every resize.
    m_history.fitRowHeights();
}

void frmDocument::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshCommandAvailability();
}

void frmDocument::closeEvent(QCloseEvent *event)
{
    // A batch that yields while the window closes stops after its statement.
    m_closing = true;
    QWidget::closeEvent(event);
}

QString frmDocument::panelText(int index) const
{
    return m_stBar->panelText(index);
}

void frmDocument::onSelectionChanged(const CodeRange &range)
{
    CodeRange r = range;
    if (CodeRange::before(r.endLine, r.endColumn, r.startLine, r.startColumn)) {
        std::swap(r.startLine, r.endLine);
        std::swap(r.startColumn, r.endColumn);
    }
    m_lastSelection = r;
    // Editor lines and columns are 0-based; the panels show them 1-based.
    m_stBar->setPanelText(1, QString::number(r.startLine + 1));
    m_stBar->setPanelText(2, QString::number(r.startColumn + 1));
    m_stBar->setInsertMode(!m_rtfTexT->overwriteMode());
}

void frmDocument::readSelection()
{
    // Reads the editor's range directly instead of waiting for a selection signal, then orders it
    // as onSelectionChanged does.
    CodeRange r = m_rtfTexT->selectionRange();
    if (CodeRange::before(r.endLine, r.endColumn, r.startLine, r.startColumn)) {
        std::swap(r.startLine, r.endLine);
        std::swap(r.startColumn, r.endColumn);
    }
    m_lastSelection = r;
}

void frmDocument::onKeyDown(int keyCode, Qt::KeyboardModifiers modifiers)
{
    // F4 alone: Ctrl+F4 closes the window, and no other chord picks tables.
    const Qt::KeyboardModifiers chord = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (keyCode == CodeEditor::KeyF4 && !(modifiers & chord))
        QuickPick();
    // The Insert key toggles overtype after this notification.
    if (keyCode == 45)
        m_stBar->setInsertMode(m_rtfTexT->overwriteMode());
}

void frmDocument::QuickPick()
{
    // With no tables chosen there is nothing to pick; the user is told and the keys go back to the
    // editor.
    if (Session::instance().recall().QuickPickTables.isEmpty()) {
        UserPrompt::current().ask({ .text = QStringLiteral("You have not selected any tables for quick pick!"),
            .title = QStringLiteral("Information") });
        m_rtfTexT->setFocus();
        return;
    }
    readSelection();
    const int line = m_lastSelection.startLine;
    const int column = m_lastSelection.startColumn;

    const double dpiY = logicalDpiY();
    const double dpiX = logicalDpiX();
    // The popup position is taken from the MDI subwindow when there is one, else from this window.
    const QWidget *win = parentWidget() && qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    const QPoint editorPos = m_rtfTexT->mapTo(this, QPoint(0, 0));
    const int firstVisible = m_rtfTexT->firstVisibleLine();
    const int top
        = int(std::lround(omb::pixelsToTwips(editorPos.y(), dpiY) + double(line - firstVisible + 1) * QuickPickLineTwips
            + omb::pixelsToTwips(win->y(), dpiY) + QuickPickTopExtra));
    const int left = int(
        std::lround(omb::pixelsToTwips(editorPos.x(), dpiX) + QuickPickLeftExtra + omb::pixelsToTwips(win->x(), dpiX)));

    IQuickPick *popup = Windows::create<IQuickPick>();
    if (!popup)
        return;
    // The window may be destroyed while Pick waits, so nothing is touched afterwards unless the
    // pointer is still alive.
    QPointer<frmDocument> self(this);
    const QString picked = popup->Pick(this, top, left);
    if (!self || picked.isEmpty())
        return;
    m_rtfTexT->insertTextAt(line, column, picked);
    // The caret lands just after the inserted text on the same line.
    m_rtfTexT->setCaret(line, column + int(picked.size()));
    activateWindow();
    m_rtfTexT->setFocus();
}

void frmDocument::SetHostDebug(bool on)
{
    QString command = on ? QStringLiteral("strdbg updprod(*yes)") : QStringLiteral("enddbg");
    const Session &session = Session::instance();
    // The command is wrapped by MakeQcmdexcCall with the session's catalog separator, then run on
    // the main connection if there is one.
    const QString call = MakeQcmdexcCall(command, session.CatalogSeparator());
    try {
        if (const AdoConnectionPtr main = session.MainConnection())
            main->Execute(call);
    } catch (const std::exception &) {
        // The debug switch reports nothing, as a closed connection shows elsewhere.
    }
}

void frmDocument::dispatchToolbar(const QString &key)
{
    const auto it = m_toolbarActions.constFind(key);
    // Unknown keys and keys bound to an empty function do nothing.
    if (it == m_toolbarActions.constEnd() || !*it)
        return;
    try {
        (*it)();
    } catch (const std::exception &) {
        // A button's failure is not reported; the command shows its own errors.
    }
}

void frmDocument::setToolbarAction(const QString &key, std::function<void()> action)
{
    // A key bound a second time replaces its earlier action.
    m_toolbarActions.insert(key, std::move(action));
    refreshCommandAvailability();
}

QAction *frmDocument::toolbarButton(const QString &key) const
{
    return m_toolbarButtons.value(key);
}

QAction *frmDocument::menuAction(const QString &objectName) const
{
    return SharedMenus::findItem(m_menus, objectName);
}

QList<QMenu *> frmDocument::menus() const
{
    // menus() is const for the interface but refreshes the enabled states first, hence the
    // const_cast.
    const_cast<frmDocument *>(this)->refreshCommandAvailability();
    return m_menus;
}

// ---- statements -----------------------------------------------------------

SQLPrs1 &frmDocument::splitter()
{
    // Built on first use and kept for the window's life, shared by single runs and batches.
    if (!m_SQLPrs1)
        m_SQLPrs1 = std::make_unique<SQLPrs1>();
    return *m_SQLPrs1;
}

ScriptStatements::Pick frmDocument::pickStatement()
{
    readSelection();
    // One scan answers both whether the text is one statement and which statement the cursor is in.
    const ScriptStatements script(splitter(), m_rtfTexT->text(), ServerReading::dialect(), ServerReading::escapes());
    // at() takes a 1-based line, so the 0-based selection line is shifted by one.
    ScriptStatements::Pick p = script.at(m_lastSelection.startLine + 1);
    if (!p.ok())
        ErrDisplay::ErrDisp(p.errOperation, p.errDescription, QString(), QString());
    return p;
}

QString frmDocument::GetSqlStmt()
{
    const ScriptStatements::Pick p = pickStatement();
    // Marking a line clears the previous mark.
    if (p.markLine >= 0)
        m_rtfTexT->setMarkedLine(p.markLine);
    return p.sql;
}

void frmDocument::resetPanels()
{
    m_stBar->setPanelText(3, QStringLiteral("Begin Processing..."));
    m_stBar->setPanelText(4, QStringLiteral("0.000"));
    m_stBar->setPanelText(5, QStringLiteral("0.000"));
    m_stBar->setPanelText(6, QStringLiteral("N/A"));
    m_stBar->setPanelText(7, QStringLiteral("0.000"));
    m_stBar->setPanelText(8, QStringLiteral("0.000"));
    m_stBar->repaintNow();
}

void frmDocument::newRunner()
{
    dropRunner();
    m_xx = SQLStmtRunner::create();
    m_xx->Caller = this;
    SQLStmtRunner *r = m_xx.get();
    connect(r, &SQLStmtRunner::StatementHasParms, this, &frmDocument::xx_StatementHasParms);
    connect(r, &SQLStmtRunner::StatementPrep, this, &frmDocument::XX_StatementPrep);
    connect(r, &SQLStmtRunner::ParametersRefresh, this, &frmDocument::XX_ParametersRefresh);
    connect(r, &SQLStmtRunner::StatementExecute, this, &frmDocument::XX_StatementExecute);
    connect(r, &SQLStmtRunner::OpenComplete, this, &frmDocument::XX_OpenComplete);
    connect(r, &SQLStmtRunner::FirstFetchComplete, this, &frmDocument::XX_FirstFetchComplete);
    connect(r, &SQLStmtRunner::RunComplete, this, &frmDocument::XX_RunComplete);
    connect(r, &SQLStmtRunner::StatementError, this, &frmDocument::xx_StatementError);
    // A statement's warnings go to the history as its errors do, the run going on.
    connect(r, &SQLStmtRunner::StatementWarning, this,
        [this](const QString &operation, const QString &description, const QString &sqlState, const QVariant &native) {
            const int row = m_history.addRow(QStringLiteral("Warning"),
                sqlState.isEmpty() ? description : sqlState + QStringLiteral(": ") + description);
            m_history.colourRow(row, 65535, 0);
            m_fgHist->setRowData(row,
                QVariantMap { { QStringLiteral("Operation"), operation }, { QStringLiteral("SQLState"), sqlState },
                    { QStringLiteral("NativeError"), native } });
            m_history.fitRowHeights();
            m_history.showLastRow();
        });
    connect(r, &SQLStmtRunner::RunCanceled, this, &frmDocument::xx_RunCanceled);
    connect(r, &SQLStmtRunner::HandedOff, this, &frmDocument::xx_HandedOff);
}

std::shared_ptr<SQLStmtRunner> frmDocument::startRunner()
{
    newRunner();
    return m_xx;
}

void frmDocument::dropRunner()
{
    if (!m_xx)
        return;
    // The runner may live on in its result window or parameter dialog; its
    // further events belong to nobody here.
    disconnect(m_xx.get(), nullptr, this, nullptr);
    m_xx->Caller = nullptr;
    m_xx.reset();
}

void frmDocument::addNotes(const QStringList &notes)
{
    for (const QString &note : notes)
        m_history.addRow(QStringLiteral("Note"), note);
}

void frmDocument::ExecuteCurrentStatement()
{
    const ScriptStatements::Pick p = pickStatement();
    if (p.markLine >= 0)
        m_rtfTexT->setMarkedLine(p.markLine);
    const QString stmt = p.sql;
    // Nothing to run: pickStatement has already said why.
    if (stmt.isEmpty())
        return;
    resetPanels();
    // A new runner per run: its signals are wired here and the previous runner is cut off.
    newRunner();
    addNotes(p.notes);
    m_history.fitRowHeights();
    m_history.showLastRow();
    QPointer<frmDocument> self(this);
    // The local copy keeps the runner alive through RunStatement even when an event handler resets
    // m_xx, as XX_RunComplete and xx_StatementError both do.
    const std::shared_ptr<SQLStmtRunner> runner = m_xx;
    runner->RunStatement(stmt, Session::instance().MainConnection(), true);
    // The window may have closed during the run; members must not be touched then.
    if (!self)
        return;
    m_rtfTexT->setMarkedLine(-1);
    // The statement may have changed how the server reads strings, so the colours are read again.
    refreshReading();
}

void frmDocument::ExecuteAllFromPos()
{
    // A second batch started while this one yields would interleave its
    // statements with these; the running batch keeps the window.
    if (m_batchRunning)
        return;
    QPointer<frmDocument> self(this);
    runBatch();
    // The batch may have set how the server reads strings.
    if (self)
        refreshReading();
}

void frmDocument::runBatch()
{
    // Clears the flags from any earlier run, including a close request, so only events from this
    // batch stop it.
    m_batchRunning = true;
    m_statementFailed = false;
    m_closing = false;

    readSelection();
    // The statements are fixed now: a rescan by another run cannot change them.
    const SqlDialect dialect = ServerReading::dialect();
    const ScriptStatements script(splitter(), m_rtfTexT->text(), dialect, ServerReading::escapes());
    // from() takes a 1-based line, like at(): statements from the cursor's line to the end.
    ScriptStatements::Batch batch = script.from(m_lastSelection.startLine + 1);
    if (!batch.ok()) {
        ErrDisplay::ErrDisp(batch.errOperation, batch.errDescription, QString(), QString());
        m_batchRunning = false;
        return;
    }

    // The windows open before the batch: a result it opens comes forward at its end.
    QList<QMdiSubWindow *> openBefore;
    // Outside an MDI area the list stays empty and no result window is brought forward at the end.
    if (QMdiArea *area = workspace())
        openBefore = area->subWindowList();

    QElapsedTimer clock;
    clock.start();
    m_painting.begin();
    addColouredRow(QStringLiteral("Start Batch"), QStringLiteral(" "), frmDocumentHistory::Blue);
    QPointer<frmDocument> self(this);
    for (qsizetype k = 0; k < batch.statements.size(); ++k) {
        // On failure, readAsTheServerReads has already ended painting, cleared m_batchRunning and
        // shown the error.
        if (dialect == SqlDialect::PostgreSQL && !readAsTheServerReads(script, batch, k))
            return;
        runInBatch(batch.statements.at(k));
        if (!self)
            return;
        // Set by xx_StatementError during RunStatement; the batch stops at the failed statement.
        if (m_statementFailed) {
            m_statementFailed = false;
            m_batchRunning = false;
            m_painting.end();
            m_history.showLastRow();
            return;
        }
        // Set by xx_StatementHasParms: a statement waiting for bind parameters ends the batch,
        // leaving its dialog to carry on.
        if (m_batchPaused) {
            m_painting.end();
            m_batchPaused = false;
            m_batchRunning = false;
            addColouredRow(QStringLiteral("Script Paused..."),
                QStringLiteral("Statement Requires Bind Parameters, Executeion stopped.")
                    + ElapsedText(double(clock.nsecsElapsed()) / 1e9) + QStringLiteral(" seconds elapsed time"),
                frmDocumentHistory::Blue);
            m_history.showLastRow();
            m_rtfTexT->setFocus();
            return;
        }
        // Let the window breathe between statements, whatever the runner did.
        QCoreApplication::processEvents();
        if (!self)
            return;
        // closeEvent set this while the event loop ran above.
        if (m_closing) {
            m_batchRunning = false;
            m_painting.end();
            return;
        }
        // Repaints the history only when BatchPainting says one is due, not after every statement.
        m_painting.paintIfDue();
    }
    m_painting.end();
    addColouredRow(QStringLiteral("End Batch"),
        ElapsedText(double(clock.nsecsElapsed()) / 1e9) + QStringLiteral(" seconds elapsed time"),
        frmDocumentHistory::Blue);
    m_history.showLastRow();
    // The last result window the batch opened ends in front, as after a single
    // run; a batch that showed no result leaves the keys in the editor.
    QMdiSubWindow *lastResult = nullptr;
    if (QMdiArea *area = workspace()) {
        // Creation order makes the newest visible window opened during the batch the one kept.
        for (QMdiSubWindow *w : area->subWindowList(QMdiArea::CreationOrder))
            if (!openBefore.contains(w) && w->isVisible())
                lastResult = w;
    }
    if (lastResult)
        frmMain::bringForward(lastResult->widget());
    else
        m_rtfTexT->setFocus();
    m_batchRunning = false;
}

bool frmDocument::readAsTheServerReads(const ScriptStatements &script, ScriptStatements::Batch &batch, qsizetype k)
{
    ScriptStatements::Batch now = ServerReading::readAsTheServerReadsNow(script, batch, k);
    if (now.ok()) {
        // The reread batch replaces the old one, so statements after k are taken from it.
        batch = std::move(now);
        return true;
    }
    m_painting.end();
    m_batchRunning = false;
    ErrDisplay::ErrDisp(now.errOperation, now.errDescription, QString(), QString());
    m_history.showLastRow();
    return false;
}

QMdiArea *frmDocument::workspace() const
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    return sub ? sub->mdiArea() : nullptr;
}

void frmDocument::runInBatch(const LexemePtr &statement)
{
    // Lexeme lines are 1-based, the editor's 0-based.
    m_rtfTexT->setMarkedLine(statement->BodyStartLine - 1);
    m_rtfTexT->setCaret(statement->BodyStartLine - 1, 0);
    resetPanels();
    newRunner();
    QStringList notes;
    for (const LexErrPtr &note : statement->Notes)
        notes << note->Text;
    addNotes(notes);
    // The history shows at most the first 500 characters of the statement.
    m_history.addRow(QStringLiteral("Run Statement"), statement->Text.left(500));
    m_history.fitRowHeights();
    m_history.showLastRow();
    QPointer<frmDocument> self(this);
    const std::shared_ptr<SQLStmtRunner> runner = m_xx;
    runner->RunStatement(statement->Text, Session::instance().MainConnection(), true);
    if (!self)
        return;
    m_rtfTexT->setMarkedLine(-1);
}

void frmDocument::addColouredRow(const QString &action, const QString &text, quint32 back)
{
    const int row = m_history.addRow(action, text);
    m_history.colourRow(row, back, frmDocumentHistory::White);
}

QString frmDocument::ElapsedText(double seconds)
{
    return omb::vbFormat(QVariant(seconds), QStringLiteral("##,###.000"));
}

void frmDocument::ClearLog()
{
    m_history.reset();
}

// ---- runner events --------------------------------------------------------

void frmDocument::xx_StatementHasParms(qint32)
{
    // Only a batch pauses; a single run just lets the runner ask for its parameters.
    if (m_batchRunning)
        m_batchPaused = true;
}

void frmDocument::XX_StatementPrep()
{
    m_stBar->setPanelText(3, QStringLiteral("Begin Prepare!"));
    m_stBar->repaintNow();
}

void frmDocument::XX_ParametersRefresh()
{
    m_stBar->setPanelText(3, QStringLiteral("Parameters Refresh!"));
    m_stBar->repaintNow();
}

void frmDocument::XX_StatementExecute()
{
    m_stBar->setPanelText(3, QStringLiteral("Executing!"));
    // m_xx may already be null if the runner was dropped.
    if (m_xx)
        m_stBar->setPanelText(4, m_xx->TimeRefresh());
    m_stBar->repaintNow();
}

void frmDocument::XX_OpenComplete()
{
    m_stBar->setPanelText(3, QStringLiteral("Open Complete"));
    m_stBar->repaintNow();
    m_history.addRow(QStringLiteral("Open Complete"), m_xx ? m_xx->TimeExecute() : QString());
    m_history.showLastRow();
}

void frmDocument::XX_FirstFetchComplete()
{
    m_stBar->setPanelText(3, QStringLiteral("First Fetch Complete!"));
    m_stBar->repaintNow();
    // Only queries get a First Fetch row.
    if (m_xx && m_xx->StmtType == SQLStmtRunner::KindQuery) {
        m_history.addRow(QStringLiteral("First Fetch"), m_xx->TimeFetch());
        m_history.showLastRow();
    }
}

void frmDocument::XX_RunComplete()
{
    m_stBar->setPanelText(3, QStringLiteral("Ready!"));
    if (m_xx) {
        const SQLStmtRunner &r = *m_xx;
        // Each timing is formatted on every read, so read it once.
        const QString execute = r.TimeExecute();
        const QString total = r.TimeTotal();
        const QString refresh = r.TimeRefresh();
        QString count;
        QString rate;
        // Kinds up to KindQuery report fetched records and rows per second; the others report
        // affected rows and their rate.
        if (r.StmtType <= SQLStmtRunner::KindQuery) {
            count = r.RecordsText();
            rate = r.RPS();
        } else {
            count = QString::number(r.RecordsEffected);
            rate = r.EffectPerSecond();
        }
        m_stBar->setPanelText(5, execute);
        m_stBar->setPanelText(7, count);
        m_stBar->setPanelText(6, rate);
        m_stBar->setPanelText(8, total);
        m_history.addRow(QStringLiteral("Complete"),
            QStringLiteral("Records: ") + count + QStringLiteral(" RPS: ") + rate + QStringLiteral(" Total: ") + total
                + QStringLiteral("  (Prepare: ") + refresh + QStringLiteral(" Execute: ") + execute
                + QStringLiteral(")"));
    }
    m_stBar->repaintNow();
    // The runner is dropped only after its timings have been read.
    dropRunner();
    m_history.fitColumns();
    m_history.fitRowHeights();
    m_history.showLastRow();
}

void frmDocument::xx_StatementError(
    const QString &Operation, const QString &Description, const QString &SQLState, const QVariant &NativeError)
{
    m_stBar->setPanelText(3, QStringLiteral("Last Statement Error..."));
    m_stBar->repaintNow();
    // The statement text is taken before dropRunner clears m_xx.
    const QString statement = m_xx ? SQLStmtRunner::stripLeading(m_xx->StatementText()) : QString();
    dropRunner();
    // Read by runBatch after RunStatement returns, to stop the batch.
    m_statementFailed = true;
    // With autocommit off the server may have thrown the whole unit of work away with this failure.
    const QString lost
        = UnitOfWork::afterFailure(Session::instance().MainConnection(), Description, SQLState, statement);
    const int row = m_history.addRow(
        QStringLiteral("Error"), NativeError.toString() + QLatin1Char(' ') + UnitOfWork::withLoss(Description, lost));
    m_history.colourRow(row, frmDocumentHistory::Red, frmDocumentHistory::White);
    // The row shows the native error and the description; the step and the SQL
    // state stay with the row for whoever reads the log later.
    m_fgHist->setRowData(row,
        QVariantMap { { QStringLiteral("Operation"), Operation }, { QStringLiteral("SQLState"), SQLState },
            { QStringLiteral("NativeError"), NativeError } });
    m_history.fitRowHeights();
    m_history.showLastRow();
    m_rtfTexT->setFocus();
    QApplication::beep();
}

void frmDocument::noteResultError(const QString &operation, const QString &description)
{
    const int row = m_history.addRow(QStringLiteral("Error"), description);
    m_history.colourRow(row, frmDocumentHistory::Red, frmDocumentHistory::White);
    m_fgHist->setRowData(row, QVariantMap { { QStringLiteral("Operation"), operation } });
    // Columns and rows are refitted to the new text before the row is scrolled into view.
    m_history.fitColumns();
    m_history.fitRowHeights();
    m_history.showLastRow();
}

void frmDocument::xx_HandedOff()
{
    // The export wizard, the page wizard or the cross-tab setup carries on with
    // the result: this window's run is over, so its progress panel is idle again.
    m_stBar->setPanelText(3, QStringLiteral("Ready!"));
    // The runner stays in m_xx here; it is replaced at the next run.
    if (m_xx)
        m_stBar->setPanelText(5, m_xx->TimeExecute());
    m_stBar->repaintNow();
}

void frmDocument::xx_RunCanceled()
{
    // The user cancelled the parameter dialog: the run is over and nothing ran.
    m_stBar->setPanelText(3, QStringLiteral("Ready!"));
    m_stBar->repaintNow();
    // Dropped after the panel update, so the cancelled runner's later events never reach the
    // window.
    dropRunner();
}
