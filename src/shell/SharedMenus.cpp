/*
 * Builds the shared Tools, Environment, Window and Help menus and binds menu items and toolbar
 * keys to registry commands. bindCommand records the command and a fixed-disabled flag as dynamic
 * properties on the action, wires triggered to Commands::run and follows the registry's
 * availabilityChanged signal; refreshAvailability reads those same properties back whenever a
 * shared menu opens. Items that need an AS/400 host are forced off in generic ODBC mode by
 * requireHost, which hooks each action's changed signal so any later enabling is undone. The
 * Window menu has no command items and instead rebuilds its list of MDI children each time it is
 * shown.
 */
#include "SharedMenus.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"

#include <ombRuntime/Session.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

namespace SharedMenus {

namespace {

using Command = CommandId;
// Dynamic property names: the command id stored as an int, whether the item is held off because
// its window does not offer it, and whether requireHost has already hooked the action.
const char *const CommandProperty = "ombCommand";
const char *const FixedDisabledProperty = "ombFixedDisabled";
const char *const NeedsHostProperty = "ombNeedsHost";

bool genericMode()
{
    return !hostHere();
}

QAction *addCommand(QMenu *menu, const char *name, const QString &caption, Command command, bool enabledHere = true)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    bindCommand(a, command, enabledHere);
    return a;
}

// A shared menu reads availability again each time it opens.
QMenu *sharedMenu(const QString &title, QWidget *owner, const char *name)
{
    auto *menu = new QMenu(title, owner);
    menu->setObjectName(QString::fromLatin1(name));
    // Commands::refresh runs first so refreshAvailability reads current conditions rather than
    // those from the menu's last opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        Commands::refresh();
        refreshAvailability(menu);
    });
    return menu;
}

QAction *addSeparator(QMenu *menu, const char *name)
{
    QAction *s = menu->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

} // namespace

QAction *findItem(const QList<QMenu *> &menus, const QString &objectName)
{
    // findChild searches recursively, so it finds items the menu or any submenu owns; the second
    // loop catches items added to the menu but owned by another object, which findChild cannot
    // see.
    for (QMenu *m : menus) {
        if (auto *a = m->findChild<QAction *>(objectName))
            return a;
        for (QAction *a : m->actions()) {
            if (a->objectName() == objectName)
                return a;
        }
    }
    return nullptr;
}

QAction *addItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // An empty sequence leaves the action without a shortcut. The WidgetWithChildrenShortcut
    // context limits the key to the widgets the action is added to and their children, not the
    // whole top-level window.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

QAction *addCommandItem(
    QMenu *menu, const char *name, const QString &caption, CommandId command, const QKeySequence &shortcut)
{
    QAction *a = addItem(menu, name, caption, shortcut);
    bindCommand(a, command);
    return a;
}

bool hostHere()
{
    // Read from the session on each call rather than cached.
    return Session::instance().AS400SpecificMode();
}

bool needsHost(CommandId command)
{
    // Only these four command ids count as needing the host; every other id returns false.
    switch (command) {
    case CommandId::ShowQuery400List:
    case CommandId::ShowJobLogViewer:
    case CommandId::ShowSourceRetriever:
    case CommandId::ShowOverrideDatabaseFile:
        return true;
    default:
        return false;
    }
}

const QStringList &hostOnlyItems()
{
    // Built once on the first call and returned by reference from then on.
    static const QStringList items {
        QStringLiteral("mnuFileSaveToMember"), // a source member on the host
        // A test run reads the procedure's parameters from the host's QSYS2
        // SYSPARMS, by the columns of the host's procedure list.
        QStringLiteral("mnuProcedureTest"),
        // The call code is made from the same SYSPARMS rows.
        QStringLiteral("mnuProcedureMakeJavaCall"),
        QStringLiteral("mnuProcedureMakeVBCall"),
        QStringLiteral("AS400Debug"), // the host job's debug mode
        // The job log viewer's toolbar key: its menu item follows the command,
        // a toolbar key only its window's own rules.
        QStringLiteral("JobLogViewer"),
        QStringLiteral("mnuExplorerReportsBasic"), // DSPFD
        QStringLiteral("mnuTableBasicAttributesReport"),
        QStringLiteral("mnuExplorerReportsRelations"), // DSPDBR
        QStringLiteral("mnuExplorerReportsIndexSelectivity"), // the host's index statistics
        QStringLiteral("mnuTableIndexSelectivity"),
        QStringLiteral("mnuExplorerReportsUniqueValues"), // key statistics the host keeps
        QStringLiteral("mnuTableUniqueValues"),
    };
    return items;
}

