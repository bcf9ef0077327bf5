/*
 * Builds the code window: a toolbar, a CodeEditor and a five-panel status bar stacked in a column.
 * An EditorFileCommands object of the CodeWindow kind runs the file, print and edit commands
 * behind the toolbar and the File and Edit menus. The window holds its file path and lends it to
 * the commands through two callbacks, so a successful Save As renames the window. LoadCode chooses
 * the editor language and the save filter from a fixed type table. The editor's selection changes
 * keep the Row and Col panels up to date.
 */
#include "CodeWindow.h"

#include "CodeEditor.h"
#include "EditorFileCommands.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "SharedMenus.h"
#include "ToolbarIcons.h"
#include "frmMain.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// One row of the type table: the type string LoadCode matches exactly, the editor language it
// selects, and the save filter in "description|pattern" form.
struct TypeChoice
{
    const char *type;
    const char *language;
    const char *filter;
};

// LoadCode searches these rows in order and stops at the first exact match.
const TypeChoice Types[] = {
    { "SQL", "SQL", "SQL File (*.SQL)|*.SQL" },
    { "C", "C/C++", "C File (*.C)|*.C" },
    { "VB", "Basic", "VB Basic File (*.BAS)|*.BAS" },
    { "Java", "Java", "Java Server Pages (*.JSP)|*.JSP" },
    { "ASP", "HTML", "Active Server Pages (*.ASP)|*.ASP" },
};

// Toolbar keys in display order with their hover texts. buildToolBar looks up each key's command
// through the file commands.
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
};

} // namespace

// Every child widget is created with this window as its parent, so the window deletes them.
CodeWindow::CodeWindow(QWidget *parent)
    : QWidget(parent)
    , m_tbToolBar(new QToolBar(this))
    , m_rtfTexT(new CodeEditor(this))
    , m_stBar(new QStatusBar(this))
{
    setObjectName(QStringLiteral("CodeWindow"));
    m_tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_rtfTexT->setObjectName(QStringLiteral("rtfTexT"));
    m_stBar->setObjectName(QStringLiteral("StBar"));
    m_stBar->setSizeGripEnabled(false);
    // Panel order is Row, Col, last action, Caps Lock, Insert. onSelectionChanged and panelText
    // address the panels by this position.
    const struct
    {
        const char *text;
        const char *hover;
    } panels[] = { { "NUM", "Row" }, { "NUM", "Col" }, { "Ready!", "Last Action" }, { "CAPS", "Caps Lock" },
        { "INS", "Insert" } };
    int n = 0;
    for (const auto &p : panels) {
        auto *label = new QLabel(QString::fromLatin1(p.text), m_stBar);
        // Object names are numbered from 1, StBarPanel1 to StBarPanel5, the same numbering
        // panelText uses.
        label->setObjectName(QStringLiteral("StBarPanel%1").arg(++n));
        label->setToolTip(QString::fromLatin1(p.hover));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Only the third panel gets stretch 1, so it takes the spare width and the others stay as
        // wide as their text.
        m_stBar->addPermanentWidget(label, n == 3 ? 1 : 0);
        m_panels << label;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tbToolBar);
    layout->addWidget(m_rtfTexT, 1);
    layout->addWidget(m_stBar);
    resize(477, 262); // 7155 x 3930 twips
    // Focus given to the window passes on to the editor.
    setFocusProxy(m_rtfTexT);

    // The commands read and set m_codeFilePath through these callbacks. It must exist before
    // buildToolBar and buildMenus, which ask it for their actions.
    m_commands = new EditorFileCommands(m_rtfTexT, this, EditorFileCommands::CodeWindow,
        { [this] { return m_codeFilePath; }, [this](const QString &path) { setCodeFilePath(path); }, {} });
    buildToolBar();
    buildMenus();
    connect(m_rtfTexT, &CodeEditor::selectionRangeChanged, this, &CodeWindow::onSelectionChanged);

    setCaption(QStringLiteral("Generic Code Editor"));
    // SQL is the language until LoadCode finds a listed type.
    m_rtfTexT->setLanguage(QStringLiteral("SQL"));
    m_rtfTexT->setMarginLineNumbers(0, true);
    // The line-number margin is as wide as five digits.
    m_rtfTexT->setMarginWidth(0, QStringLiteral("00000"));
    m_rtfTexT->setIndentationGuides(true);
    m_rtfTexT->setAutoIndent(true);
    m_rtfTexT->setTabWidth(1);
    m_rtfTexT->setWrapMode(QsciScintilla::WrapNone);
}

CodeWindow::~CodeWindow() = default;

CodeWindow *CodeWindow::OpenCode(const QString &code, const QString &type, const QString &caption)
{
    auto *w = new CodeWindow;
    w->LoadCode(code, type);
    if (!caption.isEmpty())
        w->setCaption(caption);
    // With a main frame, addChild wraps the window in an MDI subwindow that gets its caption.
    // Without one, the window stands alone and deletes itself when closed.
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(w);
        sub->setWindowTitle(w->windowTitle());
        sub->show();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}

void CodeWindow::buildToolBar()
{
    for (const ToolbarIcons::Key &b : Buttons) {
        QAction *a = ToolbarIcons::addKey(m_tbToolBar, b);
        // The action's object name is the key whose command is looked up.
        const QString key = a->objectName();
        // New and Open carry no action in this window: their keys are shown off.
        std::function<void()> action = m_commands->toolbarAction(key);
        if (action)
            connect(a, &QAction::triggered, this, [action] { action(); });
        else
            a->setEnabled(false);
    }
}

