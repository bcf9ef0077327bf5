/*
 * Registers the explorer with the shared runtime at start-up: the explorer command, factories that
 * make a new columns window or quick pick per request, the quick pick setup command, and a handler
 * that sends catalog model notices to the error window. Every registration is tied to owner.
 */
#include "ExplorerWindows.h"

#include "CatalogModel.h"
#include "ColumnsExplorer.h"
#include "ErrDisplay.h"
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
    // What the catalog model has to tell while it loads goes to the shared error window.
    CatalogModel::setNoticeHandler(
        [](const QString &operation, const QString &description, const QString &sqlState, const QString &nativeError) {
            ErrDisplay::ErrDisp(operation, description, sqlState, nativeError);
        });
    // With an owner the notice handler is cleared when the owner is destroyed, so the catalog
    // model stops calling into the error window; without one it stays set.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, [] { CatalogModel::setNoticeHandler(nullptr); });
}
