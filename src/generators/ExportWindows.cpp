/*
 * Registers a factory that makes a WizExport3 whenever an IExportWizard is asked for.
 */
#include "ExportWindows.h"

#include "WizExport3.h"
#include <ombRuntime/Windows.h>

namespace ExportWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IExportWizard>([]() -> IExportWizard * { return new WizExport3; }, owner);
}

} // namespace ExportWindows
