#include "QueryWizardWindows.h"

#include "SharedCommands.h"
#include "ombIMQW.h"

#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

void QueryWizardWindows::registerWindows(QObject *owner)
{
    Windows::registerFactory<IQueryWizardController>([]() -> IQueryWizardController * { return new ombIMQW; }, owner);
    Commands::registerHandler(CommandId::StartQueryWizard, &SharedCommands::StartQueryWizard, owner);
}
