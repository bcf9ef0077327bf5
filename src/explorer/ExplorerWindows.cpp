#include "ExplorerWindows.h"

#include "ColumnsExplorer.h"
#include "SharedCommands.h"
#include "TableColumns.h"
#include "frmQuickPick.h"
#include "frmQuickPickSetup.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

void ExplorerWindows::registerWindows(QObject *owner)
{
    SharedCommands::registerDatabaseExplorer([] { ColumnsExplorer::ShowDatabaseExplorer(); }, owner);
    Windows::registerFactory<ITableColumns>([]() -> ITableColumns * { return new TableColumns; }, owner);
    Windows::registerFactory<IQuickPick>([]() -> IQuickPick * { return new frmQuickPick; }, owner);
    Commands::registerHandler(
        CommandId::ShowQuickPickSetup, [] { frmQuickPickSetup::showShared(); }, owner);
}
