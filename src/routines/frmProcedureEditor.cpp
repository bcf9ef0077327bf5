/*
 * Runs the stored procedure editor: a tab widget holding the code editor and the routine lists
 * sits in a splitter above a history grid, under a toolbar and menus whose items tabChanged
 * enables per tab. One window is kept in a file-level QPointer and made by instance(). Text
 * commands act only on the editor tab, through EditorFileCommands and CodeEditor; routine commands
 * go to ProcedureCommands, and the wizards open from the Procedure menu. Open and closing ask
 * first through savePrompt, and text set from outside drops the file name.
 */
#include "frmProcedureEditor.h"

#include "CodeEditor.h"
#include "CodeEditorGlobals.h"
#include "CodeEditorLanguage.h"
#include "EditorAssistHandlers.h"
#include "EditorFileCommands.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "ProcedureCommands.h"
#include "ProcedureLists.h"
#include "RoutineCommands.h"
#include "RoutineMdi.h"
#include "RoutineWizardLayout.h"
#include "SharedMenus.h"
#include "ToolbarIcons.h"
#include "frmFunctionWizard.h"
#include "frmProcWizard.h"
#include "frmTriggerWizard.h"

#include <ombRuntime/ScriptFile.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Null until instance() creates the window, and null again once it is destroyed, so instance()
// then makes a new one.
QPointer<frmProcedureEditor> s_instance;
// Set by the first RegisterProcLang call, so the language is registered once per run however many
// windows are made.
bool s_languageRegistered = false;

// Filter in description|pattern form; used by the open and save dialogs and, through filterSuffix,
// for the default extension.
const QString kFilter = QStringLiteral("SQL Procedures (*.SQLP)|*.SQLP");
const QString kCaption = QStringLiteral("AS/400 Stored Procedure Editor");

// Shared so that tabChanged can restore this tip after showing the needs-host text.
const char *const ExecuteTip = "Execute SQL Statement";

// buildToolBar adds these keys in this order; the third field is passed to ToolbarIcons::addKey
// unchanged.
const ToolbarIcons::Key Buttons[] = {
    { "New", "New Editor", false },
    { "Open", "Open SQL Procedure", false },
    { "Save", "Save SQL Procedure", false },
    { "Print", "Print", true },
    { "Cut", "Cut", true },
    { "Copy", "Copy", false },
    { "Paste", "Paste", false },
    { "Find", "Find Text", true },
    { "Undo", "Undo", true },
    { "Redo", "Redo last edit", false },
    { "RecordMacro", "Record Macro", true },
    { "FormulaHelper", "Formula Helper", true },
    { "Execute", ExecuteTip, true },
    { "AS400Debug", "Toggle AS/400 Debug Mode", true },
    { "JobLogViewer", "Job Log Viewer", false },
    { "Catalogue", "Database Explorer", true },
    { "QueryWizard", "Query Wizard", false },
};

} // namespace