QString needsHostText()
{
    return QObject::tr("Needs an AS/400 connection: not available in generic ODBC mode");
}

void requireHost(QAction *action)
{
    // Does nothing in AS/400 mode, and the property makes a second call on the same action a
    // no-op, so the changed hook below is connected once even when bindCommand and
    // requireHostItems both reach the action.
    if (!genericMode() || action->property(NeedsHostProperty).toBool())
        return;
    action->setProperty(NeedsHostProperty, true);
    action->setEnabled(false);
    action->setToolTip(needsHostText());
    action->setStatusTip(needsHostText());
    // Menus hide item tooltips by default; each menu the action appears in is switched to show
    // them so the reason is visible.
    for (QObject *o : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            menu->setToolTipsVisible(true);
    // The window's own refresh enables its items by its own rules.
    QObject::connect(action, &QAction::changed, action, [action] {
        // The setEnabled(false) here emits changed again, but the action is then disabled, so the
        // lambda does nothing and the chain stops. The mode is read at each change, so after a
        // switch to AS/400 mode enabling is left alone.
        if (action->isEnabled() && genericMode())
            action->setEnabled(false);
    });
}

void requireHost(QWidget *control)
{
    // The tooltip also goes on every descendant widget, so hovering any part of the control shows
    // the reason.
    if (!genericMode())
        return;
    control->setEnabled(false);
    control->setToolTip(needsHostText());
    for (QWidget *w : control->findChildren<QWidget *>())
        w->setToolTip(needsHostText());
}

void requireHostItems(QWidget *window)
{
    if (!genericMode())
        return;
    const QStringList &names = hostOnlyItems();
    // Three passes: actions owned anywhere under the window, actions added to the window but owned
    // elsewhere, and actions under a child's own menus, which need not be children of the window.
    // An action met twice is handled once through requireHost's property check.
    for (QAction *a : window->findChildren<QAction *>())
        if (names.contains(a->objectName()))
            requireHost(a);
    for (QAction *a : window->actions())
        if (names.contains(a->objectName()))
            requireHost(a);
    if (auto *child = dynamic_cast<ChildMenus *>(window))
        for (QMenu *m : child->menus())
            for (QAction *a : m->findChildren<QAction *>())
                if (names.contains(a->objectName()))
                    requireHost(a);
}

void bindCommand(QAction *action, CommandId command, bool enabledHere)
{
    // refreshAvailability reads these two properties back when a shared menu opens.
    action->setProperty(CommandProperty, int(command));
    action->setProperty(FixedDisabledProperty, !enabledHere);
    QObject::connect(action, &QAction::triggered, action, [command] { Commands::run(command); });
    // In generic mode a host command is disabled here and then hooked by requireHost, so a later
    // availabilityChanged that enables it is undone at once.
    action->setEnabled(enabledHere && Commands::available(command));
    if (needsHost(command))
        requireHost(action);
    // An item that is not enabledHere gets no availability hook, and refreshAvailability keeps it
    // off through the fixed-disabled property.
    if (!enabledHere)
        return;
    // The action is the connection's context object, so the connection ends when the action is
    // deleted.
    QObject::connect(&Commands::instance(), &Commands::availabilityChanged, action,
        [action, command](CommandId changed, bool available) {
            if (changed == command)
                action->setEnabled(available);
        });
}

void refreshAvailability(QMenu *menu)
{
    // Submenus are walked first; actions without the command property (plain items, separators,
    // submenu entries) keep their state.
    for (QAction *a : menu->actions()) {
        if (a->menu())
            refreshAvailability(a->menu());
        const QVariant c = a->property(CommandProperty);
        if (c.isValid())
            a->setEnabled(!a->property(FixedDisabledProperty).toBool() && Commands::available(Command(c.toInt())));
    }
}

QMenu *buildToolsMenu(QWidget *owner, WindowKind kind)
{
    // Each enabledHere argument stops a window from offering to open its own kind: the Database
    // Explorer item in the explorer, Formula Helper in the formula editor, and SQL Editor in both
    // SQL editors and code windows stay disabled.
    QMenu *tools = sharedMenu(QObject::tr("&Tools"), owner, "mnuTools");
    auto *wizards = tools->addMenu(QObject::tr("&Wizards"));
    wizards->setObjectName(QStringLiteral("mnuToolsWizardS"));
    addCommand(wizards, "mnuToolsWizardSelect", QObject::tr("&Select Wizard"), Command::StartQueryWizard);
    addCommand(wizards, "mnuToolsWizardInsert", QObject::tr("&Insert Wizard"), Command::ShowInsertWizard);
    addCommand(wizards, "mnuToolsWizardUpdate", QObject::tr("&Update Wizard"), Command::ShowUpdateWizard);
    addCommand(wizards, "mnuToolsWizardDelete", QObject::tr("&Delete Wizard"), Command::ShowDeleteWizard);
    addCommand(tools, "mnuToolsColumnsExplorer", QObject::tr("Database &Explorer"), Command::ShowDatabaseExplorer,
        kind != WindowKind::Explorer);
    addCommand(tools, "mnuToolsFormulaHelper", QObject::tr("&Formula Helper"), Command::ShowFormulaHelper,
        kind != WindowKind::FormulaEditor);
    addCommand(tools, "mnuToolsSQLEditor", QObject::tr("&SQL Editor"), Command::NewSqlEditor,
        kind != WindowKind::SqlEditor && kind != WindowKind::CodeWindow);
    addCommand(tools, "mnuToolsProcedureEditor", QObject::tr("&Procedure Editor"), Command::ShowProcedureEditor,
        kind != WindowKind::ProcedureEditor);
    // The import item is visible and enabledHere only in formula editors, parameter dialogs and
    // the explorer; elsewhere it is hidden and held disabled. Where it is shown, whether it is on
    // still depends on the command's availability.
    const bool importShown
        = kind == WindowKind::FormulaEditor || kind == WindowKind::ParameterDialog || kind == WindowKind::Explorer;
    QAction *import = addCommand(
        tools, "mnuToolsImportWizard", QObject::tr("&Import Wizard..."), Command::ShowImportWizard, importShown);
    import->setVisible(importShown);
    import->setToolTip(QObject::tr("The import wizard is not part of this program"));
    // Needed for the import item's tooltip to appear inside the menu.
    tools->setToolTipsVisible(true);
    addCommand(tools, "mnuToolsDrivenQuery", QObject::tr("&Driven Query"), Command::ShowDrivenQuery);
    // Retrieve Query400 appears only in the frame, query diagrams and SQL editors, with a spaced
    // caption in the SQL editor; as a host command it is off in generic mode.
    if (kind == WindowKind::Frame || kind == WindowKind::QueryDiagram || kind == WindowKind::SqlEditor)
        addCommand(tools, "mnuToolsRetrieveQuery400",
            kind == WindowKind::SqlEditor ? QObject::tr("Retrieve Query 400") : QObject::tr("Retrieve Query400"),
            Command::ShowQuery400List);
    if (kind == WindowKind::Frame || kind == WindowKind::QueryDiagram)
        addCommand(tools, "mnuToolsGridReports", QObject::tr("&Grid Reports..."), Command::OpenGridReports);
    addSeparator(tools, "mnuToolsSep2");
    if (kind == WindowKind::Frame)
        addCommand(tools, "mnuToolsSourceRetriever", QObject::tr("Source Retriever"), Command::ShowSourceRetriever);
    addCommand(tools, "mnuToolsOptions", QObject::tr("&Options"), Command::ShowOptions);
    return tools;
}

QMenu *buildEnvironmentMenu(QWidget *owner, WindowKind kind)
{
    QMenu *env = sharedMenu(QObject::tr("En&vironment"), owner, "mnuEnvironment");
    addCommand(env, "mnuEnvironmentCommit", QObject::tr("&Commit"), Command::CommitWork);
    addCommand(env, "mnuEnvironmentRollBack", QObject::tr("&Rollback"), Command::RollbackWork);
    addSeparator(env, "mnuEnvironmentSep0");
    // A host command, so bindCommand disables it in generic ODBC mode.
    addCommand(env, "mnuEnvironmentJobLogViewer", QObject::tr("&Job Log Viewer"), Command::ShowJobLogViewer);
    addSeparator(env, "mnuEnvironmentSep3");
    addCommand(env, "mnuEnvironmentDatabaseOptions", QObject::tr("Database &Options..."), Command::ShowOptions);
    // Recycling the connection is offered only in these four kinds, with the shorter caption in
    // the frame.
    if (kind == WindowKind::Frame || kind == WindowKind::SqlEditor || kind == WindowKind::ProcedureEditor
        || kind == WindowKind::Explorer) {
        addSeparator(env, "mnuEnvironmentSep4");
        addCommand(env, "mnuEnvironmentRecycle",
            kind == WindowKind::Frame ? QObject::tr("Recycle DB Connection")
                                      : QObject::tr("Recycle Database Connection"),
            Command::RecycleConnection);
    }
    return env;
}

QMenu *buildWindowMenu(QWidget *owner, WindowKind)
{
    // A plain QMenu, not a shared menu: it holds no command items, so there is no availability to
    // refresh on opening.
    auto *win = new QMenu(QObject::tr("&Window"), owner);
    win->setObjectName(QStringLiteral("mnuWindow"));
    const struct
    {
        const char *name;
        const char *caption;
        int code;
    } items[] = {
        { "mnuWindowCascade", "&Cascade", 0 },
        { "mnuWindowTileHorizontal", "Tile &Horizontal", 1 },
        { "mnuWindowTileVertical", "Tile &Vertical", 2 },
        { "mnuWindowArrangeIcons", "&Arrange Icons", 3 },
    };
    // Each arrangement passes its code, 0 to 3 in table order, to the frame's Arrange; with no
    // frame the item does nothing.
    for (const auto &i : items) {
        QAction *a = win->addAction(QObject::tr(i.caption));
        a->setObjectName(QString::fromLatin1(i.name));
        const int code = i.code;
        QObject::connect(a, &QAction::triggered, a, [code] {
            if (Ombrix40MainMod::MainFrame)
                Ombrix40MainMod::MainFrame->Arrange(code);
        });
    }
    // The list of child windows is rebuilt each time the menu opens.
    QAction *listStart = win->addSeparator();
    listStart->setObjectName(QStringLiteral("mnuWindowListSep"));
    QObject::connect(win, &QMenu::aboutToShow, win, [win, listStart] {
        // A copy taken before the loop, so removing actions does not disturb the iteration;
        // everything after the separator is the previous list and is removed and deleted later.
        const auto actions = win->actions();
        bool after = false;
        for (QAction *a : actions) {
            if (after)
                win->removeAction(a), a->deleteLater();
            if (a == listStart)
                after = true;
        }
        if (!Ombrix40MainMod::MainFrame)
            return;
        QMdiArea *area = Ombrix40MainMod::MainFrame->mdiArea();
        int n = 0;
        for (QMdiSubWindow *sub : area->subWindowList()) {
            // A closed window lingers until it is deleted, and a hidden one
            // (a dialog kept for the next use) cannot be switched to.
            if (sub->isHidden() || !sub->widget() || sub->widget()->isHidden())
                continue;
            // Numbers count only listed windows, starting at 1, and the leading ampersand makes
            // the number the mnemonic: the third listed window titled Query1 shows as "&3 Query1".
            // The active window's entry is checked.
            QAction *a = win->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
            a->setCheckable(true);
            a->setChecked(sub == area->activeSubWindow());
            // The subwindow is the connection's context, so a window deleted before the next
            // rebuild takes its connection with it.
            QObject::connect(a, &QAction::triggered, sub, [area, sub] { area->setActiveSubWindow(sub); });
        }
        // With no window listed the separator is hidden, so the menu ends after the arrangements.
        listStart->setVisible(n > 0);
    });
    return win;
}

QMenu *buildHelpMenu(QWidget *owner, WindowKind)
{
    QMenu *help = sharedMenu(QObject::tr("&Help"), owner, "mnuHelp");
    addCommand(help, "mnuHelpContents", QObject::tr("&Contents"), Command::ShowHelpContents);
    addSeparator(help, "mnuHelpBar0");
    addCommand(help, "mnuHelpAbout", QObject::tr("&About "), Command::ShowAbout);
    return help;
}

} // namespace SharedMenus
