#pragma once
#include <ombRuntime/Commands.h>

#include <QString>

#include <functional>

class QObject;

// The commands behind the main menu that the frame and every child window
// carry, so that a command behaves the same whichever window is active. They
// run through the command registry (Commands); these are the ones the shell
// implements itself, and the wrapping it gives the database explorer.
class QWidget;

namespace SharedCommands {

// Registers help contents, the import wizard's item (enabled, and it does
// nothing) and the about box.
void registerCommands(QObject *owner = nullptr);

// Registers how the database explorer opens; from every menu and toolbar it
// opens under the busy cursor, since loading the catalog takes a while.
void registerDatabaseExplorer(std::function<void()> open, QObject *owner = nullptr);

void ShowHelpContents();
// The help window at its search page, with the frame as its owner. No menu item
// reaches it: the frame's own help search calls it.
void ShowHelpSearch();

// Starts the one query wizard; a second start while one runs is refused. The
// wizard's module registers it as the StartQueryWizard command together with
// its controller.
void StartQueryWizard();

// The folder of the help pages (data/help beside the executable) and the page the
// contents command opens; empty when the program has no help.
QString helpFile();
// The help page of a window: "<object name>.html" beside the help file when
// there is one, else the help file's contents page.
QString helpPageFor(const QWidget *window);
void setHelpFile(const QString &path);

} // namespace SharedCommands
