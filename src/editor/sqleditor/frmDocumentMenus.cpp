// The SQL editor's toolbar and menus.
#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "MenuKeys.h"
#include "SharedMenus.h"
#include "StatementDiagram.h"
#include "ToolbarIcons.h"
#include "frmDocument.h"
#include "frmDocumentStatusBar.h"
#include <ombRuntime/Commands.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

// In their order on the bar.
const ToolbarIcons::Key Buttons[] = {
    { "New", "New Editor", false },
    { "Open", "Open SQL Script", false },
    { "Save", "Save SQL Script", false },
    { "Print", "Print", true },
    { "Cut", "Cut", true },
    { "Copy", "Copy", false },
    { "Paste", "Paste", false },
    { "Find", "Find Text", true },
    { "Undo", "Undo", true },
    { "Redo", "Redo last edit", false },
    { "RecordMacro", "Record Macro", true },
    { "FormulaHelper", "Formula Helper", true },
    { "Execute", "Execute SQL Statement", true },
    { "AS400Debug", "Toggle AS/400 Debug Mode", true },
    { "JobLogViewer", "Job Log Viewer", false },
    { "Catalogue", "Database Explorer", true },
    { "QueryWizard", "Query Wizard", false },
};

// The keys that run a shared command; each is enabled exactly while its command is available.
const struct
{
    const char *key;
    CommandId command;
} CommandKeys[] = {
    { "New", CommandId::NewSqlEditor },
    { "FormulaHelper", CommandId::ShowFormulaHelper },
    { "JobLogViewer", CommandId::ShowJobLogViewer },
    { "Catalogue", CommandId::ShowDatabaseExplorer },
    { "QueryWizard", CommandId::StartQueryWizard },
};

// An item whose command another part of the editor supplies; it stays disabled until then.
QAction *addPending(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {})
{
    QAction *a = SharedMenus::addItem(menu, name, caption, shortcut);
    a->setEnabled(false);
    return a;
}

} // namespace

void frmDocument::buildToolBar()
{
    for (const ToolbarIcons::Key &b : Buttons) {
        QAction *a = ToolbarIcons::addKey(m_tbToolBar, b);
        const QString key = a->objectName();
        m_toolbarButtons.insert(key, a);
        if (key == QLatin1String("AS400Debug")) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, [this](bool pressed) { SetHostDebug(pressed); });
        } else {
            connect(a, &QAction::triggered, this, [this, key] { dispatchToolbar(key); });
        }
    }
    toolbarButton(QStringLiteral("Execute"))->setStatusTip(QStringLiteral("Execute the current statement"));

    m_toolbarActions.insert(QStringLiteral("Execute"), [this] { ExecuteCurrentStatement(); });
    for (const auto &c : CommandKeys) {
        const CommandId command = c.command;
        const QString key = QString::fromLatin1(c.key);
        m_toolbarActions.insert(key, [command] { Commands::run(command); });
        m_toolbarCommands.insert(key, command);
    }
    connect(&Commands::instance(), &Commands::availabilityChanged, this, [this](CommandId command, bool available) {
        for (auto it = m_toolbarCommands.cbegin(); it != m_toolbarCommands.cend(); ++it) {
            if (it.value() == command)
                toolbarButton(it.key())->setEnabled(available);
        }
    });
}

void frmDocument::buildMenus()
{
    buildFileMenu();
    buildEditMenu();
    buildToolsMenu();
    buildStatementMenu();
    m_menus = { m_mnuFile, m_mnuEdit, m_mnuTools, m_mnuStatement,
        SharedMenus::buildEnvironmentMenu(this, SharedMenus::WindowKind::SqlEditor),
        SharedMenus::buildWindowMenu(this, SharedMenus::WindowKind::SqlEditor),
        SharedMenus::buildHelpMenu(this, SharedMenus::WindowKind::SqlEditor) };
    MenuKeys::install(this, m_menus);
}

