#pragma once
#include <ombRuntime/Commands.h>

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

// The menus every window of the workbench carries (Tools, Environment, Window,
// Help), with the items each kind of window shows, enables or hides. Every item
// runs a shared command, so it behaves the same from any window, and is
// enabled exactly while its command is available.
//
// An MDI child offers its menu bar through ChildMenus: while it is active the
// frame shows the child's menus in place of its own.
namespace SharedMenus {

enum class WindowKind {
    Frame, // F
    SqlEditor, // D
    FormulaEditor, // H
    ResultWindow, // W
    ParameterDialog, // B
    ProcedureEditor, // P
    CodeWindow, // C
    Explorer, // E
    QueryDiagram, // Q
};

QMenu *buildToolsMenu(QWidget *owner, WindowKind kind);
QMenu *buildEnvironmentMenu(QWidget *owner, WindowKind kind);
// The Window menu lists the frame's child windows after the four arrangements.
QMenu *buildWindowMenu(QWidget *owner, WindowKind kind);
QMenu *buildHelpMenu(QWidget *owner, WindowKind kind);
// A window's own menu item under its control name; a shortcut acts only while
// the window (an MDI child) has the focus.
QAction *addItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {});
// A window's menu item by its object name: owned by one of the menus (submenus
// included) or added to one of them; null when none has it.
QAction *findItem(const QList<QMenu *> &menus, const QString &objectName);
// A window's own item that runs a command (bindCommand).
QAction *addCommandItem(
    QMenu *menu, const char *name, const QString &caption, CommandId command, const QKeySequence &shortcut = {});
// Makes a window's item or toolbar key run the command, enabled exactly while
// the command is available; one that is not enabledHere stays disabled (a
// window does not offer to open itself).
void bindCommand(QAction *action, CommandId command, bool enabledHere = true);
// Re-reads the availability of the menu's command items. The shared menus do
// this whenever they open, after Commands::refresh() has re-read the conditions.
void refreshAvailability(QMenu *menu);

// The one rule for everything that needs an AS/400 host (its commands, its
// QTEMP, its catalog files, its job): true in AS/400 mode. In generic ODBC mode
// no item that needs the host is on, no question about host work is asked, and
// nothing is sent to a QTEMP that does not exist.
bool hostHere();
// Commands and window items that need an AS/400 host (host commands, the host's
// cross-reference files, its job and debug mode): in generic ODBC mode they stay
// disabled, with a tooltip that says why, whatever their window enables.
bool needsHost(CommandId command);
// The object names of the window items (menu items and toolbar keys) that need
// the host.
const QStringList &hostOnlyItems();
// The text such an item shows as its tooltip in generic mode.
QString needsHostText();
// Keeps one item disabled in generic mode.
void requireHost(QAction *action);
// Keeps every host-only item of a window disabled in generic mode.
void requireHostItems(QWidget *window);
// A dialog's control that only a host acts on (the host job's query options,
// the job-log programs' library): in generic mode disabled, with the same
// tooltip on it and on every control it holds.
void requireHost(QWidget *control);

} // namespace SharedMenus

// Implemented by MDI children that carry their own menus.
class ChildMenus
{
public:
    virtual ~ChildMenus() = default;
    virtual QList<QMenu *> menus() const = 0;
};
