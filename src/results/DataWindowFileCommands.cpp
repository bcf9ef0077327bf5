/*
 * Wires File > Close to close this window and File > Exit to the shared shutdown command; an item
 * is wired only if the window has it.
 */
#include "DataWindowFileCommands.h"

#include "DataWindow.h"
#include "SharedMenus.h"
#include <ombRuntime/Commands.h>

#include <QAction>

DataWindowFileCommands::DataWindowFileCommands(DataWindow &window)
    : m_window(window)
{
    if (QAction *close = window.menuAction(QStringLiteral("mnuFileClose"))) {
        close->setEnabled(true);
        QObject::connect(close, &QAction::triggered, &window, [this] { mnuFileClose_Click(); });
    }
    if (QAction *exit = window.menuAction(QStringLiteral("mnuFileExit")))
        SharedMenus::bindCommand(exit, CommandId::ShutdownProgram);
}

void DataWindowFileCommands::mnuFileClose_Click()
{
    // The window drops its runner before it unloads.
    m_window.releaseRunner();
    m_window.Unload();
}