void CodeWindow::buildMenus()
{
    using SharedMenus::WindowKind;
    auto *file = new QMenu(tr("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    // New and Open stand in the menu without an action here: shown off, and their
    // keys do nothing. The file commands enable the items they run.
    SharedMenus::addItem(file, "mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O))->setEnabled(false);
    SharedMenus::addItem(file, "mnuFileClose", tr("&Close"));
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    SharedMenus::addItem(file, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    SharedMenus::addItem(file, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    SharedMenus::addItem(file, "mnuFileSaveToMember", tr("Save to &Member"));
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar2"));
    SharedMenus::addItem(file, "mnuFilePageSetup", tr("Page Set&up..."));
    SharedMenus::addItem(file, "mnuFilePrint", tr("&Print..."));
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar3"));
    SharedMenus::addCommandItem(file, "mnuFileExit", tr("E&xit Program"), CommandId::ShutdownProgram);

    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    SharedMenus::addItem(edit, "mnuEditCut", tr("Cu&t"));
    SharedMenus::addItem(edit, "mnuEditCopy", tr("&Copy"));
    SharedMenus::addItem(edit, "mnuEditPaste", tr("&Paste"));
    SharedMenus::addItem(edit, "mnuEditFind", tr("&Find"));
    SharedMenus::addItem(edit, "mnuEditReplace", tr("R&eplace"));
    edit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar1"));
    SharedMenus::addItem(edit, "mnuEditUndo", tr("&Undo"));
    SharedMenus::addItem(edit, "mnuEditRedo", tr("&Redo"));
    edit->addSeparator()->setObjectName(QStringLiteral("mnuEditBar2"));
    SharedMenus::addItem(edit, "mnuEditRecordMacro", tr("Record &Macro"));
    // attachMenus looks items up by these object names, so it must run after they are added. It
    // binds and enables the items it finds.
    m_commands->attachMenus(file, edit);

    QMenu *tools = SharedMenus::buildToolsMenu(this, WindowKind::CodeWindow);
    QAction *options = nullptr;
    // Source Retriever goes just before Options. Without an Options item, options stays null and
    // insertAction appends it at the end.
    for (QAction *a : tools->actions()) {
        if (a->objectName() == QLatin1String("mnuToolsOptions"))
            options = a;
    }
    auto *retriever = new QAction(tr("Source Retriever"), tools);
    retriever->setObjectName(QStringLiteral("mnuToolsSourceRetriever"));
    SharedMenus::bindCommand(retriever, CommandId::ShowSourceRetriever);
    tools->insertAction(options, retriever);

    // menus() hands out this list and menuAction searches it; MenuKeys::install gets the same
    // list.
    m_menus = { file, edit, tools, SharedMenus::buildEnvironmentMenu(this, WindowKind::CodeWindow),
        SharedMenus::buildWindowMenu(this, WindowKind::CodeWindow),
        SharedMenus::buildHelpMenu(this, WindowKind::CodeWindow) };
    MenuKeys::install(this, m_menus);
}

void CodeWindow::LoadCode(const QString &code, const QVariant &type)
{
    // The variant's string form is compared exactly: "sql" or "SQL " matches no row.
    const QString t = type.toString();
    QString filter = QStringLiteral("All Files (*.*)|*.*");
    for (const TypeChoice &c : Types) {
        if (t == QLatin1String(c.type)) {
            m_rtfTexT->setLanguage(QString::fromLatin1(c.language));
            filter = QString::fromLatin1(c.filter);
            break;
        }
    }
    // An unmatched type resets the filter to all files, even when an earlier call chose one.
    m_commands->setSaveFilter(filter);
    m_rtfTexT->setText(code);
}

QString CodeWindow::SaveFilter() const
{
    return m_commands->saveFilter();
}

// Inside an MDI subwindow, the frame shows the caption as well.
void CodeWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(caption);
}

// Only a successful Save As calls this, through the host callback given to the commands.
void CodeWindow::setCodeFilePath(const QString &path)
{
    m_codeFilePath = path;
    setCaption(path);
}

QAction *CodeWindow::toolbarButton(const QString &key) const
{
    for (QAction *a : m_tbToolBar->actions()) {
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}

QAction *CodeWindow::menuAction(const QString &objectName) const
{
    return SharedMenus::findItem(m_menus, objectName);
}

QString CodeWindow::panelText(int index) const
{
    // 1-based: 1 is Row and 5 is Insert. Any other index gives an empty string.
    return index >= 1 && index <= m_panels.size() ? m_panels.at(index - 1)->text() : QString();
}

void CodeWindow::onSelectionChanged(const CodeRange &range)
{
    CodeRange r = range;
    // A selection made backwards ends before it starts. The swap puts the earlier point first, so
    // the panels show where the selection begins. Ranges are 0-based and shown 1-based: a start of
    // (4, 0) shows Row 5, Col 1.
    if (CodeRange::before(r.endLine, r.endColumn, r.startLine, r.startColumn)) {
        std::swap(r.startLine, r.endLine);
        std::swap(r.startColumn, r.endColumn);
    }
    m_panels.at(0)->setText(QString::number(r.startLine + 1));
    m_panels.at(1)->setText(QString::number(r.startColumn + 1));
}
