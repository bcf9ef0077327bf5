/*
 * Builds the explorer's menus: File and Edit here, Tools, Environment, Window and Help from
 * SharedMenus, and the Explorer menu with its object-kind checks, filter field choice, SQL
 * retrieval, diagram and report items, sorting and window commands. ColumnsExplorer finds items
 * later by object name through menuAction, so the names given here are the ones that code looks
 * up. Disabled items keep their place in a menu but do nothing. Edit commands act only on the
 * focused text box.
 */
#include "ColumnsExplorer.h"
#include "ExplorerDiagramCommands.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "TableListToolBar.h"

#include <ombRuntime/Commands.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// Returns its argument so it can wrap an addItem call inline.
QAction *disabled(QAction *a)
{
    a->setEnabled(false);
    return a;
}

// Separators are named like items so findChild can reach them too.
QAction *separator(QMenu *menu, const char *name)
{
    QAction *s = menu->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

// Sets the starting check that toggleKind later reads back from the action.
QAction *checkItem(QMenu *menu, const char *name, const QString &caption, bool checked)
{
    QAction *a = SharedMenus::addItem(menu, name, caption);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// The Edit items act on the text box that has the focus; other controls have
// no text selection, and nothing happens.
QLineEdit *focusedLineEdit()
{
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

} // namespace

void ColumnsExplorer::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));

    auto *file = new QMenu(tr("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    disabled(SharedMenus::addItem(file, "mnuFileNew", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)));
    disabled(SharedMenus::addItem(file, "mnuFileOpen", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)));
    // Close is connected below, once the handler can reach parentWidget.
    QAction *close = SharedMenus::addItem(file, "mnuFileClose", tr("&Close"));
    separator(file, "mnuFileSep1");
    disabled(SharedMenus::addItem(file, "mnuFileSave", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)));
    disabled(SharedMenus::addItem(file, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::Key_A)));
    separator(file, "mnuFileSep2");
    disabled(SharedMenus::addItem(file, "mnuFilePageSetup", tr("Page Set&up...")));
    disabled(SharedMenus::addItem(file, "mnuFilePrint", tr("&Print...")));
    separator(file, "mnuFileSep3");
    SharedMenus::addCommandItem(file, "mnuFileExit", tr("E&xit Program"), CommandId::ShutdownProgram);
    // With a parent, such as an MDI subwindow, the parent is closed so the frame around the window
    // goes too; without one the widget closes itself.
    connect(close, &QAction::triggered, this, [this] {
        if (QWidget *w = parentWidget())
            w->close();
        else
            this->close();
    });

    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QAction *cut = SharedMenus::addItem(edit, "mnuEditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction *copy = SharedMenus::addItem(edit, "mnuEditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *paste = SharedMenus::addItem(edit, "mnuEditPaste", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    disabled(SharedMenus::addItem(edit, "mnuEditFind", tr("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F)));
    disabled(SharedMenus::addItem(edit, "mnuEditReplace", tr("R&eplace"), QKeySequence(Qt::CTRL | Qt::Key_E)));
    separator(edit, "mnuEditSep1");
    disabled(SharedMenus::addItem(edit, "mnuEditUndo", tr("&Undo")));
    disabled(SharedMenus::addItem(edit, "mnuEditRedo", tr("&Redo")));
    separator(edit, "mnuEditSep2");
    disabled(SharedMenus::addItem(edit, "mnuEditRecordMacro", tr("Record &Macro")));
    // Cut, copy and paste do nothing unless a line edit has the focus.
    connect(cut, &QAction::triggered, this, [] {
        if (QLineEdit *e = focusedLineEdit())
            e->cut();
    });
    connect(copy, &QAction::triggered, this, [] {
        if (QLineEdit *e = focusedLineEdit())
            e->copy();
    });
    connect(paste, &QAction::triggered, this, [] {
        if (QLineEdit *e = focusedLineEdit())
            e->paste();
    });

    // Must come first: m_mnuExplorer is null until buildExplorerMenu creates it, and the list
    // below includes it.
    buildExplorerMenu();
    // The order of this list is the order of the menus on the bar.
    m_menus = { file, edit, SharedMenus::buildToolsMenu(this, SharedMenus::WindowKind::Explorer), m_mnuExplorer,
        SharedMenus::buildEnvironmentMenu(this, SharedMenus::WindowKind::Explorer),
        SharedMenus::buildWindowMenu(this, SharedMenus::WindowKind::Explorer),
        SharedMenus::buildHelpMenu(this, SharedMenus::WindowKind::Explorer) };
    // MenuKeys gets the same list of menus that goes on the bar.
    MenuKeys::install(this, m_menus);
    for (QMenu *m : std::as_const(m_menus))
        bar->addMenu(m);
    // In the frame the menus show in the frame's bar; alone the window carries its own.
    bar->setVisible(!Ombrix40MainMod::MainFrame);
    // setMenuBar puts the bar at the very top of the layout, above the toolbar.
    layout()->setMenuBar(bar);
}

void ColumnsExplorer::buildExplorerMenu()
{
    m_mnuExplorer = new QMenu(tr("E&xplorer"), this);
    m_mnuExplorer->setObjectName(QStringLiteral("mnuExplorer"));
    QMenu *view = m_mnuExplorer->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("mnuExplorerView"));
    // Each row pairs a View item with the toolbar kind key it mirrors, plus its starting check;
    // the keys must match those in syncKindFromToolbar.
    const struct
    {
        const char *name;
        const char *caption;
        const char *key;
        bool checked;
    } kinds[] = {
        { "mnuExpViewPhy", "&Physical Files", "PF", true },
        { "mnuExpViewSQLTables", "&SQL Tables", "TB", true },
        { "mnuExpViewSQLViews", "&SQL Views", "VW", true },
        { "mnuExpViewAliases", "&Aliases", "AL", false },
        { "mnuExpViewLogicals", "&Logical Files", "LF", false },
    };
    for (const auto &k : kinds) {
        QAction *a = checkItem(view, k.name, tr(k.caption), k.checked);
        const QString key = QString::fromLatin1(k.key);
        // The action is captured so toggleKind can read its check after it has flipped.
        connect(a, &QAction::triggered, this, [this, key, a] { toggleKind(key, a); });
    }
    QMenu *filter = m_mnuExplorer->addMenu(tr("&Filter Text"));
    filter->setObjectName(QStringLiteral("mnuExpFilter"));
    // Either item switches to the other field, so neither may flip its own check.
    for (const auto &[name, caption, checked] : { std::tuple { "mnuExpFilterObjectName", "&Object Name", true },
             std::tuple { "mnuExpFilterObjectDesc", "Object &Description", false } }) {
        QAction *a = SharedMenus::addItem(filter, name, tr(caption));
        a->setCheckable(true);
        a->setChecked(checked);
        // Both items call the same toggle, which then sets both checks itself.
        connect(a, &QAction::triggered, this, [this] { toggleFilterField(); });
    }
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerRetrieveStatment", tr("Retrieve SQL Create Statement")),
        &QAction::triggered, this, &ColumnsExplorer::RetrieveCreateStatement);
    disabled(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerRetrieveDDS", tr("Retrieve DDS")));
    separator(m_mnuExplorer, "mnuExplorerSep1");
    // The diagram commands add their own items here, between the separators.
    m_diagrams->addDiagramItems(m_mnuExplorer);
    separator(m_mnuExplorer, "mnuExplorerSep2");
    m_diagrams->addReportsMenu(m_mnuExplorer);
    separator(m_mnuExplorer, "mnuExplorerSep3");
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerSortAsc", tr("Sort &Ascending by selected column")),
        &QAction::triggered, this, [this] { Sort(true); });
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerSortDesc", tr("Sort &Descending by selected column")),
        &QAction::triggered, this, [this] { Sort(false); });
    separator(m_mnuExplorer, "mnuExplorerSep4");
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerShowColumns", tr("Show Columns Window")),
        &QAction::triggered, this, &ColumnsExplorer::ShowColumns);
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerQuickSelect", tr("&Quick Select Statement")),
        &QAction::triggered, this, &ColumnsExplorer::QuickSelect);
    connect(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerShowIndexes", tr("Show Indexes Window")),
        &QAction::triggered, this, &ColumnsExplorer::ShowIndexes);
    disabled(SharedMenus::addItem(m_mnuExplorer, "mnuExplorerShowTriggers", tr("Show Triggers Window")));
    // refreshAvailability runs each time the menu is about to open, so the diagram items match the
    // state at that moment.
    connect(m_mnuExplorer, &QMenu::aboutToShow, m_diagrams, &ExplorerDiagramCommands::refreshAvailability);
}