void frmDocument::buildFileMenu()
{
    m_mnuFile = new QMenu(tr("&File"), this);
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    SharedMenus::addCommandItem(
        m_mnuFile, "mnuFileNew", tr("&New"), CommandId::NewSqlEditor, QKeySequence(Qt::CTRL | Qt::Key_N));
    addPending(m_mnuFile, "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    addPending(m_mnuFile, "mnuFileClose", tr("&Close"));
    m_mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    addPending(m_mnuFile, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    addPending(m_mnuFile, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    addPending(m_mnuFile, "mnuFileSaveToMember", tr("Save to &Member"), QKeySequence(Qt::CTRL | Qt::Key_M));
    m_mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar2"));
    addPending(m_mnuFile, "mnuFilePageSetup", tr("Page Set&up..."));
    addPending(m_mnuFile, "mnuFilePrint", tr("&Print..."));
    m_mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileBar3"));
    // The template of the recent-file items, hidden until the list has an entry.
    QAction *mru = addPending(m_mnuFile, "mnuMRU", QString());
    mru->setVisible(false);
    QAction *bar4 = m_mnuFile->addSeparator();
    bar4->setObjectName(QStringLiteral("mnuFileBar4"));
    bar4->setVisible(false);
    SharedMenus::addCommandItem(m_mnuFile, "mnuFileExit", tr("E&xit Program"), CommandId::ShutdownProgram);
}

void frmDocument::buildEditMenu()
{
    m_mnuEdit = new QMenu(tr("&Edit"), this);
    m_mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    addPending(m_mnuEdit, "mnuEditCut", tr("Cu&t"));
    addPending(m_mnuEdit, "mnuEditCopy", tr("&Copy"));
    addPending(m_mnuEdit, "mnuEditPaste", tr("&Paste"));
    addPending(m_mnuEdit, "mnuEditFind", tr("&Find"));
    addPending(m_mnuEdit, "mnuEditReplace", tr("R&eplace"));
    m_mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar0"));
    addPending(m_mnuEdit, "mnuEditUndo", tr("&Undo"));
    addPending(m_mnuEdit, "mnuEditRedo", tr("&Redo"));
    m_mnuEdit->addSeparator()->setObjectName(QStringLiteral("mnuEditSep3"));
    addPending(m_mnuEdit, "mnuEditRecordMacro", tr("Record &Macro"));
}

void frmDocument::buildToolsMenu()
{
    m_mnuTools = SharedMenus::buildToolsMenu(this, SharedMenus::WindowKind::SqlEditor);
    // The editor's own Tools items stand before "&Options".
    QAction *options = nullptr;
    for (QAction *a : m_mnuTools->actions()) {
        if (a->objectName() == QLatin1String("mnuToolsOptions"))
            options = a;
    }
    auto insert = [this, options](const char *name, const QString &caption) {
        auto *a = new QAction(caption, m_mnuTools);
        a->setObjectName(QString::fromLatin1(name));
        m_mnuTools->insertAction(options, a);
        return a;
    };
    SharedMenus::bindCommand(insert("mnuToolsSourceRetriever", tr("Source Retriever")), CommandId::ShowSourceRetriever);
    SharedMenus::bindCommand(
        insert("mnuToolsOverrideDbf", tr("&Override Database File")), CommandId::ShowOverrideDatabaseFile);
    SharedMenus::bindCommand(insert("mnuToolsQuickPickSetup", tr("Setup QuickPick")), CommandId::ShowQuickPickSetup);
}

void frmDocument::buildStatementMenu()
{
    m_mnuStatement = new QMenu(tr("&Statement"), this);
    m_mnuStatement->setObjectName(QStringLiteral("mnuStatement"));
    QAction *output
        = SharedMenus::addItem(m_mnuStatement, "mnuStatementOutput", tr("&Send Statement Output to Data Window"));
    // Every run shows its rows in a result window; the mark is the user's note and governs nothing.
    output->setCheckable(true);
    output->setChecked(true);
    m_mnuStatement->addSeparator()->setObjectName(QStringLiteral("mnuStatementBar0"));
    QAction *exec
        = SharedMenus::addItem(m_mnuStatement, "mnuStatementExecute", tr("&Execute Current"), QKeySequence(Qt::Key_F5));
    connect(exec, &QAction::triggered, this, [this] { ExecuteCurrentStatement(); });
    QAction *all = SharedMenus::addItem(m_mnuStatement, "mnuStatementExecuteAll", tr("Execute &All From Cursor Pos"));
    connect(all, &QAction::triggered, this, [this] { ExecuteAllFromPos(); });
    QAction *diagram = SharedMenus::addItem(m_mnuStatement, "mnuStatementDiagramCurrent", tr("&Diagram Current"));
    diagram->setEnabled(StatementDiagram::available());
    connect(m_mnuStatement, &QMenu::aboutToShow, diagram,
        [diagram] { diagram->setEnabled(StatementDiagram::available()); });
    connect(diagram, &QAction::triggered, this, [this] {
        const auto say = [this](const QString &text) {
            m_stBar->setPanelText(3, text);
            m_stBar->repaintNow();
        };
        say(QStringLiteral("Grabbing Statement..."));
        const QString stmt = GetSqlStmt();
        if (stmt.isEmpty()) {
            ErrDisplay::ErrDisp(QStringLiteral("No Statement"),
                QStringLiteral("Please ensure that your cursor is in a valid SQL statement to execute this function"),
                QString(), QString());
            return;
        }
        const auto failure = StatementDiagram::draw(stmt, say);
        m_rtfTexT->setMarkedLine(-1);
        if (failure)
            ErrDisplay::ErrDisp(failure->operation, failure->description, QString(), QString());
        else
            m_stBar->setPanelText(3, QString());
    });
    m_mnuStatement->addSeparator()->setObjectName(QStringLiteral("mnuStatementBar1"));
    QAction *clear = SharedMenus::addItem(m_mnuStatement, "mnuStatementClearLog", tr("&Clear Log Window"));
    connect(clear, &QAction::triggered, this, [this] { ClearLog(); });
    m_mnuStatement->addSeparator()->setObjectName(QStringLiteral("mnuStatementBar2"));
    QMenu *exportMenu = m_mnuStatement->addMenu(tr("E&xport Current"));
    exportMenu->setObjectName(QStringLiteral("mnuExport"));
    exportMenu->menuAction()->setObjectName(QStringLiteral("mnuExport"));
    addPending(exportMenu, "mnuStatmentExportXML", tr("&Output XML Recordset"));
    addPending(exportMenu, "mnuStatementExportWizard", tr("&Wizard"));
    // Bound by the statement commands (frmDocumentStatementCommands).
    addPending(m_mnuStatement, "mnuStatementCreateASP", tr("&Create Active Server Page"));
    addPending(m_mnuStatement, "mnuStatementCreateADO", tr("&Create ADO Parameter Declaration"));
    addPending(m_mnuStatement, "mnuStatementCreateReport", tr("&Create Report"));
    addPending(m_mnuStatement, "mnuStatement3DCreate", tr("Create 3D Spreadsheet"));
    addPending(m_mnuStatement, "mnuStatementClass", tr("Make .Net Class for Statement"));
    addPending(m_mnuStatement, "mnuStatementWrapVB", tr("Break Statement for VB"));
}

void frmDocument::refreshCommandAvailability()
{
    Commands::refresh();
    for (QMenu *m : std::as_const(m_menus))
        SharedMenus::refreshAvailability(m);
    for (auto it = m_toolbarButtons.cbegin(); it != m_toolbarButtons.cend(); ++it) {
        const QString &key = it.key();
        bool on = m_toolbarActions.contains(key) || key == QLatin1String("AS400Debug");
        if (const auto command = m_toolbarCommands.constFind(key); command != m_toolbarCommands.cend())
            on = Commands::available(command.value());
        it.value()->setEnabled(on);
    }
}
