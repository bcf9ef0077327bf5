#include "QueryWizardWindows.h"

#include "ombIMQW.h"

#include <ombRuntime/Windows.h>

void QueryWizardWindows::registerWindows(QObject *owner)
{
    Windows::registerFactory<IQueryWizardController>([]() -> IQueryWizardController * { return new ombIMQW; }, owner);
}