frmProcedureEditor::frmProcedureEditor(QWidget *parent)
    : QWidget(parent)
    , m_tbToolBar(new QToolBar(this))
    , m_SSTab1(new QTabWidget(this))
    , m_procText(new CodeEditor(this))
    , m_fgHist(new omb::FlexGrid(this))
{
    setObjectName(QStringLiteral("frmProcedureEditor"));
    setWindowTitle(kCaption);
    m_tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_SSTab1->setObjectName(QStringLiteral("SSTab1"));
    m_procText->setObjectName(QStringLiteral("procText"));
    m_fgHist->setObjectName(QStringLiteral("fgHist"));

    // The editor page is added before ProcedureLists is given the tab widget.
    m_SSTab1->addTab(m_procText, tr("Procedure Editor"));
    m_lists = new ProcedureLists(this, m_SSTab1);
    m_commands = new ProcedureCommands(this);
    // Stretch factors 4 and 1 give the tabs four parts of any extra height to the history grid's
    // one.
    auto *sizer = new QSplitter(Qt::Vertical, this);
    sizer->setObjectName(QStringLiteral("ElasticOne1"));
    sizer->addWidget(m_SSTab1);
    sizer->addWidget(m_fgHist);
    sizer->setStretchFactor(0, 4);
    sizer->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tbToolBar);
    layout->addWidget(sizer, 1);
    resize(640, 420);

    // The file commands read and set this window's file name through these two functions, so a
    // file opened or saved there also retitles the window.
    m_fileCommands = new EditorFileCommands(m_procText, this, EditorFileCommands::CodeWindow,
        { [this] { return m_fileName; }, [this](const QString &path) { setFileName(path); }, {} });
    m_fileCommands->setSaveFilter(kFilter);
    // Both run before tabChanged is first called, since it looks up toolbar actions in m_buttons
    // and menu items in m_menus; m_commands must exist before buildMenus connects menu items to
    // it.
    buildToolBar();
    buildMenus();
    connect(m_SSTab1, &QTabWidget::currentChanged, this, &frmProcedureEditor::tabChanged);

    // Loading.
    const Session &s = Session::instance();
    // A DBMS version string that begins with 4 hides the trigger tab.
    if (s.DbmsVersion().startsWith(QLatin1Char('4')))
        m_SSTab1->setTabVisible(TriggerTab, false);
    m_lists->fillLibraries(RoutineWizardLayout::libraryNames());
    m_lists->SetupProcGrid();
    RegisterProcLang();
    m_procText->setFont(QFont(QStringLiteral("Courier New")));
    m_procText->setMarginLineNumbers(0, true);
    // The line-number margin is sized to the width of five digits.
    m_procText->setMarginWidth(0, QStringLiteral("00000"));
    m_procText->setAutoIndent(true);
    EditorAssistHandlers::chooseLanguage(m_procText, Ombrix40MainMod::EditorAssist);
    // Assist handlers are made only when EditorAssist is set; chooseLanguage above runs either
    // way.
    if (Ombrix40MainMod::EditorAssist)
        m_assist = new EditorAssistHandlers(m_procText, Ombrix40MainMod::EditorAssist, this);
    // Three columns under one fixed header row; LogAction appends a row for each entry below it.
    m_fgHist->setCols(3);
    m_fgHist->setRows(1);
    m_fgHist->setFixedRows(1);
    m_fgHist->setFixedCols(0);
    m_fgHist->setTextMatrix(0, 0, QStringLiteral("Time"));
    m_fgHist->setTextMatrix(0, 1, QStringLiteral("Action"));
    m_fgHist->setTextMatrix(0, 2, QStringLiteral("Data"));
    m_fgHist->setColWidth(2, 6000);
    // QTabWidget emits currentChanged only when the index changes, so tabChanged is called
    // directly to set the menus for the first tab.
    m_SSTab1->setCurrentIndex(ProcedureTab);
    tabChanged(ProcedureTab);
}

frmProcedureEditor::~frmProcedureEditor() = default;

// Returns null when no editor exists; unlike instance(), it never makes one.
frmProcedureEditor *frmProcedureEditor::existing()
{
    return s_instance;
}

// Makes and shows the window only when none exists; otherwise returns the existing one unchanged.
frmProcedureEditor *frmProcedureEditor::instance()
{
    if (!s_instance) {
        s_instance = new frmProcedureEditor;
        RoutineMdi::show(s_instance);
    }
    return s_instance;
}

// Registers the language before the window can be made, then raises and focuses the window.
void frmProcedureEditor::ShowProcedureEditor()
{
    RegisterProcLang();
    frmProcedureEditor *w = instance();
    RoutineMdi::bringForward(w);
    w->setFocus();
}

// The static flag makes every call after the first return at once.
void frmProcedureEditor::RegisterProcLang()
{
    if (s_languageRegistered)
        return;
    s_languageRegistered = true;
    CodeEditorLanguage lang;
    lang.setCaseSensitive(true);
    // Matching is case-sensitive, so both INSERT and insert are listed; a word listed in one case
    // only is not matched in the other.
    lang.setKeywords(QStringList { "WHEN", "THEN", "ELSE", "AS", "DO", "LEAVE", "fetch", "INTO", "CLOSE", "SELECT",
        "UPDATE", "INSERT", "insert", "new", "delete", "FROM", "WHERE", "GROUP BY", "HAVING", "CREATE", "PROCEDURE",
        "IN", "OUT", "INOUT", "CHAR", "DETERMINISTIC", "NOT", "LANGUAGE", "SQL", "RPG", "RPGLE" });
    lang.setOperators(QStringList { ">", "<", "<=", ">=", "<>", "||", "-", "*", "/" });
    lang.setSingleLineComment(QStringLiteral("//"));
    lang.setBlockComment(QStringLiteral("/*"), QStringLiteral("*/"));
    // The two lists pair by position: "(" closes with ")", WHILE with END WHILE, and BEGIN with
    // END.
    lang.setScopes({ "{", "(", "WHILE", "CASE", "IF", "LOOP", "REPEAT", "BEGIN" },
        { "}", ")", "END WHILE", "END CASE", "END IF", "END LOOP", "END REPEAT", "END" });
    lang.setStringDelimiters(QStringList { "\"", "'" });
    lang.setEscapeChar(QStringLiteral("\\"));
    lang.setTerminator(QStringLiteral(";"));
    lang.setStyle(0);
    // The registration lives as long as its globals object: the whole run.
    static CodeEditorGlobals globals;
    globals.registerLanguage(QStringLiteral("SQL Procedures"), lang);
}

// Fills m_buttons with each toolbar action under its object name; toolbarPressed and tabChanged
// look the actions up there.
void frmProcedureEditor::buildToolBar()
{
    for (const ToolbarIcons::Key &b : Buttons) {
        QAction *a = ToolbarIcons::addKey(m_tbToolBar, b);
        const QString key = a->objectName();
        m_buttons.insert(key, a);
        // The debug key is checkable and wired to toggled instead of toolbarPressed, so its
        // checked state carries the on or off that is sent to the host.
        if (key == QLatin1String("AS400Debug")) {
            a->setCheckable(true);
            a->setStatusTip(a->toolTip());
            connect(a, &QAction::toggled, this, &frmProcedureEditor::setHostDebug);
            continue;
        }
        // The key is captured by value, since the lambda outlives this loop.
        connect(a, &QAction::triggered, this, [this, key] { toolbarPressed(key); });
    }
    m_buttons.value(QStringLiteral("Execute"))->setStatusTip(QStringLiteral("Create Procedure"));
    const struct
    {
        const char *key;
        CommandId command;
    } commandKeys[]
        = { { "FormulaHelper", CommandId::ShowFormulaHelper }, { "JobLogViewer", CommandId::ShowJobLogViewer },
              { "Catalogue", CommandId::ShowDatabaseExplorer }, { "QueryWizard", CommandId::StartQueryWizard } };
    // Keys that run program-wide commands are enabled only when Commands::available reports the
    // command.
    for (const auto &k : commandKeys)
        m_buttons.value(QString::fromLatin1(k.key))->setEnabled(Commands::available(k.command));
    // New has no action in this window.
    m_buttons.value(QStringLiteral("New"))->setEnabled(false);
}

// Dispatches on the key string; edit keys go through editCommand, so they act only on the editor
// tab.
void frmProcedureEditor::toolbarPressed(const QString &key)
{
    if (key == QLatin1String("Open"))
        Open();
    else if (key == QLatin1String("Save"))
        Save();
    else if (key == QLatin1String("Print"))
        Print();
    else if (key == QLatin1String("Cut"))
        editCommand(&EditorFileCommands::EditCut);
    else if (key == QLatin1String("Copy"))
        editCommand(&EditorFileCommands::EditCopy);
    else if (key == QLatin1String("Paste"))
        editCommand(&EditorFileCommands::EditPaste);
    else if (key == QLatin1String("Find"))
        editCommand(&EditorFileCommands::EditFind);
    else if (key == QLatin1String("Undo"))
        editCommand(&EditorFileCommands::EditUndo);
    else if (key == QLatin1String("Redo"))
        editCommand(&EditorFileCommands::EditRedo);
    else if (key == QLatin1String("RecordMacro"))
        editCommand(&EditorFileCommands::EditRecordMacro);
    else if (key == QLatin1String("FormulaHelper"))
        Commands::run(CommandId::ShowFormulaHelper);
    else if (key == QLatin1String("JobLogViewer"))
        Commands::run(CommandId::ShowJobLogViewer);
    else if (key == QLatin1String("Catalogue"))
        Commands::run(CommandId::ShowDatabaseExplorer);
    else if (key == QLatin1String("QueryWizard"))
        Commands::run(CommandId::StartQueryWizard);
    else if (key == QLatin1String("Execute") || key == QLatin1String("CreateProcedure")) {
        // Execute compiles on the editor tab and tests on the procedure list; on the function and
        // trigger tabs it does nothing.
        if (m_SSTab1->currentIndex() == EditorTab)
            m_commands->CompileProcedure();
        else if (m_SSTab1->currentIndex() == ProcedureTab)
            m_commands->Test();
    }
}

// Takes an EditorFileCommands member function and runs it only while the editor tab is shown, so
// the lists never receive cut, paste or undo.
void frmProcedureEditor::editCommand(void (EditorFileCommands::*command)())
{
    if (m_SSTab1->currentIndex() == EditorTab)
        (m_fileCommands->*command)();
}

void frmProcedureEditor::buildMenus()
{
    using SharedMenus::WindowKind;
    auto *file = new QMenu(tr("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    // File New is added but stays disabled, matching the toolbar's New key.
    SharedMenus::addItem(file, "mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N))->setEnabled(false);
    connect(SharedMenus::addItem(file, "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
        &QAction::triggered, this, [this] { Open(); });
    connect(SharedMenus::addItem(file, "mnuFileClose", tr("&Close")), &QAction::triggered, this,
        [this] { RoutineMdi::close(this); });
    file->addSeparator();
    connect(SharedMenus::addItem(file, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)),
        &QAction::triggered, this, [this] { Save(); });
    // Ctrl+A is bound to Save As in this window.
    connect(SharedMenus::addItem(file, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A)),
        &QAction::triggered, this, [this] { SaveAs(); });
    file->addSeparator();
    connect(SharedMenus::addItem(file, "mnuFilePageSetup", tr("Page Set&up...")), &QAction::triggered, this,
        &frmProcedureEditor::PageSetup);
    connect(SharedMenus::addItem(file, "mnuFilePrint", tr("&Print...")), &QAction::triggered, this,
        &frmProcedureEditor::Print);
    file->addSeparator();
    SharedMenus::addCommandItem(file, "mnuFileExit", tr("E&xit Program"), CommandId::ShutdownProgram);

    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // One row per Edit item; separatorAfter puts a separator below Replace and Redo.
    const struct
    {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
        void (EditorFileCommands::*command)();
        bool separatorAfter;
    } editItems[] = {
        { "mnuEditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), &EditorFileCommands::EditCut, false },
        { "mnuEditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &EditorFileCommands::EditCopy, false },
        { "mnuEditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), &EditorFileCommands::EditPaste, false },
        { "mnuEditFind", "&Find", QKeySequence(Qt::CTRL | Qt::Key_F), &EditorFileCommands::EditFind, false },
        { "mnuEditReplace", "R&eplace", QKeySequence(Qt::CTRL | Qt::Key_E), &EditorFileCommands::EditReplace, true },
        { "mnuEditUndo", "&Undo", QKeySequence(), &EditorFileCommands::EditUndo, false },
        { "mnuEditRedo", "&Redo", QKeySequence(), &EditorFileCommands::EditRedo, true },
        { "mnuEditRecordMacro", "Record &Macro", QKeySequence(), &EditorFileCommands::EditRecordMacro, false },
    };
    for (const auto &e : editItems) {
        // The member pointer is copied, so that each lambda holds its own command after the loop
        // and this array are gone.
        auto command = e.command;
        connect(SharedMenus::addItem(edit, e.name, tr(e.caption), e.shortcut), &QAction::triggered, this,
            [this, command] { editCommand(command); });
        if (e.separatorAfter)
            edit->addSeparator();
    }

    QMenu *tools = SharedMenus::buildToolsMenu(this, WindowKind::ProcedureEditor);
    SharedMenus::addCommandItem(
        tools, "mnuToolsOverrideDbf", tr("O&verride Database File"), CommandId::ShowOverrideDatabaseFile);

    auto *procedure = new QMenu(tr("&Procedure"), this);
    procedure->setObjectName(QStringLiteral("mnuProcedure"));
    // Connects each item straight to m_commands, so Qt drops these connections if that object is
    // destroyed.
    auto item = [&](const char *name, const QString &caption, void (ProcedureCommands::*command)()) {
        QAction *a = SharedMenus::addItem(procedure, name, caption);
        connect(a, &QAction::triggered, m_commands, command);
        return a;
    };
    item("mnuProcedureRetrieveDef", tr("&Retrieve Definition"), &ProcedureCommands::RetrieveDefinition);
    item("mnuProcedureRetrieveCode", tr("Retrieve &Code"), &ProcedureCommands::RetrieveCode);
    // Compile starts disabled; tabChanged enables it only on the editor tab.
    item("mnuProcedureCompile", tr("&Compile"), &ProcedureCommands::CompileProcedure)->setEnabled(false);
    item("mnuProcedureDrop", tr("&Drop"), &ProcedureCommands::Drop);
    item("mnuProcedureTest", tr("&Test"), &ProcedureCommands::Test);
    procedure->addSeparator();
    item("mnuProcedureMakeJavaCall", tr("Make &Java Call"), &ProcedureCommands::MakeJavaCall);
    item("mnuProcedureMakeVBCall", tr("Make &VB Call"), &ProcedureCommands::MakeVBCall);
    procedure->addSeparator();
    // The wizards open through their static showWizard, so the lambdas capture nothing.
    connect(SharedMenus::addItem(procedure, "mnuProcedureWizard", tr("Procedure Declaration Wizard")),
        &QAction::triggered, this, [] { frmProcWizard::showWizard(); });
    connect(SharedMenus::addItem(procedure, "mnuProcedureTriggerWizard", tr("Trigger Declaration Wizard")),
        &QAction::triggered, this, [] { frmTriggerWizard::showWizard(); });
    connect(SharedMenus::addItem(procedure, "mnuProcedureFunctionWizard", tr("Function Definition Wizard")),
        &QAction::triggered, this, [] { frmFunctionWizard::showWizard(); });

    // menuAction searches this list, so an item is found only if its menu is listed here.
    m_menus = { file, edit, tools, procedure, SharedMenus::buildEnvironmentMenu(this, WindowKind::ProcedureEditor),
        SharedMenus::buildWindowMenu(this, WindowKind::ProcedureEditor),
        SharedMenus::buildHelpMenu(this, WindowKind::ProcedureEditor) };
    SharedMenus::requireHostItems(this);
    MenuKeys::install(this, m_menus);
}

// Returns null when no item in m_menus has that object name; tabChanged checks most results before
// use.
QAction *frmProcedureEditor::menuAction(const QString &objectName) const
{
    return SharedMenus::findItem(m_menus, objectName);
}

void frmProcedureEditor::tabChanged(int index)
{
    // Menu items that act on the text follow the editor tab; items that act on a listed routine
    // follow the list tabs.
    const bool editor = index == EditorTab;
    static const char *const kinds[] = { "", "Procedure", "Function", "Trigger" };
    if (QAction *a = menuAction(QStringLiteral("mnuProcedureCompile")))
        a->setEnabled(editor);
    for (const char *name :
        { "mnuProcedureDrop", "mnuProcedureRetrieveCode", "mnuProcedureRetrieveDef", "mnuProcedureMakeVBCall" }) {
        if (QAction *a = menuAction(QString::fromLatin1(name)))
            a->setEnabled(!editor);
    }
    // Example: tab index 2 renames the items to "Retrieve SQL Function Code" and "Retrieve
    // Function Definition"; index 0 maps to the empty entry and is excluded by the range check.
    if (!editor && index >= 1 && index <= 3) {
        const QString kind = QString::fromLatin1(kinds[index]);
        menuAction(QStringLiteral("mnuProcedureRetrieveCode"))
            ->setText(QStringLiteral("Retrieve SQL ") + kind + QStringLiteral(" Code"));
        menuAction(QStringLiteral("mnuProcedureRetrieveDef"))
            ->setText(QStringLiteral("Retrieve ") + kind + QStringLiteral(" Definition"));
    }
    // The lists hold no text: the items that act on the editor's text are off.
    for (const char *name : { "mnuEditCut", "mnuEditPaste", "mnuEditCopy", "mnuEditFind", "mnuEditReplace",
             "mnuEditUndo", "mnuEditRedo", "mnuFileSave", "mnuFileSaveAs" }) {
        if (QAction *a = menuAction(QString::fromLatin1(name)))
            a->setEnabled(editor);
    }
    if (QAction *a = m_buttons.value(QStringLiteral("Save")))
        a->setEnabled(editor);
    // Execute is enabled on the editor tab, and on the procedure list only when a host is
    // connected; on any other tab it is disabled.
    if (QAction *a = m_buttons.value(QStringLiteral("Execute"))) {
        // On the procedure list the key is Procedure > Test, which needs the host.
        const bool hostless = index == ProcedureTab && !SharedMenus::hostHere();
        a->setEnabled((index == EditorTab || index == ProcedureTab) && !hostless);
        // Without a host the tips say what is needed instead of naming the action.
        a->setToolTip(hostless ? SharedMenus::needsHostText() : QString::fromLatin1(ExecuteTip));
        a->setStatusTip(hostless ? SharedMenus::needsHostText() : QStringLiteral("Create Procedure"));
    }
    // Focus moves to the widget of the tab just shown, so keys go to the editor or the matching
    // grid.
    if (editor)
        m_procText->setFocus();
    else if (index == ProcedureTab)
        m_lists->procGrid()->setFocus();
    else if (index == FunctionTab)
        m_lists->fgFuncs()->setFocus();
    else if (index == TriggerTab)
        m_lists->fgTrigs()->setFocus();
}

// Appends a row of time, tag and details, for example 14:03:07, Debug, AS/400 debug mode started.
// The time and tag cells are coloured blue with white text, and the grid scrolls to the new row.
void frmProcedureEditor::LogAction(const QString &aTag, const QString &aDetails)
{
    const int row = m_fgHist->addRow({ QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), aTag, aDetails });
    m_fgHist->setCell(omb::FlexGridModel::CellBackColor, row, 0, row, 1, QColor(0, 0, 255));
    m_fgHist->setCell(omb::FlexGridModel::CellForeColor, row, 0, row, 1, QColor(255, 255, 255));
    m_fgHist->showCell(row, 0);
}

// The changed flag sets the modified state, so a routine passed in with true makes savePrompt ask
// before it is replaced or closed.
void frmProcedureEditor::setRoutineText(const QString &text, bool changed)
{
    // A routine put in from the host or a wizard is a new text: saving it must
    // never go to the file that held the text it replaces.
    setFileName(QString());
    m_procText->setText(text);
    m_procText->setModified(changed);
}

// Switches to the editor tab and raises this window, so text just put in is in view.
void frmProcedureEditor::showEditorTab()
{
    m_SSTab1->setCurrentIndex(EditorTab);
    RoutineMdi::bringForward(this);
}

// Returns true at once when nothing is unsaved or the editor is empty. No is the default button,
// so pressing Enter keeps the edits.
bool frmProcedureEditor::confirmReplace()
{
    if (!m_procText->isModified() || m_procText->text().isEmpty())
        return true;
    UserPrompt::Question q;
    q.title = QStringLiteral("Procedure Editor");
    q.text = tr("The editor holds changes that are not saved. Replace them with the retrieved text?");
    q.buttons = UserPrompt::Yes | UserPrompt::No;
    q.icon = UserPrompt::Icon::Question;
    q.defaultButton = UserPrompt::No;
    return UserPrompt::current().ask(q) == UserPrompt::Yes;
}

// An empty path shows the editor caption; when the parent is an MDI sub-window, its frame gets the
// same title.
void frmProcedureEditor::setFileName(const QString &path)
{
    m_fileName = path;
    const QString title = path.isEmpty() ? kCaption : path;
    setWindowTitle(title);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(title);
}

// Returns true only when a file was read into the editor.
bool frmProcedureEditor::Open()
{
    // The file replaces the text: changes not saved are not lost without asking.
    if (!savePrompt())
        return false;
    UserPrompt::FileDialogSpec spec;
    spec.filter = kFilter;
    const std::optional<QString> path = UserPrompt::current().openFile(spec);
    // A cancelled dialog gives no path or an empty one, and the text is left as it was.
    if (!path || path->isEmpty())
        return false;
    // Read as the SQL editor reads a script: UTF-8, else Windows-1252, regular files
    // only, and a very large file only when the user wants it.
    bool opened = m_procText->openFile(*path);
    if (!opened && m_procText->lastOpenStatus() == ScriptFile::Status::TooLarge) {
        // The size is whole megabytes rounded down: 157,286,400 bytes gives 150 MB, and 1.9 MB
        // shows as 1.
        const qint64 megabytes = QFileInfo(*path).size() / (1024 * 1024);
        if (UserPrompt::current().ask({ .text = tr("%1 holds %2 MB. Open it anyway?").arg(*path).arg(megabytes),
                .title = windowTitle(),
                .buttons = UserPrompt::Yes | UserPrompt::No,
                .icon = UserPrompt::Icon::Question })
            != UserPrompt::Yes)
            return false;
        // Retried with -1 only after the user agrees to open the large file.
        opened = m_procText->openFile(*path, -1);
    }
    if (!opened) {
        ErrDisplay::ErrDisp(QStringLiteral("File Problem!"),
            QStringLiteral("I can not open this document: ") + *path + QStringLiteral(": ") + m_procText->lastError(),
            QString(), QString());
        return false;
    }
    // The name is set only after a successful read, and the editor tab is shown so the opened text
    // is in view.
    setFileName(*path);
    m_SSTab1->setCurrentIndex(EditorTab);
    return true;
}

// Save and Save As both show the dialog; the only difference is its title. Returns false off the
// editor tab, when the dialog is cancelled, when the user refuses UTF-8, or when writing fails.
bool frmProcedureEditor::saveTo(const QString &title)
{
    if (m_SSTab1->currentIndex() != EditorTab)
        return false;
    UserPrompt::FileDialogSpec spec;
    spec.title = title;
    spec.filter = kFilter;
    // The dialog offers this window's own file, never a name left from elsewhere.
    spec.fileName = m_fileName;
    // A name typed without an extension gets the one the Open dialog lists.
    spec.defaultSuffix = UserPrompt::filterSuffix(kFilter);
    const std::optional<QString> path = UserPrompt::current().saveFile(spec);
    if (!path || path->isEmpty())
        return false;
    // Written back in the encoding it was read in; a text that encoding cannot
    // hold goes out as UTF-8 only when the user agrees.
    const CodeEditor::FileEncoding encoding = m_procText->fileEncoding();
    if (!m_procText->fileEncodingHoldsText()) {
        if (UserPrompt::current().ask(
                { .text = tr("The text has characters that %1 cannot hold.\n\nSave %2 as UTF-8?")
                              .arg(CodeEditor::encodingName(encoding), QFileInfo(*path).fileName()),
                    .title = windowTitle(),
                    .buttons = UserPrompt::Yes | UserPrompt::No,
                    .icon = UserPrompt::Icon::Question })
            != UserPrompt::Yes)
            return false;
        // Switched before writing, so the file goes out as UTF-8 once the user has agreed.
        m_procText->setFileEncoding(CodeEditor::Utf8);
    }
    // The safe writer keeps the old file whole when the new one cannot be written
    // (a full disk), and the text stays marked as changed.
    if (!m_procText->saveFile(*path)) {
        // Restoring the encoding makes a later save attempt ask about UTF-8 again.
        m_procText->setFileEncoding(encoding);
        ErrDisplay::ErrDisp(QStringLiteral("File Problem!"),
            QStringLiteral("I can not save this document: ") + *path + QStringLiteral(": ") + m_procText->lastError(),
            QString(), QString());
        return false;
    }
    // The window takes the saved path as its file and title only after a successful write.
    setFileName(*path);
    return true;
}

bool frmProcedureEditor::Save()
{
    return saveTo(QStringLiteral("Save"));
}

bool frmProcedureEditor::SaveAs()
{
    return saveTo(QStringLiteral("Save As"));
}

// Page setup goes straight to the file commands, whatever tab is shown.
void frmProcedureEditor::PageSetup()
{
    m_fileCommands->PageSetup();
}

void frmProcedureEditor::Print()
{
    // The procedure list cannot be printed; any other tab passes the request to the file commands.
    if (m_SSTab1->currentIndex() == ProcedureTab) {
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"),
            QStringLiteral("Must be positioned on the Procedure Editor or Generated Code window in order to print."),
            QString(), QString());
        return;
    }
    m_fileCommands->Print();
}

void frmProcedureEditor::setHostDebug(bool on)
{
    const Session &s = Session::instance();
    // Sends the key's new state to the host over the main connection with the session's catalog
    // separator.
    const RoutineCommands::Outcome out = RoutineCommands::setHostDebug(s.MainConnection(), s.CatalogSeparator(), on);
    if (out.ok) {
        LogAction(QStringLiteral("Debug"), on ? tr("AS/400 debug mode started") : tr("AS/400 debug mode ended"));
        return;
    }
    // The key shows the host's state: a command the host refused leaves it as it was.
    QAction *key = m_buttons.value(QStringLiteral("AS400Debug"));
    // Without the blocker, setChecked would emit toggled and run this method again with the
    // reversed value, sending a second command to the host.
    const QSignalBlocker block(key);
    key->setChecked(!on);
    LogAction(QStringLiteral("Debug Error"), out.details);
}

// Returns true when the caller may go on. An unmodified or empty text never prompts.
bool frmProcedureEditor::savePrompt()
{
    if (!m_procText->isModified() || m_procText->text().isEmpty())
        return true;
    UserPrompt::Question q;
    q.title = kCaption;
    q.text = tr("The procedure text has changed. Do you want to save it?");
    q.buttons = UserPrompt::Yes | UserPrompt::No | UserPrompt::Cancel;
    q.icon = UserPrompt::Icon::Question;
    return UserPrompt::saveBeforeLeaving(q, [this] {
        // Switches to the editor tab first, because saveTo refuses to save from any other tab.
        m_SSTab1->setCurrentIndex(EditorTab);
        return Save();
    });
}

void frmProcedureEditor::closeEvent(QCloseEvent *event)
{
    // When savePrompt returns false, the event is ignored and the window stays open with its text.
    if (!savePrompt()) {
        event->ignore();
        return;
    }
    event->accept();
}
